#include <gtest/gtest.h>

#include <QSet>

#include "dealer/schema.h"
#include "vcl/data.h"
#include "vcl/testing/pg_cluster.h"

namespace {

using vcl::testing::EngineTest;

class SchemaTest : public EngineTest {};

TEST_P(SchemaTest, CreatesTablesAndSeedsOnce) {
  dealer::schema::SeedOptions o;
  o.adminPasswordStored = "stored-secret";
  o.today = "2026-03-04";
  dealer::schema::CreateAccountSet(*conn_, o, "*qx1@,*qx2@");
  // Applying again to an existing set adds nothing and seeds nothing.
  dealer::schema::CreateAccountSet(*conn_, o, "*qx1@,*qx2@");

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
  const std::pair<const char*, const char*> defaults[] = {
      {"lsdj_bl", "1.5"}, {"rkbz", "FJJRK"}, {"jdmr", "KHMC"}, {"jdmr_bmmc", "PJMC"}, {"ck_search", "ZJ"},
      {"cbjbs", "0"}, {"cbjs", "1000"}, {"print_tz", "15"}, {"print_hb", "否"}, {"qt_dh", "1"},
      {"kcjcrq", "2026-03-04"}, {"bf_path", ""},
      {"rkppbz", "a.pjbm=b.pjbm and a.pjmc=b.pjmc and a.cx=b.cx and a.cd=b.cd and a.ck=b.ck"}};
  for (const auto& [col, value] : defaults) EXPECT_EQ(q.FieldByName(col).AsString(), QString::fromUtf8(value)) << col;

  EXPECT_EQ(conn_->Scalar("select count(*) from RepairParameterPrint").toInt(), 1);
  EXPECT_EQ(conn_->Scalar("select count(*) from CompanyInfo").toInt(), 1);
  EXPECT_EQ(conn_->Scalar("select sl from DataDictionaryRepair where lb = :lb", {{"lb", "管理费比例"}}).toString(), "0");
  EXPECT_EQ(conn_->Scalar("select count(*) from DataDictionary where lb = :lb", {{"lb", "结算方式"}}).toInt(), 4);
  EXPECT_GT(conn_->Scalar("select count(*) from ChinaWbM").toInt(), 6000);
  EXPECT_EQ(conn_->Scalar("select CH_WBJM from ChinaWbM where CH_HZ = :c", {{"c", "工"}}).toString().left(1), "a");
}

TEST_P(SchemaTest, BillTablesTakeReservationRows) {
  dealer::schema::ApplySchema(*conn_);
  for (const char* t : {"Sales", "Storage", "Stocktaking", "Repair", "RepairSalesList_Take", "RepairItemList_Take"}) {
    conn_->Exec(QStringLiteral("insert into %1 (car_code, car_bs, oper_name, oper_time) values ('X-1', '0', 'a', 'b')")
                    .arg(t));
    EXPECT_EQ(conn_->Scalar(QStringLiteral("select car_bs from %1 where car_code = 'X-1'").arg(t)).toString(), "0") << t;
  }
}

TEST_P(SchemaTest, ImageKeepsBinaryPictures) {
  dealer::schema::ApplySchema(*conn_);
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
    EXPECT_FALSE(seen.contains(ch)) << ch.toStdString();
    seen.insert(ch);
  }
  for (const char* ch : {"中", "国", "汽", "车", "配", "件"}) EXPECT_TRUE(seen.contains(QString::fromUtf8(ch))) << ch;
}

INSTANTIATE_TEST_SUITE_P(Engines, SchemaTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
