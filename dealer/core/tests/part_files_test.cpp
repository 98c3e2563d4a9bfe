// The part file on both engines: renaming a part everywhere, refusing a rename onto
// another part, derived prices, and the part files' Excel import.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>

#include "dealer/testing/core_fixture.h"
#include "dealer/part_files.h"
#include "dealer/sheet_import.h"
#include "vcl/testing/workbooks.h"

using namespace dealer;

class PartFilesTest : public dealer::testing::AccountSetTest {
 protected:
  int Count(const QString& sql, const vcl::Params& p = {}) { return conn_->Scalar(sql, p).toInt(); }
  // One row of the part in every table that names parts.
  void Spread(const PartKey& k) {
    const vcl::Params p{{"b", k.pjbm}, {"m", k.pjmc}, {"x", k.cx}, {"d", k.cd}};
    for (const char* t : {"Stock", "StorageList", "SalesList", "RepairSalesList"})
      conn_->Exec(QStringLiteral("INSERT INTO %1 (pjbm, pjmc, cx, cd) VALUES (:b, :m, :x, :d)").arg(t), p);
  }
  int RowsOf(const PartKey& k) {
    int n = 0;
    for (const char* t : {"Stock", "StorageList", "SalesList", "RepairSalesList"})
      n += Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE pjbm = :b AND pjmc = :m AND cx = :x AND cd = :d").arg(t),
                 {{"b", k.pjbm}, {"m", k.pjmc}, {"x", k.cx}, {"d", k.cd}});
    return n;
  }
  QTemporaryDir dir_;
};

TEST_P(PartFilesTest, RenameReachesStockReceivingSalesAndRepairLines) {
  PartRecord part;
  part.pjbm = "SC-1", part.pjmc = "刹车片", part.cx = "捷达", part.cd = "长春", part.jhdj = 10;
  const qlonglong id = SavePart(*conn_, part);
  PartKey old = part.Key();
  Spread(old);
  PartKey twin = old;
  twin.cd = "上海";  // differs only in origin: another part
  Spread(twin);

  PartRecord now = part;
  now.pjbm = "SC-2", now.pjmc = "前刹车片", now.tycx = "通用", now.jhdj = 12;
  EXPECT_EQ(SavePart(*conn_, now, id, old), id);
  EXPECT_EQ(RowsOf(old), 0);
  EXPECT_EQ(RowsOf(now.Key()), 4);
  EXPECT_EQ(RowsOf(twin), 4);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM SalesList WHERE pjbm_dy = 'SC-2' AND pjmc_dy = '前刹车片' AND cd_dy = '长春'"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM RepairSalesList WHERE pjbm_dy = 'SC-2' AND tycx = '通用'"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM StorageList WHERE tycx_jm = 'TY' AND pjmc_jm = ''"), 1);
  EXPECT_EQ(Decimal::FromVariant(conn_->Scalar("SELECT jhdj FROM Stock WHERE pjbm = 'SC-2'")), Decimal(12));
  EXPECT_EQ(LoadPart(*conn_, id).pjbm, "SC-2");
}

TEST_P(PartFilesTest, RenameOntoAnotherPartIsRefusedAndChangesNothing) {
  PartRecord a;
  a.pjbm = "A", a.pjmc = "甲";
  PartRecord b;
  b.pjbm = "B", b.pjmc = "乙";
  const qlonglong idA = SavePart(*conn_, a);
  SavePart(*conn_, b);
  Spread(a.Key());
  Spread(b.Key());
  PartRecord renamed = a;
  renamed.pjbm = "B", renamed.pjmc = "乙";
  EXPECT_THROW(SavePart(*conn_, renamed, idA, a.Key()), PartKeyTaken);
  EXPECT_EQ(RowsOf(a.Key()), 4);
  EXPECT_EQ(RowsOf(b.Key()), 4);
  EXPECT_EQ(LoadPart(*conn_, idA).pjbm, "A");
  // Stock rows of a key with no Attributes row belong to a part too.
  PartKey stockOnly{"C", "丙", "", ""};
  Spread(stockOnly);
  renamed.pjbm = "C", renamed.pjmc = "丙";
  EXPECT_THROW(SavePart(*conn_, renamed, idA, a.Key()), PartKeyTaken);
  // Keeping the key while changing other columns is no rename.
  PartRecord same = a;
  same.bz = "note";
  EXPECT_NO_THROW(SavePart(*conn_, same, idA, a.Key()));
}

