// The reward-task manager and the reward pane's rules (see reward_tasks.h).
#include "netdisk/reward_tasks.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "foundation/posted_records.h"
#include "request/reply_xml.h"

namespace netdisk {

namespace {

// The tasks asked from the service, in the order of the "task_ids" parameter.
constexpr int kAskedTasks[] = {kTaskFirstSignIn, kTaskDragUpload, kTaskShare, kTaskPhone, kTaskPhotoBackup};

bool IsAskedTask(int id) { return std::find(std::begin(kAskedTasks), std::end(kAskedTasks), id) != std::end(kAskedTasks); }

// A reward below 0 is no reward; the service never owes space back.
int64_t RewardOf(const cloudreq::XmlNode* element) {
  return std::max<int64_t>(0, cloudreq::GetAttrInt64(element, "reward_size", 0));
}

// The response element of a well-formed reply, or null.
cloudreq::XmlNode* ResponseOf(cloudreq::XmlReplyDocument& doc, std::string_view reply) {
  // An empty view may carry a null data pointer, so it is turned away before Parse gets it.
  if (reply.empty() || !doc.Parse(reply.data(), reply.size())) return nullptr;
  // The node is part of doc, so a caller has to keep its document alive for as long as it reads
  // the response.
  return doc.Response();
}

constexpr const char* kFontOpen = "new_user_task_new";
constexpr const char* kFontDone = "new_user_task_done";
constexpr const char* kFontError = "new_user_task_error";

}  // namespace

// An empty result can mean an empty reply or a record that was not there. A caller that must tell
// the two apart uses the form that returns bool.
std::string TakeReplyBody(LPARAM lParam) {
  std::string body;
  TakeReplyBody(lParam, body);
  return body;
}

bool TakeReplyBody(LPARAM lParam, std::string& body) {
  std::unique_ptr<std::string> taken = PostedRecords<std::string>::Take(static_cast<std::uintptr_t>(lParam));
  // A missing record clears body too, so nothing from an earlier reply stays in a string the
  // caller uses again.
  body = taken ? std::move(*taken) : std::string();
  return taken != nullptr;
}

// Only the record's id travels in the LPARAM. The receiver has to call TakeReplyBody once, and a
// sender whose message could not be queued has to take the record back itself.
LPARAM MakeReplyBody(std::string body) {
  return static_cast<LPARAM>(PostedRecords<std::string>::Hand(std::make_unique<std::string>(std::move(body))));
}

bool CRewardTaskMgr::GetTasksInfo(HWND window, UINT message) {
  char ids[64];
  // The format names five ids and must grow together with kAskedTasks. Five ints of at most 11
  // characters, four bars and the terminator come to 60 bytes, which fits the 64.
  std::snprintf(ids, sizeof ids, "%d|%d|%d|%d|%d", kAskedTasks[0], kAskedTasks[1], kAskedTasks[2], kAskedTasks[3],
                kAskedTasks[4]);
  return IsReady() && channel_.Send("Task.getTasksInfo", {{"task_ids", ids}}, window, message);
}

// Merges the reply into tasks_: a task the reply leaves out keeps its entry. A malformed reply, a
// missing errno or one other than 0 returns false before anything is changed.
bool CRewardTaskMgr::TakeTasksInfo(std::string_view reply) {
  cloudreq::XmlReplyDocument doc;
  const cloudreq::XmlNode* response = ResponseOf(doc, reply);
  if (response == nullptr || cloudreq::GetAttrInt(response, "errno", -1) != 0) return false;
  // Taken only after parsing, so other threads don't wait for the lock while the XML is read.
  std::lock_guard<std::mutex> hold(lock_);
  for (const cloudreq::XmlNode* task = response->first_node("task"); task != nullptr;
       task = task->next_sibling("task")) {
    const int id = cloudreq::GetAttrInt(task, "task_id", -1);
    const int state = cloudreq::GetAttrInt(task, "state", -1);
    // One bad element is skipped by itself and the rest of the list still counts.
    if (!IsAskedTask(id) || state < kTaskStateOpen || state > kTaskStateFailed) continue;
    // The reference holds only until the next EntryLocked call, which may grow the vector and move
    // its entries.
    RewardTaskEntry& entry = EntryLocked(id);
    // A claim on its way stays "claiming" until its own reply says how it ended.
    if (!(entry.state == kTaskStateClaiming && state == kTaskStateOpen)) entry.state = state;
    entry.rewardSize = RewardOf(task);
    entry.hasState = true;
  }
  const cloudreq::XmlNode* prize = cloudreq::FirstChild(response, "prize");
  // A reply without a prize, or with one of 0, leaves a prize that is already waiting untouched.
  if (prize != nullptr && RewardOf(prize) > 0) {
    prize_ = RewardTaskEntry{kPrizeEntryId, kTaskStateOpen, RewardOf(prize), true, {}};
  }
  return true;
}

// Returns -1 for a task that has no entry yet; ClaimRewardTask305 relies on that being below 0.
int CRewardTaskMgr::GetTaskStatus(int taskId) const {
  std::lock_guard<std::mutex> hold(lock_);
  for (const RewardTaskEntry& e : tasks_)
    if (e.taskId == taskId) return e.state;
  return -1;
}

std::vector<RewardTaskEntry> CRewardTaskMgr::GetTaskList() const {
  std::lock_guard<std::mutex> hold(lock_);
  // The caller gets a copy made under the lock and can walk it freely, but it may be out of date
  // by then.
  return tasks_;
}

RewardTaskEntry CRewardTaskMgr::GetPrizeEntry() const {
  std::lock_guard<std::mutex> hold(lock_);
  return prize_;
}

void CRewardTaskMgr::SetPendingPrize(int64_t bytes) {
  std::lock_guard<std::mutex> hold(lock_);
  // An amount of 0 still makes a waiting prize, because OfferFor goes by the entry's id and not by
  // its size.
  prize_ = RewardTaskEntry{kPrizeEntryId, kTaskStateOpen, std::max<int64_t>(0, bytes), true, {}};
}

RewardTaskEntry CRewardTaskMgr::TakePrizeEntry() {
  std::lock_guard<std::mutex> hold(lock_);
  // Reading and clearing happen under one lock, so two callers cannot both get the same prize.
  return std::exchange(prize_, RewardTaskEntry{});
}

// The caller must already hold lock_. It is a plain mutex, and locking it here again would hang
// the thread. An unknown task is added as open with hasState false.
RewardTaskEntry& CRewardTaskMgr::EntryLocked(int taskId) {
  for (RewardTaskEntry& e : tasks_)
    if (e.taskId == taskId) return e;
  tasks_.push_back(RewardTaskEntry{taskId, kTaskStateOpen, 0, false, {}});
  return tasks_.back();
}

// Marks the task as claiming before the request goes out, so a second click is refused while the
// first claim is on its way. Open and failed tasks can be claimed, and so can one the service has
// not reported yet.
bool CRewardTaskMgr::Claim(int taskId, HWND window, UINT message) {
  if (!IsReady()) return false;
  {
    // The inner block ends the lock before Send, which then runs without it.
    std::lock_guard<std::mutex> hold(lock_);
    RewardTaskEntry& entry = EntryLocked(taskId);
    if (entry.hasState && entry.state != kTaskStateOpen && entry.state != kTaskStateFailed) return false;
    entry.state = kTaskStateClaiming;
    entry.hasState = true;
  }
  if (channel_.Send("Task.reward", {{"task_id", std::to_string(taskId)}}, window, message)) return true;
  std::lock_guard<std::mutex> hold(lock_);
  // The entry is looked up again because the earlier reference may have gone stale once the lock
  // was released. Failed, unlike claiming, lets the user try again.
  EntryLocked(taskId).state = kTaskStateFailed;
  return false;
}

bool CRewardTaskMgr::TakeResult(int taskId, int& state, int64_t& amount, std::string_view reply) {
  cloudreq::XmlReplyDocument doc;
  const cloudreq::XmlNode* response = ResponseOf(doc, reply);
  // Failure is set first, so an empty or malformed reply still fills both out parameters and ends
  // the claiming state.
  state = kTaskStateFailed;
  amount = 0;
  if (response != nullptr) {
    const int err = cloudreq::GetAttrInt(response, "errno", -1);
    // An answer that names another task is not this claim's.
    const int named = cloudreq::GetAttrInt(response, "task_id", taskId);
    // A reward that was already given counts as claimed. A reply without task_id passes, since the
    // default is taskId itself; a claim for 301 answered with 305 ends as failed with amount 0.
    if ((err == 0 || err == kErrTaskRewarded) && named == taskId) {
      state = kTaskStateClaimed;
      amount = RewardOf(response);
    }
  }
  std::lock_guard<std::mutex> hold(lock_);
  RewardTaskEntry& entry = EntryLocked(taskId);
  entry.state = state;
  entry.hasState = true;
  // After a failed claim the size from the task list stays, so the entry still tells what the task
  // is worth.
  if (state == kTaskStateClaimed) entry.rewardSize = amount;
  return state == kTaskStateClaimed;
}

std::wstring FormatRewardText(int64_t bytes) {
  // Whole megabytes, cut and not rounded. Below 1024 they are also cut to hundreds: 1023 gives
  // 1000M, 512 gives 500M and 99 gives 0M. From 1024 on, 1536 gives 1G, and 1048576 is the first
  // value shown as 1T.
  const long long m = std::max<int64_t>(0, bytes) / 1024 / 1024;
  wchar_t text[64];
  if (m <= 1023)
    std::swprintf(text, 64, L"奖励：+%lldM", m / 100 * 100);
  else if (m > 1048575)
    std::swprintf(text, 64, L"奖励：+%lldT", m / 1024 / 1024);
  else
    std::swprintf(text, 64, L"奖励：+%lldG", m / 1024);
  return text;
}

TaskButtonLook TaskButtonLookFor(int state, int buttonId) {
  switch (state) {
    case kTaskStateOpen:
      return {buttonId == 1005 ? L"查看" : buttonId == 1006 ? L"使用" : L"领奖励", kFontOpen};
    case kTaskStateClaiming:
      return {L"领取中", kFontOpen};
    case kTaskStateClaimed:
      return {buttonId == 1005 ? L"已查看" : L"已领取", kFontDone};
    // Any state not named above, -1 included, gets the failed look.
    default:
      return {L"领取失败", kFontError};
  }
}

// While a tip shows where a step is done, its open task is displayed as claiming, which also
// disables its button. Mode 1 belongs to the upload task, modes 2 and 3 to the share task. Only
// the returned pairs change; the manager's state does not.
std::vector<std::pair<int, int>> RewardPaneRules::ShownStates(const std::vector<RewardTaskEntry>& tasks,
                                                              bool tipVisible, int tipMode) {
  std::vector<std::pair<int, int>> shown;
  for (const RewardTaskEntry& e : tasks) {
    int state = e.state;
    if (tipVisible && state == kTaskStateOpen &&
        ((e.taskId == kTaskDragUpload && tipMode == 1) || (e.taskId == kTaskShare && (tipMode == 2 || tipMode == 3))))
      state = kTaskStateClaiming;
    shown.emplace_back(e.taskId, state);
  }
  return shown;
}

bool RewardPaneRules::AllClaimed(const std::vector<RewardTaskEntry>& tasks) {
  // An empty list counts as all claimed, so TaskButtonVisible keeps the button hidden until tasks
  // are known.
  return std::all_of(tasks.begin(), tasks.end(), [](const RewardTaskEntry& e) { return e.state == kTaskStateClaimed; });
}

bool RewardPaneRules::TaskButtonVisible(const std::vector<RewardTaskEntry>& tasks, bool show) {
  return show && !AllClaimed(tasks);
}

// Returns 0 when the attempts are used up or no list has come, otherwise 1, also when the task is
// already claimed. An attempt is counted whether or not the manager accepts the claim.
int RewardPaneRules::ClaimRewardTask301(CRewardTaskMgr& mgr, HWND window, UINT message) {
  if (task301Claims_ >= kMaxClaims || mgr.GetTaskList().empty()) return 0;
  if (mgr.GetTaskStatus(kTaskDragUpload) != kTaskStateClaimed) {
    mgr.ClaimTask301(window, message);
    ++task301Claims_;
  }
  return 1;
}

int RewardPaneRules::ClaimRewardTask305(CRewardTaskMgr& mgr, HWND window, UINT message) {
  const int state = mgr.GetTaskStatus(kTaskShare);
  // Asks for an entry of the share task itself, where the 301 rule is content with any task in the
  // list.
  if (task305Claims_ >= kMaxClaims || state < 0) return 0;
  if (state == kTaskStateClaimed) return 1;
  mgr.ClaimTask305(window, message);
  ++task305Claims_;
  return 1;
}

bool RewardPaneRules::TakeTask105Claimed(int serviceState) {
  // Answers true once per arming: OnTaskButton sets the state to open, and the first claimed
  // report after that uses it up.
  if (task105State_ != kTaskStateOpen || serviceState != kTaskStateClaimed) return false;
  task105State_ = kTaskStateClaimed;
  return true;
}

RewardPaneRules::PrizeOffer RewardPaneRules::OfferFor(const std::vector<RewardTaskEntry>& tasks,
                                                      const RewardTaskEntry& prize) {
  // The flags add up to the dialog's kinds: 1 for the sign-in reward, 2 for a granted prize and 3
  // for both. The two sizes stay apart because the dialog words them differently.
  PrizeOffer offer;
  for (const RewardTaskEntry& e : tasks) {
    if (e.taskId == kTaskFirstSignIn && e.state == kTaskStateOpen) {
      offer.flags |= 1;
      offer.rewardSpace = e.rewardSize;
    }
  }
  if (prize.taskId == kPrizeEntryId) {
    offer.flags |= 2;
    offer.privilegeSpace = prize.rewardSize;
  }
  return offer;
}

}  // namespace netdisk
