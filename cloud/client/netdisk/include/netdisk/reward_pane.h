// The reward tasks beside the file list: the view's side of the pane, the tip and the prize
// dialog over the reward-task manager. The view owns one CRewardPane and forwards to it:
//   WM_SHOW_TASK_LIST (show, lParam 0: remember too)   -> OnShowTaskList(show, lParam == 0)
//   WM_SHOW_TASK_TIP (show, mode)                      -> OnShowTaskTip
//   WM_TASK118/305/301_RESULT (reply body in lParam)   -> OnTaskResult
//   WM_REQUEST_REWARD_TASKS / WM_REWARD_TASKS_INFO     -> RequestTasks / OnRewardTasksInfo
//   its prize timer (2040)                             -> ShowPrizeDialog
//   WM_TASK_BUTTON_CLICK from the pane (task id)       -> OnTaskButton (118: the prize dialog
//                                                          in 1 ms, which claims it on OK)
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "netdisk/reward_tasks.h"
#include "netdisk/reward_windows.h"

namespace netdisk {

constexpr UINT WM_SHOW_TASK_TIP = WM_USER + 1059;
constexpr UINT WM_SHOW_TASK_LIST = WM_USER + 1060;
constexpr UINT WM_REWARD_TASKS_INFO = WM_USER + 1061;
constexpr UINT WM_TASK118_RESULT = WM_USER + 1062;
constexpr UINT WM_TASK305_RESULT = WM_USER + 1063;
constexpr UINT WM_TASK301_RESULT = WM_USER + 1064;
constexpr UINT WM_START_PRIZE_TIMER = WM_USER + 1066;
constexpr UINT WM_ALL_TASKS_CLAIMED = WM_USER + 1067;  // the view ignores it
constexpr UINT WM_REQUEST_REWARD_TASKS = WM_USER + 1082;
constexpr UINT WM_NETDISK_LAYOUT = WM_USER + 2013;  // the view lays itself out again
constexpr UINT kShowMainWindow = WM_USER + 10079;  // skydesk's WM_SHOW_MAIN_WINDOW
constexpr int kTaskPaneWidth = 204;
constexpr int kListTop = 69;  // the list area's top in the view

// In view client coordinates.
RECT TaskListRect(const RECT& client);
// splitterRight < 0: no splitter line shown.
RECT ListAreaRect(const RECT& client, int splitterRight, bool paneShown);
// Where the tip of a mode stands, in screen coordinates.
POINT TaskTipPosition(int mode, const RECT& viewScreen, SIZE tip, const RECT& listAreaScreen);

class CRewardPane {
 public:
  CRewardPane(HWND view, HWND mainWindow, CRewardTaskMgr& mgr);
  ~CRewardPane();

  // remember: lParam was 0, so the request is also kept as the wanted state.
  void OnShowTaskList(bool show, bool remember);
  // listAreaScreen: the list's rectangle on screen (mode 2).
  void OnShowTaskTip(bool show, int mode, const RECT& listAreaScreen, bool viewEnabled);
  // The tip a task wants now (0: none): 301 mode 1, 305 mode 3 with rows selected else 2.
  static int WantedTipMode(int taskId, bool rowsSelected);
  void ShowTaskTipFor(int taskId, bool rowsSelected);
  bool IsTaskTipShown(int mode) const;
  void CloseTaskTip();
  void RefreshTaskListStates();
  bool IsTaskListShown() const;

  void RequestTasks();
  void OnRewardTasksInfo(const std::string& reply);
  // One of the three claim results; false when the claim failed.
  bool OnTaskResult(int taskId, const std::string& reply);
  void OnTaskButton(int taskId);
  // Returns the dialog's answer, or 0 when there was nothing to show.
  int ShowPrizeDialog();
  // How many times ShowPrizeDialog has ended, with a dialog or with nothing to offer (for
  // tests: the prize check has run and decided).
  int PrizeChecksEnded() const { return prizeChecksEnded_; }

  // How the prize dialog runs (modal over its owner by default).
  using PrizeRunner = std::function<int(CDlgPrizeInfo&, HWND owner)>;
  void SetPrizeRunner(PrizeRunner runner) { prizeRunner_ = std::move(runner); }
  // What the phone task's button opens (the phone app installer); the task is the service's
  // to mark done once the phone client signed in. The opener returns once the installer is
  // closed; the task list is then asked again, and the phone reward is announced when the
  // service reports the task claimed.
  void SetPhoneAppOpener(std::function<void()> open) {
    phoneAppOpener_ = std::move(open);
    ApplyButtonActions();
  }
  // What the photo backup task's button opens (the picture backup); the service marks the
  // task done once the backup is switched on, so the list is asked again when the view is
  // shown next (OnViewShown).
  void SetPhotoBackupOpener(std::function<void()> open) {
    photoBackupOpener_ = std::move(open);
    ApplyButtonActions();
  }
  // The view came to the front again.
  void OnViewShown();
  // How an open task 301 or 305 shows the user its step (the view's ShowTaskTipFor): its
  // button then shows the tip instead of claiming; a failed task's button claims again.
  void SetTipRequester(std::function<void(int taskId)> request) { tipRequester_ = std::move(request); }
  // How the account's space is asked for again (the engine's user-space request): after a
  // claim the service counted as done, and when the task list shows a task claimed that was
  // not before (the service marked it itself), since each one gives space.
  void SetSpaceRefresher(std::function<void()> refresh) { spaceRefresher_ = std::move(refresh); }
  // Told whether the view's task button is to show, after every refresh of the states.
  void SetTaskButtonHandler(std::function<void(bool)> handler) { buttonHandler_ = std::move(handler); }

  RewardPaneRules& Rules() { return rules_; }
  CDlgTaskList* Pane() { return pane_.get(); }
  CDlgTaskTip* Tip() { return tip_.get(); }
  bool TaskListWanted() const { return taskListWanted_; }
  bool TaskButtonShown() const { return buttonShown_; }

 private:
  void ShowRewardText(int64_t amount, int taskId);
  // The buttons of tasks that need an opener stay disabled without one.
  void ApplyButtonActions();

  HWND view_;
  HWND main_;
  CRewardTaskMgr& mgr_;
  RewardPaneRules rules_;
  std::unique_ptr<CDlgTaskList> pane_;
  std::unique_ptr<CDlgTaskTip> tip_;
  bool taskListWanted_ = false;
  bool buttonShown_ = false;
  PrizeRunner prizeRunner_;
  int prizeChecksEnded_ = 0;
  std::function<void()> phoneAppOpener_;
  std::function<void()> photoBackupOpener_;
  std::function<void(int)> tipRequester_;
  bool askAgainOnShow_ = false;
  std::function<void(bool)> buttonHandler_;
  std::function<void()> spaceRefresher_;
};

}  // namespace netdisk
