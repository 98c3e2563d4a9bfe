/*
 * Two HTTP handlers share one mutex-guarded log: beacons append their query text to it, and the
 * admin request joins it into one body.
 */
#include "stat_beacons.h"

#include <httplib.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace cloudservice {

namespace {

struct BeaconLog {
  std::mutex lock;
  std::deque<std::string> reports;
};

}  // namespace

void RegisterStatBeacons(httplib::Server& http, AdminCheck adminAllowed) {
  // Each handler keeps a copy of this pointer, so the log outlives this call.
  auto log = std::make_shared<BeaconLog>();
  http.Get("/pellor/s.htm", [log](const httplib::Request& req, httplib::Response& res) {
    // The raw target leaves escapes undecoded: "?a=%20b" is stored as "a=%20b"; without a '?' an
    // empty report is stored.
    const size_t q = req.target.find('?');
    std::string query = q == std::string::npos ? std::string() : req.target.substr(q + 1);
    // One line per report: a line break inside would split it.
    for (char& c : query)
      if (c == '\r' || c == '\n') c = ' ';
    {
      std::lock_guard<std::mutex> hold(log->lock);
      log->reports.push_back(std::move(query));
      // One in, at most one out: the 1001st report drops the first.
      if (log->reports.size() > kStatReportsKept) log->reports.pop_front();
    }
    res.status = 200;
    res.set_content("", "text/plain");
  });
  http.Get("/admin/stat_reports", [log, adminAllowed](const httplib::Request& req, httplib::Response& res) {
    if (!adminAllowed(req, res)) return;
    std::string body;
    {
      std::lock_guard<std::mutex> hold(log->lock);
      for (const std::string& r : log->reports) body += r + "\n";
    }
    res.set_content(body, "text/plain");
  });
}

}  // namespace cloudservice
