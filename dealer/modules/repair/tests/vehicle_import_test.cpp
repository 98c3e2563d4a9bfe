/*
 * Writes a workbook, stages it, imports the staged rows under a batch number and deletes that
 * batch again, checking the vehicle table after each step. The staged column names link the steps:
 * the mapping has to use them exactly as staging returned them. Files that were there before the
 * import must come through unchanged.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "dealer/data_module.h"
#include "dealer/repair/vehicles.h"
#include "dealer/sheet_import.h"
#include "dealer/testing/form_fixture.h"
#include "vcl/testing/workbooks.h"

namespace dealer::repair {
namespace {

class VehicleImportTest : public dealer::testing::FormTest {};

// 1,000 vehicles from an .xlsx with odd headers, beside a plate already on file, a plate
// repeated in the sheet, a row without a plate and an older file without one.
TEST_P(VehicleImportTest, ImportsNewPlatesOnceAndDeletesExactlyTheBatch) {
  vcl::Connection& db = Data().Conn;
  db.Exec("insert into RepairCustomer (cphm, khmc) values ('京X00001', '老车主'), ('', '无牌老档案')");
  // Staging trims the spaces around 车主 and renames the second 车牌 to 车牌1 so that names stay unique.
  // The last header holds a quote and a semicolon and must survive as a plain column name.
  vcl::testing::WorkbookRows rows = {{"车牌", " 车主 ", "电话", "车牌", "备注'); drop table Repair;--"}};
  // Gives 1000 plates, 京X00002 to 京X01001. The phone is a number cell and must arrive as plain
  // digits, 13800000002 for the first.
  for (int i = 2; i <= 1001; ++i)
    rows.push_back({QString("京X%1").arg(i, 5, 10, QChar('0')), "车主", 13800000000.0 + i, "x", "备注"});
  rows.push_back({"京X00001", "别人", "", "", ""});  // on file
  rows.push_back({"京X00002", "别人", "", "", ""});  // repeated in the sheet
  rows.push_back({"", "没有车牌", "", "", ""});
  QTemporaryDir dir;
  const QString book = dir.filePath("vehicles.xlsx");
  ASSERT_TRUE(vcl::testing::WriteXlsx(book, {{"Sheet1", rows}}));
  const StageResult staged = StageSheet(db, book, 1, "RepairCustomer");
  ASSERT_EQ(staged.columns, (QStringList{"车牌", "车主", "电话", "车牌1", "备注'); drop table Repair;--"}));

  // A mapping to a column that was not staged is refused before a row is written, so the two older
  // files remain alone.
  QMap<QString, QString> mapping{{"cphm", "车牌"}, {"khmc", "nope"}};
  EXPECT_THROW(ImportVehicleFiles(db, mapping, "202601051000", "admin", "2026-01-05 10:00:00"), SheetImportError);
  EXPECT_EQ(Count("select count(*) from RepairCustomer"), 2);

  mapping = {{"cphm", "车牌"}, {"khmc", "车主"}, {"lxdh", "电话"}, {"bz", staged.columns[4]}};
  const VehicleImportResult r = ImportVehicleFiles(db, mapping, "202601051000", "admin", "2026-01-05 10:00:00");
  // 1000 new plates plus the three rows added last make 1003: two are counted as existing, one as
  // empty.
  EXPECT_EQ(r.rows, 1003);
  EXPECT_EQ(r.added, 1000);
  EXPECT_EQ(r.existing, 2);
  EXPECT_EQ(r.empty, 1);
  EXPECT_EQ(r.failed, 0);
  EXPECT_EQ(Count("select count(*) from RepairCustomer where drph = '202601051000' and car_name = 'admin' and "
                  "car_date = '2026-01-05' and car_time = '2026-01-05 10:00:00' and xyed = '0' and khmc = '车主'"),
            1000);
  EXPECT_EQ(db.Scalar("select lxdh from RepairCustomer where cphm = '京X00002'").toString(), "13800000002");
  EXPECT_EQ(db.Scalar("select cphm_jm from RepairCustomer where cphm = '京X00002'").toString(), "JX00002");
  EXPECT_EQ(db.Scalar("select khmc from RepairCustomer where cphm = '京X00001'").toString(), "老车主");
  EXPECT_EQ(Count("select count(*) from RepairCustomer where cphm = ''"), 1);  // the older file stays

  // Only rows carrying this batch number go, which leaves the two files from before the import.
  EXPECT_EQ(DeleteVehicleBatch(db, "202601051000"), 1000);
  EXPECT_EQ(Count("select count(*) from RepairCustomer"), 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, VehicleImportTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::repair
