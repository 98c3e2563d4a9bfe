// Appointments: booking a car for a time with a handler, and the handler's day board of
// ten-minute slots (Customer_Reserve_Work) that every save, edit and deletion keeps in step.
//
//   Appointment a;                       // 张师傅 takes 粤A12345 at 10:35 for 50 minutes
//   a.kind = "预约"; a.date = "2011-01-05"; a.start = "10:35:00"; a.length = "50";
//   a.end = EndTime(a.start, a.length);  // "11:25:00"
//   a.plate = "粤A12345"; a.handler = "张师傅";
//   if (CheckAppointment(a).field.isEmpty())
//     SaveAppointment(conn, a);          // board row (2011-01-05, 张师傅): "1040" .. "1130" = 预约
#pragma once

#include <QString>
#include <QStringList>
#include <QTime>

#include "dealer/khgl/topup.h"
#include "vcl/data.h"

namespace dealer::khgl {

// ---------------------------------------------------------------- slots

// The board keeps the slots from 10:00 to 23:50: 84 columns named "1000" ... "2350".
QStringList BoardSlotColumns();

// The slot of a time: its minutes rounded to a ten-minute mark (00-04 to 00, 05-14 to 10,
// ... 45-59 to 50: 55 to 59 stay in their hour), as the column name hour * 100 + minutes
// ("1040" for 10:35). Empty for an invalid time.
QString SlotOf(const QTime& t);

// Every slot from the slot of `start` to the slot of `end`, both included, in steps of ten
// minutes; slots before 10:00 are left out. `pastMidnight` says the end lies on the next day:
// the span then runs to 23:50. Without it an end slot before the start slot gives nothing.
QStringList SlotSpan(const QTime& start, const QTime& end, bool pastMidnight);

// "hh:mm:ss" of `start` + `minutes` (wrapping at midnight); empty when the length is empty or
// not a whole number.
QString EndTime(const QString& start, const QString& minutes);

// True when `start` + `minutes` reaches the next day.
bool EndsPastMidnight(const QString& start, const QString& minutes);

// ---------------------------------------------------------------- appointments

struct Appointment {
  qlonglong id = 0;  // 0: a new appointment
  QString kind;      // lx, "预约" from the main menu
  QString date;      // rq "yyyy-MM-dd"
  QString start;     // sj "hh:mm:ss"
  QString length;    // sjcd, whole minutes (may be empty)
  QString end;       // jssj "hh:mm:ss"
  QString memberCard, memberCode, itemCode;  // kh, updm_khid, updm_xmid
  QString plate, phone, item, handler, remark;  // khmc, lxdh, xmmc, gzr, bz
};

// The first refusal of an appointment: its message and the field that gets the focus;
// an empty field when it may be saved.
using AppointmentRefusal = TopUpRefusal;
AppointmentRefusal CheckAppointment(const Appointment& a);

// Saves a checked appointment in one transaction: the Customer_Reserve row (a new one with
// code_id = highest + 1 and up_dm "Z" + code_id, under the table's lock), then on the board
// the slots of the row as stored before the edit are emptied, the board row of the new date
// and handler is made when missing (under the board's lock, never twice) and the new span
// is marked. Returns the row's id. Throws vcl::DbError with nothing written, also when the
// board lacks a slot column or the edited row is gone.
qlonglong SaveAppointment(vcl::Connection& conn, const Appointment& a);

// Deletes appointment `id` and frees its slots, together. False when the row is gone.
bool DeleteAppointment(vcl::Connection& conn, qlonglong id);

// Marks appointment `id` handled with `reason` and the user's stamp, or (reason unused)
// takes the handling back and empties the stamp. False when the row is gone.
bool HandleAppointment(vcl::Connection& conn, qlonglong id, const QString& reason);
bool UnhandleAppointment(vcl::Connection& conn, qlonglong id);

// The criteria of the list and reminder windows.
struct AppointmentCriteria {
  QString kind;  // lx
  QString plate, item, phone, handler;
  bool exact = false;
  QString from, to;  // "yyyy-MM-dd", empty = unticked
  enum class Status { Open, Handled, All } status = Status::Open;
  bool reminders = false;  // open ones, earliest first
};
// The statement of the list (newest first) or of the reminders (by date and time); the
// criteria go into *params.
QString AppointmentListSql(const AppointmentCriteria& c, vcl::Params* params);

}  // namespace dealer::khgl
