// Renaming a customer or a supplier in its file: its open bills, settlements, month balances
// and repair orders follow it to the new name, on one station and with another station
// writing for the old name at the same time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "dealer/cwgl/forms.h"
#include "dealer/cwgl/opening.h"
#include "dealer/cwgl/settlement.h"
#include "dealer/cwgl/summary.h"
#include "dealer/function_unit.h"
#include "dealer/khgl/forms.h"
#include "dealer/khgl/partners.h"
#include "dealer/testing/module_fixture.h"
#include "stations.h"
#include "vcl/testing/click.h"

namespace dealer::cwgl {
namespace {

using khgl::PartnerKind;

class PartnerRenameTest : public testing::ModuleTest {
 protected:
  QString One(const QString& sql, const vcl::Params& p = {}) { return conn().Scalar(sql, p).toString(); }

  // The partner `oldName` of the file, opened from the list with F3 and renamed to `newName`
  // typed over the name, saved with F1. The messages the entry showed.
  QStringList RenameInFile(PartnerKind kind, const QString& oldName, const QString& newName,
                           const std::function<void()>& beforeSave = {}) {
    khgl::PartnerListForm list(kind);
    list.show();
    list.khmc->setText(oldName);
    QTest::keyClick(list.khmc, Qt::Key_F1);
    EXPECT_EQ(list.Query_khda.RecordCount(), 1);
    QStringList shown;
    bool opened = false;
    QTimer::singleShot(0, [&] {
      auto* entry = qobject_cast<khgl::PartnerEntryForm*>(QApplication::activeModalWidget());
      if (!entry) return;
      opened = true;
      TypeOver(entry->edits["khmc"], newName);
      if (beforeSave) beforeSave();
      vcl::ScopedMessageAnswers answers;
      QTest::keyClick(entry->edits["khmc"], Qt::Key_F1);
      shown = answers.Texts();
      if (entry->isVisible()) entry->reject();
    });
    list.GridEh_khda->setFocus();
    QTest::keyClick(list.GridEh_khda, Qt::Key_F3);
    EXPECT_TRUE(opened) << "F3 opened no entry";
    return shown;
  }

  // The bills the ledger window lists for the partner typed into its party box.
  static QStringList Listed(Ledger ledger, const QString& party) {
    LedgerForm f(ledger);
    f.show();
    vcl::testing::Click(f.R_jq);
    f.party->setText(party);
    QTest::keyClick(f.focusWidget(), Qt::Key_F1);
    QStringList out;
    for (int i = 0; i < f.Query_ckjk.RecordCount(); ++i)
      out << f.Query_ckjk.Value(i, f.Query_ckjk.FieldIndex("car_code")).toString();
    return out;
  }

  // The month summary of one partner: brought forward, billed, settled, owed at the end.
  QString Summary(Ledger ledger, const QString& party) {
    const SummarySql s = BuildSummaryQuery(ledger, {"2011-01", party, true, false});
    QStringList out;
    for (const QStringList& row : conn().TextRows(s.sql, s.params)) {
      QStringList money;
      for (int i = 1; i <= 4; ++i) money << Decimal::Parse(row.value(i).toStdString()).value_or(Decimal()).ToString(2);
      out << row.value(0) + ": " + money.join(" ");
    }
    return out.join("; ");
  }

