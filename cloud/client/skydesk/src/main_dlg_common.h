// What the main window's files share: the frame's stretch modes and sizes, the tab and tree
// rows, and the small control helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "skydesk/main_dlg.h"
#include "ui/button.h"
#include "ui/tree_ctrl.h"

namespace desk::main_window {

// Stretch modes of the frame's controls and background pictures.
constexpr UINT kAnchorLeft = UIANCHOR_LEFT;
constexpr UINT kAnchorRight = UIANCHOR_RIGHT;
constexpr UINT kAnchorBottom = UIANCHOR_BOTTOM;
constexpr UINT kAnchorRightBottom = UIANCHOR_RIGHT | UIANCHOR_BOTTOM;
constexpr UINT kAnchorWideBottom = UIANCHOR_LEFT | UIANCHOR_RIGHT | UIANCHOR_BOTTOM;
constexpr UINT kAnchorLeftTall = UIANCHOR_LEFT | UIANCHOR_TOP | UIANCHOR_BOTTOM;

constexpr int kTabFirst = CTaveloDlg::kTabNetDisk, kTabLast = CTaveloDlg::kTabGroups;
constexpr int kTabWidth = 81, kTabHeight = 90, kTabGap = 5;
// The tab strip's start from the frame's left; the signed-out panel (its group from 100 to
// 320: the 200-pixel login button and the registration link) reaches past it.
constexpr int kTabOrigin = 285, kLoginPanelLeft = 100, kLoginPanelRight = 320;
constexpr UINT kPrizeTimerDelayMs = 2000;
// The engine's display state once every transfer has ended.
constexpr uint32_t kEngineIdleState = 5;
// The disk-check record: files the service already held since the counters were last saved,
// then the totals the tip shows (files, bytes, seconds saved).
constexpr size_t kRecentInstantFiles = 0, kInstantFiles = 4, kInstantBytes = 8, kInstantSeconds = 16;
constexpr UINT kTipStepMs = 1, kTipFirstStepMs = 50;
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

struct TreeRow {
  bool action;  // an action row keeps the selection
  int id;
  const wchar_t* icon;
  int height;
  const wchar_t* label;
};
constexpr TreeRow kTreeRows[] = {
    {false, 1078, L"icon_types.png", 25, L"资料分类"},   {false, 1079, L"icon_doc.png", 25, L"文档"},
    {false, 1080, L"icon_pic.png", 25, L"图片"},         {false, 1081, L"icon_music.png", 25, L"音乐"},
    {false, 1082, L"icon_video.png", 25, L"视频"},       {false, 1090, L"bg_tree_seperator.png", 11, L""},
    {false, 1087, L"icon_my_share.png", 25, L"我的分享"}, {false, 1083, L"icon_browser.png", 25, L"来自浏览器"},
    {false, 1088, L"bg_tree_seperator.png", 11, L""},    {false, 1084, L"icon_safeboxs.png", 25, L"保险箱"},
    {false, 1085, L"icon_recycle.png", 25, L"回收站"},   {false, 1089, L"bg_tree_seperator.png", 11, L""},
    {true, 1086, L"icon_history_ic.png", 25, L"操作历史"}, {false, 1091, L"bg_tree_seperator.png", 11, L""},
    {false, 1077, L"icon_mydisk.png", 25, L"所有文件"},
};

inline bool IsSeparatorRow(int id) { return id >= 1088 && id <= 1091; }
// The paused status with its link to resume.
constexpr const wchar_t* kPausedWithResume = L"同步已暂停，<c #4779c4><u><a key = \"resumesync\">继续同步</a></u></c>";
// The tree's indent per level, and where the rows' icons start (the categories row's arrow
// sits in the 20 px before its icon).
constexpr int kTreeIndent = 16, kTreeIconOffset = 22;
// Rows whose views replace the net-disk view and hide the status bar.
inline bool IsViewRow(int key) {
  return key == CTaveloDlg::kRowSafeBox || key == CTaveloDlg::kRowMyShares || key == CTaveloDlg::kRowBrowser;
}

// The views' placeholder texts by key.
inline const wchar_t* PlaceholderText(int key) {
  switch (key) {
    case 1019: return L"文件列表尚未开放";
    case 1020: return L"云相册尚未开放";
    case 1021: return L"共享相册尚未开放";
    case 1022: return L"照片备份尚未开放";
    case 1024: return L"手机云盘尚未开放";
    case 1025: return L"功能大全尚未开放";
    case 1026: return L"共享群尚未开放";
    case 1083: return L"来自浏览器的文件尚未开放";
    case 1084: return L"保险箱尚未开放";
    case 1087: return L"我的分享尚未开放";
    default: return L"";
  }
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

// A caption button whose picture the skin lacks shows a one-character text instead, so it
// is not an invisible target.
inline void SetCaptionButtonImage(CComSkinDialog& dlg, int id, const wchar_t* name, const wchar_t* fallback) {
  if (SetButtonImage(dlg, id, name)) return;
  dlg.SetControlText(id, fallback);
  dlg.SetButtonTextStyles(id, L"white");
}

// A background picture of the frame: at rc, anchored by mode, drawn by drawMode.
inline void AddFramePicture(CSkinDialog& dlg, const wchar_t* name, RECT rc, UINT mode, UINT drawMode) {
  TUIImageInfo image;
  if (!CComSkinDialog::LoadImage(name, image)) return;
  dlg.AddBkImage(image.pImage, RECT{0, 0, 0, 0}, rc, mode, drawMode, RECT{0, 0, 0, 0});
}

inline SIZE ImageSize(const wchar_t* name) {
  TUIImageInfo image;
  if (!CComSkinDialog::LoadImage(name, image)) return SIZE{0, 0};
  return SIZE{static_cast<LONG>(image.pImage->GetWidth()), static_cast<LONG>(image.pImage->GetHeight())};
}

// The service's group site, opened by the group tile while the session has no groups tab.
constexpr const wchar_t* kDefaultShareGroupSite = L"https://group.vexa.example/";

// The lottery button's tooltip (shown on hover, and what the button reports).
inline void SetLotteryTip(CSkinDialog& dlg, const std::wstring& text) {
  if (auto* button = dynamic_cast<CUIButton*>(dlg.GetControl(CTaveloDlg::kLottery))) {
    button->SetButtonToolTip(text.c_str());
    button->SetToolTip(text.c_str());
  }
}

}  // namespace desk::main_window
