// skydesk's main window: frame, tabs, navigation tree, user panel, status bar, views.
#include "skydesk/main_dlg.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <cwchar>

#include "albums/album_page.h"
#include "albums/left_tree_items.h"
#include "albums_viewer/album_picture_view.h"
#include "binding/virtual_paths.h"
#include "binding/zeroze_impl.h"
#include "com/oleauto.h"
#include "commands/account_info.h"
#include "commands/cloud_cmd.h"
#include "commands/notice_cmd.h"
#include "dialogs/about_box.h"
#include "dialogs/dlg_com_tip.h"
#include "dialogs/task_status.h"
#include "dialogs/transfer_list.h"
#include "device/mobile_page.h"
#include "device/phone_installer_dialog.h"
#include "extras/binding_services.h"
#include "groups_ui/dlg_net_group.h"
#include "groups_ui/dynamic_file.h"
#include "extras/extend_functions_dlg.h"
#include "extras/extras_entry.h"
#include "extras/lottery_dlg.h"
#include "main_groups.h"
#include "main_safebox.h"
#include "foundation/path_util.h"
#include "foundation/posted_records.h"
#include "foundation/ui_config.h"
#include "netdisk/copy_progress.h"
#include "netdisk/dlg_netdisk.h"
#include "netdisk/guide_page.h"
#include "netdisk/reward_pane.h"
#include "skydesk/dlg_suspension.h"
#include "skydesk/reward_summary.h"
#include "picbackup_ui/backup_window.h"
#include "picbackup_ui/operate_pane.h"
#include "sharing/my_shares_view.h"
#include "sharing/share_link_dialog.h"
#include "sharing/sharing_engine.h"
#include "safebox/dlg_safebox.h"
#include "safebox/dump_file_operate.h"
#include "safebox/safebox_manager.h"
#include "safebox/safebox_binding_host.h"
#include "safebox/safebox_engine_link.h"
#include "skydesk/app_files.h"
#include "skydesk/check_update_dlg.h"
#include "skydesk/command_line.h"
#include "skydesk/space_picture.h"
#include "groups/group_manager.h"
#include "skydesk/dlg_property.h"
#include "picbackup_ui/backup_prompts.h"
#include "startup/window_util.h"
#include "viewer/picture_view.h"
#include "viewer/player_window.h"
#include "viewer/web_collection.h"
#include "skydesk/dlg_theme.h"
#include "skydesk/hand_over.h"
#include "skydesk/sec_upload_tip.h"
#include "skydesk/status_broadcast.h"
#include "skydesk/v3_update_obj.h"
#include "ui/button.h"
#include "ui/edit_ctrl.h"
#include "ui/label.h"
#include "ui/layout.h"
#include "ui/progress_bar.h"
#include "ui/skin_manager.h"
#include "ui/skin_xml_records.h"
#include "ui/tree_ctrl.h"
#include "win/folders.h"
#include "win/frame.h"
#include "win/menu.h"
#include "win/text.h"

namespace desk {
namespace {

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

bool IsSeparatorRow(int id) { return id >= 1088 && id <= 1091; }
// The paused status with its link to resume.
constexpr const wchar_t* kPausedWithResume = L"同步已暂停，<c #4779c4><u><a key = \"resumesync\">继续同步</a></u></c>";
// The tree's indent per level, and where the rows' icons start (the categories row's arrow
// sits in the 20 px before its icon).
constexpr int kTreeIndent = 16, kTreeIconOffset = 22;
// Rows whose views replace the net-disk view and hide the status bar.
bool IsViewRow(int key) { return key == CTaveloDlg::kRowSafeBox || key == CTaveloDlg::kRowMyShares || key == CTaveloDlg::kRowBrowser; }

// The views' placeholder texts by key.
const wchar_t* PlaceholderText(int key) {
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

CUITree* TreeOf(CSkinDialog& dlg) { return dynamic_cast<CUITree*>(dlg.GetControl(CTaveloDlg::kTree)); }

CUITreeElement* RowOf(CSkinDialog& dlg, int id) { return dynamic_cast<CUITreeElement*>(dlg.GetControl(id)); }

bool SetButtonImage(CSkinDialog& dlg, int id, const wchar_t* name, int frames = 4) {
  TUIImageInfo image;
  auto* button = dynamic_cast<CUIButton*>(dlg.GetControl(id));
  if (button == nullptr || !CComSkinDialog::LoadImage(name, image, frames)) return false;
  button->SetImage(image);
  return true;
}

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

SIZE ImageSize(const wchar_t* name) {
  TUIImageInfo image;
  if (!CComSkinDialog::LoadImage(name, image)) return SIZE{0, 0};
  return SIZE{static_cast<LONG>(image.pImage->GetWidth()), static_cast<LONG>(image.pImage->GetHeight())};
}

}  // namespace

// The binding calls it on the engine's threads after each disk-check record: only a post.
class CTaveloDlg::DiskCheckSink : public IDiskCheckSink {
 public:
  explicit DiskCheckSink(HWND window) : window_(window) {}
  void OnDiskCheck() override { PostMessageW(window_, WM_UPDATE_SECURE_UPLOAD, 0, 0); }

 private:
  HWND window_;
};

// What the pushed tips' pop-up asks of the window: web addresses only, the user's tip
// folder, and the next tip once it closed.
class CTaveloDlg::RunTipHost : public IPsRunTipHost {
 public:
  explicit RunTipHost(CTaveloDlg& dlg) : dlg_(dlg) {}
  void OpenWebLink(const std::wstring& url) override { dlg_.m_pHost->OpenWebLink(url); }
  void OpenShellLink(const std::wstring& url) override { skydesk::OpenWebLink(dlg_.GetHWND(), url); }
  std::wstring TipFolder() override { return dlg_.RunTipFolder(); }
  void OnTipClosed() override {
    if (dlg_.GetHWND() != nullptr && !dlg_.m_runTips.empty()) PostMessageW(dlg_.GetHWND(), WM_SHOW_PS_RUN_TIP, 0, 0);
  }

 private:
  CTaveloDlg& dlg_;
};

namespace {

// What the picture viewers' offer of the maker's picture program needs of the window: the
// settings, the usage statistics and the updater's configuration with its switch.
class PictureProgramOfferHost final : public picbackup_ui::IPhotoPromptHost {
 public:
  PictureProgramOfferHost(IMainWindowHost& host, CV3UpdateObj* updater, HWND window)
      : host_(host), updater_(updater), window_(window) {}
  CUIConfig& Config() override { return host_.Config(); }
  void RecordStatEvent(int id) override { host_.RecordStatEvent(id); }
  // The picture backup the window opens: its tab (the offer itself never asks).
  void OnPictureBackupRequest() override {
    if (window_ != nullptr) PostMessageW(window_, WM_SELECT_TAB, CTaveloDlg::kTabPictureBackup, 1);
  }
  std::wstring UpdateConfigFile() override { return updater_ != nullptr ? updater_->ConfigFile() : std::wstring(); }

 private:
  IMainWindowHost& host_;
  CV3UpdateObj* updater_;
  HWND window_;
};

// What the picture backup reminder asks of the application: the settings, the usage
// statistics and, on "ok", the picture backup request.
class PictureReminderHost final : public picbackup_ui::IPhotoPromptHost {
 public:
  explicit PictureReminderHost(IMainWindowHost& host) : host_(host) {}
  CUIConfig& Config() override { return host_.Config(); }
  void RecordStatEvent(int id) override { host_.RecordStatEvent(id); }
  void OnPictureBackupRequest() override { host_.RequestPictureBackup(); }

 private:
  IMainWindowHost& host_;
};

// The window whose offer the viewers run (the newest main window).
const CTaveloDlg* g_pictureOfferOwner = nullptr;

}  // namespace

void CTaveloDlg::OfferPictureProgram(HWND viewer) {
  const std::unique_ptr<picbackup_ui::IPhotoPromptHost> offer = PictureProgramOffer();
  if (!picbackup_ui::ShouldOfferVistro(*offer)) return;
  picbackup_ui::CNotifyInstallVistroWnd window(*offer);
  window.Run(viewer);
}

std::unique_ptr<picbackup_ui::IPhotoPromptHost> CTaveloDlg::PictureProgramOffer() {
  return std::make_unique<PictureProgramOfferHost>(*m_pHost, m_pUpdater.get(), m_hWnd);
}

CTaveloDlg::CTaveloDlg(IMainWindowHost* host, HWND parent) : CComSkinDialog(kTemplateId, parent), m_pHost(host) {
  UpdateCheckSettings update;
  update.updateHost = UpdateHostOf(win::ProgramDir());
  m_bAutoUpdate = m_pHost->AutomaticUpdate(update);
  m_pUpdater = std::make_unique<CV3UpdateObj>(std::move(update));
  m_pAccountInfo = std::make_unique<skydesk::AccountInfoRequester>();
  m_nMarginLeft = m_nMarginRight = m_nMarginTop = m_nMarginBottom = 0;
  g_pictureOfferOwner = this;
  CDlgPictureView::SetInstallPrompt([this](HWND viewer) { OfferPictureProgram(viewer); });
}

CTaveloDlg::~CTaveloDlg() {
  m_spacePicture.reset();
  if (m_spacePictureBits != nullptr) DeleteObject(m_spacePictureBits);
  if (g_pictureOfferOwner == this) {
    CDlgPictureView::SetInstallPrompt(nullptr);
    g_pictureOfferOwner = nullptr;
  }
  DropPictureBackupPage();
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
  m_pAlbumPane.reset();
  if (m_pAlbumWindows != nullptr && skydesk::GetAlbumViewWindows() == m_pAlbumWindows.get())
    skydesk::SetAlbumViewWindows(nullptr);
}

// The album page: one pane for the own albums' tab (mode 2) and the shared albums' tab
// (mode 3), its window made on the first showing; every showing sets the mode before it
// shows and tells the pane after (2099). Null when the pane's window cannot be made.
HWND CTaveloDlg::ShowAlbumPage(int mode) {
  if (m_pAlbumPane == nullptr) {
    auto pane = std::make_unique<skydesk::CInstagramLeftPane>();
    pane->SetMode(mode);
    if (pane->Create(m_hWnd) == nullptr) return nullptr;
    m_pAlbumPane = std::move(pane);
    m_pAlbumWindows = std::make_unique<skydesk::CAlbumPageWindows>();
    m_pAlbumWindows->viewer = skydesk::MakeAlbumPictureViewerRunner(m_pHost->Binding(), ShareDialogHooks());
    // A photo's source file lies in the disk root: the "所有文件" row shows it with its row selected.
    m_pAlbumWindows->netDiskFile = [this](HWND, const CString& name) {
      ZErozeimpl* binding = m_pHost->Binding();
      const std::wstring root = binding != nullptr ? binding->GetDiskRoot() : std::wstring();
      if (root.empty() || name.IsEmpty() || !ShowInNetDisk(desk::JoinPath(root, name.GetString())))
        PostMessageW(m_hWnd, WM_UPDATE_TABS, kRowAllFiles, 0);
    };
    skydesk::SetAlbumViewWindows(m_pAlbumWindows.get());
  } else {
    m_pAlbumPane->SetMode(mode);
  }
  return m_pAlbumPane->GetHWND();
}

bool CTaveloDlg::PreTranslateAlbumMessage(MSG* msg) {
  if (m_pAlbumPane == nullptr || m_hCurrentView != m_pAlbumPane->GetHWND()) return false;
  return m_pAlbumPane->PreTranslateMessage(msg) != FALSE;
}

// What the picture backup page's panes ask of the main window.
class CTaveloDlg::PicturePaneHost : public picbackup_ui::IPictureBackupPaneHost {
 public:
  PicturePaneHost(CTaveloDlg& dlg, IMainWindowHost& host) : dlg_(dlg), host_(host) {}
  void RecordStatEvent(int id) override { host_.RecordStatEvent(id); }
  bool CanAct() override { return host_.CanAct(); }
  void ActivateLoginWindow() override { host_.ActivateLoginWindow(); }
  HWND MainWindow() override { return dlg_.GetHWND(); }

 private:
  CTaveloDlg& dlg_;
  IMainWindowHost& host_;
};

// The picture backup page over the session's manager, made on its first showing; null while
// the application has no manager (the slot's placeholder shows) or the skin lacks the page.
HWND CTaveloDlg::ShowPictureBackupPage() {
  if (m_pPictureBackup != nullptr) return m_pPictureBackup->GetHWND();
  picbackup::CPictureBackupManager* manager = m_pHost->PictureBackupManager();
  if (manager == nullptr) return nullptr;
  if (m_pPicturePaneHost == nullptr) m_pPicturePaneHost = std::make_unique<PicturePaneHost>(*this, *m_pHost);
  auto page = std::make_unique<picbackup_ui::CDlgPictureBackup>(*manager, *m_pPicturePaneHost, &m_pHost->Config());
  const int previous = m_nCurrentViewId;
  m_nCurrentViewId = 4;  // the page's rectangle
  const RECT rc = ViewRect();
  m_nCurrentViewId = previous;
  if (page->Create(m_hWnd, rc) == nullptr) return nullptr;
  m_pPictureBackup = std::move(page);
  m_pHost->SetPictureBackupWindow(m_pPictureBackup->GetHWND());
  return m_pPictureBackup->GetHWND();
}

bool CTaveloDlg::PreTranslateNetDiskMessage(MSG* msg) {
  return m_pNetDisk != nullptr && m_hCurrentView == m_pNetDisk->GetHWND() && m_pNetDisk->HandleViewKeys(msg);
}

bool CTaveloDlg::PreTranslateGroupsMessage(MSG* msg) {
  // Only the view's own keys and buttons: its characters reach it through dispatch.
  if (msg == nullptr || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN && msg->message != WM_XBUTTONUP &&
                         msg->message != WM_MOUSEWHEEL))
    return false;
  skydesk::CDlgNetGroup* groups = m_pGroups != nullptr ? m_pGroups->View() : nullptr;
  return groups != nullptr && groups->GetHWND() != nullptr && m_hCurrentView == groups->GetHWND() &&
         groups->PreTranslateMessage(msg);
}

bool CTaveloDlg::PreTranslateSafeBoxMessage(MSG* msg) {
  auto it = m_views.find(kRowSafeBox);
  if (it == m_views.end()) return false;
  auto* safeBox = dynamic_cast<skydesk::CDlgSafeBox*>(it->second.placeholder.get());
  return safeBox != nullptr && m_hCurrentView == safeBox->GetHWND() && safeBox->PreTranslateMessage(msg);
}

namespace {
// The service's group site, opened by the group tile while the session has no groups tab.
constexpr const wchar_t* kDefaultShareGroupSite = L"https://group.vexa.example/";

// The lottery button's tooltip (shown on hover, and what the button reports).
void SetLotteryTip(CSkinDialog& dlg, const std::wstring& text) {
  if (auto* button = dynamic_cast<CUIButton*>(dlg.GetControl(CTaveloDlg::kLottery))) {
    button->SetButtonToolTip(text.c_str());
    button->SetToolTip(text.c_str());
  }
}

// An edit control (an in-place editor, a text box of a view): Esc ends its editing.
bool IsEditWindow(HWND window) {
  wchar_t name[8] = {};
  return GetClassNameW(window, name, 8) > 0 && wcscasecmp(name, L"EDIT") == 0;
}
}  // namespace

bool CTaveloDlg::PreTranslateCancel(const MSG* msg) {
  if (msg == nullptr || msg->message != WM_KEYDOWN || msg->wParam != VK_ESCAPE || m_hWnd == nullptr) return false;
  // The window itself or a window inside it (the focus is mostly a view's list); a window
  // of its own (a dialog over it) is not.
  if (msg->hwnd != m_hWnd && !IsChild(m_hWnd, msg->hwnd)) return false;
  if (IsEditWindow(msg->hwnd)) return false;
  OnCancel();
  return true;
}

bool CTaveloDlg::PreTranslatePictureBackupMessage(MSG* msg) {
  if (m_pPictureBackup == nullptr || m_hCurrentView != m_pPictureBackup->GetHWND()) return false;
  return m_pPictureBackup->PreTranslateMessage(msg) != FALSE;
}

void CTaveloDlg::DropPictureBackupPage() {
  if (m_pPictureBackup == nullptr) return;
  if (m_hCurrentView == m_pPictureBackup->GetHWND()) m_hCurrentView = nullptr;
  m_pHost->SetPictureBackupWindow(nullptr);
  m_pPictureBackup.reset();
}

void CTaveloDlg::ReleaseThumbnails() {
  if (m_pPictureBackup != nullptr) m_pPictureBackup->ReleaseThumbnails();
}

bool CTaveloDlg::CreateMainWindow() {
  const DWORD style = WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  return Create(GetParentWindow(), L"skydeskMainDlg", style, WS_EX_APPWINDOW, 0, 0, 960, 640) != nullptr;
}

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

BOOL CTaveloDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  SetWindowTextW(m_hWnd, kProductName);
  SetPropW(m_hWnd, kWindowProperty, reinterpret_cast<HANDLE>(1));
  CreateShadow();

