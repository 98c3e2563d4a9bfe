#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/repair/forms.h"
#include "dealer/session.h"
#include "dealer/testing/form_fixture.h"

namespace dealer::repair {
namespace {

class VehiclePickerTest : public dealer::testing::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    for (const auto& [plate, owner, phone] : std::initializer_list<std::tuple<QString, QString, QString>>{
             {"京A12345", "城东汽修厂", "010-1"}, {"京A1%_", "城西车行", "010-2"}, {"沪B99999", "张三", "021-3"}}) {
      VehicleRecord v;
      v.cphm = plate, v.khmc = owner, v.lxdh = phone, v.lxr = owner + "联系人";
      ASSERT_EQ(SaveVehicle(Data().Conn, v, {}, {}, "admin"), VehicleSave::Saved);
    }
  }
  static QStringList Plates(const vcl::Query& q) {
    QStringList out;
    for (int r = 0; r < q.RecordCount(); ++r) out << q.Value(r, q.FieldIndex("cphm")).toString();
    return out;
  }
};

TEST_P(VehiclePickerTest, TheListFollowsTheTypingAndMatchesTextAsTyped) {
  TForm_clda_search f;
  f.FormShow();
  EXPECT_FALSE(f.Query_khda.Active());  // empty until the first search
  f.cphm->setText("京");
  EXPECT_EQ(Plates(f.Query_khda), (QStringList{"京A12345", "京A1%_"}));
  f.cphm->setText("1%");  // "%" is a character, not a wildcard
  EXPECT_EQ(Plates(f.Query_khda), QStringList{"京A1%_"});
  f.cphm->clear();
  f.khmc->setText("CD");  // owner initials
  EXPECT_EQ(Plates(f.Query_khda), QStringList{"京A12345"});
  f.R_jq->setChecked(true);
  f.Search();
  EXPECT_TRUE(Plates(f.Query_khda).isEmpty());  // exact: the whole initials
  f.khmc->setText("CDQXC");
  EXPECT_EQ(Plates(f.Query_khda), QStringList{"京A12345"});
  f.cphm->setText("JA12345");  // plate initials, together with the owner
  EXPECT_EQ(Plates(f.Query_khda), QStringList{"京A12345"});
  f.lxdh->setText("'; drop table RepairCustomer; --");
  EXPECT_TRUE(Plates(f.Query_khda).isEmpty());
  vcl::ClickIfEnabled(f.Btn_clear);
  EXPECT_EQ(Plates(f.Query_khda), (QStringList{"京A12345", "京A1%_", "沪B99999"}));  // every file, in id order
}

TEST_P(VehiclePickerTest, SelectHandsTheRowToItsOpenerAndNewVehiclesAreListed) {
  QString picked;
  SetVehiclePickHandBack("WX_CLDA_ADD_MX", [&](const vcl::Query& q) { picked = q.FieldByName("cphm").AsString(); });
  {
    TForm_clda_search f;
    f.CallerTag = "WX_CLDA_ADD_MX";
    f.FormShow();
    f.show();
    EXPECT_FALSE(f.Select());  // nothing listed
    f.cphm->setText("沪");
    ASSERT_TRUE(f.Select());
    EXPECT_EQ(picked, "沪B99999");
    EXPECT_FALSE(f.isVisible());
  }
  SetVehiclePickHandBack("WX_CLDA_ADD_MX", {});

  // "新增" with nothing listed: the new file and every other one are listed afterwards.
  RegisterForm("TForm_wx_clda_add", [](const OpenRequest& r) {
    TForm_wx_clda_add v;
    v.CallerTag = r.callerTag;
    v.FormShow();
    v.cphm->setText("粤C1");
    v.Save();
  });
  TForm_clda_search f;
  f.FormShow();
  f.NewVehicle();
  UnregisterForm("TForm_wx_clda_add");
  EXPECT_EQ(f.Query_khda.RecordCount(), 4);

  MutableLogin().CurUserRights = "*qx1@";  // without the right "新增" does nothing
  TForm_clda_search limited;
  limited.FormShow();
  EXPECT_FALSE(limited.Btn_xz->isEnabled());
}

TEST_P(VehiclePickerTest, AnOpenerWithAPlateBoxAndNoHandBackGetsThePlate) {
  // As the member entry and the beauty credit window open the picker and the vehicle form.
  QDialog opener;
  auto* plate = new QLineEdit(&opener);
  plate->setObjectName("khmc");
  {
    TForm_clda_search f(&opener);
    f.CallerTag = "HYGL_KHDA_1";
    f.FormShow();
    f.cphm->setText("沪");
    ASSERT_TRUE(f.Select());
  }
  EXPECT_EQ(plate->text(), "沪B99999");

  TForm_wx_clda_add v(&opener);  // its own "khmc" box is not the opener's
  v.CallerTag = "HYGL_KHDA_1";
  v.FormShow();
  v.cphm->setText("粤C2");
  v.khmc->setText("李四");
  ASSERT_TRUE(v.Save());
  EXPECT_EQ(plate->text(), "粤C2");
  EXPECT_EQ(OpenerPlateBox(nullptr), nullptr);
}

// Enter chooses: in a criteria box when the list holds one vehicle, else it goes down to the
// list, where Enter takes the row the clerk stands on.
TEST_P(VehiclePickerTest, EnterChoosesFromTheBoxOrFromTheList) {
  QStringList picked;
  SetVehiclePickHandBack("WX_CLDA_ADD_MX", [&](const vcl::Query& q) { picked << q.FieldByName("cphm").AsString(); });
  // The picker shown, with `typed` typed into its plate box as a clerk does.
  auto typeInto = [](TForm_clda_search& f, const char* typed) {
    f.CallerTag = "WX_CLDA_ADD_MX";
    f.FormShow();
    f.show();
    f.activateWindow();
    if (!QTest::qWaitForWindowActive(&f)) ADD_FAILURE() << "the picker did not become active";
    QTest::mouseClick(f.cphm, Qt::LeftButton);
    QTest::keyClicks(f.cphm, typed);
  };
  {
    TForm_clda_search f;
    typeInto(f, "99999");
    ASSERT_EQ(f.Query_khda.RecordCount(), 1);
    QTest::keyClick(f.cphm, Qt::Key_Return);
    EXPECT_EQ(picked, QStringList{"沪B99999"});
    EXPECT_FALSE(f.isVisible());
  }
  {
    TForm_clda_search f;
    typeInto(f, "A1");
    ASSERT_EQ(f.Query_khda.RecordCount(), 2);
    QTest::keyClick(f.cphm, Qt::Key_Return);  // two of them: down to the list
    ASSERT_EQ(QApplication::focusWidget(), f.GridEh_khda);
    QTest::keyClick(f.GridEh_khda, Qt::Key_Down);
    QTest::keyClick(f.GridEh_khda, Qt::Key_Return);
    EXPECT_EQ(picked, (QStringList{"沪B99999", "京A1%_"}));
    EXPECT_FALSE(f.isVisible());
  }
  SetVehiclePickHandBack("WX_CLDA_ADD_MX", {});
}

INSTANTIATE_TEST_SUITE_P(Engines, VehiclePickerTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::repair
