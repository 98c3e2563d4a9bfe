// Appointments: the slot rounding and span, the checks of an entry, the board kept in step by
// saves, moves and deletions (one board row per day and handler, nothing half-written when
// the board lacks a slot), the handling stamp, the list's criteria, and the windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "dealer/form_registry.h"
#include "dealer/khgl/appointment_forms.h"
#include "dealer/khgl/appointments.h"
#include "dealer/khgl/forms.h"
#include "dealer/testing/module_fixture.h"
#include "vcl/dialogs.h"
#include "vcl/testing/click.h"
#include "vcl/testing/stations.h"

namespace dealer::khgl {
namespace {

using testing::ModuleTest;

// Exercises the appointment functions and the three appointment windows, then reads the tables
// back with plain SQL to see what was stored. The slot and check tests need no database, while the
// AppointmentsTest cases run against the database of each engine. Booking supplies a valid
// appointment that a test alters before saving, and Taken turns the handler's board row back into
// a slot list to compare. Where a window asks or warns, the answers are set up before the call
// that raises the message, and a modal dialog is worked from a zero timer started before the call
// that opens it.
QTime T(const char* hhmm) { return QTime::fromString(hhmm, "hh:mm"); }

// Half a mark rounds up: 10:04 gives 1000 and 10:05 gives 1010. From minute 55 the hour's last
// mark holds, so 10:59 gives 1050, not 1100, and 23:59 stays within its day. The hour carries no
// leading zero, as 930 shows.
TEST(AppointmentSlotTest, MinutesRoundToTenMinuteMarksWithinTheirHour) {
  struct Case {
    const char* time;
    const char* slot;
  } cases[] = {{"10:00", "1000"}, {"10:04", "1000"}, {"10:05", "1010"}, {"10:14", "1010"}, {"10:15", "1020"},
               {"10:35", "1040"}, {"10:44", "1040"}, {"10:45", "1050"}, {"10:55", "1050"}, {"10:59", "1050"},
               {"23:59", "2350"}, {"09:30", "930"}};
  for (const Case& c : cases) EXPECT_EQ(SlotOf(T(c.time)), c.slot) << c.time;
}

TEST(AppointmentSlotTest, ASpanRunsFromStartSlotToEndSlotSkippingTheHoursBeforeTen) {
  // Both ends are rounded and both are included: 10:35 starts at 1040 and 11:25 ends at 1130,
  // which makes six slots for 50 minutes.
  EXPECT_EQ(SlotSpan(T("10:35"), T("11:25"), false),
            QStringList({"1040", "1050", "1100", "1110", "1120", "1130"}));
  EXPECT_EQ(SlotSpan(T("09:30"), T("10:30"), false), QStringList({"1000", "1010", "1020", "1030"}));
  EXPECT_EQ(SlotSpan(T("08:00"), T("09:50"), false), QStringList());
  // A span into the next day fills its evening; an end before the start otherwise gives none.
  EXPECT_EQ(SlotSpan(T("23:30"), T("00:30"), true), QStringList({"2330", "2340", "2350"}));
  // The same kind of backward span as 23:30 to 00:30, but without the flag for passing midnight it
  // is empty.
  EXPECT_EQ(SlotSpan(T("11:00"), T("10:00"), false), QStringList());
  const QStringList board = BoardSlotColumns();
  // Six marks an hour over the fourteen hours from 10 to 23 make 84 columns.
  EXPECT_EQ(board.size(), 84);
  EXPECT_EQ(board.front(), "1000");
  EXPECT_EQ(board.back(), "2350");
}

TEST(AppointmentSlotTest, TheEndTimeAddsTheLengthAndKnowsWhenItPassesMidnight) {
  EXPECT_EQ(EndTime("10:35:00", "50"), "11:25:00");
  // The result is a bare time of day, so 23:30 plus 60 minutes wraps to 00:30 and the change of
  // day is lost. EndsPastMidnight has to be asked for that separately.
  EXPECT_EQ(EndTime("23:30:00", "60"), "00:30:00");
  EXPECT_EQ(EndTime("10:35:00", "abc"), "");
  EXPECT_EQ(EndTime("10:35:00", ""), "");
  // Ending exactly at midnight already counts as past it: 23:30 plus 30 does, plus 29 ends at
  // 23:59 and does not.
  EXPECT_TRUE(EndsPastMidnight("23:30:00", "30"));
  EXPECT_FALSE(EndsPastMidnight("23:30:00", "29"));
}

// The end is worked out once, from the start and length passed in. A test that changes either
// afterwards must set the end again. No id is set, so saving the result adds a new appointment.
// The date is the one Taken reads.
Appointment Booking(const char* start, const char* length, const char* handler = "张师傅") {
  Appointment a;
  a.kind = "预约";
  a.date = "2011-01-05";
  a.start = start;
  a.length = length;
  a.end = EndTime(start, length);
  a.plate = "粤A12345";
  a.handler = handler;
  return a;
}

// Each case spoils one field of a valid 10:35 to 11:25 booking and names the field the check must
// report. An empty name means the booking passes; the last case changes nothing and so proves that
// the starting booking is valid.
TEST(AppointmentCheckTest, RefusesMissingFieldsBadCharactersNumbersAndAnEndBeforeTheStart) {
  struct Case {
    std::function<void(Appointment&)> change;
    const char* field;
  } cases[] = {
      {[](Appointment& a) { a.handler = ""; }, "gzr"},
      {[](Appointment& a) { a.plate = " "; }, "khmc"},
      {[](Appointment& a) { a.plate = "粤A'1"; }, "khmc"},
      {[](Appointment& a) { a.plate = "粤A[1]"; }, "khmc"},
      {[](Appointment& a) { a.length = "5o"; }, "sjcd"},
      {[](Appointment& a) { a.length = "-10"; }, "sjcd"},
      {[](Appointment& a) { a.start = "25:00:00"; }, "sj"},
      {[](Appointment& a) { a.end = "10:00:00"; }, "jssj"},  // before 10:35 on the same day
      {[](Appointment&) {}, ""},
  };
  for (const Case& c : cases) {
    // Built afresh for each case, so that one case's bad value cannot cause the next one's
    // refusal.
    Appointment a = Booking("10:35:00", "50");
    c.change(a);
    EXPECT_EQ(CheckAppointment(a).field, c.field) << c.field;
  }
  // The length may be left blank, which leaves the end blank too. Only a length that is filled in
  // has to be a number.
  EXPECT_EQ(CheckAppointment(Booking("10:35:00", "")).field, "");
  EXPECT_EQ(CheckAppointment(Booking("23:30:00", "60")).field, "");  // ends 00:30 the next day
}

class AppointmentsTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    MutableParams().HostId = "1";
    // Handling an appointment stamps this number into cl_no, where the handling test expects to
    // find it.
    MutableLogin().CurOperNo = "01";
  }
  QString One(const QString& sql, const vcl::Params& p = {}) { return conn().Scalar(sql, p).toString(); }
  // The taken slots of the board row of 2011-01-05 and the handler, in column order.
  QStringList Taken(const QString& handler) {
    vcl::Query q(conn());
    q.SetSQL("select * from Customer_Reserve_Work where rq = '2011-01-05' and gzr = :g").Bind("g", handler);
    q.Open();
    QStringList out;
    // A missing board row gives the same empty list as a row with nothing taken. BoardRows tells
    // the two apart.
    if (q.Eof()) return out;
    // Reads every slot column by name, so it needs a board with the full set of columns. Walking
    // them in board order lets tests compare the lists without sorting.
    for (const QString& c : BoardSlotColumns())
      if (q.FieldByName(c).AsString() == "预约") out << c;
    return out;
  }
  // Counts the handler's rows over all dates, so an extra row for the same day shows up as 2.
  int BoardRows(const QString& handler) {
    return conn().Scalar("select count(*) from Customer_Reserve_Work where gzr = :g", {{"g", handler}}).toInt();
  }
};

