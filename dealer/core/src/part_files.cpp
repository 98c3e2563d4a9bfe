// The part file: save, rename everywhere, derived prices, import.
#include "dealer/part_files.h"

#include "dealer/function_unit.h"
#include "dealer/sheet_import.h"
#include "vcl/dialect.h"

#include <QSet>
#include <algorithm>

namespace dealer {

PartRecord DerivePrices(PartRecord part, const ParamValues& p) {
  part.ycdj = part.jhdj * p.cs_ycdj_bl;
  part.lsdj = part.jhdj * p.cs_lsdj_bl;
  part.pfdj = part.jhdj * p.cs_pfdj_bl;
  part.dbdj = part.jhdj * p.cs_dbdj_bl;
  part.wbdj = part.jhdj * p.cs_wbdj_bl;
  part.lsdj1 = part.lsdj * p.cs_xs_xsdja;
  part.lsdj2 = part.lsdj * p.cs_xs_xsdjb;
  part.lsdj3 = part.lsdj * p.cs_xs_xsdjc;
  part.lsdj4 = part.lsdj * p.cs_xs_xsdjd;
  return part;
}

namespace {

const QString kKeyWhere = QStringLiteral("pjbm = :opjbm AND pjmc = :opjmc AND cx = :ocx AND cd = :ocd");

vcl::Params KeyParams(const PartKey& k, const char* prefix) {
  const QString p = QString::fromLatin1(prefix);
  return {{p + "pjbm", k.pjbm}, {p + "pjmc", k.pjmc}, {p + "cx", k.cx}, {p + "cd", k.cd}};
}

// Values of a record bound as ":column".
vcl::Params RecordParams(const PartRecord& r) {
  vcl::Params p;
  p.Set("pjbm", r.pjbm).Set("pjmc", r.pjmc).Set("pjmc_jm", r.pjmc_jm).Set("pjmc_wbjm", r.pjmc_wbjm);
  p.Set("ycbm", r.ycbm).Set("hhm", r.hhm).Set("pjfl", r.pjfl).Set("cx", r.cx).Set("tycx", r.tycx);
  p.Set("cd", r.cd).Set("dw", r.dw).Set("bz", r.bz);
  p.Set("cx_jm", GetPinyinInitials(r.cx)).Set("tycx_jm", GetPinyinInitials(r.tycx));
  p.Set("jhdj", r.jhdj).Set("ycdj", r.ycdj).Set("lsdj", r.lsdj).Set("lsdj1", r.lsdj1).Set("lsdj2", r.lsdj2);
  p.Set("lsdj3", r.lsdj3).Set("lsdj4", r.lsdj4).Set("pfdj", r.pfdj).Set("dbdj", r.dbdj).Set("wbdj", r.wbdj);
  p.Set("kcsx", r.kcsx).Set("kcxx", r.kcxx);
  return p;
}

vcl::Params Merge(vcl::Params a, const vcl::Params& b) {
  for (const auto& [n, v] : b.Named()) a.Set(n, v);
  return a;
}

QString SetList(const QStringList& columns) {
  QStringList out;
  for (const QString& c : columns) out << c + " = :" + c;
  return out.join(", ");
}

}  // namespace

std::optional<qlonglong> FindPart(vcl::Connection& conn, const PartKey& key) {
  QString sql = QStringLiteral("SELECT id FROM Attributes WHERE ") + kKeyWhere + " ORDER BY id";
  QVariant v = conn.Scalar(conn.dialect().Limit(sql, 1), KeyParams(key, "o"));
  if (!v.isValid()) return std::nullopt;
  return v.toLongLong();
}

PartRecord LoadPart(vcl::Connection& conn, qlonglong id) {
  vcl::Query q(conn);
  q.SetSQL("SELECT * FROM Attributes WHERE id = :id").Bind("id", id).Open();
  if (q.IsEmpty()) return {};
  return ReadPartRecord(q);
}

PartRecord ReadPartRecord(const vcl::Query& q) {
  PartRecord r;
  auto s = [&](const char* c) { return q.FieldByName(c).AsString(); };
  auto d = [&](const char* c) { return Decimal::FromField(q.FieldByName(c)); };
  r.pjbm = s("pjbm"), r.pjmc = s("pjmc"), r.pjmc_jm = s("pjmc_jm"), r.pjmc_wbjm = s("pjmc_wbjm");
  r.ycbm = s("ycbm"), r.hhm = s("hhm"), r.pjfl = s("pjfl"), r.cx = s("cx"), r.tycx = s("tycx");
  r.cd = s("cd"), r.dw = s("dw"), r.bz = s("bz");
  r.jhdj = d("jhdj"), r.ycdj = d("ycdj"), r.lsdj = d("lsdj"), r.lsdj1 = d("lsdj1"), r.lsdj2 = d("lsdj2");
  r.lsdj3 = d("lsdj3"), r.lsdj4 = d("lsdj4"), r.pfdj = d("pfdj"), r.dbdj = d("dbdj"), r.wbdj = d("wbdj");
  r.kcsx = d("kcsx"), r.kcxx = d("kcxx");
  return r;
}

void RenamePart(vcl::Connection& conn, const PartKey& old, const PartRecord& now, qlonglong attributesId,
                bool stockPrices) {
  const PartKey key = now.Key();
  if (!(key == old)) {
    const bool otherPart =
        conn.Scalar(conn.dialect().Limit(
                        "SELECT id FROM Attributes WHERE pjbm = :pjbm AND pjmc = :pjmc AND cx = :cx AND cd = :cd "
                        "AND id <> :id",
                        1),
                    Merge(KeyParams(key, ""), {{"id", attributesId}}))
            .isValid() ||
        conn.Scalar(conn.dialect().Limit(
                        "SELECT id FROM Stock WHERE pjbm = :pjbm AND pjmc = :pjmc AND cx = :cx AND cd = :cd", 1),
                    KeyParams(key, ""))
            .isValid();
    if (otherPart) throw PartKeyTaken();
  }
  const vcl::Params p = Merge(RecordParams(now), KeyParams(old, "o"));
  const QStringList ident = {"pjbm", "pjmc", "pjmc_jm"};
  const QStringList desc = {"ycbm", "hhm", "pjfl", "cx", "tycx", "cd", "dw"};
  auto run = [&](const QString& table, const QStringList& columns, bool dy) {
    QString set = SetList(columns);
    if (dy) set += ", pjbm_dy = :pjbm, pjmc_dy = :pjmc, cx_dy = :cx, cd_dy = :cd";
    conn.Exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, set, kKeyWhere), p);
  };
  const QStringList prices = {"ycdj", "lsdj", "lsdj1", "lsdj2", "lsdj3", "lsdj4", "pfdj", "dbdj", "wbdj", "jhdj"};
  run("Stock", ident + QStringList{"pjmc_wbjm", "cx_jm", "tycx_jm"} + (stockPrices ? prices : QStringList()) + desc,
      false);
  run("StorageList", ident + QStringList{"pjmc_wbjm", "cx_jm", "tycx_jm"} + desc, false);
  run("SalesList", ident + QStringList{"pjmc_wbjm", "cx_jm", "tycx_jm"} + desc, true);
  run("RepairSalesList", ident + desc, true);
}

