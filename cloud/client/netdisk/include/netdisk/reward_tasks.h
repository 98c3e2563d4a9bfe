// The new-user reward tasks: the manager that asks the service for the tasks and claims their
// rewards, and the rules the file view's reward pane follows (which states it shows, how
// often the view claims, the reward texts, what the prize dialog is given).
//
// A task's state: 0 open, 1 claiming, 2 claimed, 3 failed. The manager keeps the task list
// under its lock; replies travel as the body text of the service's answer (see
// IRewardTaskChannel) and every reader takes bad replies as failures: unknown task ids are
// left out, a negative reward counts as none, a reply that does not parse changes nothing
// (the list) or fails the claim (state 3).
//
// Example: ClaimTask118 sends "Task.reward" task_id=118 and sets 118 to state 1; the reply
// `<response errno="23025" reward_size="2147483648"/>` (rewarded before) gives state 2 and
// 2 GiB, and the pane shows "奖励：+2G".
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "win/types.h"

namespace netdisk {

constexpr int kTaskStateOpen = 0;
constexpr int kTaskStateClaiming = 1;
constexpr int kTaskStateClaimed = 2;
constexpr int kTaskStateFailed = 3;

constexpr int kTaskFirstSignIn = 118;
constexpr int kTaskDragUpload = 301;
constexpr int kTaskShare = 305;
constexpr int kTaskPhone = 105;
constexpr int kTaskPhotoBackup = 613;
constexpr int kPrizeEntryId = 10001;  // not a service task: a prize due to the account

// The service's answer to a claim made again: the reward was given already, so the claim
// counts as done.
constexpr int kErrTaskRewarded = 23025;

struct RewardTaskEntry {
  int taskId = 0;
  int state = kTaskStateOpen;
  int64_t rewardSize = 0;  // bytes
  bool hasState = false;   // the state came from the service (or a claim), not a default
  std::wstring text;
};

// How the manager reaches the service.
class IRewardTaskChannel {
 public:
  virtual ~IRewardTaskChannel() = default;
  virtual bool IsLoggedIn() const = 0;
  // Sends the method with the login token and the parameters. When the answer comes it posts
  // `message` to `window` with the answer's body handed over in lParam (MakeReplyBody,
  // TakeReplyBody); a transport failure posts an empty body.
  virtual bool Send(const std::string& method, const std::vector<std::pair<std::string, std::string>>& params,
                    HWND window, UINT message) = 0;
};

// Takes a reply body posted by a channel; empty for a number this process did not hand out
// (another process can post the same message) or one taken already.
std::string TakeReplyBody(LPARAM lParam);
// The same, telling a reply that was handed out (true, its body in `body`, maybe empty) from
// a number that was not (false).
bool TakeReplyBody(LPARAM lParam, std::string& body);
// The posting side of the same: the body kept for the receiver, and the number for lParam.
LPARAM MakeReplyBody(std::string body);

class CRewardTaskMgr {
 public:
  explicit CRewardTaskMgr(IRewardTaskChannel& channel) : channel_(channel) {}

  bool IsReady() const { return channel_.IsLoggedIn(); }
  // "Task.getTasksInfo" for the tasks 118, 301, 305, 105 and 613.
  bool GetTasksInfo(HWND window, UINT message);
  // Takes the list's reply into the task list; false (nothing changed) for a failed reply.
  bool TakeTasksInfo(std::string_view reply);
  // The task's state; -1 for a task not in the list.
  int GetTaskStatus(int taskId) const;
  std::vector<RewardTaskEntry> GetTaskList() const;
  // A copy of the prize entry; its id is kPrizeEntryId when a prize is due, else 0.
  RewardTaskEntry GetPrizeEntry() const;
  // A prize of `bytes` now due to the account (a reward granted outside the task list).
  void SetPendingPrize(int64_t bytes);
  // The prize entry, which is due no more: the prize dialog tells of it once.
  RewardTaskEntry TakePrizeEntry();

