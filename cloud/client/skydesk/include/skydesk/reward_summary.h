// What the application and the main window read of the session's reward tasks: the tasks
// the service reported (their state came from it), how many of them are still open, and
// whether every one was claimed. The tasks button's tooltip and picture follow from that.
#pragma once
#include <string>
#include <vector>

#include "netdisk/reward_tasks.h"

namespace desk {

// The tasks whose state the service reported (none without a manager).
std::vector<netdisk::RewardTaskEntry> ReportedRewardTasks(const netdisk::CRewardTaskMgr* tasks);
// Of those, the ones still open (state 0).
int CountOpenRewardTasks(const netdisk::CRewardTaskMgr* tasks);
// True when there is at least one reported task and every one is claimed (state 2).
bool AreAllRewardTasksDone(const netdisk::CRewardTaskMgr* tasks);
// Any task of the list by its id; false when it is not listed.
bool FindRewardTask(const netdisk::CRewardTaskMgr* tasks, int taskId, netdisk::RewardTaskEntry& out);

// The tasks button: "所有奖励已拿到手" when nothing is open, else "还有%d个奖励未获得";
// "btn_task_new.png" while rewards remain and the user has not opened the list yet.
std::wstring RewardButtonTip(int open);
const wchar_t* RewardButtonImage(int open, bool listShown);

}  // namespace desk
