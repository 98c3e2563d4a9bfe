// The part file: save, rename everywhere, derived prices, import.
#include "dealer/part_files.h"

#include "dealer/function_unit.h"
#include "dealer/sheet_import.h"
#include "vcl/dialect.h"

#include <QSet>
#include <QStringEncoder>
#include <algorithm>
#include <iterator>
#include <optional>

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
  // Packed: the cells become texts on the threads below, not one by one here.
  const vcl::PackedTexts rows = StagingTexts(conn, "Attributes", staging);
  const QVector<int> sheetRows = StagingSheetRows(conn, "Attributes");
  const int rowCount = rows.RowCount();
  r.rows = rowCount;
  vcl::Transaction tx(conn);
  const WubiCoder wubi(conn);
  // The parts listed so far, by key; each part added joins them.
  QSet<QString> listed;
  auto keyText = [](const PartKey& k) {
    QString t;
    t.reserve(k.pjbm.size() + k.pjmc.size() + k.cx.size() + k.cd.size() + 3);
    t.append(k.pjbm).append(QChar(0x1f)).append(k.pjmc).append(QChar(0x1f)).append(k.cx).append(QChar(0x1f)).append(k.cd);
    return t;
  };
  {
    vcl::Query q(conn);
    q.SetSQL("SELECT pjbm, pjmc, cx, cd FROM Attributes").Open();
    listed.reserve(q.RecordCount() + rowCount);
    for (q.First(); !q.Eof(); q.Next())
      listed.insert(keyText({q.Fields(0).AsString(), q.Fields(1).AsString(), q.Fields(2).AsString(),
                             q.Fields(3).AsString()}));
  }
  // The staging column of each target column (-1: not mapped, the value is empty).
  const QStringList& all = PartImportColumns();
  QVector<int> from(all.size(), -1);
  for (int c = 0; c < targets.size(); ++c) from[all.indexOf(targets[c])] = c;
  enum { kName, kCode, kModel, kOrigin, kUnit, kKind, kShared, kMaker, kSwap, kPrice, kNote };  // PartImportColumns
  const QStringList columns = {"drph", "pjmc", "pjmc_jm", "pjmc_wbjm", "pjbm", "cx", "cx_jm", "cd",
                               "dw",   "pjfl", "tycx",    "tycx_jm",   "ycbm", "hhm", "jhdj", "bz"};
  vcl::RowInserter out(conn, "Attributes", columns);
  // Each row's key and the values it would add, worked out before the rows go in: the
  // trimming, initials and prices of a row depend on nothing but the row.
  struct Prepared {
    PartKey key;
    QString keyText;           // the key as `listed` holds it
    QString refusal;           // why the row cannot go in ("" when it can)
    QByteArray utf8;           // the texts of `values`, which refer to them
    QVector<QVariant> values;  // as `columns`
  };
  const QByteArray batchUtf8 = batch.toUtf8();
  QVector<Prepared> prepared(rowCount);
  // Read and written by several threads: nothing may detach there.
  const QVector<int>& source = from;
  Prepared* const place = prepared.data();
  // The rows are prepared on threads of their own, block after block, while this one
  // inserts those prepared so far.
  std::optional<RowsAhead> ahead;
  ahead.emplace(rowCount, [&](int begin, int end) {
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    QVector<QString> v(all.size());
    for (int i = begin; i < end; ++i) {
      for (int c = 0; c < all.size(); ++c) v[c] = source[c] < 0 ? QString() : ImportValue(rows.Text(i, source[c]));
      Prepared& p = place[i];
      p.key = {v[kCode], v[kName], v[kModel], v[kOrigin]};
      if (p.key.pjmc.isEmpty()) continue;
      std::optional<Decimal> price = v[kPrice].isEmpty() ? Decimal() : Decimal::Parse(v[kPrice]);
      if (!price) {
        p.refusal = "进货价“" + v[kPrice] + "”不是数字";
        continue;
      }
      if (price->IsNegative()) {
        p.refusal = "进货价“" + v[kPrice] + "”不能小于0";
        continue;
      }
      p.keyText = keyText(p.key);
      // The texts go in UTF-8, in the order of `columns`, in one buffer of the row that
      // the inserts bind as it stands (the batch from its own, the price as a number).
      const QString nameInitials = GetPinyinInitials(v[kName]), nameWubi = wubi.Code(v[kName]);
      const QString modelInitials = GetPinyinInitials(v[kModel]), sharedInitials = GetPinyinInitials(v[kShared]);
      const QString* const texts[] = {&v[kName],  &nameInitials, &nameWubi, &v[kCode],  &v[kModel],
                                      &modelInitials, &v[kOrigin], &v[kUnit], &v[kKind], &v[kShared],
                                      &sharedInitials, &v[kMaker], &v[kSwap], &v[kNote]};
      constexpr int kTexts = int(std::size(texts));
      qsizetype units = 0;
      for (const QString* t : texts) units += t->size();
      p.utf8.resize(encoder.requiredSpace(units));
      char* next = p.utf8.data();
      const char* const start = next;
      qsizetype ends[kTexts];
      for (int k = 0; k < kTexts; ++k) {
        next = encoder.appendToBuffer(next, *texts[k]);
        ends[k] = next - start;
      }
      auto text = [&](int k) {
        const qsizetype from = k ? ends[k - 1] : 0;
        return vcl::Utf8Text::Value(QByteArrayView(start + from, ends[k] - from));
      };
      QVector<QVariant>& values = p.values;
      values.reserve(columns.size());
      values.append(vcl::Utf8Text::Value(batchUtf8));
      for (int k = 0; k < kTexts - 1; ++k) values.append(text(k));
      values.append(QVariant(*price));
      values.append(text(kTexts - 1));
    }
  });
  // Counts row i as empty or listed and returns nullopt, or gathers its values in `out`
  // and returns its key.
  auto RowNote = [&](int i, const QString& why) {
    return QStringLiteral("第%1行：").arg(i < sheetRows.size() ? sheetRows[i] : i + 2) + why;
  };
  auto gather = [&](int i, bool report) -> std::optional<QString> {
    const Prepared& p = place[i];
    if (report && progress) progress(i, p.key);
    if (p.key.pjmc.isEmpty()) {
      ++r.empty;
      r.notes << RowNote(i, "配件名称为空，跳过");
      return std::nullopt;
    }
    if (!p.refusal.isEmpty()) {
      ++r.failed;
      r.notes << RowNote(i, p.refusal);
      return std::nullopt;
    }
    const QString& k = p.keyText;
    if (listed.contains(k)) {
      ++r.existing;
      r.notes << RowNote(i, "配件已存在，跳过");
      return std::nullopt;
    }
    for (const QVariant& value : p.values) out << value;
    return k;
  };
  // The rows go in by chunks, one multi-row INSERT each. A chunk whose INSERT fails is
  // undone and done again a row at a time, so that only its failing rows are left out
  // and a later row of a failed one's key is still tried.
  const int chunk = out.RowsPerStatement();
  for (int begin = 0; begin < rowCount; begin += chunk) {
    const int end = std::min(begin + chunk, rowCount);
    ahead->Ready(end - 1);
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
          r.notes << RowNote(i, "数据库拒绝写入");
          continue;
        }
        listed.insert(*k);
        ++r.added;
      }
  }
  ahead.reset();
  // Rows without a name were never added (gather), so the batch holds no empty-key rows
  // to clean up.
  tx.Commit();
  // The prepared rows hold some 200,000 texts: they are released on the threads as well,
  // not one by one here (the keys listed go first, so that the rows hold their last
  // references).
  listed = {};
  ForEachRowSlice(rowCount, [place](int begin, int end) {
    for (int i = begin; i < end; ++i) place[i] = Prepared();
  });
  return r;
}

int DeletePartBatch(vcl::Connection& conn, const QString& batch) {
  return conn.Exec("DELETE FROM Attributes WHERE drph = :ph", {{"ph", batch}});
}

}  // namespace dealer
