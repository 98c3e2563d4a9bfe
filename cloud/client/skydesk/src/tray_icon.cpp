// The notification-area icon and its hidden window.
#include "skydesk/tray_icon.h"

#include <cstdlib>

#include "foundation/posted_records.h"
#include "owned_window.h"
#include "skydesk/hand_over.h"
#include "win/text.h"
#include "win/tray.h"

namespace desk {

WPARAM HandTrayTip(std::string utf8) {
  return static_cast<WPARAM>(PostedRecords<TrayTipText>::Hand(std::make_unique<TrayTipText>(TrayTipText{std::move(utf8)})));
}
namespace {

// Every state is given to the notification area under the same id.
constexpr UINT kTrayId = kTrayIconStateId;
constexpr UINT WM_TRAY_NOTIFY = WM_USER + 1009;  // the icon's mouse messages
constexpr UINT_PTR kFlushTimer = 3;
constexpr UINT_PTR kAnimationTimer = 4;
constexpr UINT kFlushMs = 1000;

void CopyText(WCHAR* to, size_t capacity, const std::wstring& text) {
  const size_t n = std::min(text.size(), capacity - 1);
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), to);
  to[n] = 0;
}

}  // namespace

CTrayIcon::~CTrayIcon() { Destroy(); }

bool CTrayIcon::Create(const std::wstring& productName) {
  if (window_ != nullptr) return true;
  product_ = productName;
  window_ = CreateOwnedWindow(kTrayWindowClass, &CTrayIcon::Proc, this, nullptr);
  if (window_ == nullptr) return false;
  if (states_.empty()) AddState(LoadIconW(nullptr, IDI_APPLICATION), productName, false);
  state_ = 0;
  Show();
  return true;
}

void CTrayIcon::Destroy() {
  if (window_ == nullptr) return;
  Hide();
  KillTimer(window_, kFlushTimer);
  KillTimer(window_, kAnimationTimer);
  MSG tip{};  // tips still queued are not shown
  while (PeekMessageW(&tip, window_, WM_TRAY_TIP, WM_TRAY_TIP, PM_REMOVE)) PostedRecords<TrayTipText>::Take(tip.wParam);
  DestroyOwnedWindow(window_);
  queued_.clear();
}

int CTrayIcon::AddState(HICON icon, const std::wstring& tip, bool animated) {
  return AddTrayIconState(states_, icon, tip, animated);
}

// Adds the icon again or renews it whole: the current state with the mouse messages.
void CTrayIcon::Apply(DWORD operation) {
  if (window_ == nullptr || states_.empty()) return;
  NOTIFYICONDATAW data = TrayIconStateData(window_, states_[static_cast<size_t>(state_)]);
  data.uFlags |= NIF_MESSAGE;
  data.uCallbackMessage = WM_TRAY_NOTIFY;
  Shell_NotifyIconW(operation, &data);
}

bool CTrayIcon::SetState(int index) {
  if (index < 0 || index >= static_cast<int>(states_.size())) return false;
  state_ = index;
  if (shown_ && window_ != nullptr) SelectTrayIconState(window_, states_[static_cast<size_t>(index)]);
  return true;
}

void CTrayIcon::StartAnimation(UINT periodMs) {
  if (window_ != nullptr) SetTimer(window_, kAnimationTimer, periodMs, nullptr);
}

void CTrayIcon::StopAnimation() {
  if (window_ != nullptr) KillTimer(window_, kAnimationTimer);
}

void CTrayIcon::Show() {
  if (window_ == nullptr) return;
  // The icon is added again when it went away (a restarted notification area).
  if (!win::TrayIconExists(window_, kTrayId)) Apply(NIM_ADD);
  else Apply(NIM_MODIFY);
  shown_ = true;
}

void CTrayIcon::Hide() {
  if (window_ == nullptr || !shown_) return;
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window_;
  data.uID = kTrayId;
  Shell_NotifyIconW(NIM_DELETE, &data);
  shown_ = false;
}

void CTrayIcon::ShowBalloon(const std::wstring& text) {
  balloons_.push_back(text);
  if (window_ == nullptr || !shown_) return;
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window_;
  data.uID = kTrayId;
  data.uFlags = NIF_INFO;
  data.dwInfoFlags = NIIF_INFO;
  CopyText(data.szInfo, 256, text);
  CopyText(data.szInfoTitle, 64, product_);
  Shell_NotifyIconW(NIM_MODIFY, &data);
  balloonPending_ = true;
}

LRESULT CTrayIcon::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = OwnerOf<CTrayIcon>(hwnd);
  if (self == nullptr) return DefWindowProcW(hwnd, msg, wParam, lParam);
  return self->Handle(msg, wParam, lParam);
}

LRESULT CTrayIcon::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_TRAY_NOTIFY:
      if (handler_ == nullptr) return 0;
      switch (static_cast<UINT>(lParam)) {
        case WM_LBUTTONDOWN: handler_->OnTrayLButtonDown(); break;
        case WM_RBUTTONUP: handler_->OnTrayRButtonUp(); break;
        case WM_LBUTTONDBLCLK: handler_->OnTrayDoubleClick(); break;
        case WM_MOUSEMOVE: handler_->OnTrayMouseMove(); break;
        case NIN_BALLOONUSERCLICK:
          if (balloonPending_ && reportBalloon_) handler_->OnTrayBalloonClicked();
          balloonPending_ = false;
          break;
        default: break;
      }
      return 0;
    case WM_CLOSE:
      if (handler_ != nullptr) handler_->OnTrayClose();
      return 0;
    case WM_TRAY_TIP: {
      const std::unique_ptr<TrayTipText> tip = PostedRecords<TrayTipText>::Take(wParam);
      const std::wstring text = tip != nullptr ? win::Utf8ToWide(tip->utf8) : std::wstring();
      if (text.empty()) return 0;
      if (lParam != 0) {
        queued_.clear();
        KillTimer(window_, kFlushTimer);
        ShowBalloon(text);
      } else {
        queued_.push_back(text);
        SetTimer(window_, kFlushTimer, kFlushMs, nullptr);
      }
      return 0;
    }
    case WM_TIMER:
      if (wParam == kAnimationTimer) {
        const int next = NextAnimatedTrayIconState(states_, state_);
        if (next >= 0) SetState(next);
      } else if (wParam == kFlushTimer) {
        KillTimer(window_, kFlushTimer);
        std::wstring joined;
        for (const std::wstring& line : queued_) joined += (joined.empty() ? L"" : L"\n") + line;
        queued_.clear();
        if (!joined.empty()) ShowBalloon(joined);
      }
      return 0;
    default:
      return DefWindowProcW(window_, msg, wParam, lParam);
  }
}

}  // namespace desk
