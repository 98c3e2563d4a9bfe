// The settlement histories: searching, cancelling through the window, reprint and print.
#include <gtest/gtest.h>

#include <QTest>

#include "dealer/cwgl/forms.h"
#include "dealer/cwgl/history.h"
#include "dealer/form_registry.h"
#include "dealer/testing/module_fixture.h"
#include "vcl/dialogs.h"
#ifdef DEALER_HAVE_REPORT
#include "report/report.h"
#endif

namespace dealer::cwgl {
namespace {

class HistoryTest : public testing::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    SetStationTag("station-A");
    for (const char* c : {"XS-1", "XS-2", "XS-10"})
      conn().Exec("insert into Sales (car_code, car_bs, khmc, xsrq, C_xsje, C_jkje, C_yfje, C_ysje, C_sq) "
                  "values (:c, '2', '甲%''s', '2011-01-01', 100, 100, 100, 0, 100)",
                  {{"c", c}});
  }
  SettleResult Pay(const QStringList& bills, Decimal P, const QString& date) {
    SettleInput in;
    in.partyName = "甲%'s";
    in.bills = bills;
    for (const QString& b : bills)  // what the ledger lists as owed now
      in.D += Decimal::FromVariant(conn().Scalar("select C_sq from Sales where car_code = :c", {{"c", b}}));
    in.P = P;
    in.date = date;
    in.method = "现金";
    in.payee = "admin";
    in.period = QString(date).remove('-');
    in.maker = "admin";
    return Settle(conn(), in);
  }
  static QStringList Codes(const vcl::Query& q) {
    QStringList out;
    for (int i = 0; i < q.RecordCount(); ++i) out << q.Value(i, q.FieldIndex("billcode")).toString();
    return out;
  }
  static void Range(HistoryForm& f, const QString& from, const QString& to) {
    f.rq1.tick->setChecked(!from.isEmpty());
    f.rq2.tick->setChecked(!to.isEmpty());
    if (!from.isEmpty()) f.rq1.date->setDate(QDate::fromString(from, "yyyy-MM-dd"));
    if (!to.isEmpty()) f.rq2.date->setDate(QDate::fromString(to, "yyyy-MM-dd"));
  }
};