  // A customer with a sales bill and a repair order partly paid, each settlement with its
  // detail, December's balances carried forward, and a deposit topped up in the file.
  void AddCustomerAccount(const QString& name) {
    khgl::InsertPartner(conn(), PartnerKind::Customer, {{"khmc", name}});
    for (const char* sql : {
             "insert into Sales (car_code, car_bs, khmc, xsrq, C_xsje, C_jkje, C_yfje, C_ysje, C_sq) "
             "values ('XS-20110103-001', '2', :n, '2011-01-03', 100, 100, 100, 30, 70)",
             "insert into SalesList (car_code, khmc_mx) values ('XS-20110103-001', :n)",
             "insert into Sale_M_History (billcode, car_code, khmc, C_bcjk_hj, jkrq) "
             "values ('XYS-20110104-001', 'XS-20110103-001', :n, 30, '2011-01-04 ')",
             "insert into Sale_M_History_Mx (glid, car_code, khmc, je, rq) values "
             "((select max(id) from Sale_M_History), 'XS-20110103-001', :n, 30, '2011-01-04')",
             "insert into Sale_M_History_Balance (rq, khmc, je) values ('2010-12', :n, 40)",
             "insert into RepairCustomer (cphm, khmc) values ('京A1', :n)",
             "insert into Repair (car_code, car_bs, khmc, cphm, wgrq, W_yfje, W_sfje, W_sqje) "
             "values ('WX-20110103-001', '2', :n, '京A1', '2011-01-03', 200, 50, 150)",
             "insert into Repair_M_History (billcode, car_code, khmc, cphm, C_bcjk_hj, jkrq) "
             "values ('WYS-20110104-001', 'WX-20110103-001', :n, '京A1', 50, '2011-01-04 ')",
             "insert into Repair_M_History_Mx (glid, car_code, khmc, cphm, je, rq) values "
             "((select max(id) from Repair_M_History), 'WX-20110103-001', :n, '京A1', 50, '2011-01-04')",
             "insert into Repair_M_History_Balance (rq, khmc, je) values ('2010-12', :n, 10)",
             "insert into Customer_Money (khmc, rq, je) values (:n, '2011-01-02', 25)"})
      conn().Exec(sql, {{"n", name}});
  }
  // Rows of the customer's tables that still name `name`.
  int CustomerRowsNaming(const QString& name) {
    int n = 0;
    for (const char* sql :
         {"select count(*) from Sales where khmc = :n", "select count(*) from SalesList where khmc_mx = :n",
          "select count(*) from Sale_M_History where khmc = :n", "select count(*) from Sale_M_History_Mx where khmc = :n",
          "select count(*) from Sale_M_History_Balance where khmc = :n", "select count(*) from RepairCustomer where khmc = :n",
          "select count(*) from Repair where khmc = :n", "select count(*) from Repair_M_History where khmc = :n",
          "select count(*) from Repair_M_History_Mx where khmc = :n",
          "select count(*) from Repair_M_History_Balance where khmc = :n",
          "select count(*) from Customer_Money where khmc = :n"})
      n += conn().Scalar(sql, {{"n", name}}).toInt();
    return n;
  }
};

TEST_P(PartnerRenameTest, ACustomerKeepsItsDebtsAndRepairsUnderTheNewName) {
  AddCustomerAccount("甲方");
  ASSERT_EQ(Summary(Ledger::Sales, "甲方"), "甲方: 40.00 100.00 30.00 110.00");
  ASSERT_EQ(Summary(Ledger::Repair, "甲方"), "甲方: 10.00 200.00 50.00 160.00");

  EXPECT_EQ(RenameInFile(PartnerKind::Customer, "甲方", "Jiafang"), QStringList{});

  EXPECT_EQ(Listed(Ledger::Sales, "Jiafang"), QStringList{"XS-20110103-001"});
  EXPECT_EQ(Listed(Ledger::Repair, "Jiafang"), QStringList{"WX-20110103-001"});
  EXPECT_EQ(Summary(Ledger::Sales, "Jiafang"), "Jiafang: 40.00 100.00 30.00 110.00");
  EXPECT_EQ(Summary(Ledger::Repair, "Jiafang"), "Jiafang: 10.00 200.00 50.00 160.00");
  EXPECT_EQ(Listed(Ledger::Sales, "甲方"), QStringList{});
  EXPECT_EQ(CustomerRowsNaming("甲方"), 0);
}

TEST_P(PartnerRenameTest, ASupplierKeepsItsPayablesUnderTheNewName) {
  khgl::InsertPartner(conn(), PartnerKind::Supplier, {{"khmc", "乙厂"}});
  conn().Exec("insert into Storage (car_code, car_bs, gys, rkrq, C_pjje, C_yfje, C_ysje, C_qk) "
              "values ('RK-20110103-001', '2', '乙厂', '2011-01-03', 300, 300, 100, 200)");
  conn().Exec("insert into Storage_M_History (billcode, car_code, gys, C_bcjk_hj, jkrq) "
              "values ('RYF-20110104-001', 'RK-20110103-001', '乙厂', 100, '2011-01-04 ')");
  conn().Exec("insert into Storage_M_History_Mx (glid, car_code, gys, je, rq) values "
              "((select max(id) from Storage_M_History), 'RK-20110103-001', '乙厂', 100, '2011-01-04')");
  conn().Exec("insert into Storage_M_History_Balance (rq, gys, je) values ('2010-12', '乙厂', 20)");

  EXPECT_EQ(RenameInFile(PartnerKind::Supplier, "乙厂", "Yichang"), QStringList{});

  EXPECT_EQ(Listed(Ledger::Payables, "Yichang"), QStringList{"RK-20110103-001"});
  EXPECT_EQ(Summary(Ledger::Payables, "Yichang"), "Yichang: 20.00 300.00 100.00 220.00");
  EXPECT_EQ(One("select gys || '|' || gys_jm from Storage_M_History_Mx"), "Yichang|" + GetPinyinInitials("Yichang"));
  for (const char* table : {"Storage", "Storage_M_History", "Storage_M_History_Mx", "Storage_M_History_Balance"})
    EXPECT_EQ(conn().Scalar(QString("select count(*) from %1 where gys = '乙厂'").arg(table)).toInt(), 0) << table;
}

// Two stations rename two customers onto one new name at once: each entry found the name
// free, and one of them is refused.
TEST_P(PartnerRenameTest, TwoRenamesOntoOneNameAtOnceLeaveOneCustomerOfIt) {
  const qlonglong a = khgl::InsertPartner(conn(), PartnerKind::Customer, {{"khmc", "甲方"}});
  const qlonglong b = khgl::InsertPartner(conn(), PartnerKind::Customer, {{"khmc", "乙方"}});
  bool renamed[2] = {};
  const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
    renamed[s] = khgl::UpdatePartner(own, PartnerKind::Customer, QString::number(s == 0 ? a : b),
                                     {{"khmc", "Jiafang"}}, s == 0 ? "甲方" : "乙方");
  });
  EXPECT_EQ(failures, (std::vector<std::string>{"", ""}));
  EXPECT_NE(renamed[0], renamed[1]);
  EXPECT_EQ(One("select count(*) from Customer where khmc = 'Jiafang'"), "1");
}

