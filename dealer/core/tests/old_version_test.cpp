// Importing an old-version fixture database on both engines.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "dealer/testing/core_fixture.h"
#include "dealer/old_version.h"
#include "vcl/dialect.h"
#include "vcl/testing/pg_cluster.h"

using namespace dealer;

// Works with two databases: conn_ is the target account set of the base class, and src_ reaches
// old_, which plays the earlier version. The source tables keep everything but id as text, so the
// target gets its quantities and prices from strings.
class OldVersionTest : public dealer::testing::AccountSetTest {
 protected:
  void SetUp() override {
    AccountSetTest::SetUp();
    // Created on the same engine as the target, so an import runs within one engine and never
    // across two.
    old_ = std::make_unique<vcl::testing::TestDatabase>(GetParam(), "rivaradod");
    src_.Open(old_->Params());
    // Rows are chosen for the cases below. Stock inserts id 2 before id 1, so that order of
    // insertion and order of id differ. Storage has one bill with 0 paid and one with 60. The
    // second repair line has a name of ten characters, too long for the limit of five that a test
    // sets up.
    src_.ExecScript(
        "create table Stock (id integer, pjbm text, pjmc text, pjmc_jm text, pjfl text, cx text, cx_jm text, "
        "cd text, dw text, ck text, hw text, sl text, jhdj text, ycdj text, xsdj text, pfdj text, dbdj text, "
        "wbdj text, kcsx text, kcxx text, oper_name text, oper_time text);"
        "insert into Stock values (2, 'B', '滤芯', 'LX', '', '', '', '', '个', '', '', '3', '5.5', '', '8', '', '', '', "
        "'50', '1', 'old', '2019-01-01 08:00:00');"
        "insert into Stock values (1, 'A', '机油', 'JY', '', '', '', '', '桶', '', '', '10', '30', '', '45', '', '', '', "
        "'50', '1', 'old', '2019-01-01 08:00:00');"
        "create table Storage (id integer, kvzcode text, kvzdate text, gysmc text, gysmc_jm text, fkfs text, "
        "fplx text, zdy text, pjje text, yfje text, yifuje text, sqje text, djbz text, oper_name text, oper_time text);"
        "insert into Storage values (1, 'RK-1', '2019-02-01', '供应商', 'GYS', '现金', '', '', '100', '100', '0', "
        "'100', '', 'old', '');"
        "insert into Storage values (2, 'RK-2', '2019-02-02', '供应商', 'GYS', '现金', '', '', '100', '100', '60', "
        "'40', '', 'old', '');"
        "create table RepairSalesList (id integer, kvzcode text, cphm text, pjbm text, pjmc text, pjmc_jm text, "
        "cx text, cd text, dw text, sl text, jhdj text, xsdj text, ck text, hw text, oper_name text, oper_time text);"
        "insert into RepairSalesList values (1, 'WX-1', '京A1', 'A', '机油', '', '', '', '', '1', '30', '45', '', '', "
        "'old', '');"
        "insert into RepairSalesList values (2, 'WX-1', '京A1', 'B', '这个名字太长了不能要', '', '', '', '', '1', '5', "
        "'8', '', '', 'old', '')");
  }
  // The connection is closed before its database goes away, and the base class, which owns the
  // target, comes last.
  void TearDown() override {
    src_.Close();
    old_.reset();
    AccountSetTest::TearDown();
  }
  // Asks the target only; the source is never counted.
  int Count(const QString& sql) { return conn_->Scalar(sql).toInt(); }
  // Declared before src_, so that the connection is also destroyed before the database, members
  // going in reverse order.
  std::unique_ptr<vcl::testing::TestDatabase> old_;
  vcl::Connection src_;
};

