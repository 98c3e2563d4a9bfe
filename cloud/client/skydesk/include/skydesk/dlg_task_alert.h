// CDlgTaskAlert: the reminder of the reward for uploading, shown while files are going up
// and the drag-upload reward (task 301) has not been taken yet. The net-disk view's alert
// timer posts WM_SHOW_TASK_ALERT (wParam 1) to the main window, which makes this pop-up
// once (again when its window is gone) and shows it without taking the activation at the
// bottom-right corner of the main window (of the work area while that is hidden); wParam 0
// closes it.
//
// The pop-up tells what the reward is for; "查看奖励" brings the net-disk view with its
// reward list forward and closes the pop-up, the close button only closes it. It stays until
// one of them is pressed, the main window asks it to go or the main window goes.
#pragma once
#include <string>

#include "dialogs/com_skin_dialog.h"

namespace desk {

// What the pop-up asks of the main window.
class ITaskAlertHost {
 public:
  // The net-disk view and its reward list come forward.
  virtual void ShowRewardTasks() = 0;

 protected:
  ~ITaskAlertHost() = default;
};

// The pop-up's top-left corner for its owner's window rectangle (or the work area).
POINT TaskAlertPlace(const RECT& area, int width, int height);

class CDlgTaskAlert : public CComSkinDialog {
 public:
  enum : int { kIcon = 1000, kTitle = 1001, kClose = 1002, kText = 1003, kShowRewards = 1004 };
  static constexpr UINT kTemplateId = 227;
  static constexpr int kWidth = 280;
  static constexpr int kHeight = 130;
  static constexpr const wchar_t* kTitleText = L"Vexa云盘";
  static constexpr const wchar_t* kAlertText = L"您的文件正在上传。把文件拖到云盘窗口里就能上传，完成拖拽上传还能领取免费空间奖励！";
  static constexpr const wchar_t* kShowRewardsText = L"查看奖励";

  CDlgTaskAlert(HWND owner, ITaskAlertHost* host);
  ~CDlgTaskAlert() override;

  // Creates the pop-up when its window is not there, places it and shows it without
  // activating it. False when the window cannot be made.
  bool Show();
  // Destroys the window (the object stays for the next show).
  void Close();
  bool IsShown() const;

  int GetFrameStyle() override { return 3; }
  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}
  void OnCancel() override { Close(); }

 private:
  void Place();

  HWND m_hOwner;
  ITaskAlertHost* m_pHost;
};

}  // namespace desk
