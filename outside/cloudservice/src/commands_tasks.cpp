// Account tasks: the daily sign-in and its state, the account level, client task rewards
// and the SMS verification code. The client task rewards are kept in memory per account; the
// sign-ins, the privilege rewards and the new-user task rewards in the store with the account
// (a restart on the same store gives none of them again).
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "spaces.h"

namespace cloudservice {

namespace {

struct Tasks {
  std::mutex lock;
  std::map<int64_t, std::map<std::string, int>> clientTasks;  // by account
};

Tasks& TasksOf(Service& service) { return PerService<Tasks>(service); }

constexpr int64_t kSignInAward = 104857600;  // bytes of space a daily sign-in adds
constexpr int64_t kTaskAward = 1048576;
constexpr int64_t kPrivilegeAward = 1073741824;  // bytes of space a reward task adds

// The new-user tasks the service knows and the space each one gives.
struct NewUserTask {
  int id;
  int64_t reward;
};
constexpr NewUserTask kNewUserTasks[] = {
    {118, 2048LL << 20},        // the first sign-in of the client
    {301, 1024LL << 20},        // an upload by dragging
    {305, 1024LL << 20},        // a file shared
    {105, 2858730232217LL},     // the phone client installed
    {613, 100LL << 20},         // the photo backup switched on
};

const NewUserTask* FindNewUserTask(int id) {
  for (const NewUserTask& t : kNewUserTasks)
    if (t.id == id) return &t;
  return nullptr;
}

// "118|301|..." into ids; pieces that are not numbers are skipped.
std::vector<int> SplitTaskIds(const std::string& text) {
  std::vector<int> ids;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t bar = std::min(text.find('|', start), text.size());
    const std::string piece = text.substr(start, bar - start);
    if (!piece.empty() && piece.size() < 10 && piece.find_first_not_of("0123456789") == std::string::npos)
      ids.push_back(std::stoi(piece));
    start = bar + 1;
  }
  return ids;
}

}  // namespace

bool MarkNewUserTaskRewarded(Service& service, const std::string& qid, int taskId) {
  auto account = service.store().AccountByQid(qid);
  const NewUserTask* task = FindNewUserTask(taskId);
  if (!account || !task) return false;
  service.store().RewardNewUserTask(account->id, taskId, task->reward);
  return true;
}

void RegisterTaskCommands(Service& service) {
  service.Register({"Task.getInfo", Auth::kToken, [&service](Request& r) {
    const Store::SignIns s = service.store().SignInsOf(r.account->id);
    XmlReply reply;
    reply.Attr("current_time", Now());
    reply.Child("sign_info").Attr("is_allow", s.lastDay == Now() / 86400 ? 0 : 1);
    return Reply::Xml(reply.Finish());
  }});
  service.Register({"Webapi.signin", Auth::kToken, [&service](Request& r) {
    if (!service.store().SignIn(r.account->id, Now() / 86400, kSignInAward))
      return Reply::Error(kErrDrawnToday, "drawn today already");
    return Reply::Xml(XmlReply().Attr("award_size", kSignInAward).Finish());
  }});
  service.Register({"User.getUserLevelInfo", Auth::kToken, [&service](Request& r) {
    const int64_t signIns = service.store().SignInsOf(r.account->id).count;
    return Reply::Xml(
        XmlReply().Attr("level", 1 + signIns / 10).Attr("exp", signIns * 10).Attr("nextexp", 100).Finish());
  }});
  service.Register({"Task.clientTask", Auth::kToken, [&service](Request& r) {
    const std::string id = r.Param("task_id");
    if (id.empty()) return Reply::Error(kErrBadParam, "no task");
    Tasks& tasks = TasksOf(service);
    std::lock_guard<std::mutex> hold(tasks.lock);
    const bool first = tasks.clientTasks[r.account->id][id]++ == 0;
    return Reply::Xml(XmlReply().Attr("reward_size", first ? kTaskAward : 0).Attr("reward_exp", first ? 5 : 0).Finish());
  }});
  // A reward task of the account, given once: its space, added to the account's total, and
  // that total.
  service.Register({"Task.rewardLarkonPrivilege", Auth::kCookies, [&service](Request& r) {
    const std::string id = r.Param("task_id");
    if (id.empty()) return Reply::Error(kErrBadParam, "no task");
    const std::optional<int64_t> total = service.store().RewardPrivilege(r.account->id, id, kPrivilegeAward);
    if (!total) return Reply::Error(kErrRewardTaken, "reward taken already");
    return Reply::Xml(XmlReply().Attr("reward_size", kPrivilegeAward).Attr("reward_to_size", *total).Finish());
  }});
  // The asked new-user tasks the service knows, each with its state (0 open, 2 rewarded)
  // and its reward; unknown ids are left out.
  service.Register({"Task.getTasksInfo", Auth::kToken, [&service](Request& r) {
    const std::vector<int> ids = SplitTaskIds(r.Param("task_ids"));
    if (ids.empty()) return Reply::Error(kErrBadParam, "no task ids");
    XmlReply reply;
    for (int id : ids) {
      const NewUserTask* task = FindNewUserTask(id);
      if (!task) continue;
      const bool rewarded = service.store().NewUserTaskRewarded(r.account->id, id);
      reply.Child("task").Attr("task_id", id).Attr("state", rewarded ? 2 : 0).Attr("reward_size", task->reward);
    }
    return Reply::Xml(reply.Finish());
  }});
  // The reward of one new-user task, given once; asking again answers 23025 with the size.
  service.Register({"Task.reward", Auth::kToken, [&service](Request& r) {
    const std::vector<int> ids = SplitTaskIds(r.Param("task_id"));
    const NewUserTask* task = ids.size() == 1 ? FindNewUserTask(ids[0]) : nullptr;
    if (!task) return Reply::Error(kErrBadParam, "unknown task");
    XmlReply reply;
    reply.Attr("task_id", task->id).Attr("reward_size", task->reward);
    if (!service.store().RewardNewUserTask(r.account->id, task->id, task->reward))
      return Reply::Xml(reply.Finish(kErrTaskRewarded, "task rewarded already"));
    return Reply::Xml(reply.Finish());
  }});
  service.Register({"Sms.issue", Auth::kToken, [](Request& r) {
    if (r.Param("mobile").empty()) return Reply::Error(kErrBadParam, "no mobile number");
    return Reply::Xml(XmlReply().Attr("sent", 1).Finish());
  }});
}

}  // namespace cloudservice
