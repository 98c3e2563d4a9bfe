// Lays a template out into prepared pages.
#pragma once
#include <QHash>
#include <QSet>
#include <map>
#include <vector>

#include "report/expression.h"
#include "report/report.h"

namespace report {

class Engine : public EvalContext {
 public:
  // firstPage: number of the first page made (1 for a fresh report); totalPages: the
  // count TotalPages answers (0 when unknown).
  Engine(Report& r, int firstPage, int totalPages) : r_(r), pageNo_(firstPage - 1), totalPages_(totalPages) {}

  void Run();
  QVector<PreparedPage>& Pages() { return out_; }
  QStringList Warnings() const { return warnings_; }

  QVariant Field(const QString& dataset, const QString& field) override;
  QVariant Variable(const QString& name) override;
  bool CallFunction(const QString& name, const QVariantList& args, QVariant* result) override;
  QVariant Aggregate(const QString& fn, const ExprNode& arg, const QStringList& datasets) override;

 private:
  struct Range {
    QString dataset;  // lower case
    int first, last;
  };
  struct TooManyPages {};

  void RunPage(const Page& page);
  void RunData(const DataBlock& d);
  void StartPage();
  void EndPage();
  void BreakPage();
  // Prints a band in the flow, breaking the page first when it does not fit.
  void PrintBand(const Band& b, bool isRow = false);
  std::vector<PreparedItem> Build(const Band& b, double* height);
  void Place(std::vector<PreparedItem>& items, double y);
  QString EvalText(const QString& text, const QString& format, bool hideZero);
  bool Visible(const QString& expr);
  const Expression* Parsed(const QString& expr);  // cached; null when malformed
  QVariant EvalExpr(const QString& expr, const QVariant& onError = {});
  QImage LoadPicture(const ReportObject& o);
  void Warn(const QString& w);

  Report& r_;
  const Page* page_ = nullptr;
  QVector<PreparedPage> out_;
  QStringList warnings_;
  QSet<QString> warned_;
  int pageNo_;
  int totalPages_;
  double y_ = 0, limit_ = 0;
  bool bodyOnPage_ = false;
  bool pageOpen_ = false;
  std::map<QString, int> cursor_;  // lower-case dataset -> current row
  std::vector<Range> ranges_;      // innermost last
  QString blankDataset_;           // rows of this dataset read as empty (filler rows)
  int line_ = 0;
  int pageLine_ = 0;                // rows printed on this page
  int aggregateDepth_ = 0;
  const Band* repeatHeader_ = nullptr;
  QHash<QString, QVector<TextPart>> texts_;
  QHash<QString, std::shared_ptr<const Expression>> exprs_;
  QHash<QString, QImage> pictures_;
};

// What an object prints as, at its place in its band, its font completed from the page's:
// a memo's text as written (the engine evaluates it), a picture without its image (the
// engine loads it). The designer draws these as they stand.
PreparedItem ItemOf(const ReportObject& o, const Page& page);

// Draw-unit helpers shared by the painter and the measuring code.
constexpr double kUnit = 100;  // drawing units to the millimetre (MakeFont sizes fonts in them)
QFont MakeFont(const FontSpec& f);
constexpr double kPadX = 0.5;  // mm between a memo's frame and its text
constexpr double kPadY = 0.3;
constexpr int kMaxPages = 5000;

}  // namespace report
