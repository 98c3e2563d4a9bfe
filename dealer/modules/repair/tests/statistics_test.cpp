// The repair statistics over seeded orders: the four pages' statements, their totals, the
// print request and the report templates printed to PDF, on both engines.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "dealer/form_registry.h"
#include "dealer/repair/history_forms.h"
#include "dealer/repair/line_query.h"
#include "dealer/repair/dispatch.h"
#include "dealer/repair/order_form.h"
#include "repair_fixture.h"
#include "vcl/testing/click.h"

namespace dealer::repair {
namespace {
using testing::StandInOrder;

// Seeds the orders that the expected counts below are worked out from: two settled, one held and
// one estimate, with three labour lines and two material lines outside the estimate. Changing a
// line or a day here shifts the row counts and totals in both tests.
class StatisticsTest : public testing::RepairTest {
 protected:
  void SetUp() override {
    RepairTest::SetUp();
    conn().Exec("insert into RepairMember (rybm, ryxm, ryxm_jm, rybz, tcbl) values ('01', '张三', 'ZS', '一组', 10)");
    // Two settled orders on two days, one held, one estimate.
    StandInOrder a = Order();
    Labour(a, 2, 100);
    Material(a, oil, 2, 25);
    // Only this order is dispatched, so it is the source of the single commission row. That row
    // carries 张三, which is why a search for 李四 finds none.
    DispatchAll(conn(), a.code, {"张三", "一组", 10}, {"PG-1", "2011-01-05", "admin", actor.now});
    settledA = Settle(a, "2011-01-05");
    StandInOrder b = Order();
    Labour(b, 1, 80, "公司结算");
    Material(b, pads, 1, 300);
    settledB = Settle(b, "2011-01-06");
    StandInOrder held = Order();
    Labour(held, 1, 10);
    // The sums are read back after the labour line went in, so the hold is given totals that
    // include it.
    HoldOrder(conn(), held.code, Head(), ReadLineSums(conn(), held.code), {}, "0", actor);
    StandInOrder estimate = Order("WGJ");
    Labour(estimate, 9, 100);
    Settle(estimate, "2011-01-05");
  }
  // The hooks outlive a test body, while the callbacks installed in it capture its local variables
  // by reference. They are dropped here so that nothing can call them once those variables are
  // gone.
  void TearDown() override {
    SetStatisticsRunner({});
    SetRepairPrintTarget({});
    UnregisterForm("TForm_kc_dysz_all");
    RepairTest::TearDown();
  }
  // Takes the fixture's usual head, replaces just wgrq with the day, and returns the order's code
  // so that a test can address the order later.
  QString Settle(StandInOrder& o, const QString& day) {
    OrderHead h = Head();
    h.wgrq = day;
    SettleOrder(conn(), Request(o, h), actor);
    return o.code;
  }
  // Runs the statement with its order clause and bound parameters, so a bad sort or a missing
  // parameter fails here as well as a wrong filter.
  int Count(const StatsFilter& f) {
    const ListStatement s = StatsSearch(f);
    vcl::Query q(conn());
    q.SetSQL(s.sql + " " + s.order).Bind(s.params).Open();
    return q.RecordCount();
  }
  QString settledA, settledB;
};

TEST_P(StatisticsTest, EachPageFiltersItsViewAndLeavesEstimatesOut) {
  // The counts follow from the seed: 3 item rows are the labour lines of the two settled orders
  // and the held one, 公司结算 leaves the second order's line, and 2 material rows are the oil and the
  // pads. A typed percent sign finds 0 rows because it is matched as a character, not as a
  // wildcard.
  struct Case {
    const char* what;
    StatsPage page;
    std::function<void(StatsFilter&)> set;
    int rows;
  } cases[] = {
      {"all orders", StatsPage::Settlement, [](StatsFilter&) {}, 3},
      {"settled", StatsPage::Settlement, [](StatsFilter& f) { f.state = StateChoice::Settled; }, 2},
      {"one day only", StatsPage::Settlement, [](StatsFilter& f) { f.from = "2011-01-05"; }, 2},
      {"up to a day", StatsPage::Settlement, [](StatsFilter& f) { f.to = "2011-01-05"; }, 2},
      {"paid", StatsPage::Settlement, [](StatsFilter& f) { f.paid = PaidChoice::Paid, f.state = StateChoice::Settled; }, 2},
      {"plate initials", StatsPage::Settlement, [](StatsFilter& f) { f.texts["cphm3"] = "JA1"; }, 3},
      {"percent typed", StatsPage::Settlement, [](StatsFilter& f) { f.texts["khmc3"] = "%"; }, 0},
      {"items", StatsPage::Items, [](StatsFilter&) {}, 3},
      {"items by kind", StatsPage::Items, [](StatsFilter& f) { f.texts["splb1"] = "公司结算"; }, 1},
      {"materials", StatsPage::Materials, [](StatsFilter& f) { f.state = StateChoice::Settled; }, 2},
      {"materials by initials", StatsPage::Materials, [](StatsFilter& f) { f.texts["pjmc"] = "SCP"; }, 1},
      {"commissions", StatsPage::Commissions, [](StatsFilter&) {}, 1},
      {"commissions by worker", StatsPage::Commissions, [](StatsFilter& f) { f.texts["zxr"] = "李四"; }, 0},
      {"a key of another page is ignored", StatsPage::Items, [](StatsFilter& f) { f.texts["pjmc"] = "nothing"; }, 3},
  };
  for (const Case& c : cases) {
    // A fresh filter per case keeps one case's settings out of the next.
    StatsFilter f;
    f.page = c.page;
    c.set(f);
    EXPECT_EQ(Count(f), c.rows) << c.what;
  }
  // Hidden orders only with the right.
  conn().Exec("update Repair set Del = '1' where car_code = :c", {{"c", settledA}});
  // With one of the three orders marked, the default filter counts 2, and the right brings it back
  // to 3.
  StatsFilter f;
  EXPECT_EQ(Count(f), 2);
  f.mayShowHidden = true;
  EXPECT_EQ(Count(f), 3);
  EXPECT_EQ(TemplatePeriod({}, {}), "全部");
  EXPECT_EQ(TemplatePeriod({}, "2011-01-05"), " 至 2011-01-05止");
}

TEST_P(StatisticsTest, ThePagesPrintTheirTotalsAndTheirTemplates) {
  RegisterForms();
  QTemporaryDir out;
  QStringList printed;
  // The returned path decides where the PDF is written; the name is copied first because replace
  // changes the string in place.
  SetRepairPrintTarget([&](const QString& tpl) {
    printed << tpl;
    return out.filePath(QString(tpl).replace(".fr3", ".pdf"));
  });
  QList<OpenRequest> settings;
  RegisterForm("TForm_kc_dysz_all", [&](const OpenRequest& r) { settings << r; });
  SetStatisticsRunner([&](vcl::Form& d) {
    d.show();
    auto& f = dynamic_cast<TForm_wx_tj_tjcx&>(d);
    EXPECT_EQ(f.PageControl1->currentIndex(), 0);
    for (int page = 0; page < 4; ++page) {
      f.PageControl1->setCurrentIndex(page);
      vcl::testing::Click(f.pages[page].R_js);  // settled, queried at once
      ASSERT_TRUE(f.pages[page].query->Active()) << page;
      EXPECT_GT(f.pages[page].query->RecordCount(), 0) << page;
      vcl::testing::Click(f.pages[page].Btn_dy);
      vcl::testing::Click(f.pages[page].Btn_dylb);
    }
  });
  OpenForm({.formClass = "TForm_wx_tj_tjcx", .page = 0});
  EXPECT_EQ(printed, (QStringList{"wx_wxjstj.fr3", "wx_wxxmtj.fr3", "wx_wxlltj.fr3", "wx_wxtctj.fr3"}));
  for (const QString& tpl : printed) {
    QFile pdf(out.filePath(QString(tpl).replace(".fr3", ".pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << tpl.toStdString();
    EXPECT_EQ(pdf.read(4), "%PDF") << tpl.toStdString();
  }
  // Stops here if a page sent no request, since the indexes below need all four.
  ASSERT_EQ(settings.size(), 4);
  EXPECT_EQ(settings[0].extra.value("Title"), "维修结算统计");
  EXPECT_TRUE(settings[0].extra.value("PrintTotalText").startsWith("(合计)  应收金额:￥"));
  // Oil 2 plus pads 1 gives 3. The field index is 2 because two spaces follow the leading label,
  // which makes field 1 empty.
  EXPECT_EQ(settings[2].extra.value("PrintTotalText").section(' ', 2, 2), "总数量:3");
  EXPECT_EQ(settings[3].extra.value("PrintLayoutKey"), "打印维修提成统计");
  EXPECT_EQ(settings[0].extra.value("PrintParam.pfx"), "%WX%");
  // The temporary directory is deleted with the test, so the PDFs are copied out when a directory
  // is named, with the engine in front to keep the two runs apart.
  const QString keep = qEnvironmentVariable("DEALERDESK_SCREENSHOTS");
  if (!keep.isEmpty())
    for (const QString& tpl : printed)
      QFile::copy(out.filePath(QString(tpl).replace(".fr3", ".pdf")),
                  QDir(keep).filePath(vcl::EngineName(GetParam()) + "_" + QString(tpl).replace(".fr3", ".pdf")));
}

INSTANTIATE_TEST_SUITE_P(Engines, StatisticsTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::repair
