/*
 * Drives the item, staff, dictionary and slip remark functions against the fixture's database and
 * checks what reached the tables. Saves answer with a refusal that tests as false when the row was
 * written, while searches hand back SQL and bound values that the fixture runs itself. The import
 * test first stages a workbook on the same connection, because the import reads the staged rows
 * and not the file. The suite runs once for each engine setting that BothEngines() supplies.
 */
#include "dealer/repair/base_data.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "dealer/data_module.h"
#include "dealer/decimal.h"
#include "dealer/function_unit.h"
#include "dealer/sheet_import.h"
#include "dealer/testing/form_fixture.h"
#include "vcl/testing/faults.h"
#include "vcl/testing/workbooks.h"

namespace dealer::repair {
namespace {

class RepairBaseDataTest : public dealer::testing::FormTest {
 protected:
  vcl::Connection& Db() { return Data().Conn; }
  // Rows come back in the order the search's own SQL gives them, so comparing the list checks the
  // sorting as well as the matches.
  QStringList Found(const SearchSql& s, const char* column) {
    vcl::Query q(Db());
    q.SetSQL(s.sql).Bind(s.params).Open();
    QStringList out;
    for (q.First(); !q.Eof(); q.Next()) out << q.FieldByName(column).AsString();
    return out;
  }
};

TEST_P(RepairBaseDataTest, ItemsRefuseNoNameAndNonNumbersAndKeepTheirTotals) {
  // The record is filled by position: code, name, name initials, model, then bzgs 1.5 and bzgs_dj
  // 80. The name is empty here, which is refused first.
  RepairItemRecord r{"X1", "", "", "轿车", "1.5", "80", "", "", ""};
  EXPECT_EQ(SaveRepairItem(Db(), r, {}, "admin").message, "【维修项目名称】不能为空！");
  r.wxxmmc = "更换机油";
  r.wxxmmc_jm = "GHJY";
  r.nbgs_dj = "1,5x";
  const BaseDataRefusal bad = SaveRepairItem(Db(), r, {}, "admin");
  EXPECT_EQ(bad.message, "【内部单价】必须是数字！");
  EXPECT_EQ(bad.field, "nbgs_dj");
  EXPECT_EQ(Count("select count(*) from RepairItem"), 0);

  // An empty price is accepted where "1,5x" was refused, so blank and malformed numbers must stay
  // separate cases.
  r.nbgs_dj = "";
  ASSERT_FALSE(SaveRepairItem(Db(), r, {}, "admin"));
  ASSERT_FALSE(SaveRepairItem(Db(), r, {}, "admin"));  // codes and names may repeat
  EXPECT_EQ(Count("select count(*) from RepairItem where wxxmbm = 'X1' and car_name = 'admin' and cx_jm = 'JC'"), 2);
  const qlonglong id = Db().Scalar("select min(id) from RepairItem").toLongLong();
  // The total is worked out by the save: 1.5 × 80 = 120. Comparing as Decimal keeps the check
  // independent of how an engine prints the number.
  EXPECT_EQ(Decimal::FromVariant(Db().Scalar("select bzgs_zje from RepairItem where id = :id", {{"id", id}})),
            Decimal::ParseOr0("120"));
  r.bzgs = "2";
  r.nbgs = "1";
  r.nbgs_dj = "33.33";
  // Passing an id changes that row instead of adding one, and both totals must follow: 2 × 80 =
  // 160 and 1 × 33.33 = 33.33.
  ASSERT_FALSE(SaveRepairItem(Db(), r, id, "other"));
  EXPECT_EQ(Decimal::FromVariant(Db().Scalar("select bzgs_zje from RepairItem where id = :id", {{"id", id}})),
            Decimal::ParseOr0("160"));
  EXPECT_EQ(Decimal::FromVariant(Db().Scalar("select nbgs_zje from RepairItem where id = :id", {{"id", id}})),
            Decimal::ParseOr0("33.33"));
  // The change was made as "other", yet the row keeps the name of the user who added it.
  EXPECT_EQ(Db().Scalar("select car_name from RepairItem where id = :id", {{"id", id}}).toString(), "admin");
}

TEST_P(RepairBaseDataTest, ItemSearchFindsPartsOfNamesButWholeModelsOnly) {
  // The rows come in near-twins: one model begins with the other, and "B1" and "洗车X精洗" are what
  // "B%" and "洗车_精洗" would also match if % and _ acted as wildcards.
  for (const auto& [code, name, model] : std::initializer_list<std::tuple<const char*, const char*, const char*>>{
           {"A1", "更换机油", "轿车"}, {"A2", "更换轮胎", "轿车型"}, {"B%", "洗车_精洗", ""}, {"B1", "洗车X精洗", ""}})
    ASSERT_FALSE(SaveRepairItem(Db(), {code, name, GetPinyinInitials(name), model, "", "", "", "", ""}, {}, "admin"));
  auto names = [&](RepairItemFilter f) { return Found(RepairItemSearch(f), "wxxmmc"); };
  EXPECT_EQ(names({"", "更换", ""}), (QStringList{"更换轮胎", "更换机油"}));  // newest first
  EXPECT_EQ(names({"", "GHJ", ""}), QStringList{"更换机油"});                // initials
  EXPECT_EQ(names({"", "", "轿车"}), QStringList{"更换机油"});               // the model exactly
  EXPECT_EQ(names({"", "", "JC"}), QStringList{"更换机油"});                 // or its initials
  EXPECT_EQ(names({"", "_", ""}), QStringList{"洗车_精洗"});                 // as typed
  EXPECT_EQ(names({"%", "", ""}), QStringList{"洗车_精洗"});
  // A lone quote has to arrive as data: it matches no row and must not break the statement.
  EXPECT_EQ(names({"'", "", ""}), QStringList{});
}

TEST_P(RepairBaseDataTest, StaffAreFoundByTheWholeNameOrABeginningOfTheInitials) {
  EXPECT_EQ(SaveRepairStaff(Db(), {"01", "", "", "", "", "", "", "", ""}, {}, "admin").message, "【人员姓名】不能为空！");
  EXPECT_EQ(SaveRepairStaff(Db(), {"01", "张三", "ZS", "", "", "", "", "abc", ""}, {}, "admin").message,
            "【提成比例%】必须是数字！");
  ASSERT_FALSE(SaveRepairStaff(Db(), {"01", "张三丰", "ZSF", "机修", "维修部", "一车间", "一班", "5.5", ""}, {}, "admin"));
  ASSERT_FALSE(SaveRepairStaff(Db(), {"0%", "李四", "LS", "", "", "", "", "", ""}, {}, "admin"));
  auto names = [&](const QString& code, const QString& name) { return Found(RepairStaffSearch(code, name), "ryxm"); };
  // "张三" is only the beginning of a stored name, so it finds nothing, whereas "ZS" is enough to
  // reach the initials "ZSF".
  EXPECT_EQ(names("", "张三"), QStringList{});
  EXPECT_EQ(names("", "张三丰"), QStringList{"张三丰"});
  EXPECT_EQ(names("", "ZS"), QStringList{"张三丰"});
  // Codes are compared whole, so "0" finds neither "01" nor "0%", and "0%" must not pick up "01"
  // as a pattern would.
  EXPECT_EQ(names("0", ""), QStringList{});
  EXPECT_EQ(names("0%", ""), QStringList{"李四"});
  EXPECT_EQ(Count("select count(*) from RepairMember where tcbl = 5.5 and bm = '维修部' and car_name = 'admin'"), 1);
}

// Name and model name an item: a sheet row naming one already in the catalogue, or one
// earlier in the sheet, is skipped; the same name for another model is a new item.
TEST_P(RepairBaseDataTest, ImportAddsNewNameAndModelPairsAndDeletesTheBatch) {
  ASSERT_FALSE(SaveRepairItem(Db(), {"", "更换机油", "", "轿车", "", "", "", "", ""}, {}, "admin"));
  vcl::testing::WorkbookRows rows = {{"名称", "车型", "工时", "单价", "编码"}};
  rows.push_back({"更换机油", "轿车", 1.0, 50.0, "A"});    // in the catalogue
  rows.push_back({"更换机油", "货车", 2.0, 60.0, "B"});    // another model
  rows.push_back({"更换机油", "货车", 2.0, 60.0, "B2"});   // earlier in the sheet
  rows.push_back({"补胎", "", "一小时", 20.0, "C"});       // hours no number
  rows.push_back({"", "轿车", 1.0, 1.0, "D"});             // no name
  rows.push_back({" 洗车 ", "", "", "", "E"});
  QTemporaryDir dir;
  const QString book = dir.filePath("items.xlsx");
  ASSERT_TRUE(vcl::testing::WriteXlsx(book, {{"Sheet1", rows}}));
  StageSheet(Db(), book, 1, "RepairItem");

  // Mapping a field to a heading the sheet lacks throws. The import after it uses the same staged
  // rows and still adds both new items, so the failed attempt must leave nothing behind.
  QMap<QString, QString> mapping{{"wxxmmc", "名称"}, {"nbgs", "missing"}};
  EXPECT_THROW(ImportRepairItems(Db(), mapping, "202601051000", "admin", "2026-01-05 10:00:00"), SheetImportError);
  mapping = {{"wxxmmc", "名称"}, {"cx", "车型"}, {"bzgs", "工时"}, {"bzgs_dj", "单价"}, {"wxxmbm", "编码"}};
  const RepairItemImportResult r = ImportRepairItems(Db(), mapping, "202601051000", "admin", "2026-01-05 10:00:00");
  // Each of the six rows lands in exactly one count: B and E are added, A and B2 exist already, C
  // fails on its hours and D has no name, giving 2 + 2 + 1 + 1.
  EXPECT_EQ(r.rows, 6);
  EXPECT_EQ(r.added, 2);
  EXPECT_EQ(r.existing, 2);
  EXPECT_EQ(r.failed, 1);
  EXPECT_EQ(r.empty, 1);
  EXPECT_EQ(Count("select count(*) from RepairItem where drph = '202601051000' and car_name = 'admin' and "
                  "car_time = '2026-01-05 10:00:00'"),
            2);
  // Code B shows that the first of the two equal rows wins. The initials have no column in the
  // sheet, so the import has to derive them from name and model.
  EXPECT_EQ(Count("select count(*) from RepairItem where wxxmmc = '更换机油' and cx = '货车' and wxxmbm = 'B' and "
                  "bzgs = 2 and bzgs_dj = 60 and cx_jm = 'HC' and wxxmmc_jm = 'GHJY'"),
            1);
  // The name is stored without its surrounding spaces. Blank hours and the unmapped nbgs_dj both
  // become 0, unlike the text in row C, which fails.
  EXPECT_EQ(Count("select count(*) from RepairItem where wxxmmc = '洗车' and bzgs = 0 and nbgs_dj = 0"), 1);

  // A second import in the same minute shares the batch number; the delete takes both.
  Db().Exec("insert into RepairItem (wxxmmc, drph) values ('另一次', '202601051000')");
  // Two imported rows plus the one inserted above make three; the item saved before the import
  // carries another batch value and stays.
  EXPECT_EQ(DeleteRepairItemBatch(Db(), "202601051000"), 3);
  EXPECT_EQ(Count("select count(*) from RepairItem"), 1);
}

TEST_P(RepairBaseDataTest, DictionaryEditsAndSlipRemarksAreWrittenAllOrNothing) {
  Db().Exec("insert into DataDictionaryRepair (lb, mc) values ('厂牌', '东风')");
  Db().Exec("insert into DataDictionaryRepair (lb, mc) values ('厂牌', '解放')");
  const qlonglong first = Db().Scalar("select min(id) from DataDictionaryRepair where lb = '厂牌'").toLongLong();
  const qlonglong second = Db().Scalar("select max(id) from DataDictionaryRepair where lb = '厂牌'").toLongLong();
  // The category and the id are never written, whatever the grid hands over.
  const QVector<RepairDictEdit> edits{{first, {{"mc", "东风日产"}, {"lb", "税金比例"}, {"bz", "合资"}}},
                                      {second, {{"id", "999"}, {"mc", "一汽解放"}}}};
  // The edits must be in the table afterwards, so the callable has to be repeatable and succeed in
  // the end despite the failures forced on it.
  auto run = vcl::testing::FailEachStatement(Db(), {"DataDictionaryRepair"}, [&] { SaveRepairDictEdits(Db(), edits); });
  EXPECT_TRUE(run.faults.empty()) << vcl::testing::Describe(run);
  // An empty fault list would also come from a run that executed nothing, hence the lower bound on
  // statements.
  EXPECT_GE(run.statements, 3);
  // The row is still under 厂牌 although its edit carried another lb, while mc and bz from that same
  // edit were written.
  EXPECT_EQ(Count("select count(*) from DataDictionaryRepair where lb = '厂牌' and bz = '合资' and mc = '东风日产'"), 1);
  EXPECT_EQ(Count("select count(*) from DataDictionaryRepair where lb = '厂牌' and mc = '一汽解放'"), 1);
  EXPECT_EQ(Count("select count(*) from DataDictionaryRepair where id = 999"), 0);

  Db().Exec("insert into RepairPrintMemo (xh, bz) values ('1', '旧的')");
  run = vcl::testing::FailEachStatement(Db(), {"RepairPrintMemo"},
                                        [&] { SaveSlipRemarks(Db(), {"保修三个月", "", "请按时保养"}); });
  EXPECT_TRUE(run.faults.empty()) << vcl::testing::Describe(run);
  EXPECT_GE(run.statements, 4);
  // The new list replaces the old rows, and the blank second remark keeps its place: three rows
  // remain and the last remark is numbered 3, not 2.
  EXPECT_EQ(Count("select count(*) from RepairPrintMemo"), 3);
  EXPECT_EQ(Count("select count(*) from RepairPrintMemo where bz = '旧的'"), 0);
  EXPECT_EQ(Count("select count(*) from RepairPrintMemo where xh = '3' and bz = '请按时保养'"), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, RepairBaseDataTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::repair
