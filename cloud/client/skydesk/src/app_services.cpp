// CTaveloApp: the services the main window and the views call — the service's client
// configuration and its promotion, the status windows' notices, the forwards to the
// main window and the net-disk view, the shared font and the space picture.
#include <cwchar>

#include "foundation/posted_records.h"
#include "groups/group_manager.h"
#include "lists/simple_list.h"
#include "dialogs/com_skin_dialog.h"
#include "extras/extras_entry.h"
#include "netdisk/dlg_netdisk.h"
#include "netdisk/reward_pane.h"
#include "skydesk/app.h"
#include "skydesk/dlg_ps_run_tips.h"
#include "skydesk/main_dlg.h"
#include "skydesk/session_backup.h"
#include "skydesk/space_picture.h"
#include "ui/skin_manager.h"
#include "ui/ui_theme.h"
#include "viewer/ff_player.h"
#include "win/file.h"
#include "win/folders.h"
#include "win/shell.h"
#include "win/text.h"

namespace desk {

namespace {

// An account of this much space or more has the "1T" offer already.
constexpr uint64_t kOneTebibyte = 1099511627776ull;

HWND LiveWindow(HWND window) { return window != nullptr && IsWindow(window) ? window : nullptr; }

}  // namespace

bool CTaveloApp::StartIntroTour() { return introLauncher_ ? introLauncher_() : StartIntroProgram(win::ProgramDir()); }

bool CTaveloApp::StartIntroProgram(const std::wstring& folder, HANDLE* process) {
  if (process != nullptr) *process = nullptr;
  const std::wstring program = folder + L"/skyintro";
  // Only the maker's own tour runs (its signature is checked first): a file put in its place
  // is left alone.
  if (!PathFileExistsW(program.c_str())) return false;
  return StartProgramVerified(nullptr, program.c_str(), nullptr, folder.c_str(), SW_SHOWNORMAL, process) != nullptr;
}

bool CTaveloApp::RequestClientConfig() {
  skydesk::CCloudCmdGroup& groups = skydesk::CCloudCmdGroup::Instance();
  groups.SetAdvertSink([this](const std::wstring& url, const std::wstring& text, const std::wstring& version) {
    OnClientConfig(url, text, version);
  });
  // The reply comes back to the session window, whether or not a group view owns the
  // manager by then.
  return sessionWindow_ != nullptr && groups.RequestConfig(sessionWindow_) != 0;
}

void CTaveloApp::OnClientConfig(const std::wstring& url, const std::wstring& text, const std::wstring& version) {
  state_.SetOfferedVersion(version);
  ShowPromotion(url, text);
}

void CTaveloApp::ShowPromotion(const std::wstring& url, const std::wstring& text) {
  {
    std::lock_guard<std::mutex> hold(promotionLock_);
    adUrl_ = url;
    adDesc_ = text;
  }
  if (text.empty() || text == config_.GetString(L"LastClickText").GetString()) return;
  if (text.find(L"1T") != std::wstring::npos &&
      engine_.GetSyncStatus(0).U64(SyncStatusRecord::kTotalSpace) >= kOneTebibyte) {
    // The account has the space the offer promises: counted as seen.
    config_.SetString(L"LastClickText", text.c_str());
    return;
  }
  if (mainWindow_ != nullptr)
    if (HWND main = LiveWindow(mainWindow_->GetHWND())) PostMessageW(main, WM_SHOW_NOTICE_LINK, 0, 0);
}

std::wstring CTaveloApp::PromotionText() const {
  std::lock_guard<std::mutex> hold(promotionLock_);
  return adDesc_;
}

std::wstring CTaveloApp::PromotionUrl() const {
  std::lock_guard<std::mutex> hold(promotionLock_);
  return adUrl_;
}

bool CTaveloApp::OpenPromotion() {
  const std::wstring text = PromotionText(), url = PromotionUrl();
  if (!text.empty()) config_.SetString(L"LastClickText", text.c_str());
  // Only a web address goes to the browser: any other text could start a program.
  if (!IsWebLink(url)) return false;
  OpenInBrowser(url);
  return true;
}

void CTaveloApp::NotifyStatusWindows() {
  if (!CanAct()) return;
  status_.PostToAll(netdisk::WM_REQUEST_REWARD_TASKS, 0, 0);
}

bool CTaveloApp::ShowRootInView() {
  if (mainWindow_ == nullptr || mainWindow_->NetDiskView() == nullptr) return false;
  const HWND view = LiveWindow(mainWindow_->NetDiskView()->GetHWND());
  if (view == nullptr) return false;
  // The folder goes as a record of this process (a number, never a pointer), with 9999
  // rows as a first listing.
  auto record = std::make_unique<UpdateEndedFolder>();
  record->folder = engine_.GetDiskRoot();
  const std::uintptr_t id = PostedRecords<UpdateEndedFolder>::Hand(std::move(record));
  if (PostMessageW(view, WM_NETDISK_UPDATE_ENDED, id, kRootShownUpdate)) return true;
  PostedRecords<UpdateEndedFolder>::Take(id);
  return false;
}

bool CTaveloApp::RequestRewardPanel() {
  const HWND main = mainWindow_ != nullptr ? LiveWindow(mainWindow_->GetHWND()) : nullptr;
  return main != nullptr && PostMessageW(main, extras::WM_SHOW_DUPLICATE_CHECK, 0, 0);
}

bool CTaveloApp::RequestMobileTabUpdate() {
  const HWND main = mainWindow_ != nullptr ? LiveWindow(mainWindow_->GetHWND()) : nullptr;
  return main != nullptr && PostMessageW(main, WM_UPDATE_MOBILE_TAB, 0, 0);
}

void CTaveloApp::RefreshNetDiskConfig() {
  if (mainWindow_ != nullptr) mainWindow_->RefreshCurrentView();
}

const std::wstring& CTaveloApp::GetFontFaceName() {
  if (fontFace_.empty()) fontFace_ = GetDefaultFontFace().GetData();
  return fontFace_;
}

HFONT CTaveloApp::GetDefaultFont() {
  if (defaultFont_ == nullptr) {
    LOGFONTW font{};
    font.lfHeight = -12;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(font.lfFaceName, GetFontFaceName().c_str(), LF_FACESIZE - 1);
    defaultFont_ = CreateFontIndirectW(&font);
  }
  return defaultFont_;
}

void CTaveloApp::InstallListHooks() {
  if (listHooksInstalled_) return;
  // The lists and their rename edit take the shared font and its face, and count what the
  // user does in them (click reports and usage events) through the session's engine.
  ListHooks hooks;
  hooks.defaultFont = [this] { return GetDefaultFont(); };
  hooks.fontFaceName = [this] { return CString(GetFontFaceName().c_str()); };
  hooks.sendStat = [this](const char* line) {
    if (line != nullptr) engine_.SendStat(win::Utf8ToWide(line));
  };
  hooks.recordStatEvent = [this](int id) { backup_->RecordStatEvent(id); };
  SetListHooks(std::move(hooks));
  listHooksInstalled_ = true;
}

void CTaveloApp::RemoveListHooks() {
  if (!listHooksInstalled_) return;
  SetListHooks({});
  listHooksInstalled_ = false;
}

HBITMAP CTaveloApp::RenderSpaceText() {
  TUIImageInfo strip;
  CSkinManager* skin = CComSkinDialog::Skin();  // the windows' skin
  if (skin == nullptr || !skin->GetImage(L"size.png", strip) || strip.pImage == nullptr) return nullptr;
  auto* bitmap = dynamic_cast<Gdiplus::Bitmap*>(strip.pImage);
  if (bitmap == nullptr) return nullptr;
  const SyncStatusRecord status = engine_.GetSyncStatus(0);
  return RenderSpaceStrip(*bitmap, FormatSpaceText(status.U64(SyncStatusRecord::kUsedSpace),
                                                   status.U64(SyncStatusRecord::kTotalSpace)));
}

}  // namespace desk