qlonglong SavePart(vcl::Connection& conn, const PartRecord& part, std::optional<qlonglong> editId, const PartKey& old) {
  static const QStringList kColumns = {"pjbm", "pjmc", "pjmc_jm", "pjmc_wbjm", "ycbm", "hhm", "pjfl", "cx",
                                       "cx_jm", "tycx", "tycx_jm", "cd", "dw", "jhdj", "ycdj", "lsdj",
                                       "lsdj1", "lsdj2", "lsdj3", "lsdj4", "pfdj", "dbdj", "wbdj", "kcsx",
                                       "kcxx", "bz"};
  vcl::Transaction tx(conn);
  qlonglong id = 0;
  if (!editId) {
    conn.Exec(QStringLiteral("INSERT INTO Attributes (%1) VALUES (:%2)").arg(kColumns.join(", "), kColumns.join(", :")),
              RecordParams(part));
    id = conn.LastInsertId();
  } else {
    id = *editId;
    RenamePart(conn, old, part, id);
    conn.Exec(QStringLiteral("UPDATE Attributes SET %1 WHERE id = :id").arg(SetList(kColumns)),
              Merge(RecordParams(part), {{"id", id}}));
  }
  tx.Commit();
  return id;
}

const QStringList& PartImportColumns() {
  static const QStringList k = {"pjmc", "pjbm", "cx", "cd", "dw", "pjfl", "tycx", "ycbm", "hhm", "jhdj", "bz"};
  return k;
}