  const RECT placed = PlaceAtSavedRect(SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOREDRAW);
  SetLayoutPos(RECT{0, 0, placed.right - placed.left, placed.bottom - placed.top});

  // The caption is as high as the skin's top frame picture.
  const SIZE top = ImageSize(L"bg_frame_top.png");
  if (top.cy > 0) m_nCaptionHeight = top.cy;
  CreateFrameControls();
  InitFrameSkin();
  InitControlTexts();
  CreateViews();
  // Started for the picture backup: the window opens on its tab.
  m_bPictureBackupStart = m_pHost->PictureBackupStart();
  if (m_bPictureBackupStart) SetButtonChecked(kTabPictureBackup, true);
  SelectTab(true);
  RefreshUserPanel();
  m_pHost->RegisterStatusWindow(m_hWnd);
  m_bEngineAttached = m_pHost->Binding() != nullptr;
  HookDiskCheck();
  if (m_bAutoUpdate) m_pUpdater->Start();
  SetFrameRegion();
  return TRUE;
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
    head->SetImageRect(6, 6, 68, 68);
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
    TUIImageInfo image;
    if (LoadImage(L"portrait.png", image, 1)) head->SetImage(image);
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

void CTaveloDlg::LayoutTabs() {
  const RECT R = FrameRect();
  const bool mobile = m_pHost->Config().GetShowTabButtonMobileDisk() != 0;
  // Signed out, the strip starts right of the login panel, which would cover its first tab.
  m_bTabsSignedIn = m_pHost->CanAct() || m_pHost->IsLocked();
  const int origin = R.left + (m_bTabsSignedIn ? kTabOrigin : kLoginPanelRight + kTabGap);
  int x = origin;
  for (const TabRow& tab : kTabs) {
    CUIControl* b = GetControl(tab.id);
    if (b == nullptr) continue;
    // 1023 has no view; the groups tab is offered when its window is made.
    // 1021 neither: the shared albums are the functions tab's second page (SelectTab).
    bool visible = tab.id != kTabSafebox && tab.id != kTabPhotoShare && (tab.id != kTabGroups || m_pGroups != nullptr);
    if (tab.id == kTabMobile) visible = mobile;
    b->SetVisible(visible);
    if (!visible) continue;
    b->SetPos(RECT{x, R.top + 21, x + kTabWidth, R.top + 21 + kTabHeight});
    x += kTabWidth + kTabGap;
  }
  // The logo keeps to the caption's right end; where the tabs reach it (a narrow window)
  // it goes rather than covering them.
  if (CUIControl* logo = GetControl(kLogo)) {
    logo->SetPos(RECT{R.right - kLogoLeftOffset, R.top + 45, R.right - 12, R.top + 99});
    logo->SetVisible(R.right - kLogoLeftOffset >= x - kTabGap);
  }
  if (CUIControl* badge = GetControl(kNewBadge)) badge->SetPos(RECT{origin + 270, R.top + 28, origin + 296, R.top + 42});
  if (m_pGroups != nullptr) m_pGroups->PlaceBadge();
}

// The net-disk view's side of the main window.
class MainNetDiskHost : public INetDiskViewHost {
 public:
  MainNetDiskHost(CTaveloDlg& dlg, IMainWindowHost& host, ZErozeimpl& binding)
      : dlg_(dlg), host_(host), binding_(binding) {}
  int GetCurrentViewId() override { return dlg_.CurrentViewId(); }
  bool CanAct() override { return host_.CanAct(); }
  // The view's tasks button opened the list: the main window's button is no longer marked new.
  void SetNewHandTaskListShown() override {
    host_.SetNewHandTaskListShown(true);
    PostMessageW(dlg_.GetHWND(), netdisk::WM_UPDATE_TASK_BUTTON, 1, 0);
  }
  // The first-run tour waits while the prize dialog is up.
  int RunPrizeDialog(netdisk::CDlgPrizeInfo& dialog, HWND owner) override {
    dlg_.SetPrizeDialogOpen(true, &dialog);
    const int result = INetDiskViewHost::RunPrizeDialog(dialog, owner);
    dlg_.SetPrizeDialogOpen(false);
    return result;
  }
  bool CanOpenPhoneInstaller() override { return true; }
  void OpenPhoneInstaller(HWND) override {  // modal over the main window, not the view
    device::CPhoneInstallerDlg installer(dlg_.GetHWND());
    installer.DoModal(dlg_.GetHWND());
  }
  // The photo backup task's button: the picture backup tab.
  bool CanOpenPictureBackup() override { return true; }
  void OpenPictureBackup() override {
    PostMessageW(dlg_.GetHWND(), WM_SELECT_TAB, CTaveloDlg::kTabPictureBackup, 1);
  }
  void SendTipMessage(const std::wstring& text) override { host_.ShowMessage(dlg_.GetHWND(), text, L"", MB_ICONINFORMATION); }
  // A video of the cloud space with no copy here plays as a stream in the player window
  // (the application asks for its address); every other file is opened through the engine.
  void OpenSyncedFile(const std::wstring& path) override {
    IAppFileServices* files = host_.FileServices();
    if (files == nullptr) {
      binding_.DownloadFile(path, 0, L"");
      return;
    }
    if (files->CanPlayCloudVideo(path)) files->RequestVideoPlayUrl(path);
    else files->OpenSyncedFile(path, 0, L"");
  }
  // A picture of the view opens the picture viewer over the pictures of its folder.
  bool ViewPictures(CDlgNetDisk& view, const std::vector<std::wstring>& pictures, const std::wstring& start) override {
    if (pictures.empty()) return false;
    CDlgPictureView viewer(skydesk::TopLevel(view.GetHWND()), &binding_);
    RunPictureViewer(viewer, host_.Config(), pictures, start);
    return true;
  }
  // Items dragged or pasted out of the list into a local folder: the application's copy
  // window follows them (and keeps the task for a resume after a restart).
  void StartCopyToFolder(CDlgNetDisk& view, std::vector<FileCopyItem> items, const std::wstring& folder) override {
    if (IAppFileServices* files = host_.FileServices())
      files->CopyItemsToLocal(items, folder, view.CurrentPath(), 0, static_cast<int>(items.size()), nullptr);
    else INetDiskViewHost::StartCopyToFolder(view, std::move(items), folder);
  }
  // A source the application exported for a copy-in is deleted once copied.
  bool TakeTemporaryExport(const std::wstring& source) override {
    IAppFileServices* files = host_.FileServices();
    return files != nullptr && files->TakeTempFile(source);
  }
  void SetStatusTexts(const std::wstring& name, const std::wstring& detail) override {
    dlg_.ShowSelectionTexts(name, detail);
  }
  std::wstring UserFolder() override { return host_.Config().GetUserFolder().GetString(); }
  // Paused transfers: no drag out of the list, no transfer entries in the menus.
  bool IsSyncRunning() override { return host_.IsSyncRunning(); }
  // The guide is offered until the user finished it, in the user's settings.
  netdisk::GuideSetting ShowGuideSetting() override { return netdisk::GuideSetting::OfConfig(host_.Config()); }
  // The left pane, the column widths and each folder's icon size, in the user's settings.
  CUIConfig* UiConfig() override { return &host_.Config(); }
  void ShowTrayBalloon(const std::string& text) override { host_.ShowTrayBalloon(win::Utf8ToWide(text)); }
  bool IsShellSaveActive() override { return host_.DropPending(); }
  void SetShellSaveActive(bool active) override { host_.SetDropPending(active); }
  // Other programs' files take the floating window's road; the view's own rows (pending)
  // and drops on the recycle bin stay the view's.
  int HandleDroppedFiles(CDlgNetDisk& view, COleDataObject* data, const std::wstring& folder, DROPEFFECT effect,
                         const std::vector<std::wstring>& pending, int toRecycle) override {
    if (pending.empty() && toRecycle == 0 && host_.HandleDroppedFiles(view.GetHWND(), data, folder, effect) > 0) return 1;
    return INetDiskViewHost::HandleDroppedFiles(view, data, folder, effect, pending, toRecycle);
  }
  // The application's manager of the session, which the tasks button reads as well.
  netdisk::CRewardTaskMgr* SessionRewardTasks() override { return host_.RewardTasks(); }
  // The main window's tree has the view's entries: the view shows none of its own.
  bool ShowsFolderTree() override { return false; }
  bool HasPropertiesWindow() override { return true; }
  void ShowProperties(HWND owner, const std::vector<std::wstring>& paths) override {
    RunPropertyDialog(owner, binding_, skydesk::CCloudCmdGroup::Instance(), paths);
  }
  // The versions page opens from the group manager's answer, which goes to its owner.
  bool HasHistoryVersions() override { return skydesk::CCloudCmdGroup::Instance().GetBinding() != nullptr; }
  void ShowHistoryVersions(const std::wstring& path) override { skydesk::CCloudCmdGroup::Instance().FindNodeByName(path); }
  bool HasWebLinks() override { return true; }
  void OpenWebLink(const std::wstring& key) override { host_.OpenWebLink(key); }
  void RecordStatEvent(int event) override { host_.RecordStatEvent(event); }
  void WriteLog(const std::wstring& tag, const std::wstring& line) override { host_.WriteLog(tag, line); }
  bool HasSafeBox() override { return true; }
  bool IsSafeBoxOpen() override { return !skydesk::CCloudSafeBoxMgr::Instance().GetSafeKey().empty(); }
  void ShowSafeBoxEntry() override { PostMessageW(dlg_.GetHWND(), WM_UPDATE_TABS, CTaveloDlg::kRowSafeBox, 0); }
  void MoveIntoSafeBox(const std::vector<std::wstring>& paths) override {
    skydesk::CCloudSafeBoxMgr& box = skydesk::CCloudSafeBoxMgr::Instance();
    if (!box.TransportToSafeBox(L"/", paths)) return;
    skydesk::CDumpFileOperate dialog(nullptr, box);
    dialog.SetOperateType(skydesk::CDumpFileOperate::kIntoSafeBox);
    dialog.SetItems(paths);
    dialog.DoModal(nullptr);
  }