TEST_P(AppointmentsTest, BookingsMarkTheirRoundedSpansOnTheHandlersBoard) {
  const qlonglong first = SaveAppointment(conn(), Booking("10:35:00", "50"));
  EXPECT_EQ(Taken("张师傅"), QStringList({"1040", "1050", "1100", "1110", "1120", "1130"}));
  EXPECT_EQ(One("select up_dm from Customer_Reserve where id = :id", {{"id", first}}), "Z1");
  EXPECT_EQ(One("select jssj from Customer_Reserve where id = :id", {{"id", first}}), "11:25:00");
  EXPECT_EQ(One("select sel_cl from Customer_Reserve where id = :id", {{"id", first}}), "0");

  SaveAppointment(conn(), Booking("09:30:00", "60", "李师傅"));
  // 09:30 plus 60 minutes ends at 10:30. The half hour before ten has no columns, which leaves
  // four slots.
  EXPECT_EQ(Taken("李师傅"), QStringList({"1000", "1010", "1020", "1030"}));
  SaveAppointment(conn(), Booking("23:30:00", "60", "王师傅"));
  EXPECT_EQ(Taken("王师傅"), QStringList({"2330", "2340", "2350"}));
  // code_id counts up by one with each new appointment, so three saves end at 3.
  EXPECT_EQ(One("select max(code_id) from Customer_Reserve"), "3");
  EXPECT_EQ(BoardRows("张师傅"), 1);
}

