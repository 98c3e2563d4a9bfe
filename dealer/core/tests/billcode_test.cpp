/*
 * Checks how NewBillCode finds the next document number and reserves it as a row in the bill's own
 * table. The mode and period in the shared parameters shape the key that follows the prefix, and
 * the serial continues from the highest one found under that key. Because the reservation is a
 * real row, the next call sees it. Further tests use a second connection and several threads to
 * show that two stations cannot get the same number. The last suite checks LikeEscape against a
 * real LIKE query.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QSet>
#include <atomic>
#include <thread>

#include "dealer/testing/core_fixture.h"
#include "dealer/function_unit.h"
#include "vcl/testing/stations.h"

namespace {

using dealer::NewBillCode;

class BillCodeTest : public dealer::testing::AccountSetTest {
 protected:
  // NewBillCode takes both values from the shared parameters, so a change made in the middle of a
  // test applies from the next call.
  void Mode(const QString& mode, const QString& period) {
    dealer::MutableParams().cs_qt_dh = mode;
    dealer::MutableParams().BillPeriod = period;
  }
  void TearDown() override {
    // The hook is global and its lambda captures a test's locals by reference, so it must not
    // survive the test.
    dealer::SetNewBillCodeHook({});
    AccountSetTest::TearDown();
  }
};

TEST_P(BillCodeTest, NumbersByModeAndPeriod) {
  struct Case {
    const char* mode;
    const char* period;
    const char* table;
    const char* prefix;
    const char* first;
    const char* second;
  };
  // The mode sets the width of the serial as well as the period: 3 digits after a day, 4 after a
  // month, 5 after a year and 6 with no period at all.
  const Case cases[] = {
      {"1", "20260105", "Sales", "XS", "XS-20260105-001", "XS-20260105-002"},
      {"2", "202601", "Storage", "RK", "RK-202601-0001", "RK-202601-0002"},
      {"3", "2026", "Stocktaking", "PD", "PD-2026-00001", "PD-2026-00002"},
      {"4", "", "RepairSalesList_Take", "LL", "LL-000001", "LL-000002"},
  };
  for (const Case& c : cases) {
    Mode(c.mode, c.period);
    EXPECT_EQ(NewBillCode(*conn_, c.table, c.prefix), c.first) << c.mode;
    // This call gives number 2 because the first call left its reserved row in the table.
    EXPECT_EQ(NewBillCode(*conn_, c.table, c.prefix), c.second) << c.mode;
  }
  // Another period and another prefix start again at 1; a new day leaves the old one.
  Mode("1", "20260106");
  EXPECT_EQ(NewBillCode(*conn_, "Sales", "XS"), "XS-20260106-001");
  // Same table and same day as the line before, yet the serial is 001 again: numbers run per key,
  // not per table.
  EXPECT_EQ(NewBillCode(*conn_, "Sales", "BJ"), "BJ-20260106-001");
}

TEST_P(BillCodeTest, ContinuesFromTheHighestExistingNumber) {
  // 009 is inserted before 003, so a method that took the latest row would answer 004; the highest
  // gives 010.
  conn_->Exec("insert into Sales (car_code, car_bs) values ('XS-20260105-009', '1'), ('XS-20260105-003', '1')");
  conn_->Exec("insert into Storage (car_code, car_bs) values ('RK-000041', '1'), ('RK-20260105-077', '1')");
  Mode("1", "20260105");
  EXPECT_EQ(NewBillCode(*conn_, "Sales", "XS"), "XS-20260105-010");
  // Past the width the serial grows a digit, and the next number still follows it.
  conn_->Exec("insert into Sales (car_code, car_bs) values ('XS-20260105-999', '1')");
  EXPECT_EQ(NewBillCode(*conn_, "Sales", "XS"), "XS-20260105-1000");
  // As plain text "1000" sorts before "999", so a simple text maximum would find 999 again and not
  // arrive at 1001 directly.
  EXPECT_EQ(NewBillCode(*conn_, "Sales", "XS"), "XS-20260105-1001");
  // In mode 4 the key "RK-" also finds numbers of the other modes.
  Mode("4", "");
  // The expected value matches reading the last six characters of RK-20260105-077, "05-077", as
  // 5077 and adding one. The other row, RK-000041, would have led to 000042.
  EXPECT_EQ(NewBillCode(*conn_, "Storage", "RK"), "RK-005078");
  // The row ending in 077 still counts as the highest and leads to 5078 again; that code is taken
  // by now, so the call moves on to 5079.
  EXPECT_EQ(NewBillCode(*conn_, "Storage", "RK"), "RK-005079") << "the same highest number, a free one";
}

TEST_P(BillCodeTest, ReservationRows) {
  Mode("1", "20260105");
  dealer::MutableLogin().CurUserName = "O'Brien";  // a quote in the name is just data
  const QString s = NewBillCode(*conn_, "Sales", "XS");
  const QString r = NewBillCode(*conn_, "Repair", "WX");
  const QString today = QDate::currentDate().toString("yyyy-MM-dd");

  vcl::Query q(*conn_);
  q.SetSQL("select * from Sales where car_code = :c");
  q.Bind("c", s);
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  // A reserved row carries 0 here, while the rows other tests insert as existing bills carry 1.
  EXPECT_EQ(q.FieldByName("car_bs").AsString(), "0");
  EXPECT_EQ(q.FieldByName("oper_name").AsString(), "O'Brien");
  EXPECT_TRUE(q.FieldByName("oper_time").AsString().startsWith(today));
  EXPECT_EQ(q.FieldByName("car_name").AsString(), "");

  q.SetSQL("select * from Repair where car_code = :c");
  q.Bind("c", r);
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  // A Repair reservation fills three date columns with today and leaves zkrq and hfrq empty.
  for (const char* col : {"jcrq", "ywgrq", "wgrq"}) EXPECT_EQ(q.FieldByName(col).AsString(), today) << col;
  EXPECT_EQ(q.FieldByName("zkrq").AsString(), "");
  EXPECT_EQ(q.FieldByName("hfrq").AsString(), "");
  // In Repair the user's name goes into car_name, the column that stays empty for Sales.
  EXPECT_EQ(q.FieldByName("car_name").AsString(), "O'Brien");
  // 19 characters is the length of a date with a time to the second, such as "2026-01-05
  // 09:08:07".
  EXPECT_EQ(q.FieldByName("car_time").AsString().size(), 19);
}

TEST_P(BillCodeTest, RefusesWhatItCannotNumber) {
  Mode("5", "x");
  // An unknown mode is not an error: the result is an empty string and no row is reserved, so
  // callers have to check for it.
  EXPECT_EQ(NewBillCode(*conn_, "Sales", "XS"), "");
  EXPECT_EQ(conn_->Scalar("select count(*) from Sales").toInt(), 0);
  Mode("1", "20260105");
  // A table name cannot be bound like a value and has to become part of the SQL text, so a name
  // that is not acceptable throws.
  EXPECT_THROW(NewBillCode(*conn_, "TableUsers; drop table Sales", "XS"), std::invalid_argument);
  // "0AB" is not a number. Numbering stops with an exception instead of starting again at 1.
  conn_->Exec("insert into Sales (car_code) values ('XS-20260105-0AB')");
  EXPECT_THROW(NewBillCode(*conn_, "Sales", "XS"), std::invalid_argument);
  EXPECT_EQ(conn_->Scalar("select count(*) from Sales").toInt(), 1);  // nothing reserved
}

// While one workstation holds the table between reading the highest number and
// reserving its own, a second one cannot read: it waits and then gets the next number.
TEST_P(BillCodeTest, SecondWorkstationWaitsForTheReservation) {
  Mode("1", "20260105");
  vcl::Connection second;
  second.Open(db_->Params());
  // Shortens the second connection's lock wait. The first call runs on this same thread and cannot
  // finish while the hook waits, so a long wait would only delay the error.
  vcl::testing::WaitBriefly(second, 50);

  bool blocked = false;
  QString secondNumber;
  dealer::SetNewBillCodeHook([&] {
    // The hook removes itself first; otherwise the nested NewBillCode on the second connection
    // would run it again.
    dealer::SetNewBillCodeHook({});
    try {
      NewBillCode(second, "Sales", "XS");
    } catch (const vcl::DbError&) {
      blocked = true;
    }
  });
  EXPECT_EQ(NewBillCode(*conn_, "Sales", "XS"), "XS-20260105-001");
  EXPECT_TRUE(blocked);
  // The first call has finished and given up its hold, so the second station now reads 001 and
  // continues from it.
  EXPECT_EQ(NewBillCode(second, "Sales", "XS"), "XS-20260105-002");
}

TEST_P(BillCodeTest, ConcurrentWorkstationsNeverShareANumber) {
  Mode("1", "20260105");
  const int threads = 4, each = 10;
  std::vector<QStringList> got(threads);
  std::atomic<int> failures{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      try {
        vcl::ConnectionParams p = db_->Params();
        // SQLite reports an error once its busy timeout has passed. Four threads queue for one
        // database file, so each may wait up to 20 seconds for its turn.
        if (p.engine == vcl::Engine::SQLite) p.options = "QSQLITE_BUSY_TIMEOUT=20000";
        // Qt database connections belong to the thread that opened them, hence one per thread.
        vcl::Connection c;
        c.Open(p);
        // The vector has its full size before the threads start and each thread writes to its own
        // element, so no lock is needed.
        for (int i = 0; i < each; ++i) got[t] << NewBillCode(c, "Sales", "XS");
      } catch (...) {
        // An exception that leaves a thread function ends the whole process, so it is counted here
        // and checked after the join.
        ++failures;
      }
    });
  for (auto& th : pool) th.join();
  EXPECT_EQ(failures.load(), 0);
  QSet<QString> all;
  for (const auto& l : got)
    for (const auto& n : l) all.insert(n);
  // 4 threads times 10 numbers gives 40 distinct codes, and the presence of 040 shows the run
  // reached its expected end.
  EXPECT_EQ(all.size(), threads * each);
  EXPECT_TRUE(all.contains("XS-20260105-040"));
}

INSTANTIATE_TEST_SUITE_P(Engines, BillCodeTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

class LikeEscapeTest : public dealer::testing::AccountSetTest {};

TEST_P(LikeEscapeTest, WildcardsInTheTextMatchOnlyThemselves) {
  // The names come in pairs that differ where a wildcard would matter: an unescaped "100%" also
  // finds 1005, "A_B" also finds AXB, and "C\D" would be read as CD.
  for (const char* name : {"100%", "1005", "A_B", "AXB", "C\\D", "CD"})
    conn_->Exec("insert into DataDictionary (lb, mc) values ('t', :m)", {{"m", QString::fromUtf8(name)}});
  for (const char* text : {"100%", "A_B", "C\\D"}) {
    vcl::Query q(*conn_);
    // The C++ literal holds two backslashes but the SQL receives one, the character that
    // LikeEscape puts before a wildcard.
    q.SetSQL("select mc from DataDictionary where lb = 't' and mc like :p escape '\\' order by mc");
    q.Bind("p", "%" + dealer::LikeEscape(text) + "%");
    q.Open();
    QStringList found;
    for (q.First(); !q.Eof(); q.Next()) found << q.Fields(0).AsString();
    EXPECT_EQ(found, QStringList{text}) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, LikeEscapeTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