TEST_P(PartFilesTest, DerivedPricesRestOnPurchaseAndSalePrice) {
  ParamValues p;
  p.cs_lsdj_bl = Decimal::ParseOr0("1.5");
  p.cs_xs_xsdja = Decimal::ParseOr0("0.9");
  p.cs_ycdj_bl = 2;
  PartRecord r;
  r.jhdj = 10;
  r = DerivePrices(r, p);
  EXPECT_EQ(r.lsdj, Decimal(15));
  EXPECT_EQ(r.lsdj1, Decimal::ParseOr0("13.5"));
  EXPECT_EQ(r.ycdj, Decimal(20));
  EXPECT_EQ(r.pfdj, Decimal(0));
}

TEST_P(PartFilesTest, ImportsPartsOnceFromBothKindsAndDeletesTheBatch) {
  conn_->Exec("INSERT INTO Attributes (pjbm, pjmc, cx, cd, drph) VALUES ('P1', '机油', 'X', 'Y', '')");
  const vcl::testing::WorkbookRows sheet = {
      {"名称", "编码", QVariant(), "价格", "编码"},
      {"机油", "P1", "X", 12.5, "Y"},    // listed already (origin mapped to the second 编码 column)
      {"刹车片", 13800138000.0, "X", QVariant(), "Y"},
      {"刹车片", 13800138000.0, "X", 3, "Y"},  // the same part twice in the sheet
      {QVariant(), "P9", "X", 1, "Y"},  // no name
  };
  QMap<QString, QString> mapping{{"pjmc", "名称"}, {"pjbm", "编码"}, {"cx", "F3"}, {"jhdj", "价格"}, {"cd", "编码1"}};
  for (const QString& file : {QString("parts.xls"), QString("parts.xlsx")}) {
    SCOPED_TRACE(file.toStdString());
    const QString path = dir_.filePath(file);
    ASSERT_TRUE(file.endsWith(".xls") ? vcl::testing::WriteXls(path, {{"Sheet1", sheet}})
                                      : vcl::testing::WriteXlsx(path, {{"Sheet1", sheet}}));
    StageSheet(*conn_, path, 1, "Attributes");
    QMap<QString, QString> bad = mapping;
    bad["dw"] = "单位";
    EXPECT_THROW(ImportPartFiles(*conn_, bad, "202403031405"), SheetImportError);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Attributes"), 1);

    PartImportResult r = ImportPartFiles(*conn_, mapping, "202403031405");
    EXPECT_EQ(r.rows, 4);
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.existing, 2);
    EXPECT_EQ(r.empty, 1);
    EXPECT_EQ(r.notes, (QStringList{"第2行：配件已存在，跳过", "第4行：配件已存在，跳过", "第5行：配件名称为空，跳过"}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Attributes WHERE pjbm = '13800138000' AND cd = 'Y' AND jhdj = 0 "
                    "AND pjmc_jm = 'SCP' AND drph = '202403031405'"),
              1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Attributes WHERE pjmc = ''"), 0);
    EXPECT_EQ(DeletePartBatch(*conn_, "202403031405"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Attributes"), 1);
    DropStaging(*conn_, "Attributes");
  }
}

TEST_P(PartFilesTest, AFailingRowIsLeftOutAloneAndALaterRowOfItsKeyIsStillTried) {
  // Refuses notes "BAD", as a value the database does not take would.
  if (GetParam() == vcl::Engine::SQLite) {
    conn_->Exec("CREATE TRIGGER refuse_bad BEFORE INSERT ON Attributes WHEN NEW.bz = 'BAD' "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  } else {
    conn_->Exec("CREATE FUNCTION refuse_bad() RETURNS trigger AS $$ BEGIN IF NEW.bz = 'BAD' THEN "
                "RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql");
    conn_->Exec("CREATE TRIGGER refuse_bad BEFORE INSERT ON Attributes FOR EACH ROW EXECUTE FUNCTION refuse_bad()");
  }
  // More rows than one insert carries, so that the failing row shares its insert.
  constexpr int kRows = 150;
  vcl::testing::WorkbookRows sheet = {{"名称", "编码", "备注"}};
  for (int i = 0; i < kRows; ++i) sheet.push_back({QString("件%1").arg(i), QString("K%1").arg(i), "ok"});
  sheet[4] = {"坏", "K", "BAD"};
  sheet[6] = {"坏", "K", "good"};   // the same part: tried, as the first one failed
  sheet[7] = {"坏", "K", "again"};  // now listed
  sheet[140] = {"坏2", "X2", "BAD"};
  const QString path = dir_.filePath("parts.xlsx");
  ASSERT_TRUE(vcl::testing::WriteXlsx(path, {{"Sheet1", sheet}}));
  StageSheet(*conn_, path, 1, "Attributes");
  QVector<int> seen;
  const PartImportResult r = ImportPartFiles(*conn_, {{"pjmc", "名称"}, {"pjbm", "编码"}, {"bz", "备注"}}, "202403031405",
                                             [&](int i, const PartKey&) { seen << i; });
  EXPECT_EQ(r.rows, kRows);
  EXPECT_EQ(r.failed, 2);
  EXPECT_EQ(r.existing, 1);
  EXPECT_EQ(r.added, kRows - 3);
  EXPECT_EQ(seen.size(), kRows);  // every row reported once, in order
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Attributes"), kRows - 3);
  EXPECT_EQ(conn_->Scalar("SELECT bz FROM Attributes WHERE pjbm = 'K'").toString(), "good");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Attributes WHERE pjbm = 'X2'"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Attributes WHERE pjbm = 'K149' AND drph = '202403031405'"), 1);
  DropStaging(*conn_, "Attributes");
}

// A price that is not a number, or is below zero, fails its row (never taken as 0 or as a
// negative price), and the result names every row left out with its sheet row.
TEST_P(PartFilesTest, APriceThatIsNoNumberFailsItsRowAndTheResultNamesIt) {
  const vcl::testing::WorkbookRows sheet = {
      {"名称", "编码", "价格"},
      {"机滤", "P1", "abc"},
      {"刹车片", "P2", -5},
      {QVariant(), QVariant(), QVariant()},  // a blank row: not staged, but counted in the numbering
      {"火花塞", "P3", 12.5},
      {"雨刮", "P4", QVariant()},
      {"灯泡", "P5", "1.2.3"},
  };
  const QString path = dir_.filePath("prices.xlsx");
  ASSERT_TRUE(vcl::testing::WriteXlsx(path, {{"Sheet1", sheet}}));
  StageSheet(*conn_, path, 1, "Attributes");
  const PartImportResult r =
      ImportPartFiles(*conn_, {{"pjmc", "名称"}, {"pjbm", "编码"}, {"jhdj", "价格"}}, "202403031405");
  EXPECT_EQ(r.added, 2);
  EXPECT_EQ(r.failed, 3);
  EXPECT_EQ(r.notes, (QStringList{"第2行：进货价“abc”不是数字", "第3行：进货价“-5”不能小于0",
                                  "第7行：进货价“1.2.3”不是数字"}));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Attributes WHERE drph = '202403031405'"), 2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Attributes WHERE pjbm IN ('P1', 'P2', 'P5')"), 0);
  EXPECT_EQ(Decimal::FromVariant(conn_->Scalar("SELECT jhdj FROM Attributes WHERE pjbm = 'P3'")), Decimal::FromDouble(12.5));
  EXPECT_EQ(Decimal::FromVariant(conn_->Scalar("SELECT jhdj FROM Attributes WHERE pjbm = 'P4'")), Decimal());
  DropStaging(*conn_, "Attributes");
}

INSTANTIATE_TEST_SUITE_P(Engines, PartFilesTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);
