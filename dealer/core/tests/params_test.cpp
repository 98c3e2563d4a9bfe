/*
 * Checks how a refresh fills the program-wide parameters from four tables and the file print.ini.
 * Each test changes rows through conn_, calls Refresh and reads the result from Params(). That
 * object outlives a refresh, so a field the refresh does not reach keeps its earlier value; some
 * tests plant values through MutableParams to show this. Dates and bill periods come from the
 * clock, so they are compared with days read around the call.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "dealer/testing/core_fixture.h"
#include "dealer/backup.h"

namespace {

using dealer::Params;
using namespace dealer::literals;

class ParamsTest : public dealer::testing::AccountSetTest {
 protected:
  // The second folder is where print.ini is looked for. It is new for each test, so the file is
  // missing unless WritePrintIni made it.
  void Refresh() { dealer::RefreshParams(*conn_, {"/opt/dealer", dir_.path()}); }
  // Returns void because ASSERT_TRUE needs that. The file is closed when f goes out of scope, so
  // the bytes are written before a following Refresh.
  void WritePrintIni(const QByteArray& bytes) {
    QFile f(dir_.filePath("print.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QTemporaryDir dir_;
};

TEST_P(ParamsTest, DefaultsWithoutParameterRows) {
  conn_->Exec("delete from ParameterPrice");
  conn_->Exec("delete from RepairParameterPrint");
  conn_->Exec("delete from CompanyInfo");
  conn_->Exec("delete from DataDictionaryRepair");
  // Marks two fields whose tables are now empty, to tell "left alone" from "set to empty".
  dealer::MutableParams().cs_gsmc = "kept";
  dealer::MutableParams().cs_jcd_scfj = "kept";
  // The parameters read the clock themselves: one of the days around the refresh is theirs
  // (a test running over midnight sees two).
  const QDate before = QDate::currentDate();
  Refresh();
  const QDate after = QDate::currentDate();
  const auto& p = Params();
  // If the stored date is not the later day it must be the earlier one, or the comparisons with
  // today below fail.
  const QString today = (p.cs_cqjzrq == after.toString("yyyy-MM-dd") ? after : before).toString("yyyy-MM-dd");
  EXPECT_EQ(p.cs_bf_path, dealer::DefaultBackupFolder());  // the data folder, not the program's
  EXPECT_EQ(p.cs_rkbz, "FJJRK");
  EXPECT_EQ(p.cs_lsdj_bl, 1.5_d);
  EXPECT_EQ(p.cs_wbdj_bl, 1.1_d);
  EXPECT_EQ(p.cs_cbjs, 1000.0_d);
  EXPECT_EQ(p.cs_jdmr, "KHMC");
  EXPECT_EQ(p.cs_jdmr_bmmc, "PJMC");
  EXPECT_EQ(p.cs_ck_search, "ZJ");
  EXPECT_EQ(p.cs_qt_dyys, QString::fromUtf8("连续打印"));
  EXPECT_EQ(p.cs_mr_dyys, QString::fromUtf8("pos58小票打印"));
  EXPECT_EQ(p.cs_print_bt, 15);
  EXPECT_EQ(p.cs_print_tz, 15);
  EXPECT_EQ(p.cs_print_cz, 25);
  EXPECT_EQ(p.cs_print_hb, QString::fromUtf8("否"));
  EXPECT_EQ(p.cs_cqjzrq, today);
  EXPECT_EQ(p.cs_kcjcrq, today);
  EXPECT_EQ(p.cs_rkppbz_nock, p.cs_rkppbz);  // the default ends in "a.ck=b.ck" without "and"
  // Numbering mode stays unset, so the period is not set either.
  EXPECT_EQ(p.cs_qt_dh, "");
  EXPECT_EQ(p.BillPeriod, "");
  EXPECT_EQ(p.cs_glfbl, "0");
  EXPECT_EQ(p.cs_sjbl, "0");
  EXPECT_EQ(p.cs_gsmc, "kept");        // no CompanyInfo row: untouched
  EXPECT_EQ(p.cs_jcd_scfj, "kept");    // no RepairParameterPrint row: untouched
  EXPECT_EQ(p.cs_dz_sswr, "0");
  EXPECT_EQ(p.MsgTitle, QString::fromUtf8("Sorvane软件"));
  EXPECT_EQ(p.PrefixWGJ, "WGJ");
  EXPECT_EQ(p.HostId, "1");
  // No print.ini was written, so this is the default port.
  EXPECT_EQ(p.PosPrinterPort, "LPT1");
}

TEST_P(ParamsTest, NewestRowsWin) {
  // These rows are added to those the account set may already have, and being newer they must win.
  conn_->Exec("insert into ParameterPrice (qt_dh, bf_path, kcjcrq, rkppbz, xs_xsdja, print_bt) values "
              "('2', '/srv/backup', '2015-11-31', 'a.pjbm=b.pjbm and a.ck=b.ck and  1=1', '0.9', '20')");
  conn_->Exec("insert into RepairParameterPrint (jcd_scfj, pos_top, jf_je, dz_sswr) values ('1', '7', '2.5', '1')");
  conn_->Exec("insert into CompanyInfo (gsmc, bz6) values ('新公司', 'r6')");
  conn_->Exec("insert into DataDictionaryRepair (lb, mc, sl) values (:lb, 'x', '9')", {{"lb", "管理费比例"}});
  const QDate before = QDate::currentDate();
  Refresh();
  const QDate after = QDate::currentDate();
  const auto& p = Params();
  const QDate d = p.BillPeriod == after.toString("yyyyMM") ? after : before;  // the day the refresh saw
  EXPECT_EQ(p.cs_qt_dh, "2");
  EXPECT_EQ(p.BillPeriod, d.toString("yyyyMM"));
  EXPECT_EQ(p.cs_bf_path, "/srv/backup");
  EXPECT_EQ(p.cs_kcjcrq, d.toString("yyyy-MM-") + "31");  // the stored day, even past the month's end
  // What is cut out is "a.ck=b.ck and", with the "and" after it. The one space before it and the
  // two after it remain, hence three before 1=1.
  EXPECT_EQ(p.cs_rkppbz_nock, "a.pjbm=b.pjbm and   1=1");
  EXPECT_EQ(p.cs_xs_xsdja, 0.9_d);
  EXPECT_EQ(p.cs_xs_xsdja_2, 0.9_d);
  EXPECT_EQ(p.cs_print_bt, 20);
  EXPECT_EQ(p.cs_jcd_scfj, "1");
  EXPECT_EQ(p.cs_pos_top, 7);
  EXPECT_EQ(p.cs_jf_je, 2.5_d);
  EXPECT_EQ(p.cs_dz_sswr, "1");
  EXPECT_EQ(p.cs_gsmc, QString::fromUtf8("新公司"));
  EXPECT_EQ(p.cs_bz6, "r6");
  EXPECT_EQ(p.cs_glfbl, "0");  // the oldest row of the category wins

  // Modes: "1" day, "3" year, "4" empty; another value keeps the last period.
  const std::pair<const char*, QString> modes[] = {
      {"1", d.toString("yyyyMMdd")}, {"3", d.toString("yyyy")}, {"4", ""}, {"5", ""}, {"1", d.toString("yyyyMMdd")}, {"x", d.toString("yyyyMMdd")}};
  // The order matters, as each mode starts from the period the last one left. The second "1" puts
  // a day there, so that "x" can show that it is kept; after "4" an emptied period and a kept one
  // would look the same.
  for (const auto& [mode, period] : modes) {
    conn_->Exec("update ParameterPrice set qt_dh = :m", {{"m", mode}});
    Refresh();
    EXPECT_EQ(Params().BillPeriod, period) << mode;
  }
}

TEST_P(ParamsTest, EmptyBackupFolderAndPrinterPortFile) {
  conn_->Exec("update ParameterPrice set bf_path = ''");
  // The length is given because the bytes contain a zero: 6 up to the line break, the zero itself
  // and 4 after it make 11. The port is read up to the zero, line break included.
  WritePrintIni(QByteArray("COM1\r\n\0junk", 11));
  Refresh();
  EXPECT_EQ(Params().cs_bf_path, dealer::DefaultBackupFolder());
  EXPECT_EQ(Params().PosPrinterPort, "COM1\r\n");
}

TEST_P(ParamsTest, AStoredTextThatIsNoNumberStopsTheRefresh) {
  // print_bt must be a number, so 'big' fails the refresh. Mode '3' would have set the year as
  // period, which makes the empty period below proof that this step was not reached.
  conn_->Exec("update ParameterPrice set print_bt = 'big', qt_dh = '3'");
  dealer::MutableParams().cs_qt_dh = "1";
  // A failed refresh is not rolled back: what was set before the error stays, what comes after
  // keeps its old value.
  EXPECT_THROW(Refresh(), vcl::DbError);
  EXPECT_EQ(Params().MsgTitle, QString::fromUtf8("Sorvane软件"));  // set before the failing step
  EXPECT_EQ(Params().BillPeriod, "");                               // after it: untouched
}

INSTANTIATE_TEST_SUITE_P(Engines, ParamsTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