TEST_P(AppointmentsTest, MovingToAnotherHandlerFreesTheOldSlotsAndMakesTheNewBoardRowOnce) {
  SaveAppointment(conn(), Booking("14:00:00", "20"));  // another booking of the same day stays
  Appointment a = Booking("10:35:00", "50");
  a.memberCard = "8001";
  a.memberCode = "Z7";
  // Keeping the returned id is what turns the later saves of this appointment into changes of the
  // stored row rather than new bookings.
  a.id = SaveAppointment(conn(), a);
  a.handler = "李师傅";
  a.start = "11:00:00";
  a.end = EndTime(a.start, a.length);
  SaveAppointment(conn(), a);
  // The 14:00 booking of 20 minutes keeps its three slots: a move frees the moved appointment's
  // own span, not the handler's whole day.
  EXPECT_EQ(Taken("张师傅"), QStringList({"1400", "1410", "1420"}));
  EXPECT_EQ(Taken("李师傅"), QStringList({"1100", "1110", "1120", "1130", "1140", "1150"}));
  EXPECT_EQ(One("select kh from Customer_Reserve where id = :id", {{"id", a.id}}), "8001");
  // Saving again for the same day and handler reuses the row.
  SaveAppointment(conn(), a);
  EXPECT_EQ(BoardRows("李师傅"), 1);
  EXPECT_EQ(BoardRows("张师傅"), 1);
}

TEST_P(AppointmentsTest, ABoardLackingASlotColumnFailsTheSaveWithNothingWritten) {
  const qlonglong kept = SaveAppointment(conn(), Booking("10:35:00", "50"));
  // A board made from an older template: without the evening's last column.
  conn().ExecScript(
      "drop table Customer_Reserve_Work;"
      "create table Customer_Reserve_Work (id integer, rq text, gzr text, \"1040\" text, \"1050\" text);"
      "create unique index ux_board_old on Customer_Reserve_Work (rq, gzr)");
  // The replacement board carries one taken slot, so a failed move that had already freed it would
  // be noticed below.
  conn().Exec("insert into Customer_Reserve_Work (id, rq, gzr, \"1040\") values (1, '2011-01-05', '张师傅', '预约')");
  // The span 2330 to 2350 has no columns on this board. The appointment must not stay behind
  // without its slots, hence the count of 1 that follows.
  EXPECT_THROW(SaveAppointment(conn(), Booking("23:30:00", "60", "张师傅")), vcl::DbError);
  EXPECT_EQ(One("select count(*) from Customer_Reserve"), "1");
  Appointment moved = Booking("23:30:00", "60");
  moved.id = kept;
  EXPECT_THROW(SaveAppointment(conn(), moved), vcl::DbError);
  EXPECT_EQ(One("select sj from Customer_Reserve where id = :id", {{"id", kept}}), "10:35:00");
  // Read directly, because Taken would ask for columns this board does not have.
  EXPECT_EQ(One("select \"1040\" from Customer_Reserve_Work"), "预约");
}

