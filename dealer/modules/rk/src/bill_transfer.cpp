// Old bill, order transfer and sheet import into the receiving bill.
#include "dealer/rk/bill_transfer.h"

#include "dealer/function_unit.h"
#include "dealer/session.h"
#include "dealer/sheet_import.h"
#include "vcl/dialect.h"

namespace dealer::rk {

namespace {

// "contains" on a typed text, wildcards of the text escaped.
void Contains(const QString& value, const QString& column, const QString& name, QStringList& where,
              vcl::Params& params) {
  // An empty text adds neither condition nor parameter, so the filter falls away; callers that
  // must not run without it add their own condition.
  if (value.isEmpty()) return;
  where << column + " like :" + name + " escape '\\'";
  // `name` has to differ between the calls for one statement, or the later value would replace the
  // earlier one. A typed "50%" is bound as "%50\%%".
  params.Set(name, "%" + LikeEscape(value) + "%");
}

// The number columns of a line and the value an empty cell gives them.
struct NumberColumn {
  const char* name;
  int whenEmpty;
};
// A column not listed here is stored as text. A blank rksl cell becomes 0, but a blank kcsx
// becomes 50 and a blank kcxx becomes 1.
const NumberColumn kNumberColumns[] = {{"rksl", 0},  {"jhdj", 0},  {"lsdj", 0}, {"lsdj1", 0}, {"lsdj2", 0},
                                       {"lsdj3", 0}, {"lsdj4", 0}, {"ycdj", 0}, {"wbdj", 0},  {"pfdj", 0},
                                       {"dbdj", 0},  {"kcsx", 50}, {"kcxx", 1}};

// Null marks a text column; the import relies on that to choose between copying a cell and parsing
// it.
const NumberColumn* NumberColumnOf(const QString& column) {
  for (const NumberColumn& n : kNumberColumns)
    if (column == QLatin1String(n.name)) return &n;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- searches

BoundStatement BuildOldBillSearch(const OldBillFilter& f) {
  BoundStatement s;
  QStringList where;
  Contains(f.prefix, "car_code", "prefix", where, s.params);
  // Contains adds nothing for an empty prefix, so without this condition bills of every type would
  // be listed.
  if (f.prefix.isEmpty()) where << "1 = 0";  // no bill type, no bills
  where << (f.received ? QString("car_bs = '2'") : QString("car_bs in ('0', '1')"));
  where << RecordFilterSql();
  // The value is bound only when the filter text really has the placeholder.
  if (RecordFilterSql().contains(":cur_record_user")) s.params.Set("cur_record_user", Login().RecordFilterUser);
  Contains(f.gys, "gys", "gys", where, s.params);
  Contains(f.car_code, "car_code", "code", where, s.params);
  AppendPeriod(f.period, "rkrq", where, s.params);
  // The order clause is already part of this statement, unlike the stock searches, so a caller
  // must not append another.
  s.sql =
      "select id, jjrk, sel_update, car_bs, car_code, rkrq, gys, lxdh, jsfs, fpzl, C_pjje, C_ysf, C_yh, C_sfje, "
      "C_yfje, C_ysje, C_qk, C_sl, C_bhse, C_se, ywy, fhfs, dbfs, ck, bz, car_name, car_time, oper_name, oper_time, "
      "oper_name2, oper_time2 from Storage where " +
      where.join(" and ") + " order by id desc";
  return s;
}

BoundStatement BuildOrderSearch(const OrderFilter& f) {
  BoundStatement s;
  QStringList where;
  Contains(f.orderPrefix, "car_code", "prefix", where, s.params);
  if (f.orderPrefix.isEmpty()) where << "1 = 0";
  where << "car_bs = '2'";
  Contains(f.gys, "gys", "gys", where, s.params);
  Contains(f.car_code, "car_code", "code", where, s.params);
  AppendPeriod(f.period, "rkrq", where, s.params);
  s.sql = "select id, rkrq, car_code, gys, jsfs, lxdh, ywy, bz, oper_name, oper_time from Storage where " +
          where.join(" and ") + " order by id desc";
  return s;
}

// ---------------------------------------------------------------- old bill

bool OldBillLocked(vcl::Connection& conn, const QString& code) {
  // The row with the lowest id decides. An unknown code or a null flag reads as an empty text,
  // hence not locked.
  return conn.Scalar(conn.dialect().Limit("select sel_update from Storage where car_code = :c order by id", 1),
                     {{"c", code}})
             .toString() == "1";
}

QString SettleModeFlagOf(vcl::Connection& conn, const QString& jsfs) {
  const QVariant sl = conn.Scalar(
      conn.dialect().Limit("select sl from DataDictionary where lb = '结算方式' and mc = :mc order by id", 1),
      {{"mc", jsfs}});
  // A settlement mode that is not in the dictionary, or has a null sl, counts as "1"; an empty
  // text is returned as it is.
  return sl.isValid() && !sl.isNull() ? sl.toString() : QString("1");
}

// ---------------------------------------------------------------- order transfer

int TransferOrderLines(vcl::Connection& conn, const QString& orderCode, const QString& billCode, const Actor& actor) {
  // One list serves both the insert and the select, which pair columns by position. Columns
  // outside it, such as car_bs, are not carried over from the order.
  static const QString copied =
      "C_sl, pjbm, pjmc, pjmc_jm, pjmc_wbjm, ycbm, hhm, pjfl, cx, cx_jm, tycx, cd, dw, rksl, jhdj, lsdj, lsdj1, "
      "lsdj2, lsdj3, lsdj4, ycdj, pfdj, dbdj, wbdj, ck, hw, kcsx, kcxx, bz";
  vcl::Transaction tx(conn);
  LockBillHead(conn, billCode);
  // Lines are read in id order so the bill receives them in the order's sequence. An order without
  // lines gives 0 and still commits.
  const int n = conn.Exec("insert into StorageList (car_code, car_name, oper_name, oper_time, " + copied +
                              ") select :bill, :user, :user, :now, " + copied +
                              " from StorageList where car_code = :order order by id",
                          {{"bill", billCode}, {"user", actor.user}, {"now", actor.now}, {"order", orderCode}});
  tx.Commit();
  return n;
}

// ---------------------------------------------------------------- sheet import

const QStringList& SheetLineColumns() {
  // These names go straight into SQL text, so each must be a column of both StorageList and
  // StorageList_ExcelConfig. Saving, loading and importing all walk this one list.
  static const QStringList k = {"pjbm", "pjmc", "ycbm", "hhm",   "pjfl",  "cx",    "cd",    "dw",
                                "hw",   "ck",   "rksl", "jhdj",  "lsdj",  "lsdj1", "lsdj2", "lsdj3",
                                "lsdj4", "ycdj", "wbdj", "pfdj", "dbdj",  "tycx",  "kcsx",  "kcxx"};
  return k;
}

void SaveSheetLineMapping(vcl::Connection& conn, const SheetLineMapping& mapping) {
  const QStringList& cols = SheetLineColumns();
  vcl::Params p;
  QStringList sets, names, marks;
  for (const QString& c : cols) {
    // A column missing from the mapping is written as empty text, so saving also clears what was
    // mapped to it before.
    p.Set(c, mapping.value(c).trimmed());
    sets << c + " = :" + c;
    names << c;
    marks << ":" + c;
  }
  vcl::Transaction tx(conn);
  // min(id) over an empty table still yields a row, holding null, which is why null means
  // "insert". Otherwise the lowest id is updated, the same row LoadSheetLineMapping reads.
  const QVariant first = conn.Scalar("select min(id) from StorageList_ExcelConfig");
  if (first.isNull() || !first.isValid()) {
    conn.Exec("insert into StorageList_ExcelConfig (" + names.join(", ") + ") values (" + marks.join(", ") + ")", p);
  } else {
    p.Set("id", first);
    conn.Exec("update StorageList_ExcelConfig set " + sets.join(", ") + " where id = :id", p);
  }
  tx.Commit();
}

std::optional<SheetLineMapping> LoadSheetLineMapping(vcl::Connection& conn) {
  const QStringList& cols = SheetLineColumns();
  vcl::Query q(conn);
  q.SetSQL(conn.dialect().Limit("select " + cols.join(", ") + " from StorageList_ExcelConfig order by id", 1)).Open();
  if (q.IsEmpty()) return std::nullopt;
  SheetLineMapping m;
  // Fields are read by position, in the order of the select list. Blank ones are left out of the
  // map, so a saved row of blanks gives an empty mapping, not nullopt.
  for (int i = 0; i < cols.size(); ++i)
    if (!q.Fields(i).AsString().isEmpty()) m[cols[i]] = q.Fields(i).AsString();
  return m;
}

// Quotes are removed wherever they stand, not just at the ends: A'1"2 comes out as A12.
QString CleanSheetCell(const QString& cell) {
  QString s = ImportValue(cell);
  s.remove(QLatin1Char('\'')).remove(QLatin1Char('"'));
  return s;
}

SheetLineResult ImportSheetLines(vcl::Connection& conn, const SheetLineMapping& mapping, const SheetLineTarget& target,
                                 const std::function<void(int, const QString&)>& progress) {
  // This check also guarantees that nameAt below is a valid index; modelAt has no such guarantee
  // and may be -1.
  if (mapping.value("pjmc").trimmed().isEmpty()) throw SheetImportError("the part name is not mapped");
  if (mapping.value("ck").trimmed().isEmpty()) throw SheetImportError("the warehouse is not mapped");
  QStringList mapped, staging;
  for (const QString& c : SheetLineColumns())
    if (!mapping.value(c).trimmed().isEmpty()) {
      // `mapped` and `staging` grow in step, so cell c of a staging row belongs to column
      // mapped[c].
      mapped << c;
      staging << mapping.value(c).trimmed();
    }
  const QVector<QStringList> rows = StagingRows(conn, kLineSheetTarget, staging);
  SheetLineResult r;
  r.rows = rows.size();

  // The column order here must match the order in which `values` fills a row: five fixed values,
  // the optional pjmc_wbjm, cx_jm, then the mapped cells.
  QStringList columns = {"car_code", "car_bs", "rkrq", "drph", "pjmc_jm"};
  if (target.wubi) columns << "pjmc_wbjm";
  columns << "cx_jm" << mapped;
  const int nameAt = int(mapped.indexOf("pjmc")), modelAt = int(mapped.indexOf("cx"));
  QVector<const NumberColumn*> numbers(mapped.size());
  for (int c = 0; c < mapped.size(); ++c) numbers[c] = NumberColumnOf(mapped[c]);

  vcl::Transaction tx(conn);
  LockBillHead(conn, target.billCode);
  std::optional<WubiCoder> wubi;
  if (target.wubi) wubi.emplace(conn);
  // The values of a row, or nothing when a number cell is no number.
  auto values = [&](const QStringList& row, QVector<QVariant>& out) {
    // The vector is reused from row to row. After a false return it is only partly filled and must
    // not be inserted.
    out.clear();
    const QString name = CleanSheetCell(row[nameAt]);
    const QString model = modelAt < 0 ? QString() : CleanSheetCell(row[modelAt]);
    out << target.billCode << QStringLiteral("1") << target.rkrq << target.batch << GetPinyinInitials(name);
    if (wubi) out << wubi->Code(name);
    out << (modelAt < 0 ? QString() : GetPinyinInitials(model));
    for (int c = 0; c < mapped.size(); ++c) {
      const QString cell = CleanSheetCell(row[c]);
      if (!numbers[c]) {
        out << cell;
        continue;
      }
      if (cell.isEmpty()) {
        out << QVariant(Decimal(numbers[c]->whenEmpty));
        continue;
      }
      // One unreadable number rejects the whole row: "abc" under rksl makes it count as failed,
      // and none of its cells are stored.
      const std::optional<Decimal> v = Decimal::Parse(cell);
      if (!v) return false;
      out << QVariant(*v);
    }
    return true;
  };

  vcl::RowInserter insert(conn, "StorageList", columns);
  QVector<QVector<QVariant>> chunk;  // the rows gathered in `insert`, to go again one by one
  // Sends the gathered rows as one batch and, if that is refused, each row by itself. With one bad
  // row among three, imported rises by 2 and failed by 1.
  auto flush = [&] {
    if (chunk.isEmpty()) return;
    if (InsertImportRows(conn, insert)) {
      r.imported += chunk.size();
    } else {
      // A row the database refused (a number out of range, say): the others go in alone.
      for (const QVector<QVariant>& row : chunk) {
        for (const QVariant& v : row) insert << v;
        InsertImportRows(conn, insert) ? ++r.imported : ++r.failed;
      }
    }
    chunk.clear();
  };
  QVector<QVariant> row;
  for (int i = 0; i < rows.size(); ++i) {
    if (progress) progress(i + 1, CleanSheetCell(rows[i][nameAt]));
    // Rows without a part name are skipped before their numbers are looked at, so they count as
    // empty even with a bad number. Empty, failed and imported together add up to r.rows.
    if (CleanSheetCell(rows[i][nameAt]).isEmpty()) {
      ++r.empty;
      continue;
    }
    if (!values(rows[i], row)) {
      ++r.failed;
      continue;
    }
    // Each row goes into both the inserter and `chunk`; they must hold the same rows, because the
    // retry and the imported count work from `chunk`.
    for (const QVariant& v : row) insert << v;
    chunk << row;
    if (insert.Full()) flush();
  }
  // Sends the last, partly filled batch; it has to run before the commit or those rows would be
  // missing.
  flush();
  tx.Commit();
  return r;
}

}  // namespace dealer::rk
