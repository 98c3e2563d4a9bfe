// The report engine of the dealership programs: templates (report/template.h) filled from
// datasets published by name and variables answered by a callback, prepared into pages,
// then previewed, printed or written as PDF.
//
//   report::Report rep;
//   rep.LoadFromFile(report::TemplatePath("rkd.fr3"));   // a missing file: empty report
//   rep.SetDataSet("FR_DataSet_main", headQuery);
//   rep.SetDataSet("FR_DataSet", linesQuery);
//   rep.OnGetValue = [&](const QString& name, QVariant& v) {
//     if (name.compare("kvz_title", Qt::CaseInsensitive) == 0) v = companyName;
//   };
//   rep.ShowReport();                                     // or Print(), ExportToPdf()
#pragma once
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <map>
#include <memory>

#include "report/template.h"

class QWidget;
class QPainter;
namespace vcl { class Query; }

namespace report {

// A table of rows a report reads by field name (names compared without regard to case).
class DataSet {
 public:
  virtual ~DataSet() = default;
  virtual int RecordCount() const = 0;
  virtual QStringList FieldNames() const = 0;
  virtual int FieldIndex(const QString& name) const = 0;  // -1 when absent
  virtual QVariant Value(int row, int field) const = 0;
};

// The rows an open vcl::Query holds; a closed query reads as empty. The query must
// outlive the report's preparation.
class QueryDataSet : public DataSet {
 public:
  explicit QueryDataSet(const vcl::Query& q) : q_(q) {}
  int RecordCount() const override;
  QStringList FieldNames() const override;
  int FieldIndex(const QString& name) const override;
  QVariant Value(int row, int field) const override;

 private:
  const vcl::Query& q_;
};

// Rows kept in memory.
class TableDataSet : public DataSet {
 public:
  explicit TableDataSet(const QStringList& fields = {}) : fields_(fields) {}
  void AddRow(const QVariantList& values);  // in field order; missing values are NULL
  void Clear() { rows_.clear(); }
  int RecordCount() const override { return rows_.size(); }
  QStringList FieldNames() const override { return fields_; }
  int FieldIndex(const QString& name) const override;
  QVariant Value(int row, int field) const override;

 private:
  QStringList fields_;
  QVector<QVariantList> rows_;
};

// One drawn thing of a prepared page, in mm from the page's top-left corner.
struct PreparedItem {
  enum class Kind { Text, Line, Rect, Picture };
  Kind kind = Kind::Text;
  QRectF rect;
  QLineF line;
  QString text;
  FontSpec font;  // resolved: family and size always set
  HAlign halign = HAlign::Left;
  VAlign valign = VAlign::Center;
  bool wrap = true;
  Frame frame;
  QColor fill;
  double penWidth = 0.2;
  QColor color = Qt::black;
  Qt::PenStyle penStyle = Qt::SolidLine;
  QImage image;
  bool keepAspect = true;
};

struct PreparedPage {
  QSizeF size;  // mm
  QVector<PreparedItem> items;
  // The texts of the page, top to bottom (for tests and searching a preview).
  QStringList Texts() const;
};

// Draws a page with its top-left corner at the painter's origin, pxPerMm device pixels
// to the millimetre.
void PaintPage(QPainter& p, const PreparedPage& page, double pxPerMm);
// Height in mm that a text needs in a box of the given width.
double TextHeight(const QString& text, const FontSpec& font, double widthMm, bool wrap);
// Width in mm of a text on one line.
double TextWidth(const QString& text, const FontSpec& font);

struct PrintOptions {
  QString printer;     // empty: the report's printer, else the system's default printer
  int copies = 1;
  QString outputFile;  // not empty: print into this PDF file instead of a printer
};

// Report functions of the application ("NtoC" and the like), filled at start-up.
using ReportFunction = std::function<QVariant(const QVariantList& args)>;
void RegisterFunction(const QString& name, ReportFunction fn);
void UnregisterFunction(const QString& name);
bool CallRegisteredFunction(const QString& name, const QVariantList& args, QVariant* result);

// The folder "Print" beside the program, and a template file in it.
QString PrintFolder();
QString TemplatePath(const QString& fileName);

class Report {
 public:
  Report();
  ~Report();
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  // Empties the report, then reads the template. A missing or malformed file leaves the
  // report empty and returns false (LastError says why); nothing is shown.
  bool LoadFromFile(const QString& path);
  bool LoadFromText(const QByteArray& xml, const QString& folder = {});
  void Clear();
  bool IsEmpty() const { return tpl_.IsEmpty(); }
  QString FileName() const { return file_; }
  QString LastError() const { return error_; }
  // Layout in code: reports built without a template file edit the model directly.
  Template& Layout() { return tpl_; }
  const Template& Layout() const { return tpl_; }

  // Datasets by name (compared without regard to case); a name set again is replaced.
  void SetDataSet(const QString& name, std::shared_ptr<const DataSet> ds);
  void SetDataSet(const QString& name, const vcl::Query& q);
  void SetDataSet(const QString& name, vcl::Query&& q) = delete;  // the query must outlive the report
  void RemoveDataSet(const QString& name);
  void ClearDataSets();
  const DataSet* FindDataSet(const QString& name) const;

  // Variables the template names: set a value to answer, leave it invalid to pass.
  std::function<void(const QString& name, QVariant& value)> OnGetValue;
  // Report-level functions: return true with *result set to answer.
  std::function<bool(const QString& name, const QVariantList& args, QVariant* result)> OnUserFunction;
  // Called when the preview window of this report closes (the print form that opened it
  // lets go of what it lent the preview).
  std::function<void()> OnPreviewClosed;
  // Fixed variables, answered when OnGetValue leaves a name unanswered.
  void SetVariable(const QString& name, const QVariant& value);

  // Lays the report out into pages. With clearLast false the new pages follow the ones
  // already prepared. An empty report prepares no pages. Expression problems do not stop
  // preparation; they print as empty text and are listed in Warnings().
  bool PrepareReport(bool clearLast = true);
  const QVector<PreparedPage>& Pages() const { return pages_; }
  int PageCount() const { return pages_.size(); }
  QStringList Warnings() const { return warnings_; }

  // Preview (modal): prepares afresh, or shows what is prepared.
  void ShowReport(QWidget* parent = nullptr);
  void ShowPreparedReport(QWidget* parent = nullptr);

  // The name a saved copy is proposed under (the preview's PDF export): what the caller
  // set, e.g. "销售单_XS-20261217-001" for a bill; else the template's title; else the
  // template file's base name; else "report". Characters a file name cannot hold become "_".
  void SetDocumentName(const QString& name) { documentName_ = name; }
  QString DocumentName() const;

  // Printer for Print() when the options name none (empty: the default printer).
  void SetPrinter(const QString& name) { printer_ = name; }
  QString Printer() const { return printer_; }
  // Prints without a dialog; prepares first when nothing is prepared. False when there is
  // no such printer, no default printer, or printing fails (LastError says why).
  bool Print(const PrintOptions& options = {});
  bool ExportToPdf(const QString& path);
  QImage RenderPage(int index, double dpi = 96) const;

  // Opens the template editor on FileName() (modal); saving writes the file back.
  void DesignReport(QWidget* parent = nullptr);

 private:
  friend class Engine;
  Template tpl_;
  QString file_, error_, printer_, documentName_;
  std::map<QString, std::shared_ptr<const DataSet>> datasets_;  // key: lower-case name
  std::map<QString, QVariant> variables_;                       // key: lower-case name
  QVector<PreparedPage> pages_;
  QStringList warnings_;
};

}  // namespace report
