// The daily reminders' lists and counts on both engines.
#include <gtest/gtest.h>

#include "dealer/testing/core_fixture.h"
#include "dealer/reminders.h"

using namespace dealer;

// Fixes the day and the parameters, so that the lists and counts of a case are asked under the
// same conditions and the expected due dates never depend on the clock.
class RemindersTest : public dealer::testing::AccountSetTest {
 protected:
  void SetUp() override {
    AccountSetTest::SetUp();
    p_.PrefixWX = "WX";
    p_.PrefixXS = "XS";
    p_.PrefixDB = "DB";
    // Kept as text like the other parameters; 30 days ahead of 2024-03-15 puts the insurance limit
    // at 2024-04-14.
    p_.cs_wx_txts_bxdq = "30";
  }
  int Count(ReminderPage page) { return CountReminders(*conn_, page, today_, p_); }
  // Runs the page's own query and returns one column in the order the query gives, so the expected
  // lists check sorting as well. Each call also compares the number of rows with CountReminders,
  // which keeps the two from drifting apart.
  QStringList Listed(ReminderPage page, const char* column) {
    ReminderQuery q = ReminderList(page, today_, p_);
    vcl::Query r(*conn_);
    r.SetSQL(q.sql).Bind(q.params).Open();
    QStringList out;
    for (r.First(); !r.Eof(); r.Next()) out << r.FieldByName(column).AsString();
    EXPECT_EQ(out.size(), Count(page)) << "the tab counts what the page lists";
    return out;
  }
  // In yyyy-MM-dd form, text order is also date order.
  QString Day(int offset) const { return today_.addDays(offset).toString("yyyy-MM-dd"); }
  const QDate today_{2024, 3, 15};
  ParamValues p_;
};

TEST_P(RemindersTest, DebtsAreDueOnTheirChaseDateAndStoppedOrMovedByTheUser) {
  // The stop marks are the table's own: an order is made running.
  conn_->Exec("insert into Repair (car_code, car_bs, W_sqje, zkrq, wgrq) values "
              "('WX-1', '2', 100, :t, '2024-03-01'), ('WX-2', '2', 100, :n, '2024-03-02'), "
              "('WX-3', '2', 0, :t, '2024-03-03'), ('WX-4', '1', 100, :t, '2024-03-04'), "
              "('WX-5', '2', 50, :p, '2024-03-05'), ('WGJ-6', '2', 50, :p, '2024-03-06')",
              {{"t", Day(0)}, {"n", Day(1)}, {"p", Day(-3)}});
  // WX-1 is due today and WX-5 three days overdue. The others each miss one condition: WX-2 is due
  // tomorrow, WX-3 owes nothing, WX-4 has car_bs 1 and WGJ-6 lacks the WX prefix.
  EXPECT_EQ(Listed(ReminderPage::RepairDebt, "car_code"), (QStringList{"WX-1", "WX-5"}));
  const qlonglong id = conn_->Scalar("select id from Repair where car_code = 'WX-1'").toLongLong();
  StopReminder(*conn_, ReminderPage::RepairDebt, id);
  EXPECT_EQ(Listed(ReminderPage::RepairDebt, "car_code"), QStringList{"WX-5"});
  // A new chase date brings the stopped debt back when that day comes.
  SetReminderDate(*conn_, ReminderPage::RepairDebt, id, today_);
  EXPECT_EQ(Count(ReminderPage::RepairDebt), 2);
  // A null date clears the reminder instead of moving it, so only WX-5 remains.
  SetReminderDate(*conn_, ReminderPage::RepairDebt, id, QDate());  // cancelled for good
  EXPECT_EQ(Listed(ReminderPage::RepairDebt, "car_code"), QStringList{"WX-5"});

  conn_->Exec("insert into Sales (car_code, car_bs, C_sq, zkrq, sfyy, xsrq) values "
              "('XS-1', '2', 10, :t, '0', '2024-03-01'), ('DB-1', '2', 10, :t, '0', '2024-03-02'), "
              "('BJ-1', '2', 10, :t, '0', '2024-03-03'), ('XS-2', '0', 10, :t, '0', '2024-03-04')",
              {{"t", Day(0)}});
  // Both the XS and DB prefixes count as sales here; BJ-1 falls out by its prefix and XS-2 by its
  // car_bs of 0.
  EXPECT_EQ(Listed(ReminderPage::SalesDebt, "car_code"), (QStringList{"XS-1", "DB-1"}));
}

