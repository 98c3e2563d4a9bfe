// Schema versions: a set of an earlier build upgraded in place with its rows, a set newer
// than the program refused, each step in one transaction, two stations at once.
#include <gtest/gtest.h>

#include <atomic>

#include "before_versions.h"
#include "dealer/schema.h"
#include "dealer/schema_version.h"
#include "vcl/data.h"
#include "vcl/dialect.h"
#include "vcl/testing/pg_cluster.h"
#include "vcl/testing/stations.h"

namespace {

using namespace dealer::schema;
using vcl::testing::EngineTest;

class SchemaVersionTest : public EngineTest {
 protected:
  QString Text(const QString& sql) { return conn_->Scalar(sql).toString(); }
  QStringList Columns(vcl::Connection& c, const QString& table) {
    QStringList out;
    const QString sql = c.engine() == vcl::Engine::PostgreSQL
                            ? "select column_name from information_schema.columns where table_schema = "
                              "current_schema() and table_name = :t order by column_name"
                            : "select lower(name) from pragma_table_info(:t) order by 1";
    for (const QStringList& row : c.TextRows(sql, {{"t", table.toLower()}})) out << row.value(0);
    return out;
  }
  QStringList Indexes(vcl::Connection& c) {
    const QString sql = c.engine() == vcl::Engine::PostgreSQL
                            ? "select indexname from pg_indexes where schemaname = current_schema() order by 1"
                            : "select lower(name) from sqlite_master where type = 'index' and sql is not null order by 1";
    QStringList out;
    for (const QStringList& row : c.TextRows(sql)) out << row.value(0).toLower();
    return out;
  }
  QStringList Tables(vcl::Connection& c) {
    QStringList out;
    for (const QStringList& row : c.TextRows(vcl::Dialect(c.engine()).ListTables())) out << row.value(0).toLower();
    out.sort();
    return out;
  }
};

TEST_P(SchemaVersionTest, ASetOfAnEarlierBuildIsUpgradedWithAllItsRows) {
  dealer::schema::testing::LoadSetBeforeVersions(*conn_);
  ASSERT_EQ(StoredSchemaVersion(*conn_), 0);
  int backups = 0;
  EXPECT_EQ(UpgradeAccountSet(*conn_,
                              [&] {
                                ++backups;
                                EXPECT_EQ(StoredSchemaVersion(*conn_), 0) << "the backup comes before any change";
                              }),
            0);
  EXPECT_EQ(backups, 1);
  EXPECT_EQ(StoredSchemaVersion(*conn_), ProgramSchemaVersion());

  // The rows are all there, as they were.
  EXPECT_EQ(Text("select MC || '|' || MM || '|' || CJGLY_BS || '|' || QX from TableUsers"), "admin|secret|*Y*|*qx1@");
  EXPECT_EQ(Text("select lsdj_bl || '|' || kcjcrq from ParameterPrice"), "1.6|2024-01-01");
  EXPECT_EQ(conn_->TextRows("select ryxm, ryxm_jm, bz, rybm, lb from RepairMember order by id"),
            (QVector<QStringList>{{"王师傅", "WSF", "机修", "", ""}, {"李师傅", "LSF", "", "", ""}}));
  EXPECT_EQ(conn_->Scalar("select count(*) from Repair").toInt(), 3);
  EXPECT_EQ(conn_->Scalar("select count(*) from Repair where car_code = 'WX-20240301-001' and W_yfje = 150.25 and "
                          "W_sfje = 50 and W_sqje = 100.25 and khmc = '张三'").toInt(), 1);
  // The reminder marks: the empty ones read as running, a stop kept.
  EXPECT_EQ(conn_->TextRows("select car_code, sfyy, hfyy from Repair order by car_code"),
            (QVector<QStringList>{{"WX-20240301-001", "0", "0"}, {"WX-20240302-001", "1", "1"},
                                  {"WX-20240303-001", "0", "0"}}));
  // A new order takes the marks the reminders read; the later columns have their defaults.
  conn_->Exec("insert into Repair (car_code, car_bs) values ('WX-NEW', '0')");
  EXPECT_EQ(Text("select sfyy || hfyy || jk_yesno || W_gstc from Repair where car_code = 'WX-NEW'").left(3), "000");
  // The view is the program's, with its computed totals over the old rows.
  EXPECT_EQ(conn_->Scalar("select count(*) from V_Repair where car_code = 'WX-20240301-001' and W_hjlr = 150.25").toInt(),
            1);
  // The archive copy takes the live table's columns: a row moves into it by select *.
  EXPECT_EQ(conn_->Scalar("select count(*) from Repair_bak where sfyy = '1'").toInt(), 1);
  conn_->Exec("insert into Repair_bak select * from Repair where car_code = 'WX-NEW'");

  // Every table and column of a set the program makes now.
  vcl::testing::TestDatabase freshDb(GetParam(), "fresh");
  vcl::Connection fresh;
  fresh.Open(freshDb.Params());
  SeedOptions o;
  o.wubi = false;
  CreateAccountSet(fresh, o, "*qx1@");
  EXPECT_EQ(Tables(*conn_), Tables(fresh));
  for (const QString& t : Tables(fresh)) EXPECT_EQ(Columns(*conn_, t), Columns(fresh, t)) << t.toStdString();
  fresh.Close();

  // Once upgraded, the set opens as it is.
  EXPECT_EQ(UpgradeAccountSet(*conn_, [&] { ++backups; }), ProgramSchemaVersion());
  EXPECT_EQ(backups, 1);
}

TEST_P(SchemaVersionTest, SetsTheProgramCannotOpenAreRefusedUntouched) {
  // A database that holds no account set.
  EXPECT_EQ(StoredSchemaVersion(*conn_), -1);
  EXPECT_THROW(UpgradeAccountSet(*conn_, {}), vcl::DbError);
  EXPECT_EQ(StoredSchemaVersion(*conn_), -1);

  // A new set carries the program's version and opens without a backup.
  SeedOptions o;
  o.wubi = false;
  CreateAccountSet(*conn_, o, "*qx1@");
  EXPECT_EQ(StoredSchemaVersion(*conn_), ProgramSchemaVersion());
  bool backedUp = false;
  UpgradeAccountSet(*conn_, [&] { backedUp = true; });
  EXPECT_FALSE(backedUp);

  // A set a newer program made: refused with its reason, nothing written, no backup.
  WriteSchemaVersion(*conn_, ProgramSchemaVersion() + 1);
  try {
    UpgradeAccountSet(*conn_, [&] { backedUp = true; });
    ADD_FAILURE() << "a newer set was opened";
  } catch (const vcl::DbError& e) {
    EXPECT_TRUE(e.Message().contains(QString::number(ProgramSchemaVersion() + 1)) && e.Message().contains("新版程序"))
        << e.Message().toStdString();
  }
  EXPECT_FALSE(backedUp);
  EXPECT_EQ(StoredSchemaVersion(*conn_), ProgramSchemaVersion() + 1);
}

TEST_P(SchemaVersionTest, AFailedBackupOrStepLeavesTheSetAtTheLastVersionReached) {
  dealer::schema::testing::LoadSetBeforeVersions(*conn_);
  EXPECT_THROW(UpgradeAccountSet(*conn_, [] { throw vcl::DbError("disk full"); }), vcl::DbError);
  EXPECT_EQ(StoredSchemaVersion(*conn_), 0);
  EXPECT_EQ(Columns(*conn_, "RepairMember").size(), 4u);

  // The second step's update of the repair orders fails: the first step stays, the second
  // leaves nothing behind, the column defaults included.
  if (GetParam() == vcl::Engine::PostgreSQL) {
    conn_->Exec("create function refuse() returns trigger language plpgsql as $$ begin raise exception 'refused'; end $$");
    conn_->Exec("create trigger refuse before update on Repair for each row execute function refuse()");
  } else {
    conn_->Exec("create trigger refuse before update on Repair begin select raise(abort, 'refused'); end");
  }
  try {
    UpgradeAccountSet(*conn_, {});
    ADD_FAILURE() << "the failing step passed";
  } catch (const vcl::DbError& e) {
    EXPECT_TRUE(e.Message().contains("refused")) << e.Message().toStdString();
  }
  EXPECT_EQ(StoredSchemaVersion(*conn_), 1);
  EXPECT_EQ(Columns(*conn_, "RepairMember").size(), 11u);
  conn_->Exec("insert into Repair (car_code) values ('WX-NEW')");
  EXPECT_EQ(conn_->TextRows("select sfyy, hfyy from Repair where car_code in ('WX-20240301-001', 'WX-NEW')"),
            (QVector<QStringList>{{"", ""}, {"", ""}}));

  conn_->Exec("drop trigger refuse" + QString(GetParam() == vcl::Engine::PostgreSQL ? " on Repair" : ""));
  EXPECT_EQ(UpgradeAccountSet(*conn_, {}), 1);
  EXPECT_EQ(StoredSchemaVersion(*conn_), ProgramSchemaVersion());
  EXPECT_EQ(Text("select sfyy || hfyy from Repair where car_code = 'WX-NEW'"), "00");
}

TEST_P(SchemaVersionTest, StationsOpeningOneOldSetAtOnceUpgradeItOnce) {
  dealer::schema::testing::LoadSetBeforeVersions(*conn_);
  conn_->Close();
  std::atomic<int> backups = 0;
  const auto failures = vcl::testing::RunStations(*db_, GetParam(), 4, [&](vcl::Connection& c, int) {
    UpgradeAccountSet(c, [&] { ++backups; });
    EXPECT_EQ(StoredSchemaVersion(c), ProgramSchemaVersion());
  });
  for (const std::string& f : failures) EXPECT_EQ(f, "");
  EXPECT_GE(backups.load(), 1);
  conn_->Open(db_->Params());
  EXPECT_EQ(conn_->Scalar("select count(*) from SchemaVersion").toInt(), 1);
  EXPECT_EQ(conn_->Scalar("select count(*) from Repair").toInt(), 3);
  EXPECT_EQ(Columns(*conn_, "RepairMember").size(), 11u);
}

TEST_P(SchemaVersionTest, ASetOfVersionThreeGainsThePartLookupIndexes) {
  SeedOptions o;
  o.wubi = false;
  CreateAccountSet(*conn_, o, "*qx1@");
  const QStringList made = Indexes(*conn_);
  EXPECT_EQ(made.contains("ix_stock_pjbm_c"), GetParam() == vcl::Engine::PostgreSQL);
  // As a set of version 3 stood: without the look-up's byte-wise indexes.
  for (const QString& index : made)
    if (index.endsWith("_c")) conn_->Exec("drop index " + index);
  conn_->Exec("delete from SchemaVersion");
  WriteSchemaVersion(*conn_, 3);
  EXPECT_EQ(UpgradeAccountSet(*conn_, {}), 3);
  EXPECT_EQ(StoredSchemaVersion(*conn_), ProgramSchemaVersion());
  EXPECT_EQ(Indexes(*conn_), made);
}

// Cancelling a sales settlement reads what it did to the stored deposit; a set of version 4
// had no place for it and would fail every cancel.
TEST_P(SchemaVersionTest, ASetOfVersionFourGainsTheSettlementsDepositChange) {
  SeedOptions o;
  o.wubi = false;
  CreateAccountSet(*conn_, o, "*qx1@");
  conn_->Exec("alter table Sale_M_History drop column yck_je");
  conn_->Exec("insert into Sale_M_History (billcode, khmc, C_bcjk_hj) values ('XYS-20240301-001', 'A', 100)");
  conn_->Exec("delete from SchemaVersion");
  WriteSchemaVersion(*conn_, 4);
  EXPECT_EQ(UpgradeAccountSet(*conn_, {}), 4);
  EXPECT_EQ(StoredSchemaVersion(*conn_), ProgramSchemaVersion());
  EXPECT_TRUE(Columns(*conn_, "Sale_M_History").contains("yck_je"));
  EXPECT_EQ(Text("select yck_je from Sale_M_History where billcode = 'XYS-20240301-001'").toDouble(), 0)
      << "a head written before changes no deposit when cancelled";
}

TEST_P(SchemaVersionTest, ASetOfVersionFiveGainsTheCustomerDepositMoney) {
  SeedOptions o;
  o.wubi = false;
  CreateAccountSet(*conn_, o, "*qx1@");
  conn_->Exec("drop table Customer_Money");
  conn_->Exec("delete from SchemaVersion");
  WriteSchemaVersion(*conn_, 5);
  EXPECT_EQ(UpgradeAccountSet(*conn_, {}), 5);
  EXPECT_EQ(StoredSchemaVersion(*conn_), ProgramSchemaVersion());
  conn_->Exec("insert into Customer_Money (khmc, rq, je) values ('A', '2024-03-01', 12.34)");
  EXPECT_EQ(Text("select count(*) from Customer_Money where khmc = 'A' and je = 12.34"), "1");
}

INSTANTIATE_TEST_SUITE_P(Engines, SchemaVersionTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
