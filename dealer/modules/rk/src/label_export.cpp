/*
 * Builds the searches behind the barcode label lists, saves the label counts typed into them, and
 * copies a list into the TXM table. The search builders only compose SQL text and parameters;
 * running the statement is left to the caller. Typed counts should be saved and the list reopened
 * before ExportLabels, which reads the query's own rows and knows nothing of pending edits. Both
 * writing functions work inside one transaction, and input that is not a number is reported by
 * throwing StockFilterError.
 */
#include "dealer/rk/label_export.h"

#include <optional>

#include "dealer/decimal.h"

namespace dealer::rk {

namespace {

// The columns of TXM, in table order; the last two only for receipt lines.
const QStringList& LabelColumns() {
  // One list serves both the table's definition and the insert. ExportLabels cuts the supplier
  // columns off by position, so a new common column belongs before "gys".
  static const QStringList columns = {"pjbm", "pjmc", "pjmc_jm", "rksl", "rksl_tm", "cx", "cd",
                                      "dw",   "lsdj", "ck",      "hw",   "gys",     "gys_jm"};
  return columns;
}

// Adds each condition and its parameter together, so the two cannot drift apart. It holds a
// reference to the statement, which must outlive it. Parameters are named after their columns, so
// a column can be used once per statement.
class PatternWhere {
 public:
  explicit PatternWhere(BoundStatement& s) : s_(s) {}
  // An empty value adds no condition. The text is bound as typed, without added wildcards: "AB"
  // matches just that value, "AB%" whatever begins with it. The column name goes into the SQL
  // itself and must be a constant.
  void Pattern(const QString& value, const QString& column) {
    if (value.isEmpty()) return;
    where_ << column + " like :" + column;
    s_.params.Set(column, value);
  }
  // The name as a pattern, or the initials beginning with the text.
  void NameOrInitials(const QString& value, const QString& column, const QString& initials) {
    if (value.isEmpty()) return;
    // The brackets keep the "or" together once Clause joins the conditions with "and". Typing "lq"
    // binds "lq" for the name and "lq%" for the initials.
    where_ << "(" + column + " like :" + column + " or " + initials + " like :" + initials + ")";
    s_.params.Set(column, value);
    s_.params.Set(initials, value + "%");
  }
  void Bounds(const QString& sl1, const QString& sl2) {
    auto bound = [](const QString& t) {
      const auto d = Decimal::Parse(t);
      if (!d) throw StockFilterError("库存数量必须是数字");
      return QVariant::fromValue(*d);
    };
    if (!sl1.isEmpty()) {
      where_ << "rksl >= :sl1";
      s_.params.Set("sl1", bound(sl1));
    }
    if (!sl2.isEmpty()) {
      where_ << "rksl <= :sl2";
      s_.params.Set("sl2", bound(sl2));
    }
  }
  QStringList& List() { return where_; }
  // The leading space lets the clause be appended directly to a table name; with no conditions it
  // is empty and the search returns all rows.
  QString Clause() const { return where_.isEmpty() ? QString() : " where " + where_.join(" and "); }

