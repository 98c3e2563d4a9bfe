// Vehicle files: save with the plate carried to the member and the repair orders, plate
// presets, further vehicles of a member card.
#include "dealer/repair/vehicles.h"
#include "query_terms.h"

#include <QSet>

#include "dealer/function_unit.h"
#include "dealer/forms/kit.h"
#include "dealer/sheet_import.h"
#include "mapped_staging.h"
#include "vcl/dialect.h"

namespace dealer::repair {

namespace {

// The vehicle columns bound as ":column", with the initials derived from plate and owner.
vcl::Params VehicleParams(const VehicleRecord& v) {
  // The names set here become the column list, the placeholders and the update assignments in
  // SaveVehicle, so each must be a real column of RepairCustomer. A field added here is written by
  // both insert and update.
  vcl::Params p;
  p.Set("cphm", v.cphm).Set("cphm_jm", GetPinyinInitials(v.cphm)).Set("cx", v.cx).Set("cxfl", v.cxfl);
  p.Set("syxz", v.syxz).Set("cp", v.cp).Set("csys", v.csys).Set("fdjh", v.fdjh).Set("vinh", v.vinh);
  p.Set("dph", v.dph).Set("khmc", v.khmc).Set("khmc_jm", GetPinyinInitials(v.khmc)).Set("khdm", v.khdm);
  p.Set("dz", v.dz).Set("lxr", v.lxr).Set("lxdh", v.lxdh).Set("yb", v.yb).Set("khzh", v.khzh);
  p.Set("khyh", v.khyh).Set("sh", v.sh).Set("xyed", v.xyed).Set("bdh", v.bdh).Set("tbdw", v.tbdw);
  p.Set("tbfs", v.tbfs).Set("tbrq", v.tbrq).Set("txrq", v.txrq).Set("nsrq", v.nsrq).Set("jxznsrq", v.jxznsrq);
  p.Set("srrq", v.srrq).Set("ccbh", v.ccbh).Set("ccrq", v.ccrq).Set("gmrq", v.gmrq).Set("bxdqrq", v.bxdqrq);
  p.Set("ssqy", v.ssqy).Set("bz", v.bz).Set("car_date", v.car_date);
  // Two columns of the file that no form fills: stored empty.
  p.Set("dy_gsdj", QString()).Set("dy_gsdjbl", QString());
  return p;
}

QStringList Names(const vcl::Params& p) {
  QStringList out;
  for (const auto& [n, v] : p.Named()) out << n;
  return out;
}

}  // namespace

// An empty string means there is nothing to tell the user. Listing Saved instead of using a
// default lets the compiler warn when an outcome is added without a text.
QString VehicleSaveMessage(VehicleSave outcome) {
  switch (outcome) {
    case VehicleSave::EmptyPlate: return QStringLiteral("【车牌号码】不能为空！");
    case VehicleSave::PlateTaken: return QStringLiteral(" 该车牌号码已存在，请重新输入！");
    case VehicleSave::Saved: break;
  }
  return {};
}

VehicleSave SaveVehicle(vcl::Connection& conn, const VehicleRecord& v, std::optional<qlonglong> editId,
                        const QString& oldPlate, const QString& user) {
  // Tested before the transaction starts, so an empty plate takes no table lock.
  if (v.cphm.isEmpty()) return VehicleSave::EmptyPlate;
  vcl::Transaction t(conn);
  // Held to the end of the transaction: no other station writes a vehicle file between
  // the check below and the write.
  vcl::LockTableForWrite(conn, "RepairCustomer");
  // The record being edited is excluded by its id, so saving it with an unchanged plate is no
  // conflict. A new file has no id yet and passes -1, which excludes nothing as long as ids are
  // positive.
  const QVariant other =
      conn.Scalar(conn.dialect().Limit("select id from RepairCustomer where cphm = :p and id <> :id", 1),
                  {{"p", v.cphm}, {"id", editId.value_or(-1)}});
  // Leaves without reaching Commit; nothing has been written at this point.
  if (other.isValid()) return VehicleSave::PlateTaken;

  vcl::Params p = VehicleParams(v);
  // Taken before car_name and id are added to the parameters. That keeps both out of the update
  // assignments, so the user recorded at creation survives later edits.
  const QStringList columns = Names(p);
  if (!editId) {
    p.Set("car_name", user);
    // The literal colon in front of %2 serves the first name and the join supplies the others.
    // Columns cphm and cx would give "(cphm, cx, car_name) values (:cphm, :cx, :car_name)".
    conn.Exec(QStringLiteral("insert into RepairCustomer (%1, car_name) values (:%2, :car_name)")
                  .arg(columns.join(", "), columns.join(", :")),
              p);
  } else {
    QStringList sets;
    for (const QString& c : columns) sets << c + " = :" + c;
    p.Set("id", *editId);
    conn.Exec("update RepairCustomer set " + sets.join(", ") + " where id = :id", p);
    // A file without a plate names no member and no orders (an empty old plate would
    // match every member and order that has none).
    if (!oldPlate.isEmpty()) {
      // The member's khmc column is matched against the old plate and receives the new one; it is
      // not the owner's name here.
      conn.Exec("update CustomerMember set khmc = :p, khmc_jm = :jm where khmc = :old",
                {{"p", v.cphm}, {"jm", GetPinyinInitials(v.cphm)}, {"old", oldPlate}});
      // This runs even when the plate is unchanged, so a corrected owner, phone or chassis number
      // also reaches the existing orders. There is no condition on the state of an order. The new
      // plate and the old one need separate parameters because cphm is both set and compared.
      conn.Exec("update Repair set cphm = :cphm, cphm_jm = :cphm_jm, khmc = :khmc, khmc_jm = :khmc_jm, "
                "lxdh = :lxdh, lxr = :lxr, dz = :dz, khdm = :khdm, yb = :yb, cx = :cx, fdjh = :fdjh, dph = :dph, "
                "vinh = :vinh where cphm = :old",
                {{"cphm", v.cphm},
                 {"cphm_jm", GetPinyinInitials(v.cphm)},
                 {"khmc", v.khmc},
                 {"khmc_jm", GetPinyinInitials(v.khmc)},
                 {"lxdh", v.lxdh},
                 {"lxr", v.lxr},
                 {"dz", v.dz},
                 {"khdm", v.khdm},
                 {"yb", v.yb},
                 {"cx", v.cx},
                 {"fdjh", v.fdjh},
                 {"dph", v.dph},
                 {"vinh", v.vinh},
                 {"old", oldPlate}});
    }
  }
  // File, member and orders are committed together, so they cannot end up with different plates if
  // one of the updates fails.
  t.Commit();
  return VehicleSave::Saved;
}

// Builds the statement without running it; sql and params belong together and must be bound as a
// pair. With no terms there is no where clause and the whole table is listed. Ordering by id keeps
// row positions comparable between two runs, which the picker relies on when it refreshes.
VehicleSearchSql VehicleSearch(const VehicleFilter& f) {
  VehicleSearchSql out;
  QStringList terms;
  auto term = [&](const QString& text, const QString& name, const QStringList& columns) {
    AddTextTerm(terms, out.params, f.exact, text, name, columns);
  };
  // Plate and owner are also searched by their stored initials, which SaveVehicle derives again on
  // each save.
  term(f.cphm, "cphm", {"cphm", "cphm_jm"});
  term(f.khmc, "khmc", {"khmc", "khmc_jm"});
  term(f.khdm, "khdm", {"khdm"});
  term(f.lxr, "lxr", {"lxr"});
  term(f.lxdh, "lxdh", {"lxdh"});
  out.sql = "select * from RepairCustomer" + (terms.isEmpty() ? QString() : " where " + terms.join(" and ")) +
            " order by id";
  return out;
}

QStringList PlatePrefixes(vcl::Connection& conn) {
  vcl::Query q(conn);
  q.SetSQL("select mc from RepairCustomer_Qz order by bh, id").Open();
  QStringList out;
  for (q.First(); !q.Eof(); q.Next()) out << q.Fields(0).AsString();
  return out;
}

// Uses the same order as PlatePrefixes, so if several rows are marked the first one in the list
// counts. No marked row gives an empty string.
QString DefaultPlatePrefix(vcl::Connection& conn) {
  return conn.Scalar(conn.dialect().Limit("select mc from RepairCustomer_Qz where mr = '1' order by bh, id", 1))
      .toString();
}

// The old mark is cleared first, and the transaction keeps others from seeing the moment without a
// default. A prefix that is not in the table leaves no row marked.
void SetDefaultPlatePrefix(vcl::Connection& conn, const QString& prefix) {
  vcl::Transaction t(conn);
  conn.Exec("update RepairCustomer_Qz set mr = '0'");
  conn.Exec("update RepairCustomer_Qz set mr = '1' where mc = :mc", {{"mc", prefix}});
  t.Commit();
}

// Unlike VehicleSaveMessage, success has a text of its own here; NoCard is the outcome that yields
// an empty string.
QString CardVehicleSaveMessage(CardVehicleSave outcome, const QString& plate) {
  switch (outcome) {
    case CardVehicleSave::EmptyPlate: return QStringLiteral("车牌号码不能为空！");
    case CardVehicleSave::PlateTaken: return QStringLiteral("此车牌号码【%1】己存在").arg(plate);
    case CardVehicleSave::Saved: return QStringLiteral("保存成功");
    case CardVehicleSave::NoCard: break;
  }
  return {};
}

CardVehicleSave SaveCardVehicle(vcl::Connection& conn, std::optional<qlonglong> cardGuestId, const CardVehicle& v,
                                std::optional<qlonglong> editId, const QString& user, const QString& now) {
  if (v.cphm.isEmpty()) return CardVehicleSave::EmptyPlate;
  // The plate is tested first, so a call lacking both plate and card reports the plate.
  if (!cardGuestId) return CardVehicleSave::NoCard;
  vcl::Transaction t(conn);
  vcl::LockTableForWrite(conn, "RepairCustomer_Mx");
  // Uniqueness holds within one card: glid is part of the condition, so the same plate may stand
  // under another card. The lock taken above keeps the answer valid until the write.
  const QVariant other = conn.Scalar(
      conn.dialect().Limit("select id from RepairCustomer_Mx where cphm = :p and glid = :g and id <> :id", 1),
      {{"p", v.cphm}, {"g", *cardGuestId}, {"id", editId.value_or(-1)}});
  if (other.isValid()) return CardVehicleSave::PlateTaken;
  // One parameter set serves both statements, and each names the ones it needs. The update leaves
  // out :g, :u and :t, so an edited vehicle keeps its card and the user and time of its creation.
  const vcl::Params p{{"cphm", v.cphm}, {"jm", GetPinyinInitials(v.cphm)}, {"lxr", v.lxr}, {"lxdh", v.lxdh},
                      {"bz", v.bz},     {"g", *cardGuestId},                {"id", editId.value_or(-1)},
                      {"u", user},      {"t", now}};
  if (editId)
    conn.Exec("update RepairCustomer_Mx set cphm = :cphm, cphm_jm = :jm, lxr = :lxr, lxdh = :lxdh, bz = :bz "
              "where id = :id",
              p);
  else
    conn.Exec("insert into RepairCustomer_Mx (glid, cphm, cphm_jm, lxr, lxdh, bz, oper_name, oper_time) "
              "values (:g, :cphm, :jm, :lxr, :lxdh, :bz, :u, :t)",
              p);
  t.Commit();
  return CardVehicleSave::Saved;
}

// Builds the list statement and, beside it, a caption for the period. The caption describes the
// txrq range; the car_date range filters the rows but does not appear in it.
VehicleListSql VehicleListSearch(const VehicleListFilter& f) {
  VehicleListSql out;
  QStringList terms;
  auto text = [&](const QString& value, const QString& name, const QStringList& columns) {
    AddTextTerm(terms, out.params, f.exact, value, name, columns);
  };
  text(f.cphm, "cphm", {"cphm", "cphm_jm"});
  text(f.khmc, "khmc", {"khmc", "khmc_jm"});
  text(f.lxr, "lxr", {"lxr"});
  text(f.bdh, "bdh", {"bdh"});
  auto range = [&](const QString& column, const QString& from, const QString& to) {
    AddDateRange(terms, out.params, column, from, to);
  };
  range("car_date", f.regFrom, f.regTo);
  range("txrq", f.txFrom, f.txTo);
  // replace changes a string in place, so it works on a copy and the filter keeps its dashes:
  // 2024-03-01 is shown as 2024.03.01.
  auto dotted = [](const QString& d) { return QString(d).replace('-', '.'); };
  // Both ends give a from-to text, one end gives its own wording, and with neither periodText
  // stays empty.
  if (!f.txFrom.isEmpty() && !f.txTo.isEmpty())
    out.periodText = "时间从:" + dotted(f.txFrom) + "  至:" + dotted(f.txTo);
  else if (!f.txFrom.isEmpty())
    out.periodText = "时间:" + dotted(f.txFrom);
  else if (!f.txTo.isEmpty())
    out.periodText = "时间至:" + dotted(f.txTo);
  out.sql = "select * from RepairCustomer" + (terms.isEmpty() ? QString() : " where " + terms.join(" and "));
  return out;
}

// Creates a vehicle file for each plate that occurs in the orders but has no file yet, and returns
// how many were added. The table is locked before the known plates are read, so none can be added
// elsewhere in between.
int ExtractVehiclesFromRepairs(vcl::Connection& conn) {
  vcl::Transaction tx(conn);
  vcl::LockTableForWrite(conn, "RepairCustomer");
  QSet<QString> onFile = ColumnValues(conn, "select cphm from RepairCustomer");
  vcl::Query orders(conn);
  // Oldest order first: if orders 3 and 8 carry the same plate, the file takes its owner and model
  // from order 3.
  orders.SetSQL("select cphm, khmc, cx, csys, syxz, cxfl from Repair order by id asc").Open();
  int added = 0;
  for (orders.First(); !orders.Eof(); orders.Next()) {
    const QString plate = orders.FieldByName("cphm").AsString();
    if (plate.isEmpty() || onFile.contains(plate)) continue;
    const QString owner = orders.FieldByName("khmc").AsString();
    conn.Exec("insert into RepairCustomer (cphm, cphm_jm, khmc, khmc_jm, cx, csys, syxz, cxfl) values "
              "(:cphm, :cphm_jm, :khmc, :khmc_jm, :cx, :csys, :syxz, :cxfl)",
              {{"cphm", plate},
               {"cphm_jm", GetPinyinInitials(plate)},
               {"khmc", owner},
               {"khmc_jm", GetPinyinInitials(owner)},
               {"cx", orders.FieldByName("cx").AsString()},
               {"csys", orders.FieldByName("csys").AsString()},
               {"syxz", orders.FieldByName("syxz").AsString()},
               {"cxfl", orders.FieldByName("cxfl").AsString()}});
    // Without this the next order with the same plate would add a second file.
    onFile.insert(plate);
    ++added;
  }
  tx.Commit();
  return added;
}

// Pairs of sheet heading and table column. The plate must stay first, because ImportVehicleFiles
// reads it from position 0 of each row.
const QVector<std::pair<QString, QString>>& VehicleImportColumns() {
  static const QVector<std::pair<QString, QString>> k = {
      {"车牌号码", "cphm"}, {"车型", "cx"},       {"车身颜色", "csys"}, {"使用性质", "syxz"}, {"品牌", "cp"},
      {"车型分类", "cxfl"}, {"发动机号", "fdjh"}, {"底盘号", "dph"},    {"VIN号", "vinh"},    {"单位名称", "khmc"},
      {"联系人", "lxr"},    {"联系地址", "dz"},   {"联系电话", "lxdh"}, {"开户帐号", "khzh"}, {"开户银行", "khyh"},
      {"信用额度", "xyed"}, {"邮编", "yb"},       {"保单号", "bdh"},    {"投保单位", "tbdw"}, {"投保方式", "tbfs"},
      {"投保日期", "tbrq"}, {"提醒日期", "txrq"}, {"年审日期", "nsrq"}, {"出厂编号", "ccbh"}, {"出厂日期", "ccrq"},
      {"购买日期", "gmrq"}, {"备注", "bz"}};
  return k;
}

VehicleImportResult ImportVehicleFiles(vcl::Connection& conn, const QMap<QString, QString>& mapping,
                                       const QString& batch, const QString& user, const QString& now,
                                       const std::function<void(int, const QString&)>& progress) {
  const auto& all = VehicleImportColumns();
  // The staged rows are read before the transaction begins, so the table lock is not held while
  // they are loaded.
  const MappedStaging staged = ReadMappedStaging(conn, "RepairCustomer", all, mapping, "the plate is not mapped");
  const QStringList& columns = staged.columns;
  const QVector<QStringList>& rows = staged.rows;
  VehicleImportResult r;
  r.rows = rows.size();
  vcl::Transaction tx(conn);
  vcl::LockTableForWrite(conn, "RepairCustomer");
  QSet<QString> onFile = ColumnValues(conn, "select cphm from RepairCustomer");
  // An index into the staged columns, compared below with an index into all; the two lists must
  // keep the same order. A blank credit limit is stored as 0, other blanks as empty text.
  const int xyed = columns.indexOf("xyed");
  QStringList marks;
  // The five extra marks are for cphm_jm, drph, car_name, car_date and car_time; 27 staged columns
  // make 32 marks.
  for (int c = 0; c < columns.size() + 5; ++c) marks << "?";
  const QString insert = "insert into RepairCustomer (" + columns.join(", ") +
                         ", cphm_jm, drph, car_name, car_date, car_time) values (" + marks.join(", ") + ")";
  for (int i = 0; i < rows.size(); ++i) {
    vcl::Params p;
    for (int c = 0; c < all.size(); ++c)
      p.Add(staged.Value(i, c, c == xyed ? QStringLiteral("0") : QString()));
    const QString plate = p.Positional()[0].toString();
    // Reported before the row is judged, so skipped and failed rows advance the progress as well.
    // The index counts from 0.
    if (progress) progress(i, plate);
    if (plate.isEmpty()) {
      ++r.empty;
      continue;
    }
    if (onFile.contains(plate)) {
      ++r.existing;
      continue;
    }
    // Positional values: this order must match the five names appended to the insert. The first
    // ten characters of now are the date, as in 2024-03-01 from 2024-03-01 08:15:00.
    p.Add(GetPinyinInitials(plate)).Add(batch).Add(user).Add(now.left(10)).Add(now);
    // A row that cannot be inserted is counted and the import goes on. Its plate is not
    // remembered, so a later row with the same plate gets its own attempt.
    if (!InsertImportRow(conn, insert, p)) {
      ++r.failed;
      continue;
    }
    // A plate repeated within the sheet is counted as existing from its second row on. Each row
    // ends in exactly one of empty, existing, failed or added.
    onFile.insert(plate);
    ++r.added;
  }
  tx.Commit();
  return r;
}

// Takes back an import by the batch number it wrote to drph. SaveVehicle does not touch that
// column, so files edited since the import are deleted too.
int DeleteVehicleBatch(vcl::Connection& conn, const QString& batch) {
  return conn.Exec("delete from RepairCustomer where drph = :ph", {{"ph", batch}});
}

}  // namespace dealer::repair
