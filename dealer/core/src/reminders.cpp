// The daily reminders' lists, counts, stops and date moves.
#include "dealer/reminders.h"

#include "vcl/dialect.h"

namespace dealer {

const QVector<ReminderPageInfo>& ReminderPages() {
  static const QVector<ReminderPageInfo> pages = {
      {ReminderPage::RepairDebt, "TabSheet_wxzk", "维修追款", "维修追款", "Repair", "zkrq", "sfyy", "id"},
      {ReminderPage::RepairFollowUp, "TabSheet_byhf", "维修保养回访", "维修保养回访", "Repair", "", "hfyy", "id"},
      {ReminderPage::Insurance, "TabSheet_bxtx", "保险到期", "保险提醒", "RepairCustomer", "txrq", "", "id"},
      {ReminderPage::Inspection, "TabSheet_clns", "车辆年审", "车辆年审", "RepairCustomer", "nsrq", "", "id"},
      {ReminderPage::Licence, "TabSheet_jxzns", "驾驶证年审", "驾驶证年审", "RepairCustomer", "jxznsrq", "", "id"},
      {ReminderPage::Birthday, "TabSheet_sr", "车主生日", "车主生日", "RepairCustomer", "", "", "id"},
      {ReminderPage::Overstock, "TabSheet_kcjy", "库存积压", "库存积压", "Stock", "", "", "id"},
      {ReminderPage::Shortage, "TabSheet_kcqh", "库存缺货", "库存缺货", "Stock", "", "", "id"},
      {ReminderPage::SalesDebt, "TabSheet_xszk", "销售追款", "销售追款", "Sales", "zkrq", "sfyy", "id"},
      {ReminderPage::BeautyFollowUp, "TabSheet_mrbyhf", "美容保养回访", "美容保养回访", "V_Sales_Customer", "",
       "sfyy", "id"},
      {ReminderPage::MemberCard, "TabSheet_hykdyxq", "会员卡到有效期", "会员卡到有效期", "CustomerMember", "",
       "sfyy", "GuestId"},
  };
  return pages;
}

const ReminderPageInfo& ReminderPageOf(ReminderPage page) { return ReminderPages()[int(page)]; }

int ReminderDays(const QString& parameter) {
  bool ok = false;
  const int n = parameter.trimmed().toInt(&ok);
  return ok ? n : 0;
}

QString ReminderDueLimit(ReminderPage page, const QDate& today, const ParamValues& p) {
  int days = 0;
  switch (page) {
    case ReminderPage::RepairFollowUp: days = ReminderDays(p.cs_wx_txts_byhf); break;
    case ReminderPage::Insurance: days = ReminderDays(p.cs_wx_txts_bxdq); break;
    case ReminderPage::Inspection: days = ReminderDays(p.cs_wx_txts_clns); break;
    case ReminderPage::Licence: days = ReminderDays(p.cs_wx_txts_jszns); break;
    case ReminderPage::BeautyFollowUp: days = ReminderDays(p.cs_mr_txts_dqby); break;
    case ReminderPage::MemberCard: days = ReminderDays(p.cs_mr_txts_yxrq); break;
    default: break;
  }
  return today.addDays(days).toString("yyyy-MM-dd");
}

ReminderQuery ReminderList(ReminderPage page, const QDate& today, const ParamValues& p) {
  ReminderQuery q;
  const QString limit = ReminderDueLimit(page, today, p);
  auto due = [&](const QString& column) {
    q.params.Set("lim", limit);
    return QStringLiteral("%1 <> '' and %1 <= :lim").arg(column);
  };
  auto contains = [&](const QString& name, const QString& prefix) {
    q.params.Set(name, "%" + prefix + "%");
    return QStringLiteral("car_code like :%1").arg(name);
  };
  QString where, order;
  switch (page) {
    case ReminderPage::RepairDebt:
      where = contains("wx", p.PrefixWX) + " and car_bs = '2' and W_sqje <> 0 and " + due("zkrq") + " and sfyy = '0'";
      order = "wgrq asc";
      break;
    case ReminderPage::RepairFollowUp:
      where = contains("wx", p.PrefixWX) + " and car_bs = '2' and " + due("hfrq") + " and hfyy = '0'";
      order = "wgrq asc";
      break;
    case ReminderPage::Insurance:
      where = due("txrq");
      order = "txrq asc";
      break;
    case ReminderPage::Inspection:
      where = due("nsrq");
      order = "nsrq asc";
      break;
    case ReminderPage::Licence:
      where = due("jxznsrq");
      order = "jxznsrq asc";
      break;
    case ReminderPage::Birthday: {
      const QString md = today.toString("MM-dd");
      BirthdayCondition b = BirthdaySpan("srrq", md, md);
      where = "srrq <> '' and " + b.sql;
      for (const auto& [n, v] : b.params.Named()) q.params.Set(n, v);
      order = "cphm asc";
      break;
    }
    case ReminderPage::Overstock:
      where = "rksl > kcsx and kcsx <> 0";
      order = "rksl desc";
      break;
    case ReminderPage::Shortage:
      where = "rksl < kcxx and kcxx <> 0";
      order = "rksl asc";
      break;
    case ReminderPage::SalesDebt:
      where = "(" + contains("xs", p.PrefixXS) + " or " + contains("db", p.PrefixDB) +
              ") and car_bs = '2' and C_sq <> 0 and " + due("zkrq") + " and sfyy = '0'";
      order = "xsrq asc";
      break;
    case ReminderPage::BeautyFollowUp:
      where = contains("ls", "LS") + " and " + due("byrq") + " and sfyy = '0'";
      order = "byrq asc";
      break;
    case ReminderPage::MemberCard:
      where = due("yxrq") + " and sfyy = '0'";
      order = "yxrq asc";
      break;
  }
  q.sql = QStringLiteral("select * from %1 where %2 order by %3").arg(ReminderPageOf(page).table, where, order);
  return q;
}

int CountReminders(vcl::Connection& conn, ReminderPage page, const QDate& today, const ParamValues& params) {
  const ReminderQuery q = ReminderList(page, today, params);
  const int at = q.sql.lastIndexOf(" order by ");
  return conn.Scalar("select count(*) from (" + q.sql.left(at) + ") t", q.params).toInt();
}

bool StopReminder(vcl::Connection& conn, ReminderPage page, qlonglong key) {
  const ReminderPageInfo& info = ReminderPageOf(page);
  if (info.flagColumn.isEmpty()) return false;
  // The beauty page lists a view; its flag lives on the bill.
  const QString table = page == ReminderPage::BeautyFollowUp ? QStringLiteral("Sales") : info.table;
  conn.Exec(QStringLiteral("update %1 set %2 = '1' where %3 = :k").arg(table, info.flagColumn, info.keyColumn),
            {{"k", key}});
  return true;
}

void SetReminderDate(vcl::Connection& conn, ReminderPage page, qlonglong id, const QDate& date) {
  const ReminderPageInfo& info = ReminderPageOf(page);
  if (info.dateColumn.isEmpty()) return;
  const QString reactivate = info.flagColumn == "sfyy" ? QStringLiteral(", sfyy = '0'") : QString();
  conn.Exec(QStringLiteral("update %1 set %2 = :d%3 where id = :id").arg(info.table, info.dateColumn, reactivate),
            {{"d", date.isValid() ? date.toString("yyyy-MM-dd") : QString()}, {"id", id}});
}

BirthdayCondition BirthdaySpan(const QString& column, const QString& from, const QString& to) {
  BirthdayCondition c;
  const QString md = QStringLiteral("substr(%1, 6, 5)").arg(column);
  if (!from.isEmpty()) c.params.Set("bd_from", from);
  if (!to.isEmpty()) c.params.Set("bd_to", to);
  if (!from.isEmpty() && !to.isEmpty())
    c.sql = from <= to ? QStringLiteral("(%1 >= :bd_from and %1 <= :bd_to)").arg(md)
                       : QStringLiteral("(%1 >= :bd_from or (%1 <> '' and %1 <= :bd_to))").arg(md);
  else if (!from.isEmpty())
    c.sql = QStringLiteral("%1 = :bd_from").arg(md);
  else if (!to.isEmpty())
    c.sql = QStringLiteral("%1 <= :bd_to").arg(md);
  else
    c.sql = QStringLiteral("1 = 1");
  return c;
}

}  // namespace dealer
