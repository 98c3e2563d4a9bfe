// The report designer's layout view: the bands of a template one under the other, each
// under a caption strip, with its objects where they print. Objects are picked, moved and
// sized with the mouse or the arrow keys, removed with Delete, and new ones are placed by
// choosing a tool and clicking into a band. The view never edits the template itself: it
// asks for each change through its signals, and the designer writes the change into the
// template's text (see TemplateText below) and hands the view the template read again.
#pragma once
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>
#include <QWidget>
#include <utility>

#include "report/report.h"
#include "report/template.h"

namespace report {

// Edits of a template's XML text that leave every other character as it was written, so
// that comments, layout and the order of attributes survive a change made with the mouse.
// Objects (memo, line, rect, picture) and bands are found by their place in the file,
// counted from 0 (ReportObject::element, Band::element).
namespace template_text {

struct Span {
  int start = -1;   // the '<' of the start tag
  int tagEnd = -1;  // just past the start tag's '>'
  int end = -1;     // just past the element's end (the start tag's end when it closes itself)
  bool Valid() const { return start >= 0; }
};

Span ObjectSpan(const QString& xml, int element);
Span BandSpan(const QString& xml, int element);
// The number of objects whose start tag begins before `pos`.
int ObjectsBefore(const QString& xml, int pos);
// The start tag of `span` with each named attribute set to its value (added when missing).
QString StartTagWith(const QString& xml, const Span& span, const QVector<std::pair<QString, QString>>& values);
// Where a new object goes in a band and the text to put there (the object's XML indented
// as its band's children are); the band's tag is opened when it closed itself.
struct Insertion {
  int replaceFrom = -1, replaceTo = -1;  // the text to replace (equal: a plain insertion)
  QString text;
  int objectStart = -1;                  // where the object's own '<' lands in the result
};
Insertion InsertInto(const QString& xml, const Span& band, const QString& objectXml);
// The range to cut to remove an element: its whole line when it stands alone on it.
std::pair<int, int> RemovalRange(const QString& xml, const Span& span);
// A measure as templates write it: at most one decimal, no trailing ".0".
QString Mm(double mm);

}  // namespace template_text

class DesignCanvas : public QWidget {
  Q_OBJECT
 public:
  enum class Tool { None, Memo, Line, Rect };
  explicit DesignCanvas(QWidget* parent = nullptr);

  // Shows a template (empty: nothing to design). The selection is kept by its element
  // number when the template still has that object.
  void SetTemplate(const Template& t);
  void SetZoom(double percent);
  double PixelsPerMm() const;
  // The tool in hand; ToolChanged tells of every change, the view's own included (a tool
  // is put down once it placed an object, and by Esc).
  void SetTool(Tool tool);
  Tool CurrentTool() const { return tool_; }
  int Selected() const { return selected_; }  // element number; -1 when nothing is picked
  void Select(int element);

  // Where a point of the page (mm from the paper's top-left corner) is drawn, and the
  // page rectangle of a band's area or of an object (for placing the pointer in tests
  // and for screenshots).
  QPoint ToPixels(QPointF pageMm) const;
  QRectF BandArea(int bandElement) const;
  QRectF ObjectArea(int element) const;
  QSize sizeHint() const override;

  // The snap of every move and size, in mm.
  static constexpr double kGrid = 0.5;

 signals:
  void SelectionChanged(int element);
  void ToolChanged(report::DesignCanvas::Tool tool);
  // New geometry attributes of an object: left/top/width/height, or x1/y1/x2/y2 for a line.
  void ObjectChanged(int element, const QVector<std::pair<QString, QString>>& attributes);
  void RemoveRequested(int element);
  // A tool was clicked into a band: the new object's top-left corner, mm from the band's.
  void InsertRequested(int bandElement, report::DesignCanvas::Tool tool, QPointF atMm);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  struct PlacedBand {
    const Band* band;
    QString caption;
    QPointF origin;  // page mm of the band's top-left corner
    double height;   // mm drawn (empty bands keep a strip that can be clicked)
    int page;
  };
  struct Drag {
    enum Mode { None, Move, Size, LineStart, LineEnd } mode = None;
    QPointF pressMm;
    QRectF rect;  // band mm while dragging
    QLineF line;
    bool moved = false;
  };
  void Layout();
  const ReportObject* Object(int element, const PlacedBand** band = nullptr) const;
  QPointF ToMm(QPointF px) const;
  const PlacedBand* BandAt(QPointF pageMm) const;
  int ObjectAt(QPointF pageMm, Drag::Mode* mode) const;
  void Commit(const ReportObject& o, const QRectF& rect, const QLineF& line);
  static double Snap(double mm);

  Template template_;
  QVector<PlacedBand> bands_;
  QSizeF size_;  // mm of everything drawn
  double zoom_ = 75;
  Tool tool_ = Tool::None;
  int selected_ = -1;
  Drag drag_;
};

}  // namespace report