TEST_P(RemindersTest, VehicleDatesUseTheDaysAheadAndBirthdaysTheMonthAndDay) {
  conn_->Exec("insert into RepairCustomer (cphm, txrq, sfyy, nsrq, srrq) values "
              "('A1', :d30, '0', '', '1980-03-15'), ('A2', :d31, '0', :d0, '1980-03-16'), "
              "('A3', :d0, '1', :d1, ''), ('A4', '', '0', '', '2024-03-15')",
              {{"d30", Day(30)}, {"d31", Day(31)}, {"d0", Day(0)}, {"d1", Day(1)}});
  // A stopped vehicle is listed on the insurance page and counted too.
  EXPECT_EQ(Listed(ReminderPage::Insurance, "cphm"), (QStringList{"A3", "A1"}));
  // cs_wx_txts_clns is not set yet, so the limit is today and A3, dated tomorrow, stays out.
  EXPECT_EQ(Listed(ReminderPage::Inspection, "cphm"), QStringList{"A2"});
  // Only month and day are compared: 1980-03-15 and 2024-03-15 both match, 1980-03-16 does not.
  EXPECT_EQ(Listed(ReminderPage::Birthday, "cphm"), (QStringList{"A1", "A4"}));
  // A days parameter that is not a number counts as 0.
  p_.cs_wx_txts_clns = "abc";
  EXPECT_EQ(ReminderDueLimit(ReminderPage::Inspection, today_, p_), Day(0));
  p_.cs_wx_txts_clns = "1";
  // One day ahead moves the limit to 2024-03-16, which adds A3 to A2 although A3 is marked
  // stopped.
  EXPECT_EQ(Count(ReminderPage::Inspection), 2);
}

TEST_P(RemindersTest, StockLimitsOfZeroNeverRemindAndTheLimitItselfIsNoOverstock) {
  conn_->Exec("insert into Stock (pjbm, rksl, kcsx, kcxx) values ('over', 60, 50, 1), ('at', 50, 50, 1), "
              "('nolimit', 900, 0, 0), ('short', 0, 50, 1), ('zero', -5, 50, 0)");
  // 60 exceeds its limit of 50, while 50 only reaches it; 900 is ignored because its limit is 0.
  EXPECT_EQ(Listed(ReminderPage::Overstock, "pjbm"), QStringList{"over"});
  // A stock of 0 is under the lower limit of 1, but -5 with a lower limit of 0 does not remind.
  EXPECT_EQ(Listed(ReminderPage::Shortage, "pjbm"), QStringList{"short"});
}

TEST_P(RemindersTest, MemberCardsAndBeautyFollowUpsStopByTheirOwnKeys) {
  conn_->Exec("insert into CustomerMember (kh, khmc, yxrq, sfyy) values ('K1', '京A1', :d0, '0'), "
              "('K2', '京A2', :d9, '0')",
              {{"d0", Day(0)}, {"d9", Day(9)}});
  conn_->Exec("insert into Sales (car_code, khmc, byrq, sfyy) values ('LS-1', '京A1', :d0, '0'), "
              "('XS-9', '京A1', :d0, '0')",
              {{"d0", Day(0)}});
  EXPECT_EQ(Listed(ReminderPage::MemberCard, "kh"), QStringList{"K1"});
  // The sale holds no card number, so K1 is found through the customer name shared by both tables.
  // XS-9 has the same name and date, yet must not list K1 a second time.
  EXPECT_EQ(Listed(ReminderPage::BeautyFollowUp, "kh"), QStringList{"K1"});
  // The two pages stop by different keys: a card by its GuestId, a follow-up by the id of the
  // sale.
  StopReminder(*conn_, ReminderPage::MemberCard, conn_->Scalar("select GuestId from CustomerMember where kh = 'K1'").toLongLong());
  StopReminder(*conn_, ReminderPage::BeautyFollowUp, conn_->Scalar("select id from Sales where car_code = 'LS-1'").toLongLong());
  EXPECT_EQ(Count(ReminderPage::MemberCard), 0);
  EXPECT_EQ(Count(ReminderPage::BeautyFollowUp), 0);
}

TEST_P(RemindersTest, BirthdaySpansMayRunOverTheYearEnd) {
  conn_->Exec("insert into CustomerMember (kh, sr) values ('dec', '1990-12-28'), ('jan', '1985-01-03'), "
              "('mar', '1970-03-10'), ('none', '')");
  auto found = [&](const QString& from, const QString& to) {
    BirthdayCondition c = BirthdaySpan("sr", from, to);
    vcl::Query q(*conn_);
    q.SetSQL("select kh from CustomerMember where " + c.sql + " order by kh").Bind(c.params).Open();
    QStringList out;
    for (q.First(); !q.Eof(); q.Next()) out << q.Fields(0).AsString();
    return out;
  };
  // A start later than the end wraps round the new year: 12-28 lies after 12-25, and 01-03 before
  // 01-05.
  EXPECT_EQ(found("12-25", "01-05"), (QStringList{"dec", "jan"}));
  EXPECT_EQ(found("03-01", "03-31"), QStringList{"mar"});
  // An empty end means the single day, not an open span, or 12-28 would be found too.
  EXPECT_EQ(found("03-10", ""), QStringList{"mar"});
  // An empty start leaves the span open downwards, which also takes in the member whose birthday
  // is empty.
  EXPECT_EQ(found("", "01-05"), (QStringList{"jan", "none"}));
}

INSTANTIATE_TEST_SUITE_P(Engines, RemindersTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);
