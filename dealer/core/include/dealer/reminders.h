// The daily reminders: what each page of the reminders window lists and counts, and the
// birthday test shared with the members' birthday reminder.
//
// A reminder is due when its date (text "yyyy-MM-dd") is not empty and not later than
// the page's due limit: today, or today plus the page's days-ahead parameter. A birthday
// is due when its month and day are today's, whatever year was stored with it.
#pragma once
#include <QDate>
#include <QString>
#include <QVector>

#include "dealer/params.h"
#include "vcl/data.h"

namespace dealer {

enum class ReminderPage {
  RepairDebt,      // 维修追款
  RepairFollowUp,  // 维修保养回访
  Insurance,       // 保险到期
  Inspection,      // 车辆年审
  Licence,         // 驾驶证年审
  Birthday,        // 车主生日
  Overstock,       // 库存积压
  Shortage,        // 库存缺货
  SalesDebt,       // 销售追款
  BeautyFollowUp,  // 美容保养回访
  MemberCard,      // 会员卡到有效期
};
constexpr int kReminderPageCount = 11;

struct ReminderPageInfo {
  ReminderPage page;
  QString control;    // "TabSheet_wxzk"
  QString caption;    // page caption
  QString titleWord;  // tab title before the count
  QString table;      // table or view listed
  QString dateColumn; // the date a date form moves ("" when none)
  QString flagColumn; // the flag "停止提示" sets ("" when none)
  QString keyColumn;  // key of a row: "id" or "GuestId"
};
// The pages in window order.
const QVector<ReminderPageInfo>& ReminderPages();
const ReminderPageInfo& ReminderPageOf(ReminderPage page);

// A days-ahead parameter as a whole number of days; empty or not a number counts as 0.
int ReminderDays(const QString& parameter);
// Today plus the page's days, "yyyy-MM-dd" (the due limit).
QString ReminderDueLimit(ReminderPage page, const QDate& today, const ParamValues& params);

struct ReminderQuery {
  QString sql;  // "select * from <table> where ... order by ..."
  vcl::Params params;
};
// The statement listing the page's due rows. The tab count counts the same rows.
ReminderQuery ReminderList(ReminderPage page, const QDate& today, const ParamValues& params);
int CountReminders(vcl::Connection& conn, ReminderPage page, const QDate& today, const ParamValues& params);

// Stops the reminder of one row (sets its flag to "1"); false when the page has no flag.
bool StopReminder(vcl::Connection& conn, ReminderPage page, qlonglong key);
// Moves (date valid) or ends (invalid date: emptied) the due date of one row; repair
// and sales chases become active again.
void SetReminderDate(vcl::Connection& conn, ReminderPage page, qlonglong id, const QDate& date);

// Birthday span test on the month and day ("MM-dd") of a date column. A span whose end
// comes before its start runs over the year end (12-25 to 01-05). An empty `from` or
// `to` leaves that side open, as the members' birthday search ticks them.
struct BirthdayCondition {
  QString sql;  // an expression over the column, e.g. "substr(sr, 6, 5) >= :bd_from ..."
  vcl::Params params;
};
BirthdayCondition BirthdaySpan(const QString& column, const QString& from, const QString& to);

}  // namespace dealer