TEST_P(AppointmentsTest, DeletingFreesTheSpanAndHandlingStampsAndUnstamps) {
  const qlonglong id = SaveAppointment(conn(), Booking("10:35:00", "50"));
  EXPECT_TRUE(HandleAppointment(conn(), id, "客户取消"));
  EXPECT_EQ(One("select sel_cl || cl_bz || cl_no from Customer_Reserve"), "1客户取消01");
  EXPECT_TRUE(UnhandleAppointment(conn(), id));
  // A lone 0 also proves that the cleared fields hold empty text and not null, since joining a
  // null with || would make the whole result null.
  EXPECT_EQ(One("select sel_cl || cl_bz || cl_no || cl_time from Customer_Reserve"), "0");
  EXPECT_TRUE(DeleteAppointment(conn(), id));
  EXPECT_EQ(Taken("张师傅"), QStringList());
  EXPECT_EQ(One("select count(*) from Customer_Reserve"), "0");
  // With the row gone, deleting and handling report false and do not throw.
  EXPECT_FALSE(DeleteAppointment(conn(), id));
  EXPECT_FALSE(HandleAppointment(conn(), id, "x"));
}

TEST_P(AppointmentsTest, TheListNarrowsByStatusTextAndDatesAndTheRemindersRunEarliestFirst) {
  auto book = [&](const char* date, const char* start, const char* plate) {
    Appointment a = Booking(start, "30");
    a.date = date;
    a.plate = plate;
    return SaveAppointment(conn(), a);
  };
  // The latest date is booked first and 16:00 before 10:00, so the order in which rows were added
  // cannot pass for the sorted order.
  const qlonglong a = book("2011-01-06", "15:00:00", "粤A11111");
  book("2011-01-05", "16:00:00", "粤B22222");
  book("2011-01-05", "10:00:00", "粤A33333");
  HandleAppointment(conn(), a, "已到店");
  auto plates = [&](const AppointmentCriteria& c) {
    vcl::Params p;
    vcl::Query q(conn());
    // AppointmentListSql fills p while it builds the text, so the values have to be bound after
    // that call.
    q.SetSQL(AppointmentListSql(c, &p)).Bind(p);
    q.Open();
    QStringList out;
    for (; !q.Eof(); q.Next()) out << q.FieldByName("khmc").AsString();
    return out;
  };
  AppointmentCriteria c;
  c.kind = "预约";
  // Status is left at its default, which lists unhandled appointments; the handled one of 6
  // January is absent.
  EXPECT_EQ(plates(c), QStringList({"粤A33333", "粤B22222"}));
  c.status = AppointmentCriteria::Status::All;
  EXPECT_EQ(plates(c), QStringList({"粤A33333", "粤B22222", "粤A11111"}));
  c.plate = "粤A";
  EXPECT_EQ(plates(c), QStringList({"粤A33333", "粤A11111"}));
  // The same text now has to equal the whole plate, and no plate is just 粤A.
  c.exact = true;
  EXPECT_EQ(plates(c), QStringList());
  // Starts again from the defaults, since the plate and the exact flag would otherwise go on
  // narrowing the list.
  c = {};
  c.kind = "预约";
  c.status = AppointmentCriteria::Status::Handled;
  EXPECT_EQ(plates(c), QStringList({"粤A11111"}));
  c = {};
  c.kind = "预约";
  c.reminders = true;
  EXPECT_EQ(plates(c), QStringList({"粤A33333", "粤B22222"}));
  c.from = "2011-01-06";
  // The one appointment on or after this date is already handled, so no reminder is left.
  EXPECT_EQ(plates(c), QStringList());
  c.kind = "其他";
  // The date limit is lifted so that the empty list can only come from the other kind.
  c.from.clear();
  EXPECT_EQ(plates(c), QStringList());
}