PartImportResult ImportPartFiles(vcl::Connection& conn, const QMap<QString, QString>& mapping, const QString& batch,
                                 const std::function<void(int, const PartKey&)>& progress) {
  PartImportResult r;
  r.batch = batch;
  QStringList staging;  // the staging columns to read, one per mapped target
  QStringList targets;
  for (const QString& t : PartImportColumns())
    if (!mapping.value(t).trimmed().isEmpty()) {
      targets << t;
      staging << mapping.value(t);
    }
  if (!targets.contains("pjmc")) throw SheetImportError("the part name is not mapped");
  const QVector<QStringList> rows = StagingRows(conn, "Attributes", staging);
  r.rows = rows.size();
  vcl::Transaction tx(conn);
  const WubiCoder wubi(conn);
  // The parts listed so far, by key; each part added joins them.
  QSet<QString> listed;
  auto keyText = [](const PartKey& k) { return QStringList{k.pjbm, k.pjmc, k.cx, k.cd}.join(QChar(0x1f)); };
  {
    vcl::Query q(conn);
    q.SetSQL("SELECT pjbm, pjmc, cx, cd FROM Attributes").Open();
    listed.reserve(q.RecordCount() + rows.size());
    for (q.First(); !q.Eof(); q.Next())
      listed.insert(keyText({q.Fields(0).AsString(), q.Fields(1).AsString(), q.Fields(2).AsString(),
                             q.Fields(3).AsString()}));
  }
  // The staging column of each target column (-1: not mapped, the value is empty).
  const QStringList& all = PartImportColumns();
  QVector<int> from(all.size(), -1);
  for (int c = 0; c < targets.size(); ++c) from[all.indexOf(targets[c])] = c;
  enum { kName, kCode, kModel, kOrigin, kUnit, kKind, kShared, kMaker, kSwap, kPrice, kNote };  // PartImportColumns
  vcl::RowInserter out(conn, "Attributes",
                       {"drph", "pjmc", "pjmc_jm", "pjmc_wbjm", "pjbm", "cx", "cx_jm", "cd", "dw", "pjfl", "tycx",
                        "tycx_jm", "ycbm", "hhm", "jhdj", "bz"});
  QVector<QString> v(all.size());
  // Counts row i as empty or listed and returns nullopt, or gathers its values in `out`
  // and returns its key.
  auto gather = [&](int i, bool report) -> std::optional<QString> {
    for (int c = 0; c < all.size(); ++c) v[c] = from[c] < 0 ? QString() : ImportValue(rows[i][from[c]]);
    const PartKey key{v[kCode], v[kName], v[kModel], v[kOrigin]};
    if (report && progress) progress(i, key);
    if (key.pjmc.isEmpty()) {
      ++r.empty;
      return std::nullopt;
    }
    QString k = keyText(key);
    if (listed.contains(k)) {
      ++r.existing;
      return std::nullopt;
    }
    out << batch << key.pjmc << GetPinyinInitials(key.pjmc) << wubi.Code(key.pjmc) << key.pjbm << key.cx
        << GetPinyinInitials(key.cx) << key.cd << v[kUnit] << v[kKind] << v[kShared] << GetPinyinInitials(v[kShared])
        << v[kMaker] << v[kSwap] << QVariant(Decimal::ParseOr0(v[kPrice])) << v[kNote];
    return k;
  };
  // The rows go in by chunks, one multi-row INSERT each. A chunk whose INSERT fails is
  // undone and done again a row at a time, so that only its failing rows are left out
  // and a later row of a failed one's key is still tried.
  const int chunk = out.RowsPerStatement();
  for (int begin = 0; begin < rows.size(); begin += chunk) {
    const int end = std::min(begin + chunk, int(rows.size()));
    const PartImportResult before = r;
    QStringList added;
    for (int i = begin; i < end; ++i)
      if (std::optional<QString> k = gather(i, true)) {
        listed.insert(*k);
        added << *k;
        ++r.added;
      }
    if (added.isEmpty() || InsertImportRows(conn, out)) continue;
    r = before;
    for (const QString& k : added) listed.remove(k);
    for (int i = begin; i < end; ++i)
      if (std::optional<QString> k = gather(i, false)) {
        if (!InsertImportRows(conn, out)) {
          ++r.failed;
          continue;
        }
        listed.insert(*k);
        ++r.added;
      }
  }
  conn.Exec("DELETE FROM Attributes WHERE drph = :ph AND COALESCE(pjmc, '') = ''", {{"ph", batch}});
  tx.Commit();
  return r;
}

int DeletePartBatch(vcl::Connection& conn, const QString& batch) {
  return conn.Exec("DELETE FROM Attributes WHERE drph = :ph", {{"ph", batch}});
}

}  // namespace dealer
