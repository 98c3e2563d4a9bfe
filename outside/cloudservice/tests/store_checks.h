// What must hold in a service's metadata store after any mix of requests, read from its
// database file beside the running service.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace cloudservice::testing {

// The first column of the first row of `sql` over the store's database; -1 when it cannot be read.
inline int64_t StoreCount(const std::string& dataDir, const char* sql) {
  sqlite3* db = nullptr;
  int64_t n = -1;
  if (sqlite3_open_v2((dataDir + "/data/meta.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
      n = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return n;
}

// In every account (the groups' and safe boxes' spaces included): no two items of one name in
// a folder, no item in a folder that is gone, and the counted size and items as its items
// add up. `minItems`: items that must be there at least (a check that read nothing fails).
inline void ExpectStoreWhole(const std::string& dataDir, int64_t minItems = 1) {
  auto count = [&](const char* sql) { return StoreCount(dataDir, sql); };
  EXPECT_EQ(count("SELECT COUNT(*) FROM (SELECT 1 FROM nodes WHERE status=0 GROUP BY account, pid, name HAVING COUNT(*) > 1)"), 0)
      << "two items of one name in a folder";
  EXPECT_EQ(count("SELECT COUNT(*) FROM nodes n WHERE n.status=0 AND n.pid<>0 AND NOT EXISTS "
                  "(SELECT 1 FROM nodes p WHERE p.nid=n.pid AND p.status=0 AND p.is_dir=1)"),
            0)
      << "an item in a folder that is gone";
  EXPECT_EQ(count("SELECT COUNT(*) FROM usage u WHERE "
                  "u.used <> (SELECT COALESCE(SUM(CASE WHEN is_dir=0 THEN size ELSE 0 END), 0) FROM nodes "
                  "WHERE account=u.account AND status=0) OR "
                  "u.nodes <> (SELECT COUNT(*) FROM nodes WHERE account=u.account AND status=0)"),
            0)
      << "counted size or items that differ from the items";
  EXPECT_GE(count("SELECT COUNT(*) FROM nodes WHERE status=0"), minItems);
}

}  // namespace cloudservice::testing
