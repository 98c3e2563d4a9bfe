// Preview and template editor windows of the report engine.
#pragma once
#include <QDialog>
#include <QMap>
#include <QScrollArea>
#include <functional>

#include "report/designer.h"
#include "report/report.h"

class QLabel;
class QPlainTextEdit;
class QComboBox;
class QAction;
class QActionGroup;
class QMenu;
class QStatusBar;
class QTabWidget;
class QToolButton;

namespace report {

// Shows prepared pages one at a time, scaled by a zoom in percent.
class PreviewWidget : public QScrollArea {
  Q_OBJECT
 public:
  explicit PreviewWidget(QWidget* parent = nullptr);
  // The pages are not owned; call again after they change.
  void SetPages(const QVector<PreparedPage>* pages);
  int PageCount() const;
  int PageNo() const { return page_; }  // 1-based; 0 without pages
  void SetPageNo(int pageNo);           // clamped to 1..PageCount
  void First() { SetPageNo(1); }
  void Prior() { SetPageNo(page_ - 1); }
  void Next() { SetPageNo(page_ + 1); }
  void Last() { SetPageNo(PageCount()); }
  int Zoom() const { return zoom_; }
  void SetZoom(int percent);  // clamped to 10..400
  void ZoomToPage();          // whole page in view
  void ZoomToWidth();         // page width in view
  // The shown page as drawn on screen (for tests and screenshots).
  QImage PageImage() const;
  // The pages shown (for tests: their texts); null before SetPages.
  const QVector<PreparedPage>* Pages() const { return pages_; }

 signals:
  void PageChanged(int pageNo);
  void ZoomChanged(int percent);
  // The zoom was changed with the mouse: right button -10 (not below 20), double click
  // +10 (not above 400).
  void MouseZoomed(int percent);
  void MouseMoved();

 protected:
  // The right button zooms out, a double click zooms in, any other button drags the page.
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  void Redraw();
  QPoint dragStart_;
  bool dragging_ = false;
  const QVector<PreparedPage>* pages_ = nullptr;
  QLabel* label_;
  int page_ = 0;
  int zoom_ = 100;
};

// The report's preview "打印预览": page navigation, zoom (every page change shows the page
// at 90 %), print (default printer or the report's), export to PDF. Esc closes; F9 and
// Ctrl+P print; PgUp/PgDn turn pages. Status panel 0 shows the message title, panel 1 the
// page text. Closing calls the report's OnPreviewClosed.
class PreviewDialog : public QDialog {
  Q_OBJECT
 public:
  explicit PreviewDialog(Report& report, QWidget* parent = nullptr);
  PreviewWidget* Viewer() const { return viewer_; }
  QString StatusText() const;  // panel 1
  QString StatusText(int panel) const;
  // Toolbar buttons by caption ("整页", "页宽", "自动", "首页", "上页", "下页", "尾页",
  // "   打印   ", "退出", ...) and the zoom menu of "自动".
  QAction* Action(const QString& caption) const;
  QMenu* ZoomMenu() const { return zoomMenu_; }
  QString MarkedZoom() const;  // caption of the marked zoom item, empty when none
  void Refresh();
  void done(int r) override;
  // Toolbar actions, callable directly.
  bool PrintReport();            // on failure says "没有安装打印机或安装打印机驱动错误！"
  bool ExportPdf();              // asks for the file through vcl::SaveDialog
  // "打印设置": the printer the report prints on, chosen in the printer dialog; without
  // any printer says "没有找到或系统没有安装默认打印机!".
  bool PrinterSetup();

 private:
  void UpdateStatus(const QString& word);
  void ClearZoomMarks();
  Report& report_;
  PreviewWidget* viewer_;
  QLabel* status_;
  QLabel* title_;
  QMenu* zoomMenu_;
  QActionGroup* zoomGroup_;
  QMap<QString, QAction*> actions_;
  bool closed_ = false;
};

// The template designer "报表设计": the template's XML text on the left; on the right its
// layout ("设计", see DesignCanvas), where objects are moved, sized, placed and removed with
// the mouse and the keys, each change written into the text (Ctrl+Z in the text takes it
// back), and the first page laid out without data ("预览"). "检查并预览" reads the text
// again; "保存" writes the file back, only a template that reads cleanly; closing with
// changes not saved asks first.
class DesignerDialog : public QDialog {
  Q_OBJECT
 public:
  explicit DesignerDialog(const QString& path, QWidget* parent = nullptr);
  QString Text() const;
  void SetText(const QString& text);
  bool Check();        // reads the text; shows the error or the first page
  bool Save();         // Check, then writes the file
  QString Status() const;
  PreviewWidget* Viewer() const { return viewer_; }
  DesignCanvas* Canvas() const { return canvas_; }
  QPlainTextEdit* Editor() const { return editor_; }
  // The tool buttons "选择", "文本", "线", "框" above the layout.
  QToolButton* ToolButton(const QString& caption) const;
  QTabWidget* Pages() const { return tabs_; }
  // Text a new template starts with.
  static QString EmptyTemplate();
  // Closing with changes not saved asks "模板已修改，是否保存？": 是 saves (and stays open
  // when the template does not read), 否 drops them, 取消 stays.
  void reject() override;

 private:
  void Replace(int from, int to, const QString& text);
  bool FreshLayout();  // false (and the layout read again) when the text changed by hand
  void ChangeObject(int element, const QVector<std::pair<QString, QString>>& attributes);
  void RemoveObject(int element);
  void InsertObject(int bandElement, DesignCanvas::Tool tool, QPointF at);
  void ShowInText(int element);

  QString path_;
  QPlainTextEdit* editor_;
  QLabel* status_;
  PreviewWidget* viewer_;
  DesignCanvas* canvas_;
  QTabWidget* tabs_;
  QMap<QString, QToolButton*> tools_;
  Report sample_;
  bool editedByHand_ = false;
  bool applying_ = false;
};

// Runs a dialog modally; while a ScopedDialogHook lives, the hook gets the dialog instead
// and nothing waits for a user (tests, unattended runs).
int ExecDialog(QDialog& d);
class ScopedDialogHook {
 public:
  explicit ScopedDialogHook(std::function<void(QDialog&)> hook);
  ~ScopedDialogHook();
  ScopedDialogHook(const ScopedDialogHook&) = delete;
  ScopedDialogHook& operator=(const ScopedDialogHook&) = delete;
  int Count() const { return count_; }

 private:
  std::function<void(QDialog&)> hook_, previous_;
  int count_ = 0;
};

}  // namespace report
