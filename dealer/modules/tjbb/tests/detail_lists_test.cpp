// The business detail lists on both engines over a seeded January: the beauty and combined
// lists split by means of payment, the lists by item and by settlement method with their
// subtotals, periods and bad input, and the windows' print, export and drill-down.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "dealer/cwgl/settlement.h"
#include "dealer/form_registry.h"
#include "dealer/repair/order_form.h"
#include "dealer/tjbb/detail_lists.h"
#include "dealer/tjbb/detail_lists_form.h"
#include "tjbb_fixture.h"

namespace dealer::tjbb {
namespace {

class DetailListsTest : public testing::SeededTest {
 protected:
  void SetUp() override {
    SeededTest::SetUp();
    SeedBeautyMoney();
    vcl::Connection& c = Data().Conn;
    c.Exec("update Sales set jsfs = '现金' where car_code = 'XS1101'");
    c.Exec("insert into Sale_M_History (car_code, khmc, jsfs, C_bcjk_hj, jkrq, car_name) values "
           "('SK1', '城东汽修厂', '现金', 25.5, '2011-01-20', 'admin')");
    c.Exec("insert into Storage_M_History (car_code, gys, jsfs, C_bcjk_hj, jkrq) values "
           "('FK1', '东风配件', '转账', 300, '2011-01-25')");
  }
  // Column `col` of every row.
  QStringList Column(const vcl::Query& q, const QString& col) {
    QStringList out;
    for (int r = 0; r < q.RecordCount(); ++r) out << q.Value(r, q.FieldIndex(col)).toString();
    return out;
  }
  Decimal Last(const vcl::Query& q, const QString& col) {
    return Decimal::FromVariant(q.Value(q.RecordCount() - 1, q.FieldIndex(col)));
  }
};

TEST_P(DetailListsTest, BeautyAndCombinedListsSplitByMeans) {
  vcl::Query q(Data().Conn);
  RunDetailList(q, DetailList::Beauty, "2011-01-01", "2011-01-31", {});
  EXPECT_EQ(q.FieldNames(), DetailListColumns(DetailList::Beauty));
  EXPECT_EQ(Column(q, "mc"), (QStringList{"美容收款", "美容收款", "会员充值", "回收挂帐", "合计"}));
  EXPECT_EQ(Column(q, "car_code").mid(0, 2), (QStringList{"LS1101", "LS1102"}));
  EXPECT_EQ(Decimal::FromVariant(q.Value(0, q.FieldIndex("hj"))), Decimal(91));  // the seven means, not the reduction
  EXPECT_EQ(Last(q, "xj"), Decimal::ParseOr0("195.25"));
  EXPECT_EQ(Last(q, "yh"), Decimal(5));
  EXPECT_EQ(Last(q, "hj"), Decimal::ParseOr0("316.25"));

  RunDetailList(q, DetailList::Combined, "2011-01-01", "2011-01-31", {});
  EXPECT_EQ(Column(q, "mc"), (QStringList{"销售", "销售", "维修", "美容收款", "美容收款", "会员充值", "回收挂帐", "合计"}));
  EXPECT_EQ(Column(q, "car_code").mid(0, 3), (QStringList{"XS1101", "XT1101", "WX1102"}));
  // The cash sale's amount stands under 现金; the others only in the total.
  EXPECT_EQ(Decimal::FromVariant(q.Value(0, q.FieldIndex("xj"))), Decimal(100));
  EXPECT_EQ(Decimal::FromVariant(q.Value(1, q.FieldIndex("xj"))), Decimal(0));
  EXPECT_EQ(Last(q, "xj"), Decimal::ParseOr0("295.25"));
  EXPECT_EQ(Last(q, "hj"), Decimal::ParseOr0("896.25"));
}

TEST_P(DetailListsTest, ListsByItemAndByMethodWithSubtotals) {
  vcl::Query q(Data().Conn);
  RunDetailList(q, DetailList::ByItem, "2011-01-01", "2011-01-31", {});
  EXPECT_EQ(q.FieldNames(), DetailListColumns(DetailList::ByItem));
  const QStringList first = Column(q, "kvzdate");
  QStringList headings;
  for (const QString& s : first)
    if (s.startsWith('[')) headings << s;
  EXPECT_EQ(headings, (QStringList{"[销售收款]", "[美容收款]", "[会员充值]", "[其他收入]", "[进货付款]", "[其他支出]"}));
  EXPECT_EQ(q.RecordCount(), 6 + 20 + 6 + 1);
  EXPECT_EQ(first.count("小计"), 6);
  // 25.5 + 136.25 + 175 + 520 - 300 - 120: the 5 a beauty bill took off the member's card
  // is listed under the card but came in with the card's top-up.
  EXPECT_EQ(first.last(), "合计");
  EXPECT_EQ(Last(q, "je"), Decimal::ParseOr0("436.75"));
  const int beautySub = first.indexOf("小计", first.indexOf("[美容收款]"));
  EXPECT_EQ(Decimal::FromVariant(q.Value(beautySub, q.FieldIndex("je"))), Decimal::ParseOr0("136.25"));

  RunDetailList(q, DetailList::ByMethod, "2011-01-01", "2011-01-31", {});
  EXPECT_EQ(q.FieldNames(), DetailListColumns(DetailList::ByMethod));
  const QStringList lbmc = Column(q, "lbmc");
  const int cash = lbmc.indexOf("现金");
  ASSERT_GE(cash, 0);
  const int cashSub = lbmc.indexOf("小计", cash);
  // 25.5 + 50 + 30.25 + 15 + 100 + 12 - 50.
  EXPECT_EQ(Decimal::FromVariant(q.Value(cashSub, q.FieldIndex("je"))), Decimal::ParseOr0("182.75"));
  EXPECT_EQ(lbmc.count("小计"), 9);
  EXPECT_EQ(q.RecordCount(), 9 + 20 + 9 + 1);
  EXPECT_EQ(Decimal::FromVariant(q.Value(lbmc.indexOf("小计", lbmc.indexOf("充值卡")), q.FieldIndex("je"))), Decimal());
  EXPECT_EQ(Last(q, "je"), Decimal::ParseOr0("436.75"));
  const QStringList sm = Column(q, "sm");
  EXPECT_EQ(sm[cash + 1], "美容收款");  // by date: the bill of the 7th first
}

// A settlement as finance writes it (its date "yyyy-MM-dd ", a blank after the day) is a
// movement of its day: in a period ending that day and on that day alone.
TEST_P(DetailListsTest, SettlementsOfTheLastDayAreMovements) {
  vcl::Connection& c = Data().Conn;
  c.Exec("update Sales set C_ysje = 0, C_sq = C_jkje where car_code = 'XS1101'");
  cwgl::SettleInput in;
  in.mode = cwgl::SettleMode::Allocation;
  in.partyName = "城东汽修厂";
  in.bills = {"XS1101"};
  in.D = in.P = Decimal(100);
  in.date = "2011-01-31";
  in.method = "现金";
  in.payee = in.maker = "admin";
  in.period = "20110131";
  ASSERT_NE(cwgl::Settle(c, in).headId, 0);
  vcl::Query q(c);
  for (auto [from, to, total] : {std::tuple{"2011-01-01", "2011-01-31", "536.75"}, std::tuple{"2011-01-31", "", "100"},
                                 std::tuple{"", "2011-01-31", "536.75"}}) {
    SCOPED_TRACE(std::string(from) + ".." + to);
    for (DetailList w : {DetailList::ByItem, DetailList::ByMethod}) {
      RunDetailList(q, w, from, to, {});
      ASSERT_GT(q.RecordCount(), 0);
      EXPECT_EQ(Last(q, "je"), Decimal::ParseOr0(total));
    }
  }
}

TEST_P(DetailListsTest, PeriodsAndBadInputGiveEmptyResults) {
  vcl::Query q(Data().Conn);
  struct Case {
    const char *what, *from, *to;
    int beautyRows;
  } cases[] = {
      {"no date is all time", "", "", 6},
      {"start only is that day", "2011-01-07", "", 2},
      {"end only is up to it", "", "2011-01-08", 3},
      {"reversed period is empty", "2011-01-31", "2011-01-01", 0},
      {"a day without business is empty", "2012-05-05", "", 0},
      {"a date that is not one is empty", "2011-01-01' or '1'='1", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunDetailList(q, DetailList::Beauty, c.from, c.to, {});
    EXPECT_EQ(q.RecordCount(), c.beautyRows);
    if (c.beautyRows == 0) {
      for (DetailList w : {DetailList::ByItem, DetailList::ByMethod, DetailList::Combined}) {
        RunDetailList(q, w, c.from, c.to, {});
        EXPECT_EQ(q.RecordCount(), 0);
      }
    }
  }
  EXPECT_EQ(DetailListPeriod("", ""), "全部");
  EXPECT_EQ(DetailListPeriod("", "2011-01-31"), " 至 2011-01-31止");
}

TEST_P(DetailListsTest, WindowsPrintExportAndOpenRepairOrders) {
  MutableParams().cs_gsmc = "城东汽车服务";
  MutableLogin().CurOperNo = "001";
  QList<OpenRequest> opened;
  RegisterForm("TForm_wx_wxd", [&](const OpenRequest& r) { opened << r; });
  DetailListForm f(DetailList::Combined);
  f.FormShow();
  EXPECT_TRUE(f.rq1.tick->isChecked());
  EXPECT_FALSE(f.rq2.tick->isChecked());
  {
    vcl::ScopedMessageAnswers none;  // nothing to print or export yet: no question asked
    f.Btn_dyClick();
    f.Btn_dcClick();
    EXPECT_TRUE(none.Texts().isEmpty());
  }
  f.rq1.date->setDate(QDate(2011, 1, 1));
  f.rq2.date->setDate(QDate(2011, 1, 31));
  f.rq2.tick->setChecked(true);
  f.Btn_searchClick();
  ASSERT_EQ(f.Query_zjlsz.RecordCount(), 8);
  // A sales row does nothing; the repair order opens to view.
  f.GridEh_zjlsz->SetCurrentSourceRow(0);
  f.GridEh_zjlszDblClick();
  EXPECT_TRUE(opened.isEmpty());
  f.GridEh_zjlsz->SetCurrentSourceRow(2);
  f.GridEh_zjlszDblClick();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0].billCode, "WX1102");
  EXPECT_EQ(opened[0].callerTag, "Form_wx_wxd_lscx_ck2");
  EXPECT_EQ(opened[0].billPrefix, "WX");
  EXPECT_EQ(opened[0].extra.value("LoadedBillState"), "2");
  UnregisterForm("TForm_wx_wxd");