// The windows as a clerk uses them: the list opened from the menu's form, an appointment
// added in the entry window, the list refreshed, handled with a reason and taken back.
TEST_P(AppointmentsTest, TheClerkBooksHandlesAndUnhandlesThroughTheWindows) {
  conn().Exec("insert into CA_Data_SalesMan (bh, mc, lx, Del) values ('1', '张师傅', '经手人', '0')");
  // The one reason on offer in the handling dialog, chosen below by index 0.
  conn().Exec("insert into DataDictionary (lb, mc) values ('预约处理原因', '已到店')");
  AppointmentListForm list(false);
  list.ReserveKind = "预约";
  list.Prepare();
  list.show();
  EXPECT_TRUE(list.Query_khda.IsEmpty());
  EXPECT_FALSE(list.GridEh_khda->Column(list.GridEh_khda->FindColumn("xmmc")).visible);  // "未处理"
  vcl::testing::Click(list.R_2);
  EXPECT_TRUE(list.GridEh_khda->Column(list.GridEh_khda->FindColumn("xmmc")).visible);
  EXPECT_FALSE(list.GridEh_khda->Column(list.GridEh_khda->FindColumn("oper_time")).visible);
  // Back to the unhandled view, so that the appointment about to be saved will appear in the list.
  vcl::testing::Click(list.R_1);
  {
    AppointmentEntryForm entry(&list);
    entry.ReserveKind = list.ReserveKind;
    entry.Prepare();
    entry.rq->setDate(QDate(2011, 1, 5));
    entry.sj->setTime(T("10:35"));
    QTest::keyClicks(entry.sjcd, "50");
    // The end follows the typed length with no save or button: 10:35 plus 50 minutes.
    EXPECT_EQ(entry.jssj->time().toString("hh:mm"), "11:25");
    entry.gzr->setCurrentText("张师傅");
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Ok, vcl::MsgResult::Ok, vcl::MsgResult::Ok,
                                      vcl::MsgResult::Ok, vcl::MsgResult::Ok};
    // Quotes and brackets are dropped as they are typed, the same characters CheckAppointment
    // refuses in a plate.
    QTest::keyClicks(entry.khmc, "A1[2]3'");
    EXPECT_EQ(entry.khmc->text(), "A123");
    entry.sjcd->setText("5o");
    EXPECT_FALSE(entry.Save());
    EXPECT_EQ(answers.Texts().last(), "【用时长度】必须是整数！");
    entry.sjcd->setText("50");
    EXPECT_TRUE(entry.Save());
    EXPECT_TRUE(entry.khmc->text().isEmpty());  // cleared for the next appointment
  }
  // Search is not called here; the entry's save itself brought the list up to date.
  ASSERT_EQ(list.Query_khda.RecordCount(), 1);
  EXPECT_EQ(Taken("张师傅").size(), 6);
  // The button follows the current row: 处理 while it is unhandled, 取消 once it has been handled.
  EXPECT_EQ(list.Btn_cl->text(), "处理");

  // Handle blocks while its dialog is open, so the dialog has to be worked from a timer that fires
  // inside its event loop.
  QTimer::singleShot(0, [] {
    auto* dlg = qobject_cast<AppointmentHandleForm*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->L_title->text(), "A123 (2011-01-05 10:35:00)");
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Ok, vcl::MsgResult::Ok};
    EXPECT_FALSE(dlg->Save());
    EXPECT_EQ(answers.Texts().value(0), "处理原因不能为空！");
    dlg->sel_clbz->setCurrentIndex(0);
    // Qt sends activated only when a user picks an entry, not for setCurrentIndex, so the signal
    // is raised by hand.
    emit dlg->sel_clbz->activated(0);
    EXPECT_TRUE(dlg->Save());
  });
  list.Handle();
  EXPECT_EQ(One("select cl_bz from Customer_Reserve"), "已到店");
  vcl::testing::Click(list.R_3);  // "全部" lists today's appointments, handled or not
  EXPECT_TRUE(list.rq1_1.Checked() && list.rq2_1.Checked());
  EXPECT_FALSE(list.GridEh_khda->Column(list.GridEh_khda->FindColumn("xmmc")).visible);
  // Without the two date limits the search finds the booking of 5 January whichever day counts as
  // today.
  list.rq1_1.tick->setChecked(false);
  list.rq2_1.tick->setChecked(false);
  list.Search();
  ASSERT_EQ(list.Query_khda.RecordCount(), 1);
  EXPECT_EQ(list.Btn_cl->text(), "取消");
  {
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes, vcl::MsgResult::Ok};
    // On a handled row the same call asks first and then takes the handling back.
    list.Handle();
    EXPECT_EQ(answers.Texts().value(0), "您确定要取消 A123 (2011-01-05 10:35:00) 预约处理吗？");
  }
  EXPECT_EQ(One("select sel_cl from Customer_Reserve"), "0");
  {
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes};
    list.Delete();
  }
  EXPECT_EQ(One("select count(*) from Customer_Reserve"), "0");
  EXPECT_TRUE(Taken("张师傅").isEmpty());
}

