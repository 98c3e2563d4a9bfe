// What the main window's files share: the tab strip's sizes and rows, the task arrow's frames,
// the tree rows' kinds, and the small control helpers.
#pragma once

#include <string>

#include "skydesk/main_dlg.h"
#include "ui/button.h"
#include "ui/tree_ctrl.h"

namespace desk::main_window {

constexpr int kTabFirst = CTaveloDlg::kTabNetDisk, kTabLast = CTaveloDlg::kTabGroups;
constexpr int kTabWidth = 81, kTabHeight = 90, kTabGap = 5;
// The tab strip's start from the frame's left; the signed-out panel (its group from 100 to
// 320: the 200-pixel login button and the registration link) reaches past it.
constexpr int kTabOrigin = 285, kLoginPanelLeft = 100, kLoginPanelRight = 320;
// The side of the portrait's image area in the head-image button (from (6, 6) of its 74).
constexpr int kPortraitSize = 62;
// The frames of the arrow under the tasks button, and its step.
constexpr int kTaskArrowFrames = 4, kTaskArrowFrameWidth = 15, kTaskArrowFrameHeight = 14, kTaskArrowStepMs = 150;

struct TabRow {
  int id;
  int viewId;  // 0: no view
  const wchar_t* textKey;
  const wchar_t* text;  // when the language table lacks the key
  const wchar_t* icon;
};
constexpr TabRow kTabs[] = {
    {1019, 1, L"Text_Btn_Net_Disk_Title", L"我的云盘", L"icon_my_disk.png"},
    {1020, 2, L"Text_Btn_Photo_View_Title", L"云相册", L"icon_view_photo.png"},
    {1021, 3, L"Text_Btn_Photo_View_Share_Title", L"共享相册", L"icon_view_photo_share.png"},
    {1022, 4, L"Text_Btn_Picture_Backup_Title", L"照片备份", L"icon_picture_backup.png"},
    {1023, 0, L"Text_Btn_Safebox_Title", L"保险箱", L"icon_safebox.png"},
    {1024, 9, L"Text_Btn_Mobile_Title", L"手机", L"icon_mobiledisk.png"},
    {1025, 7, L"Text_Btn_Function_Title", L"功能大全", L"icon_functions.png"},
    {1026, 6, L"Text_Btn_Net_Group_Title", L"共享群", L"icon_share.png"},
};

inline bool IsSeparatorRow(int id) { return id >= 1088 && id <= 1091; }
// Rows whose views replace the net-disk view and hide the status bar.
inline bool IsViewRow(int key) {
  return key == CTaveloDlg::kRowSafeBox || key == CTaveloDlg::kRowMyShares || key == CTaveloDlg::kRowBrowser;
}

inline CUITree* TreeOf(CSkinDialog& dlg) { return dynamic_cast<CUITree*>(dlg.GetControl(CTaveloDlg::kTree)); }

inline CUITreeElement* RowOf(CSkinDialog& dlg, int id) { return dynamic_cast<CUITreeElement*>(dlg.GetControl(id)); }

inline bool SetButtonImage(CSkinDialog& dlg, int id, const wchar_t* name, int frames = 4) {
  TUIImageInfo image;
  auto* button = dynamic_cast<CUIButton*>(dlg.GetControl(id));
  if (button == nullptr || !CComSkinDialog::LoadImage(name, image, frames)) return false;
  button->SetImage(image);
  return true;
}

inline SIZE ImageSize(const wchar_t* name) {
  TUIImageInfo image;
  if (!CComSkinDialog::LoadImage(name, image)) return SIZE{0, 0};
  return SIZE{static_cast<LONG>(image.pImage->GetWidth()), static_cast<LONG>(image.pImage->GetHeight())};
}

// The lottery button's tooltip (shown on hover, and what the button reports).
inline void SetLotteryTip(CSkinDialog& dlg, const std::wstring& text) {
  if (auto* button = dynamic_cast<CUIButton*>(dlg.GetControl(CTaveloDlg::kLottery))) {
    button->SetButtonToolTip(text.c_str());
    button->SetToolTip(text.c_str());
  }
}

}  // namespace desk::main_window
