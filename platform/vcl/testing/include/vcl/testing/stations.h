// Workstations at once: each runs `work` on a connection of its own, on a thread of its
// own, and all of them start their work together (after every connection is open), so
// that their transactions meet.
#pragma once
#include <barrier>
#include <functional>
#include <string>
#include <thread>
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

}  // namespace vcl::testing
