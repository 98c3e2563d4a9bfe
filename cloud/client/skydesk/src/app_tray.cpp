// CTaveloApp: the tray icon, its balloons, states, menus and clicks.
#include "skydesk/app.h"

#include <mutex>

#include "commands/cloud_cmd.h"
#include "skydesk/dlg_suspension.h"
#include "skydesk/hand_over.h"
#include "sharing/share_link_dialog.h"
#include "skydesk/main_dlg.h"
#include "ui/skin_manager.h"
#include "app_common.h"

namespace desk {

using namespace app_detail;

// ---- the tray icon -----------------------------------------------------------------------

namespace {
// The program's icon drawn from the skin's picture; null when no skin is set or it has none.
HICON MakeProgramIcon() {
  CSkinManager* skin = CComSkinDialog::Skin();
  TUIImageInfo image;
  if (skin == nullptr || !skin->GetImage(L"Tavelo.png", image) || image.pImage == nullptr) return nullptr;
  constexpr int kSide = 32;
  Gdiplus::Bitmap canvas(kSide, kSide, Gdiplus::PixelFormat32bppARGB);
  {
    std::unique_ptr<Gdiplus::Graphics> graphics(Gdiplus::Graphics::FromImage(&canvas));
    graphics->DrawImage(image.pImage, 0, 0, kSide, kSide);
  }
  HBITMAP color = nullptr;
  if (canvas.GetHBITMAP(Gdiplus::Color(0, 0, 0, 0), &color) != Gdiplus::Ok || color == nullptr) return nullptr;
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = color;
  info.hbmMask = color;
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(color);
  return icon;
}

// The tray's picture: the program's icon in the skin, made once it can be; the system's
// plain one while no skin has it. A tray made before the skin was loaded (a session that
// ended early) must not leave the next session's tray with the plain one.
HICON ProgramIcon() {
  static std::mutex lock;
  static HICON made = nullptr;
  std::lock_guard<std::mutex> hold(lock);
  if (made == nullptr) made = MakeProgramIcon();
  return made != nullptr ? made : LoadIconW(nullptr, IDI_APPLICATION);
}
}  // namespace

bool CTaveloApp::CreateTrayIcon() {
  if (tray_ != nullptr) return true;
  tray_ = std::make_unique<CTrayIcon>();
  HICON icon = ProgramIcon();
  // States 1 to 8 are the transfer states' (shown by the main window's status).
  const std::wstring name = kProductName;
  for (int state = 0; state < kTrayLocked; ++state) {
    const bool frame = state >= kTrayTransferFirst && state <= kTrayTransferLast;
    tray_->AddState(icon, frame ? name + L" - 正在传输" : state == kTrayPaused ? name + L" - 暂停传输" : name, frame);
  }
  tray_->AddState(icon, name + L" - 已锁定", false);
  tray_->SetMouseHandler(this);
  if (!tray_->Create(kProductName)) {
    tray_.reset();
    return false;
  }
  // The application decides which balloons answer a click (ShowTrayTip's clickable).
  tray_->SetReportBalloonClicks(true);
  trayWindow_.store(tray_->Window());
  // The finished transfers' balloons of the status broadcast (the binding's worker), while
  // the user wants them; its failures' always: a failure the user never hears of is lost work.
  status_.SetBalloonSink(
      [this](const std::wstring& text, bool failure) {
        if (failure || config_.GetShowTipOnSynced() != 0) ShowTrayTip(text, true, true);
      },
      [this] { return engine_.GetSyncStatus(0).U32(SyncStatusRecord::kLastPassMoved) != 0; });
  return true;
}

void CTaveloApp::ShowTrayTip(const std::wstring& text, bool immediate, bool clickable, const std::wstring& cloudFolder) {
  const HWND tray = trayWindow_.load();
  if (quit_.load() != 0 || IsLocked() || tray == nullptr || text.empty()) return;
  // What a click answers is set with the posting, so that it stays the last balloon's.
  std::lock_guard<std::mutex> hold(balloonLock_);
  balloonClickable_ = clickable;
  balloonFolder_ = clickable ? cloudFolder : std::wstring();
  const WPARAM tip = HandTrayTip(win::WideToUtf8(text));
  if (!PostMessageW(tray, WM_TRAY_TIP, tip, immediate ? 1 : 0)) PostedRecords<TrayTipText>::Take(tip);
}

std::wstring CTaveloApp::BalloonFolder() {
  std::lock_guard<std::mutex> hold(balloonLock_);
  return balloonFolder_;
}

namespace {
// OpenCloudPath's application: the binding's mirror root and the session's main window.
class MainWindowCloudPathHost : public skydesk::ICloudPathHost {
 public:
  MainWindowCloudPathHost(ZErozeimpl& engine, CTaveloDlg& window) : engine_(engine), window_(window) {}
  std::wstring DiskRoot() override { return engine_.GetDiskRoot(); }
  void ShowMainWindow() override { window_.ShowMainWindow(); }
  bool OpenCloudFolder(const std::wstring& localPath) override { return window_.OpenNetDiskFolder(localPath); }

