// Report templates: the object model of a report layout and its XML form.
//
// A template is a list of pages; a page holds its paper, margins and default font, an
// optional page header and page footer, and a body of sections printed in order: plain
// bands (report title, summary, any other band) and data blocks (one row band per
// record of a dataset, with an optional header, groups and footer). Every measure is in
// millimetres. Texts of memos may hold expressions in [ ] (see report/expression.h).
// Templates describe layout only; nothing in them runs code.
#pragma once
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QLineF>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>
#include <optional>

namespace report {

struct FontSpec {
  QString family;     // empty: the page's font
  double size = 0;    // points; 0: the page's size
  bool bold = false, italic = false, underline = false;
  QColor color = Qt::black;
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

struct Frame {
  bool left = false, top = false, right = false, bottom = false;
  double width = 0.2;  // mm
  QColor color = Qt::black;
  bool Any() const { return left || top || right || bottom; }
};

struct ReportObject {
  enum class Kind { Memo, Line, Rect, Picture };
  Kind kind = Kind::Memo;
  QString name;
  int element = -1;     // place among the template's objects in the file, counted from 0
  QRectF rect;          // mm, from the top-left corner of the band (memo, rect, picture)
  QLineF line;          // mm, from the top-left corner of the band (line)
  QString visible;      // expression; empty = always shown
  // Memo
  QString text;         // literal text with [expression] parts; "[[" is a literal '['
  QString format;       // number format for numeric results ("0.00", "#,##0.00")
  bool hideZero = false;
  FontSpec font;
  HAlign halign = HAlign::Left;
  VAlign valign = VAlign::Center;
  bool wrap = true;
  bool stretch = false;  // grows downwards to fit its text (and its band with it)
  Frame frame;
  QColor fill;           // invalid: transparent
  // Line and rect
  double penWidth = 0.2;  // mm
  QColor color = Qt::black;
  Qt::PenStyle penStyle = Qt::SolidLine;
  // Picture: an image set in code, a file beside the template, or an expression whose
  // value holds the image bytes (a picture column of a dataset).
  QImage image;
  QString source;
  QString imageExpr;
  bool keepAspect = true;
};

struct Band {
  QString name;
  int element = -1;      // place among the template's bands in the file, counted from 0
  double height = 0;     // mm
  QString visible;       // expression; empty = always printed
  bool repeat = false;   // data headers: printed again at the top of every new page
  bool newPageAfter = false;
  QVector<ReportObject> objects;
};

struct Group {
  QString condition;     // expression; a new group starts when its value changes
  std::optional<Band> header, footer;
};

struct DataBlock {
  QString dataset;             // name the dataset is published under
  std::optional<Band> header;  // before the first row
  QVector<Group> groups;       // outermost first
  Band row;                    // once per record
  std::optional<Band> footer;  // after the last row
  int rowsPerPage = 0;         // > 0: at most this many rows on a page
  bool fillEmpty = false;      // with rowsPerPage: blank rows fill the last page
};

struct Section {
  enum class Kind { Band, Data };
  Kind kind = Kind::Band;
  QString role;                // "title", "summary", "band": how the template named it
  Band band;
  DataBlock data;
};

struct Page {
  QSizeF paper{210, 297};      // mm, as printed (orientation applied)
  bool autoHeight = false;     // continuous paper: one page as long as its content
  QMarginsF margins{10, 10, 10, 10};
  FontSpec font{QStringLiteral("SimSun"), 9};
  std::optional<Band> pageHeader, pageFooter;
  QVector<Section> body;
};

struct Template {
  QString title;
  QString folder;              // folder of the template file (pictures are read from it)
  QVector<Page> pages;
  bool IsEmpty() const { return pages.isEmpty(); }
};

// Reads a template. On failure returns false with a message naming the line, and leaves
// *out empty.
bool ParseTemplate(const QByteArray& xml, Template* out, QString* error);

// Paper sizes by name ("A4", "A5", "B5", "Letter", ...), portrait, in mm; invalid when unknown.
QSizeF PaperSize(const QString& name);

}  // namespace report
