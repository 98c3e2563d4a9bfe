#include "dealer/rk/receiving.h"

#include <QDateTime>
#include <QMap>
#include <QVariant>
#include <vector>

#include "dealer/cwgl/settlement.h"
#include "dealer/function_unit.h"
#include "dealer/params.h"
#include "dealer/session.h"
#include "vcl/dialect.h"

namespace dealer::rk {

namespace {

std::function<void()> g_applyHook;

const QStringList kAllKeys = {"pjbm", "pjmc", "cx", "cd", "ck"};
const QStringList kPriceLevels = {"ycdj", "lsdj", "lsdj1", "lsdj2", "lsdj3", "lsdj4", "pfdj", "dbdj", "wbdj"};
const QStringList kCarriedTexts = {"pjfl", "tycx", "ycbm", "hhm"};

// One receiving line as the stock rules see it.
struct Line {
  qlonglong id = 0;
  QString state;
  QMap<QString, QString> text;  // key columns and carried texts
  Decimal rksl, rksl_old, jhdj;
  QMap<QString, Decimal> prices;
  int isbmp = 2;
};

// Lines that move one stock row together: equal key columns and, under the per-cost
// rule, equal cost (a line at another cost goes to another stock row).
struct Group {
  std::vector<const Line*> lines;
  qlonglong stockId = 0;
  const Line& Last() const { return *lines.back(); }
};

// The lines are locked until the transaction ends: what they applied to stock (rksl_old)
// is read only once no other station is changing them.
std::vector<Line> ReadLines(vcl::Connection& conn, const QString& where, const vcl::Params& p) {
  vcl::Query q(conn);
  q.SetSQL("select id, car_bs, rksl, rksl_old, jhdj, isbmp, " + kAllKeys.join(", ") + ", " + kCarriedTexts.join(", ") +
           ", " + kPriceLevels.join(", ") + " from StorageList where " + where + " order by id asc" +
           conn.dialect().ForUpdate());
  q.Bind(p);
  q.Open();
  std::vector<Line> out;
  out.reserve(q.RecordCount());
  for (q.First(); !q.Eof(); q.Next()) {
    Line l;
    l.id = q.FieldByName("id").AsLargeInt();
    l.state = q.FieldByName("car_bs").AsString();
    l.rksl = Decimal::FromField(q.FieldByName("rksl"));
    l.rksl_old = Decimal::FromField(q.FieldByName("rksl_old"));
    l.jhdj = Decimal::FromField(q.FieldByName("jhdj"));
    l.isbmp = q.FieldByName("isbmp").AsInteger();
    for (const QString& c : kAllKeys + kCarriedTexts) l.text[c] = q.FieldByName(c).AsString();
    for (const QString& c : kPriceLevels) l.prices[c] = Decimal::FromField(q.FieldByName(c));
    out.push_back(std::move(l));
  }
  return out;
}

std::vector<Group> GroupLines(const std::vector<Line>& lines, const StockRules& rules) {
  std::vector<Group> groups;
  QMap<QString, int> index;
  for (const Line& l : lines) {
    QStringList parts;
    for (const QString& c : rules.key) parts << l.text[c];
    if (rules.cost == CostRule::PerCost) parts << l.jhdj.ToPlainString();
    const QString k = parts.join(QChar(0x1f));
    auto it = index.find(k);
    if (it == index.end()) {
      index.insert(k, int(groups.size()));
      groups.push_back(Group{{&l}, 0});
    } else {
      groups[*it].lines.push_back(&l);
    }
  }
  return groups;
}

// The stock row each line moves: the first row (lowest id) with the line's key, found for
// all lines in one statement. One row per group, so that a part kept in several matching
// rows is not counted twice.
QMap<qlonglong, qlonglong> FindStockRows(vcl::Connection& conn, const StockRules& rules, const QString& lineWhere,
                                         const vcl::Params& p) {
  QStringList on;
  for (const QString& c : rules.key) on << "s." + c + " = l." + c;
  if (rules.cost == CostRule::PerCost) on << "s.jhdj = l.jhdj";
  vcl::Query q(conn);
  q.SetSQL("select l.id, min(s.id) from StorageList l join Stock s on " + on.join(" and ") + " where " + lineWhere +
           " group by l.id");
  q.Bind(p);
  q.Open();
  QMap<qlonglong, qlonglong> out;
  for (q.First(); !q.Eof(); q.Next()) out.insert(q.Fields(0).AsLargeInt(), q.Fields(1).AsLargeInt());
  return out;
}

// New cost of the averaged rule from the stored row and the absolute moved value and
// quantity; `sign` "+" applies, "-" takes back. A divisor of 0 counts as 1 and a cost of 0
// keeps the stored one.
QString AverageCost(const QString& sign) {
  const QString num = "(abs(rksl * jhdj) " + sign + " :av)";
  const QString den = "(case when abs(rksl) " + sign + " :aq = 0 then 1 else abs(rksl) " + sign + " :aq end)";
  return "case when " + num + " / " + den + " = 0 then jhdj else " + num + " / " + den + " end";
}

// The cost of the newest other line with the same key columns, the stored cost when
// there is none. `exclude` is the condition that leaves out the lines being taken back.
QString NewestOtherCost(const StockRules& rules, const QString& exclude) {
  QStringList terms;
  for (const QString& c : rules.key) terms << "l." + c + " = :k_" + c;
  return "coalesce((select l.jhdj from StorageList l where " + terms.join(" and ") + " and " + exclude +
         " order by l.id desc limit 1), jhdj)";
}

struct ApplyCounts {
  int raised = 0, made = 0;
};

// New stock rows from the lines that `lineWhere` names, one per line.
int MakeStockRows(vcl::Connection& conn, const QString& lineWhere, const vcl::Params& p) {
  const QStringList copied = {"drph",  "pjbm",  "pjmc",    "pjmc_jm", "pjmc_wbjm", "ycbm",    "hhm",  "pjfl",  "cx",
                              "cx_jm", "tycx",  "tycx_jm", "cd",      "dw",        "rksl",    "jhdj", "ycdj",  "lsdj",
                              "lsdj1", "lsdj2", "lsdj3",   "lsdj4",   "pfdj",      "dbdj",    "wbdj", "photo", "isbmp",
                              "ck",    "hw",    "kcsx",    "kcxx",    "bz",        "car_name"};
  return conn.Exec("insert into Stock (" + copied.join(", ") + ", rksl_tm) select " + copied.join(", ") +
                       ", rksl from StorageList where " + lineWhere + " order by id",
                   p);
}

ApplyCounts ApplyToStock(vcl::Connection& conn, const QString& code, BillType type, const StockRules& rules) {
  // Rows are looked up, then made for the parts that have none: under the stock table's write
  // lock, so that two stations receiving the same new part at once make one row between them.
  vcl::LockTableForWrite(conn, "Stock");
  const vcl::Params byCode{{"code", code}};
  const std::vector<Line> lines = ReadLines(conn, "car_code = :code", byCode);
  std::vector<Group> groups = GroupLines(lines, rules);
  const QMap<qlonglong, qlonglong> rows = FindStockRows(conn, rules, "l.car_code = :code", byCode);
  for (Group& g : groups) g.stockId = rows.value(g.lines.front()->id);
  if (auto hook = g_applyHook) hook();

  ApplyCounts counts;
  QStringList fresh;  // lines that make new stock rows
  vcl::Params freshParams{{"code", code}};
  for (const Group& g : groups) {
    if (!g.stockId) {
      for (const Line* l : g.lines) {
        if (l->state != "0" && l->state != "1") continue;
        const QString name = "n" + QString::number(fresh.size());
        fresh << ":" + name;
        freshParams.Set(name, l->id);
      }
      continue;
    }
    Decimal dq, dv;
    for (const Line* l : g.lines) {
      dq += l->rksl - l->rksl_old;
      dv += l->rksl * l->jhdj - l->rksl_old * l->jhdj;
    }
    const Line& last = g.Last();
    QStringList sets = {"rksl = " + vcl::Dialect::RoundDecimal("rksl + :dq"),
                        "rksl_tm = " + vcl::Dialect::RoundDecimal("rksl + :dq")};
    vcl::Params p{{"dq", dq}, {"id", g.stockId}, {"lid", last.id}};
    if (rules.cost == CostRule::Average) {
      sets << "jhdj = " + vcl::Dialect::RoundDecimal(AverageCost("+"));
      p.Set("av", dv.Abs()).Set("aq", dq.Abs());
    } else if (rules.cost == CostRule::LatestCost && type == BillType::Receipt) {
      sets << "jhdj = :cost";
      p.Set("cost", last.jhdj);
    }
    if (type == BillType::Receipt)
      for (const QString& c : kPriceLevels) {
        sets << c + " = :p_" + c;
        p.Set("p_" + c, last.prices[c]);
      }
    for (const QString& c : kCarriedTexts) {
      sets << c + " = :t_" + c;
      p.Set("t_" + c, last.text[c]);
    }
    sets << "isbmp = :isbmp"
         << "photo = (select photo from StorageList where id = :lid)";
    p.Set("isbmp", last.isbmp);
    conn.Exec("update Stock set " + sets.join(", ") + " where id = :id", p);
    ++counts.raised;
  }

  if (!fresh.isEmpty())
    counts.made = MakeStockRows(conn, "car_code = :code and id in (" + fresh.join(", ") + ")", freshParams);
  return counts;
}

// Takes back what `lines` applied, group by group. `exclude` leaves the lines being taken
// back out of the newest-cost lookup of the latest-cost rule.
void TakeBack(vcl::Connection& conn, const QString& lineWhere, BillType type, const StockRules& rules,
              const QString& exclude, const vcl::Params& whereParams) {
  const std::vector<Line> lines = ReadLines(conn, lineWhere, whereParams);
  const QMap<qlonglong, qlonglong> rows = FindStockRows(conn, rules, "l." + lineWhere, whereParams);
  for (const Group& g : GroupLines(lines, rules)) {
    Decimal q0, v0;
    bool applied = false;
    for (const Line* l : g.lines) {
      q0 += l->rksl_old;
      v0 += l->rksl_old * l->jhdj;
      applied = applied || !l->rksl_old.IsZero();
    }
    if (!applied) continue;  // never applied: nothing to take back
    const qlonglong stockId = rows.value(g.lines.front()->id);
    if (!stockId) continue;
    QStringList sets = {"rksl = " + vcl::Dialect::RoundDecimal("rksl - :q0"),
                        "rksl_tm = " + vcl::Dialect::RoundDecimal("rksl - :q0")};
    vcl::Params p = whereParams;
    p.Set("q0", q0).Set("id", stockId);
    if (rules.cost == CostRule::Average) {
      sets << "jhdj = " + vcl::Dialect::RoundDecimal(AverageCost("-"));
      p.Set("av", v0.Abs()).Set("aq", q0.Abs());
    } else if (rules.cost == CostRule::LatestCost && type == BillType::Receipt) {
      sets << "jhdj = " + NewestOtherCost(rules, exclude);
      for (const QString& c : rules.key) p.Set("k_" + c, g.lines.front()->text[c]);
    }
    conn.Exec("update Stock set " + sets.join(", ") + " where id = :id", p);
  }
}

}  // namespace

BillType BillTypeOf(const QString& prefix) {
  if (prefix == "DH") return BillType::Order;
  if (prefix == "RD") return BillType::TransferIn;
  if (prefix == "RT") return BillType::Return;
  return BillType::Receipt;
}

bool MovesStock(BillType type) { return type != BillType::Order; }

QString BillTypeName(BillType type) {
  switch (type) {
    case BillType::Order:
      return QStringLiteral("入库订货单");
    case BillType::TransferIn:
      return QStringLiteral("入库调拨单");
    case BillType::Return:
      return QStringLiteral("入库退货单");
    case BillType::Receipt:
      break;
  }
  return QStringLiteral("入库单");
}

CostRule CostRuleOf(const QString& setting) {
  const QString s = setting.trimmed().toUpper();
  if (s == "JJRK") return CostRule::Average;
  if (s == "GBJJ") return CostRule::FirstCost;
  if (s == "HRWZ") return CostRule::LatestCost;
  return CostRule::PerCost;
}

QStringList MatchKeyColumns(const QString& setting) {
  QString s = setting;
  s.remove(' ');
  s = s.toLower();
  QStringList out;
  for (const QString& c : kAllKeys)
    if (s.contains("a." + c + "=b." + c)) out << c;
  // A condition naming no column would make every part the same stock item.
  return out.isEmpty() ? kAllKeys : out;
}

StockRules StockRules::FromParams() {
  StockRules r;
  r.key = MatchKeyColumns(Params().cs_rkppbz);
  r.cost = CostRuleOf(Params().cs_rkbz);
  return r;
}

vcl::Params HeadParams(const HeadValues& h, const QString& gysWbjm) {
  return {{"rkrq", h.rkrq},      {"gys", h.gys},       {"gys_jm", GetPinyinInitials(h.gys)},
          {"gys_wbjm", gysWbjm}, {"lxdh", h.lxdh},     {"jsfs", h.jsfs},
          {"fpzl", h.fpzl},      {"ywy", h.ywy},       {"fhfs", h.fhfs},
          {"dbfs", h.dbfs},      {"bz", h.bz},         {"C_pjje", h.C_pjje},
          {"C_sl", h.C_sl},      {"C_bhse", h.C_bhse}, {"C_ysf", h.C_ysf},
          {"C_yfje", h.C_yfje},  {"C_yh", h.C_yh}};
}

Actor Actor::Current() {
  return {Login().CurUserName, QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss"), Params().BillPeriod};
}

void SetApplyHook(std::function<void()> hook) { g_applyHook = std::move(hook); }

namespace {
// The state of the bill's head, read under its row lock; `codeSql` gives the bill's number.
QString LockHead(vcl::Connection& conn, const QString& codeSql, const vcl::Params& p) {
  return conn
      .Scalar(conn.dialect().Limit("select car_bs from Storage where car_code = " + codeSql + " order by id", 1) +
                  conn.dialect().ForUpdate(),
              p)
      .toString();
}
}  // namespace

QString LockBillHead(vcl::Connection& conn, const QString& code) { return LockHead(conn, ":c", {{"c", code}}); }

QString LockBillHeadOfLine(vcl::Connection& conn, qlonglong lineId) {
  return LockHead(conn, "(select car_code from StorageList where id = :lid)", {{"lid", lineId}});
}

// ---------------------------------------------------------------- the bill's entry

namespace {

QVariant ColumnOf(const vcl::Params& p, const QString& name) {
  for (const auto& [n, v] : p.Named())
    if (n == name) return v;
  return {};
}

}  // namespace

AddLineResult AddBillLine(vcl::Connection& conn, const NewLine& line) {
  const vcl::Params& p = line.columns;
  vcl::Params key{{"code", ColumnOf(p, "car_code")}};
  for (const QString& c : kAllKeys) key.Set(c, ColumnOf(p, c));
  vcl::Transaction t(conn);
  LockBillHead(conn, ColumnOf(p, "car_code").toString());
  if (conn.Scalar("select 1 from StorageList where car_code = :code and pjbm = :pjbm and pjmc = :pjmc and cx = :cx "
                  "and cd = :cd and ck = :ck",
                  key)
          .isValid())
    return AddLineResult::AlreadyOnBill;
  QStringList cols;
  for (const auto& [name, value] : p.Named()) cols << name;
  conn.Exec("insert into StorageList (car_bs, " + cols.join(", ") + ") values ('0', :" + cols.join(", :") + ")", p);
  const qlonglong lineId = conn.LastInsertId();
  if (!line.photo.isEmpty()) {
    const QString kind = line.photoExt.toUpper();
    const QVariant isbmp = kind == ".BMP"                        ? QVariant(1)
                           : (kind == ".JPG" || kind == ".JPEG") ? QVariant(0)
                                                                 : QVariant();
    try {  // a picture that cannot be stored does not stop the line
      vcl::Transaction picture(conn);
      conn.Exec(isbmp.isValid() ? "update StorageList set photo = :p, isbmp = :k where id = :id"
                                : "update StorageList set photo = :p where id = :id",
                {{"p", line.photo}, {"k", isbmp}, {"id", lineId}});
      picture.Commit();
    } catch (const vcl::DbError&) {
    }
  }
  // The parts master learns the part.
  if (!conn.Scalar("select 1 from Attributes where pjbm = :pjbm and pjmc = :pjmc and cx = :cx and cd = :cd", key)
           .isValid()) {
    static const QStringList kMaster = {"pjbm",  "pjmc", "pjmc_jm", "pjmc_wbjm", "ycbm",  "hhm",   "pjfl", "cx",
                                        "cx_jm", "tycx", "tycx_jm", "cd",        "dw",    "jhdj",  "lsdj", "ycdj",
                                        "pfdj",  "dbdj", "wbdj",    "lsdj1",     "lsdj2", "lsdj3", "lsdj4"};
    vcl::Params mp;
    for (const QString& c : kMaster)
      for (const auto& [name, value] : p.Named())
        if (name == c) mp.Set(c, value);
    mp.Set("bz", line.masterRemark);
    conn.Exec("insert into Attributes (" + kMaster.join(", ") + ", bz) values (:" + kMaster.join(", :") + ", :bz)", mp);
  }
  // Dictionary archive: new names typed into the lists are kept.
  static const std::pair<const char*, const char*> kArchive[] = {{"配件分类", "pjfl"}, {"车型", "cx"},
                                                                 {"产地", "cd"},       {"通用车型", "tycx"},
                                                                 {"单位", "dw"},       {"货位", "hw"}};
  for (const auto& [categoryText, column] : kArchive) {
    const QString category = QString::fromUtf8(categoryText);
    const QString name = ColumnOf(p, column).toString();
    if (name.isEmpty()) continue;
    if (conn.Scalar("select 1 from DataDictionary where lb = :lb and mc = :mc", {{"lb", category}, {"mc", name}})
            .isValid())
      continue;
    conn.Exec("insert into DataDictionary (lb, mc, mc_jm) values (:lb, :mc, :jm)",
              {{"lb", category}, {"mc", name}, {"jm", category == "车型" ? GetPinyinInitials(name) : QString()}});
  }
  t.Commit();
  return AddLineResult::Added;
}

void DropUnsavedBill(vcl::Connection& conn, const QString& code) {
  vcl::Transaction t(conn);
  conn.Exec("delete from Storage where car_code = :c and car_bs = '0'", {{"c", code}});
  conn.Exec("delete from StorageList where car_code = :c and car_bs = '0'", {{"c", code}});
  t.Commit();
}

bool HoldBill(vcl::Connection& conn, const QString& code, HoldKind kind, const HeadValues& h, Decimal rate,
              const Actor& actor) {
  const bool plain = kind == HoldKind::Plain;
  vcl::Params p = HeadParams(h, GetWubiCode(conn, h.gys));
  if (plain) {
    p.Set("C_yhl", rate).Set("C_sfje", h.C_sfje).Set("car_name", actor.user);
    p.Set("oper_name", actor.user).Set("oper_time", actor.now);
  }
  QStringList sets = {"car_bs = '1'"};
  for (const auto& [name, v] : p.Named()) sets << name + " = :" + name;
  if (!plain) sets << "C_qk = :C_yfje";
  p.Set("code", code);
  vcl::Transaction t(conn);
  // The head's row lock, as the completion takes it: a completion running now ends first,
  // and a completed bill keeps its state.
  if (LockBillHead(conn, code) == "2") return false;
  conn.Exec("update Storage set " + sets.join(", ") + " where car_code = :code", p);
  conn.Exec(plain ? "update StorageList set car_bs = '1' where car_code = :code"
                  : "update StorageList set car_bs = '1', rkrq = :rkrq where car_code = :code",
            {{"rkrq", h.rkrq}, {"code", code}});
  t.Commit();
  return true;
}

CompletionResult CompleteBill(vcl::Connection& conn, const QString& code, BillType type, const StockRules& rules,
                              const HeadValues& h, const Actor& actor) {
  CompletionResult r;
  const QString gysJm = GetPinyinInitials(h.gys);
  const QString gysWbjm = GetWubiCode(conn, h.gys);

  vcl::Transaction t(conn);
  // The payables ledger first, as finance's settlement takes it, then the bill's row: a
  // second completion of the bill waits here and then moves only what changed since. A
  // payment on a bill that is completed by now (on another station, under a window that
  // loaded it before) is refused whole instead of being recorded a second time.
  const bool pays = MovesStock(type) && h.C_sfje != 0;
  if (pays) cwgl::LockLedger(conn, cwgl::Ledger::Payables);
  const QString stored = LockBillHead(conn, code);
  if (pays && stored == "2") throw vcl::DbError(kCompletedElsewhereMessage.arg(code));
  // The window's parts amount is the sum of the lines it showed. A line added, changed or
  // deleted since on another station would be received but not paid for (or paid for and
  // not received): refused, and the window reads the lines again. Lines are written under
  // the head's lock, so the sum read now is the one that is completed.
  const Decimal lines = Decimal::FromVariant(
      conn.Scalar("select coalesce(sum(jhje), 0) from StorageList where car_code = :c", {{"c", code}}));
  if (lines != h.C_pjje) throw LinesChangedElsewhere(kLinesChangedElsewhereMessage.arg(code));
  if (MovesStock(type)) {
    const ApplyCounts c = ApplyToStock(conn, code, type, rules);
    r.stockRowsRaised = c.raised;
    r.stockRowsMade = c.made;
  }

  vcl::Params head = HeadParams(h, gysWbjm);
  head.Set("C_qk", h.C_yfje - h.C_sfje).Set("C_sfje", h.C_sfje).Set("oper_name2", actor.user);
  head.Set("oper_time2", actor.now);
  QStringList headCols;
  for (const auto& [name, v] : head.Named()) headCols << name;
  head.Set("code", code);
  QStringList sets = {"car_bs = '2'"};
  // Completed before (opened again, or under a window that loaded it before): nothing is
  // paid now (a payment was refused above), so what was paid at the first completion and
  // settled since stays paid, and the bill owes its new payable less that.
  const bool again = stored == "2";
  if (again) sets << "C_qk = " + vcl::Dialect::RoundDecimal(":C_yfje - C_ysje");
  else sets << "C_ysje = :C_sfje";
  for (const QString& c : headCols)
    if (!again || (c != "C_qk" && c != "C_sfje")) sets << c + " = :" + c;
  if (conn.Exec("update Storage set " + sets.join(", ") + " where car_code = :code", head) == 0) {
    // The reservation row is gone (tidied away meanwhile): the bill gets its head back.
    conn.Exec("insert into Storage (car_code, car_bs, C_ysje, " + headCols.join(", ") +
                  ") values (:code, '2', :C_sfje, :" + headCols.join(", :") + ")",
              head);
  }
  conn.Exec(
      "update StorageList set car_bs = '2', rksl_old = rksl, rksl_tm = rksl, rkrq = :rkrq, oper_name2 = :n, "
      "oper_time2 = :t where car_code = :code",
      {{"rkrq", h.rkrq}, {"n", actor.user}, {"t", actor.now}, {"code", code}});

  if (MovesStock(type) && h.C_sfje != 0) {
    using cwgl::Ledger;
    cwgl::LockLedger(conn, Ledger::Payables);
    r.settlementCode = cwgl::NextSettlementCode(conn, Ledger::Payables, actor.period);
    const qlonglong headId = cwgl::AddSettlementHead(conn, Ledger::Payables,
                                                     {{"billcode", r.settlementCode},
                                                      {"car_code", code},
                                                      {"gys", h.gys},
                                                      {"gys_jm", gysJm},
                                                      {"gys_wbjm", gysWbjm},
                                                      {"C_xsje_hj", h.C_pjje},
                                                      {"C_yh_je", h.C_yh},
                                                      {"C_yh_hj", h.C_ysf},
                                                      {"C_ysje_hj", h.C_yfje},
                                                      {"C_bcjk_hj", h.C_sfje},
                                                      {"skr", h.ywy},
                                                      {"jsfs", h.jsfs},
                                                      {"jkrq", h.rkrq},
                                                      {"car_name", actor.user},
                                                      {"car_time", actor.now}});
    conn.Exec(
        "insert into Storage_M_History_Mx (glid, rq, car_code, gys, gys_jm, gys_wbjm, je, fkfs, car_name, car_time) "
        "values (:glid, :rq, :code, :gys, :jm, :wbjm, :je, :fkfs, :n, :t)",
        {{"glid", headId},
         {"rq", h.rkrq},
         {"code", code},
         {"gys", h.gys},
         {"jm", gysJm},
         {"wbjm", gysWbjm},
         {"je", h.C_sfje},
         {"fkfs", h.jsfs},
         {"n", actor.user},
         {"t", actor.now}});
  }

  if (!h.gys.isEmpty() && !conn.Scalar("select 1 from Supplier where khmc = :k", {{"k", h.gys}}).isValid()) {
    conn.Exec("insert into Supplier (khmc, khmc_jm, lxdh, car_name, car_time) values (:k, :jm, :d, :n, :t)",
              {{"k", h.gys}, {"jm", gysJm}, {"d", h.lxdh}, {"n", actor.user}, {"t", actor.now}});
    r.supplierAdded = true;
  }
  t.Commit();
  return r;
}

void VoidBill(vcl::Connection& conn, const QString& code, BillType type, const StockRules& rules) {
  vcl::Transaction t(conn);
  // The payables ledger first, as a paid completion takes it before the stock: the void
  // takes the bill out of its payment, and a completion of another bill of the same parts
  // never waits on this void's stock rows while it waits on the ledger.
  cwgl::LockLedger(conn, cwgl::Ledger::Payables);
  // Then the head, before the lines, as a completion takes them: a completion of this bill
  // running now ends first, and the void takes back what it received.
  LockBillHead(conn, code);
  if (MovesStock(type)) TakeBack(conn, "car_code = :code", type, rules, "l.car_code <> :code", {{"code", code}});

  // Every payment that covered the bill, with what it paid of it: a bill paid in parts is in
  // several.
  std::vector<std::pair<qlonglong, Decimal>> payments;
  vcl::Query link(conn);
  link.SetSQL("select glid, sum(je) from Storage_M_History_Mx where car_code = :code group by glid order by glid");
  link.Bind("code", code);
  link.Open();
  for (link.First(); !link.Eof(); link.Next())
    payments.emplace_back(link.Fields(0).AsLargeInt(), Decimal::FromVariant(link.Fields(1).Value()));

  const vcl::Params p{{"code", code}};
  conn.Exec("delete from Storage where car_code = :code", p);
  conn.Exec("delete from StorageList where car_code = :code", p);
  conn.Exec("delete from Storage_M_History where car_code = :code", p);
  conn.Exec("delete from Storage_M_History_Mx where car_code = :code", p);
  // A payment that also covered other bills keeps them and loses this bill's share; one of
  // this bill alone went with it above.
  for (const auto& [glid, je] : payments)
    if (glid) cwgl::TakeBillOutOfSettlement(conn, cwgl::Ledger::Payables, glid, code, je);
  t.Commit();
}

void ChangeAppliedLine(vcl::Connection& conn, qlonglong lineId, BillType type, const StockRules& rules, Decimal rksl,
                       Decimal jhdj) {
  const vcl::Params byId{{"lid", lineId}};
  vcl::Transaction t(conn);
  // First, before any stock row changes: the line's row may be looked up and then made.
  vcl::LockTableForWrite(conn, "Stock");
  const std::vector<Line> before = ReadLines(conn, "id = :lid", byId);
  if (before.empty()) return;
  const Line& old = before.front();
  const bool applied = MovesStock(type) && old.state == "2";
  // Under the per-cost rule a new cost belongs to another stock row: the old row gives
  // back what the line had applied, the new one takes the whole quantity.
  const bool otherRow = applied && rules.cost == CostRule::PerCost && old.jhdj != jhdj;
  if (otherRow) TakeBack(conn, "id = :lid", type, rules, "l.id <> :lid", byId);
  conn.Exec("update StorageList set rksl = :q, jhdj = :j where id = :lid", {{"q", rksl}, {"j", jhdj}, {"lid", lineId}});
  if (applied) {
    const Decimal was = otherRow ? Decimal() : old.rksl_old;
    const qlonglong stockId = FindStockRows(conn, rules, "l.id = :lid", byId).value(lineId);
    if (!stockId) {
      MakeStockRows(conn, "id = :lid", byId);
    } else {
      QStringList sets = {"rksl = " + vcl::Dialect::RoundDecimal("rksl + :dq"),
                          "rksl_tm = " + vcl::Dialect::RoundDecimal("rksl + :dq")};
      vcl::Params p{{"dq", rksl - was}, {"id", stockId}};
      if (rules.cost == CostRule::Average) {
        sets << "jhdj = " + vcl::Dialect::RoundDecimal(AverageCost("+"));
        // What the line had applied leaves at the cost it came in at.
        p.Set("av", (rksl * jhdj).Abs() - (was * old.jhdj).Abs()).Set("aq", rksl.Abs() - was.Abs());
      } else if (rules.cost == CostRule::LatestCost) {
        sets << "jhdj = " + NewestOtherCost(rules, "1 = 1");  // the changed line included
        for (const QString& c : rules.key) p.Set("k_" + c, old.text[c]);
      }
      conn.Exec("update Stock set " + sets.join(", ") + " where id = :id", p);
    }
    conn.Exec("update StorageList set rksl_old = rksl, rksl_tm = rksl where id = :lid", byId);
  }
  t.Commit();
}

bool DeleteLine(vcl::Connection& conn, qlonglong lineId, BillType type, const StockRules& rules,
                bool completedShown) {
  vcl::Transaction t(conn);
  // The head's row lock, as the completion takes it: a completion running now ends first.
  const QString stored = LockBillHeadOfLine(conn, lineId);
  if (!completedShown && stored == "2") return false;
  if (MovesStock(type)) TakeBack(conn, "id = :lid", type, rules, "l.id <> :lid", {{"lid", lineId}});
  conn.Exec("delete from StorageList where id = :lid", {{"lid", lineId}});
  t.Commit();
  return true;
}

}  // namespace dealer::rk
