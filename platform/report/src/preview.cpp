/*
 * Shows prepared report pages on screen and lets a template be edited as text beside a drawn
 * layout. The viewer renders one page at a time from a page list it points to but does not own;
 * the preview dialog adds paging, zoom, printing and PDF export around it. In the designer the
 * text is the master copy: a change made on the canvas is written into the text, and Check then
 * reloads that text and refreshes both canvas and viewer. ExecDialog runs a dialog modally, or
 * hands it to an installed hook instead.
 */
#include "report/preview.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPointer>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <QButtonGroup>
#include <QToolBar>
#include <QVBoxLayout>

#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "win/folders.h"

namespace report {

namespace {
// A single hook is shared by the whole program; while it is empty, dialogs run modally.
std::function<void(QDialog&)>& Hook() {
  static std::function<void(QDialog&)> h;
  return h;
}
// At 100 percent zoom an A4 page, 210 mm wide, comes out 794 pixels wide.
constexpr double kScreenDpi = 96;
}  // namespace

// Returns the dialog's result code. With a hook installed exec() is not called, so the result is
// whatever the hook left in the dialog, which is 0 if it set none. The opener is held in a
// QPointer because it may be destroyed while the dialog is open.
int ExecDialog(QDialog& d) {
  // The window the dialog was opened from gets the keyboard back when it closes.
  QPointer<QWidget> opener = d.parentWidget() ? d.parentWidget()->window() : QApplication::activeWindow();
  int result = 0;
  if (Hook()) {
    Hook()(d);
    result = d.result();
  } else {
    result = d.exec();
  }
  vcl::ReturnFocusTo(opener);
  return result;
}

// The installed function captures this object, so the scope must stay alive while it is installed.
// Dialogs are counted even when the given hook is empty. A nested scope replaces the outer hook
// and does not call it.
ScopedDialogHook::ScopedDialogHook(std::function<void(QDialog&)> hook) : hook_(std::move(hook)) {
  previous_ = Hook();
  Hook() = [this](QDialog& d) {
    ++count_;
    if (hook_) hook_(d);
  };
}

// Puts back what was there at construction, which is right only if nested scopes end in reverse
// order.
ScopedDialogHook::~ScopedDialogHook() { Hook() = previous_; }

// ---- PreviewWidget ----

PreviewWidget::PreviewWidget(QWidget* parent) : QScrollArea(parent), label_(new QLabel) {
  label_->setAlignment(Qt::AlignCenter);
  setWidget(label_);
  setAlignment(Qt::AlignCenter);
  setBackgroundRole(QPalette::Dark);
  // Without tracking on both the viewport and the label covering it, moves with no button held
  // would not arrive and MouseMoved would fire only during drags.
  viewport()->setMouseTracking(true);
  label_->setMouseTracking(true);
}

// Keeps the pointer, so the list must outlive its use here. Call this again after the list is
// rebuilt, even at the same address: it returns to page 1 and emits PageChanged whether or not the
// number changed. Page number 0 means there is nothing to show.
void PreviewWidget::SetPages(const QVector<PreparedPage>* pages) {
  pages_ = pages;
  page_ = PageCount() > 0 ? 1 : 0;
  Redraw();
  emit PageChanged(page_);
}

int PreviewWidget::PageCount() const { return pages_ ? pages_->size() : 0; }

void PreviewWidget::SetPageNo(int pageNo) {
  const int n = PageCount();
  // Of 7 pages, a request for 9 gives 7. The empty case is split off because clamp needs its lower
  // bound not to exceed the upper.
  int p = n == 0 ? 0 : std::clamp(pageNo, 1, n);
  // No signal goes out when the page stays the same; callers that need a refresh anyway must ask
  // for it themselves.
  if (p == page_) return;
  page_ = p;
  Redraw();
  emit PageChanged(page_);
}

void PreviewWidget::SetZoom(int percent) {
  int z = std::clamp(percent, 10, 400);
  if (z == zoom_) return;
  zoom_ = z;
  Redraw();
  emit ZoomChanged(zoom_);
}

// Takes the tighter of the two ratios, with 8 pixels held back. For A4 in an 808 by 608 viewport
// the ratios are about 1.008 and 0.534, so the zoom is 53; cutting the fraction off keeps the page
// inside.
void PreviewWidget::ZoomToPage() {
  if (page_ == 0) return;
  const QSizeF mm = (*pages_)[page_ - 1].size;
  const QSize view = viewport()->size() - QSize(8, 8);
  double zx = view.width() / (mm.width() / 25.4 * kScreenDpi);
  double zy = view.height() / (mm.height() / 25.4 * kScreenDpi);
  SetZoom(static_cast<int>(std::min(zx, zy) * 100));
}

void PreviewWidget::ZoomToWidth() {
  if (page_ == 0) return;
  const QSizeF mm = (*pages_)[page_ - 1].size;
  // Room for the vertical scroll bar is taken off even while it is hidden. Otherwise its
  // appearance would narrow the view and bring up a horizontal bar as well.
  const int width = viewport()->width() - 8 - verticalScrollBar()->sizeHint().width();
  SetZoom(static_cast<int>(width / (mm.width() / 25.4 * kScreenDpi) * 100));
}

// Renders the current page at the current zoom; a null image means there is no page. At 50 percent
// the scale is about 1.89 pixels per millimetre, which makes A4 397 by 561 pixels.
QImage PreviewWidget::PageImage() const {
  if (page_ == 0) return {};
  const PreparedPage& pg = (*pages_)[page_ - 1];
  const double pxPerMm = kScreenDpi * zoom_ / 100.0 / 25.4;
  QImage img(QSize(std::max(1, qRound(pg.size.width() * pxPerMm)), std::max(1, qRound(pg.size.height() * pxPerMm))),
             QImage::Format_RGB32);
  // A new QImage holds undefined pixels, so the paper has to be painted before the objects.
  img.fill(Qt::white);
  QPainter p(&img);
  PaintPage(p, pg, pxPerMm);
  return img;
}

void PreviewWidget::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) {
    // Stops stepping at 20, though SetZoom itself allows 10. The signal is sent even when the zoom
    // did not change.
    if (zoom_ > 20) SetZoom(zoom_ - 10);
    emit MouseZoomed(zoom_);
    return;
  }
  // Any button other than the right one starts a drag.
  dragStart_ = e->position().toPoint();
  dragging_ = true;
}

