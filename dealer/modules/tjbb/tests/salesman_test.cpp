// Salesman performance over the seeded bills on both engines: amounts and commissions per
// dictionary salesman, returns with their sign, and one salesman's bills.
#include <gtest/gtest.h>

#include "dealer/tjbb/salesman.h"
#include "dealer/tjbb/salesman_form.h"
#include "tjbb_fixture.h"

namespace dealer::tjbb {
namespace {

class SalesmanTest : public testing::SeededTest {
 protected:
  void SetUp() override {
    SeededTest::SetUp();
    Data().Conn.Exec("delete from DataDictionary where lb = '业务员'");
    Data().Conn.Exec("insert into DataDictionary (lb, mc, sl) values ('业务员', '张三', '3'), ('业务员', '李四', '2.5'), "
                     "('业务员', '王五', '')");
    Data().Conn.Exec("update Repair set yyy = '王五' where car_code = 'WX1102'");
  }
};

TEST_P(SalesmanTest, AmountsAndCommissionsPerDictionarySalesman) {
  const QList<SalesmanRow> rows = SalesmanPerformance(Data().Conn, SalesmanBills::Sales, "2011-01-01", "2011-01-31", {});
  ASSERT_EQ(rows.size(), 3);
  QMap<QString, SalesmanRow> by;
  for (const SalesmanRow& r : rows) by[r.mc] = r;
  // 张三: XS1101 100 (the open sale, the beauty bill and the urgent sale are not sales here).
  EXPECT_EQ(by["张三"].je, Decimal(100));
  EXPECT_EQ(by["张三"].tcje, Decimal(3));
  // 李四: the return XT1101, with its sign.
  EXPECT_EQ(by["李四"].je, Decimal(-20));
  EXPECT_EQ(by["李四"].tcje, Decimal::ParseOr0("-0.5"));  // -20 × 2.5%
  EXPECT_EQ(by["王五"].je, Decimal(0));
  const QList<SalesmanRow> repair = SalesmanPerformance(Data().Conn, SalesmanBills::Repair, "", "", {});
  ASSERT_EQ(repair.size(), 3);
  for (const SalesmanRow& r : repair) by[r.mc] = r;
  EXPECT_EQ(by["王五"].je, Decimal(500));
  EXPECT_EQ(by["王五"].tcje, Decimal(0));  // no rate: no commission
  EXPECT_EQ(by["张三"].je, Decimal(0));
}

TEST_P(SalesmanTest, BillsOfOneSalesman) {
  const ListStatement s = SalesmanBillList(SalesmanBills::Sales, "张三", "", "", {});
  vcl::Query q(Data().Conn);
  q.SetSQL(s.sql + " " + s.order).Bind(s.params).Open();
  ASSERT_EQ(q.RecordCount(), 1);  // XS1101; DB1101 is a transfer
  EXPECT_EQ(q.FieldByName("car_code").AsString(), "XS1101");
}

TEST_P(SalesmanTest, WindowListsSalesmenAndFollowsTheCurrentOne) {
  SalesmanForm f(SalesmanBills::Sales);
  f.FormShow();
  f.rq1.date->setDate(QDate(2011, 1, 1));
  f.rq2.date->setDate(QDate(2011, 1, 31));
  f.Btn_ckdhClick();
  ASSERT_EQ(f.Query_pjflmc.RecordCount(), 3);
  int zs = -1;
  for (int i = 0; i < 3; ++i)
    if (f.Query_pjflmc.Value(i, 0).toString() == "张三") zs = i;
  ASSERT_GE(zs, 0);
  EXPECT_EQ(Decimal::FromVariant(f.Query_pjflmc.Value(zs, f.Query_pjflmc.FieldIndex("tcje"))), Decimal(3));
  f.Query_pjflmc.MoveTo(zs);
  f.ShowBills();
  EXPECT_EQ(f.L_info->text(), "张三 (￥100.00)");
  ASSERT_EQ(f.Query_pjflmc2.RecordCount(), 1);
  // A new period without a new search keeps the bills on the searched one.
  f.rq1.date->setDate(QDate(2011, 2, 1));
  f.rq2.date->setDate(QDate(2011, 2, 28));
  f.ShowBills();
  EXPECT_EQ(f.Query_pjflmc2.RecordCount(), 1);
}

// The prints' titles name the searched period, as the lists show it, not dates picked
// since.
TEST_P(SalesmanTest, PrintTitleNamesTheSearchedPeriod) {
  SalesmanForm f(SalesmanBills::Repair);
  testing::ShowOnDates(f, QDate(2011, 1, 1), QDate(2011, 1, 31));
  testing::PressKey(f, Qt::Key_F1);
  ASSERT_TRUE(f.Query_pjflmc.Active());
  f.rq1.date->setDate(QDate(2011, 3, 1));
  f.rq2.date->setDate(QDate(2011, 3, 31));
  EXPECT_EQ(f.PrintTitle(false), "2011-01-01至2011-01-31 业务员业绩(维修)");
  EXPECT_EQ(f.PrintTitle(true), "2011-01-01至2011-01-31 业务员业绩明细(维修)");
}

INSTANTIATE_TEST_SUITE_P(Engines, SalesmanTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::tjbb
