#include "backup/message_window.h"

#include <map>
#include <memory>
#include <mutex>

#include "foundation/posted_records.h"
#include "win/module.h"

namespace backup {

namespace {

// The strings handed out with messages, a table of their own: a number handed for another
// kind of record is never taken for one.
struct OwnString {
  std::wstring text;
};
using OwnStrings = PostedRecords<OwnString>;

}  // namespace

WPARAM MakeOwnString(const std::wstring& text) {
  return static_cast<WPARAM>(OwnStrings::Hand(std::make_unique<OwnString>(OwnString{text})));
}

bool TakeOwnString(WPARAM wParam, std::wstring& text) {
  std::unique_ptr<OwnString> owned = OwnStrings::Take(static_cast<std::uintptr_t>(wParam));
  if (owned == nullptr) return false;
  text = std::move(owned->text);
  return true;
}

size_t ReleaseQueuedOwnStrings(HWND window) {
  if (window == nullptr) return 0;  // a null filter would take other windows' messages
  size_t freed = 0;
  MSG queued{};
  std::wstring unused;
  while (PeekMessageW(&queued, window, 0, 0, PM_REMOVE)) {
    if (TakeOwnString(queued.wParam, unused)) ++freed;
    if (TakeOwnString(static_cast<WPARAM>(queued.lParam), unused)) ++freed;
  }
  return freed;
}

bool PostOwnString(HWND hwnd, UINT message, const std::wstring& text, LPARAM lParam) {
  if (!hwnd) return false;
  const WPARAM w = MakeOwnString(text);
  if (PostMessageW(hwnd, message, w, lParam)) return true;
  std::wstring unused;
  TakeOwnString(w, unused);
  return false;
}

namespace {
std::mutex windowsLock;
std::map<HWND, std::wstring>& Windows() {
  static std::map<HWND, std::wstring> windows;
  return windows;
}
}  // namespace

HWND FindMessageWindow(const wchar_t* caption) {
  if (!caption) return nullptr;
  std::lock_guard<std::mutex> hold(windowsLock);
  for (auto it = Windows().rbegin(); it != Windows().rend(); ++it)
    if (it->second == caption && IsWindow(it->first)) return it->first;
  return nullptr;
}

CMessageWindow::~CMessageWindow() { Destroy(); }

LRESULT CMessageWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd_, message, wParam, lParam);
}

LRESULT CMessageWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<CMessageWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self) return self->HandleMessage(message, wParam, lParam);
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool CMessageWindow::Create(const std::wstring& caption) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  wchar_t className[64];
  swprintf(className, 64, L"ui_msgwnd_%lld", static_cast<long long>(reinterpret_cast<intptr_t>(instance)));
  WNDCLASSEXW wc{};
  wc.cbSize = 48;
  wc.hInstance = instance;
  wc.lpfnWndProc = &CMessageWindow::WindowProc;
  wc.lpszClassName = className;
  RegisterClassExW(&wc);  // the second and later registrations fail; the class is there
  hwnd_ = CreateWindowExW(0, className, caption.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
  if (!hwnd_) return false;
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  std::lock_guard<std::mutex> hold(windowsLock);
  Windows()[hwnd_] = caption;
  return true;
}

void CMessageWindow::Destroy() {
  if (hwnd_) {
    {
      std::lock_guard<std::mutex> hold(windowsLock);
      Windows().erase(hwnd_);
    }
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    ReleaseQueuedOwnStrings(hwnd_);  // no longer found: nothing is posted after this
    DestroyWindow(hwnd_);
  }
  hwnd_ = nullptr;
}

}  // namespace backup
