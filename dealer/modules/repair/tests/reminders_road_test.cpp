// The daily reminders list the repair orders the workshop makes: an order numbered, worked
// and settled through the repair order's own operations is chased while it owes money and
// is called back on its follow-up day, until the clerk stops it.
#include <gtest/gtest.h>

#include "dealer/reminders.h"
#include "repair_fixture.h"

namespace dealer::repair::testing {
namespace {

class RepairRemindersTest : public RepairTest {
 protected:
  QStringList Listed(ReminderPage page) {
    ParamValues p;
    p.PrefixWX = "WX";
    const ReminderQuery q = ReminderList(page, QDate(2011, 1, 5), p);
    vcl::Query r(conn());
    r.SetSQL(q.sql).Bind(q.params).Open();
    QStringList out;
    for (r.First(); !r.Eof(); r.Next()) out << r.FieldByName("car_code").AsString();
    EXPECT_EQ(out.size(), CountReminders(conn(), page, QDate(2011, 1, 5), p));
    return out;
  }
  QString Settled(const QString& method) {
    StandInOrder o = Order();
    Labour(o, 1, 60);
    OrderHead h = Head("京A12345", method);
    h.zkrq = h.hfrq = "2011-01-05";
    EXPECT_FALSE(SettleOrder(conn(), Request(o, h), actor).refused);
    return o.code;
  }
};

TEST_P(RepairRemindersTest, OrdersOfTheWorkshopAreChasedAndCalledBackUntilStopped) {
  const QString owing = Settled("挂账"), paid = Settled("现金");
  Order();  // an order still open is no one's reminder
  EXPECT_EQ(Listed(ReminderPage::RepairDebt), QStringList{owing});
  EXPECT_EQ(Listed(ReminderPage::RepairFollowUp), (QStringList{owing, paid}));

  StopReminder(conn(), ReminderPage::RepairDebt, conn().Scalar("select id from Repair where car_code = :c",
                                                               {{"c", owing}}).toLongLong());
  EXPECT_TRUE(Listed(ReminderPage::RepairDebt).isEmpty());
  StopReminder(conn(), ReminderPage::RepairFollowUp, conn().Scalar("select id from Repair where car_code = :c",
                                                                   {{"c", paid}}).toLongLong());
  EXPECT_EQ(Listed(ReminderPage::RepairFollowUp), QStringList{owing});
}

INSTANTIATE_TEST_SUITE_P(Engines, RepairRemindersTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::repair::testing
