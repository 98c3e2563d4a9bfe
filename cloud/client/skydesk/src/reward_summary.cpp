// The session's reward tasks as the application and the main window read them.
#include "skydesk/reward_summary.h"

#include <algorithm>
#include <cwchar>

namespace desk {

// Reduces the task manager's list to the few answers the reward button needs. Counting and the
// all-done test share the list filtered here, which holds copies of the entries that have a state;
// a null manager gives an empty list.
std::vector<netdisk::RewardTaskEntry> ReportedRewardTasks(const netdisk::CRewardTaskMgr* tasks) {
  std::vector<netdisk::RewardTaskEntry> reported;
  if (tasks == nullptr) return reported;
  for (const netdisk::RewardTaskEntry& entry : tasks->GetTaskList())
    if (entry.hasState) reported.push_back(entry);
  return reported;
}

int CountOpenRewardTasks(const netdisk::CRewardTaskMgr* tasks) {
  const auto reported = ReportedRewardTasks(tasks);
  return static_cast<int>(std::count_if(reported.begin(), reported.end(), [](const netdisk::RewardTaskEntry& e) {
    return e.state == netdisk::kTaskStateOpen;
  }));
}

// An empty list gives false, so having nothing reported does not pass for having everything
// claimed.
bool AreAllRewardTasksDone(const netdisk::CRewardTaskMgr* tasks) {
  const auto reported = ReportedRewardTasks(tasks);
  return !reported.empty() && netdisk::RewardPaneRules::AllClaimed(reported);
}

// Searches the unfiltered list, so an entry without a state is found too; out is written only on
// success.
bool FindRewardTask(const netdisk::CRewardTaskMgr* tasks, int taskId, netdisk::RewardTaskEntry& out) {
  if (tasks == nullptr) return false;
  for (const netdisk::RewardTaskEntry& entry : tasks->GetTaskList())
    if (entry.taskId == taskId) {
      out = entry;
      return true;
    }
  return false;
}

std::wstring RewardButtonTip(int open) {
  if (open <= 0) return L"所有奖励已拿到手";
  wchar_t text[64];
  std::swprintf(text, std::size(text), L"还有%d个奖励未获得", open);
  return text;
}

// With 2 open, the new-task picture shows while the list is hidden and the plain one once it is
// shown.
const wchar_t* RewardButtonImage(int open, bool listShown) {
  return open > 0 && !listShown ? L"btn_task_new.png" : L"btn_task.png";
}

}  // namespace desk
