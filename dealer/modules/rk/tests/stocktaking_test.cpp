/*
 * Tests a stock count from search to history against a database, on both engines. The fixture
 * stores four parts and a reserved count number; the tests save counts by stock id, end the count,
 * then read back book quantities, written lines and the counts still open. Saved counts stay in
 * the database between calls, so ending takes up whatever was saved before, not what the latest
 * search lists. The last two tests run such calls on two connections at once and accept either
 * order of the race.
 */
#include <gtest/gtest.h>

#include "dealer/rk/stocktaking.h"
#include "rk_fixture.h"
#include "vcl/testing/stations.h"

namespace dealer::rk {
namespace {

class StocktakingTest : public testing::ReceivingTest {
 protected:
  // The base fixture goes first because its connection and AddStock are used below. The car_bs '0'
  // row reserves number PD0001, the one Head() ends under; the lines of an ended count carry
  // car_bs '2'.
  void SetUp() override {
    ReceivingTest::SetUp();
    filter_ = AddStock({"F-100", "机油滤清器"}, 10, 2.5, 4);
    pad_ = AddStock({"B-200", "刹车片", "货车"}, 4, 20, 30);
    plug_ = AddStock({"S-300", "火花塞"}, -2, 3, 5);
    stopped_ = AddStock({"X-900", "旧件"}, 1, 1, 1);
    conn_->Exec("update Stock set isstop = '√' where id = :i", {{"i", stopped_}});
    conn_->Exec("update Stock set pjmc_jm = 'JYLQQ' where id = :i", {{"i", filter_}});
    conn_->Exec("insert into Stocktaking (car_code, car_bs, oper_name) values ('PD0001', '0', 'tester')");
  }
  // Runs the built search with its bound values. The order is appended here, so BuildCountSearch
  // must not add one, and the expected lists name ids in the order SetUp added them.
  QList<qlonglong> Ids(const CountFilter& f) {
    const BoundStatement s = BuildCountSearch(f);
    vcl::Query q(*conn_);
    q.SetSQL(s.sql + " order by id").Bind(s.params).Open();
    QList<qlonglong> ids;
    for (; !q.Eof(); q.Next()) ids << q.FieldByName("id").AsLargeInt();
    return ids;
  }
  CountHead Head() const { return {"PD0001", "2026-01-05", "张三", "李四", "年终"}; }
  qlonglong filter_ = 0, pad_ = 0, plug_ = 0, stopped_ = 0;
};

TEST_P(StocktakingTest, CountListFiltersAsTheClerkTypes) {
  struct Case {
    const char* what;
    CountFilter f;
    QList<qlonglong> ids;
  };
  // The bounds case keeps the pad alone: its 4 lies within 0 to 5, the filter's 10 and the plug's
  // -2 do not, and the stopped part's 1 does but the preset hides it. The quote case would end in
  // an SQL error if the text were pasted into the statement.
  const QList<Case> cases = {
      {"preset hides stopped parts", {}, {filter_, pad_, plug_}},
      {"every part", {.isstop = ""}, {filter_, pad_, plug_, stopped_}},
      {"stopped only", {.isstop = "是"}, {stopped_}},
      {"name initials", {.pjmc = "jylq"}, {filter_}},
      {"code contained", {.pjbm = "-2"}, {pad_}},
      {"model as a pattern", {.cx = "货%"}, {pad_}},
      {"negative stock", {.quantity = QuantityClass::Negative}, {plug_}},
      {"bounds", {.sl1 = "0", .sl2 = "5"}, {pad_}},
      {"a quote is plain text", {.pjmc = "'"}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Ids(c.f), c.ids) << c.what;
  // A bound that is not a number is refused while the statement is built, before any SQL runs.
  EXPECT_THROW(BuildCountSearch({.sl1 = "几个"}), StockFilterError);
}

TEST_P(StocktakingTest, EndingSetsBookToCountedIncludingZeroAndRowsCountedEarlier) {
  // The filter was counted in an earlier opening; this search lists only the pad.
  SaveCounts(*conn_, {{filter_, "8"}});
  EXPECT_EQ(Ids({.pjbm = "B-200"}), QList<qlonglong>{pad_});
  SaveCounts(*conn_, {{pad_, "0"}, {plug_, "3"}});
  SaveCounts(*conn_, {{plug_, ""}});  // typed away again: not counted
  EXPECT_EQ(Ids({.countedOnly = true}), (QList<qlonglong>{filter_, pad_}));

  EXPECT_EQ(EndCount(*conn_, Head(), "tester"), 2);
  EXPECT_EQ(Qty(filter_), 8);
  EXPECT_EQ(Qty(pad_), 0);   // a count of 0 is a count
  EXPECT_EQ(Qty(plug_), -2);  // not counted: untouched
  EXPECT_TRUE(Ids({.countedOnly = true}).isEmpty());

  vcl::Query q(*conn_);
  const BoundStatement lines = CountLines("PD0001");
  q.SetSQL(lines.sql + " order by id").Bind(lines.params).Open();
  // Stops the test on a wrong count, since the reads below need a first row. By id that is the
  // filter's line: book 10, counted 8, so the difference is (8 - 10) * 2.5 = -5.
  ASSERT_EQ(q.RecordCount(), 2);
  EXPECT_EQ(q.FieldByName("pjbm").AsString(), "F-100");
  EXPECT_EQ(Decimal::FromField(q.FieldByName("rksl")), Decimal(10));
  EXPECT_EQ(Decimal::FromField(q.FieldByName("sps")), Decimal(8));
  EXPECT_EQ(Decimal::FromField(q.FieldByName("ykje")), Decimal(-5));  // two short at 2.50
  EXPECT_EQ(q.FieldByName("pdy").AsString(), "张三");
  EXPECT_EQ(q.FieldByName("car_name").AsString(), "tester");

  // Closing the window drops only the reservation.
  DropCountReservation(*conn_, "PD0001");
  EXPECT_EQ(Count("select count(*) from Stocktaking where car_code = 'PD0001'"), 2);
}

TEST_P(StocktakingTest, NothingCountedWritesNothing) {
  EXPECT_EQ(EndCount(*conn_, Head(), "tester"), 0);
  EXPECT_EQ(Count("select count(*) from Stocktaking where car_bs = '2'"), 0);
  EXPECT_EQ(Qty(filter_), 10);
}

TEST_P(StocktakingTest, BadCountWritesNothingAndClearDropsAll) {
  // The valid 7 stands before the bad value, so this catches a save that stores row by row and
  // keeps the first one when the second fails.
  EXPECT_THROW(SaveCounts(*conn_, {{filter_, "7"}, {pad_, "七"}}), StockFilterError);
  EXPECT_TRUE(Ids({.countedOnly = true}).isEmpty());
  SaveCounts(*conn_, {{filter_, "7"}, {pad_, "1"}});
  EXPECT_EQ(ClearCounts(*conn_), 2);
  EXPECT_EQ(EndCount(*conn_, Head(), "tester"), 0);
  EXPECT_EQ(Qty(filter_), 10);
}

TEST_P(StocktakingTest, EndingIsAllOrNothing) {
  SaveCounts(*conn_, {{filter_, "8"}});
  // The book update fails after the lines were inserted: no line may stay.
  if (conn_->engine() == vcl::Engine::SQLite) {
    // The trigger fires on updates of rksl only and is created after the count was saved, so it
    // stops the book update and not the save. PostgreSQL needs a trigger function for the same
    // effect.
    conn_->Exec("create trigger t_fail before update of rksl on Stock begin select raise(abort, 'x'); end");
  } else {
    conn_->Exec("create function f_fail() returns trigger as $$ begin raise exception 'x'; end $$ language plpgsql");
    conn_->Exec("create trigger t_fail before update of rksl on Stock for each row execute function f_fail()");
  }
  EXPECT_THROW(EndCount(*conn_, Head(), "tester"), vcl::DbError);
  EXPECT_EQ(Count("select count(*) from Stocktaking where car_bs = '2'"), 0);
  // The saved count must survive the failed ending too, or the clerk would have to enter it again.
  EXPECT_EQ(Ids({.countedOnly = true}), QList<qlonglong>{filter_});
}

TEST_P(StocktakingTest, HistoryFindsLinesAndDeletesOne) {
  SaveCounts(*conn_, {{filter_, "8"}, {pad_, "5"}});
  EndCount(*conn_, Head(), "tester");
  auto ids = [&](const CountHistoryFilter& f) {
    const BoundStatement s = BuildCountHistorySearch(f);
    vcl::Query q(*conn_);
    q.SetSQL(s.sql + " order by car_code desc, id").Bind(s.params).Open();
    QStringList codes;
    for (; !q.Eof(); q.Next()) codes << q.FieldByName("pjbm").AsString();
    return codes;
  };
  EXPECT_EQ(ids({}), (QStringList{"F-100", "B-200"}));
  EXPECT_EQ(ids({.pjmc = "JY"}), QStringList{"F-100"});  // initials begin with it
  EXPECT_EQ(ids({.pdy = "张%"}), (QStringList{"F-100", "B-200"}));
  EXPECT_EQ(ids({.period = {"2026-01-06", ""}}), QStringList{});
  // The lowest id is the filter's line, which the searches above list first, so B-200 is the one
  // that stays.
  const qlonglong first = conn_->Scalar("select min(id) from Stocktaking where car_bs = '2'").toLongLong();
  EXPECT_EQ(DeleteCountLine(*conn_, first), 1);
  EXPECT_EQ(ids({}), QStringList{"B-200"});
}

// The count ended on two workstations at once (the window open on each): its lines are
// written once and the book quantities set once; the other station ends nothing.
TEST_P(StocktakingTest, ACountEndedOnTwoStationsAtOnceIsWrittenOnce) {
  SaveCounts(*conn_, {{filter_, "8"}, {pad_, "5"}});
  int written[2] = {0, 0};
  const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
    written[s] = EndCount(own, Head(), "tester");
  });
  ASSERT_EQ(failures, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(written[0] + written[1], 2);
  // With the sum of 2 this allows 2 and 0 or 0 and 2, but not 1 and 1, which would be one count
  // split between the stations.
  EXPECT_TRUE(written[0] == 0 || written[1] == 0);
  EXPECT_EQ(Count("select count(*) from Stocktaking where car_code = 'PD0001' and car_bs = '2'"), 2);
  EXPECT_EQ(Qty(filter_), 8);
  EXPECT_EQ(Qty(pad_), 5);
  EXPECT_TRUE(Ids({.countedOnly = true}).isEmpty());
}

// Counts saved on one workstation while another deletes one of their rows: the count of
// that row is written before the delete, or named as not saved; the others are written.
TEST_P(StocktakingTest, ACountSavedWhileItsRowIsDeletedIsWrittenOrNamedAsNotSaved) {
  // Several rounds give the race several chances to fall either way. Each adds a fresh row, G-0 to
  // G-3, because the one before it was deleted.
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    const qlonglong gone = AddStock({QString("G-%1").arg(round), "垫片"}, 3, 1, 2);
    CountsSaved saved;
    const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
      if (s == 0) saved = SaveCounts(own, {{filter_, "8"}, {gone, "2"}});
      else own.Exec("delete from Stock where id = :i", {{"i", gone}});
    });
    ASSERT_EQ(failures, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(Count("select count(*) from Stock where id = :c", gone), 0);
    EXPECT_TRUE(saved.gone.isEmpty() || saved.gone == QVector<qlonglong>{gone});
    // Either both counts were saved before the delete (2 + 0), or the row was already gone and is
    // named (1 + 1). The filter's count is saved in both cases.
    EXPECT_EQ(saved.saved + saved.gone.size(), 2);
    EXPECT_EQ(Ids({.countedOnly = true}), QList<qlonglong>{filter_});
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, StocktakingTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::rk
