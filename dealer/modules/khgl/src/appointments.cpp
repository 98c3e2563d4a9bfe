// Appointments and the handlers' day boards.
#include "dealer/khgl/appointments.h"

#include <QDate>
#include <QDateTime>

#include "dealer/function_unit.h"
#include "dealer/params.h"
#include "dealer/session.h"
#include "dealer/forms/kit.h"
#include "vcl/dialect.h"

namespace dealer::khgl {

using namespace forms;

// ---------------------------------------------------------------- slots

namespace {

constexpr int kFirstSlot = 10 * 60;     // 10:00, the board's first column
constexpr int kLastSlot = 23 * 60 + 50;  // 23:50, its last

// Minutes since midnight of the slot of `t`.
int SlotMinutes(const QTime& t) {
  const int m = t.minute();
  const int rounded = m < 5 ? 0 : m < 15 ? 10 : m < 25 ? 20 : m < 35 ? 30 : m < 45 ? 40 : 50;
  return t.hour() * 60 + rounded;
}

QString Column(int minutes) { return QString::number(minutes / 60 * 100 + minutes % 60); }

QTime ParseTime(const QString& text) {
  QTime t = QTime::fromString(text.trimmed(), "hh:mm:ss");
  if (!t.isValid()) t = QTime::fromString(text.trimmed(), "hh:mm");
  return t;
}

// Whole, non-negative minutes; -1 for anything else.
int ParseMinutes(const QString& text) {
  bool ok = false;
  const int m = text.trimmed().toInt(&ok);
  return ok && m >= 0 ? m : -1;
}

const char* const kBoard = "Customer_Reserve_Work";
const char* const kTaken = "预约";

// The slots an appointment occupies, from its stored or entered times.
QStringList SpanOf(const QString& start, const QString& length, const QString& end) {
  const QTime s = ParseTime(start);
  QTime e = ParseTime(end);
  if (!e.isValid()) e = s;
  return SlotSpan(s, e, e < s && EndsPastMidnight(start, length));
}

// Sets the span's slots of the board row (date, handler) to `value`. A board lacking one
// of the columns fails the statement, and with it the caller's transaction.
void SetSlots(vcl::Connection& conn, const QString& date, const QString& handler, const QStringList& span,
              const QString& value) {
  if (span.isEmpty()) return;
  QStringList sets;
  for (const QString& c : span) sets << vcl::Dialect::QuoteIdent(c) + " = :v";
  conn.Exec(QString("update %1 set %2 where rq = :rq and gzr = :gzr").arg(kBoard, sets.join(", ")),
            {{"v", value}, {"rq", date}, {"gzr", handler}});
}

// The row's date, handler and times, as stored; false when it is gone.
struct StoredSpan {
  QString date, handler, start, length, end;
};
bool ReadStoredSpan(vcl::Connection& conn, qlonglong id, StoredSpan* out) {
  vcl::Query q(conn);
  q.SetSQL("select rq, gzr, sj, sjcd, jssj from Customer_Reserve where id = :id").Bind("id", id);
  q.Open();
  if (q.Eof()) return false;
  *out = {q.FieldByName("rq").AsString(), q.FieldByName("gzr").AsString(), q.FieldByName("sj").AsString(),
          q.FieldByName("sjcd").AsString(), q.FieldByName("jssj").AsString()};
  return true;
}

void FreeSpan(vcl::Connection& conn, const StoredSpan& s) {
  SetSlots(conn, s.date, s.handler, SpanOf(s.start, s.length, s.end), "");
}

struct Stamp {
  QString date, time;
};
Stamp Now() {
  const QDateTime now = QDateTime::currentDateTime();
  return {now.toString("yyyy-MM-dd"), now.toString("yyyy-MM-dd hh:mm:ss")};
}

}  // namespace

QStringList BoardSlotColumns() {
  QStringList out;
  for (int m = kFirstSlot; m <= kLastSlot; m += 10) out << Column(m);
  return out;
}

QString SlotOf(const QTime& t) { return t.isValid() ? Column(SlotMinutes(t)) : QString(); }

QStringList SlotSpan(const QTime& start, const QTime& end, bool pastMidnight) {
  QStringList out;
  if (!start.isValid() || (!pastMidnight && !end.isValid())) return out;
  const int last = pastMidnight ? kLastSlot : SlotMinutes(end);
  for (int m = std::max(SlotMinutes(start), kFirstSlot); m <= last; m += 10) out << Column(m);
  return out;
}

QString EndTime(const QString& start, const QString& minutes) {
  const QTime s = ParseTime(start);
  const int m = ParseMinutes(minutes);
  if (!s.isValid() || m < 0) return {};
  return s.addSecs(qint64(m) * 60).toString("hh:mm:ss");
}

bool EndsPastMidnight(const QString& start, const QString& minutes) {
  const QTime s = ParseTime(start);
  const int m = ParseMinutes(minutes);
  return s.isValid() && m >= 0 && s.msecsSinceStartOfDay() / 1000 + qint64(m) * 60 >= 24 * 3600;
}

// ---------------------------------------------------------------- appointments

AppointmentRefusal CheckAppointment(const Appointment& a) {
  if (a.handler.trimmed().isEmpty()) return {"【经手人】不能为空！", "gzr"};
  if (a.plate.trimmed().isEmpty()) return {"【车牌号码】不能为空！", "khmc"};
  if (HasForbiddenChars(a.plate)) return {"非法字符，不能输入！", "khmc"};
  if (!QDate::fromString(a.date, "yyyy-MM-dd").isValid()) return {"【预约日期】不是有效的日期！", "rq"};
  if (!ParseTime(a.start).isValid()) return {"【预约时间】不是有效的时间！", "sj"};
  if (!a.length.trimmed().isEmpty() && ParseMinutes(a.length) < 0) return {"【用时长度】必须是整数！", "sjcd"};
  if (!a.end.trimmed().isEmpty() && !ParseTime(a.end).isValid()) return {"【结束时间】不是有效的时间！", "jssj"};
  // An end before the start is only a span into the next day when the length says so.
  if (!a.end.trimmed().isEmpty() && ParseTime(a.end) < ParseTime(a.start) && !EndsPastMidnight(a.start, a.length))
    return {"【结束时间】不能早于【预约时间】！", "jssj"};
  return {};
}

qlonglong SaveAppointment(vcl::Connection& conn, const Appointment& a) {
  const Stamp now = Now();
  vcl::Params p{{"rq", a.date},         {"sj", a.start},         {"sjcd", a.length.trimmed()},
                {"jssj", a.end},        {"kh", a.memberCard},    {"khid", a.memberCode},
                {"xmid", a.itemCode},   {"khmc", a.plate},       {"lxdh", a.phone},
                {"xmmc", a.item},       {"gzr", a.handler},      {"bz", a.remark},
                {"ono", Login().CurOperNo}, {"oname", Login().CurOperName}, {"odept", Login().CurDept},
                {"odate", now.date},    {"otime", now.time}};
  vcl::Transaction t(conn);
  qlonglong id = a.id;
  if (id == 0) {
    const int codeId = dealer::NextCodeIdLocked(conn, "Customer_Reserve");
    p.Set("lx", a.kind).Set("dept", Login().CurDept).Set("host", Params().HostId).Set("cid", codeId)
        .Set("updm", "Z" + QString::number(codeId));
    conn.Exec(
        "insert into Customer_Reserve (lx, host_dept, host_id, code_id, up_dm, rq, sj, sjcd, jssj, kh, updm_khid, "
        "updm_xmid, khmc, lxdh, xmmc, gzr, bz, oper_no, oper_name, oper_dept, oper_date, oper_time) values (:lx, "
        ":dept, :host, :cid, :updm, :rq, :sj, :sjcd, :jssj, :kh, :khid, :xmid, :khmc, :lxdh, :xmmc, :gzr, :bz, "
        ":ono, :oname, :odept, :odate, :otime)",
        p);
    id = conn.Scalar("select id from Customer_Reserve where code_id = :cid", {{"cid", codeId}}).toLongLong();
  } else {
    // The old span is the one stored, read inside this transaction: what another
    // workstation saved meanwhile is what gets freed.
    StoredSpan old;
    if (!ReadStoredSpan(conn, id, &old)) throw vcl::DbError("该预约已不存在！");
    p.Set("id", id);
    conn.Exec(
        "update Customer_Reserve set rq = :rq, sj = :sj, sjcd = :sjcd, jssj = :jssj, kh = :kh, updm_khid = :khid, "
        "updm_xmid = :xmid, khmc = :khmc, lxdh = :lxdh, xmmc = :xmmc, gzr = :gzr, bz = :bz, oper_no = :ono, "
        "oper_name = :oname, oper_dept = :odept, oper_date = :odate, oper_time = :otime where id = :id",
        p);
    FreeSpan(conn, old);
  }
  // The board row of the day and handler is made once: the lock keeps two workstations
  // from both finding it missing, the unique index from ever holding two.
  vcl::LockTableForWrite(conn, kBoard);
  // The dialect quotes the name: in the lower case PostgreSQL folded the table's name to.
  conn.Exec(conn.dialect().InsertIfMissing(QString(kBoard).toLower(), {"rq", "gzr"}, {"rq", "gzr"}),
            {{"rq", a.date}, {"gzr", a.handler}});
  SetSlots(conn, a.date, a.handler, SpanOf(a.start, a.length, a.end), kTaken);
  t.Commit();
  return id;
}

bool DeleteAppointment(vcl::Connection& conn, qlonglong id) {
  vcl::Transaction t(conn);
  StoredSpan old;
  if (!ReadStoredSpan(conn, id, &old)) return false;
  FreeSpan(conn, old);
  conn.Exec("delete from Customer_Reserve where id = :id", {{"id", id}});
  t.Commit();
  return true;
}

bool HandleAppointment(vcl::Connection& conn, qlonglong id, const QString& reason) {
  const Stamp now = Now();
  return conn.Exec(
             "update Customer_Reserve set sel_cl = '1', cl_bz = :bz, cl_no = :no, cl_name = :name, cl_dept = :dept, "
             "cl_date = :date, cl_time = :time where id = :id",
             {{"bz", reason}, {"no", Login().CurOperNo}, {"name", Login().CurOperName}, {"dept", Login().CurDept},
              {"date", now.date}, {"time", now.time}, {"id", id}}) > 0;
}

bool UnhandleAppointment(vcl::Connection& conn, qlonglong id) {
  return conn.Exec(
             "update Customer_Reserve set sel_cl = '0', cl_bz = '', cl_no = '', cl_name = '', cl_dept = '', "
             "cl_date = '', cl_time = '' where id = :id",
             {{"id", id}}) > 0;
}

QString AppointmentListSql(const AppointmentCriteria& c, vcl::Params* params) {
  QStringList where{"Del = '0'", "lx = :lx"};
  params->Set("lx", c.kind);
  if (c.reminders || c.status == AppointmentCriteria::Status::Open) where << "sel_cl = '0'";
  else if (c.status == AppointmentCriteria::Status::Handled) where << "sel_cl = '1'";
  AddMatch(where, *params, {"khmc"}, c.plate, c.exact, "khmc");
  AddMatch(where, *params, {"xmmc"}, c.item, c.exact, "xmmc");
  AddMatch(where, *params, {"lxdh"}, c.phone, c.exact, "lxdh");
  AddMatch(where, *params, {"gzr"}, c.handler, c.exact, "gzr");
  AddDateRange(where, *params, "rq", c.from, c.to);
  return "select * from Customer_Reserve where " + where.join(" and ") +
         (c.reminders ? " order by rq, sj" : " order by id desc");
}

}  // namespace dealer::khgl
