// Account tasks: the daily sign-in and its state, the account level, client task rewards
// and the SMS verification code. Kept in memory per account.
#include <map>
#include <memory>
#include <mutex>

#include "spaces.h"

namespace cloudservice {

namespace {

struct TaskState {
  int64_t signDay = -1;  // the day (Unix days) of the last sign-in
  int64_t signIns = 0;
  std::map<std::string, int> clientTasks;
  std::map<std::string, int> privileges;  // reward tasks taken
};

struct Tasks {
  std::mutex lock;
  std::map<int64_t, TaskState> byAccount;
};

Tasks& TasksOf(Service& service) { return PerService<Tasks>(service); }

constexpr int64_t kSignInAward = 104857600;  // bytes of space a daily sign-in adds
constexpr int64_t kTaskAward = 1048576;
constexpr int64_t kPrivilegeAward = 1073741824;  // bytes of space a reward task adds

}  // namespace

void RegisterTaskCommands(Service& service) {
  service.Register({"Task.getInfo", Auth::kToken, [&service](Request& r) {
    Tasks& tasks = TasksOf(service);
    std::lock_guard<std::mutex> hold(tasks.lock);
    const TaskState& s = tasks.byAccount[r.account->id];
    XmlReply reply;
    reply.Attr("current_time", Now());
    reply.Child("sign_info").Attr("is_allow", s.signDay == Now() / 86400 ? 0 : 1);
    return Reply::Xml(reply.Finish());
  }});
  service.Register({"Webapi.signin", Auth::kToken, [&service](Request& r) {
    Tasks& tasks = TasksOf(service);
    std::lock_guard<std::mutex> hold(tasks.lock);
    TaskState& s = tasks.byAccount[r.account->id];
    if (s.signDay == Now() / 86400) return Reply::Error(kErrSignedToday, "signed in today already");
    s.signDay = Now() / 86400;
    ++s.signIns;
    return Reply::Xml(XmlReply().Attr("award_size", kSignInAward).Finish());
  }});
  service.Register({"User.getUserLevelInfo", Auth::kToken, [&service](Request& r) {
    Tasks& tasks = TasksOf(service);
    std::lock_guard<std::mutex> hold(tasks.lock);
    const TaskState& s = tasks.byAccount[r.account->id];
    return Reply::Xml(
        XmlReply().Attr("level", 1 + s.signIns / 10).Attr("exp", s.signIns * 10).Attr("nextexp", 100).Finish());
  }});
  service.Register({"Task.clientTask", Auth::kToken, [&service](Request& r) {
    const std::string id = r.Param("task_id");
    if (id.empty()) return Reply::Error(kErrBadParam, "no task");
    Tasks& tasks = TasksOf(service);
    std::lock_guard<std::mutex> hold(tasks.lock);
    const bool first = tasks.byAccount[r.account->id].clientTasks[id]++ == 0;
    return Reply::Xml(XmlReply().Attr("reward_size", first ? kTaskAward : 0).Attr("reward_exp", first ? 5 : 0).Finish());
  }});
  // A reward task of the account, given once: its space and the account's total with it.
  service.Register({"Task.rewardLarkonPrivilege", Auth::kCookies, [&service](Request& r) {
    const std::string id = r.Param("task_id");
    if (id.empty()) return Reply::Error(kErrBadParam, "no task");
    Tasks& tasks = TasksOf(service);
    std::lock_guard<std::mutex> hold(tasks.lock);
    TaskState& s = tasks.byAccount[r.account->id];
    if (s.privileges[id]++ != 0) return Reply::Error(kErrRewardTaken, "reward taken already");
    int64_t rewards = 0;
    for (const auto& [task, count] : s.privileges) rewards += count > 0 ? kPrivilegeAward : 0;
    return Reply::Xml(XmlReply()
                          .Attr("reward_size", kPrivilegeAward)
                          .Attr("reward_to_size", r.account->totalSize + rewards)
                          .Finish());
  }});
  service.Register({"Sms.issue", Auth::kToken, [](Request& r) {
    if (r.Param("mobile").empty()) return Reply::Error(kErrBadParam, "no mobile number");
    return Reply::Xml(XmlReply().Attr("sent", 1).Finish());
  }});
}

}  // namespace cloudservice