 private:
  CTaveloDlg& dlg_;
  IMainWindowHost& host_;
  ZErozeimpl& binding_;
};

void CTaveloDlg::CreateViews() {
  // Every slot holds a placeholder until its view lands; 1020 and 1022 are made on their
  // first selection, as their views will be.
  const int keys[] = {kTabNetDisk, kTabPhoto, kTabPhotoShare, kTabPictureBackup, kTabGroups, kTabFunctions, kTabMobile,
                      kRowSafeBox, kRowMyShares, kRowBrowser};
  const int ids[] = {1, 2, 3, 4, 6, 7, 9, 8, 10, 11};
  for (size_t i = 0; i < std::size(keys); ++i) {
    ViewSlot& slot = m_views[keys[i]];
    slot.viewId = ids[i];
    if (keys[i] == kTabPhoto || keys[i] == kTabPhotoShare || keys[i] == kTabPictureBackup) continue;
    CreateView(keys[i], slot);
  }
}

// One slot's view: the feature's own when it can be made now (the views over the engine once
// the session has one), else the placeholder.
void CTaveloDlg::CreateView(int key, ViewSlot& slot) {
  if (key == kTabNetDisk && m_pHost->Binding() != nullptr) {
    ZErozeimpl& binding = *m_pHost->Binding();
    m_pNetDiskHost = std::make_unique<MainNetDiskHost>(*this, *m_pHost, binding);
    auto view = std::make_unique<CDlgNetDisk>(binding, m_pNetDiskHost.get(), m_hWnd);
    if (view->Create(m_hWnd, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 896, 474) != nullptr) {
      m_pNetDisk = view.get();
      slot.placeholder = std::move(view);
      return;
    }
  }
  if (key == kTabGroups && m_pHost->Binding() != nullptr) {  // the groups window over the session's engine
    m_pGroups = std::make_unique<MainGroupsTab>(*this, *m_pHost, *m_pHost->Binding());
    if ((slot.placeholder = m_pGroups->MakeView()) != nullptr) {
      LayoutTabs();
      return;
    }
    m_pGroups.reset();
  }
  if (key == kRowMyShares && m_pHost->Binding() != nullptr) {
    MySharesLinks links;
    links.showInNetDisk = [this](const std::wstring& path) { return ShowInNetDisk(path); };
    links.setStatus = [this](const MyShareStatus& status) {
      if (auto* icon = dynamic_cast<CUILabel*>(GetControl(kStatusIcon))) icon->SetImage(status.icon);
      SetControlText(kStatusText1, status.name.c_str());
      std::wstring detail = status.typeName;
      if (!detail.empty() && !status.detail.empty()) detail += L"  ";
      SetControlText(kStatusText2, (detail + status.detail).c_str());
    };
    links.shareDialog = ShareDialogHooks();
    auto view = MakeMySharesView(*m_pHost->Binding(), &m_pHost->Config(), m_hWnd, std::move(links));
    if (view->Create(m_hWnd, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 896, 474) != nullptr) {
      slot.placeholder = std::move(view);
      return;
    }
  }
  if (key == kRowBrowser && m_pHost->Binding() != nullptr) {  // the web collections over the session's engine
    m_pWebHost = std::make_unique<WebCollectionHost>(*this, *m_pHost, *m_pHost->Binding());
    m_pWebCollection = std::make_unique<CDlgWebCollection>(*m_pHost->Binding(), *m_pWebHost);
    if (m_pWebCollection->Create(m_hWnd) != nullptr) {
      SetWindowPos(m_pWebCollection->GetHWND(), nullptr, 0, 0, 896, 474, SWP_NOZORDER | SWP_NOACTIVATE);
      return;
    }
    m_pWebCollection.reset();
  }
  if (key == kTabFunctions && CreateFunctionsPanel()) return;
  if (key == kTabMobile) {  // the phone page: the app's link by SMS, the assistant's one-click install
    auto page = std::make_unique<device::CCloudMobileDialog>([this](int event) { m_pHost->RecordStatEvent(event); });
    if (page->CreateDialogWindow(m_hWnd, WS_CHILD | WS_CLIPSIBLINGS) != nullptr) {
      SetWindowPos(page->GetHWND(), nullptr, 0, 0, 896, 474, SWP_NOZORDER | SWP_NOACTIVATE);
      m_pMobile = std::move(page);
      return;
    }
  }
  if (key == kRowSafeBox && m_pHost->Binding() != nullptr) {  // the safe box over the session's engine
    static std::unique_ptr<skydesk::SafeBoxEngineLink> link;
    auto next = std::make_unique<skydesk::SafeBoxEngineLink>(*m_pHost->Binding());
    skydesk::CCloudSafeBoxMgr::Instance().SetBinding(next.get());  // before the last session's link goes
    link = std::move(next);
    // The host refers to this window: it lives as long as the window, not the program.
    m_pSafeBoxHost = MakeMainSafeBoxHost(*this, *m_pHost, *m_pHost->Binding());
    slot.placeholder = std::make_unique<skydesk::CDlgSafeBox>(m_hWnd, skydesk::CCloudSafeBoxMgr::Instance(),
                                                              m_pSafeBoxHost.get(), &m_pHost->Config());
    if (slot.placeholder->Create(m_hWnd, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 896, 460) != nullptr) return;
  }
  slot.placeholder = std::make_unique<CDlgBuilding>(m_hWnd);
  if (slot.placeholder->Create(m_hWnd, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 896, 460) == nullptr) {
    slot.placeholder.reset();
    return;
  }
  slot.placeholder->SetControlText(CDlgBuilding::kLabel, PlaceholderText(key));
}

// The window is made before the login, its engine's views in placeholders: once the sign-in
// bound the engine they are made in their slots (the extra functions again, with the engine's
// tiles), the disk check is hooked and the chosen tab shows its view.
void CTaveloDlg::AttachEngine() {
  if (m_bEngineAttached || m_pHost->Binding() == nullptr) return;
  m_bEngineAttached = true;
  static constexpr int kEngineSlots[] = {kTabNetDisk, kTabGroups, kTabFunctions, kRowSafeBox, kRowMyShares, kRowBrowser};
  for (const int key : kEngineSlots) {
    ViewSlot& slot = m_views[key];
    const bool placeholder = dynamic_cast<CDlgBuilding*>(slot.placeholder.get()) != nullptr;
    if (key == kTabFunctions ? m_pLottery != nullptr && !placeholder : !placeholder) continue;
    std::unique_ptr<CComSkinDialog> old = std::move(slot.placeholder);
    std::unique_ptr<extras::CExtendFunctionsDialog> oldPanel = key == kTabFunctions ? std::move(m_pFunctions) : nullptr;
    for (HWND gone : {old != nullptr ? old->GetHWND() : nullptr, oldPanel != nullptr ? oldPanel->GetHWND() : nullptr}) {
      if (gone == nullptr) continue;
      if (m_hCurrentView == gone) m_hCurrentView = nullptr;
      if (IsWindow(gone)) DestroyWindow(gone);
    }
    CreateView(key, slot);
  }
  SetControlVisible(kLottery, true);
  // The status bar's transfer list opens over the session's engine, bound only now.
  SetControlEnabled(kMoreInfo, m_pHost->TransferEngine() != nullptr && m_pHost->TransferListHost() != nullptr);
  HookDiskCheck();
  SelectTab(true);
}

void CTaveloDlg::HookDiskCheck() {
  ZErozeimpl* binding = m_pHost->Binding();
  if (binding == nullptr || m_pDiskCheckSink != nullptr) return;
  m_pDiskCheckSink = std::make_unique<DiskCheckSink>(m_hWnd);
  m_pDiskCheckBinding = binding;
  binding->SetDiskCheckSink(m_pDiskCheckSink.get());
}

// The extra-functions panel: each tile gets what this window or the application already
// does; the panel leaves the others disabled.
bool CTaveloDlg::CreateFunctionsPanel() {
  extras::ExtendFunctionActions actions;
  actions.recordStat = [this](int event) { m_pHost->RecordStatEvent(event); };
  actions.syncEngineInstalled = m_pHost->SyncEngineInstalled();
  actions.groupAvailable = m_pGroups != nullptr;  // its tile brings the groups tab up
  if (ZErozeimpl* binding = m_pHost->Binding()) {
    m_pLottery = std::make_unique<extras::CLotteryDraw>(*binding, m_hWnd,
                                                        [this](const std::wstring& text) { SetLotteryTip(*this, text); });
    // The service's pages by their link keys (the engine signs the user in on the way).
    actions.actions[L"BtnRecycle"] = [this] { m_pHost->OpenWebLink(L"recycle"); };
    actions.actions[L"BtnOfflineDownload"] = [this] { m_pHost->OpenWebLink(L"offline"); };
    actions.actions[L"BtnOperatingHistory"] = [this] { ShowOperationHistory(); };
    extras::AddExtrasTileActions(
        actions, m_hWnd, *binding, m_pHost->Config(), [this](HWND window) { m_pHost->RegisterStatusWindow(window); },
        [this](HWND window) { m_pHost->UnregisterStatusWindow(window); }, m_pLottery.get());
  }
  actions.actions[L"BtnLock"] = [this] {  // the tile counts itself
    if (IsMenuCommandEnabled(kMenuLock)) LockClient(true);
  };
  actions.actions[L"BtnAutoBackup"] = [this] { m_pHost->ShowAutoBackup(m_hWnd); };
  actions.actions[L"BtnShareAblum"] = [this] { SelectTab(true); };  // from the panel: its second page
  if (actions.syncEngineInstalled) actions.actions[L"BtnCloudSync"] = [this] { m_pHost->ShowSyncFolder(m_hWnd); };
  actions.actions[L"BtnFileCoffer"] = [this] { PostMessageW(m_hWnd, WM_UPDATE_TABS, kRowSafeBox, 0); };
  actions.actions[L"BtnMySharedFiles"] = [this] { PostMessageW(m_hWnd, WM_UPDATE_TABS, kRowMyShares, 0); };
  actions.actions[L"BtnWebCollections"] = [this] { PostMessageW(m_hWnd, WM_UPDATE_TABS, kRowBrowser, 0); };
  // The groups tab when the session has one, else the service's group site (a setting).
  actions.actions[L"BtnShareGroup"] = [this] {
    if (m_pGroups != nullptr) PostMessageW(m_hWnd, WM_SELECT_TAB, kTabGroups, 1);
    else m_pHost->OpenWebLink(m_pHost->Config().GetString(L"ShareGroupSite", kDefaultShareGroupSite).GetString());
  };
  auto panel = std::make_unique<extras::CExtendFunctionsDialog>(std::move(actions));
  if (panel->CreateDialogWindow(m_hWnd, WS_CHILD | WS_CLIPSIBLINGS) == nullptr) {
    m_pLottery.reset();
    return false;
  }
  m_pFunctions = std::move(panel);
  return true;
}

HWND CTaveloDlg::ViewOf(int key) const {
  if ((key == kTabPhoto || key == kTabPhotoShare) && m_pAlbumPane != nullptr) return m_pAlbumPane->GetHWND();
  if (key == kTabPictureBackup && m_pPictureBackup != nullptr) return m_pPictureBackup->GetHWND();
  if (key == kTabFunctions && m_pFunctions != nullptr) return m_pFunctions->GetHWND();
  if (key == kRowBrowser && m_pWebCollection != nullptr) return m_pWebCollection->GetHWND();
  if (key == kTabMobile && m_pMobile != nullptr) return m_pMobile->GetHWND();
  auto it = m_views.find(key);
  if (it == m_views.end() || it->second.placeholder == nullptr) return nullptr;
  return it->second.placeholder->GetHWND();
}

HWND CTaveloDlg::CurrentView() const { return m_hCurrentView; }

RECT CTaveloDlg::ViewRect() {
  const RECT R = FrameRect();
  RECT r{R.left + m_nViewInsetLeft, R.top + m_nCaptionHeight, R.right - m_nViewInsetLeft, R.bottom - kStatusBarHeight};
  // The net-disk view and the ones that take its place leave the navigation tree visible.
  const int id = m_nCurrentViewId;
  const CUITree* tree = dynamic_cast<CUITree*>(GetControl(kTree));
  if ((id == 1 || id == 8 || id == 10 || id == 11) && (tree == nullptr || tree->IsVisible())) r.left += 160;
  if (id == 2 || id == 3 || id == 4 || id == 7 || id == 9) r.bottom = R.bottom - 2;
  return r;
}

void CTaveloDlg::PlaceCurrentView() {
  if (m_hCurrentView == nullptr) return;
  m_rcView = ViewRect();
  SetWindowPos(m_hCurrentView, HWND_TOP, m_rcView.left, m_rcView.top, m_rcView.right - m_rcView.left,
               m_rcView.bottom - m_rcView.top, SWP_NOACTIVATE);
}

int CTaveloDlg::SelectedTreeRow() {
  CUITree* tree = TreeOf(*this);
  CUITreeElement* selected = tree != nullptr ? tree->GetSelectedItem() : nullptr;
  return selected != nullptr ? static_cast<int>(selected->GetID()) : 0;
}

void CTaveloDlg::SelectTreeRow(int id) {
  CUITree* tree = TreeOf(*this);
  if (tree == nullptr) return;
  tree->SelectItem(id != 0 ? RowOf(*this, id) : nullptr, false);
}

void CTaveloDlg::SelectTab(bool notify) {
  for (int id : {kStatusIcon, kStatusText1, kStatusText2, kSecUpload}) SetControlText(id, L"");
  m_sTransferText.clear();
  SetControlVisible(kSpeed, false);
  SetControlVisible(kRetry, false);
  SetControlVisible(kSecUpload, false);
  HideSecureUploadTip();
  const int row = SelectedTreeRow();
  int chosen = 0;
  for (auto& [key, slot] : m_views) {
    // A selected view row wins over the net-disk tab.
    if (key >= kTabFirst && key <= kTabLast) {
      CUIControl* button = GetControl(key);
      if (button == nullptr || !button->IsVisible() || !IsButtonChecked(key)) continue;
      if (key == kTabNetDisk && IsViewRow(row)) continue;
    } else if (!(IsButtonChecked(kTabNetDisk) && row == key)) {
      continue;
    }
    chosen = key;
    break;
  }
  if (chosen == 0) return;
  ViewSlot& slot = m_views[chosen];
  // The functions tab chosen again while its panel shows: the shared albums (the album page
  // in its mode 3); chosen once more, the panel again.
  const bool sharedAlbums = chosen == kTabFunctions && m_nCurrentKey == kTabFunctions && m_nCurrentViewId == 7;
  if (sharedAlbums) m_pHost->RecordStatEvent(602);
  const HWND album = sharedAlbums || chosen == kTabPhotoShare ? ShowAlbumPage(3)
                     : chosen == kTabPhoto                    ? ShowAlbumPage(2)
                                                              : nullptr;
  const HWND page = chosen == kTabPictureBackup ? ShowPictureBackupPage() : nullptr;
  const HWND functions = chosen == kTabFunctions && !sharedAlbums ? ViewOf(kTabFunctions) : nullptr;
  const HWND web = chosen == kRowBrowser ? ViewOf(kRowBrowser) : nullptr;
  const HWND mobile = chosen == kTabMobile && m_pMobile != nullptr ? m_pMobile->GetHWND() : nullptr;
  const HWND own = album != nullptr ? album : page != nullptr ? page : functions != nullptr ? functions
                   : web != nullptr ? web : mobile;
  if (own == nullptr && slot.placeholder == nullptr) {
    // The album and picture-backup slots are made on first use.
    slot.placeholder = std::make_unique<CDlgBuilding>(m_hWnd);
    if (slot.placeholder->Create(m_hWnd, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 896, 460) == nullptr) {
      slot.placeholder.reset();
      return;
    }
    slot.placeholder->SetControlText(CDlgBuilding::kLabel, PlaceholderText(chosen));
  }
  m_nCurrentKey = chosen;
  m_nCurrentViewId = sharedAlbums ? 3 : slot.viewId;
  m_bStatusBarShown = !(chosen == kTabGroups || IsViewRow(chosen));
  if (chosen == kTabNetDisk && m_bNoticePending) ShowNoticeBar(L"");
  else HideNoticeBar();
  m_hCurrentView = own != nullptr ? own : slot.placeholder->GetHWND();
  PlaceCurrentView();
  ::ShowWindow(m_hCurrentView, SW_SHOWNA);
  if (album != nullptr) PostMessageW(album, skydesk::kAlbumPageShownMessage, 0, 0);
  if (m_pWebCollection != nullptr) {  // the web collections load when shown
    if (chosen == kRowBrowser) {
      PostMessageW(m_pWebCollection->GetHWND(), WM_WEBCOLLECTION_SHOWN, 0, 0);
      PostMessageW(m_pWebCollection->GetHWND(), WM_WEBCOLLECTION_LOAD, 0, 0);
    } else if (m_nWebShownKey == kRowBrowser) {
      PostMessageW(m_pWebCollection->GetHWND(), WM_WEBCOLLECTION_HIDDEN, 0, 0);
    }
    m_nWebShownKey = chosen;
  }
  if (HWND safeBox = ViewOf(kRowSafeBox))  // the safe box checks its state when shown, forgets a password page when left
    PostMessageW(safeBox, chosen == kRowSafeBox ? skydesk::WM_VIEW_ACTIVATED : skydesk::WM_VIEW_DEACTIVATED, 0, 0);
  if (m_pGroups != nullptr) m_pGroups->OnTabShown(chosen == kTabGroups);
  // The net-disk view lists the folder it shows (the disk root the first time).
  if (notify && chosen == kTabNetDisk && m_pNetDisk != nullptr) {
    const std::wstring shown = m_pNetDisk->CurrentPath();
    m_pNetDisk->ShowFolder(shown.empty() ? m_pHost->Binding()->GetDiskRoot() : shown, !shown.empty());
  }
  if (m_pTaskList != nullptr && m_pTaskList->GetHWND() != nullptr && IsWindow(m_pTaskList->GetHWND()))
    SetWindowPos(m_pTaskList->GetHWND(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Back on the net-disk view after the transfers ended: the instant-upload line again.
  if (m_nCurrentViewId == 1 && m_pHost->Binding() != nullptr && m_pHost->IsSyncRunning() &&
      m_pHost->Binding()->GetSyncStatus(0).U32(SyncStatusRecord::kDisplayStatus) == kEngineIdleState)
    PostMessageW(m_hWnd, WM_UPDATE_SECURE_UPLOAD, 0, 0);
  // Hide the others a moment later, after the new view has painted.
  SetDialogTimer(kHideViewsTimer, 20);
}

void CTaveloDlg::OnTimer(UINT_PTR id) {
  if (id == kHideViewsTimer) {
    KillDialogTimer(kHideViewsTimer);
    for (auto& [key, slot] : m_views) {
      if (slot.placeholder != nullptr && slot.placeholder->GetHWND() != m_hCurrentView)
        ::ShowWindow(slot.placeholder->GetHWND(), SW_HIDE);
      if (HWND view = ViewOf(key); view != nullptr && view != m_hCurrentView) ::ShowWindow(view, SW_HIDE);
    }
  } else if (id == kRunTipTimer) {
    KillDialogTimer(kRunTipTimer);
    PostMessageW(m_hWnd, WM_SHOW_PS_RUN_TIP, 0, 0);
  } else if (id == kSecUploadTipTimer) {
    AnimateSecureUploadTip();
  } else if (id == kNoticeBarTimer) {
    KillDialogTimer(kNoticeBarTimer);
    HideNoticeBar();
  } else if (id == kPendingShareTimer) {
    KillDialogTimer(kPendingShareTimer);
    PostMessageW(m_hWnd, WM_PENDING_SHARE, 0, 0);
  } else if (id == kHotKeyLockTimer) {
    KillDialogTimer(kHotKeyLockTimer);
    LockClient(false);
  } else if (id == kAutoLockTimer) {
    CheckIdleLock();
  } else if (id == kIntroTimer) {
    if (!HasDialogTimer(kIntroTimer)) return;  // not asked for (a stray or posted tick)
    KillDialogTimer(kIntroTimer);
    if (m_bPrizeDialogOpen) {
      SetDialogTimer(kIntroTimer, kIntroRetryMs);
    } else {
      // Shown once: the setting goes whether or not the tour could start.
      m_pHost->Config().SetShowIntro(0);
      if (!m_pHost->StartIntroTour()) m_pHost->WriteLog(L"app", L"the first-run tour did not start");
    }
  } else if (id == kStartupChecksTimer) {
    ZErozeimpl* binding = m_pHost->Binding();
    if (IsWindowVisible(m_hWnd) && binding != nullptr &&
        binding->GetSyncStatus(0).U32(SyncStatusRecord::kDisplayStatus) == 5) {
      KillDialogTimer(kStartupChecksTimer);
      if (IAppFileServices* files = m_pHost->FileServices()) files->ResumePendingDownloads();
    }
  } else if (id == kNoticeTipTimer) {
    // Told once the user can see it: the window shown and no modal dialog over it.
    if (IsWindowVisible(m_hWnd) && IsWindowEnabled(m_hWnd) && !m_pHost->IsModalDialogActive()) {
      KillDialogTimer(kNoticeTipTimer);
      ShowNoticeTip();
    }
  } else if (id == kPictureTipTimer) {
    OnPictureTipTimer();
  } else if (id == kNoticeLinkTimer) {
    KillDialogTimer(kNoticeLinkTimer);
    PostMessageW(m_hWnd, WM_SHOW_NOTICE_LINK, 0, 0);
  } else if (id == kFocusTimer) {
    KillDialogTimer(kFocusTimer);
    if (IsWindowVisible(m_hWnd)) SetFocus(m_hWnd);
  } else if (id == kTaskArrowTimer) {
    ShowTaskArrow(false);
  } else if (id == kHotKeyConflictTimer) {
    KillDialogTimer(kHotKeyConflictTimer);
    m_pHost->ShowTrayBalloon(L"云盘锁定热键冲突：" + m_pHost->LockHotKeyName());
  }
}

void CTaveloDlg::StartLockServices() {
  if (m_pHost->CanLock()) {
    CUIConfig& config = m_pHost->Config();
    const bool registered = m_pHost->RegisterLockHotKey(m_hWnd, static_cast<UINT>(config.GetLockHotKeyVCode()),
                                                        static_cast<UINT>(config.GetLockHotKeyFlag()), false);
    // Another program has the combination: told once a little later, in the tray.
    if (!registered && !m_bHotKeyConflictTold) {
      m_bHotKeyConflictTold = true;
      SetDialogTimer(kHotKeyConflictTimer, kHotKeyConflictDelayMs);
    }
  }
  FollowAutoLock();
}

void CTaveloDlg::AskNoticeCount() {
  if (m_bNoticeCountAsked || !m_pHost->CanAct()) return;
  if (m_pNoticeCmd == nullptr) m_pNoticeCmd = std::make_unique<skydesk::CloudCmd>();
  skydesk::RequestNoticeCount(*m_pNoticeCmd, m_hWnd, WM_NOTICE_COUNT);
  // Without the engine's link nothing went out: the engine's next ready asks again.
  m_bNoticeCountAsked = m_pNoticeCmd->Task() != nullptr;
}

void CTaveloDlg::AskAccountInfo() {
  if (m_bAccountInfoAsked || !m_pHost->CanAct()) return;
  const std::wstring cookies = m_pHost->AccountCookies();
  if (cookies.empty()) return;
  // Without the HTTP library nothing goes out: the engine's next ready tries again.
  if (!m_pAccountInfo->Init(cookies.c_str(), m_hWnd)) return;
  m_nNickNameChangesAsked = m_nNickNameChanges;
  m_bAccountInfoAsked = m_pAccountInfo->RequestUserInfo();
}

void CTaveloDlg::OnNickNameReply() {
  const skydesk::AccountReply reply = m_pAccountInfo->NickNameCallback().Result();
  if (reply.type != skydesk::kCmdOk) {
    m_pHost->WriteLog(L"app", L"get nickname failed: " + std::to_wstring(reply.type) + L"," +
                                  std::to_wstring(reply.code) + L" " + reply.message.GetString());
    return;
  }
  // A change under way, or one made since the question, has the last word.
  if (!reply.value.IsEmpty() && m_sNickNameAsked.empty() && m_nNickNameChanges == m_nNickNameChangesAsked)
    TakeNickName(reply.value.GetString());
}

void CTaveloDlg::OnNickNameSet() {
  const skydesk::AccountReply reply = m_pAccountInfo->ModifyCallback().Result();
  const std::wstring asked = std::move(m_sNickNameAsked);
  m_sNickNameAsked.clear();
  if (reply.type == skydesk::kCmdOk) {
    ++m_nNickNameChanges;
    TakeNickName(reply.value.IsEmpty() ? asked : std::wstring(reply.value.GetString()));
    return;
  }
  m_pHost->WriteLog(L"app", L"modify nickname failed: " + std::to_wstring(reply.type) + L"," +
                                std::to_wstring(reply.code) + L" " + reply.message.GetString());
  ShowNickName();  // the service kept the current one
  std::wstring text = L"修改昵称失败";
  if (!reply.message.IsEmpty()) text += L"：" + std::wstring(reply.message.GetString());
  m_pHost->ShowMessage(m_hWnd, text, kProductName, MB_ICONEXCLAMATION);
}

void CTaveloDlg::OnNickEditClosed(bool escape) {
  CUIControl* edit = GetControl(kNickEdit);
  if (edit == nullptr) return;
  const std::wstring text = edit->GetText().GetData();
  if (escape || text.empty() || text == m_sNickName || !m_sNickNameAsked.empty()) {
    ShowNickName();
    return;
  }
  if (!m_pAccountInfo->ModifyNickName(text.c_str())) {
    ShowNickName();  // nothing went out (no library)
    return;
  }
  m_sNickNameAsked = text;
  if (IThemeHost* stats = m_pHost->ThemeHost()) stats->SendClickStat(L"control", 7, 1);
}

void CTaveloDlg::TakeNickName(const std::wstring& nickname) {
  m_sNickName = nickname;
  m_pHost->Config().SetLastNickName(nickname.c_str());
  ShowNickName();
}

void CTaveloDlg::ShowNickName() {
  SetControlText(kNickLabel, m_sNickName.empty() ? L"未登录用户" : m_sNickName.c_str());
  auto* edit = dynamic_cast<CUIEdit*>(GetControl(kNickEdit));
  // Not while the user types in it.
  if (edit != nullptr && edit->GetEditWindow() == nullptr) edit->SetText(m_sNickName.c_str());
}

void CTaveloDlg::OnNoticeCount(LPARAM command) {
  // Only the window's own command is read (lParam names it).
  if (m_pNoticeCmd == nullptr || reinterpret_cast<skydesk::CloudCmd*>(command) != m_pNoticeCmd.get()) return;
  const CString newest = skydesk::OnNoticeCountReply(*m_pNoticeCmd, m_pHost->Config());
  if (newest.IsEmpty()) return;  // nothing newer than the notices read, or no answer
  const std::wstring time = newest.GetString();
  if (m_sNewestNotice.empty() || time > m_sNewestNotice) m_sNewestNotice = time;
  SetDialogTimer(kNoticeTipTimer, kNoticeTipDelayMs);
}

void CTaveloDlg::ShowNoticeTip() {
  CUIControl* nick = GetControl(kNickButton);
  if (nick == nullptr) return;
  const RECT pos = nick->GetPos();
  POINT at{pos.left, pos.top - kNoticeTipRise};
  ClientToScreen(m_hWnd, &at);
  ComTipLook look;
  look.slideDirection = 3;  // up out of the button
  look.notifyWindow = m_hWnd;
  m_pHost->ShowComTip(kNoticeTipText, at.x, at.y, kNoticeTipWidth, kNoticeTipHeight, kNoticeTipSeconds, look);
}

void CTaveloDlg::OnShowNotice() {
  KillDialogTimer(kNoticeTipTimer);  // the user is on the way to the notices already
  m_pHost->OpenWebLink(L"notice");
  if (!m_sNewestNotice.empty()) skydesk::MarkNoticesRead(m_pHost->Config(), CString(m_sNewestNotice.c_str()));
}

void CTaveloDlg::OnShowNoticeLink() {
  if (m_sNoticeLink.empty()) return;
  // A hidden window shows it once it is up again.
  if (!IsWindowVisible(m_hWnd)) {
    SetDialogTimer(kNoticeLinkTimer, kNoticeLinkRetryMs);
    return;
  }
  RECT pos{0, 0, 0, 0};
  if (CUIControl* tab = GetControl(kTabNetDisk)) pos = tab->GetPos();
  POINT at{pos.left, pos.bottom};
  ClientToScreen(m_hWnd, &at);
  const std::wstring markup = L"<a>" + m_sNoticeLink + L"</a>";
  m_sNoticeLink.clear();
  // A click on the promotion opens its page, not the notices.
  m_pHost->ShowComTip2(markup, at.x, at.y, kNoticeLinkWidth, kNoticeLinkHeight, m_bNoticeIsPromotion ? kPromotionClick : 0);
}

void CTaveloDlg::FollowAutoLock() {
  if (m_hWnd == nullptr || !IsWindow(m_hWnd)) return;
  if (m_pHost->AutoLockPeriod() > 0) SetDialogTimer(kAutoLockTimer, kAutoLockCheckMs);
  else KillDialogTimer(kAutoLockTimer);
}

void CTaveloDlg::CheckIdleLock() {
  const int period = m_pHost->AutoLockPeriod();
  if (period <= 0) {
    KillDialogTimer(kAutoLockTimer);
    return;
  }
  if (m_pHost->IsLocked()) return;
  // Someone watching a video gives no input and must not be locked out of it.
  HWND player = FindWindowW(CDlgFFMpegPlayer::kClassName, nullptr);
  if (player != nullptr && IsWindowVisible(player)) return;
  LASTINPUTINFO input{sizeof(LASTINPUTINFO), 0};
  if (!GetLastInputInfo(&input)) return;
  if (GetTickCount() - input.dwTime > static_cast<DWORD>(period)) LockClient(false);
}

void CTaveloDlg::LockClient(bool bringToFront) {
  if (m_pHost->Lock(bringToFront) != 0 && ViewOf(kRowSafeBox) != nullptr)
    PostMessageW(ViewOf(kRowSafeBox), skydesk::WM_LOCK_SAFEBOX, 0, 0);
}

std::wstring CTaveloDlg::LockMenuText() {
  std::wstring text = CComSkinDialog::SkinTextOr(L"Text_Main_Sub_Menu_Lock", L"锁定云盘(&L)");
  if (m_pHost->IsLockHotKeyRegistered()) {
    const std::wstring key = m_pHost->LockHotKeyName();
    if (!key.empty()) text += L"\t" + key;
  }
  return text;
}

void CTaveloDlg::QueuePendingShare(const std::vector<std::wstring>& mirrorPaths) {
  if (m_pPendingShares == nullptr) m_pPendingShares = std::make_unique<PendingShareQueue>();
  m_pPendingShares->Add(mirrorPaths);
  if (m_hWnd != nullptr) PostMessageW(m_hWnd, WM_PENDING_SHARE, 0, 0);
}

ShareLinkHooks CTaveloDlg::ShareDialogHooks() {
  ShareLinkHooks hooks;
  hooks.userFolder = m_pHost->Config().GetUserFolder().GetString();
  IMainWindowHost* host = m_pHost;
  hooks.openServicePage = [host](const std::wstring& key) { host->OpenWebLink(key); };
  hooks.recordStat = [host](int event) { host->RecordStatEvent(event); };
  hooks.writeLog = [host](const std::wstring& line) { host->WriteLog(L"app", line); };
  return hooks;
}

std::vector<std::wstring> CTaveloDlg::PendingSharePaths() const {
  return m_pPendingShares != nullptr ? m_pPendingShares->Paths() : std::vector<std::wstring>{};
}

void CTaveloDlg::OnPendingShare() {
  // One dialog at a time: paths queued while it is up wait for the round after it.
  if (m_pPendingShares == nullptr || m_pPendingShares->Empty() || m_bPendingShareOpen) return;
  ZErozeimpl* binding = m_pHost->Binding();
  if (binding == nullptr) return;
  KillDialogTimer(kPendingShareTimer);
  if (m_pHost->CanAct()) {
    const std::vector<std::wstring> ready = TakeReadyShares(*binding, *m_pPendingShares);
    if (!ready.empty()) {
      m_bPendingShareOpen = true;
      if (m_openPendingShare) {
        m_openPendingShare(m_hWnd, ready);
      } else {
        skydesk::BindingSharingEngine engine(*binding);
        RunShareLinkDialog(m_hWnd, engine, ready, ShareDialogHooks());
      }
      m_bPendingShareOpen = false;
    }
  }
  // Locked or signed out: the queue waits as it is.
  if (m_hWnd != nullptr && IsWindow(m_hWnd) && !m_pPendingShares->Empty())
    SetDialogTimer(kPendingShareTimer, kPendingShareRetryMs);
}

void CTaveloDlg::ShowNoticeBar(const std::wstring& text) {
  if (!text.empty()) SetControlText(kNoticeBar, text.c_str());
  SetControlVisible(kNoticeBar, true);
}

void CTaveloDlg::HideNoticeBar() { SetControlVisible(kNoticeBar, false); }

void CTaveloDlg::OnTabClick(int id) {
  if (!m_pHost->CanAct()) {
    m_pHost->ActivateLoginWindow();
    return;
  }
  if (!IsButtonChecked(id)) {
    SetButtonChecked(id, true);
    if (id == kTabNetDisk && IsViewRow(SelectedTreeRow())) SelectTreeRow(kRowAllFiles);
    SelectTab(true);
    return;
  }
  // A second click on the net-disk tab goes back to all files, at the cloud root.
  if (id == kTabNetDisk) SendMessageW(m_hWnd, WM_UPDATE_TABS, kRowAllFiles, 0);
  // On the functions tab's second page (the shared albums) it goes back to the panel.
  if (id == kTabFunctions && m_nCurrentViewId == 3) SelectTab(false);
}

std::wstring CTaveloDlg::TreeRowFolder(int row) {
  ZErozeimpl* binding = m_pHost->Binding();
  if (binding == nullptr || m_pNetDisk == nullptr) return {};
  switch (row) {
    case kRowAllFiles: {
      // Back to the root from the net-disk view, or from a place that is no folder of the disk.
      const std::wstring shown = m_pNetDisk->CurrentPath();
      const bool virtualPlace = IsCategoryRootPath(shown) || CategoryFolderIndex(shown) >= 0 ||
                                IsRecycleBinPath(shown) || IsFromBrowserPath(shown);
      return m_nCurrentViewId == 1 || virtualPlace ? binding->GetDiskRoot() : std::wstring();
    }
    case kRowCategories: return GetCategoryRootName();
    case kRowDocuments:
    case kRowPictures:
    case kRowMusic:
    case kRowVideos: {
      const std::vector<std::wstring> folders = binding->GetCategoryFolders();
      const size_t i = static_cast<size_t>(row - kRowDocuments);
      return i < folders.size() ? folders[i] : std::wstring();
    }
    case kRowRecycle: return GetRecycleBinName();
    default: return {};
  }
}

void CTaveloDlg::OnTreeRow(int id) {
  if (IsSeparatorRow(id)) return;
  // The click report's origin and the usage event of each row.
  static constexpr struct {
    int row, event, from;
  } kCounted[] = {{kRowAllFiles, 76, 39}, {kRowCategories, 77, 45}, {kRowDocuments, 78, 41}, {kRowPictures, 79, 42},
                  {kRowMusic, 80, 43},    {kRowVideos, 81, 44},     {kRowSafeBox, 361, 0},   {kRowRecycle, 86, 37},
                  {kRowHistory, 120, 0}};
  for (const auto& c : kCounted)
    if (c.row == id) RecordAction(c.from, c.event);
  if (id == kRowHistory) {
    ShowOperationHistory();
    return;
  }
  PostMessageW(m_hWnd, WM_UPDATE_TABS, static_cast<WPARAM>(id), 0);
}

void CTaveloDlg::Notify(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const int id = static_cast<int>(msg.pSender->GetID());
  if (msg.Type == NotifyClick) {
    switch (id) {
      case kClose:
        RecordAction(21, 42);
        OnCancel();
        return;
      case kMaximize:
        RecordAction(20, 0);
        ::ShowWindow(m_hWnd, m_bMaximized ? SW_SHOWNORMAL : SW_SHOWMAXIMIZED);
        return;
      case kMinimize:
        RecordAction(19, 0);
        PostMessageW(m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        return;
      case kMainMenu:
        RecordAction(10, 21);
        ShowMenu(kMainMenu, false);
        return;
      case kNickButton: ShowMenu(kNickButton, true); return;
      case kHeadImage:
      case kLoginButton:
        // Signed out, the portrait and the login button are the way to the login; the
        // portrait editor is not part of this client yet, so a signed-in click changes nothing.
        if (!m_pHost->CanAct()) {
          RecordAction(id == kHeadImage ? 1 : 0, 630);
          m_pHost->ActivateLoginWindow();
        }
        return;
      case kMoreInfo:
        RecordAction(36, 0);
        ShowTaskListWindow(true);
        return;
      case kNoticeBar: HideNoticeBar(); return;
      case kSkin: ShowThemeChooser(); return;
      case kFeedback: m_pHost->OpenWebLink(FeedbackAddressOf(m_pHost->Config())); return;
      case kLevel:
        RecordAction(8, 0);
        m_pHost->OpenWebLink(L"level");
        return;
      case kLottery:
        RecordAction(46, 13);
        if (m_pLottery != nullptr) m_pLottery->Start();
        return;
      case kTasks:
        RecordAction(0, 12);
        m_pHost->SetNewHandTaskListShown(true);
        OnUpdateTaskButton(true);  // no longer marked as new
        PostTaskListToggle();
        return;
      default: break;
    }
    if (id >= kTabFirst && id <= kTabLast) OnTabClick(id);
    return;
  }
  if (msg.Type == NotifyLink) {
    auto* label = dynamic_cast<CUILabel*>(msg.pSender);
    const std::wstring key = label != nullptr ? std::wstring(label->GetClickedLinkKey().GetData()) : L"";
    if (id == kRetry) {
      if (ZErozeimpl* binding = m_pHost->Binding()) binding->RestartSync();
      SetControlVisible(kRetry, false);
    } else if (id == kRegisterLink) {
      // The login window has no registration page of its own: it comes up as it is.
      RecordAction(0, 631);
      if (!m_pHost->CanAct()) m_pHost->ActivateLoginWindow();
    } else if (key == L"ShowTaskList") {
      // Only over the net-disk view, whose list it is.
      if (m_nCurrentViewId == 1) PostTaskListToggle();
    } else if (key == L"SecUpload") {
      PostMessageW(m_hWnd, WM_SHOW_SECURE_UPLOAD_TIP, 1, 0);
    } else if (key == L"resumesync") {
      RunMenuCommand(kMenuResumeSync);
    }
    return;
  }
  // A row of the navigation tree reports its activation once per click, Enter or script.
  if (msg.Type == NotifyItemArrow && id >= kRowAllFiles && id <= kRowMyShares) {
    OnTreeRow(id);
    return;
  }
  if (msg.Type == NotifyEditClosed && id == kNickEdit) {
    OnNickEditClosed(msg.lParam != 0);
    return;
  }
  if ((msg.Type == NotifyItemExpanded || msg.Type == NotifyItemCollapsed) && id == kRowCategories)
    m_pHost->Config().SetInt(L"CatagotyItemsExpand", msg.Type == NotifyItemExpanded ? 1 : 0);
}

bool CTaveloDlg::IsMenuCommandEnabled(UINT id) {
  switch (id) {
    case kMenuExit:
    case kMenuAbout:
    case kMenuContactUs:  // the feedback page is an address of its own
      return true;
    case kMenuSwitchAccount:
      return m_pHost->CanAct();
    case kMenuLogin:
      return !m_pHost->CanAct();
    case kMenuLock:
      return m_pHost->CanAct() && m_pHost->CanLock();
    case kMenuPauseSync:
      return m_pHost->CanAct() && m_pHost->IsSyncRunning();
    case kMenuResumeSync:
      return m_pHost->CanAct() && !m_pHost->IsSyncRunning();
    case kMenuTransferHistory:
      return m_pHost->TransferEngine() != nullptr && m_pHost->TransferListHost() != nullptr;
    case kMenuUpdate:
      return IsUpdateEnginePresent();
    case kMenuPowerOffOn:
    case kMenuPowerOffOff:
      return m_pHost->CanAct();
    case kMenuToggleFloating:
      return m_pHost->HasFloatingWindow();
    case kMenuLottery:
      return m_pLottery != nullptr;
    case kMenuAccountSettings:
    case kMenuChangePassword:
    case kMenuLevel:
    case kMenuHelp:
    case kMenuForum:
      return m_pHost->Binding() != nullptr;  // the engine turns the keys into addresses
    case kMenuHomePage:  // the signed-in user's own page
      return m_pHost->Binding() != nullptr && m_pHost->CanAct();
    case kMenuSettings:
      return m_pHost->CanAct() && m_pHost->SettingsAvailable() && !m_pHost->SettingsOpen();
    default:
      return false;
  }
}

void CTaveloDlg::RecordAction(int from, int event) {
  if (from != 0) m_pHost->SendClickStat(L"control", from, 1);
  if (event != 0) m_pHost->RecordStatEvent(event);
}

void CTaveloDlg::RunMenuCommand(UINT id) {
  if (!IsMenuCommandEnabled(id)) return;
  // The click report's origin and the usage event of each command.
  static constexpr struct {
    UINT id;
    int from, event;
  } kCounted[] = {{kMenuLottery, 0, 5},          {kMenuAccountSettings, 3, 0}, {kMenuExit, 18, 39},
                  {kMenuChangePassword, 5, 0},   {kMenuLevel, 4, 0},           {kMenuLock, 0, 38},
                  {kMenuHomePage, 15, 0},        {kMenuHelp, 16, 0},           {kMenuSettings, 14, 0},
                  {kMenuResumeSync, 0, 26},      {kMenuPauseSync, 11, 26},     {kMenuToggleFloating, 13, 0},
                  {kMenuTransferHistory, 12, 27}, {kMenuContactUs, 17, 0}};
  for (const auto& c : kCounted)
    if (c.id == id) RecordAction(c.from, c.event);
  switch (id) {
    case kMenuExit: m_pHost->RequestExit(m_hWnd); break;
    case kMenuSwitchAccount: m_pHost->RequestSwitchAccount(m_hWnd); break;
    case kMenuLogin: m_pHost->ActivateLoginWindow(); break;
    case kMenuLock:
      LockClient(true);
      break;
    case kMenuPauseSync: m_pHost->PauseSync(); break;
    case kMenuResumeSync: m_pHost->ResumeSync(); break;
    case kMenuTransferHistory: ShowTaskListWindow(true); break;
    case kMenuSettings: PostMessageW(m_hWnd, WM_SHOW_SETTINGS, 0, 0); break;
    case kMenuAbout: PostMessageW(m_hWnd, WM_SHOW_ABOUT, 0, 0); break;
    case kMenuUpdate: PostMessageW(m_hWnd, WM_CHECK_UPDATE, 0, 0); break;
    case kMenuPowerOffOn: m_pHost->SetPowerOffAfterTransfers(true); break;
    case kMenuToggleFloating: m_pHost->ShowFloatingWindow(!m_pHost->FloatingWindowShown()); break;
    case kMenuLottery: m_pLottery->Start(); break;
    case kMenuPowerOffOff: m_pHost->SetPowerOffAfterTransfers(false); break;
    case kMenuAccountSettings: m_pHost->OpenWebLink(L"ucenter"); break;
    case kMenuChangePassword: m_pHost->OpenWebLink(L"cpass"); break;
    case kMenuLevel: m_pHost->OpenWebLink(L"level"); break;
    case kMenuHomePage: m_pHost->OpenWebLink(L"my"); break;
    case kMenuHelp: m_pHost->OpenWebLink(L"help"); break;
    case kMenuForum: m_pHost->OpenWebLink(L"bbs"); break;
    case kMenuContactUs: m_pHost->OpenWebLink(FeedbackAddressOf(m_pHost->Config())); break;
    default: break;
  }
}

std::vector<CTaveloDlg::MenuItem> CTaveloDlg::MenuItems(bool account) {
  struct Row {
    UINT id;  // 0: a separator
    const wchar_t* key;
    const wchar_t* text;  // when the language table lacks the key
  };
  // The power-off item is one entry: 1067 sets the flag, 1068 (checked) clears it. The
  // switch-account item becomes the log-in item while nobody is signed in.
  const bool floatingShown = m_pHost->FloatingWindowShown();
  const Row floating = floatingShown ? Row{kMenuToggleFloating, L"Text_Main_Sub_Menu_Hide_Suspension", L"隐藏悬浮窗(&F)"}
                                     : Row{kMenuToggleFloating, L"Text_Main_Sub_Menu_Show_Suspension", L"显示悬浮窗(&F)"};
  const Row powerOff{m_pHost->PowerOffAfterTransfers() ? kMenuPowerOffOff : kMenuPowerOffOn,
                     L"Text_Main_Sub_Menu_Poweroff", L"传输完成后关机(&O)"};
  const Row session = m_pHost->CanAct() ? Row{kMenuSwitchAccount, L"Text_Main_Sub_Menu_Logout2", L"切换帐号(&W)"}
                                        : Row{kMenuLogin, L"Text_Main_Sub_Menu_Login", L"登录(&I)"};
  const Row lock{kMenuLock, nullptr, nullptr};
  const Row sep{0, nullptr, nullptr};
  const Row exitRow{kMenuExit, L"Text_Main_Sub_Menu_Exit", L"退出(&X)"};
  const std::vector<Row> rows =
      account ? std::vector<Row>{{kMenuAccountSettings, L"Text_Main_Sub_Menu_Account_Setting", L"帐号设置(&C)"},
                                 {kMenuChangePassword, L"Text_Main_Sub_Menu_Modify_Password", L"修改密码(&M)"},
                                 {kMenuLevel, L"Text_Main_Sub_Menu_Level", L"我的等级(&V)"},
                                 sep, lock, session, sep, exitRow}
              : std::vector<Row>{{kMenuSettings, L"Text_Main_Sub_Menu_Show_Setting", L"设置(&S)"},
                                 sep,
                                 {kMenuPauseSync, L"Text_Main_Sub_Menu_Pause_Sync", L"暂停同步(&P)"},
                                 {kMenuResumeSync, L"Text_Main_Sub_Menu_Resume_Sync", L"继续同步(&R)"},
                                 {kMenuTransferHistory, L"Text_Main_Sub_Menu_History", L"传输列表(&T)"},
                                 powerOff, floating, lock, sep,
                                 {kMenuLottery, L"Text_Main_Sub_Menu_Lottery", L"天天抽奖(&D)"},
                                 sep,
                                 {kMenuHomePage, L"Text_Main_Sub_Menu_Home_Page", L"访问云盘网站(&W)"},
                                 {kMenuHelp, L"Text_Main_Sub_Menu_Help", L"使用帮助(&H)"},
                                 {kMenuForum, L"Text_Main_Sub_Menu_Forum", L"论坛(&B)"},
                                 {kMenuContactUs, L"Text_Main_Sub_Menu_Contact_Us", L"意见反馈(&F)"},
                                 {kMenuUpdate, L"Text_Main_Sub_Menu_Update", L"在线升级(&U)"},
                                 {kMenuAbout, L"Text_Main_Sub_Menu_About_US", L"关于(&A)"},
                                 sep, session, exitRow};
  std::vector<MenuItem> items;
  for (const Row& row : rows) {
    MenuItem item;
    item.id = row.id;
    if (row.id == kMenuLock) item.text = LockMenuText();
    else if (row.id != 0) item.text = CComSkinDialog::SkinTextOr(row.key, row.text);
    item.enabled = row.id != 0 && IsMenuCommandEnabled(row.id);
    item.checked = row.id == kMenuPowerOffOff;
    items.push_back(std::move(item));
  }
  return items;
}

void CTaveloDlg::ShowMenu(int buttonId, bool account) {
  HMENU menu = CreatePopupMenu();
  for (const MenuItem& item : MenuItems(account)) {
    if (item.id == 0) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    AppendMenuW(menu, MF_STRING | (item.checked ? MF_CHECKED : 0) | (item.enabled ? 0 : MF_GRAYED), item.id,
                item.text.c_str());
  }
  RECT pos{0, 0, 0, 0};
  if (CUIControl* button = GetControl(buttonId)) pos = button->GetPos();
  POINT at{pos.left, pos.bottom};
  ClientToScreen(m_hWnd, &at);
  const UINT picked = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN, at.x, at.y, 0, m_hWnd, nullptr));
  DestroyMenu(menu);
  if (picked != 0) RunMenuCommand(picked);
}

void CTaveloDlg::ShowTaskListWindow(bool show) {
  if (!show) {
    if (m_pTaskList != nullptr && m_pTaskList->GetHWND() != nullptr && IsWindow(m_pTaskList->GetHWND()))
      DestroyWindow(m_pTaskList->GetHWND());
    m_pTaskList.reset();
    return;
  }
  ITransferListHost* host = m_pHost->TransferListHost();
  ITransferEngine* engine = m_pHost->TransferEngine();
  if (host == nullptr || engine == nullptr) return;
  // A list whose window was closed behind our back is made again.
  if (m_pTaskList != nullptr && (m_pTaskList->GetHWND() == nullptr || !IsWindow(m_pTaskList->GetHWND())))
    m_pTaskList.reset();
  if (m_pTaskList == nullptr) {
    m_pTaskList = std::make_unique<CDlgSyncDetail>(host, m_hWnd);
    m_pTaskList->SetCloud(engine);
    if (!m_pTaskList->CreateWindowFor(m_hWnd)) {
      m_pTaskList.reset();
      return;
    }
  }
  RECT owner{0, 0, 0, 0};
  if (IsWindowVisible(m_hWnd) && !IsIconic(m_hWnd)) {
    GetWindowRect(m_hWnd, &owner);
  } else {
    owner = RECT{0, 0, 1920, 1080};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &owner, 0);
  }
  RECT own{0, 0, 0, 0};
  GetWindowRect(m_pTaskList->GetHWND(), &own);
  const int w = own.right - own.left, h = own.bottom - own.top;
  SetWindowPos(m_pTaskList->GetHWND(), HWND_TOP, owner.left + (owner.right - owner.left - w) / 2,
               owner.top + (owner.bottom - owner.top - h) / 2, 0, 0, SWP_NOSIZE);
  m_pTaskList->ShowAndRefresh();
}

void CTaveloDlg::OnCancel() {
  if (!IsWindowEnabled(m_hWnd)) return;
  SaveWindowRect();
  ::ShowWindow(m_hWnd, SW_MINIMIZE);
  ::ShowWindow(m_hWnd, SW_HIDE);
}

// What the web collections' view asks of the window: the status area, the application's tips
// and log, and the binding's downloads, removals and opening.
class CTaveloDlg::WebCollectionHost : public IWebCollectionHost {
 public:
  WebCollectionHost(CTaveloDlg& dlg, IMainWindowHost& host, ZErozeimpl& binding) : dlg_(dlg), host_(host), binding_(binding) {}
  int GetCurrentViewId() override { return dlg_.CurrentViewId(); }
  bool IsModalDialogActive() override { return modal_; }
  void SetModalDialogActive(bool active) override { modal_ = active; }
  // The view's icon goes with a record without one, unless another view replaced it since.
  void SetStatusTexts(const WebCollectionStatus& status) override {
    if (auto* label = dynamic_cast<CUILabel*>(dlg_.GetControl(kStatusIcon))) {
      if (status.icon != nullptr) label->SetImage(status.icon);
      else if (icon_ != nullptr && label->GetImage() == icon_) label->SetImage(nullptr);
    }
    icon_ = status.icon;
    dlg_.SetControlText(kStatusText1, status.texts[1].c_str());
    dlg_.SetControlText(kStatusText2, (status.texts[6].empty() ? status.texts[4] : status.texts[6]).c_str());
  }
  // The net-disk view's folder question.
  std::wstring ChooseDownloadFolder(HWND owner) override { return folderQuestion_.ChooseDownloadFolder(owner); }
  void CopyItemsToLocal(const std::vector<FileCopyItem>& items, const std::wstring& loginRoot, const std::wstring& folder) override {
    if (IAppFileServices* files = host_.FileServices()) {
      files->CopyItemsToLocal(items, folder, loginRoot, 0, static_cast<int>(items.size()), nullptr);
      return;
    }
    std::vector<std::wstring> paths;
    for (const FileCopyItem& item : items) paths.push_back(item.path);
    if (!paths.empty()) binding_.DownloadItems(paths, 0, folder);
  }
  // The application asks first; without it nothing is deleted unasked.
  void DeleteLocalItems(const std::vector<std::wstring>& paths) override {
    if (IAppFileServices* files = host_.FileServices()) files->DeleteLocalItems(paths, true, dlg_.GetHWND());
  }
  void OpenFile(const std::wstring& path) override {
    if (IAppFileServices* files = host_.FileServices()) files->OpenSyncedFile(path, 0, L"");
    else binding_.DownloadFile(path, 0, L"");
  }
  void RecordStatEvent(int id) override { host_.RecordStatEvent(id); }
  void ShowTip(const std::wstring& text, int) override { host_.ShowMessage(dlg_.GetHWND(), text, L"", MB_ICONINFORMATION); }
  void WriteLog(const std::wstring& module, const std::wstring& line) override { host_.WriteLog(module, line); }

