// Vehicle files: save with the plate carried to the member and the repair orders, plate
// presets, further vehicles of a member card.
#include "dealer/repair/vehicles.h"

#include "dealer/function_unit.h"
#include "dealer/khgl/support.h"
#include "vcl/dialect.h"

namespace dealer::repair {

namespace {

// The vehicle columns bound as ":column", with the initials derived from plate and owner.
vcl::Params VehicleParams(const VehicleRecord& v) {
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
  if (v.cphm.isEmpty()) return VehicleSave::EmptyPlate;
  vcl::Transaction t(conn);
  // Held to the end of the transaction: no other station writes a vehicle file between
  // the check below and the write.
  khgl::LockTableForWrite(conn, "RepairCustomer", "cphm");
  const QVariant other =
      conn.Scalar(conn.dialect().Limit("select id from RepairCustomer where cphm = :p and id <> :id", 1),
                  {{"p", v.cphm}, {"id", editId.value_or(-1)}});
  if (other.isValid()) return VehicleSave::PlateTaken;

  vcl::Params p = VehicleParams(v);
  const QStringList columns = Names(p);
  if (!editId) {
    p.Set("car_name", user);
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
      conn.Exec("update CustomerMember set khmc = :p, khmc_jm = :jm where khmc = :old",
                {{"p", v.cphm}, {"jm", GetPinyinInitials(v.cphm)}, {"old", oldPlate}});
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
  t.Commit();
  return VehicleSave::Saved;
}

VehicleSearchSql VehicleSearch(const VehicleFilter& f) {
  VehicleSearchSql out;
  QStringList terms;
  auto term = [&](const QString& text, const QString& name, QStringList columns) {
    if (text.isEmpty()) return;
    QStringList any;
    for (const QString& c : columns)
      any << (f.exact ? c + " = :" + name : c + " like :" + name + " escape '\\'");
    terms << (any.size() > 1 ? "(" + any.join(" or ") + ")" : any.first());
    out.params.Set(name, f.exact ? text : "%" + LikeEscape(text) + "%");
  };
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

QString DefaultPlatePrefix(vcl::Connection& conn) {
  return conn.Scalar(conn.dialect().Limit("select mc from RepairCustomer_Qz where mr = '1' order by bh, id", 1))
      .toString();
}

void SetDefaultPlatePrefix(vcl::Connection& conn, const QString& prefix) {
  vcl::Transaction t(conn);
  conn.Exec("update RepairCustomer_Qz set mr = '0'");
  conn.Exec("update RepairCustomer_Qz set mr = '1' where mc = :mc", {{"mc", prefix}});
  t.Commit();
}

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
  if (!cardGuestId) return CardVehicleSave::NoCard;
  vcl::Transaction t(conn);
  khgl::LockTableForWrite(conn, "RepairCustomer_Mx", "cphm");
  const QVariant other = conn.Scalar(
      conn.dialect().Limit("select id from RepairCustomer_Mx where cphm = :p and glid = :g and id <> :id", 1),
      {{"p", v.cphm}, {"g", *cardGuestId}, {"id", editId.value_or(-1)}});
  if (other.isValid()) return CardVehicleSave::PlateTaken;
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

}  // namespace dealer::repair