void PreviewWidget::mouseMoveEvent(QMouseEvent* e) {
  if (dragging_) {
    // The page keeps moving while the pointer stays away from where the drag began.
    const QPoint p = e->position().toPoint();
    horizontalScrollBar()->setValue(dragStart_.x() + horizontalScrollBar()->value() - p.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() + dragStart_.y() - p.y());
  }
  emit MouseMoved();
}

void PreviewWidget::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

void PreviewWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  // The first press of a right double-click has already zoomed out through mousePressEvent, so the
  // second click adds nothing.
  if (e->button() == Qt::RightButton) return;
  if (zoom_ < 400) SetZoom(zoom_ + 10);
  emit MouseZoomed(zoom_);
}

// Must follow each change of page, zoom or page list, since the label holds a finished picture and
// not the page itself.
void PreviewWidget::Redraw() {
  if (page_ == 0) {
    label_->setPixmap(QPixmap());
    label_->setText(QString());
    label_->resize(viewport()->size());
    return;
  }
  label_->setPixmap(QPixmap::fromImage(PageImage()));
  // The scroll area takes its ranges from the label's size, so the label has to match the new
  // picture.
  label_->adjustSize();
}

// ---- PreviewDialog ----

PreviewDialog::PreviewDialog(Report& report, QWidget* parent)
    : QDialog(parent),
      report_(report),
      viewer_(new PreviewWidget),
      status_(new QLabel),
      title_(new QLabel),
      zoomMenu_(new QMenu(this)),
      zoomGroup_(new QActionGroup(this)) {
  setObjectName(QStringLiteral("Form_preview"));
  setWindowTitle(QStringLiteral("打印预览"));
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  setWindowState(windowState() | Qt::WindowMaximized);
  resize(900, 700);
  auto* bar = new QToolBar;
  bar->setObjectName(QStringLiteral("ToolBar_print"));
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Captions double as keys into actions_. Refresh and the print handler look actions up by them
  // and use the result without a null check, so a caption must be changed in every place at once.
  auto add = [&](const QString& caption, auto&& fn) {
    QAction* a = bar->addAction(caption, this, fn);
    actions_.insert(caption, a);
    return a;
  };
  add(QStringLiteral("整页"), [this] { viewer_->ZoomToPage(); });
  add(QStringLiteral("页宽"), [this] { viewer_->ZoomToWidth(); });
  for (int z : {10, 20, 50, 75, 100, 150, 200, 400}) {
    QAction* item = zoomMenu_->addAction(QStringLiteral("%1%").arg(z));
    item->setCheckable(true);
    zoomGroup_->addAction(item);
    connect(item, &QAction::triggered, this, [this, item, z] {
      // Clicking the entry that is already marked would unmark it, so the mark is set again
      // explicitly.
      ClearZoomMarks();
      item->setChecked(true);
      viewer_->SetZoom(z);
    });
  }
  // The group has to permit no mark at all, because a zoom made with the mouse clears every entry.
  zoomGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  // Index 4 is the 100 percent entry in the list above; inserting a value before it would shift
  // this and the same index below.
  zoomMenu_->actions()[4]->setChecked(true);
  QAction* autoZoom = add(QStringLiteral("自动"), [this] {
    ClearZoomMarks();
    zoomMenu_->actions()[4]->setChecked(true);
    viewer_->SetZoom(100);
  });
  autoZoom->setMenu(zoomMenu_);
  bar->addSeparator();
  add(QStringLiteral("首页"), [this] {
    viewer_->First();
    // A changed page number already brings Refresh through PageChanged. The direct call covers a
    // click that leaves the page where it was.
    Refresh();
  });
  add(QStringLiteral("上页"), [this] {
    viewer_->Prior();
    Refresh();
  });
  add(QStringLiteral("下页"), [this] {
    viewer_->Next();
    Refresh();
  });
  add(QStringLiteral("尾页"), [this] {
    viewer_->Last();
    Refresh();
  });
  bar->addSeparator();
  add(QStringLiteral("打印设置"), [this] { PrinterSetup(); });
  QAction* print = add(QStringLiteral("   打印   "), [this] {
    // Printing may open windows that keep handling events; with the action disabled, neither a
    // click nor F9 can start a second print meanwhile.
    actions_.value(QStringLiteral("   打印   "))->setEnabled(false);
    PrintReport();
    actions_.value(QStringLiteral("   打印   "))->setEnabled(true);
  });
  print->setToolTip(QStringLiteral("打印：F9"));
  print->setShortcuts({QKeySequence(Qt::Key_F9), QKeySequence::Print});
  add(QStringLiteral("导出PDF"), [this] { ExportPdf(); });
  add(QStringLiteral("退出"), [this] { reject(); });
  new QShortcut(QKeySequence(Qt::Key_PageDown), this, [this] {
    viewer_->Next();
    Refresh();
  });
  new QShortcut(QKeySequence(Qt::Key_PageUp), this, [this] {
    viewer_->Prior();
    Refresh();
  });

  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->addWidget(bar);
  lay->addWidget(viewer_, 1);
  auto* statusBar = new QHBoxLayout;
  title_->setObjectName(QStringLiteral("StBar_print_0"));
  status_->setObjectName(QStringLiteral("StBar_print_1"));
  title_->setMinimumWidth(200);
  statusBar->addWidget(title_);
  statusBar->addWidget(status_, 1);
  lay->addLayout(statusBar);
  // Connected before SetPages below, whose PageChanged runs Refresh. Refresh uses the paging
  // actions and both labels, so those had to be created earlier.
  connect(viewer_, &PreviewWidget::PageChanged, this, [this] { Refresh(); });
  connect(viewer_, &PreviewWidget::MouseZoomed, this, [this] { ClearZoomMarks(); });
  connect(viewer_, &PreviewWidget::MouseMoved, this, [this] { UpdateStatus(QStringLiteral("共")); });
  // The viewer points straight at the report's list, so the pages must stay in place while the
  // dialog shows them.
  viewer_->SetPages(&report_.Pages());
  Refresh();
}