 private:
  CTaveloDlg& dlg_;
  IMainWindowHost& host_;
  ZErozeimpl& binding_;
  INetDiskViewHost folderQuestion_;
  bool modal_ = false;
  Gdiplus::Image* icon_ = nullptr;  // the view's, last shown
};

// What the operation history asks of the window: its links show files in the net-disk view.
class CTaveloDlg::TrendsHost : public skydesk::ITrendsViewHost {
 public:
  TrendsHost(CTaveloDlg& dlg, ZErozeimpl& binding) : dlg_(dlg), binding_(binding) {}
  std::wstring DiskRoot() override { return binding_.GetDiskRoot(); }
  void OpenCloudFolder(const std::wstring& localPath, HWND window) override {
    FileItemRecord record;
    const bool found = binding_.GetFileInfo(localPath, record) && dlg_.ShowInNetDisk(localPath);
    PostMessageW(window, skydesk::WM_NAVIGATE_RESULT, found ? 1 : 0, 0);
  }
  void OpenBrowser(const std::wstring& url) override { skydesk::OpenWebLink(dlg_.GetHWND(), url); }
  int ShowMessage(HWND owner, const std::wstring& text, const std::wstring& caption, UINT style) override {
    return dlg_.m_pHost->ShowMessage(owner, text, caption, style);
  }
  void RequestThumbnails(const std::vector<std::wstring>& paths) override { binding_.RequestThumbnails(paths); }
  void AddViewHandler(desk::NetDiskViewHandler* handler) override { binding_.AddObserver(handler); }
  void RemoveViewHandler(desk::NetDiskViewHandler* handler) override { binding_.RemoveObserver(handler); }
  void RecordStatEvent(int event) override { dlg_.m_pHost->RecordStatEvent(event); }

