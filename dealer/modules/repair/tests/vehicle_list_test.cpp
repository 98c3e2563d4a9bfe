/*
 * Runs the vehicle list, from its search filter up to its form, against a database, once per
 * engine. SetUp seeds three vehicles, and the expected counts and row positions in the tests rest
 * on those rows and their order. Plates turns a filter into SQL and reads back the plates found,
 * while the form test replaces the editor and the customer picker by lambdas that have to be taken
 * out again afterwards.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/repair/forms.h"
#include "dealer/session.h"
#include "dealer/testing/form_fixture.h"

namespace dealer::repair {
namespace {

class VehicleListTest : public dealer::testing::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    // 京A100 is the start of 京A1001, so a containing search finds both and an exact one can tell
    // them apart. 沪B_1 carries a LIKE wildcard and an empty txrq.
    Data().Conn.Exec(
        "insert into RepairCustomer (cphm, cphm_jm, khmc, khmc_jm, txrq, car_date, bdh) values "
        "('京A100', 'JA100', '城东汽修厂', 'CDQXC', '2026-03-01', '2026-01-05', 'B1'), "
        "('京A1001', 'JA1001', '城西车行', 'CXCX', '2026-03-02', '2026-01-06', ''), "
        "('沪B_1', 'HB_1', '别人', 'BR', '', '2026-02-01', '')");
  }
  void TearDown() override {
    // The runner is set on the class, not on one form, so a lambda left in place would reach the
    // forms of the next test.
    TForm_wx_clda::SetEditorRunner({});
    FormTest::TearDown();
  }
  QStringList Plates(const VehicleListFilter& f) {
    const VehicleListSql s = VehicleListSearch(f);
    vcl::Query q(Data().Conn);
    q.SetSQL(s.sql + kVehicleListOrder).Bind(s.params).Open();
    QStringList out;
    for (q.First(); !q.Eof(); q.Next()) out << q.FieldByName("cphm").AsString();
    return out;
  }
};

TEST_P(VehicleListTest, TextsMatchByModeAndDateRangesByWhichEndsAreTicked) {
  EXPECT_EQ(Plates({}), (QStringList{"沪B_1", "京A1001", "京A100"}));  // newest first
  VehicleListFilter f;
  f.cphm = "A100";
  EXPECT_EQ(Plates(f), (QStringList{"京A1001", "京A100"}));
  // Exact compares the whole plate or the whole initials: A100 equals neither 京A100 nor JA100.
  f.exact = true;
  EXPECT_EQ(Plates(f), QStringList{});
  f.cphm = "JA100";  // the equal initials
  EXPECT_EQ(Plates(f), QStringList{"京A100"});
  f = {};
  // As a LIKE wildcard this would match all three plates; one comes back because it is taken
  // literally.
  f.cphm = "_";
  EXPECT_EQ(Plates(f), QStringList{"沪B_1"});
  f = {};
  f.khmc = "CX";
  EXPECT_EQ(Plates(f), QStringList{"京A1001"});  // owner initials
  f = {};
  f.txFrom = "2026-03-01";  // the start alone: that day
  EXPECT_EQ(Plates(f), QStringList{"京A100"});
  EXPECT_EQ(VehicleListSearch(f).periodText, "时间:2026.03.01");
  f.txTo = "2026-03-02";
  EXPECT_EQ(Plates(f), (QStringList{"京A1001", "京A100"}));
  EXPECT_EQ(VehicleListSearch(f).periodText, "时间从:2026.03.01  至:2026.03.02");
  f = {};
  // This bound goes by car_date, not txrq: 沪B_1 with 2026-02-01 falls out.
  f.regTo = "2026-01-06";  // the end alone: up to and including it
  EXPECT_EQ(Plates(f), (QStringList{"京A1001", "京A100"}));
}

TEST_P(VehicleListTest, ExtractionAddsEachMissingPlateOnceFromItsFirstOrder) {
  Data().Conn.Exec("insert into Repair (car_code, cphm, khmc, cx) values ('WX-1', '京A100', '别的', ''), "
                   "('WX-2', '粤C9', '第一', '轿车'), ('WX-3', '粤C9', '第二', '货车'), ('WX-4', '', '无牌', '')");
  // The plate of WX-1 is on file, WX-4 has none, and WX-2 and WX-3 share one, so four orders yield
  // one vehicle.
  EXPECT_EQ(ExtractVehiclesFromRepairs(Data().Conn), 1);
  EXPECT_EQ(Count("select count(*) from RepairCustomer where cphm = '粤C9' and khmc = '第一' and cx = '轿车' and "
                  "cphm_jm = 'YC9' and khmc_jm = 'DY'"),
            1);
  EXPECT_EQ(Count("select count(*) from RepairCustomer"), 4);
  EXPECT_EQ(ExtractVehiclesFromRepairs(Data().Conn), 0);
}

TEST_P(VehicleListTest, AnEditKeepsTheRowAndDeletingNeedsItsRight) {
  TForm_wx_clda f;
  f.FormShow();
  f.Search();
  ASSERT_EQ(f.Query_clda.RecordCount(), 3);
  // Rows count from 0 in the newest-first list, so 1 is 京A1001.
  f.GridEh_khda->SetCurrentSourceRow(1);
  TForm_wx_clda::SetEditorRunner([](TForm_wx_clda_add& editor) {
    EXPECT_EQ(editor.windowTitle(), "车辆档案[修改]");
    EXPECT_EQ(editor.cphm->text(), "京A1001");
    editor.khmc->setText("改名车行");
    EXPECT_TRUE(editor.Save());
  });
  f.Edit();
  EXPECT_EQ(f.GridEh_khda->CurrentSourceRow(), 1);
  EXPECT_EQ(f.Query_clda.FieldByName("khmc").AsString(), "改名车行");

  // A vehicle added from the list shows in it.
  TForm_wx_clda::SetEditorRunner([](TForm_wx_clda_add& editor) {
    editor.cphm->setText("京Z9");
    EXPECT_TRUE(editor.Save());
  });
  f.Add();
  EXPECT_EQ(f.Query_clda.RecordCount(), 4);

  vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes};
  f.GridEh_khda->SetCurrentSourceRow(3);
  f.Delete();
  EXPECT_EQ(f.Query_clda.RecordCount(), 3);
  EXPECT_EQ(f.GridEh_khda->CurrentSourceRow(), 2);  // the list became shorter: the last row
  MutableLogin().CurUserRights = "*qx349@";
  f.FormShow();
  EXPECT_FALSE(f.Btn_sc->isEnabled());
  // Called directly, past the disabled button: Delete has to check the right itself for the count
  // to stay at 3.
  f.Delete();
  EXPECT_EQ(Count("select count(*) from RepairCustomer"), 3);

  // The customer picker, opened by the ellipsis, writes the chosen name back here.
  QString opened;
  RegisterForm("TForm_khda_search", [&](const OpenRequest& r) {
    opened = r.callerTag;
    r.owner->findChild<QLineEdit*>("khmc")->setText("城东汽修厂");
  });
  {
    TForm_wx_clda g;
    g.FormShow();
    g.show();
    g.khmc->setFocus();
    QTest::keyClick(g.khmc, Qt::Key_Down);
    EXPECT_EQ(opened, "WX_CLDA_1");
    EXPECT_EQ(g.khmc->text(), "城东汽修厂");
  }
  // The lambda refers to the local `opened`, so it must not outlive this test.
  UnregisterForm("TForm_khda_search");

  TForm_wx_clda_show view;
  view.ShowPlate = "沪B_1";
  view.FormShow();
  EXPECT_EQ(view.edits["khmc"]->text(), "别人");
  EXPECT_TRUE(view.edits["khmc"]->isReadOnly());
}

INSTANTIATE_TEST_SUITE_P(Engines, VehicleListTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::repair
