// Workstations at once: each runs `work` on a connection of its own, on its own thread.
#pragma once
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "vcl/data.h"
#include "vcl/testing/pg_cluster.h"

namespace dealer::testing {

// Returns each station's failure text ("" when it finished). SQLite stations wait for the
// write lock rather than fail at once.
inline std::vector<std::string> RunStations(const vcl::testing::TestDatabase& db, vcl::Engine engine, int stations,
                                            const std::function<void(vcl::Connection&, int)>& work) {
  std::vector<std::thread> threads;
  std::vector<std::string> failures(stations);
  for (int s = 0; s < stations; ++s)
    threads.emplace_back([&, s] {
      try {
        vcl::ConnectionParams p = db.Params();
        if (engine == vcl::Engine::SQLite) p.options = "QSQLITE_BUSY_TIMEOUT=20000";
        vcl::Connection own;
        own.Open(p);
        work(own, s);
      } catch (const std::exception& e) {
        failures[s] = e.what();
      }
    });
  for (std::thread& t : threads) t.join();
  return failures;
}

}  // namespace dealer::testing
