// The main window's frame: its place, the caption and status bar controls, the user panel,
// the navigation tree, the skin pictures, the hit test and the resize.
#include "skydesk/main_dlg.h"

#include <algorithm>
#include <cstdio>

#include "albums/left_tree_items.h"
#include "foundation/ui_config.h"
#include "groups_ui/dynamic_file.h"
#include "skydesk/hand_over.h"
#include "ui/edit_ctrl.h"
#include "ui/progress_bar.h"
#include "ui/skin_manager.h"

#include "main_dlg_common.h"

namespace desk {

using namespace main_window;

namespace {

// Stretch modes of the frame's controls and background pictures.
constexpr UINT kAnchorLeft = UIANCHOR_LEFT;
constexpr UINT kAnchorRight = UIANCHOR_RIGHT;
constexpr UINT kAnchorBottom = UIANCHOR_BOTTOM;
constexpr UINT kAnchorRightBottom = UIANCHOR_RIGHT | UIANCHOR_BOTTOM;
constexpr UINT kAnchorWideBottom = UIANCHOR_LEFT | UIANCHOR_RIGHT | UIANCHOR_BOTTOM;
constexpr UINT kAnchorLeftTall = UIANCHOR_LEFT | UIANCHOR_TOP | UIANCHOR_BOTTOM;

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

// The tree's indent per level, and where the rows' icons start (the categories row's arrow
// sits in the 20 px before its icon).
constexpr int kTreeIndent = 16, kTreeIconOffset = 22;

// A caption button whose picture the skin lacks shows a one-character text instead, so it
// is not an invisible target.
void SetCaptionButtonImage(CComSkinDialog& dlg, int id, const wchar_t* name, const wchar_t* fallback) {
  if (SetButtonImage(dlg, id, name)) return;
  dlg.SetControlText(id, fallback);
  dlg.SetButtonTextStyles(id, L"white");
}

// A background picture of the frame: at rc, anchored by mode, drawn by drawMode.
void AddFramePicture(CSkinDialog& dlg, const wchar_t* name, RECT rc, UINT mode, UINT drawMode) {
  TUIImageInfo image;
  if (!CComSkinDialog::LoadImage(name, image)) return;
  dlg.AddBkImage(image.pImage, RECT{0, 0, 0, 0}, rc, mode, drawMode, RECT{0, 0, 0, 0});
}

}  // namespace

RECT CTaveloDlg::FrameRect() {
  RECT r{0, 0, 0, 0};
  GetClientRect(m_hWnd, &r);
  r.left += m_nMarginLeft;
  r.right -= m_nMarginRight;
  r.top += m_nMarginTop;
  r.bottom -= m_nMarginBottom;
  return r;
}

// The saved place (the signed-in user's, once there is one); a saved left and top of 0
// centre the window.
RECT CTaveloDlg::PlaceAtSavedRect(UINT flags) {
  RECT saved = m_pHost->Config().GetMainDialogRect();
  int width = std::max<int>(kMinWidth, saved.right - saved.left), height = std::max<int>(kMinHeight, saved.bottom - saved.top);
  if (saved.right - saved.left <= 0 || saved.bottom - saved.top <= 0) {
    width = 960;
    height = 640;
  }
  int x = saved.left, y = saved.top;
  if (x == 0 && y == 0) {
    RECT work{0, 0, 1920, 1080};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    x = work.left + (work.right - work.left - width) / 2;
    y = work.top + (work.bottom - work.top - height) / 2;
  }
  SetWindowPos(m_hWnd, nullptr, x, y, width, height, flags);
  return RECT{x, y, x + width, y + height};
}

void CTaveloDlg::CreateFrameControls() {
  const RECT R = FrameRect();
  auto anchor = [this](CUIControl* c, UINT mode) {
    if (c != nullptr) SetControlStretch(c, mode);
    return c;
  };
  anchor(AddLabel(kTitle, R.left + 25, R.top + 6, R.left + 137, R.top + 24), kAnchorLeft);
  const struct {
    int id, offset;
    const wchar_t* tip;
  } caption[] = {{kClose, 28, L"关闭"},        {kMaximize, 51, L"最大化"},    {kMinimize, 74, L"最小化"},
                 {kMainMenu, 97, L"菜单"},     {kSkin, 120, L"更换皮肤"},     {kLottery, 143, L"天天抽奖赚空间"},
                 {kTasks, 166, L"新手任务"},   {kFeedback, 189, L"意见反馈"}};
  for (const auto& c : caption) {
    CUIButton* b = AddButton(c.id, R.right - c.offset, R.top + 6, R.right - c.offset + 19, R.top + 25);
    if (b != nullptr) b->SetButtonToolTip(c.tip);
    anchor(b, kAnchorRight);
  }
  // The lottery needs the session's engine, the skin chooser the application's themes; the
  // tasks button shows once the net-disk view has reward tasks (WM_UPDATE_TASK_BUTTON).
  SetControlVisible(kSkin, m_pHost->ThemeHost() != nullptr);
  SetControlVisible(kLottery, m_pHost->Binding() != nullptr);
  SetControlVisible(kTasks, false);

  for (const TabRow& tab : kTabs) {
    CUIButton* b = AddButton(tab.id, R.left + kTabOrigin, R.top + 21, R.left + kTabOrigin + kTabWidth, R.top + 21 + kTabHeight);
    if (b == nullptr) continue;
    b->SetGroupRange(1019, 1029);
    b->SetImageRect(0, 0, kTabWidth, 72);
    b->SetIconRect(0, 0, kTabWidth, 60);
    b->SetTextRect(0, 60, kTabWidth, 80);
  }
  SetButtonChecked(kTabNetDisk, true);
  LayoutTabs();
  // The arrow under the tasks button while rewards wait (WM_UPDATE_TASK_BUTTON); the whole
  // picture is the link that opens or closes the net-disk view's task list.
  // Made after the tabs: in a narrow window the last tab reaches under it.
  if (CUILabel* arrow = AddLabel(kTaskListLink, R.right - 154, R.top + 25, R.right - 139, R.top + 39,
                                 L"<a key = \"ShowTaskList\"></a>")) {
    arrow->SetAttribute(L"imageaslinker", L"true");
    anchor(arrow, kAnchorRight);
  }
  SetControlVisible(kTaskListLink, false);
  if (CUILabel* logo = AddLabel(kLogo, R.right - kLogoLeftOffset, R.top + 45, R.right - 12, R.top + 99)) {
    anchor(logo, kAnchorRight);
    LayoutTabs();
  }

  CreateUserPanel(R.left, R.top);
  CreateTree(RECT{R.left + m_nViewInsetLeft, R.top + m_nCaptionHeight, R.left + m_nViewInsetLeft + 159,
                  R.bottom - kStatusBarHeight - 1});

  // The status bar.
  anchor(AddLabel(kStatusIcon, R.left + 10, R.bottom - 22, R.left + 26, R.bottom - 6), kAnchorBottom);
  anchor(AddLabel(kStatusText1, R.left + 30, R.bottom - 22, R.left + 210, R.bottom - 2), kAnchorBottom);
  // The detail (size and time of the selection, or the transfer figures) takes the width up to
  // the instant-upload text, growing with the window.
  anchor(AddLabel(kStatusText2, R.left + 220, R.bottom - 22, R.right - 490, R.bottom - 2), kAnchorWideBottom);
  anchor(AddLabel(kSecUpload, R.right - 480, R.bottom - 22, R.right - 190, R.bottom - 2), kAnchorRightBottom);
  SetControlVisible(kSecUpload, false);
  // The sync error's retry, shown with the error where the speed shows while syncing (left of
  // the transfer list's button, which would cover it further right).
  anchor(AddLabel(kRetry, R.right - 130, R.bottom - 22, R.right - 100, R.bottom - 2, L"<a>重试</a>"), kAnchorRightBottom);
  SetControlVisible(kRetry, false);
  anchor(AddButton(kSpeed, R.right - 187, R.bottom - 23, R.right - 102, R.bottom - 3, L"Speed"), kAnchorRightBottom);
  SetControlVisible(kSpeed, false);
  anchor(AddButton(kMoreInfo, R.right - 95, R.bottom - 23, R.right - 15, R.bottom - 3), kAnchorRightBottom);
  SetControlEnabled(kMoreInfo, m_pHost->TransferEngine() != nullptr && m_pHost->TransferListHost() != nullptr);
  const int width = R.right - R.left;
  AddButton(kNoticeBar, (width - 280) / 2, R.bottom - 26, (width - 280) / 2 + 280, R.bottom - 2);
  SetControlVisible(kNoticeBar, false);
}

void CTaveloDlg::CreateUserPanel(int a, int b) {
  if (CUIGroup* group = AddGroup(kUserGroup, a + 22, b + 25, a + 300, b + 125)) SetControlStretch(group, kAnchorLeft);
  if (CUIButton* head = AddButton(kHeadImage, a + 22, b + 29, a + 96, b + 103)) {
    head->SetImageRect(6, 6, 6 + kPortraitSize, 6 + kPortraitSize);
    head->SetOverlayRect(0, 0, 74, 74);
  }
  AddLabel(kNickLabel, a + 111, b + 36, a + 251, b + 54, L"未登录用户");
  if (CUIButton* nick = AddButton(kNickButton, a + 108, b + 34, a + 264, b + 55)) nick->SetButtonToolTip(L"帐号");
  if (CUIButton* level = AddButton(kLevel, a + 232, b + 57, a + 266, b + 74)) level->SetButtonToolTip(L"用户等级");
  if (CUIProgressBar* space = AddProgressBar(kSpace, a + 110, b + 80, a + 259, b + 94)) {
    space->SetToolTip(L"云盘空间");
    space->SetRange(0, 1000, false);
  }
  AddLabel(kVerify, a + 27, b + 80, a + 47, b + 100);
  SetControlVisible(kVerify, false);
  SetControlToolTip(kVerify, L"Vexa实名认证");
  if (auto* edit = dynamic_cast<CUIEdit*>(AddEdit(kNickEdit, a + 108, b + 55, a + 218, b + 77))) {
    edit->SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    edit->SetDefaultText(L"点击设置昵称");
    edit->SetToolTip(L"用户昵称");
    edit->SetLimitText(kNickMaxLength);
    edit->SetInvalidChars(kNickInvalidChars);
    edit->SetTransparent(true);
    TUIFontInfo white;
    white.crText = RGB(0xFF, 0xFF, 0xFF);
    edit->SetTextStyles(white, white, white, white);
  }
  // Signed out: the login button and the registration link beside the portrait; the two
  // labels (a title, the login's failure) are shown by a picture-backup start's login.
  AddGroup(kLoginGroup, a + kLoginPanelLeft, b + 25, a + kLoginPanelRight, b + 125);
  AddLabel(kLoginTitle, a + 105, b + 46, a + 305, b + 64);
  if (CUILabel* error = AddLabel(kLoginError, a + 105, b + 72, a + 305, b + 112)) error->SetTextStyle(DT_WORDBREAK | DT_TOP);
  AddButton(kLoginButton, a + 105, b + 36, a + 305, b + 75, L"登录我的Vexa账号");
  AddLabel(kRegisterLink, a + 105, b + 76, a + 315, b + 94, L"领取免费网络硬盘，<a><c #FEE65F>10秒免费注册</c></a>");
  for (int id : {kLoginGroup, kLoginTitle, kLoginError, kLoginButton, kRegisterLink}) SetControlVisible(id, false);
}

void CTaveloDlg::LayoutUserPanel() {
  const bool caption = m_nCaptionHeight > 0;
  // Locked, the account keeps its panel; with nobody signed in the login panel takes its place.
  const bool signedIn = m_pHost->CanAct() || m_pHost->IsLocked();
  SetControlVisible(kSpace, caption && signedIn);
  SetControlVisible(kNickLabel, caption && signedIn);
  SetControlVisible(kTitle, caption);
  SetControlVisible(kLevel, signedIn && m_nCaptionHeight > 80 && GetControl(kLevel) != nullptr &&
                                !GetControl(kLevel)->GetText().IsEmpty());
  for (int id : {kUserGroup, kNickButton, kNickEdit}) SetControlVisible(id, signedIn);
  if (!signedIn) SetControlVisible(kVerify, false);
  for (int id : {kLoginGroup, kLoginButton}) SetControlVisible(id, !signedIn);
  // The login's failure stands where the registration link was.
  const bool error = !signedIn && GetControl(kLoginError) != nullptr && !GetControl(kLoginError)->GetText().IsEmpty();
  SetControlVisible(kLoginError, error);
  SetControlVisible(kRegisterLink, !signedIn && !error);
  if (signedIn) SetControlVisible(kLoginTitle, false);
  if (signedIn != m_bTabsSignedIn) LayoutTabs();
  if (CUIControl* edit = GetControl(kNickEdit)) {
    const RECT frame = FrameRect();
    const int a = frame.left, b = frame.top;
    // The compact frame (no caption) keeps the editor beside the small head image.
    edit->SetPos(caption ? RECT{a + 108, b + 55, a + 218, b + 77} : RECT{a + 60, b + 20, a + 180, b + 40});
  }
}

void CTaveloDlg::CreateTree(const RECT& rc) {
  auto* tree = dynamic_cast<CUITree*>(AddTree(kTree, rc.left, rc.top, rc.right, rc.bottom));
  if (tree == nullptr) return;
  SetControlStretch(tree, kAnchorLeftTall);
  tree->SetIndent(kTreeIndent);
  // The categories row carries the expand arrow and its four children; the others are
  // plain rows, the history row a command that keeps the selection where it was.
  CUITreeElement* categories = nullptr;
  for (const TreeRow& row : kTreeRows) {
    const bool child = row.id >= kRowDocuments && row.id <= kRowVideos;
    skydesk::CLeftTreeBaseElement* item = nullptr;
    if (row.id == kRowCategories) {
      item = new skydesk::CLeftTreeOldStyleTopElement();
    } else {
      auto* plain = new skydesk::CLeftTreeOldStyleElement();
      if (row.action) plain->DisableSelection();
      item = plain;
    }
    item->SetText(row.label);
    if (tree->AddItem(item, child ? categories : nullptr, row.height) == nullptr) {
      delete item;
      continue;
    }
    item->SetID(static_cast<UINT>(row.id));
    wchar_t name[16];
    std::swprintf(name, 16, L"%d", row.id);
    item->SetName(name);
    TUIImageInfo icon;
    // A separator's picture spans the row; the others leave room for the arrow column.
    if (CComSkinDialog::LoadImage(row.icon, icon)) item->SetImages(icon, IsSeparatorRow(row.id) ? 0 : kTreeIconOffset, 0);
    if (IsSeparatorRow(row.id)) item->SetEnabled(false);
    if (row.id == kRowCategories) categories = item;
  }
  if (categories != nullptr) {
    categories->SetHasChildren(true);
    categories->Expand(m_pHost->Config().GetInt(L"CatagotyItemsExpand", 1) != 0);
  }
  if (CUITreeElement* all = RowOf(*this, kRowAllFiles)) tree->SelectItem(all, false);
  tree->SetVisible(m_pHost->Config().GetNetDiskLeftPaneExpand() != 0);
}

void CTaveloDlg::OnToggleLeftPane() {
  CUIConfig& config = m_pHost->Config();
  const int expand = config.GetNetDiskLeftPaneExpand() != 0 ? 0 : 1;
  config.SetNetDiskLeftPaneExpand(expand);
  if (CUITree* tree = TreeOf(*this)) tree->SetVisible(expand != 0);
  PlaceCurrentView();
  LayoutStatusBar();
  InvalidateRect(m_hWnd, nullptr, TRUE);
  // The views that take this number for the pane: the net-disk view redraws its pane button,
  // my shares rebuilds its list (other views read it as another message of theirs).
  for (const int key : {static_cast<int>(kTabNetDisk), static_cast<int>(kRowMyShares)})
    if (HWND view = ViewOf(key)) PostMessageW(view, WM_TOGGLE_LEFT_PANE, 0, 0);
}

void CTaveloDlg::InitFrameSkin() {
  ClearBkImages();
  const RECT R = FrameRect();
  const SIZE tl = ImageSize(L"bg_frame_topleft.png"), tr = ImageSize(L"bg_frame_topright.png");
  const SIZE bl = ImageSize(L"bg_frame_bottomleft.png"), br = ImageSize(L"bg_frame_bottomright.png");
  const int top = m_nCaptionHeight;
  // The frame: corners, the caption band between them, the sides and the bottom.
  AddFramePicture(*this, L"bg_frame_topleft.png", RECT{R.left, R.top, R.left + tl.cx, R.top + tl.cy}, 1 | 2, 1);
  AddFramePicture(*this, L"bg_frame_topright.png", RECT{R.right - tr.cx, R.top, R.right, R.top + tr.cy}, 2 | 4, 1);
  AddFramePicture(*this, L"bg_frame_top.png", RECT{R.left + tl.cx, R.top, R.right - tr.cx, R.top + top}, 1 | 2 | 4, 2);
  AddFramePicture(*this, L"bg_frame_bottomleft.png", RECT{R.left, R.bottom - bl.cy, R.left + bl.cx, R.bottom}, 1 | 8, 1);
  AddFramePicture(*this, L"bg_frame_bottomright.png", RECT{R.right - br.cx, R.bottom - br.cy, R.right, R.bottom}, 4 | 8,
                  1);
  AddFramePicture(*this, L"bg_frame_bottom.png", RECT{R.left + bl.cx, R.bottom - bl.cy, R.right - br.cx, R.bottom},
                  1 | 4 | 8, 1);
  AddFramePicture(*this, L"bg_frame_left.png", RECT{R.left, R.top + tl.cy, R.left + std::max<LONG>(tl.cx, 1), R.bottom - bl.cy},
                  1 | 2 | 8, 1);
  AddFramePicture(*this, L"bg_frame_right.png",
                  RECT{R.right - std::max<LONG>(tr.cx, 1), R.top + tr.cy, R.right, R.bottom - br.cy}, 2 | 4 | 8, 1);
  // The view area and the left column.
  AddFramePicture(*this, L"bg_white.png",
                  RECT{R.left + m_nViewInsetLeft, R.top + top, R.right - m_nViewInsetRight, R.bottom - kStatusBarHeight},
                  15, 2);
  AddFramePicture(*this, L"bar\\left_bg.png", RECT{R.left + 1, R.top + top, R.left + 162, R.bottom - kStatusBarHeight},
                  1 | 2 | 8, 2);
  TUIImageInfo shadow;
  if (LoadImage(L"bg_main_shadow.png", shadow)) SetShadowImage(shadow);

  SetLabelFont(kTitle, m_nCaptionHeight < 1 ? L"white" : L"white_large");
  SetButtonImage(*this, kClose, L"btn_close.png");
  SetButtonImage(*this, kMaximize, m_bMaximized ? L"btn_restore.png" : L"btn_max.png");
  SetButtonImage(*this, kMinimize, L"btn_min.png");
  SetButtonImage(*this, kMainMenu, L"btn_menu.png");
  SetCaptionButtonImage(*this, kSkin, m_pHost->Config().GetSetTheme() != 0 ? L"btn_skin.png" : L"btn_skin_first.png", L"皮");
  SetCaptionButtonImage(*this, kLottery, L"btn_lottery.png", L"奖");
  SetCaptionButtonImage(*this, kTasks, L"btn_task.png", L"务");
  SetCaptionButtonImage(*this, kFeedback, L"btn_feedback.png", L"馈");
  for (const TabRow& tab : kTabs) {
    SetButtonImage(*this, tab.id, L"btn_toolbar.png");
    TUIImageInfo icon;
    if (auto* b = dynamic_cast<CUIButton*>(GetControl(tab.id)); b != nullptr && LoadImage(tab.icon, icon)) b->SetIcon(icon, 1);
    SetButtonTextStyles(tab.id, L"toolbar_normal", L"toolbar_focused", L"toolbar_pushed", L"toolbar_disabled");
  }
  TUIImageInfo logo;
  if (auto* label = dynamic_cast<CUILabel*>(GetControl(kLogo)); label != nullptr && LoadImage(L"logo.png", logo))
    label->SetImage(logo.pImage);
  if (auto* head = dynamic_cast<CUIButton*>(GetControl(kHeadImage))) {
    ShowPortrait();  // the user's head image once taken, else the skin's default
    TUIImageInfo image;
    if (LoadImage(L"portrait_frame.png", image, 1)) head->SetOverlay(image);
  }
  SetButtonImage(*this, kNickButton, L"btn_user_setting.png");
  SetButtonImage(*this, kLoginButton, L"picture_bakcup\\btn_login.png");
  SetButtonTextStyles(kLoginButton, L"white_large");
  SetLabelFont(kLoginTitle, L"com_dlg_title");
  SetLabelFont(kLoginError, L"login_error");
  if (CUILabel* link = SetLabelFont(kRegisterLink, L"white")) {
    TUIImageInfo cloud;
    if (LoadImage(L"picture_bakcup\\icon_yun.png", cloud, 1)) {
      link->SetImage(cloud.pImage);
      link->SetIconRect(0, 1, 16, 17);
      link->SetTextRect(20, 0, 210, 18);
    }
  }
  if (auto* arrow = dynamic_cast<CUILabel*>(GetControl(kTaskListLink))) {
    TUIImageInfo image;
    if (LoadImage(L"new_task_arrow.png", image, kTaskArrowFrames)) {
      arrow->SetImage(image.pImage);
      arrow->SetFrameCount(kTaskArrowFrames);
      arrow->SetIconRect(0, 0, kTaskArrowFrameWidth, kTaskArrowFrameHeight);
      arrow->SetFrameSize(kTaskArrowFrameWidth, kTaskArrowFrameHeight);
    }
  }
  SetButtonImage(*this, kLevel, L"btn_frame_dark.png");
  SetLabelFont(kNickLabel, L"nickname");
  if (auto* space = dynamic_cast<CUIProgressBar*>(GetControl(kSpace))) {
    TUIImageInfo image;
    if (LoadImage(L"prg_volume_info.png", image, 2)) space->SetForeImage(image);
    TUIFontInfo font;
    if (Skin() != nullptr && Skin()->GetFont(L"space_text", font)) space->SetTextStyle(font);
  }
  if (CUITree* tree = TreeOf(*this)) {
    TUIImageInfo image;
    // The rows' state backgrounds: 2 under the mouse, 3 selected (the other frames empty).
    if (LoadImage(L"bg_tree_item.png", image, 8)) tree->SetItemStatusImage(image);
    if (LoadImage(L"arrow_expanded.png", image, 1)) tree->SetExpandedImage(image);
    if (LoadImage(L"arrow_collapsed.png", image, 1)) tree->SetCollapsedImage(image);
    TUIFontInfo normal, hot, pushed, disabled;
    if (Skin() != nullptr && Skin()->GetFont(L"tree_normal", normal)) {
      hot = pushed = disabled = normal;
      Skin()->GetFont(L"tree_hot", hot);
      Skin()->GetFont(L"tree_selected", pushed);
      Skin()->GetFont(L"tree_disabled", disabled);
      tree->SetItemTextStyles(normal, hot, pushed, disabled);
    }
  }
  // A status text wider than its label ends in "…" (the selection's name and figures of any tab).
  for (int id : {kStatusText1, kStatusText2}) {
    SetLabelFont(id, L"bottom_info");
    if (auto* label = dynamic_cast<CUILabel*>(GetControl(id))) label->SetTextStyle(DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  }
  SetButtonImage(*this, kMoreInfo, L"btn_detail_frame.png");
  SetButtonTextStyles(kMoreInfo, L"hyperlink");
  SetButtonImage(*this, kNoticeBar, L"hint.png", 1);
  SetButtonTextStyles(kSpeed, L"bottom_info");
}

void CTaveloDlg::InitControlTexts() {
  SetControlText(kTitle, CComSkinDialog::SkinTextOr(L"Text_Main_Dialog_Title", kProductName).c_str());
  for (const TabRow& tab : kTabs) SetControlText(tab.id, CComSkinDialog::SkinTextOr(tab.textKey, tab.text).c_str());
  SetControlText(kMoreInfo, CComSkinDialog::SkinTextOr(L"Text_NetDisk_Btn_More_Info_Title", L"传输列表").c_str());
  SetControlText(kNoticeBar, L"下载任务已经完成，您可以直接双击图标打开。");
  SetControlToolTip(kFeedback, CComSkinDialog::SkinTextOr(L"Text_Btn_Feedback", L"意见反馈").c_str());
}

void CTaveloDlg::SaveWindowRect() {
  if (IsIconic(m_hWnd) || IsZoomed(m_hWnd) || !IsWindowVisible(m_hWnd)) return;
  RECT r{0, 0, 0, 0};
  GetWindowRect(m_hWnd, &r);
  m_pHost->Config().SetMainDialogRect(r);
}

LRESULT CTaveloDlg::HitTest(POINT screen) {
  RECT C = FrameRect();
  POINT pt = screen;
  ScreenToClient(m_hWnd, &pt);
  constexpr int border = 2;
  const bool inCaption = pt.y < C.top + m_nCaptionHeight &&
                         ((pt.x >= C.left + border && pt.x < C.right - border && pt.y >= C.top + border) || m_bMaximized);
  if (inCaption) {
    CUIControl* control = FindControlAt(pt);
    if (control != nullptr && control != GetRootLayout()) {
      const std::wstring cls = control->GetClass();
      static const wchar_t* kClickable[] = {L"ButtonUI", L"ProgressBarUI", L"LabelPanelUI", L"EditUI", L"MenuButtonUI",
                                            L"GroupUI"};
      for (const wchar_t* c : kClickable)
        if (cls == c) return HTCLIENT;
      if (control->GetText().Find(L"<a") >= 0) return HTCLIENT;
    }
    return HTCAPTION;
  }
  if (IsZoomed(m_hWnd) || m_bMaximized) return HTCLIENT;
  const int left = std::abs(pt.x - C.left), right = std::abs(C.right - 1 - pt.x);
  const int top = std::abs(pt.y - C.top), bottom = std::abs(C.bottom - 1 - pt.y);
  if (left <= border && top <= border) return HTTOPLEFT;
  if (right <= border && top <= border) return HTTOPRIGHT;
  if (right <= 10 && bottom <= 10) return HTBOTTOMRIGHT;
  if (left <= border && bottom <= border) return HTBOTTOMLEFT;
  if (top <= border) return HTTOP;
  if (right <= border) return HTRIGHT;
  if (bottom <= border) return HTBOTTOM;
  if (left <= border) return HTLEFT;
  return HTCLIENT;
}

void CTaveloDlg::SetMaximizeLook(bool maximized) {
  SetButtonImage(*this, kMaximize, maximized ? L"btn_restore.png" : L"btn_max.png");
  if (auto* b = dynamic_cast<CUIButton*>(GetControl(kMaximize))) b->SetButtonToolTip(maximized ? L"恢复原始大小" : L"最大化");
  if (maximized != m_bMaximized && IsWindowVisible(m_hWnd)) m_pHost->Config().SetInt(L"ShowMainWndMax", maximized ? 1 : 0);
  m_bMaximized = maximized;
}

void CTaveloDlg::SetFrameRegion() {
  if (UseLayered()) return;
  const RECT C = FrameRect();
  POINT points[4] = {{C.left, C.top}, {C.right, C.top}, {C.right, C.bottom}, {C.left, C.bottom}};
  HRGN region = CreatePolygonRgn(points, 4, WINDING);
  if (region != nullptr && SetWindowRgn(m_hWnd, region, TRUE) == 0) DeleteObject(region);
}

void CTaveloDlg::LayoutStatusBar() {
  const RECT R = FrameRect();
  const int width = R.right - R.left;
  if (CUIControl* bar = GetControl(kNoticeBar)) bar->SetPos(RECT{(width - 280) / 2, R.bottom - 26, (width - 280) / 2 + 280, R.bottom - 2});
}

void CTaveloDlg::OnSize(WPARAM type) {
  OnShowSecureUploadTip(false);
  PlaceCurrentView();
  SetFrameRegion();
  LayoutStatusBar();
  SetMaximizeLook(type == SIZE_MAXIMIZED);
  LayoutTabs();
  LayoutUserPanel();
}

}  // namespace desk
