// Service-item classes and subclasses: save with its rename cascade, delete, list.
#include "dealer/fw/catalogue.h"

#include <QDateTime>
#include <QRegularExpression>

#include "dealer/function_unit.h"
#include "dealer/forms/kit.h"
#include "dealer/params.h"
#include "dealer/session.h"

namespace dealer::fw {

namespace {

// Both levels live in DataDictionary and differ only in lb, so every statement on that table has
// to carry this value.
QString Category(ClassLevel level) { return level == ClassLevel::Class ? kClassCategory : kSubclassCategory; }

// Tells whether another entry of the same level has this value. The column name is put into the
// SQL text itself, so pass only fixed names; the value is bound. The entry being edited is left
// out by its id, so saving it unchanged does not clash with itself. Rows count whatever their Del
// value.
bool Taken(vcl::Connection& conn, ClassLevel level, const char* column, const QString& value, qlonglong editId) {
  return conn.Scalar(QString("select count(*) from DataDictionary where lb = :lb and %1 = :v and id <> :id").arg(column),
                     {{"lb", Category(level)}, {"v", value}, {"id", editId}})
             .toInt() > 0;
}

}  // namespace

// An empty Refusal means success; otherwise it holds the message and the name of the field at
// fault. Input is checked before the transaction opens, and the two uniqueness checks run before
// the first write, so a refusal leaves the data unchanged.
Refusal SaveClassEntry(vcl::Connection& conn, const ClassEntry& e) {
  const bool cls = e.level == ClassLevel::Class;
  const QString what = cls ? "分类" : "服务项目小类";
  if (!cls && e.className.isEmpty()) return {"服务项目大类名称不能为空！", "mc2"};
  if (e.number.isEmpty()) return {what + "编号不能为空！", "bh"};
  if (e.name.isEmpty()) return {what + "名称不能为空！", "mc"};
  static const QRegularExpression digits("^[0-9]+$");
  if (!digits.match(e.number).hasMatch()) return {what + "编号只能是数字！", "bh"};

  vcl::Transaction t(conn);
  // The lock comes before the uniqueness checks. Taken after them, two stations could both find a
  // number free and both insert it.
  vcl::LockTableForWrite(conn, "DataDictionary");
  if (Taken(conn, e.level, "bh", e.number, e.editId)) return {"此" + what + "编号【" + e.number + "】己存在", "bh"};
  if (Taken(conn, e.level, "mc", e.name, e.editId)) return {"此" + what + "名称【" + e.name + "】己存在", "mc"};
  // Read once, so that oper_date and oper_time cannot fall on different days around midnight.
  const QDateTime now = QDateTime::currentDateTime();
  // One set serves both statements: the insert has no use for id, the update none for lb and host.
  // mc2 holds the parent class name of a subclass and is empty for a class.
  vcl::Params p{{"lb", Category(e.level)},
                {"bh", e.number},
                {"mc", e.name},
                {"mc2", cls ? QString() : e.className},
                {"bz", e.remark},
                {"dept", Login().CurDept},
                {"host", Params().HostId.isEmpty() ? QStringLiteral("1") : Params().HostId},
                {"no", Login().CurOperNo},
                {"name", Login().CurOperName},
                {"od", now.date().toString("yyyy-MM-dd")},
                {"ot", now.toString("yyyy-MM-dd hh:mm:ss")},
                {"id", e.editId}};
  if (e.editId == 0) {
    conn.Exec("insert into DataDictionary (host_dept, host_id, lb, bh, mc, mc2, bz, oper_no, oper_name, oper_dept, "
              "oper_date, oper_time) values (:dept, :host, :lb, :bh, :mc, :mc2, :bz, :no, :name, :dept, :od, :ot)",
              p);
  } else {
    // %1 adds the parent class for a subclass only; updating a class leaves its mc2 alone.
    conn.Exec(QString("update DataDictionary set bh = :bh, mc = :mc, bz = :bz%1, oper_no = :no, oper_name = :name, "
                      "oper_dept = :dept, oper_date = :od, oper_time = :ot where id = :id")
                  .arg(cls ? "" : ", mc2 = :mc2"),
              p);
    // Subclasses and service items point to a class by its name, not its id. A rename must
    // therefore reach mc2 of the subclasses and xmfl of the items in the same transaction, or they
    // would be left under a class that no longer exists.
    if (cls && e.name != e.oldName) {
      conn.Exec("update DataDictionary set mc2 = :n where lb = :lb and mc2 = :o",
                {{"n", e.name}, {"lb", kSubclassCategory}, {"o", e.oldName}});
      conn.Exec("update ServiceItems set xmfl = :n where xmfl = :o", {{"n", e.name}, {"o", e.oldName}});
    }
    // Must run before the rename below, because it finds the items by the old subclass name.
    // Example: subclass S of class A becomes T of class B. First items (A, S) turn into (B, S),
    // then S turns into T. In the reverse order this statement would look for S and find nothing.
    if (!cls && e.className != e.oldClassName)
      conn.Exec("update ServiceItems set xmfl = :n where xmfl = :oc and xmfl2 = :o",
                {{"n", e.className}, {"oc", e.oldClassName}, {"o", e.oldName}});
    // Matching on the subclass name alone is enough here, since Taken keeps names unique across
    // all subclasses, whatever their class.
    if (!cls && e.name != e.oldName)
      conn.Exec("update ServiceItems set xmfl2 = :n where xmfl2 = :o", {{"n", e.name}, {"o", e.oldName}});
  }
  t.Commit();
  return {};
}

// Looks up the name first because dependants refer to an entry by name. A class is held by its
// live subclasses, a subclass by live rows of AttributesList. The list form calls this before
// asking the user, and DeleteClassEntry calls it again.
Refusal CheckClassDelete(vcl::Connection& conn, ClassLevel level, qlonglong id) {
  const QString name = conn.Scalar("select mc from DataDictionary where id = :id and lb = :lb",
                                   {{"id", id}, {"lb", Category(level)}})
                           .toString();
  if (level == ClassLevel::Class &&
      conn.Scalar("select count(*) from DataDictionary where lb = :lb and Del = '0' and mc2 = :n",
                  {{"lb", kSubclassCategory}, {"n", name}})
              .toInt() > 0)
    return {"本分类已有项目小类，不能删除！"};
  if (level == ClassLevel::Subclass &&
      conn.Scalar("select count(*) from AttributesList where Del = '0' and pjfl2 = :n", {{"n", name}}).toInt() > 0)
    return {"本服务项目小类已有商品档案信息，不能删除！"};
  return {};
}

Refusal DeleteClassEntry(vcl::Connection& conn, ClassLevel level, qlonglong id) {
  vcl::Transaction t(conn);
  vcl::LockTableForWrite(conn, "DataDictionary");
  // Checked again under the lock: a subclass may have been added while the user was answering the
  // question. A Refusal with content tests true and ends the function before the delete.
  if (Refusal r = CheckClassDelete(conn, level, id)) return r;
  conn.Exec("delete from DataDictionary where id = :id and lb = :lb", {{"id", id}, {"lb", Category(level)}});
  t.Commit();
  return {};
}

// Returns the SQL and puts its values into p; the two belong together, so bind p to the same
// query. The last argument of each AddMatch names its parameter and must differ from the others.
// className is used for subclasses only.
QString ClassListSql(ClassLevel level, const ClassFilter& f, vcl::Params* p) {
  QStringList where{"lb = :lb", "Del = '0'"};
  p->Set("lb", Category(level));
  if (level == ClassLevel::Subclass) forms::AddMatch(where, *p, {"mc2"}, f.className, f.exact, "cls");
  forms::AddMatch(where, *p, {"bh"}, f.number, f.exact, "bh");
  forms::AddMatch(where, *p, {"mc"}, f.name, f.exact, "mc");
  forms::AddMatch(where, *p, {"bz"}, f.remark, f.exact, "bz");
  return "select * from DataDictionary where " + where.join(" and ") + " order by bh";
}

}  // namespace dealer::fw