TEST_P(OldVersionTest, StockIsReplacedByThePreviousVersionsRowsInTheirOrder) {
  conn_->Exec("insert into Stock (pjbm, pjmc) values ('NOW', '现有')");
  // The second run shows that the import replaces: if it added rows, the count below would be 4.
  // The row 'NOW' has to vanish in the first run.
  for (int run = 0; run < 2; ++run) {
    OldImportResult r = ImportOldVersion(src_, *conn_, OldImport::Stock);
    EXPECT_EQ(r.copied, 2);
  }
  EXPECT_EQ(Count("select count(*) from Stock"), 2);
  // A has id 1 in the source but was inserted second, so finding it at the lowest new id shows
  // that the copy follows the old ids. Limit writes the row limit in the engine's own syntax.
  EXPECT_EQ(conn_->Scalar(conn_->dialect().Limit("select pjbm from Stock order by id", 1)).toString(), "A");
  // Some columns change their name on the way: sl '10' arrives as rksl, xsdj '45' as lsdj and
  // oper_name as car_name.
  EXPECT_EQ(Count("select count(*) from Stock where pjbm = 'A' and rksl = 10 and lsdj = 45 and car_name = 'old'"), 1);
}

TEST_P(OldVersionTest, AMissingSourceTableOrAFailingInsertLeavesTheTargetAsItWas) {
  conn_->Exec("insert into Customer (khmc) values ('现有客户')");
  // The source has no Customer table. The error must not cost the target its own rows, even though
  // a successful import replaces them.
  EXPECT_THROW(ImportOldVersion(src_, *conn_, OldImport::Customers), vcl::DbError);
  EXPECT_EQ(Count("select count(*) from Customer where khmc = '现有客户'"), 1);
  // Receiving lines stop at a failing insert: nothing of the copy stays.
  src_.ExecScript("create table StorageList (id integer, kvzcode text, kvzdate text, pjbm text, pjmc text, "
                  "pjmc_jm text, pjfl text, cx text, cx_jm text, cd text, dw text, ck text, hw text, ycbm text, "
                  "sl text, jhdj text, ycdj text, xsdj text, pfdj text, dbdj text, wbdj text, oper_name text);"
                  "insert into StorageList values (1, 'RK-1', '', 'A', 'a', '', '', '', '', '', '', '', '', '', "
                  "'1', '1', '', '1', '', '', '', 'old');"
                  "insert into StorageList values (2, 'RK-1', '', 'B', 'b', '', '', '', '', '', '', '', '', '', "
                  "'x', '1', '', '1', '', '', '', 'old')");
  // This row shows whether the emptying of the target is undone along with the copy.
  conn_->Exec("insert into StorageList (car_code) values ('KEEP')");
  if (GetParam() == vcl::Engine::PostgreSQL) {
    EXPECT_THROW(ImportOldVersion(src_, *conn_, OldImport::ReceivingLines), vcl::DbError);  // 'x' is no number
  } else {
    // SQLite would store the text 'x' even in a numeric column, so a trigger on the target makes
    // row B fail instead.
    conn_->Exec("create trigger no_b before insert on StorageList when new.pjbm = 'B' begin select raise(abort, 'no'); end");
  }
  if (GetParam() == vcl::Engine::SQLite) {
    EXPECT_THROW(ImportOldVersion(src_, *conn_, OldImport::ReceivingLines), vcl::DbError);
  }
  // One row means that both halves were undone: A, which is valid by itself, is not there, and
  // KEEP is back or was never removed.
  EXPECT_EQ(Count("select count(*) from StorageList"), 1);
  EXPECT_EQ(Count("select count(*) from StorageList where car_code = 'KEEP'"), 1);
}

// Repair lines treat a bad row differently from receiving lines: it is counted as skipped and the
// others are still copied.
TEST_P(OldVersionTest, RepairLinesSkipFailingRowsAndPaymentsOnlyForPaidBills) {
  // Limits names to five characters in the target: 机油 with two passes, the other name with ten is
  // refused. In PostgreSQL "not valid" spares the rows already there from the check, while new
  // rows are still held to it.
  conn_->Exec(GetParam() == vcl::Engine::SQLite
                  ? "create trigger short before insert on RepairSalesList when length(new.pjmc) > 5 "
                    "begin select raise(abort, 'too long'); end"
                  : "alter table RepairSalesList add constraint short check (length(pjmc) <= 5) not valid");
  OldImportResult r = ImportOldVersion(src_, *conn_, OldImport::RepairMaterials);
  EXPECT_EQ(r.copied, 1);
  EXPECT_EQ(r.skipped, 1);
  // car_bs and splb have no column in the source, so the import itself supplies them; kddj takes
  // the old xsdj of 45.
  EXPECT_EQ(Count("select count(*) from RepairSalesList where car_bs = '2' and splb = '客户结算' and kddj = 45"), 1);

  // Payments come from the bills in the source's Storage table, by the amount in yifuje. RK-1 has
  // 0 there and yields no payment, RK-2 yields one of 60.
  r = ImportOldVersion(src_, *conn_, OldImport::ReceivingPayments);
  EXPECT_EQ(r.copied, 1);
  EXPECT_EQ(Count("select count(*) from Storage_M_History where car_code = 'RK-2' and C_bcjk_hj = 60"), 1);
}

