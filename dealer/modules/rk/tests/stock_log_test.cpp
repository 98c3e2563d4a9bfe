/*
 * Checks the stock log on both engines: LogStockRow copies a Stock row into Stock_log,
 * BuildLogSearch turns a LogFilter into a bound statement, and two delete calls prune entries. The
 * tests share the two stock rows made in SetUp and write their entries through Log, whose returned
 * ids are compared with what Ids reads back. Entry times are passed in as text, so the date
 * filters have fixed days to work on.
 */
#include <gtest/gtest.h>

#include "dealer/rk/stock_log.h"
#include "rk_fixture.h"

namespace dealer::rk {
namespace {

class StockLogTest : public testing::ReceivingTest {
 protected:
  void SetUp() override {
    ReceivingTest::SetUp();
    // 10 pieces at 2.5 and 4 give the jhje of 25 and the lsje of 40 expected in the copies.
    filter_ = AddStock({"F-100", "机油滤清器"}, 10, 2.5, 4);
    conn_->Exec("update Stock set pfdj = 3.5, pjmc_jm = 'JYLQQ' where id = :i", {{"i", filter_}});
    pad_ = AddStock({"B-200", "刹车片", "货车"}, 4, 20, 30);
  }
  QList<qlonglong> Ids(const LogFilter& f) {
    // The built statement carries no order; SearchOrder is appended so that the id lists can be
    // compared element by element.
    const BoundStatement s = BuildLogSearch(f);
    vcl::Query q(*conn_);
    q.SetSQL(s.sql + SearchOrder()).Bind(s.params).Open();
    QList<qlonglong> ids;
    for (; !q.Eof(); q.Next()) ids << q.FieldByName("id").AsLargeInt();
    return ids;
  }
  qlonglong Log(qlonglong stock, LogEntry e, const QString& who, const QString& now) {
    // The last insert id belongs to this entry only if a row was really written, hence the check
    // before it is read.
    EXPECT_EQ(LogStockRow(*conn_, stock, e, who, now), 1);
    return conn_->LastInsertId();
  }
  qlonglong filter_ = 0, pad_ = 0;
};

TEST_P(StockLogTest, EntriesCopyTheRowWithKindMarkAndAmounts) {
  const qlonglong del = Log(filter_, LogEntry::Deleted, "张三", "2026-01-05 10:00:00");
  const qlonglong before = Log(filter_, LogEntry::BeforeChange, "李四", "2026-01-06 09:30:00");
  const qlonglong after = Log(filter_, LogEntry::AfterChange, "李四", "2026-01-06 09:30:00");
  // A stock id without a row logs nothing and returns 0; the count of 3 entries below confirms it.
  EXPECT_EQ(LogStockRow(*conn_, 999999, LogEntry::Deleted, "张三", "2026-01-05 10:00:00"), 0);

  vcl::Query q(*conn_);
  q.SetSQL("select * from Stock_log order by id").Open();
  ASSERT_EQ(q.RecordCount(), 3);
  struct Want {
    qlonglong id;
    const char* kind;
    QVariant yjl;
    Decimal pfdj;
    const char* day;
  };
  // The deletion copy has pfdj 0 although the stock row holds 3.5, while both change copies keep
  // 3.5. The √ sits on the before copy alone and is null, not empty text, on the others.
  for (const Want& w : {Want{del, "删除", QVariant(), 0, "2026-01-05"},
                        Want{before, "修改", QVariant("√"), Decimal::ParseOr0("3.5"), "2026-01-06"},
                        Want{after, "修改", QVariant(), Decimal::ParseOr0("3.5"), "2026-01-06"}}) {
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName("id").AsLargeInt(), w.id);
    EXPECT_EQ(q.FieldByName("cz_bs").AsString(), w.kind);
    EXPECT_EQ(q.FieldByName("cz_yjl").Value().isNull(), w.yjl.isNull()) << w.kind;
    if (!w.yjl.isNull()) {
      EXPECT_EQ(q.FieldByName("cz_yjl").AsString(), w.yjl.toString());
    }
    EXPECT_EQ(Decimal::FromField(q.FieldByName("pfdj")), w.pfdj) << w.kind;
    EXPECT_EQ(q.FieldByName("cz_date").AsString(), w.day);
    EXPECT_EQ(q.FieldByName("pjmc_jm").AsString(), "JYLQQ");
    EXPECT_EQ(Decimal::FromField(q.FieldByName("jhje")), Decimal(25));
    EXPECT_EQ(Decimal::FromField(q.FieldByName("lsje")), Decimal(40));
    q.Next();
  }
}

TEST_P(StockLogTest, SearchByKindPanelOperatorAndDates) {
  const qlonglong d1 = Log(filter_, LogEntry::Deleted, "张三", "2026-01-05 10:00:00");
  const qlonglong d2 = Log(pad_, LogEntry::Deleted, "李四", "2026-01-07 10:00:00");
  const qlonglong d3 = Log(pad_, LogEntry::Deleted, "张三丰", "2026-01-09 10:00:00");
  const qlonglong m1 = Log(filter_, LogEntry::BeforeChange, "张三", "2026-01-07 10:00:00");
  const qlonglong m2 = Log(filter_, LogEntry::AfterChange, "张三", "2026-01-07 10:00:00");
  struct Case {
    const char* what;
    LogFilter f;
    QList<qlonglong> ids;
  };
  // The bound 5 keeps d1, logged with 10, and drops the brake pads with 4. A contained operator
  // also finds 张三丰, an exact one does not. A lone from means that single day, while a lone to has
  // no lower end.
  const QList<Case> cases = {
      {"kind alone, newest first", {.kind = "删除"}, {d3, d2, d1}},
      {"other kind", {.kind = "修改"}, {m2, m1}},
      {"name initials", {.kind = "删除", .panel = {.pjmc = "jylq"}}, {d1}},
      {"quantity bound", {.kind = "删除", .panel = {.sl1 = "5"}}, {d1}},
      {"operator contained", {.kind = "删除", .operatorName = "张三"}, {d3, d1}},
      {"operator exact", {.kind = "删除", .panel = {.exact = true}, .operatorName = "张三"}, {d1}},
      {"from..to inclusive", {.kind = "删除", .from = "2026-01-05", .to = "2026-01-07"}, {d2, d1}},
      {"only from: that day", {.kind = "删除", .from = "2026-01-07"}, {d2}},
      {"only to: up to it", {.kind = "删除", .to = "2026-01-07"}, {d2, d1}},
      {"quotes are plain text", {.kind = "删除", .operatorName = "'"}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Ids(c.f), c.ids) << c.what;
  // The exception comes while the statement is built, before a query is opened.
  EXPECT_THROW(BuildLogSearch({.kind = "删除", .panel = {.sl2 = "-"}}), StockFilterError);
}

TEST_P(StockLogTest, PruningDeletesOneEntryOrExactlyTheSearch) {
  const qlonglong d1 = Log(filter_, LogEntry::Deleted, "张三", "2026-01-05 10:00:00");
  Log(pad_, LogEntry::Deleted, "李四", "2026-01-07 10:00:00");
  const qlonglong d3 = Log(pad_, LogEntry::Deleted, "李四", "2026-01-09 10:00:00");
  // Same operator and day as the entry deleted by the search, so its kind is all that keeps it.
  Log(pad_, LogEntry::AfterChange, "李四", "2026-01-07 10:00:00");

  EXPECT_EQ(DeleteLogEntry(*conn_, d1), 1);
  // The search's own kind is part of what is deleted: the modification entry stays.
  EXPECT_EQ(DeleteLogSearch(*conn_, {.kind = "删除", .operatorName = "李四", .to = "2026-01-07"}), 1);
  EXPECT_EQ(Ids({.kind = "删除"}), QList<qlonglong>{d3});
  EXPECT_EQ(Ids({.kind = "修改"}).size(), 1);
  // Pruning the log must not reach the stock rows the entries were copied from.
  EXPECT_EQ(Count("select count(*) from Stock"), 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, StockLogTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::rk