namespace dealer::fw {

// ================================================================== service items

namespace {

// Blank text counts as 0, and text that is no number gives nullopt. All commas are dropped as
// thousands marks: "1,200.50" reads as 1200.50, and "1,5" reads as 15.
std::optional<Decimal> Figure(const QString& text) {
  const QString t = text.trimmed().remove(',');
  if (t.isEmpty()) return Decimal(0);
  return Decimal::Parse(t);
}

// Blank gives 0. "-1", "2.5" and numbers too large for an int give nullopt, so callers can tell a
// bad entry from an empty one.
std::optional<int> WholeCount(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return 0;
  bool ok = false;
  const int n = t.toInt(&ok);
  return ok && n >= 0 ? std::optional<int>(n) : std::nullopt;
}

}  // namespace

// Call it with ServiceItems locked, as SaveServiceItem does; otherwise two callers can get the
// same number.
QString NextItemNumber(vcl::Connection& conn) {
  // xmbm is text: the greatest is found as a number, rows that hold none left aside.
  vcl::Query q(conn);
  q.SetSQL("select xmbm from ServiceItems");
  q.Open();
  qlonglong top = 0;
  // Example: "7", "A12" and "15" give 16, because "A12" does not convert. An empty table gives 1.
  // Comparing as text would put "9" above "15".
  for (; !q.Eof(); q.Next()) {
    bool ok = false;
    const qlonglong n = q.FieldByName("xmbm").AsString().trimmed().toLongLong(&ok);
    if (ok) top = std::max(top, n);
  }
  return QString::number(top + 1);
}

// On success *upDm receives the item's code, for a new item as well as an edited one; upDm may be
// null. On a refusal it is not touched.
Refusal SaveServiceItem(vcl::Connection& conn, const ServiceItemEntry& e, QString* upDm) {
  const QString name = e.name.trimmed();
  if (name.isEmpty()) return {"【项目名称】不能为空！", "xmmc"};
  if (name.contains('\'') || name.contains('[') || name.contains(']')) return {"非法字符，不能输入！", "xmmc"};
  if (e.className.trimmed().isEmpty()) return {"项目大类不能为空！", "xmfl"};
  if (e.subclassName.trimmed().isEmpty()) return {"项目小类不能为空！", "xmfl2"};
  const std::optional<Decimal> price = Figure(e.priceText), commission = Figure(e.commissionText);
  // A blank rate means 1, whereas Figure alone would turn it into 0.
  const std::optional<Decimal> rate = e.rateText.trimmed().isEmpty() ? std::optional<Decimal>(Decimal(1))
                                                                     : Figure(e.rateText);
  if (!price) return {"【单价】必须是数字！", "je"};
  if (!rate) return {"【打折折率】必须是数字！", "zl"};
  if (!commission) return {"【提成金额】必须是数字！", "tcje"};
  const std::optional<int> minutes = WholeCount(e.minutesText), days = WholeCount(e.reminderDaysText),
                           validity = WholeCount(e.validityDaysText);
  if (!minutes) return {"【服务时间】必须是整数！", "fwsj"};
  if (!days) return {"【提醒天数】必须是整数！", "txts"};
  if (!validity) return {"【有效期限】必须是整数！", "yxqx"};

  vcl::Transaction t(conn);
  vcl::LockTableForWrite(conn, "ServiceItems");
  if (conn.Scalar("select count(*) from ServiceItems where xmmc = :n and id <> :id", {{"n", name}, {"id", e.editId}})
          .toInt() > 0)
    return {"【项目名称】已存在，请重新输入！", "xmmc"};
  auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
  // Blank counts were read as 0 for the checks but are stored as empty text, so "not given" stays
  // distinct from a typed 0. The validity is stored only if the item expires and the days are
  // above 0. Blank initials are made from the name.
  vcl::Params p{{"fl", e.className.trimmed()},
                {"fl2", e.subclassName.trimmed()},
                {"mc", name},
                {"jm", e.initials.trimmed().isEmpty() ? GetPinyinInitials(name) : e.initials.trimmed()},
                {"zl", *rate},
                {"je", *price},
                {"tcje", *commission},
                {"fwsj", e.minutesText.trimmed().isEmpty() ? QString() : QString::number(*minutes)},
                {"txts", e.reminderDaysText.trimmed().isEmpty() ? QString() : QString::number(*days)},
                {"yxqx", e.expires && *validity > 0 ? QString::number(*validity) : QString()},
                {"bz", e.remark},
                {"ts", flag(e.reminder)},
                {"qx", flag(e.expires)},
                {"tc", flag(e.package)},
                {"bdz", flag(e.noDiscount)},
                {"on", Login().CurOperName},
                {"ot", QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss")},
                {"id", e.editId}};
  QString code;
  if (e.editId == 0) {
    // The code is "Z" plus the drawn id, so id 57 gives "Z57". Bills, cards and packages refer to
    // the item by this code, while xmbm is a separate running number.
    const int codeId = dealer::NextCodeIdLocked(conn, "ServiceItems");
    code = "Z" + QString::number(codeId);
    p.Set("cid", codeId);
    p.Set("updm", code);
    p.Set("bm", NextItemNumber(conn));
    conn.Exec("insert into ServiceItems (code_id, up_dm, xmfl, xmfl2, xmbm, xmmc, xmmc_jm, zl, je, tcje, fwsj, txts, "
              "yxqx, bz, sel_ts, sel_qx, sel_taocan, sel_bdz, oper_name, oper_time) values (:cid, :updm, :fl, :fl2, "
              ":bm, :mc, :jm, :zl, :je, :tcje, :fwsj, :txts, :yxqx, :bz, :ts, :qx, :tc, :bdz, :on, :ot)",
              p);
  } else {
    // An edit only reads the code. The update leaves code_id, up_dm and xmbm alone, so existing
    // references survive a change of name.
    code = conn.Scalar("select up_dm from ServiceItems where id = :id", {{"id", e.editId}}).toString();
    conn.Exec("update ServiceItems set xmfl = :fl, xmfl2 = :fl2, xmmc = :mc, xmmc_jm = :jm, zl = :zl, je = :je, "
              "tcje = :tcje, fwsj = :fwsj, txts = :txts, yxqx = :yxqx, bz = :bz, sel_ts = :ts, sel_qx = :qx, "
              "sel_taocan = :tc, sel_bdz = :bdz, oper_name = :on, oper_time = :ot where id = :id",
              p);
  }
  t.Commit();
  // Set after the commit, so the caller does not get the code of an item that failed to be stored.
  if (upDm) *upDm = code;
  return {};
}

Refusal DeleteServiceItem(vcl::Connection& conn, qlonglong id) {
  vcl::Transaction t(conn);
  vcl::LockTableForWrite(conn, "ServiceItems");
  vcl::Query q(conn);
  q.SetSQL("select up_dm, sel_taocan from ServiceItems where id = :id").Bind("id", id);
  q.Open();
  // An item that is already gone counts as deleted: no refusal, nothing written.
  if (q.IsEmpty()) return {};
  const QString code = q.FieldByName("up_dm").AsString();
  // A counted card of the item would lose its name and price as much as a bill line.
  const int uses = conn.Scalar("select (select count(*) from SalesServiceItem where updm_xmid = :c) + "
                               "(select count(*) from CustomerMember_ServiceList where updm_xmid = :c)",
                               {{"c", code}})
                       .toInt();
  if (uses > 0) return {"本服务项目已发生业务，不能删除！"};
  // A package's contents hang on its code through updm_glid. They go in the same transaction, so
  // no contents remain without their package.
  if (q.FieldByName("sel_taocan").AsString() == "1")
    conn.Exec("delete from ServiceItems_TaoCan where updm_glid = :c", {{"c", code}});
  conn.Exec("delete from ServiceItems where id = :id", {{"id", id}});
  t.Commit();
  return {};
}

Refusal AddPackageContent(vcl::Connection& conn, const PackageContent& c) {
  if (c.itemCode.isEmpty()) return {"【服务项目名称】不能为空！", "xmmc"};
  const std::optional<int> opens = WholeCount(c.opensText), bonus = WholeCount(c.bonusText);
  // A blank count reads as 0 and is refused here just like a typed 0, whereas a blank bonus is
  // accepted as 0.
  if (!opens || *opens == 0) return {"【开卡次数】不能为零！", "czcs"};
  if (!bonus) return {"【赠送次数】必须是整数！", "zscs"};
  vcl::Transaction t(conn);
  vcl::LockTableForWrite(conn, "ServiceItems_TaoCan");
  // Packages stay one level deep: an item that is itself a package cannot be put into one.
  if (conn.Scalar("select sel_taocan from ServiceItems where up_dm = :c", {{"c", c.itemCode}}).toString() == "1")
    return {"套餐不能包含套餐！", "xmmc"};
  // Only live rows count as duplicates; a row with another Del value does not stop the item from
  // being added again.
  if (conn.Scalar("select count(*) from ServiceItems_TaoCan where updm_glid = :g and updm_xmid = :x and Del = '0'",
                  {{"g", c.packageCode}, {"x", c.itemCode}})
          .toInt() > 0)
    return {"该服务项目已存在开单记录，请修改或删除重新录入！", "xmmc"};
  const int codeId = dealer::NextCodeIdLocked(conn, "ServiceItems_TaoCan");
  const QDateTime now = QDateTime::currentDateTime();
  // zcs stores the sum of both counts, so 10 opened and 2 free give 12. Price and amount start at
  // 0.
  conn.Exec("insert into ServiceItems_TaoCan (host_dept, host_id, code_id, up_dm, updm_glid, updm_xmid, czcs, zscs, "
            "zcs, xmdj, xmje, bz, oper_no, oper_name, oper_dept, oper_date, oper_time) values (:dept, :host, :cid, "
            ":updm, :g, :x, :cz, :zs, :zc, 0, 0, :bz, :no, :name, :dept, :od, :ot)",
            {{"dept", Login().CurDept},
             {"host", Params().HostId.isEmpty() ? QStringLiteral("1") : Params().HostId},
             {"cid", codeId},
             {"updm", "Z" + QString::number(codeId)},
             {"g", c.packageCode},
             {"x", c.itemCode},
             {"cz", *opens},
             {"zs", *bonus},
             {"zc", *opens + *bonus},
             {"bz", c.remark},
             {"no", Login().CurOperNo},
             {"name", Login().CurOperName},
             {"od", now.date().toString("yyyy-MM-dd")},
             {"ot", now.toString("yyyy-MM-dd hh:mm:ss")}});
  t.Commit();
  return {};
}

// Takes the row's own id, not the item code. A single statement needs no transaction here, and an
// id that does not exist removes nothing.
void RemovePackageContent(vcl::Connection& conn, qlonglong id) {
  conn.Exec("delete from ServiceItems_TaoCan where id = :id", {{"id", id}});
}

}  // namespace dealer::fw