  QVariant v;
  ASSERT_TRUE(f.GetValue("WY_BT", v));
  EXPECT_EQ(v.toString(), "城东汽车服务");
  ASSERT_TRUE(f.GetValue("wy_no", v));
  EXPECT_EQ(v.toString(), "001");
  EXPECT_FALSE(f.GetValue("kvz_title", v));  // the other forms' names
  // The print takes the pickers as they are now: only the start day.
  f.rq2.tick->setChecked(false);
  ASSERT_TRUE(f.GetValue("rq", v));
  EXPECT_EQ(v.toString(), "2011-01-01");
  QTemporaryDir out;
  repair::SetRepairPrintTarget([&](const QString& tpl) { return out.filePath(QString(tpl).replace(".fr3", ".pdf")); });
  {
    vcl::ScopedMessageAnswers yes({vcl::MsgResult::Yes});
    f.Btn_dyClick();
  }
  repair::SetRepairPrintTarget({});
  EXPECT_EQ(f.Query_Print.RecordCount(), 0);  // nothing on 2011-01-01
  EXPECT_TRUE(QFile::exists(out.filePath("Tjbb_yymxbb_zhbb.pdf")));

  DetailListForm b1(DetailList::ByItem);
  EXPECT_TRUE(b1.GetValue("kvz_name", v));
  EXPECT_FALSE(b1.GetValue("wy_bt", v));
  EXPECT_EQ(b1.TemplateName(), "Tjbb_yybb_xjlszsz.fr3");
  EXPECT_EQ(b1.objectName(), "Form_yybb_xjlsz_b1");
}

INSTANTIATE_TEST_SUITE_P(Engines, DetailListsTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::tjbb