 private:
  ZErozeimpl& engine_;
  CTaveloDlg& window_;
};
}  // namespace

void CTaveloApp::OnTrayBalloonClicked() {
  {
    std::lock_guard<std::mutex> hold(balloonLock_);
    if (!balloonClickable_) return;
  }
  if (mainWindow_ == nullptr) return;
  PostMessageW(mainWindow_->GetHWND(), WM_SHOW_MAIN_WINDOW, 0, 0);
  if (engine_.GetSyncStatus(0).U32(SyncStatusRecord::kDisplayStatus) != 5) return;
  // Nothing left to transfer: the balloon's cloud folder, or else what was transferred in
  // the transfer list.
  std::wstring folder;
  {
    std::lock_guard<std::mutex> hold(balloonLock_);
    folder.swap(balloonFolder_);
  }
  if (folder.empty()) {
    mainWindow_->ShowTaskListWindow(true);
    return;
  }
  MainWindowCloudPathHost host(engine_, *mainWindow_);
  if (!skydesk::OpenCloudPath(folder, host)) WriteLog(L"app", L"balloon folder not opened");
}

void CTaveloApp::SetTrayIconState(int state) {
  if (tray_ == nullptr) return;
  tray_->SetState(IsLocked() ? kTrayLocked : state);
}

void CTaveloApp::OnTransferActivity() {
  transfersActive_ = true;
  // The locked client shows its locked state only; the animation waits for the unlock.
  if (tray_ != nullptr && !IsLocked()) tray_->StartAnimation(kTrayAnimationMs);
  const ULONGLONG now = GetTickCount64();
  if (!awakeHeld_ || now - awakeRenewedAt_ >= kTransferAwakeRenewMs) {
    SetPreventSleep(L"CTaveloDlg", false, false);
    awakeHeld_ = true;
    awakeRenewedAt_ = now;
  }
}

void CTaveloApp::OnTransferIdle() {
  transfersActive_ = false;
  if (tray_ != nullptr) {
    tray_->StopAnimation();
    SetTrayIconState(IsSyncRunning() ? kTrayNormal : kTrayPaused);
  }
  if (awakeHeld_) SetPreventSleep(L"CTaveloDlg", true, false);
  awakeHeld_ = false;
}

void CTaveloApp::DestroyTrayIcon() {
  if (tray_ == nullptr) return;
  status_.SetBalloonSink(nullptr, nullptr);
  trayWindow_.store(nullptr);
  tray_->StopAnimation();
  tray_->SetMouseHandler(nullptr);
  tray_->Destroy();
  tray_.reset();
}

void CTaveloApp::RunTrayCommand(UINT command) {
  switch (command) {
    case kTrayLock:
      if (IsLocked()) {
        if (lockScreen_ != nullptr) lockScreen_->ShowLock(true);
      } else {
        Lock(true);
      }
      break;
    case kTraySwitchAccount:
      if (CanAct()) RequestSwitchAccount(nullptr);
      break;
    case kTrayQuit:
      RequestExit(nullptr);
      break;
    default:
      break;
  }
}

void CTaveloApp::OnTrayRButtonUp() {
  if (tray_ == nullptr) return;
  // The session's floating window has the client's menus (the power-off after the
  // transfers among them); before it exists a short menu of the tray's own commands.
  if (floating_ != nullptr && IsWindow(floating_->GetHWND())) {
    SendClickStat(L"control", 10, 3);
    SetForegroundWindow(floating_->GetHWND());
    floating_->OpenContextMenu();
    return;
  }
  HMENU menu = CreatePopupMenu();
  if (IsLocked()) {
    AppendMenuW(menu, MF_STRING, kTrayLock, GetLockMenuText().c_str());
  } else if (CanAct()) {
    if (CanLock()) AppendMenuW(menu, MF_STRING, kTrayLock, GetLockMenuText().c_str());
    AppendMenuW(menu, MF_STRING, kTraySwitchAccount, L"切换帐号");
  }
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kTrayQuit, L"退出");
  POINT at{};
  GetCursorPos(&at);
  SetForegroundWindow(tray_->Window());
  const UINT picked = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, tray_->Window(), nullptr));
  DestroyMenu(menu);
  RunTrayCommand(picked);
}

void CTaveloApp::OnTrayLButtonDown() {
  if (mainWindow_ != nullptr) PostMessageW(mainWindow_->GetHWND(), WM_SHOW_MAIN_WINDOW, 0, 0);
}

void CTaveloApp::OnTrayDoubleClick() {
  if (IsLocked()) {
    if (lockScreen_ != nullptr) lockScreen_->ShowLock(true);
  } else if (!RaiseLoginWindow() && sessionWindow_ != nullptr) {
    PostMessageW(sessionWindow_, WM_SHOW_MAIN_WINDOW, 0, 0);
  }
}

}  // namespace desk