// Gives null for a caption that was not added.
QAction* PreviewDialog::Action(const QString& caption) const { return actions_.value(caption); }

void PreviewDialog::ClearZoomMarks() {
  for (QAction* a : zoomMenu_->actions()) a->setChecked(false);
}

// Empty when no entry is marked, as after a zoom with the mouse.
QString PreviewDialog::MarkedZoom() const {
  for (QAction* a : zoomMenu_->actions())
    if (a->isChecked()) return a->text();
  return {};
}

// Sets the view back to 90 percent, so a zoom the user picked lasts until the next page command.
// Only the two forward actions follow the position.
void PreviewDialog::Refresh() {
  viewer_->SetZoom(90);
  const bool more = viewer_->PageNo() < viewer_->PageCount();
  actions_.value(QStringLiteral("下页"))->setEnabled(more);
  actions_.value(QStringLiteral("尾页"))->setEnabled(more);
  UpdateStatus(QStringLiteral("总"));
}

QString PreviewDialog::StatusText() const { return status_->text(); }
QString PreviewDialog::StatusText(int panel) const { return panel == 0 ? title_->text() : status_->text(); }

// The word differs by caller: Refresh passes 总, a mouse move passes 共. On page 2 of 7 the first
// gives " 第 2 页  总 7 页".
void PreviewDialog::UpdateStatus(const QString& word) {
  title_->setText(vcl::MsgTitle());
  status_->setText(QStringLiteral(" 第 %1 页  %2 %3 页").arg(viewer_->PageNo()).arg(word).arg(viewer_->PageCount()));
}

