// The expression language of report texts.
//
// A memo text is literal text with expressions in [ ]. An expression reads dataset fields
// (FR_DataSet."pjmc" or FR_DataSet.pjmc), variables (kvz_title or <kvz_title>), numbers,
// 'strings' and "strings", and combines them with + - * / (+ joins texts when either side
// is text), comparisons = <> < > <= >=, and, or, not, and parentheses. Functions:
//   IIF(cond, a, b)             FormatFloat(format, n)      FormatDateTime(format, d)
//   Sum/Count/Avg/Min/Max(expr) over the rows of the current data block or group
//   Trim(s)  Copy(s, from, count)  Length(s)  Abs(n)  Round(n[, decimals])
//   any function registered with report::RegisterFunction ("NtoC") or answered by the
//   report's own user-function callback.
// Built-in variables: Page, TotalPages, Line (row number in its data block), PageLine (row
// number on the page), Date, Time.
// Names of datasets, fields, variables and functions are compared without regard to case.
// Nothing in an expression can run code, touch files or loop.
#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <stdexcept>

namespace report {

struct ExprNode;

class EvalContext {
 public:
  virtual ~EvalContext() = default;
  // An invalid QVariant stands for "no value" and prints as empty text.
  virtual QVariant Field(const QString& dataset, const QString& field) = 0;
  virtual QVariant Variable(const QString& name) = 0;
  // Functions the language does not know itself; false when nobody answers.
  virtual bool CallFunction(const QString& name, const QVariantList& args, QVariant* result) = 0;
  // Evaluates arg on every row of the range that aggregates of its dataset cover and
  // folds the values with fn ("sum", "count", "avg", "min", "max").
  virtual QVariant Aggregate(const QString& fn, const ExprNode& arg, const QStringList& datasets) = 0;
};

// A malformed expression, or one that cannot be evaluated (unknown function, division
// by zero, wrong argument count).
class ExprError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Expression {
 public:
  // Parses one expression (without the brackets). Null with *error set when malformed.
  static std::shared_ptr<const Expression> Parse(const QString& text, QString* error);
  QVariant Evaluate(EvalContext& ctx) const;  // throws ExprError
  QStringList DataSets() const;  // datasets the expression reads, in order of appearance
  ~Expression();

 private:
  Expression() = default;
  std::unique_ptr<ExprNode> root_;
};

// Evaluates one node (used by aggregates to run their argument once per row).
QVariant EvaluateNode(const ExprNode& node, EvalContext& ctx);

// A memo text split into literal parts and expressions.
struct TextPart {
  QString literal;                          // when expr is null
  std::shared_ptr<const Expression> expr;
};
// Splits "Total: [Sum(FR_DataSet.je)] yuan"; false with *error on a malformed part.
bool SplitText(const QString& text, QVector<TextPart>* parts, QString* error);

// The text a value prints as: empty for no value, numbers in plain form (or by the number
// format when one is given), dates "yyyy-MM-dd", date-times "yyyy-MM-dd hh:mm:ss".
QString ValueToText(const QVariant& v, const QString& numberFormat = {}, bool hideZero = false);
// Delphi-style date format ("yyyy-mm-dd hh:nn:ss", "yyyy.mm.dd") applied to a date value.
QString FormatDateTimeText(const QString& format, const QDateTime& dt);
bool ToNumber(const QVariant& v, double* out);
// A whole number as an integer value (prints without decimals), else the double.
QVariant NumberValue(double d);
bool IsTrue(const QVariant& v);

}  // namespace report
