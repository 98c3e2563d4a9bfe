// The view's side of the reward tasks (see reward_pane.h).
#include "netdisk/reward_pane.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <vector>

#include "netdisk/guide_page.h"

namespace netdisk {

namespace {

// The phone client's reward, announced once when the service reports task 105 claimed.
constexpr int64_t kTask105Reward = 2858730232217LL;

int Width(const RECT& r) { return r.right - r.left; }

}  // namespace

RECT TaskListRect(const RECT& c) { return RECT{c.right - kTaskPaneWidth, c.top + kListTop, c.right, c.bottom}; }

RECT ListAreaRect(const RECT& c, int splitterRight, bool paneShown) {
  // A negative splitterRight means there is no splitter, and the list then starts at the client's
  // left edge.
  return RECT{splitterRight >= 0 ? splitterRight : c.left, kListTop, c.right - (paneShown ? kTaskPaneWidth : 0),
              c.bottom};
}

// Screen coordinates, since view comes from GetWindowRect. Mode 2 centres the tip on the list near
// its bottom: a list from 300 to 900 and a tip 240 wide give x 480. Mode 3 with a tip 90 high
// starts 22 above the view's top. An unknown mode keeps the centred place near the top of the
// view.
POINT TaskTipPosition(int mode, const RECT& view, SIZE tip, const RECT& list) {
  POINT p{view.left + (Width(view) - tip.cx) / 2, view.top + 38};
  if (mode == 1) p.x = view.left - 19;
  if (mode == 3) p = POINT{view.left + 250, view.top - tip.cy + 68};
  if (mode == 2) p = POINT{list.left + (Width(list) - tip.cx) / 2, list.bottom - 70};
  return p;
}

// The manager is held by reference and must outlive the pane.
CRewardPane::CRewardPane(HWND view, HWND mainWindow, CRewardTaskMgr& mgr) : view_(view), main_(mainWindow), mgr_(mgr) {}

CRewardPane::~CRewardPane() {
  // The windows go before the objects that handle their messages are freed. IsWindow covers a
  // window that is already gone, for example one destroyed together with the view.
  if (tip_ && tip_->GetHWND() && IsWindow(tip_->GetHWND())) DestroyWindow(tip_->GetHWND());
  if (pane_ && pane_->GetHWND() && IsWindow(pane_->GetHWND())) DestroyWindow(pane_->GetHWND());
}

bool CRewardPane::IsTaskListShown() const {
  return pane_ && pane_->GetHWND() && IsWindowVisible(pane_->GetHWND());
}

void CRewardPane::OnShowTaskList(bool show, bool remember) {
  // Records the wish even if the pane cannot be created below.
  if (remember) taskListWanted_ = show;
  bool changed = false;
  if (show) {
    RECT client{};
    GetClientRect(view_, &client);
    const RECT rc = TaskListRect(client);
    if (!pane_) pane_ = std::make_unique<CDlgTaskList>(view_);
    if (pane_->GetHWND() == nullptr && pane_->CreateIn(view_, rc) == nullptr) return;
    // Done at every show, because an opener may have been set since the pane was made.
    ApplyButtonActions();
    if (!IsTaskListShown()) {
      // The states are brought up to date while the pane is still hidden, so it does not come up
      // with old button texts.
      RefreshTaskListStates();
      MoveWindow(pane_->GetHWND(), rc.left, rc.top, Width(rc), rc.bottom - rc.top, TRUE);
      ShowWindow(pane_->GetHWND(), SW_SHOWNA);
      InvalidateRect(pane_->GetHWND(), nullptr, FALSE);
      changed = true;
    }
  } else if (IsTaskListShown()) {
    ShowWindow(pane_->GetHWND(), SW_HIDE);
    changed = true;
  }
  // Posted only when the visibility really changed, so a repeated show or hide costs no new
  // layout.
  if (changed && view_) {
    PostMessageW(view_, WM_NETDISK_LAYOUT, 0, 0);
    PostMessageW(view_, WM_NETDISK_RELAYOUT, 1, 1);
  }
}

void CRewardPane::OnShowTaskTip(bool show, int mode, const RECT& listAreaScreen, bool viewEnabled) {
  if (!show) {
    if (tip_ && tip_->GetHWND() && IsWindow(tip_->GetHWND())) DestroyWindow(tip_->GetHWND());
    // With the tip gone, a task that was displayed as claiming goes back to its real state.
    RefreshTaskListStates();
    return;
  }
  // The tip closes itself when it loses the focus, which leaves the object without a window. It is
  // dropped here and a new one is made below.
  if (tip_ && (tip_->GetHWND() == nullptr || !IsWindow(tip_->GetHWND()))) tip_.reset();
  if (!viewEnabled) return;
  if (!tip_) tip_ = std::make_unique<CDlgTaskTip>(view_);
  // Set before the window is created, because the tip picks its picture by mode when its skin is
  // set up.
  tip_->SetMode(mode);
  if (tip_->GetHWND() == nullptr && tip_->CreatePopup(view_) == nullptr) return;
  if (IsWindowVisible(tip_->GetHWND())) return;
  RECT view{}, tipRect{};
  GetWindowRect(view_, &view);
  GetWindowRect(tip_->GetHWND(), &tipRect);
  const POINT at = TaskTipPosition(mode, view, SIZE{Width(tipRect), tipRect.bottom - tipRect.top}, listAreaScreen);
  // The tip is not visible yet, so RefreshTaskListStates would still display the task as open. The
  // claiming look is therefore set directly.
  if (pane_) pane_->SetTaskState(mode == 1 ? kTaskDragUpload : kTaskShare, kTaskStateClaiming);
  SetWindowPos(tip_->GetHWND(), nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(tip_->GetHWND(), SW_SHOWNA);
  // Going topmost and straight back lifts the tip over the other windows without activating it and
  // without keeping it on top for good.
  SetWindowPos(tip_->GetHWND(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowPos(tip_->GetHWND(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

int CRewardPane::WantedTipMode(int taskId, bool rowsSelected) {
  if (taskId == kTaskDragUpload) return 1;
  if (taskId == kTaskShare) return rowsSelected ? 3 : 2;
  return 0;
}

void CRewardPane::ShowTaskTipFor(int taskId, bool rowsSelected) {
  const int mode = WantedTipMode(taskId, rowsSelected);
  if (mode == 0 || view_ == nullptr) return;
  if (tip_ && tip_->GetHWND() && IsWindow(tip_->GetHWND())) {
    if (tip_->GetMode() == mode) return;
    // Posted messages keep their order, so the old tip is destroyed before the show message for
    // the new mode arrives.
    PostMessageW(view_, WM_SHOW_TASK_TIP, 0, 0);
  }
  PostMessageW(view_, WM_SHOW_TASK_TIP, 1, mode);
}

bool CRewardPane::IsTaskTipShown(int mode) const {
  return tip_ && tip_->GetHWND() && IsWindowVisible(tip_->GetHWND()) && tip_->GetMode() == mode;
}

// The hide branch returns before it reads the mode, the rectangle or the enabled flag, so their
// values here don't matter.
void CRewardPane::CloseTaskTip() { OnShowTaskTip(false, 0, RECT{}, true); }

void CRewardPane::RefreshTaskListStates() {
  const bool tipVisible = tip_ && tip_->GetHWND() && IsWindowVisible(tip_->GetHWND());
  const auto tasks = mgr_.GetTaskList();
  // Without a tip the mode is -1, which matches no task. The task button below is updated even
  // when there is no pane.
  if (pane_)
    for (const auto& [task, state] : RewardPaneRules::ShownStates(tasks, tipVisible, tip_ ? tip_->GetMode() : -1))
      pane_->SetTaskState(task, state);
  buttonShown_ = RewardPaneRules::TaskButtonVisible(tasks, true);
  if (buttonHandler_) buttonHandler_(buttonShown_);
}

void CRewardPane::ShowRewardText(int64_t amount, int taskId) {
  // The text is dropped when the list is hidden; it is not kept for the next show.
  if (!IsTaskListShown()) return;
  PostRewardText(pane_->GetHWND(), FormatRewardText(amount), taskId);
}

void CRewardPane::RequestTasks() {
  if (mgr_.IsReady()) mgr_.GetTasksInfo(view_, WM_REWARD_TASKS_INFO);
}

void CRewardPane::OnRewardTasksInfo(const std::string& reply) {
  // Has to be read before TakeTasksInfo, which overwrites the states it is compared with.
  const std::vector<RewardTaskEntry> before = mgr_.GetTaskList();
  mgr_.TakeTasksInfo(reply);
  RefreshTaskListStates();
  // A task known open before and claimed now gave its space at the service; the first list
  // of a session brings nothing new (the sign-in read the space).
  const bool newlyClaimed = std::any_of(before.begin(), before.end(), [this](const RewardTaskEntry& was) {
    // Claiming and failed count as not claimed here too, so a claim whose own reply was lost still
    // refreshes the space once the list reports it.
    return was.state != kTaskStateClaimed && mgr_.GetTaskStatus(was.taskId) == kTaskStateClaimed;
  });
  if (newlyClaimed && spaceRefresher_) spaceRefresher_();
  // True only if the user opened the phone task while it was unclaimed; a later list with the same
  // state announces nothing. The amount is displayed as 2T.
  if (rules_.TakeTask105Claimed(mgr_.GetTaskStatus(kTaskPhone))) {
    ShowRewardText(kTask105Reward, kTaskPhone);
    if (HWND installer = FindWindowW(nullptr, L"_CPhoneInstallerDlg_")) PostMessageW(installer, WM_CLOSE, 0, 0);
    if (RewardPaneRules::AllClaimed(mgr_.GetTaskList()) && view_) PostMessageW(view_, WM_ALL_TASKS_CLAIMED, 0, 0);
  }
}

bool CRewardPane::OnTaskResult(int taskId, const std::string& reply) {
  int state = kTaskStateFailed;
  int64_t amount = 0;
  bool done = false;
  // Only the three tasks claimed through this client have a result to read; any other id leaves
  // done false and announces nothing.
  if (taskId == kTaskFirstSignIn) done = mgr_.GetTask118Result(state, amount, reply);
  if (taskId == kTaskDragUpload) done = mgr_.GetTask301Result(state, amount, reply);
  if (taskId == kTaskShare) done = mgr_.GetTask305Result(state, amount, reply);
  if (done) {
    ShowRewardText(amount, taskId);
    if (main_) PostMessageW(main_, WM_UPDATE_TASK_BUTTON, 1, 0);
    // The reward is space: the total shown follows what the service has now.
    if (spaceRefresher_) spaceRefresher_();
  }
  // Runs after a failure too, so the button leaves its claiming look and can be clicked again.
  RefreshTaskListStates();
  if (RewardPaneRules::AllClaimed(mgr_.GetTaskList()) && view_) PostMessageW(view_, WM_ALL_TASKS_CLAIMED, 0, 0);
  return done;
}

void CRewardPane::OnTaskButton(int taskId) {
  // Task 118 is claimed through the prize dialog, which shows what it gives.
  if (taskId == kTaskFirstSignIn && view_) PostMessageW(view_, WM_START_PRIZE_TIMER, 1, 0);
  // An open upload or share task shows where its step is done; the view claims it once the
  // step is done. A failed one is claimed again.
  const bool showStep = tipRequester_ && mgr_.GetTaskStatus(taskId) == kTaskStateOpen;
  if ((taskId == kTaskDragUpload || taskId == kTaskShare) && showStep) tipRequester_(taskId);
  else if (taskId == kTaskDragUpload) rules_.ClaimRewardTask301(mgr_, view_, WM_TASK301_RESULT);
  else if (taskId == kTaskShare) rules_.ClaimRewardTask305(mgr_, view_, WM_TASK305_RESULT);
  if (taskId == kTaskPhone && phoneAppOpener_) {
    // The reward is announced once the service reports the task claimed.
    if (mgr_.GetTaskStatus(kTaskPhone) != kTaskStateClaimed) rules_.SetTask105State(kTaskStateOpen);
    phoneAppOpener_();
    if (view_) PostMessageW(view_, WM_REQUEST_REWARD_TASKS, 0, 0);
  }
  if (taskId == kTaskPhotoBackup && photoBackupOpener_) {
    // Set before the opener, so that a return to the view during that call is noticed as well.
    askAgainOnShow_ = true;
    photoBackupOpener_();
  }
  RefreshTaskListStates();
}

void CRewardPane::OnViewShown() {
  RefreshTaskListStates();
  if (askAgainOnShow_ && view_) {
    // Cleared before asking, so one visit to the photo backup leads to one request and not to one
    // at every show.
    askAgainOnShow_ = false;
    PostMessageW(view_, WM_REQUEST_REWARD_TASKS, 0, 0);
  }
}

void CRewardPane::ApplyButtonActions() {
  if (!pane_ || pane_->GetHWND() == nullptr) return;
  // A task without an opener gets a disabled button, whatever its state.
  pane_->SetTaskActionable(kTaskPhone, static_cast<bool>(phoneAppOpener_));
  pane_->SetTaskActionable(kTaskPhotoBackup, static_cast<bool>(photoBackupOpener_));
}

int CRewardPane::ShowPrizeDialog() {
  // The open 118 reward is offered at each check until it is taken; a granted prize is told
  // of once.
  const auto offer = RewardPaneRules::OfferFor(mgr_.GetTaskList(), mgr_.TakePrizeEntry());
  if (offer.flags == 0) {
    // Checks that offer nothing are counted as well, so the counter tells that a check has ended
    // and not that a dialog was seen.
    ++prizeChecksEnded_;
    return 0;
  }
  if (main_) PostMessageW(main_, kShowMainWindow, 0, 0);
  CloseTaskTip();
  // Must follow CloseTaskTip, whose refresh would put the manager's open state back on the button.
  if (pane_ && (offer.flags & 1)) pane_->SetTaskState(kTaskFirstSignIn, kTaskStateClaiming);
  CDlgPrizeInfo dlg(main_);
  dlg.SetKind(offer.flags);
  // The sizes go over as a low and a high half: 1T, which is 1099511627776 bytes, is passed as 0
  // and 256.
  dlg.SetRewardSpace(static_cast<uint32_t>(offer.rewardSpace), static_cast<uint32_t>(offer.rewardSpace >> 32));
  dlg.SetPrivilegeSpace(static_cast<uint32_t>(offer.privilegeSpace),
                        static_cast<uint32_t>(offer.privilegeSpace >> 32));
  const int answer = prizeRunner_ ? prizeRunner_(dlg, main_) : dlg.DoModal(main_);
  // Only the sign-in reward needs a claim; a granted prize is merely told of, so OK on kind 2
  // sends nothing.
  if (answer == IDOK && (offer.flags & 1)) mgr_.ClaimTask118(view_, WM_TASK118_RESULT);
  // After a cancel this takes the claiming look off again, since the manager still has the task as
  // open.
  RefreshTaskListStates();
  ++prizeChecksEnded_;
  return answer;
}

}  // namespace netdisk
