// The tickets a page hands out for the requests it leads to (a form's post, a download), so
// that the browser needs no sign-in of its own: a random token naming what it was given for,
// for 30 minutes. Keep one kind per service (PerService) for each page.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "service.h"
#include "wire.h"

namespace cloudservice {

template <typename What>
class PageTickets {
 public:
  static constexpr int64_t kLife = 30 * 60;  // seconds

  // A new ticket for `what`; the tickets past their end go.
  std::string Give(const What& what) {
    const std::string ticket = RandomToken(32);
    const int64_t now = Now();
    std::lock_guard<std::mutex> hold(lock_);
    std::erase_if(live_, [now](const auto& entry) { return entry.second.end <= now; });
    live_[ticket] = {what, now + kLife};
    return ticket;
  }

  // What a live ticket was given for; none for an unknown or expired one. `use` ends it.
  std::optional<What> Live(const std::string& ticket, bool use = false) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = live_.find(ticket);
    if (it == live_.end() || it->second.end <= Now()) return std::nullopt;
    const What what = it->second.what;
    if (use) live_.erase(it);
    return what;
  }

 private:
  struct Entry {
    What what;
    int64_t end = 0;
  };
  std::mutex lock_;
  std::map<std::string, Entry> live_;
};

}  // namespace cloudservice
