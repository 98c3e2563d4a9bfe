/*
 * Exercises the operations behind the transfer window directly on the database, with no window
 * involved. Filters are turned into bound statements, which the fixture runs to compare the bill
 * codes found. Order lines are copied from bill to bill, while a workbook goes first into a
 * staging table and from there, through a column mapping, into StorageList. The import reads what
 * was staged, so staging has to come first.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "dealer/function_unit.h"
#include "dealer/rk/bill_transfer.h"
#include "dealer/sheet_import.h"
#include "rk_fixture.h"
#include "vcl/testing/workbooks.h"

namespace dealer::rk {
namespace {

using testing::ReceivingTest;

class BillTransferOps : public ReceivingTest {
 protected:
  // The same user goes into car_name and oper_name, so the search by user cannot show which of the
  // two it looks at.
  void Head(const QString& code, const QString& state, const QString& rkrq, const QString& user = "tester",
            const QString& gys = "华北配件") {
    conn_->Exec(
        "insert into Storage (car_code, car_bs, rkrq, gys, lxdh, jsfs, bz, car_name, oper_name) "
        "values (:c, :s, :d, :g, '010-1', '现金', '备注', :u, :u)",
        {{"c", code}, {"s", state}, {"d", rkrq}, {"g", gys}, {"u", user}});
  }
  // Keeps the order of the result, so comparing the lists checks the sorting as well as the
  // selection.
  QStringList Codes(const BoundStatement& s) {
    vcl::Query q(*conn_);
    q.SetSQL(s.sql).Bind(s.params).Open();
    QStringList out;
    for (q.First(); !q.Eof(); q.Next()) out << q.FieldByName("car_code").AsString();
    return out;
  }
  // Stages `rows` as sheet 1 of a new workbook.
  void Stage(const vcl::testing::WorkbookRows& rows) {
    const QString book = dir_.filePath("lines.xlsx");
    ASSERT_TRUE(vcl::testing::WriteXlsx(book, {{"Sheet1", rows}}));
    StageSheet(*conn_, book, 1, kLineSheetTarget);
  }
  // Bill, day, batch mark, and whether wubi codes are wanted; the first three come back as
  // car_code, rkrq and drph of the imported lines.
  SheetLineTarget Target() { return {"RK001", "2026-01-05", "202601050930", false}; }
  QTemporaryDir dir_;
};

TEST_P(BillTransferOps, OldBillSearchListsTheTypeStateUserAndDates) {
  Head("RK001", "0", "2026-01-01");
  Head("RK002", "1", "2026-01-03");
  Head("RK003", "2", "2026-01-03");
  Head("RK004", "1", "2026-01-04", "other", "华南汽配");
  Head("DH001", "1", "2026-01-03");
  OldBillFilter f;
  f.prefix = "RK";
  // States 0 and 1 are listed, latest day first. RK003 is missing because its state is 2, DH001
  // because of its prefix.
  EXPECT_EQ(Codes(BuildOldBillSearch(f)), QStringList({"RK004", "RK002", "RK001"}));
  f.received = true;
  EXPECT_EQ(Codes(BuildOldBillSearch(f)), QStringList({"RK003"}));
  f.received = false;
  // Only the end date: every bill up to it; only the start: that day.
  f.period = {"", "2026-01-03"};
  EXPECT_EQ(Codes(BuildOldBillSearch(f)), QStringList({"RK002", "RK001"}));
  f.period = {"2026-01-03", ""};
  EXPECT_EQ(Codes(BuildOldBillSearch(f)), QStringList({"RK002"}));
  f.period = {};
  // Matches inside the name: 华南汽配 contains the character, 华北配件 does not.
  f.gys = "南";
  EXPECT_EQ(Codes(BuildOldBillSearch(f)), QStringList({"RK004"}));
  f.gys = "%";  // a wildcard typed is a plain character
  EXPECT_TRUE(Codes(BuildOldBillSearch(f)).isEmpty());
  f.gys.clear();
  // A user who sees only their own bills.
  MutableLogin().RecordFilterUser = "other";
  EXPECT_EQ(Codes(BuildOldBillSearch(f)), QStringList({"RK004"}));
  MutableLogin().RecordFilterUser.clear();
  f.prefix.clear();
  // Without a prefix the search finds nothing, rather than bills of every type.
  EXPECT_TRUE(Codes(BuildOldBillSearch(f)).isEmpty());
}

TEST_P(BillTransferOps, OrderSearchListsCompletedOrdersOnly) {
  Head("DH001", "2", "2026-01-02");
  Head("DH002", "1", "2026-01-02");
  Head("RK001", "2", "2026-01-02");
  OrderFilter f;
  f.orderPrefix = "DH";
  EXPECT_EQ(Codes(BuildOrderSearch(f)), QStringList({"DH001"}));
  // Part of the code of DH002, which is at state 1. Searching by code must not lift the condition
  // that an order is completed.
  f.car_code = "002";
  EXPECT_TRUE(Codes(BuildOrderSearch(f)).isEmpty());
}

TEST_P(BillTransferOps, BillsOfThePreviousVersionAreLocked) {
  Head("RK001", "2", "2026-01-02");
  // Being completed, state 2, does not lock a bill; sel_update alone makes the difference here.
  EXPECT_FALSE(OldBillLocked(*conn_, "RK001"));  // bills made here can be reopened
  conn_->Exec("update Storage set sel_update = '1' where car_code = 'RK001'");
  EXPECT_TRUE(OldBillLocked(*conn_, "RK001"));
}

TEST_P(BillTransferOps, OrderTransferCopiesTheLinesAsNewOnesEachTime) {
  Head("DH001", "2", "2026-01-02");
  const qlonglong line = AddLine("DH001", {"F-1", "机油滤清器"}, 5, 7.25, 12);
  // Gives the order line values of two sorts: hw, kcsx and pjmc_jm must be carried over, while
  // rksl_old and C_se_jh must start again at 0 on the copy.
  conn_->Exec("update StorageList set car_bs = '2', rksl_old = 5, hw = 'A-1', kcsx = 80, C_se_jh = 3, pjmc_jm = 'JYLQQ' "
              "where id = :id",
              {{"id", line}});
  Reserve("RK001");
  EXPECT_EQ(TransferOrderLines(*conn_, "DH001", "RK001", actor_), 1);
  // Repeating the transfer is allowed and adds a second line, unlike entering a line by hand,
  // where the same part and warehouse on a bill is refused.
  EXPECT_EQ(TransferOrderLines(*conn_, "DH001", "RK001", actor_), 1);
  vcl::Query q(*conn_);
  q.SetSQL("select * from StorageList where car_code = 'RK001' order by id").Open();
  ASSERT_EQ(q.RecordCount(), 2);
  // The cursor stands on the first record after Open, so the field checks read the first of the
  // two copies.
  EXPECT_EQ(q.FieldByName("car_bs").AsString(), "0");
  EXPECT_EQ(q.FieldByName("pjmc").AsString(), "机油滤清器");
  EXPECT_EQ(q.FieldByName("pjmc_jm").AsString(), "JYLQQ");
  EXPECT_EQ(q.FieldByName("hw").AsString(), "A-1");
  EXPECT_EQ(Decimal::FromField(q.FieldByName("jhdj")), Decimal::ParseOr0("7.25"));
  EXPECT_EQ(Decimal::FromField(q.FieldByName("kcsx")), Decimal(80));
  EXPECT_EQ(Decimal::FromField(q.FieldByName("rksl_old")), Decimal(0));
  EXPECT_EQ(Decimal::FromField(q.FieldByName("C_se_jh")), Decimal(0));
  // The copy is stamped with the user and time of the transfer, not with those of the order line.
  EXPECT_EQ(q.FieldByName("oper_name").AsString(), "tester");
  EXPECT_EQ(q.FieldByName("oper_time").AsString(), actor_.now);
  // The order stays completed with its line.
  EXPECT_EQ(Count("select count(*) from StorageList where car_code = 'DH001' and car_bs = '2'"), 1);
}

TEST_P(BillTransferOps, SheetRowsBecomeHeldLinesWithTheirBatchMark) {
  // A missing quantity and a quantity that is no number are treated differently: the second row
  // has none and is imported with 0, while "十" makes its row fail. The price "12" is accepted
  // although it is text, and "1e400" is refused because it lies beyond the range of a double.
  Stage({{"编码", "名称", "车型", "数量", "单价", "仓库", "上限", "下限", "备用"},
         {"F-1", " 机油'滤清器\" ", "轿车", 10, 7.5, "总仓库", 80, 2, "x"},
         {QVariant(), "刹车片", QVariant(), QVariant(), "12", "总仓库", QVariant(), QVariant(), "y"},
         {"S-3", QVariant(), "轿车", 3, 1, "总仓库", 1, 1, "z"},                // no name: left out
         {"B-4", "火花塞", "轿车", "十", 1, "总仓库", 1, 1, "w"},               // no number
         {"B-5", "雨刮", "轿车", "2", "1e400", "总仓库", QVariant(), QVariant(), "v"}});  // no number either
  Reserve("RK001");
  // Has no batch mark, so the query by drph leaves it out and the last count includes it: 2
  // imported + 1.
  AddLine("RK001", {"X-9", "已有配件"}, 1, 1);
  // The heading 备用 is left unmapped, which must not hinder the import.
  const SheetLineMapping m = {{"pjbm", "编码"}, {"pjmc", "名称"}, {"cx", "车型"},   {"rksl", "数量"},
                              {"jhdj", "单价"}, {"ck", "仓库"},   {"kcsx", "上限"}, {"kcxx", "下限"}};
  QStringList seen;
  const SheetLineResult r = ImportSheetLines(*conn_, m, Target(), [&](int row, const QString& name) {
    seen << QString::number(row) + " " + name;
  });
  // Every row is accounted for once: 2 imported + 1 empty + 2 failed = 5.
  EXPECT_EQ(r.rows, 5);
  EXPECT_EQ(r.imported, 2);
  EXPECT_EQ(r.empty, 1);
  EXPECT_EQ(r.failed, 2);
  // Rows are numbered from the first one below the headings, and the name is reported after
  // cleaning.
  EXPECT_EQ(seen.first(), "1 机油滤清器");
  vcl::Query q(*conn_);
  q.SetSQL("select * from StorageList where drph = '202601050930' order by id").Open();
  ASSERT_EQ(q.RecordCount(), 2);
  EXPECT_EQ(q.FieldByName("pjmc").AsString(), "机油滤清器");  // trimmed, quote marks removed
  EXPECT_EQ(q.FieldByName("pjmc_jm").AsString(), "JYLQQ");
  EXPECT_EQ(q.FieldByName("pjmc_wbjm").AsString(), "");
  EXPECT_EQ(q.FieldByName("cx_jm").AsString(), "JC");
  EXPECT_EQ(q.FieldByName("car_bs").AsString(), "1");
  EXPECT_EQ(q.FieldByName("car_code").AsString(), "RK001");
  EXPECT_EQ(q.FieldByName("rkrq").AsString(), "2026-01-05");
  // The amount is worked out by the import: 10 × 7.5.
  EXPECT_EQ(Decimal::FromField(q.FieldByName("jhje")), Decimal(75));
  EXPECT_EQ(Decimal::FromField(q.FieldByName("kcsx")), Decimal(80));
  q.Next();
  EXPECT_EQ(q.FieldByName("pjbm").AsString(), "");
  EXPECT_EQ(q.FieldByName("cx").AsString(), "");
  EXPECT_EQ(Decimal::FromField(q.FieldByName("rksl")), Decimal(0));
  // Blank limits fall back to 50 and 1, whereas a blank quantity becomes 0.
  EXPECT_EQ(Decimal::FromField(q.FieldByName("kcsx")), Decimal(50));
  EXPECT_EQ(Decimal::FromField(q.FieldByName("kcxx")), Decimal(1));
  // The bill's own line is left alone.
  EXPECT_EQ(Count("select count(*) from StorageList where car_code = 'RK001'"), 3);
}

TEST_P(BillTransferOps, SheetImportWritesNothingWhenTheMappingCannotBeRead) {
  Stage({{"名称", "仓库"}, {"机油滤清器", "总仓库"}});
  const struct {
    // A mapping needs both the name and the warehouse, and its headings must exist in the staged
    // sheet. The third heading, with its quote mark and SQL text, is just a column the sheet does
    // not have.
    SheetLineMapping mapping;
    const char* why;
  } cases[] = {{{{"pjmc", "名称"}}, "warehouse not mapped"},
               {{{"ck", "仓库"}}, "name not mapped"},
               {{{"pjmc", "名称"}, {"ck", "仓库"}, {"rksl", "数量\"; drop table Stock; --"}}, "absent column"}};
  for (const auto& c : cases) {
    EXPECT_THROW(ImportSheetLines(*conn_, c.mapping, Target()), SheetImportError) << c.why;
    EXPECT_EQ(Count("select count(*) from StorageList"), 0) << c.why;
  }
  // Counting in Stock also needs the table to be there still.
  EXPECT_EQ(Count("select count(*) from Stock"), 0);
  // With wubi codes asked for, the lines get them.
  conn_->Exec("insert into ChinaWbM (CH_HZ, CH_WBJM) values ('机', 'smn'), ('油', 'img')");
  // The refused attempts left the staged sheet in place, so it is imported without staging it
  // again.
  const SheetLineResult r =
      ImportSheetLines(*conn_, {{"pjmc", "名称"}, {"ck", "仓库"}}, {"RK001", "2026-01-05", "202601050930", true});
  EXPECT_EQ(r.imported, 1);
  // One letter per character, the first of its code: "s" from smn and "i" from img. The other
  // three characters of the name have no entry and add nothing.
  EXPECT_EQ(conn_->Scalar("select pjmc_wbjm from StorageList").toString(), "si");
}

TEST_P(BillTransferOps, MappingIsKeptInTheFirstRow) {
  // Before the first save there is no mapping at all, which differs from a saved one.
  EXPECT_FALSE(LoadSheetLineMapping(*conn_).has_value());
  SaveSheetLineMapping(*conn_, {{"pjmc", "名称"}, {"ck", "仓库"}});
  // The second save replaces the first as a whole: ck is not mapped this time and must be gone
  // when loaded, not kept from before.
  SaveSheetLineMapping(*conn_, {{"pjmc", "品名"}, {"kcxx", "下限"}});
  EXPECT_EQ(Count("select count(*) from StorageList_ExcelConfig"), 1);
  const std::optional<SheetLineMapping> m = LoadSheetLineMapping(*conn_);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(*m, (SheetLineMapping{{"pjmc", "品名"}, {"kcxx", "下限"}}));
}

INSTANTIATE_TEST_SUITE_P(Engines, BillTransferOps, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::rk