// A save that does not happen tells the clerk (once the window said nothing and looked
// saved): a new booking meeting another station's lock keeps its typed values and goes
// through on the next click; an edit of an appointment deleted elsewhere meanwhile says so.
TEST_P(AppointmentsTest, ASaveThatFailsSaysSoAndTheEntryStays) {
  conn().Exec("insert into CA_Data_SalesMan (bh, mc, lx, Del) values ('1', '张师傅', '经手人', '0')");
  const auto typeBooking = [](AppointmentEntryForm& entry) {
    entry.rq->setDate(QDate(2011, 1, 5));
    entry.sj->setTime(T("10:35"));
    QTest::keyClicks(entry.sjcd, "50");
    entry.gzr->setCurrentText("张师傅");
    QTest::keyClicks(entry.khmc, "A123");
  };
  {
    AppointmentEntryForm entry;
    entry.ReserveKind = "预约";
    entry.Prepare();
    entry.show();
    typeBooking(entry);
    {
      // The other station's lock lasts until the end of this block. The tables are read and the
      // second click is made after it is released.
      vcl::testing::TableHeldElsewhere other(*db_, conn(), "Customer_Reserve");
      vcl::ScopedMessageAnswers answers;
      vcl::testing::Click(entry.Btn_save);
      EXPECT_EQ(answers.Texts(), QStringList{kBusyErrorText});
    }
    EXPECT_EQ(One("select count(*) from Customer_Reserve"), "0");
    EXPECT_TRUE(Taken("张师傅").isEmpty());
    EXPECT_EQ(entry.khmc->text(), "A123") << "the entry stays for another try";
    vcl::ScopedMessageAnswers answers;
    vcl::testing::Click(entry.Btn_save);
    // An empty list here means that a successful save raises no message.
    EXPECT_TRUE(answers.Texts().isEmpty()) << answers.Texts().join("|").toStdString();
    EXPECT_EQ(One("select count(*) from Customer_Reserve where khmc = 'A123'"), "1");
    EXPECT_EQ(Taken("张师傅").size(), 6);
  }
  vcl::Query row(conn());
  row.SetSQL("select * from Customer_Reserve");
  row.Open();
  AppointmentEntryForm edit;
  edit.ReserveKind = "预约";
  // Loads the stored appointment into the window, so that saving is a change of that row and not a
  // new booking.
  edit.FillFrom(row);
  edit.Prepare();
  edit.show();
  vcl::Connection other;
  other.Open(db_->Params());
  // Removes the row behind the open window, through a connection of its own, as another station
  // would.
  other.Exec("delete from Customer_Reserve");
  vcl::ScopedMessageAnswers answers;
  vcl::testing::Click(edit.Btn_save);
  EXPECT_EQ(answers.Texts(), QStringList{"该预约已不存在！"});
  EXPECT_TRUE(edit.isVisible());
  // The refused edit must not bring the deleted appointment back as a new row.
  EXPECT_EQ(One("select count(*) from Customer_Reserve"), "0");
}

TEST_P(AppointmentsTest, TheMenuEntriesOpenTheListAndTheReminders) {
  RegisterForms();
  for (const char* form : {"TForm_khgl_khda_reserve", "TForm_khgl_khda_reserve_tx", "TForm_khgl_khda_reserve_add"}) {
    QString title;
    QTimer::singleShot(0, [&title] {
      QWidget* w = QApplication::activeModalWidget();
      ASSERT_NE(w, nullptr);
      title = w->windowTitle();
      // OpenForm returns only after the window closes, so the timer has to close it. The title is
      // noted first, as proof that a window did open.
      static_cast<QDialog*>(w)->reject();
    });
    EXPECT_TRUE(OpenForm({.formClass = form, .extra = {{"ReserveType", "预约"}}}));
    EXPECT_FALSE(title.isEmpty()) << form;
  }
}

// Repeats the AppointmentsTest cases for each engine and puts the engine's name into the test
// name. The slot and check tests above run once.
INSTANTIATE_TEST_SUITE_P(Engines, AppointmentsTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::khgl
