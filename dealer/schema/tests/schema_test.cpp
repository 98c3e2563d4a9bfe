/*
 * Proves the schema by use: the tests build it through conn_, write rows, and check what the
 * database kept, derived or refused. The first test calls CreateAccountSet because it looks at the
 * seeded rows; the other database tests need just the tables and call ApplySchema. They run once
 * per engine, so their SQL has to suit both SQLite and PostgreSQL. The character table is checked
 * without a connection.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "dealer/schema.h"
#include "vcl/data.h"
#include "vcl/testing/pg_cluster.h"

namespace {

using vcl::testing::EngineTest;

// Adds nothing to the base fixture but a suite name to instantiate below. It makes no tables, so
// each test must build the schema before its first statement.
class SchemaTest : public EngineTest {};

TEST_P(SchemaTest, CreatesTablesAndSeedsOnce) {
  dealer::schema::SeedOptions o;
  // Already in its stored form: seeding writes it to MM unchanged, as the check on MM expects.
  o.adminPasswordStored = "stored-secret";
  // A fixed day, read back as kcjcrq below, keeps the result independent of the clock.
  o.today = "2026-03-04";
  dealer::schema::CreateAccountSet(*conn_, o, "*qx1@,*qx2@");
  // Applying again to an existing set adds nothing and seeds nothing.
  dealer::schema::CreateAccountSet(*conn_, o, "*qx1@,*qx2@");

  // One row after two calls shows the user was not seeded again. The query below has no where
  // clause and relies on this.
  EXPECT_EQ(conn_->Scalar("select count(*) from TableUsers").toInt(), 1);
  vcl::Query q(*conn_);
  q.SetSQL("select MC, MM, SYXT_YESNO, CJGLY_BS, QX from TableUsers");
  q.Open();
  EXPECT_EQ(q.FieldByName("MC").AsString(), "admin");
  EXPECT_EQ(q.FieldByName("MM").AsString(), "stored-secret");
  EXPECT_EQ(q.FieldByName("SYXT_YESNO").AsString(), "YES");
  EXPECT_EQ(q.FieldByName("CJGLY_BS").AsString(), "*Y*");
  EXPECT_EQ(q.FieldByName("QX").AsString(), "*qx1@,*qx2@");

  q.SetSQL("select * from ParameterPrice");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  // Values are compared as text, so a number must also read back in this form: 1.5, not 1.5000.
  const std::pair<const char*, const char*> defaults[] = {
      {"lsdj_bl", "1.5"}, {"rkbz", "FJJRK"}, {"jdmr", "KHMC"}, {"jdmr_bmmc", "PJMC"}, {"ck_search", "ZJ"},
      {"cbjbs", "0"}, {"cbjs", "1000"}, {"print_tz", "15"}, {"print_hb", "否"}, {"qt_dh", "1"},
      {"kcjcrq", "2026-03-04"}, {"bf_path", ""},
      {"rkppbz", "a.pjbm=b.pjbm and a.pjmc=b.pjmc and a.cx=b.cx and a.cd=b.cd and a.ck=b.ck"}};
  for (const auto& [col, value] : defaults) EXPECT_EQ(q.FieldByName(col).AsString(), QString::fromUtf8(value)) << col;

  EXPECT_EQ(conn_->Scalar("select count(*) from RepairParameterPrint").toInt(), 1);
  EXPECT_EQ(conn_->Scalar("select count(*) from CompanyInfo").toInt(), 1);
  EXPECT_EQ(conn_->Scalar("select sl from DataDictionaryRepair where lb = :lb", {{"lb", "管理费比例"}}).toString(), "0");
  EXPECT_EQ(conn_->Scalar("select count(*) from DataDictionary where lb = :lb", {{"lb", "结算方式"}}).toInt(), 5);  // 充值卡 too
  // The options leave wubi at its default, which fills this table.
  EXPECT_GT(conn_->Scalar("select count(*) from ChinaWbM").toInt(), 6000);
  EXPECT_EQ(conn_->Scalar("select CH_WBJM from ChinaWbM where CH_HZ = :c", {{"c", "工"}}).toString().left(1), "a");
}

TEST_P(SchemaTest, BillTablesTakeReservationRows) {
  dealer::schema::ApplySchema(*conn_);
  for (const char* t : {"Sales", "Storage", "Stocktaking", "Repair", "RepairSalesList_Take", "RepairItemList_Take"}) {
    // Names four columns only, so it passes only while every other column has a default or accepts
    // null.
    conn_->Exec(QStringLiteral("insert into %1 (car_code, car_bs, oper_name, oper_time) values ('X-1', '0', 'a', 'b')")
                    .arg(t));
    EXPECT_EQ(conn_->Scalar(QStringLiteral("select car_bs from %1 where car_code = 'X-1'").arg(t)).toString(), "0") << t;
  }
}

TEST_P(SchemaTest, DatabaseRefusesASecondBillOfOneNumber) {
  dealer::schema::ApplySchema(*conn_);
  struct Case { const char* table; const char* column; };
  const Case cases[] = {{"Sales", "car_code"}, {"Storage", "car_code"}, {"Repair", "car_code"},
                        {"Sales", "car_code_lsh"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.table) + "." + c.column);
    const QString insert = QStringLiteral("insert into %1 (%2) values (:v)").arg(c.table, c.column);
    conn_->Exec(insert, {{"v", "N-20260304-001"}});
    // No transaction is open here, so the inserts below still run after the refusal; inside one,
    // PostgreSQL would reject them until a rollback.
    EXPECT_THROW(conn_->Exec(insert, {{"v", "N-20260304-001"}}), vcl::DbError);
    // Rows without a number yet (the column's default) do not collide.
    conn_->Exec(QStringLiteral("insert into %1 (car_bs) values ('0')").arg(c.table));
    // The second row is the real check: a first one without a number has nothing to collide with.
    conn_->Exec(QStringLiteral("insert into %1 (car_bs) values ('0')").arg(c.table));
    // Sales comes up twice in the cases, and its second turn should start from an empty table.
    conn_->Exec(QStringLiteral("delete from %1").arg(c.table));
  }
}

TEST_P(SchemaTest, MemberCardNumbersAreRequiredAndUnique) {
  dealer::schema::ApplySchema(*conn_);
  conn_->Exec("insert into CustomerMember (up_dm, kh, card_kh) values ('Z1', 'K1', ''), ('Z2', 'K2', '')");
  const char* refused[] = {
      "insert into CustomerMember (up_dm, kh) values ('Z3', 'K1')",                   // card number taken
      "insert into CustomerMember (up_dm) values ('Z3')",                             // no card number
      "insert into CustomerMember (up_dm, kh) values ('Z3', '')",                     // empty card number
  };
  for (const char* sql : refused) EXPECT_THROW(conn_->Exec(sql), vcl::DbError) << sql;
  // The card serial is unique once recorded; members without a card share the empty one.
  conn_->Exec("update CustomerMember set card_kh = '0A1B2C3D' where kh = 'K1'");
  EXPECT_THROW(conn_->Exec("update CustomerMember set card_kh = '0A1B2C3D' where kh = 'K2'"), vcl::DbError);
  conn_->Exec("insert into CustomerMember (up_dm, kh) values ('Z3', 'K3')");
  // K1 now has a serial, K2 kept its empty one because its update was refused, and K3 took the
  // default: two are empty.
  EXPECT_EQ(conn_->Scalar("select count(*) from CustomerMember where card_kh = ''").toInt(), 2);
}

TEST_P(SchemaTest, AmountsAreExactToFourDecimals) {
  dealer::schema::ApplySchema(*conn_);
  // Unquoted names are folded to lower case in PostgreSQL's catalogue, hence 'sales' and 'c_sq'.
  // Precision 18 with scale 4 leaves 14 digits before the point.
  if (GetParam() == vcl::Engine::PostgreSQL) {
    vcl::Query q(*conn_);
    q.SetSQL("select data_type, numeric_precision, numeric_scale from information_schema.columns "
             "where table_name = 'sales' and column_name = 'c_sq'");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.Fields(0).AsString(), "numeric");
    EXPECT_EQ(q.Fields(1).AsInteger(), 18);
    EXPECT_EQ(q.Fields(2).AsInteger(), 4);
  }
  // Line amounts derived by the database: 3 x 0.1 is 0.30000000000000004 in binary.
  conn_->Exec("insert into SalesList (car_code, xssl, xsdj, kddj, jhdj, C_sl) values ('X', 3, 0.1, 0.1, 0.1, 13)");
  // The comparison is made in SQL, before any conversion to a C++ type, and one amount that is off
  // brings the count to 0.
  EXPECT_EQ(conn_->Scalar("select count(*) from SalesList where xsje = 0.3 and kdje = 0.3 and jhje = 0.3").toInt(), 1);
  // 0.3 * 13 / 113 = 0.034513...: kept at four decimals.
  EXPECT_EQ(conn_->Scalar("select count(*) from SalesList where C_se_xs = 0.0345").toInt(), 1);
  conn_->Exec("insert into StorageList (car_code, rksl, jhdj) values ('R', 3, 0.1)");
  EXPECT_EQ(conn_->Scalar("select count(*) from StorageList where jhje = 0.3").toInt(), 1);
}

TEST_P(SchemaTest, ImageKeepsBinaryPictures) {
  dealer::schema::ApplySchema(*conn_);
  // The length is given because the first byte is zero and would otherwise end the string at once.
  // Four escaped bytes and three letters make 7.
  QByteArray picture("\x00\x01\xff\x89PNG", 7);
  conn_->Exec("insert into Image (ixh, image, name) values (1, :img, 'logo.bmp')", {{"img", picture}});
  EXPECT_EQ(conn_->Scalar("select image from Image where ixh = 1").toByteArray(), picture);
}

TEST(WubiTable, CoversTheCommonCharactersWithLetterCodes) {
  const auto table = dealer::schema::WubiTable();
  EXPECT_GT(table.size(), 6000u);
  QSet<QString> seen;
  for (const auto& [ch, code] : table) {
    ASSERT_FALSE(code.isEmpty());
    // A repeated character would leave it unclear which code applies.
    EXPECT_FALSE(seen.contains(ch)) << ch.toStdString();
    seen.insert(ch);
  }
  for (const char* ch : {"中", "国", "汽", "车", "配", "件"}) EXPECT_TRUE(seen.contains(QString::fromUtf8(ch))) << ch;
}

// Supplies the engine parameter that GetParam returns; the TEST_P cases need it to run.
INSTANTIATE_TEST_SUITE_P(Engines, SchemaTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