 private:
  CTaveloDlg& dlg_;
  ZErozeimpl& binding_;
};

// The operation history ("操作历史"), modal over the main window.
void CTaveloDlg::ShowOperationHistory() {
  ZErozeimpl* binding = m_pHost->Binding();
  if (binding == nullptr || !m_pHost->CanAct()) return;
  TrendsHost host(*this, *binding);
  skydesk::CDlgDynamicFile dialog(m_hWnd, host);
  if (dialog.Create(m_hWnd, L"", WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW, 0, 0, 100, 100) == nullptr) return;
  m_pHistory = &dialog;
  dialog.DoModal(m_hWnd);
  m_pHistory = nullptr;
}

// The net-disk tab on the folder that holds a file of the mirror, the file's row selected once
// the folder is listed; an item the engine does not know yet shows its folder.
bool CTaveloDlg::ShowInNetDisk(const std::wstring& localPath) {
  const size_t slash = localPath.find_last_of(L'/');
  if (slash == std::wstring::npos || m_pNetDisk == nullptr) return false;
  ShowMainWindow(false);
  SendMessageW(m_hWnd, WM_UPDATE_TABS, kRowAllFiles, 0);
  const std::uintptr_t id = NetDiskPath<WM_NAVIGATE_PATH>::Hand(localPath);
  if (SendMessageW(m_pNetDisk->GetHWND(), WM_NAVIGATE_PATH, static_cast<WPARAM>(id), 0) != 0) return true;
  return OpenNetDiskFolder(slash == 0 ? L"/" : localPath.substr(0, slash));
}

bool CTaveloDlg::OpenNetDiskFolder(const std::wstring& localFolder) {
  if (m_pNetDisk == nullptr || localFolder.empty()) return false;
  ShowMainWindow(false);
  SendMessageW(m_hWnd, WM_UPDATE_TABS, kRowAllFiles, 0);
  m_pNetDisk->ShowFolder(localFolder);
  return true;
}

void CTaveloDlg::ShowMainWindow(bool tellLocked) {
  // Signed out, the login window comes up; a picture-backup start shows its own login panel.
  if (!m_pHost->CanAct() && !m_pHost->IsLocked() && !m_bPictureBackupStart) {
    m_pHost->ActivateLoginWindow();
    return;
  }
  if (m_pHost->IsLocked()) {
    m_pHost->Lock(true);  // the lock screen comes to the front
    if (tellLocked) m_pHost->ShowMessage(m_pHost->LockWindow(), L"云盘已锁定，请先解锁后再领取。", kProductName, MB_OK);
    return;
  }
  if (IsIconic(m_hWnd)) ::ShowWindow(m_hWnd, SW_RESTORE);
  ::ShowWindow(m_hWnd, SW_SHOW);
  if (m_pHost->Config().GetInt(L"ShowMainWndMax", 0) != 0 && !IsZoomed(m_hWnd)) ::ShowWindow(m_hWnd, SW_SHOWMAXIMIZED);
  SetForegroundWindow(m_hWnd);
  if (!m_bShownOnce && m_pNetDisk != nullptr) {
    m_bShownOnce = true;
    // The prize dialog's checks start now; the view's own task request at its set-up came
    // before the client could act when the list is still empty.
    PostMessageW(m_pNetDisk->GetHWND(), netdisk::WM_START_PRIZE_TIMER, kPrizeTimerDelayMs, 0);
    if (m_pNetDisk->RewardTasks() != nullptr && m_pNetDisk->RewardTasks()->GetTaskList().empty())
      PostMessageW(m_pNetDisk->GetHWND(), netdisk::WM_REQUEST_REWARD_TASKS, 0, 0);
    m_pHost->AskPrivilegeRefresh();
  }
}

void CTaveloDlg::OnPhoneInstallerClosed() {
  if (m_pNetDisk == nullptr || m_pNetDisk->GetHWND() == nullptr) return;
  const netdisk::CRewardTaskMgr* tasks = m_pNetDisk->RewardTasks();
  if (tasks != nullptr && tasks->GetTaskStatus(netdisk::kTaskPhone) != netdisk::kTaskStateClaimed)
    m_pNetDisk->SetTask105State(netdisk::kTaskStateOpen);
  PostMessageW(m_pNetDisk->GetHWND(), netdisk::WM_REQUEST_REWARD_TASKS, 0, 0);
}

// WM_UPDATE_TASK_BUTTON: the tasks button shows while the net-disk view has reward tasks.
void CTaveloDlg::OnUpdateTaskButton(bool enable) {
  SetControlVisible(kTasks, m_pNetDisk != nullptr);
  SetControlEnabled(kTasks, enable && m_pNetDisk != nullptr);
  if (!enable || m_pNetDisk == nullptr) {
    ShowTaskArrow(false);
    return;
  }
  // The rewards still to get, as the view's task list (the session's, when there is one) has them.
  const int open = CountOpenRewardTasks(m_pNetDisk->RewardTasks());
  if (auto* button = dynamic_cast<CUIButton*>(GetControl(kTasks))) {
    const std::wstring tip = RewardButtonTip(open);
    button->SetButtonToolTip(tip.c_str());
    button->SetToolTip(tip.c_str());
  }
  SetButtonImage(*this, kTasks, RewardButtonImage(open, m_pHost->NewHandTaskListShown()));
  // Rewards the user has not looked at yet: the arrow points at the button for a while.
  ShowTaskArrow(open > 0 && !m_pHost->NewHandTaskListShown());
}

void CTaveloDlg::ShowTaskArrow(bool show) {
  auto* arrow = dynamic_cast<CUILabel*>(GetControl(kTaskListLink));
  if (arrow == nullptr) return;
  if (show) {
    arrow->SetVisible(true);
    if (!arrow->IsAnimating()) arrow->StartAnimation(kTaskArrowStepMs);
    SetDialogTimer(kTaskArrowTimer, kTaskArrowMs);
    return;
  }
  KillDialogTimer(kTaskArrowTimer);
  arrow->StopAnimation();
  arrow->ResetAnimation();
  arrow->SetVisible(false);
}

void CTaveloDlg::PostTaskListToggle() {
  if (m_pNetDisk != nullptr)
    PostMessageW(m_pNetDisk->GetHWND(), netdisk::WM_SHOW_TASK_LIST, m_pNetDisk->IsTaskListShown() ? 0 : 1, 0);
}

void CTaveloDlg::OnPictureTipTimer() {
  KillDialogTimer(kPictureTipTimer);
  CUIConfig& config = m_pHost->Config();
  if (config.GetRunBackupPhotoTips() == 0) return;
  if (!IsWindowVisible(m_hWnd) || IsIconic(m_hWnd)) {
    SetDialogTimer(kPictureTipTimer, kPictureTipHiddenMs);
    return;
  }
  if (!picbackup_ui::IsPhotoBackupTipDue(config, static_cast<std::int64_t>(std::time(nullptr))) ||
      startup::IsForegroundFullScreen()) {
    SetDialogTimer(kPictureTipTimer, kPictureTipNotDueMs);
    return;
  }
  if (PictureReminder() != nullptr) return;
  if (m_pPictureTipHost == nullptr) m_pPictureTipHost = std::make_unique<PictureReminderHost>(*m_pHost);
  m_pPictureTip = std::make_unique<picbackup_ui::CNotifyPhotoBackupWnd>(*m_pPictureTipHost);
  if (const HWND shown = m_pPictureTip->Show(m_hWnd)) SetForegroundWindow(shown);
}

picbackup_ui::CNotifyPhotoBackupWnd* CTaveloDlg::PictureReminder() const {
  return m_pPictureTip != nullptr && m_pPictureTip->GetHWND() != nullptr && IsWindow(m_pPictureTip->GetHWND())
             ? m_pPictureTip.get()
             : nullptr;
}

void CTaveloDlg::WithdrawPicturePrompt() {
  KillDialogTimer(kPictureTipTimer);
  if (PictureReminder() != nullptr) DestroyWindow(m_pPictureTip->GetHWND());
}

void CTaveloDlg::OnPictureBackupRequest() {
  m_bPictureBackupStart = true;
  // Signed in or not, the window turns to the picture backup (its page joins a scan under way;
  // a tab turned to before the session had a manager gets its page now).
  if (!IsButtonChecked(kTabPictureBackup) || m_pPictureBackup == nullptr) {
    SetButtonChecked(kTabPictureBackup, true);
    SelectTab(true);
  }
  PostMessageW(m_hWnd, WM_SHOW_LOGIN_PANEL, 0, 0);
  if (!m_pHost->CanAct()) ShowMainWindow();
}

// The skin button: one chooser, made on the first click, below the button.
void CTaveloDlg::ShowThemeChooser() {
  IThemeHost* themes = m_pHost->ThemeHost();
  if (themes == nullptr) return;
  if (m_pTheme == nullptr) m_pTheme = std::make_unique<CDlgTheme>(m_hWnd, *themes, this);
  RECT button = GetControl(kSkin)->GetPos();
  MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(&button), 2);
  m_pTheme->ShowBelow(button);
  if (m_pHost->Config().GetSetTheme() == 0) {
    m_pHost->Config().SetSetTheme(1);
    SetButtonImage(*this, kSkin, L"btn_skin.png");
  }
}