void PreviewDialog::done(int r) {
  // Closing in any way tells the opener once.
  if (!closed_) {
    // Set before the callback runs, so a callback that closes the dialog again does not get a
    // second call.
    closed_ = true;
    if (report_.OnPreviewClosed) report_.OnPreviewClosed();
  }
  QDialog::done(r);
}

bool PreviewDialog::PrintReport() {
  if (report_.Print()) return true;
  vcl::MsgBox(QStringLiteral("没有安装打印机或安装打印机驱动错误！"), vcl::MsgButtons::Ok, vcl::MsgIcon::Error, this);
  return false;
}

bool PreviewDialog::PrinterSetup() {
  const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
  if (printers.isEmpty()) {
    vcl::MsgBox(QStringLiteral("没有找到或系统没有安装默认打印机!"), vcl::MsgButtons::Ok, vcl::MsgIcon::Error, this);
    return false;
  }
  QPrinter printer;
  // Starts from the printer chosen earlier, or from the system default if there was none.
  if (!report_.Printer().isEmpty()) printer.setPrinterName(report_.Printer());
  QPrintDialog dialog(&printer, this);
  dialog.setWindowTitle(QStringLiteral("打印设置"));
  dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
  if (dialog.exec() != QDialog::Accepted) return false;
  // Only the printer's name goes to the report; the other choices end with the local QPrinter.
  report_.SetPrinter(printer.printerName());
  return true;
}

// Returns false both when the user cancels, which gives no message, and when the export fails,
// which shows the report's last error.
bool PreviewDialog::ExportPdf() {
  vcl::SaveDialog d;
  d.Filter = QStringLiteral("PDF 文件 (*.pdf)|*.pdf");
  // Proposed: the user's documents folder and a name from the report (and bill).
  const QString documents = QString::fromStdWString(win::SpecialFolder(CSIDL_PERSONAL));
  d.InitialDir = documents.isEmpty() ? QDir::homePath() : documents;
  QDir().mkpath(d.InitialDir);  // a fresh account may not have made it yet
  d.FileName = QDir(d.InitialDir).filePath(report_.DocumentName() + QStringLiteral(".pdf"));
  if (!d.Execute(this)) return false;
  QString path = d.FileName;
  // "bill" becomes "bill.pdf" and "bill.txt" becomes "bill.txt.pdf", while "bill.PDF" is kept as
  // typed.
  if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) path += QLatin1String(".pdf");
  if (report_.ExportToPdf(path)) return true;
  vcl::MsgBox(QStringLiteral("导出PDF失败：") + report_.LastError(), vcl::MsgButtons::Ok, vcl::MsgIcon::Error, this);
  return false;
}

