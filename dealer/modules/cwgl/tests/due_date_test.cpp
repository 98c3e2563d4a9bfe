// The due-date and invoice dialogs: the listed bills only, this station's ticks only, and
// no success reported when nothing was handed over.
#include <gtest/gtest.h>

#include "dealer/cwgl/due_date.h"
#include "dealer/cwgl/forms.h"
#include "dealer/testing/module_fixture.h"
#include "vcl/dialogs.h"

namespace dealer::cwgl {
namespace {

// Bills are ticked by jk_yesno together with jk_station, and the data mixes ticks of this station,
// another station and none. The tests call the dialogs directly and read the tables back through
// Column.
class DueDateTest : public testing::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    SetStationTag("station-A");
    // XS-1 and XS-2 ticked here, XS-10 (whose number begins with XS-1) ticked elsewhere.
    conn().Exec("insert into Sales (car_code, car_bs, khmc, xsrq, C_xsje, C_jkje, C_sq, jk_yesno, jk_station) values "
                "('XS-1', '2', '甲', '2011-01-01', 10, 10, 10, '1', 'station-A'), "
                "('XS-2', '2', '甲', '2011-01-01', 10, 10, 10, '1', 'station-A'), "
                "('XS-10', '2', '甲', '2011-01-01', 10, 10, 10, '1', 'station-B'), "
                "('XS-3', '2', '甲', '2011-01-01', 10, 10, 10, '0', '')");
    // Both orders start as invoiced and ticked and differ only in the station, so any change to
    // WX-2 shows that the dialog reached too far.
    conn().Exec("insert into Repair (car_code, car_bs, khmc, cphm, W_yfje, W_sqje, sel_fp, jk_yesno, jk_station) values "
                "('WX-1', '2', '车主', '京A1', 10, 10, '1', '1', 'station-A'), "
                "('WX-2', '2', '车主', '京A1', 10, 10, '1', '1', 'station-B')");
  }
  // Table and column names cannot be bound, so they are joined into the text and only the bill
  // code is a parameter. A null and an empty value both come back as "", which is how a missing
  // date is checked.
  QString Column(const QString& table, const QString& col, const QString& code) {
    return conn().Scalar("select " + col + " from " + table + " where car_code = :c", {{"c", code}}).toString();
  }
};

TEST_P(DueDateTest, SavingMarksTheListedBillsAndEndsOnlyThisStationsSelection) {
  // The ledger is opened and read before the save, so the refresh checked further down can only
  // come from the dialog.
  LedgerForm ledger(Ledger::Sales);
  ledger.Query();
  DueDateDialog d(Ledger::Sales);
  d.BillList = "XS-1,XS-2";
  d.zkrq->setDate(QDate(2011, 2, 3));
  vcl::ScopedMessageAnswers answers;
  EXPECT_TRUE(d.Save());
  EXPECT_EQ(answers.Texts(), QStringList{"追款日期设置成功！"});
  EXPECT_EQ(Column("Sales", "zkrq", "XS-1"), "2011-02-03");
  EXPECT_EQ(Column("Sales", "zkrq", "XS-2"), "2011-02-03");
  // The comma list has to be compared by whole codes. A prefix or substring match on XS-1 would
  // date XS-10 as well.
  EXPECT_EQ(Column("Sales", "zkrq", "XS-10"), "") << "a number beginning with a listed one";
  // The one tick left is XS-10's, since XS-1 and XS-2 were ended and XS-3 never had one.
  EXPECT_EQ(conn().Scalar("select count(*) from Sales where jk_yesno = '1'").toInt(), 1);
  EXPECT_EQ(Column("Sales", "jk_station", "XS-10"), "station-B") << "another station's tick stays";
  // The ledger's list was read again and shows the date.
  ledger.Query_ckjk.First();
  // All rows are looked through, so the check does not depend on the order of the ledger's list.
  bool shown = false;
  for (int i = 0; i < ledger.Query_ckjk.RecordCount(); ++i)
    shown |= ledger.Query_ckjk.Value(i, ledger.Query_ckjk.FieldIndex("zkrq")).toString() == "2011-02-03";
  EXPECT_TRUE(shown);

  // XS-1 lost its tick in the save above and XS-3 never had one, yet removing succeeds: it goes by
  // BillList and not by the ticks.
  DueDateDialog removing(Ledger::Sales);
  removing.BillList = "XS-1,XS-3";
  EXPECT_TRUE(removing.Remove());
  EXPECT_EQ(Column("Sales", "zkrq", "XS-1"), "");
  EXPECT_EQ(Column("Sales", "zkrq", "XS-3"), "");
  // The message recorder is still the one from the save, so the newest text is the one to look at.
  EXPECT_EQ(answers.Texts().last(), "追款日期取消成功！");
}

TEST_P(DueDateTest, AnEmptyListWritesNothingAndReportsNoSuccess) {
  DueDateDialog d(Ledger::Repair);
  InvoiceDialog kp;
  vcl::ScopedMessageAnswers answers;
  EXPECT_FALSE(d.Save());
  EXPECT_FALSE(d.Remove());
  EXPECT_FALSE(kp.Save());
  // Each of the three refusals shows one message. None may contain the word for success.
  for (const QString& text : answers.Texts()) EXPECT_FALSE(text.contains("成功")) << text.toStdString();
  EXPECT_EQ(answers.Texts().size(), 3);
  EXPECT_EQ(conn().Scalar("select count(*) from Repair where jk_yesno = '1'").toInt(), 2) << "ticks untouched";
}

TEST_P(DueDateTest, TheInvoiceDialogMarksTheOrdersAsTicked) {
  InvoiceDialog kp;
  kp.BillList = "WX-1";
  // The box starts unticked, so saving without touching it writes '0' over WX-1's '1'.
  EXPECT_FALSE(kp.C_kp->isChecked());
  vcl::ScopedMessageAnswers answers;
  EXPECT_TRUE(kp.Save());
  EXPECT_EQ(answers.Texts(), QStringList{"设置保存成功！"});
  EXPECT_EQ(Column("Repair", "sel_fp", "WX-1"), "0") << "unticked: not invoiced";
  EXPECT_EQ(Column("Repair", "sel_fp", "WX-2"), "1");
  EXPECT_EQ(Column("Repair", "jk_yesno", "WX-1"), "0");
  EXPECT_EQ(Column("Repair", "jk_yesno", "WX-2"), "1");
  // Called directly, the function takes the codes as given, whatever station ticked them. WX-2 was
  // already '1' and is still counted in the 2.
  EXPECT_EQ(SetInvoiced(conn(), {"WX-1", "WX-2"}, true), 2);
  EXPECT_EQ(conn().Scalar("select count(*) from Repair where sel_fp = '1'").toInt(), 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, DueDateTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::cwgl
