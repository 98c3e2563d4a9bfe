// "/pellor/s.htm": the clients' statistics beacons. Each GET's query text is kept in memory
// (the newest kStatReportsKept) and answered with an empty 200; tests read them back through
// the admin endpoint "GET /admin/stat_reports" (one query text per line, oldest first).
#pragma once
#include <cstddef>

#include "admin_check.h"

namespace cloudservice {

constexpr size_t kStatReportsKept = 1000;

void RegisterStatBeacons(httplib::Server& http, AdminCheck adminAllowed);

}  // namespace cloudservice