  // Claims are sent only while the task is open or failed (or not yet listed); the task
  // goes to state 1. False when nothing was sent.
  bool ClaimTask118(HWND window, UINT message) { return Claim(kTaskFirstSignIn, window, message); }
  bool ClaimTask301(HWND window, UINT message) { return Claim(kTaskDragUpload, window, message); }
  bool ClaimTask305(HWND window, UINT message) { return Claim(kTaskShare, window, message); }
  // Reads a claim's reply and records the result: state 2 and the reward on success or on
  // 23025, else state 3. True when the claim counts as done.
  bool GetTask118Result(int& state, int64_t& amount, std::string_view reply) {
    return TakeResult(kTaskFirstSignIn, state, amount, reply);
  }
  bool GetTask301Result(int& state, int64_t& amount, std::string_view reply) {
    return TakeResult(kTaskDragUpload, state, amount, reply);
  }
  bool GetTask305Result(int& state, int64_t& amount, std::string_view reply) {
    return TakeResult(kTaskShare, state, amount, reply);
  }

 private:
  bool Claim(int taskId, HWND window, UINT message);
  bool TakeResult(int taskId, int& state, int64_t& amount, std::string_view reply);
  RewardTaskEntry& EntryLocked(int taskId);

  IRewardTaskChannel& channel_;
  mutable std::mutex lock_;
  std::vector<RewardTaskEntry> tasks_;
  RewardTaskEntry prize_;
};

// "奖励：+%dM" (rounded down to 100 MiB), "+%dG" or "+%dT" for a reward in bytes.
std::wstring FormatRewardText(int64_t bytes);

// The text and font of a task's button in the pane. Buttons 1005 and 1006 name their open
// tasks "查看" and "使用", and 1005 its claimed one "已查看".
struct TaskButtonLook {
  const wchar_t* text;
  const char* font;
};
TaskButtonLook TaskButtonLookFor(int state, int buttonId);

// What the file view keeps of the reward tasks and the rules it follows with them.
class RewardPaneRules {
 public:
  static constexpr int kMaxClaims = 4;  // the view claims 301 and 305 at most four times each

  // The states to give the pane: while the tip shows, task 301 (mode 1) and task 305 (modes
  // 2 and 3) show as claiming while still open.
  static std::vector<std::pair<int, int>> ShownStates(const std::vector<RewardTaskEntry>& tasks, bool tipVisible,
                                                      int tipMode);
  // The pane's reward button stays while some task is not claimed.
  static bool TaskButtonVisible(const std::vector<RewardTaskEntry>& tasks, bool show);
  static bool AllClaimed(const std::vector<RewardTaskEntry>& tasks);

  // 1 when the view claimed (or needs not), 0 when it may not claim any more.
  int ClaimRewardTask301(CRewardTaskMgr& mgr, HWND window, UINT message);
  int ClaimRewardTask305(CRewardTaskMgr& mgr, HWND window, UINT message);

  // Task 105 (the phone client) is announced once: after the main window set it to 0 and the
  // service then reports it claimed. True when the text is to be shown now.
  void SetTask105State(int state) { task105State_ = state; }
  bool TakeTask105Claimed(int serviceState);

  // What the prize dialog is to show: the 118 reward while 118 is open (flag 1) and the prize
  // entry's amount (flag 2).
  struct PrizeOffer {
    int flags = 0;
    int64_t rewardSpace = 0;
    int64_t privilegeSpace = 0;
  };
  static PrizeOffer OfferFor(const std::vector<RewardTaskEntry>& tasks, const RewardTaskEntry& prize);

  int task301Claims() const { return task301Claims_; }
  int task305Claims() const { return task305Claims_; }

 private:
  int task301Claims_ = 0;
  int task305Claims_ = 0;
  int task105State_ = -1;
};

}  // namespace netdisk