 private:
  BoundStatement& s_;
  QStringList where_;
};

}  // namespace

BoundStatement BuildStockLabelSearch(const LabelFilter& f) {
  BoundStatement s;
  PatternWhere w(s);
  w.Pattern(f.pjbm, "pjbm");
  w.NameOrInitials(f.pjmc, "pjmc", "pjmc_jm");
  for (const auto& [value, column] : {std::pair{f.cx, "cx"}, {f.cd, "cd"}, {f.ck, "ck"}, {f.hw, "hw"}})
    w.Pattern(value, column);
  w.Bounds(f.sl1, f.sl2);
  // The id is not exported, but the window needs it to save the typed counts.
  s.sql = "select id, pjbm, pjmc, pjmc_jm, cx, cd, rksl, rksl_tm, ck, dw, hw, lsdj from Stock" + w.Clause();
  return s;
}

BoundStatement BuildReceiptLabelSearch(const LabelFilter& f) {
  BoundStatement s;
  PatternWhere w(s);
  w.Pattern(f.pjbm, "pjbm");
  w.NameOrInitials(f.pjmc, "pjmc", "pjmc_jm");
  w.Pattern(f.cx, "cx");
  w.Pattern(f.cd, "cd");
  w.NameOrInitials(f.gys, "gys", "gys_jm");
  // Extends the condition list and the parameters directly, so it must come before Clause is
  // called.
  AppendPeriod(f.period, "rkrq", w.List(), s.params);
  s.sql = "select id, gys, gys_jm, pjbm, pjmc, pjmc_jm, rksl, rksl_tm, cx, cd, dw, ck, hw, lsdj, rkrq "
          "from V_txm_access" +
          w.Clause();
  return s;
}

// All the counts are parsed before the transaction opens: with "5", "" and "x" the last one throws
// and nothing is written. A blank entry is stored as 0. Returns the total of the row counts
// reported by the updates.
int SaveLabelCounts(vcl::Connection& conn, LabelSource source, const QVector<LabelCount>& counts) {
  QVector<Decimal> values;
  for (const LabelCount& c : counts) {
    const QString t = c.typed.trimmed();
    const auto d = t.isEmpty() ? std::optional<Decimal>(Decimal(0)) : Decimal::Parse(t);
    if (!d) throw StockFilterError("条码数量必须是数字");
    values << *d;
  }
  // The receipt list's counts belong to the receipt lines.
  const QString table = source == LabelSource::Stock ? "Stock" : "StorageList";
  vcl::Transaction tx(conn);
  int n = 0;
  for (int i = 0; i < counts.size(); ++i)
    n += conn.Exec("update " + table + " set rksl_tm = :v where id = :id",
                   {{"v", QVariant::fromValue(values[i])}, {"id", counts[i].id}});
  tx.Commit();
  return n;
}

// An existing table is left as it is, with whatever columns it has.
void EnsureLabelTable(vcl::Connection& txm) {
  QStringList cols;
  for (const QString& c : LabelColumns()) cols << c + " text";
  txm.Exec("create table if not exists TXM (" + cols.join(", ") + ")");
}

int ExportLabels(vcl::Connection& txm, const vcl::Query& list, LabelSource source) {
  // Of the 13 columns a stock list writes the first 11, without the supplier and its initials.
  const int written = source == LabelSource::Stock ? LabelColumns().size() - 2 : LabelColumns().size();
  const QStringList cols = LabelColumns().mid(0, written);
  QVector<int> at;
  QVector<bool> decimal;  // the quantities and the price
  for (const QString& c : cols) {
    // Positions are looked up once, ahead of the row loop. A column the list lacks gets a negative
    // index and is exported as empty text.
    at << list.FieldIndex(c);
    decimal << (c == "rksl" || c == "rksl_tm" || c == "lsdj");
  }

  EnsureLabelTable(txm);
  vcl::Transaction tx(txm);
  // In the same transaction as the inserts, so the old rows are lost only if the new ones are
  // committed.
  txm.Exec("delete from TXM");
  // Many rows to a statement: one statement per row costs far more than the rows themselves.
  vcl::RowInserter insert(txm, "TXM", cols);
  for (int r = 0; r < list.RecordCount(); ++r) {
    for (int i = 0; i < at.size(); ++i) {
      const QVariant v = at[i] >= 0 ? list.Value(r, at[i]) : QVariant();
      // Every value as text; numbers in their shortest exact form ("12.5", "3").
      QString text = v.isNull() ? QString() : v.toString();
      if (!v.isNull() && decimal[i]) text = Decimal::FromVariant(v).ToPlainString();
      insert << text;
    }
    // Tested after a whole row has been added, not between its cells.
    if (insert.Full()) insert.Flush();
  }
  // Writes the rows left over from the last full batch; it must come before the commit.
  insert.Flush();
  tx.Commit();
  return list.RecordCount();
}

}  // namespace dealer::rk