// A settle window listed the bill under the old name; the customer is renamed before it
// saves. The settlement would name a partner the bill no longer has: refused whole, and the
// ledger is listed again. Both orders, at once on two stations.
TEST_P(PartnerRenameTest, ASettlementFromBeforeTheRenameNeverNamesTheOldPartner) {
  AddCustomerAccount("甲方");
  const qlonglong id = conn().Scalar("select id from Customer").toLongLong();
  SettleInput in;
  in.partyName = "甲方";
  in.bills = {"XS-20110103-001"};
  in.D = 70;
  in.P = 70;
  in.date = "2011-01-05";
  in.method = "现金";
  in.period = "20110105";
  SettleResult settled;
  const auto failures = vcl::testing::RunTwoStations(
      *db_, GetParam(),
      [&](vcl::Connection& own) {
        ASSERT_TRUE(khgl::UpdatePartner(own, PartnerKind::Customer, QString::number(id), {{"khmc", "Jiafang"}}, "甲方"));
      },
      [&](vcl::Connection& own) { settled = Settle(own, in); });
  EXPECT_EQ(failures, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(CustomerRowsNaming("甲方"), 0);
  if (settled.headId != 0) {
    EXPECT_EQ(Decimal::FromVariant(conn().Scalar("select C_sq from Sales")), Decimal(0));
  } else {
    EXPECT_TRUE(settled.changed);
    EXPECT_EQ(Decimal::FromVariant(conn().Scalar("select C_sq from Sales")), Decimal(70));
  }

  // The stale window saving after the rename, one station after the other.
  const SettleResult late = Settle(conn(), in);
  EXPECT_EQ(late.headId, 0);
  EXPECT_EQ(conn().Scalar("select count(*) from Sale_M_History where khmc = '甲方'").toInt(), 0);
}

// An opening debt written for the old name just before the rename (it held the bills' table
// first) is carried with the rest.
TEST_P(PartnerRenameTest, AnOpeningDebtWrittenJustBeforeTheRenameIsCarried) {
  if (GetParam() != vcl::Engine::PostgreSQL) GTEST_SKIP() << "SQLite runs one writer at a time";
  AddCustomerAccount("甲方");
  const qlonglong id = conn().Scalar("select id from Customer").toLongLong();
  OpeningEntry e;
  e.party = "甲方";
  e.amount = 500;
  e.date = "2011-01-02";
  const auto failures = vcl::testing::RunStationsMeetingAt(
      *db_, "Sales", [&](vcl::Connection& own) { SaveOpeningEntry(own, Ledger::Sales, e); },
      [&](vcl::Connection& own) {
        khgl::UpdatePartner(own, PartnerKind::Customer, QString::number(id), {{"khmc", "Jiafang"}}, "甲方");
      });
  EXPECT_EQ(failures, (std::vector<std::string>{"", "", ""}));
  EXPECT_EQ(CustomerRowsNaming("甲方"), 0);
  EXPECT_EQ(Listed(Ledger::Sales, "Jiafang").size(), 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, PartnerRenameTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::cwgl