TEST_P(OldVersionTest, IncomeRecordsRebuildTheirCategoriesAndRepairItemsKeepTheDateOfTheirTime) {
  // A category entered by hand in the target, which the import must clear away when it rebuilds
  // the list.
  conn_->Exec("insert into DataDictionary (lb, mc) values ('其他收入类别', '手工类别')");
  src_.ExecScript("create table IncomeExpend (id integer, lb text, xmmc text, xmmc_jm text, srje text, zcje text, "
                  "rq text, jsr text, zffs text, bz text, oper_name text, oper_time text);"
                  "insert into IncomeExpend values (1, '收入', '废品', 'FP', '10', '0', '2019-01-01', '', '', '', 'o', '');"
                  "insert into IncomeExpend values (2, '收入', '废品', 'FP', '5', '0', '2019-01-02', '', '', '', 'o', '');"
                  "insert into IncomeExpend values (3, '支出', '水电', 'SD', '0', '7', '2019-01-03', '', '', '', 'o', '');"
                  "create table RepairItemList (id integer, kvzcode text, cphm text, wgsj text, xmbh text, xmmc text, "
                  "xmmc_jm text, je text, oper_name text, oper_time text);"
                  "insert into RepairItemList values (1, 'WX-1', '京A1', '2019-03-04 10:11:12', 'X1', '保养', 'BY', "
                  "'120', 'o', '')");
  EXPECT_EQ(ImportOldVersion(src_, *conn_, OldImport::IncomeExpense).copied, 3);
  // Two income records share 废品, yet one row is expected: the categories are made without
  // duplicates, and 手工类别 is gone. With either left in, the count would be 2.
  EXPECT_EQ(Count("select count(*) from DataDictionary where lb = '其他收入类别'"), 1);
  EXPECT_EQ(Count("select count(*) from DataDictionary where lb = '其他收入类别' and mc = '废品'"), 1);
  // The lb of the record decides the category list: 收入 goes to 其他收入类别 and 支出 to 其他支出类别.
  EXPECT_EQ(Count("select count(*) from DataDictionary where lb = '其他支出类别' and mc = '水电'"), 1);
  EXPECT_EQ(ImportOldVersion(src_, *conn_, OldImport::RepairItems).copied, 1);
  // wgrq keeps only the date part of wgsj, je becomes bzgs_dj, and splb_bs is filled by the
  // import, as the source has no such column.
  EXPECT_EQ(Count("select count(*) from RepairItemList where wgrq = '2019-03-04' and bzgs_dj = 120 and splb_bs = '●'"), 1);
}

TEST(OldVersionSettingsTest, ReadsItsOwnSectionWithAProtectedPassword) {
  QTemporaryDir dir;
  const QString ini = dir.filePath("KVZDBConnect.ini");
  // The file does not exist yet, so this first read shows the defaults.
  OldVersionSettings s = OldVersionSettings::Read(ini, dir.path());
  EXPECT_EQ(s.database, "rivaradod");
  EXPECT_EQ(s.connection.UserName, "sa");
  QFile f(ini);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The password is written in its protected form; Read has to give it back in plain text, as the
  // last checks show.
  f.write(("[OLDDATA]\nEngine=PostgreSQL\nServerName=db.local\nUserName=old\nDatabase=olddb\nPassword=" +
           ProtectPassword("s3cret") + "\n")
              .toUtf8());
  // QFile buffers what is written, so the file is closed before it is read again.
  f.close();
  s = OldVersionSettings::Read(ini, dir.path());
  EXPECT_EQ(s.database, "olddb");
  EXPECT_EQ(s.connection.Password, "s3cret");
  EXPECT_EQ(s.Params().engine, vcl::Engine::PostgreSQL);
}

// Only the database cases run per engine; the settings test is a plain TEST and runs once.
INSTANTIATE_TEST_SUITE_P(Engines, OldVersionTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);