// ---- DesignerDialog ----

QString DesignerDialog::EmptyTemplate() {
  // The 190 mm memo spans the A4 width between the two 10 mm margins.
  return QStringLiteral(
      "<report>\n"
      "  <page paper=\"A4\" left=\"10\" top=\"10\" right=\"10\" bottom=\"10\" font=\"SimSun\" size=\"10\">\n"
      "    <title height=\"12\">\n"
      "      <memo left=\"0\" top=\"0\" width=\"190\" height=\"10\" align=\"center\" size=\"16\" bold=\"true\">[kvz_title]</memo>\n"
      "    </title>\n"
      "  </page>\n"
      "</report>\n");
}

DesignerDialog::DesignerDialog(const QString& path, QWidget* parent)
    : QDialog(parent),
      path_(path),
      editor_(new QPlainTextEdit),
      status_(new QLabel),
      viewer_(new PreviewWidget),
      canvas_(new DesignCanvas),
      tabs_(new QTabWidget) {
  setWindowTitle(QStringLiteral("报表设计 - ") + path);
  resize(1100, 750);
  QFont mono(QStringLiteral("DejaVu Sans Mono"));
  mono.setStyleHint(QFont::Monospace);
  editor_->setFont(mono);
  editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFile f(path);
  if (!path.isEmpty() && f.open(QIODevice::ReadOnly)) editor_->setPlainText(QString::fromUtf8(f.readAll()));
  else editor_->setPlainText(EmptyTemplate());
  // Connected after the first text is in place, so loading does not count as a hand edit.
  // applying_ marks the designer's own replacements, which do not count either.
  connect(editor_->document(), &QTextDocument::contentsChanged, this, [this] {
    if (!applying_) editedByHand_ = true;
  });

  // The layout with its tools: one tool at a time; the buttons show the tool the layout has
  // in hand, "选择" again once it put the tool down.
  auto* tools = new QToolBar;
  auto* group = new QButtonGroup(this);
  const std::pair<const char*, DesignCanvas::Tool> kinds[] = {{"选择", DesignCanvas::Tool::None},
                                                              {"文本", DesignCanvas::Tool::Memo},
                                                              {"线", DesignCanvas::Tool::Line},
                                                              {"框", DesignCanvas::Tool::Rect}};
  for (const auto& [caption, tool] : kinds) {
    auto* b = new QToolButton;
    b->setText(QString::fromUtf8(caption));
    b->setCheckable(true);
    b->setFocusPolicy(Qt::TabFocus);
    // The button's id is the tool's enum value, which lets the ToolChanged handler below find the
    // button for a tool.
    group->addButton(b, static_cast<int>(tool));
    tools->addWidget(b);
    tools_.insert(b->text(), b);
    connect(b, &QToolButton::toggled, this, [this, t = tool](bool on) {
      // Choosing one button also switches the previous one off; only the switching on may set a
      // tool, or the two signals would compete.
      if (on) canvas_->SetTool(t);
    });
  }
  tools_.value(QStringLiteral("选择"))->setChecked(true);
  auto* scroll = new QScrollArea;
  scroll->setWidget(canvas_);
  scroll->setBackgroundRole(QPalette::Dark);
  auto* designPane = new QWidget;
  auto* designLay = new QVBoxLayout(designPane);
  designLay->setContentsMargins(0, 0, 0, 0);
  designLay->addWidget(tools);
  designLay->addWidget(scroll, 1);
  tabs_->addTab(designPane, QStringLiteral("设计"));
  tabs_->addTab(viewer_, QStringLiteral("预览"));
  connect(canvas_, &DesignCanvas::ObjectChanged, this, &DesignerDialog::ChangeObject);
  connect(canvas_, &DesignCanvas::RemoveRequested, this, &DesignerDialog::RemoveObject);
  // The reverse path, from canvas to buttons. It does not loop, because checking a button that is
  // already checked emits nothing.
  connect(canvas_, &DesignCanvas::ToolChanged, group,
          [group](DesignCanvas::Tool tool) { group->button(static_cast<int>(tool))->setChecked(true); });
  connect(canvas_, &DesignCanvas::InsertRequested, this, &DesignerDialog::InsertObject);
  connect(canvas_, &DesignCanvas::SelectionChanged, this, &DesignerDialog::ShowInText);

  auto* check = new QPushButton(QStringLiteral("检查并预览"));
  auto* save = new QPushButton(QStringLiteral("保存"));
  auto* close = new QPushButton(QStringLiteral("关闭"));
  connect(check, &QPushButton::clicked, this, [this] { Check(); });
  connect(save, &QPushButton::clicked, this, [this] { Save(); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  new QShortcut(QKeySequence::Save, this, [this] { Save(); });

  auto* split = new QSplitter;
  split->addWidget(editor_);
  split->addWidget(tabs_);
  split->setSizes({480, 620});  // the layout beside the text, not squeezed to its edge
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(status_, 1);
  buttons->addWidget(check);
  buttons->addWidget(save);
  buttons->addWidget(close);
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(split, 1);
  lay->addLayout(buttons);
  viewer_->SetZoom(75);
  canvas_->SetZoom(75);
  // Runs last, when the text, the canvas and the viewer are all set up for it to fill.
  Check();
}

QToolButton* DesignerDialog::ToolButton(const QString& caption) const { return tools_.value(caption); }

// Positions are character offsets into Text(), taken before the change. Selecting and inserting
// with one cursor replaces the range in a single step. The flag must surround insertText because
// the document reports the change during that call; an undo by the user comes outside it and
// counts as a hand edit.
void DesignerDialog::Replace(int from, int to, const QString& text) {
  applying_ = true;
  QTextCursor c(editor_->document());
  c.setPosition(from);
  c.setPosition(to, QTextCursor::KeepAnchor);
  c.insertText(text);
  applying_ = false;
}

// Canvas numbers refer to the text as last checked. If an object was typed in ahead of number 3,
// that object is now number 4 and the edit would hit the wrong tag. So after a hand edit the text
// is read again, the pending operation is dropped and the user is asked to repeat it.
bool DesignerDialog::FreshLayout() {
  if (!editedByHand_) return true;
  // The layout shows what the text held before it was edited; read it again first.
  Check();
  // Written after Check, which sets a status of its own.
  status_->setText(QStringLiteral("模板已修改，已重新读取，请再操作一次"));
  return false;
}

void DesignerDialog::ChangeObject(int element, const QVector<std::pair<QString, QString>>& attributes) {
  if (!FreshLayout()) return;
  const QString xml = Text();
  const template_text::Span span = template_text::ObjectSpan(xml, element);
  if (!span.Valid()) return;
  // Only the start tag is replaced, so the object's text content stays as it was.
  Replace(span.start, span.tagEnd, template_text::StartTagWith(xml, span, attributes));
  Check();
  // Check gave the canvas a new template, so the object is selected again. Its number still holds
  // because nothing was added or removed.
  canvas_->Select(element);
}

void DesignerDialog::RemoveObject(int element) {
  if (!FreshLayout()) return;
  const QString xml = Text();
  const template_text::Span span = template_text::ObjectSpan(xml, element);
  if (!span.Valid()) return;
  const auto [from, to] = template_text::RemovalRange(xml, span);
  canvas_->Select(-1);  // the number now belongs to the next object
  Replace(from, to, QString());
  Check();
}

void DesignerDialog::InsertObject(int bandElement, DesignCanvas::Tool tool, QPointF at) {
  if (!FreshLayout()) return;
  using template_text::Mm;
  const QString xml = Text();
  const template_text::Span band = template_text::BandSpan(xml, bandElement);
  if (!band.Valid()) return;
  const QString x = Mm(at.x()), y = Mm(at.y());
  QString object;
  switch (tool) {
    case DesignCanvas::Tool::Memo:
      object = QStringLiteral(R"(<memo left="%1" top="%2" width="30" height="6">文本</memo>)").arg(x, y);
      break;
    case DesignCanvas::Tool::Line:
      // A new line is horizontal and 30 mm long: dropped at x 12, it runs from 12 to 42 with the
      // same y at both ends.
      object = QStringLiteral(R"(<line x1="%1" y1="%2" x2="%3" y2="%2"/>)").arg(x, y, Mm(at.x() + 30));
      break;
    case DesignCanvas::Tool::Rect:
      object = QStringLiteral(R"(<rect left="%1" top="%2" width="30" height="10"/>)").arg(x, y);
      break;
    case DesignCanvas::Tool::None:
      return;
  }
  const template_text::Insertion ins = template_text::InsertInto(xml, band, object);
  Replace(ins.replaceFrom, ins.replaceTo, ins.text);
  // The count of objects ahead of the new one serves as its number. This needs the text after the
  // replacement, and a template that loaded, since a failed Check leaves the canvas empty.
  if (Check()) canvas_->Select(template_text::ObjectsBefore(Text(), ins.objectStart));
}

void DesignerDialog::ShowInText(int element) {
  const template_text::Span span = template_text::ObjectSpan(Text(), element);
  if (!span.Valid()) return;
  // Selected from its end back to its '<', so that the view shows where the tag begins.
  QTextCursor c(editor_->document());
  c.setPosition(span.tagEnd);
  c.setPosition(span.start, QTextCursor::KeepAnchor);
  editor_->setTextCursor(c);
  editor_->ensureCursorVisible();
}

QString DesignerDialog::Text() const { return editor_->toPlainText(); }
// Counts as a hand edit: the layout keeps showing the earlier text until Check runs.
void DesignerDialog::SetText(const QString& text) { editor_->setPlainText(text); }
QString DesignerDialog::Status() const { return status_->text(); }

// Brings viewer and canvas in line with the text. False means the text did not load; warnings
// about expressions still give true and go to the status line.
bool DesignerDialog::Check() {
  const QString folder = path_.isEmpty() ? QString() : QFileInfo(path_).absolutePath();
  if (!sample_.LoadFromText(Text().toUtf8(), folder)) {
    // Both views are emptied, so neither shows a layout that the text no longer describes.
    viewer_->SetPages(nullptr);
    canvas_->SetTemplate({});
    editedByHand_ = false;
    status_->setText(QStringLiteral("模板有误：") + sample_.LastError());
    return false;
  }
  // Without data the layout shows its fixed texts and frames.
  sample_.PrepareReport(true);
  // Preparing again renews the list, so the viewer has to be given it anew and returns to page 1.
  viewer_->SetPages(&sample_.Pages());
  canvas_->SetTemplate(sample_.Layout());
  editedByHand_ = false;
  status_->setText(sample_.Warnings().isEmpty() ? QStringLiteral("模板正确")
                                                : QStringLiteral("模板可用，表达式提示：") + sample_.Warnings().join("; "));
  return true;
}

bool DesignerDialog::Save() {
  // Text that does not load is never written over the stored template.
  if (!Check()) return false;
  QSaveFile f(path_);
  // QSaveFile replaces the target only at commit, so a failure in an earlier step leaves the old
  // file as it was. The tests run in order, and an empty path stops before the file is opened.
  if (path_.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(Text().toUtf8()) < 0 || !f.commit()) {
    status_->setText(QStringLiteral("无法保存：") + path_);
    return false;
  }
  // Clears the flag that reject looks at, so closing after a save asks nothing.
  editor_->document()->setModified(false);
  status_->setText(QStringLiteral("已保存"));
  return true;
}

void DesignerDialog::reject() {
  if (editor_->document()->isModified()) {
    switch (vcl::MsgBox(QStringLiteral("模板已修改，是否保存？"), vcl::MsgButtons::YesNoCancel, vcl::MsgIcon::Question,
                        this)) {
      case vcl::MsgResult::Yes:
        // A failed save keeps the dialog open with the reason in the status line, so the edits are
        // not lost.
        if (!Save()) return;
        break;
      case vcl::MsgResult::No:
        break;
      // Cancel, or any other answer, leaves the dialog open.
      default:
        return;
    }
  }
  QDialog::reject();
}

}  // namespace report
