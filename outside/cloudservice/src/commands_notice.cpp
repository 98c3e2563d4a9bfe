// Notices: how many the account has not read and the time of the newest. Kept in memory
// per account; tests add notices through the admin endpoint "/admin/notice".
#include <map>
#include <mutex>
#include <vector>

#include "spaces.h"

namespace cloudservice {

namespace {

struct Notices {
  std::mutex lock;
  std::map<int64_t, std::vector<std::string>> timesByAccount;  // "YYYY-MM-DD hh:mm:ss"
};

Notices& NoticesOf(Service& service) { return PerService<Notices>(service); }

}  // namespace

bool AddNotice(Service& service, const std::string& qid, const std::string& time) {
  auto account = service.store().AccountByQid(qid);
  if (!account || time.empty()) return false;
  Notices& notices = NoticesOf(service);
  std::lock_guard<std::mutex> hold(notices.lock);
  notices.timesByAccount[account->id].push_back(time);
  return true;
}

void RegisterNoticeCommands(Service& service) {
  service.Register({"Notice.getNoticeCount", Auth::kToken, [&service](Request& r) {
    Notices& notices = NoticesOf(service);
    std::lock_guard<std::mutex> hold(notices.lock);
    const std::vector<std::string>& times = notices.timesByAccount[r.account->id];
    std::string newest;
    for (const std::string& time : times) newest = std::max(newest, time);
    return Reply::Xml(
        XmlReply().Attr("unread_num", static_cast<int64_t>(times.size())).Attr("new_notice_time", newest).Finish());
  }});
}

}  // namespace cloudservice
