// The daily reminders list the repair orders the workshop makes: an order numbered, worked
// and settled through the repair order's own operations is chased while it owes money and
// is called back on its follow-up day, until the clerk stops it.
#include <gtest/gtest.h>

#include "before_versions.h"
#include "dealer/reminders.h"
#include "dealer/schema_version.h"
#include "repair_fixture.h"

namespace dealer::repair::testing {
namespace {

class RepairRemindersTest : public RepairTest {
 protected:
  QStringList Listed(ReminderPage page, const QDate& today = QDate(2011, 1, 5)) {
    ParamValues p;
    p.PrefixWX = "WX";
    const ReminderQuery q = ReminderList(page, today, p);
    vcl::Query r(conn());
    r.SetSQL(q.sql).Bind(q.params).Open();
    QStringList out;
    for (r.First(); !r.Eof(); r.Next()) out << r.FieldByName("car_code").AsString();
    EXPECT_EQ(out.size(), CountReminders(conn(), page, today, p));
    return out;
  }
  QString Settled(const QString& method, qlonglong stock = 0) {
    StandInOrder o = Order();
    Labour(o, 1, 60);
    if (stock) Material(o, stock, 2, 25);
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

// A set of an earlier build, upgraded, keeps its orders' reminders and takes new orders
// with their lines, stock and settlement.
TEST_P(RepairRemindersTest, AnUpgradedSetOfAnEarlierBuildWorksItsOldAndNewOrders) {
  vcl::testing::TestDatabase before(GetParam(), "before");
  conn().Close();
  conn().Open(before.Params());
  dealer::schema::testing::LoadSetBeforeVersions(conn());
  dealer::schema::UpgradeAccountSet(conn(), {});
  const qlonglong stock = AddStock("JL-1", "机油滤清器", 10, 12, 25);
  const QString owing = Settled("挂账", stock);
  EXPECT_EQ(Qty(stock), Decimal(8));
  EXPECT_EQ(Dec("select W_sqje from Repair where car_code = :c", owing), Decimal(110));
  EXPECT_EQ(Listed(ReminderPage::RepairDebt, QDate(2024, 3, 15)), (QStringList{owing, "WX-20240301-001"}));
  EXPECT_EQ(Listed(ReminderPage::RepairFollowUp, QDate(2024, 3, 15)), (QStringList{owing, "WX-20240301-001"}));
  EXPECT_EQ(Rows("select count(*) from Repair"), 4);
  conn().Close();
  conn().Open(db_->Params());
}

INSTANTIATE_TEST_SUITE_P(Engines, RepairRemindersTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::repair::testing
