// Workstations at once: each runs `work` on a connection of its own, on a thread of its
// own, and all of them start their work together (after every connection is open), so
// that their transactions meet.
#pragma once
#include <QString>
#include <algorithm>
#include <atomic>
#include <barrier>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "vcl/data.h"
#include "vcl/testing/pg_cluster.h"

namespace vcl::testing {

// Returns each station's failure text ("" when it finished). SQLite stations wait for the
// write lock rather than fail at once.
inline std::vector<std::string> RunStations(const TestDatabase& db, Engine engine, int stations,
                                            const std::function<void(Connection&, int)>& work) {
  std::vector<std::thread> threads;
  std::vector<std::string> failures(stations);
  std::barrier start(stations);
  for (int s = 0; s < stations; ++s)
    threads.emplace_back([&, s] {
      Connection own;
      try {
        ConnectionParams p = db.Params();
        if (engine == Engine::SQLite) p.options = "QSQLITE_BUSY_TIMEOUT=20000";
        own.Open(p);
      } catch (const std::exception& e) {
        failures[s] = e.what();
      }
      start.arrive_and_wait();
      if (!failures[s].empty()) return;
      try {
        work(own, s);
      } catch (const std::exception& e) {
        failures[s] = e.what();
      }
    });
  for (std::thread& t : threads) t.join();
  return failures;
}

// Two operations on two stations at once: `first` on station 0, `second` on station 1.
inline std::vector<std::string> RunTwoStations(const TestDatabase& db, Engine engine,
                                               const std::function<void(Connection&)>& first,
                                               const std::function<void(Connection&)>& second) {
  return RunStations(db, engine, 2, [&](Connection& own, int s) { (s == 0 ? first : second)(own); });
}

// PostgreSQL only: `first` and `second`, on stations of their own, meet at `table`. A third
// station holds the table's write lock (LockTableForWrite) until `first` waits for a lock,
// then until `second` waits too, and lets go (at once when either ended without waiting).
// `first` is then granted the table before `second`: two operations whose locks cross
// deadlock here, where stations run freely meet like that only by chance. Returns the
// failure texts of `first`, `second` and the holding station ("" when it finished).
inline std::vector<std::string> RunStationsMeetingAt(const TestDatabase& db, const QString& table,
                                                     const std::function<void(Connection&)>& first,
                                                     const std::function<void(Connection&)>& second) {
  std::atomic<int> stage{0};     // 1: `first` may start, 2: `second` may
  std::atomic<int> finished{0};  // of `first` and `second`
  return RunStations(db, Engine::PostgreSQL, 3, [&](Connection& own, int s) {
    if (s == 2) {
      struct LetGo {
        std::atomic<int>& stage;
        ~LetGo() { stage = 2; }  // a holder that failed holds nobody up
      } const letGo{stage};
      Transaction hold(own);
      LockTableForWrite(own, table);
      const auto waitFor = [&](int waiting) {
        while (finished == 0 && own.Scalar("select count(*) from pg_locks where not granted").toInt() < waiting)
          std::this_thread::yield();
      };
      stage = 1;
      waitFor(1);
      stage = 2;
      waitFor(2);
      hold.Commit();
      return;
    }
    struct Finished {
      std::atomic<int>& n;
      ~Finished() { ++n; }
    } const counted{finished};
    while (stage < s + 1) std::this_thread::yield();
    (s == 0 ? first : second)(own);
  });
}

// Makes `conn` wait at most `ms` milliseconds for another station's lock before its
// statement fails: the busy timeout on SQLite, lock_timeout on PostgreSQL (at least 1 ms
// there, where 0 would mean waiting for ever).
inline void WaitBriefly(Connection& conn, int ms = 100) {
  if (conn.engine() == Engine::SQLite) conn.Scalar(QStringLiteral("PRAGMA busy_timeout = %1").arg(ms));
  else conn.Exec(QStringLiteral("set lock_timeout = '%1ms'").arg(std::max(ms, 1)));
}

// Another station holding `table` for writing while the test's station meets it: from
// construction a transaction of its own is open (on SQLite that holds the database's write
// lock) and, on PostgreSQL, holds the table in access exclusive mode, until Release() or the
// end of the holder, which roll it back. `waiting`, the connection under test, is first made
// to WaitBriefly, so that its writes meeting the lock fail soon instead of waiting.
class TableHeldElsewhere {
 public:
  TableHeldElsewhere(const TestDatabase& db, Connection& waiting, const QString& table, int ms = 100) {
    WaitBriefly(waiting, ms);
    other_.Open(db.Params());
    other_.BeginTrans();
    held_ = true;
    if (other_.engine() == Engine::PostgreSQL)
      other_.Exec(QStringLiteral("lock table %1 in access exclusive mode").arg(table));
  }
  TableHeldElsewhere(const TableHeldElsewhere&) = delete;
  TableHeldElsewhere& operator=(const TableHeldElsewhere&) = delete;
  ~TableHeldElsewhere() { Release(); }
  void Release() {
    if (std::exchange(held_, false)) other_.RollbackTrans();
  }

 private:
  Connection other_;
  bool held_ = false;
};

// Another station's write under way: `write` runs in a transaction of its own on a station
// of its own, which stays open until a connection to the test's database waits for a lock
// and then commits (PostgreSQL). On SQLite, where a transaction takes the write lock at its
// start and nobody meets it half-way, it commits at once. The constructor returns once
// `write` has run: on PostgreSQL with its transaction open, so that the caller's next step
// meets it; on SQLite once it has committed, so that none of the caller's reads falls before
// the commit by chance. Finish() waits for the station and returns its failure text (""
// when it committed).
class WriteUnderWay {
 public:
  WriteUnderWay(const TestDatabase& db, Engine engine, std::function<void(Connection&)> write) {
    std::promise<void> written;
    auto ready = written.get_future();
    thread_ = std::thread([this, &db, engine, write = std::move(write), written = std::move(written)]() mutable {
      struct Told {
        std::promise<void>& p;
        bool told = false;
        void Tell() {
          if (!std::exchange(told, true)) p.set_value();
        }
        ~Told() { Tell(); }  // a station that failed holds nobody up
      } told{written};
      failures_ = RunStations(db, engine, 1, [&](Connection& own, int) {
        Transaction t(own);
        write(own);
        if (engine == Engine::PostgreSQL) {
          told.Tell();
          while (!finishing_ && own.Scalar("select count(*) from pg_locks l join pg_stat_activity a on a.pid = l.pid "
                                           "where not l.granted and a.datname = current_database()")
                                        .toInt() < 1)
            std::this_thread::yield();
        }
        t.Commit();
        told.Tell();
      });
    });
    ready.wait();
  }
  WriteUnderWay(const WriteUnderWay&) = delete;
  WriteUnderWay& operator=(const WriteUnderWay&) = delete;
  ~WriteUnderWay() { Finish(); }
  std::string Finish() {
    finishing_ = true;
    if (thread_.joinable()) thread_.join();
    return failures_.empty() ? std::string() : failures_[0];
  }

 private:
  std::atomic<bool> finishing_{false};
  std::vector<std::string> failures_;
  std::thread thread_;
};

}  // namespace vcl::testing