RECT CTaveloDlg::ViewAreaOnScreen() {
  RECT view = ViewRect();
  MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(&view), 2);
  return view;
}

// WM_SHOW_SECURE_UPLOAD_TIP: 1 opens (grows) the tip, 0 shrinks an open one.
void CTaveloDlg::OnShowSecureUploadTip(bool open) {
  if (!open) {
    if (m_pSecUploadTip == nullptr || !IsWindow(m_pSecUploadTip->GetHWND()) || !IsWindowVisible(m_pSecUploadTip->GetHWND()))
      return;
    m_pSecUploadTip->SetGrowing(false);
    AnimateSecureUploadTip();
    return;
  }
  if (m_pSecUploadTip == nullptr) m_pSecUploadTip = std::make_unique<CDlgSecUploadTip>(m_hWnd);
  if (!m_pSecUploadTip->Create()) return;
  const HWND tip = m_pSecUploadTip->GetHWND();
  if (!IsWindowVisible(tip)) {
    skyapi::FastUploadStatsRecord record;
    if (ZErozeimpl* binding = m_pHost->Binding()) binding->GetDiskCheckRecord(record);
    m_pSecUploadTip->SetCounts(static_cast<int>(record.U32(kInstantFiles)), record.U64(kInstantBytes),
                               static_cast<int>(record.U32(kInstantSeconds)));
  }
  m_pSecUploadTip->Prepare();
  m_pSecUploadTip->Place(ViewAreaOnScreen());
  m_pSecUploadTip->SetGrowing(true);
  // Above the other windows, not topmost, and without taking the activation.
  SetWindowPos(tip, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  SetDialogTimer(kSecUploadTipTimer, kTipFirstStepMs);
}

// Timer 2006: one step; the next after 1 ms while the tip still grows or shrinks.
void CTaveloDlg::AnimateSecureUploadTip() {
  KillDialogTimer(kSecUploadTipTimer);
  if (m_pSecUploadTip == nullptr) return;
  if (m_pSecUploadTip->Step(ViewAreaOnScreen())) SetDialogTimer(kSecUploadTipTimer, kTipStepMs);
}

void CTaveloDlg::HideSecureUploadTip() {
  KillDialogTimer(kSecUploadTipTimer);
  if (m_pSecUploadTip != nullptr && IsWindow(m_pSecUploadTip->GetHWND())) ::ShowWindow(m_pSecUploadTip->GetHWND(), SW_HIDE);
}

// WM_UPDATE_SECURE_UPLOAD: on the net-disk view, after the transfers ended, the line that
// tells how many files the service took over without their upload, with the tip's link.
void CTaveloDlg::OnUpdateSecureUpload() {
  if (m_nCurrentViewId != 1) return;
  ZErozeimpl* binding = m_pHost->Binding();
  if (binding == nullptr) {
    SetControlVisible(kSecUpload, false);
    return;
  }
  skyapi::FastUploadStatsRecord record;
  binding->GetDiskCheckRecord(record);
  const uint32_t files = record.U32(kRecentInstantFiles);
  if (auto* label = dynamic_cast<CUILabel*>(GetControl(kStatusIcon))) {
    TUIImageInfo image;
    label->SetImage(LoadImage(L"icon_sync_ok.png", image) ? image.pImage : nullptr);
  }
  if (files == 0) {
    SetTransferText(L"所有文件已经传输完成。");
    SetControlVisible(kSecUpload, false);
    return;
  }
  wchar_t text[160];
  std::swprintf(text, std::size(text),
                L"所有文件已经传输完成，<c #4779c4><u><a key = \"SecUpload\">秒传</a></u></c> %u 个文件", files);
  SetTransferText(L"");
  SetControlText(kStatusText2, L"");
  SetControlText(kSecUpload, text);
  SetControlVisible(kSecUpload, true);
}

std::wstring CTaveloDlg::RunTipFolder() {
  const std::wstring user = m_pHost->Config().GetUserFolder().GetString();
  return user.empty() ? std::wstring() : std::wstring(JoinPath(user.c_str(), L"tips"));
}

void CTaveloDlg::QueueRunTip(const PsRunTip& tip, UINT delayMs) {
  m_runTips.push_back(tip);
  if (delayMs == 0) PostMessageW(m_hWnd, WM_SHOW_PS_RUN_TIP, 0, 0);
  else SetDialogTimer(kRunTipTimer, delayMs);
}

// WM_SHOW_PS_RUN_TIP: the first queued tip, unless one shows already.
void CTaveloDlg::ShowNextRunTip() {
  if (m_runTips.empty() || (m_pRunTip != nullptr && IsWindow(m_pRunTip->GetHWND()))) return;
  if (m_pRunTipHost == nullptr) m_pRunTipHost = std::make_unique<RunTipHost>(*this);
  if (m_pRunTip == nullptr) m_pRunTip = std::make_unique<CDlgPsRunTips>();
  m_pRunTip->SetTip(m_runTips.front(), m_pRunTipHost.get());
  m_runTips.pop_front();
  m_pRunTip->Show(m_hWnd);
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

std::wstring CTaveloDlg::LotteryButtonTip(int state) {
  if (state < 0) return L"抽奖";
  if (state == 0) return L"今天已经抽奖了，请明天再来点我 ^_^";
  if (state == 2) return L"抽奖中...";
  return L"天天抽奖赚空间";
}

std::wstring CTaveloDlg::FormatSpeed(int kb) {
  wchar_t text[32];
  if (kb < 1000) std::swprintf(text, 32, L"%d KB/s", std::max(kb, 0));
  else std::swprintf(text, 32, L"%.1f MB/s", kb / 1024.0);
  return text;
}

std::wstring CTaveloDlg::FormatSpaceText(uint64_t usedBytes, uint64_t totalBytes) {
  return desk::FormatSpaceText(usedBytes, totalBytes);
}

void CTaveloDlg::RefreshUserPanel() {
  const MainUserInfo info = m_pHost->UserInfo();
  m_sNickName = info.nickName;
  ShowNickName();
  if (info.level > 0) {
    wchar_t level[16];
    std::swprintf(level, 16, L"%d级", info.level);
    SetControlText(kLevel, level);
  } else {
    SetControlText(kLevel, L"");
  }
  if (auto* space = dynamic_cast<CUIProgressBar*>(GetControl(kSpace))) {
    const uint64_t total = info.totalBytes, used = std::min(info.usedBytes, info.totalBytes);
    space->SetValue(total == 0 ? 0 : static_cast<UINT>(used * 1000 / total));
    m_sSpaceText = FormatSpaceText(info.usedBytes, info.totalBytes);
    ShowSpacePicture(*space, m_pHost->RenderSpacePicture());
    // Without the skin's glyph strip the bar says it in text.
    space->SetText(m_spacePicture != nullptr ? L"" : m_sSpaceText.c_str());
  }
  LayoutUserPanel();
}

void CTaveloDlg::RefreshCurrentView() {
  if (m_pNetDisk == nullptr || m_pNetDisk->GetHWND() == nullptr || CurrentView() != m_pNetDisk->GetHWND()) return;
  ZErozeimpl* binding = m_pHost->Binding();
  const std::wstring shown = m_pNetDisk->CurrentPath();
  if (!shown.empty()) m_pNetDisk->ShowFolder(shown, true);
  else if (binding != nullptr) m_pNetDisk->ShowFolder(binding->GetDiskRoot(), false);
}

void CTaveloDlg::ShowSpacePicture(CUIProgressBar& space, HBITMAP picture) {
  // The bar keeps drawing the last picture until the new one is in place.
  std::unique_ptr<Gdiplus::Bitmap> image;
  BITMAP info{};
  if (picture != nullptr && GetObjectW(picture, sizeof(info), &info) != 0 && info.bmBits != nullptr &&
      info.bmBitsPixel == 32)
    image = std::make_unique<Gdiplus::Bitmap>(info.bmWidth, std::abs(info.bmHeight), info.bmWidthBytes,
                                              Gdiplus::PixelFormat32bppPARGB, static_cast<BYTE*>(info.bmBits));
  TUIImageInfo icon;
  if (image != nullptr) {
    icon.pImage = image.get();
    icon.rcSource = RECT{0, 0, info.bmWidth, std::abs(info.bmHeight)};
    const RECT bar = space.GetPos();
    space.SetIconRect(0, 0, bar.right - bar.left, bar.bottom - bar.top);
  }
  space.SetIconImage(icon);
  m_spacePicture = std::move(image);
  if (m_spacePictureBits != nullptr) DeleteObject(m_spacePictureBits);
  m_spacePictureBits = m_spacePicture != nullptr ? picture : nullptr;
  if (m_spacePicture == nullptr && picture != nullptr) DeleteObject(picture);
}

void CTaveloDlg::OnTaskStatus(WPARAM type, LPARAM record) {
  TaskStatusMessage status(record);
  // The end of all transfers settles an upload from the net-disk view (its reward task).
  if (static_cast<int>(type) == kTaskStatusFinished && m_pNetDisk != nullptr) m_pNetDisk->OnTransfersFinished();
  if (m_nCurrentViewId != 1) return;  // only the net-disk view has these texts
  auto icon = [this](const wchar_t* name) {
    TUIImageInfo image;
    auto* label = dynamic_cast<CUILabel*>(GetControl(kStatusIcon));
    if (label != nullptr) label->SetImage(LoadImage(name, image) ? image.pImage : nullptr);
  };
  SetControlVisible(kSpeed, false);
  SetControlVisible(kSecUpload, false);
  SetControlVisible(kRetry, static_cast<int>(type) == kTaskStatusError && m_pHost->Binding() != nullptr);
  auto show = [&](const wchar_t* iconName, const wchar_t* text) {
    icon(iconName);
    SetTransferText(text);
    SetControlText(kStatusText2, L"");
  };
  switch (static_cast<int>(type)) {
    case kTaskStatusPaused:
      // Signed in, the paused text offers the resumption.
      show(L"icon_sync_pause.png", m_pHost->CanAct() ? kPausedWithResume : L"同步已暂停");
      break;
    case kTaskStatusRunning:
      show(L"icon_sync_running.png", L"正在同步");
      break;
    case kTaskStatusError: {
      const auto* error = status.As<CTaskStatusSyncErrorInfo>();
      show(L"icon_sync_error.png", error != nullptr ? error->text.c_str() : L"同步出错");
      break;
    }
    case kTaskStatusFinished:
      show(L"icon_sync_ok.png", L"所有文件已经传输完成。");
      if (m_pHost->Binding() != nullptr) PostMessageW(m_hWnd, WM_UPDATE_SECURE_UPLOAD, 0, 0);
      break;
    case kTaskStatusProgress: {
      icon(L"icon_sync_running.png");
      const auto* progress = status.As<CTaskStatusProgressInfo>();
      if (progress == nullptr) break;
      const int remaining = std::max(0, progress->firstSum - progress->thirdSum);
      wchar_t files[64];
      std::swprintf(files, 64, L"剩余文件：%d", remaining);
      SetTransferText(files);
      SetControlText(kStatusText2, L"");
      SetControlText(kSpeed, FormatSpeed(progress->value12).c_str());
      SetControlVisible(kSpeed, true);
      break;
    }
    default:
      break;
  }
}

void CTaveloDlg::SetTransferText(const wchar_t* text) {
  m_sTransferText = text;
  SetStatusText(kStatusText1, text);
}

// The view reports its selection after every listing, an empty one too: that must not wipe
// the transfer state's line (an empty folder would never show it).
void CTaveloDlg::ShowSelectionTexts(const std::wstring& name, const std::wstring& detail) {
  SetStatusText(kStatusText1, name.empty() ? m_sTransferText : name);
  SetControlText(kStatusText2, detail.c_str());
}

void CTaveloDlg::SetStatusText(int id, const std::wstring& text) {
  auto* label = dynamic_cast<CUILabel*>(GetControl(id));
  if (label == nullptr) return;
  const RECT rc = label->GetPos();
  const int width = rc.right - rc.left;
  std::wstring shown = text;
  if (text.find(L'<') == std::wstring::npos && width > 0 && label->MeasureText(text.c_str()).cx > width) {
    // The longest start that fits with the ellipsis after it.
    size_t fits = 0, tooLong = text.size();
    while (tooLong - fits > 1) {
      const size_t mid = (fits + tooLong) / 2;
      if (label->MeasureText((text.substr(0, mid) + L"…").c_str()).cx <= width) fits = mid;
      else tooLong = mid;
    }
    shown = text.substr(0, fits) + L"…";
  }
  label->SetText(shown.c_str());
  label->SetToolTip(shown == text ? L"" : text.c_str());
}

CFFPlayer& IMainWindowHost::VideoPlayer() { return CFFPlayer::Instance(); }

// WM_PLAY_URL_READY: the binding's play addresses of the video asked for last (full quality,
// smooth, and the file's path as the key), taken back by the number the binding posted; any
// other number (another process's post) plays nothing.
void CTaveloDlg::OnPlayUrlReady(WPARAM wParam) {
  std::unique_ptr<VideoPlayRecord> record = PostedRecords<VideoPlayRecord>::Take(wParam);
  IAppFileServices* files = m_pHost->FileServices();
  if (record == nullptr || files == nullptr) return;
  // An answer the user no longer waits for is not played (the tick count may not go back).
  const ULONGLONG asked = files->LastPlayRequest(), now = GetTickCount64();
  if (asked == 0 || now < asked || now - asked > kPlayAnswerMaxAgeMs) return;
  if (m_pPlayer != nullptr && !IsWindow(m_pPlayer->GetHWND())) m_pPlayer.reset();
  if (m_pPlayer == nullptr) {
    auto player = std::make_unique<CDlgFFMpegPlayer>(m_pHost->VideoPlayer(), m_hWnd);
    player->SetUiConfig(&m_pHost->Config());
    player->SetEngine(m_pHost->Binding());  // the cloud subtitle choice
    player->SetExitEvent(m_pHost->ExitEvent());  // a local subtitle chosen while the program closes
    player->SetKeepAwake([host = m_pHost](const std::wstring& key, bool on, bool keepDisplay) {
      if (keepDisplay) host->KeepDisplayAwake(key, on);
      else host->SetPreventSleep(key, on);
    });
    if (!player->CreatePlayer()) return;
    m_pPlayer = std::move(player);
  }
  const HWND window = m_pPlayer->GetHWND();
  if (IsIconic(window)) ::ShowWindow(window, SW_RESTORE);
  ::ShowWindow(window, SW_SHOW);
  BringWindowToTop(window);
  SetForegroundWindow(window);
  m_pPlayer->Play(record->address, record->name, record->path);
}

// WM_PLAYER_FORWARD: a replay for the player window, unless the program closes meanwhile.
void CTaveloDlg::OnPlayerForward() {
  if (m_pPlayer == nullptr || !IsWindow(m_pPlayer->GetHWND())) return;
  if (HANDLE exit = m_pHost->ExitEvent(); exit != nullptr && WaitForSingleObject(exit, kPlayerForwardWaitMs) != WAIT_TIMEOUT)
    return;
  PostMessageW(m_pPlayer->GetHWND(), WM_PLAYER_FORWARD, 0, 0);
}

// The records other windows and threads post here belong to this window: those still
// queued when it goes are freed, since no handler will take them.
void CTaveloDlg::ReleaseQueuedRecords(HWND window) {
  if (window == nullptr) return;  // a null filter would take other windows' messages
  MSG m{};
  while (PeekMessageW(&m, window, WM_DOWNLOAD_FINISHED, WM_DOWNLOAD_FINISHED, PM_REMOVE))
    PostedRecords<DownloadFinishedInfo>::Take(m.wParam);
  while (PeekMessageW(&m, window, WM_SET_NOTICE_BAR, WM_SET_NOTICE_BAR, PM_REMOVE))
    MainWindowText<WM_SET_NOTICE_BAR>::Take(m.lParam);
  while (PeekMessageW(&m, window, WM_SHOW_NOTICE_LINK, WM_SHOW_NOTICE_LINK, PM_REMOVE))
    MainWindowText<WM_SHOW_NOTICE_LINK>::Take(m.lParam);
  while (PeekMessageW(&m, window, WM_SHOW_TIP, WM_SHOW_TIP, PM_REMOVE)) PostedRecords<TipRecord>::Take(m.wParam);
  while (PeekMessageW(&m, window, WM_PLAY_URL_READY, WM_PLAY_URL_READY, PM_REMOVE))
    PostedRecords<VideoPlayRecord>::Take(m.wParam);
  while (PeekMessageW(&m, window, WM_NICKNAME_CHANGED, WM_NICKNAME_CHANGED, PM_REMOVE))
    MainWindowText<WM_NICKNAME_CHANGED>::Take(m.lParam);
  while (PeekMessageW(&m, window, WM_SHOW_LOGIN_ERROR, WM_SHOW_LOGIN_ERROR, PM_REMOVE))
    MainWindowText<WM_SHOW_LOGIN_ERROR>::Take(m.lParam);
}

void CTaveloDlg::OnDestroy() {
  m_pUpdater->Stop();
  m_pNoticeCmd.reset();  // its task goes: no reply is posted to the window any more
  m_pAccountInfo->Release();  // the same for the account requests
  if (m_pPlayer != nullptr && IsWindow(m_pPlayer->GetHWND())) DestroyWindow(m_pPlayer->GetHWND());
  m_pPlayer.reset();
  if (m_pHost->IsLockHotKeyRegistered()) m_pHost->UnregisterLockHotKey(m_hWnd);
  m_pHost->UnregisterStatusWindow(m_hWnd);
  ReleaseQueuedTaskStatus(m_hWnd);  // posted before the unregistering, never to be handled
  ReleaseQueuedRecords(m_hWnd);
  // The binding holds the sink under its lock: once unset no call is under way. Unset on the
  // binding it was set on, loaded or not: a session's end stops the engine before the window
  // goes, and the next session's engine would call the sink left behind.
  if (m_pDiskCheckBinding != nullptr) m_pDiskCheckBinding->SetDiskCheckSink(nullptr);
  m_pDiskCheckBinding = nullptr;
  m_pDiskCheckSink.reset();
  KillDialogTimer(kSecUploadTipTimer);
  if (m_pSecUploadTip != nullptr && IsWindow(m_pSecUploadTip->GetHWND())) DestroyWindow(m_pSecUploadTip->GetHWND());
  m_runTips.clear();
  KillDialogTimer(kRunTipTimer);
  if (m_pRunTip != nullptr && IsWindow(m_pRunTip->GetHWND())) DestroyWindow(m_pRunTip->GetHWND());
  ShowTaskListWindow(false);
  RemovePropW(m_hWnd, kWindowProperty);
  if (dynamic_cast<skydesk::CDlgSafeBox*>(m_views[kRowSafeBox].placeholder.get()) != nullptr)
    skydesk::CCloudSafeBoxMgr::Instance().SetBinding(nullptr);  // the session's engine goes with the window
  CComSkinDialog::OnDestroy();
}

void CTaveloDlg::MarkFirstShow() {
  m_bFirstShow = true;
  // A picture-backup start showed the window during the login already: no show is to come.
  if (IsWindowVisible(m_hWnd)) OnFirstShow();
}

// The session's first show: once the user sees the window with the engine idle, the copies
// a previous run left unfinished are offered (timer 2021).
void CTaveloDlg::OnFirstShow() {
  m_bFirstShow = false;
  if (m_pHost->FileServices() != nullptr) SetDialogTimer(kStartupChecksTimer, 1000);
}

void CTaveloDlg::ScheduleIntroTour() { SetDialogTimer(kIntroTimer, kIntroDelayMs); }

LRESULT CTaveloDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (m_pHost->RouteMessage(msg, wParam, lParam)) return 0;
  if (LRESULT r = 0; m_pGroups != nullptr && m_pGroups->OnMainMessage(msg, wParam, lParam, r)) return r;
  if (msg == WM_SHOWWINDOW && wParam != 0 && m_bFirstShow) OnFirstShow();
  switch (msg) {
    case WM_NCHITTEST:
      return HitTest(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
    case WM_GETMINMAXINFO: {
      auto* mm = reinterpret_cast<MINMAXINFO*>(lParam);
      RECT work{0, 0, 1920, 1080};
      SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
      mm->ptMinTrackSize = POINT{kMinWidth, kMinHeight};
      mm->ptMaxPosition = POINT{work.left - 3, work.top - 3};
      mm->ptMaxSize = POINT{work.right - work.left + 6, work.bottom - work.top + 6};
      return 0;
    }
    case WM_SIZE: {
      const LRESULT r = CComSkinDialog::HandleMessage(msg, wParam, lParam);
      if (LOWORD(lParam) != 0 && HIWORD(lParam) != 0 && GetRootLayout() != nullptr) OnSize(wParam);
      return r;
    }
    case WM_MOVE: {
      OnShowSecureUploadTip(false);
      // The application's tips keep their place over the window.
      POINT origin{0, 0};
      ClientToScreen(m_hWnd, &origin);
      m_pHost->MoveTipWindows(origin.x, origin.y);
      break;
    }
    case WM_SHOW_SECURE_UPLOAD_TIP:
      OnShowSecureUploadTip(wParam != 0);
      return 0;
    case WM_UPDATE_SECURE_UPLOAD:
      OnUpdateSecureUpload();
      return 0;
    case WM_SHOW_PS_RUN_TIP:
      ShowNextRunTip();
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_RESTORE) {
        PostMessageW(m_hWnd, WM_SHOW_MAIN_WINDOW, 0, 0);
        return 0;
      }
      break;
    case WM_CLOSE:
      OnCancel();
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        OnCancel();
        return 0;
      }
      if (wParam == VK_RETURN) return 0;
      break;
    case WM_SHOW_MAIN_WINDOW:
      ShowMainWindow(wParam != 0);
      return 0;
    case WM_MAIN_WINDOW_RAISED:
      SetDialogTimer(kFocusTimer, kFocusDelayMs);
      return 0;
    case WM_TOGGLE_LEFT_PANE:
      OnToggleLeftPane();
      return 0;
    case WM_SHOW_LOGIN_PANEL:
    case WM_SHOW_LOGIN_ERROR: {
      const auto error = msg == WM_SHOW_LOGIN_ERROR ? MainWindowText<WM_SHOW_LOGIN_ERROR>::Take(lParam) : nullptr;
      if (msg == WM_SHOW_LOGIN_ERROR && error == nullptr) return 0;  // not a failure this process handed over
      // Only the signed-out panel of a picture-backup start shows the login's state.
      if (m_bPictureBackupStart && !m_pHost->CanAct() && !m_pHost->IsLocked()) {
        SetControlVisible(kLoginTitle, false);
        SetControlText(kLoginError, error != nullptr ? error->text.c_str() : L"");
        LayoutUserPanel();
      }
      return 0;
    }
    case WM_HOTKEY:
      // The lock hot key locks a moment later, out of the key's own handling.
      if (static_cast<int>(wParam) == kLockHotKeyId) SetDialogTimer(kHotKeyLockTimer, kHotKeyLockDelayMs);
      return 0;
    case WM_TASK_STATUS:
      OnTaskStatus(wParam, lParam);
      return 0;
    case WM_SYNC_STATE:
      if (wParam != 0) m_pHost->ShowPowerOffDialog();
      return 0;
    case WM_USER_INFO_CHANGED:
      RefreshUserPanel();
      return 0;
    case netdisk::WM_REQUEST_REWARD_TASKS:  // the used space changed (CTaveloApp::NotifyStatusWindows)
      if (m_pNetDisk != nullptr && m_pNetDisk->GetHWND() != nullptr)
        PostMessageW(m_pNetDisk->GetHWND(), netdisk::WM_REQUEST_REWARD_TASKS, 0, 0);
      return 0;
    case WM_UPDATE_TOP_BUTTONS:
      RefreshUserPanel();
      StartLockServices();
      AskNoticeCount();
      AskAccountInfo();
      // The picture backup reminder, when this session may show it.
      if (m_pHost->NeedsPicturePrompt() && m_pHost->CanAct()) SetDialogTimer(kPictureTipTimer, kPictureTipFirstMs);
      if (m_pPictureBackup != nullptr) PostMessageW(m_pPictureBackup->GetHWND(), picbackup_ui::kMsgUpdateTopButtons, wParam, lParam);
      return 0;
    case WM_SHOW_NOTICE:  // also a click on a tip (WM_COMTIP_CLICKED)
      if (wParam == kPromotionClick) m_pHost->OpenPromotion();
      else OnShowNotice();
      return 0;
    case WM_NOTICE_COUNT:
      OnNoticeCount(lParam);
      return 0;
    case skydesk::WM_ACCOUNT_NICKNAME:
      OnNickNameReply();
      return 0;
    case skydesk::WM_ACCOUNT_NICKNAME_SET:
      OnNickNameSet();
      return 0;
    case WM_NICKNAME_CHANGED: {
      const auto nickname = MainWindowText<WM_NICKNAME_CHANGED>::Take(lParam);
      if (nickname != nullptr && !nickname->text.empty()) {
        ++m_nNickNameChanges;
        TakeNickName(nickname->text.c_str());
      }
      return 0;
    }
    case WM_SHOW_NOTICE_LINK:
      if (const auto text = MainWindowText<WM_SHOW_NOTICE_LINK>::Take(lParam)) {
        m_sNoticeLink = text->text;
        m_bNoticeIsPromotion = false;
      } else if (m_sNoticeLink.empty()) {
        // The application's promotion (ShowPromotion) posts no text: it keeps it.
        m_sNoticeLink = m_pHost->PromotionText();
        m_bNoticeIsPromotion = !m_sNoticeLink.empty();
      }
      OnShowNoticeLink();
      return 0;
    case WM_SHOW_SHARE_GROUP_TILE:
      if (m_pFunctions != nullptr) m_pFunctions->ShowShareGroup(true);
      return 0;
    case WM_PENDING_SHARE:
      OnPendingShare();
      return 0;
    case WM_SHOW_LOTTERY_STATE:
      SetLotteryTip(*this, LotteryButtonTip(static_cast<int>(lParam)));
      return 0;
    case extras::WM_SHOW_LOTTERY_RESULT:
      SetLotteryTip(*this, LotteryButtonTip(0));  // drawn for today
      if (m_pLottery != nullptr)
        m_pLottery->ShowResult(m_hCurrentView != nullptr ? m_hCurrentView : m_hWnd, wParam, lParam,
                               extras::LotteryLinks::FromConfig(m_pHost->Config()));
      return 0;
    case netdisk::WM_UPDATE_TASK_BUTTON:
      OnUpdateTaskButton(wParam != 0);
      return 0;
    case WM_DOWNLOAD_FINISHED: {
      // The copy window's report is this window's to free; finished files are announced on
      // the notice bar of the net-disk tab.
      const std::unique_ptr<DownloadFinishedInfo> info = PostedRecords<DownloadFinishedInfo>::Take(wParam);
      if (info != nullptr && info->paths != nullptr && info->paths[0] != L'\0') {
        m_bNoticePending = true;
        if (m_nCurrentKey == kTabNetDisk) ShowNoticeBar(L"下载任务已经完成，您可以直接双击图标打开。");
      }
      return 0;
    }
    case WM_SET_NOTICE_BAR: {
      // Shown only with a text this process handed over; hidden on any hide.
      const auto text = MainWindowText<WM_SET_NOTICE_BAR>::Take(lParam);
      if (wParam != 0 && text == nullptr) return 0;
      m_bNoticePending = wParam != 0;
      if (wParam != 0 && m_nCurrentKey == kTabNetDisk) ShowNoticeBar(text->text);
      else if (wParam == 0) HideNoticeBar();
      return 0;
    }
    case picbackup_ui::WM_SHOW_ALBUM_TAB: {
      // The picture backup's way to its pictures: the album tab, then the page's entry that
      // wParam names (1 all pictures, 2 own albums), refreshed when lParam asks for it.
      SendMessageW(m_hWnd, WM_SELECT_TAB, kTabPhoto, 1);
      const HWND album = m_pAlbumPane != nullptr ? m_pAlbumPane->GetHWND() : nullptr;
      if (album != nullptr && m_hCurrentView == album) PostMessageW(album, skydesk::kPaneShowEntryMessage, wParam, lParam);
      return 0;
    }
    case WM_SELECT_TAB: {
      const int id = static_cast<int>(wParam);
      if (id < kTabFirst || id > kTabLast || GetControl(id) == nullptr || IsButtonChecked(id)) return 0;
      SetButtonChecked(id, true);
      SelectTab(lParam != 0);
      if (id == kTabNetDisk) {
        if (IsViewRow(SelectedTreeRow()) || SelectedTreeRow() == 0) SelectTreeRow(kRowAllFiles);
        SelectTab(lParam != 0);
      }
      return 0;
    }
    case WM_UPDATE_TABS: {
      const int row = static_cast<int>(wParam);
      if (row < kRowAllFiles || row > kRowMyShares || RowOf(*this, row) == nullptr) return 0;
      const std::wstring place = TreeRowFolder(row);  // read before the views change
      SelectTreeRow(row);
      // A row of the net-disk column brings the net-disk tab with it.
      if (!IsButtonChecked(kTabNetDisk)) SetButtonChecked(kTabNetDisk, true);
      SelectTab(true);
      // Then the view opens the row's folder (after its own refresh, which it replaces).
      if (!place.empty() && m_nCurrentViewId == 1 && m_pNetDisk != nullptr) m_pNetDisk->ShowFolder(place);
      return 0;
    }
    case WM_UPDATE_MOBILE_TAB: {
      const bool wasCurrent = m_nCurrentKey == kTabMobile;
      LayoutTabs();
      if (wasCurrent && !GetControl(kTabMobile)->IsVisible()) {
        SetButtonChecked(kTabNetDisk, true);
        SelectTab(true);
      }
      return 0;
    }
    case WM_SHOW_TASK_LIST:
      ShowTaskListWindow(true);
      return 0;
    case WM_SHOW_AUTOBACKUP_TAB:
      // The automatic backup lives beside the extra functions (whose panel, already shown,
      // stays: selected again it would turn to the shared albums).
      if (m_nCurrentKey != kTabFunctions || m_nCurrentViewId != 7) {
        SetButtonChecked(kTabFunctions, true);
        SelectTab(true);
      }
      m_pHost->ShowAutoBackup(m_hWnd);
      return 0;
    case WM_SHOW_TIP: {
      const std::unique_ptr<TipRecord> tip = PostedRecords<TipRecord>::Take(wParam);
      if (tip == nullptr) return 0;
      // A text without its end is shown up to the field's end.
      std::wstring text, caption;
      if (!FieldText(tip->text, std::size(tip->text), text))
        text.assign(tip->text, tip->text + std::size(tip->text));
      if (!FieldText(tip->caption, std::size(tip->caption), caption) || caption.empty()) caption = kProductName;
      const int result = m_pHost->ShowMessage(m_hWnd, text, caption, static_cast<UINT>(tip->style));
      if (m_hCurrentView != nullptr && IsWindow(m_hCurrentView)) SetFocus(m_hCurrentView);
      return result;
    }
    case WM_SHOW_ABOUT:
      m_pHost->ShowAbout(m_hWnd);
      return 0;
    case WM_SHOW_SETTINGS:
      if (m_pHost->CanAct() && m_pHost->SettingsAvailable()) m_pHost->ShowSettings(m_hWnd);
      return 0;
    case WM_CHECK_UPDATE:
      RunUpdateCheck(m_hWnd);
      return 0;
    case extras::WM_SHOW_DUPLICATE_CHECK:
      if (ZErozeimpl* binding = m_pHost->Binding()) {
        extras::DuplicateAppLinks links;
        links.showInNetDisk = [this](const std::wstring& localPath) { return ShowInNetDisk(localPath); };
        links.showMainWindow = [this] { ShowMainWindow(false); };
        links.recordStat = [this](int event) { m_pHost->RecordStatEvent(event); };
        extras::OnShowDuplicateCheck(m_hWnd, *binding, m_pHost->Config(), [this](HWND owner, const std::wstring& text,
                                     const std::wstring& caption, UINT style) { return m_pHost->ShowMessage(owner, text, caption, style); },
                                     links);
      }
      return 0;
    case WM_LOGOUT_REQUEST:
      if (wParam != 0) {
        m_pHost->Config().SetAutoLogin(0);
        m_pHost->Config().SetPassword2(L"");
      }
      m_pHost->SwitchAccount();
      return 0;
    case WM_ENGINE_NOTICE:
      if (lParam == skydesk::SAFEBOX_ERR_KEY_INVALID) {  // the safe key is no longer valid: the safe box locks
        if (auto* safeBox = dynamic_cast<skydesk::CDlgSafeBox*>(m_views[kRowSafeBox].placeholder.get())) safeBox->RequestLock();
        return 0;
      }
      MessageBox(L"文件已不存在，请刷新", kProductName, MB_OK | MB_ICONINFORMATION);
      return 0;
    case WM_PLAY_URL_READY:
      OnPlayUrlReady(wParam);
      return 0;
    case WM_PLAYER_FORWARD:
      OnPlayerForward();
      return 0;
    case WM_MAIN_NOP_1007:
    case WM_MAIN_NOP_1012:
    case WM_FIRST_SHOWN:
      return 0;
    default:
      break;
  }
  return CComSkinDialog::HandleMessage(msg, wParam, lParam);
}

}  // namespace desk
