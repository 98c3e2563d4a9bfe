/*
 * Tests the expression language of reports: parsing, evaluation, splitting text into literals and
 * bracketed expressions, and turning values into text. Most cases go through Eval, which parses a
 * string, runs it against FakeContext and gives back either the text or a prefixed error, so a
 * table of strings covers successes and failures alike. Functions live in a registry shared by the
 * process, so a test that adds one also removes it.
 */
#include "report/expression.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <map>

#include "report/report.h"

// An application type that reaches the report as a value with a text converter.
struct ExactAmount {
  QString text;
};
// Must stand at global scope, outside namespace report, because the macro specialises a template
// of Qt's.
Q_DECLARE_METATYPE(ExactAmount)

namespace report {
namespace {

// A context with one record per dataset and a few variables.
class FakeContext : public EvalContext {
 public:
  // An unknown dataset or field gives a null QVariant, not an error, which is why the cases with
  // "nosuchfield" and NoSuchSet expect empty text.
  QVariant Field(const QString& ds, const QString& f) override {
    if (ds.compare("FR_DataSet", Qt::CaseInsensitive) != 0) return {};
    static const std::map<QString, QVariant> row = {
        {"pjmc", QStringLiteral("机油滤清器")}, {"xssl", 3}, {"xsdj", 12.5}, {"sl_text", QStringLiteral("4")},
        {"rq", QDateTime(QDate(2024, 3, 5), QTime(8, 7, 9))}, {"empty", QVariant()}};
    // The lookup lowers the name, so the keys in row must be written in lower case or they would
    // never be found.
    auto it = row.find(f.toLower());
    return it == row.end() ? QVariant() : it->second;
  }
  QVariant Variable(const QString& name) override {
    if (name.compare("kvz_title", Qt::CaseInsensitive) == 0) return QStringLiteral("车友汽修");
    return {};
  }
  // Goes to the real registry, so built-in functions and those a test registers are both
  // reachable.
  bool CallFunction(const QString& name, const QVariantList& args, QVariant* r) override {
    return CallRegisteredFunction(name, args, r);
  }
  // A stub that gives null: aggregates are not exercised by these tests.
  QVariant Aggregate(const QString&, const ExprNode&, const QStringList&) override { return {}; }
};

// The prefix tells at which stage an expression failed, which the tests of failing input rely on.
QString Eval(const QString& text) {
  FakeContext ctx;
  QString err;
  auto e = Expression::Parse(text, &err);
  if (!e) return "PARSE ERROR: " + err;
  try {
    return ValueToText(e->Evaluate(ctx));
  } catch (const ExprError& ex) {
    return QString("EVAL ERROR: ") + ex.what();
  }
}

TEST(Expression, EvaluatesFieldsVariablesOperatorsAndFunctions) {
  // Registered as "NtoC" but called as "ntoc" in the table, which checks that function names
  // ignore case.
  RegisterFunction("NtoC", [](const QVariantList& a) { return QVariant("words:" + a.value(0).toString()); });
  // Some cases pin down easily broken rules: 1 + 2 * 3 - -4 is 1 + 6 + 4 = 11, Copy counts from 1,
  // Length counts the 5 characters and not their UTF-8 bytes, and '10' = 10.0 compares as numbers.
  struct Case {
    const char* expr;
    QString expected;
  } cases[] = {
      {"FR_DataSet.\"pjmc\"", "机油滤清器"},
      {"fr_dataset.PJMC", "机油滤清器"},
      {"<FR_DataSet.\"pjmc\">", "机油滤清器"},
      {"FR_DataSet.\"nosuchfield\"", ""},
      {"NoSuchSet.pjmc", ""},
      {"KVZ_TITLE", "车友汽修"},
      {"<kvz_title>", "车友汽修"},
      {"unknown_variable", ""},
      {"FR_DataSet.xssl * FR_DataSet.xsdj", "37.5"},
      {"FR_DataSet.sl_text + 1", "41"},  // text joins
      {"FR_DataSet.sl_text * 2", "8"},   // text read as a number
      {"1 + 2 * 3 - -4", "11"},
      {"(1 + 2) * 3", "9"},
      {"7 / 2", "3.5"},
      {"7 div 2", "3"},
      {"7 mod 2", "1"},
      {"'合计:' + FormatFloat('0.00', 1234.5) + '元'", "合计:1234.50元"},
      {"FormatFloat('#,##0.00', 1234567.891)", "1,234,567.89"},
      {"FormatDateTime('yyyy.mm.dd hh:nn', FR_DataSet.rq)", "2024.03.05 08:07"},
      {"FormatDateTime('yyyy-mm-dd', '2024-12-01 10:00:00')", "2024-12-01"},
      {"IIF(FR_DataSet.xssl > 2, 'many', 'few')", "many"},
      {"IIF(FR_DataSet.empty = '', 'none', 'some')", "none"},
      {"FR_DataSet.xssl = 3 and not (FR_DataSet.xsdj < 10)", "True"},
      {"'abc' < 'abd'", "True"},
      {"'10' = 10.0", "True"},
      {"FR_DataSet.xssl <> 3 or 1 >= 2", "False"},
      {"FR_DataSet.xssl<4 and FR_DataSet.xssl>2", "True"},
      {"Copy('ABCDEF', 2, 3)", "BCD"},
      {"Length(FR_DataSet.pjmc)", "5"},
      {"Round(2.345, 2)", "2.35"},
      {"Trim('  x ')", "x"},
      {"ntoc(FR_DataSet.xssl)", "words:3"},
      {"'it''s'", "it's"},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.expr), c.expected) << c.expr;
  UnregisterFunction("NtoC");
}

TEST(Expression, RejectsMalformedAndFailingExpressions) {
  // Each must give both a null result and a message. The empty string counts as malformed too.
  const char* malformed[] = {"1 +", "(1 + 2", "FR_DataSet.", "'unterminated", "1 ? 2", "IIF(1, 2", ""};
  for (const char* text : malformed) {
    QString err;
    EXPECT_EQ(Expression::Parse(text, &err), nullptr) << text;
    EXPECT_FALSE(err.isEmpty()) << text;
  }
  // The parentheses balance, so the nesting depth is the only reason to refuse it.
  QString deep = QString("(").repeated(500) + "1" + QString(")").repeated(500);
  QString err;
  EXPECT_EQ(Expression::Parse(deep, &err), nullptr);
  EXPECT_TRUE(err.contains("deep"));

  // These parse and fail only when evaluated. The number of arguments is checked then too: IIF(1,
  // 2) fails here, while "IIF(1, 2" above fails in the parser for its missing parenthesis.
  EXPECT_TRUE(Eval("1 / 0").startsWith("EVAL ERROR")) << Eval("1 / 0").toStdString();
  EXPECT_TRUE(Eval("NoSuchFunction(1)").startsWith("EVAL ERROR"));
  EXPECT_TRUE(Eval("IIF(1, 2)").startsWith("EVAL ERROR"));
  EXPECT_TRUE(Eval("FormatFloat('0.00', 'abc')").startsWith("EVAL ERROR"));
}

TEST(Expression, SplitsTextIntoLiteralsAndExpressions) {
  QVector<TextPart> parts;
  QString err;
  // "[[" stands for one literal "[", and a "]" outside an expression is plain text. The "]" inside
  // the quoted field name must not end the expression, so three parts come out.
  ASSERT_TRUE(SplitText("合计[[元]: [FR_DataSet.\"a]b\"] end", &parts, &err)) << err.toStdString();
  ASSERT_EQ(parts.size(), 3);
  EXPECT_EQ(parts[0].literal, "合计[元]: ");
  ASSERT_TRUE(parts[1].expr);
  EXPECT_EQ(parts[1].expr->DataSets(), QStringList{"FR_DataSet"});
  EXPECT_EQ(parts[2].literal, " end");

  // An unclosed bracket and a bad expression inside brackets both make the whole split fail.
  EXPECT_FALSE(SplitText("open [FR_DataSet.a", &parts, &err));
  EXPECT_FALSE(SplitText("bad [1 +]", &parts, &err));
}

TEST(Expression, ValueTextAndNumberFormats) {
  EXPECT_EQ(ValueToText(QVariant()), "");
  EXPECT_EQ(ValueToText(2.5, "0.00"), "2.50");
  EXPECT_EQ(ValueToText(QStringLiteral("2.5"), "0.00"), "2.50");  // SQLite number kept as text
  EXPECT_EQ(ValueToText(QStringLiteral("abc"), "0.00"), "abc");
  // A registered type (an exact decimal of the application) formats through its text:
  // 2.675 is 2.67499999... as a double but 2.68 as the decimal it is.
  static const bool registered =
      QMetaType::registerConverter<ExactAmount, QString>([](const ExactAmount& a) { return a.text; });
  ASSERT_TRUE(registered);
  EXPECT_EQ(ValueToText(QVariant::fromValue(ExactAmount{"2.675"}), "0.00"), "2.68");
  EXPECT_EQ(ValueToText(QVariant::fromValue(ExactAmount{"1234567.891"})), "1234567.891");
  double d = 0;
  EXPECT_TRUE(ToNumber(QVariant::fromValue(ExactAmount{"-0.5"}), &d));
  // An exact comparison works because -0.5 has an exact binary form.
  EXPECT_EQ(d, -0.5);
  // The third argument turns a zero into empty text.
  EXPECT_EQ(ValueToText(0.0, "0.00", true), "");
  EXPECT_EQ(ValueToText(QDate(2024, 1, 2)), "2024-01-02");
  // Single letters give no leading zeros, and "n" stands for minutes because "m" is the month.
  EXPECT_EQ(FormatDateTimeText("yy/m/d h:n:s", QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))), "24/1/2 3:4:5");
}

}  // namespace
}  // namespace report
