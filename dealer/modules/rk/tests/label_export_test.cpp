/*
 * Exercises label searches over stock and completed receipts, saving of label counts, and the
 * export of a result list into the SQLite table TXM. SetUp leaves two stock rows, one completed
 * bill and one open bill, and the tests start from those numbers. A search statement is opened as
 * a query, the query is exported through one shared connection, and the sqlite3 command then reads
 * the result back independently of that connection.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "dealer/rk/label_export.h"
#include "rk_fixture.h"

namespace dealer::rk {
namespace {

class LabelExportTest : public testing::ReceivingTest {
 protected:
  void SetUp() override {
    ReceivingTest::SetUp();
    ASSERT_TRUE(dir_.isValid());
    filter_ = AddStock({"F-100", "机油滤清器"}, 10, 2.5, 4.5);
    AddStock({"B-200", "刹车片", "货车"}, 4, 20, 30);
    Reserve("RK0001");
    line_ = AddLine("RK0001", {"F-100", "机油滤清器"}, 6, 2.5, 4.5);
    Complete("RK0001", BillType::Receipt, StockRules::FromParams(), 0, "华北配件");
    // Initials are written directly, so that the searches for "HB" and "JYL" have known values to
    // match.
    conn_->Exec("update Storage set gys_jm = 'HBPJ' where car_code = 'RK0001'");
    conn_->Exec("update StorageList set pjmc_jm = 'JYLQQ' where car_code = 'RK0001'");
    // Label counts as the clerk left them (receiving raised them too).
    conn_->Exec("update Stock set pjmc_jm = 'JYLQQ', rksl_tm = 3 where id = :i", {{"i", filter_}});
    conn_->Exec("update Stock set rksl_tm = 0 where id <> :i", {{"i", filter_}});
    Reserve("RK0002");  // open: no labels from it
    AddLine("RK0002", {"B-200", "刹车片"}, 1, 20);
  }
  void TearDown() override {
    txm_.reset();
    ReceivingTest::TearDown();
  }
  QString TxmPath() const { return dir_.filePath("TXM.mdb"); }
  // Opened on first use and kept; after txm_.reset() the next call opens the same path again.
  vcl::Connection& Txm() {
    if (!txm_) {
      txm_ = std::make_unique<vcl::Connection>();
      txm_->Open({.engine = vcl::Engine::SQLite, .database = TxmPath()});
    }
    return *txm_;
  }
  // The sort order is appended to the statement text, so a search has to end where an "order by"
  // can follow.
  void List(vcl::Query& q, const BoundStatement& s) { q.SetSQL(s.sql + LabelOrder()).Bind(s.params).Open(); }
  // TXM as the outside label program reads it, through the sqlite3 command.
  QString ReadBack(const QString& sql) {
    // Needs sqlite3 on the PATH. It prints columns separated by "|" and a null as nothing, which
    // is why a query that must show a null uses quote().
    QProcess p;
    p.start("sqlite3", {TxmPath(), sql});
    EXPECT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  }
  // Declared before txm_, so the connection is destroyed before the directory that holds its
  // database.
  QTemporaryDir dir_;
  std::unique_ptr<vcl::Connection> txm_;
  qlonglong filter_ = 0, line_ = 0;
};

TEST_P(LabelExportTest, SearchesMatchPatternsAndInitialsByPrefix) {
  auto codes = [&](const BoundStatement& s) {
    vcl::Query q(*conn_);
    List(q, s);
    QStringList out;
    for (; !q.Eof(); q.Next()) out << q.FieldByName("pjbm").AsString();
    return out;
  };
  EXPECT_EQ(codes(BuildStockLabelSearch({})), (QStringList{"B-200", "F-100"}));  // by name
  EXPECT_EQ(codes(BuildStockLabelSearch({.pjmc = "JYL"})), QStringList{"F-100"});
  EXPECT_EQ(codes(BuildStockLabelSearch({.pjmc = "机油"})), QStringList{});  // a name is matched whole
  EXPECT_EQ(codes(BuildStockLabelSearch({.pjmc = "机油%"})), QStringList{"F-100"});
  // A lower bound on quantity: 16 in stock passes 5, while the 4 of B-200 does not.
  EXPECT_EQ(codes(BuildStockLabelSearch({.sl1 = "5"})), QStringList{"F-100"});
  // A lone quote is an ordinary value that matches no name; it must not break the statement.
  EXPECT_EQ(codes(BuildStockLabelSearch({.pjmc = "'"})), QStringList{});
  EXPECT_THROW(BuildStockLabelSearch({.sl2 = "x"}), StockFilterError);
  EXPECT_EQ(codes(BuildReceiptLabelSearch({})), QStringList{"F-100"});  // completed bills only
  EXPECT_EQ(codes(BuildReceiptLabelSearch({.gys = "HB"})), QStringList{"F-100"});
  EXPECT_EQ(codes(BuildReceiptLabelSearch({.period = {"2026-01-06", ""}})), QStringList{});
}

TEST_P(LabelExportTest, ExportReplacesTxmAndReadsBackWithSqlite3) {
  vcl::Query stock(*conn_), receipts(*conn_);
  List(stock, BuildStockLabelSearch({}));
  EXPECT_EQ(ExportLabels(Txm(), stock, LabelSource::Stock), 2);
  // F-100 shows 16 because the completed receipt added 6 to the 10 in stock.
  EXPECT_EQ(ReadBack("select pjbm, rksl, rksl_tm, lsdj, quote(gys) from TXM order by pjbm"),
            "B-200|4|0|30|NULL\nF-100|16|3|4.5|NULL");

  // Counts typed into the receipt list go to the line by its id, then the receipt rows
  // replace the stock rows and carry their supplier.
  SaveLabelCounts(*conn_, LabelSource::Receipts, {{line_, "6"}});
  EXPECT_EQ(Num("select rksl_tm from StorageList where id = :c", line_), 6);
  List(receipts, BuildReceiptLabelSearch({}));
  EXPECT_EQ(ExportLabels(Txm(), receipts, LabelSource::Receipts), 1);
  // The quantity is now 6, from the receipt line and not the 16 in stock, and typeof shows it is
  // stored as text.
  EXPECT_EQ(ReadBack("select pjbm, pjmc_jm, rksl, rksl_tm, gys, gys_jm, typeof(rksl) from TXM"),
            "F-100|JYLQQ|6|6|华北配件|HBPJ|text");
}

TEST_P(LabelExportTest, ALongListGoesWholeOverSeveralStatements) {
  // More rows than one statement carries, and a part of one more.
  constexpr int kRows = 1000;
  conn_->Exec("with recursive g(i) as (select 0 union all select i + 1 from g where i < " +
              QString::number(kRows - 1) +
              ") insert into Stock (pjbm, pjmc, cx, cd, ck, rksl, rksl_tm) "
              "select 'G-' || i, '批量' || i, '轿车', '原厂', '总仓库', i % 7, 1 from g");
  vcl::Query stock(*conn_);
  // The pattern keeps the two rows of SetUp out of the count.
  List(stock, BuildStockLabelSearch({.pjbm = "G-%"}));
  ASSERT_EQ(stock.RecordCount(), kRows);
  EXPECT_EQ(ExportLabels(Txm(), stock, LabelSource::Stock), kRows);
  // Quantities are i % 7 for i from 0 to 999: 142 full cycles of 21 give 2982, and the last six
  // rows add 0 to 5, so 2997. The distinct count shows that no row was sent twice in place of
  // another.
  EXPECT_EQ(ReadBack("select count(*), count(distinct pjbm), sum(rksl), min(pjmc), max(pjmc) from TXM"),
            QString("%1|%1|2997|批量0|批量999").arg(kRows));
  EXPECT_EQ(ReadBack("select pjmc, rksl, rksl_tm, cx, ck from TXM where pjbm = 'G-998'"),
            "批量998|4|1|轿车|总仓库");
}

TEST_P(LabelExportTest, BadCountsAndABrokenFileWriteNothing) {
  // The first count is valid and the second is not; the stored 3 must survive, so a bad entry
  // voids the whole batch.
  EXPECT_THROW(SaveLabelCounts(*conn_, LabelSource::Stock, {{filter_, "5"}, {filter_, "五"}}), StockFilterError);
  EXPECT_EQ(Num("select rksl_tm from Stock where id = :c", filter_), 3);

  vcl::Query stock(*conn_);
  List(stock, BuildStockLabelSearch({}));
  ExportLabels(Txm(), stock, LabelSource::Stock);
  // A table that refuses the second row: the first export's rows stay, none of the new.
  Txm().Exec("create trigger t_fail before insert on TXM when (select count(*) from TXM) >= 1 "
             "begin select raise(abort, 'x'); end");
  // With the old rows cleared, the first insert passes and the second is refused, so the failure
  // comes midway and the two earlier rows can only be back through a rollback.
  EXPECT_THROW(ExportLabels(Txm(), stock, LabelSource::Stock), vcl::DbError);
  // Closes the connection before the outside read and before the database is overwritten below.
  txm_.reset();
  EXPECT_EQ(ReadBack("select count(*) from TXM"), "2");

  // A damaged file: the export fails, the file is not made over.
  QFile f(TxmPath());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(QByteArray(4096, 'x'));
  f.close();
  // Opening and exporting are both inside, since either step may be the one to reject the content.
  EXPECT_ANY_THROW({
    vcl::Connection c;
    c.Open({.engine = vcl::Engine::SQLite, .database = TxmPath()});
    ExportLabels(c, stock, LabelSource::Stock);
  });
  EXPECT_EQ(QFile(TxmPath()).size(), 4096);
}

INSTANTIATE_TEST_SUITE_P(Engines, LabelExportTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::rk