TEST_P(HistoryTest, SearchesByBillPartnerAndDay) {
  Pay({"XS-1"}, 10, "2011-01-05");
  Pay({"XS-1", "XS-2"}, 10, "2011-01-06");
  Pay({"XS-10"}, 10, "2011-01-07");
  HistoryForm f(Ledger::Sales);
  f.Prepare();
  struct Case {
    const char* name;
    const char *from, *to, *bill, *party;
    bool exact;
    QStringList codes;
  } cases[] = {
      // Settlements are stored with a blank after the day; the last day still counts.
      {"a day range includes its last day", "2011-01-05", "2011-01-06", "", "", true,
       {"XYS-20110106-001", "XYS-20110105-001"}},
      {"only the from date: that day", "2011-01-07", "", "", "", true, {"XYS-20110107-001"}},
      {"only the to date: up to it", "", "2011-01-05", "", "", true, {"XYS-20110105-001"}},
      {"exact bill: settlements of that single bill", "", "", "XS-1", "", true, {"XYS-20110105-001"}},
      {"fuzzy bill: also the shared ones", "", "", "XS-1", "", false,
       {"XYS-20110107-001", "XYS-20110106-001", "XYS-20110105-001"}},
      {"quotes and percent in a name match as typed", "", "", "", "甲%'s", true,
       {"XYS-20110107-001", "XYS-20110106-001", "XYS-20110105-001"}},
      {"percent is no wildcard", "", "", "", "%", false, {"XYS-20110107-001", "XYS-20110106-001", "XYS-20110105-001"}},
      {"percent is no wildcard, no match", "", "", "", "甲%x", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Range(f, c.from, c.to);
    f.car_code->setText(c.bill);
    f.party->setText(c.party);
    (c.exact ? f.R_jq : f.R_mh)->setChecked(true);
    f.Search();
    EXPECT_EQ(Codes(f.Query_ls), c.codes);
  }
}

TEST_P(HistoryTest, CancelAsksThenRestoresTheBillsAndRefreshes) {
  Pay({"XS-1", "XS-2"}, 150, "2011-01-05");
  HistoryForm f(Ledger::Sales);
  Range(f, "2011-01-01", "2011-01-31");
  f.Search();
  ASSERT_EQ(f.Query_ls.RecordCount(), 1);
  EXPECT_EQ(f.Query_ls.FieldByName("C_hj").AsString().toDouble(), 150);
  if (const QString shots = qEnvironmentVariable("DEALER_SCREENSHOT_DIR"); !shots.isEmpty()) {
    f.show();
    f.grab().save(shots + "/history.png");
  }
  {
    vcl::ScopedMessageAnswers no{vcl::MsgResult::No};
    EXPECT_FALSE(f.Cancel());
    EXPECT_EQ(no.Texts(), QStringList{"您确定要删除此条收款记录吗？"});
  }
  EXPECT_EQ(conn().Scalar("select sum(C_sq) from Sales where car_code in ('XS-1', 'XS-2')").toDouble(), 50);
  vcl::ScopedMessageAnswers yes{vcl::MsgResult::Yes};
  EXPECT_TRUE(f.Cancel());
  EXPECT_EQ(conn().Scalar("select sum(C_sq) from Sales where car_code in ('XS-1', 'XS-2')").toDouble(), 200);
  EXPECT_EQ(conn().Scalar("select sum(C_ysje) from Sales").toDouble(), 0);
  EXPECT_TRUE(f.Query_ls.IsEmpty()) << "the list is searched again";
  EXPECT_FALSE(f.Cancel()) << "nothing to cancel in an empty list";
}

TEST_P(HistoryTest, PrintHandsTheBoundSearchAndReprintTheRowsValues) {
  Pay({"XS-1"}, 10, "2011-01-05");
  Pay({"XS-2"}, Decimal::FromUnits(205 * (Decimal::kUnit / 10)), "2011-01-05");
  HistoryForm f(Ledger::Sales);
  Range(f, "2011-01-05", "2011-01-05");
  f.party->setText("甲%'s");
  f.Search();
  OpenRequest printed;
  RegisterForm("TForm_kc_dysz", [&](const OpenRequest& r) { printed = r; });
  f.Print();
  UnregisterForm("TForm_kc_dysz");
  EXPECT_EQ(printed.extra.value("PrintLayoutKey"), "打印应收款(收款)明细");
  EXPECT_EQ(printed.extra.value("PrintTotalText"), "收款金额合计:30.50元");
  EXPECT_EQ(printed.extra.value("PrintPeriodText"), "时间从:2011.01.05  至:2011.01.05");
  EXPECT_EQ(printed.extra.value("PrintRowCount"), "2");
  // The handed statement with its values lists the same rows.
  vcl::Query q(conn());
  q.SetSQL(printed.extra.value("PrintSql"));
  for (auto it = printed.extra.begin(); it != printed.extra.end(); ++it)
    if (it.key().startsWith("PrintParam.")) q.Bind(it.key().mid(11), it.value());
  q.Open();
  EXPECT_EQ(q.RecordCount(), 2);

#ifdef DEALER_HAVE_REPORT
  QMap<QString, QString> shown;
  const auto saved = ReceiptPreviewer();
  ReceiptPreviewer() = [&](report::Report& rep, QWidget*) {
    for (const char* name : {"kvz_skdh", "kvz_skje", "kvz_khmc", "kvz_dxje"}) {
      QVariant v;
      rep.OnGetValue(name, v);
      shown[name] = v.toString();
    }
  };
  f.Grid->SetCurrentSourceRow(0);
  f.Reprint();
  ReceiptPreviewer() = saved;
  EXPECT_EQ(shown.value("kvz_skdh"), "XYS-20110105-002");
  EXPECT_EQ(shown.value("kvz_skje"), "20.5");
  EXPECT_EQ(shown.value("kvz_khmc"), "甲%'s");
  EXPECT_FALSE(shown.value("kvz_dxje").isEmpty());
#endif
}

// The repair history's plate edit floats the vehicle files' plates as they are typed; Enter
// in the list takes one. PgUp goes to the plate edit, PgDn to the list of settlements. Opened
// by the repair order with its plate, the first edit only clears that mark.
TEST_P(HistoryTest, RepairPlateListAndPageKeys) {
  for (const char* plate : {"京A100", "京A101", "沪B200"})
    conn().Exec("insert into RepairCustomer (cphm, cphm_jm) values (:p, :p)", {{"p", plate}});
  HistoryForm f(Ledger::Repair);
  f.Prepare();
  f.show();
  ASSERT_NE(f.GridEh_info, nullptr);
  f.cphm->setFocus();
  QTest::keyClicks(f.cphm, "A10");
  ASSERT_TRUE(f.GridEh_info->IsVisible());
  EXPECT_EQ(f.GridEh_info->Query_info.RecordCount(), 2);
  QTest::keyClick(f.cphm, Qt::Key_Down);
  EXPECT_EQ(f.focusWidget(), f.GridEh_info->GridEh_info);
  QTest::keyClick(f.GridEh_info->GridEh_info, Qt::Key_Return);
  EXPECT_EQ(f.cphm->text(), "京A100");
  EXPECT_FALSE(f.GridEh_info->IsVisible());

  QTest::keyClick(f.focusWidget(), Qt::Key_PageDown);
  EXPECT_EQ(f.focusWidget(), f.Grid);
  QTest::keyClick(f.Grid, Qt::Key_PageUp);
  EXPECT_EQ(f.focusWidget(), f.cphm);

  HistoryForm fromOrder(Ledger::Repair);
  fromOrder.SkipPlateLookup = "sklscx";
  fromOrder.cphm->setText("京A100");
  fromOrder.Prepare();
  fromOrder.show();
  fromOrder.cphm->setFocus();
  QTest::keyClick(fromOrder.cphm, Qt::Key_Backspace);
  EXPECT_FALSE(fromOrder.GridEh_info->IsVisible());
  EXPECT_TRUE(fromOrder.SkipPlateLookup.isEmpty());
  QTest::keyClick(fromOrder.cphm, Qt::Key_Backspace);
  EXPECT_TRUE(fromOrder.GridEh_info->IsVisible());
}

INSTANTIATE_TEST_SUITE_P(Engines, HistoryTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::cwgl
