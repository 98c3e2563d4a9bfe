// Tray icons over QSystemTrayIcon; without a system tray (headless) the icon's state is
// kept and clicks can still be delivered.
#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <cwchar>

#include "win/tray.h"
#include "window_internal.h"

namespace {

struct TrayIcon {
  UINT callback = 0;
  std::wstring tip;
  QPointer<QSystemTrayIcon> qt;
};

std::mutex g_trayMu;
std::map<std::pair<HWND, UINT>, TrayIcon>& Icons() {
  static auto* m = new std::map<std::pair<HWND, UINT>, TrayIcon>();
  return *m;
}

std::wstring Bounded(const WCHAR* text, size_t cap) { return std::wstring(text, wcsnlen(text, cap)); }

// A click on the icon happens where the pointer is, over the notification area, which is
// another program's window: this process saw no move there, so its last pointer position
// is wherever the pointer last crossed one of its own windows. The pointer's place is asked
// of the display, so that GetCursorPos, and a menu opened at it, is at the icon.
void NotePointerAtIcon() {
  win::wnd::RunOnGui([] { win::wnd::SetLastCursorPos(QCursor::pos()); });
}

void Deliver(HWND hwnd, UINT id, UINT mouse) {
  UINT callback = 0;
  {
    std::lock_guard<std::mutex> lock(g_trayMu);
    auto it = Icons().find({hwnd, id});
    if (it == Icons().end()) return;
    callback = it->second.callback;
  }
  if (callback != 0) PostMessageW(hwnd, callback, id, mouse);
}

}  // namespace

BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data) {
  if (data == nullptr || !IsWindow(data->hWnd)) return FALSE;
  const auto key = std::make_pair(data->hWnd, data->uID);
  std::unique_lock<std::mutex> lock(g_trayMu);
  auto it = Icons().find(key);
  switch (message) {
    case NIM_ADD:
      if (it != Icons().end()) return FALSE;
      it = Icons().emplace(key, TrayIcon{}).first;
      [[fallthrough]];
    case NIM_MODIFY: {
      if (it == Icons().end()) return FALSE;
      TrayIcon& t = it->second;
      if (data->uFlags & NIF_MESSAGE) t.callback = data->uCallbackMessage;
      if (data->uFlags & NIF_TIP) t.tip = Bounded(data->szTip, 128);
      const std::wstring tip = t.tip;
      HICON icon = (data->uFlags & NIF_ICON) ? data->hIcon : nullptr;
      const bool info = (data->uFlags & NIF_INFO) != 0;
      const std::wstring infoText = Bounded(data->szInfo, 256), infoTitle = Bounded(data->szInfoTitle, 64);
      lock.unlock();
      win::wnd::RunOnGui([key, tip, icon, info, infoText, infoTitle] {
        if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
        std::lock_guard<std::mutex> guard(g_trayMu);
        auto found = Icons().find(key);
        if (found == Icons().end()) return;
        TrayIcon& t = found->second;
        if (!t.qt) {
          t.qt = new QSystemTrayIcon();
          QObject::connect(t.qt, &QSystemTrayIcon::activated, [key](QSystemTrayIcon::ActivationReason r) {
            NotePointerAtIcon();
            if (r == QSystemTrayIcon::Context) {
              Deliver(key.first, key.second, WM_RBUTTONUP);
            } else if (r == QSystemTrayIcon::DoubleClick) {
              Deliver(key.first, key.second, WM_LBUTTONDBLCLK);
            } else {
              Deliver(key.first, key.second, WM_LBUTTONDOWN);
              Deliver(key.first, key.second, WM_LBUTTONUP);
            }
          });
          QObject::connect(t.qt, &QSystemTrayIcon::messageClicked,
                           [key] { Deliver(key.first, key.second, NIN_BALLOONUSERCLICK); });
          t.qt->show();
        }
        t.qt->setToolTip(QString::fromStdWString(tip));
        if (icon != nullptr) t.qt->setIcon(QIcon(QPixmap::fromImage(win::wnd::IconImage(icon))));
        if (info) t.qt->showMessage(QString::fromStdWString(infoTitle), QString::fromStdWString(infoText));
      });
      return TRUE;
    }
    case NIM_DELETE: {
      if (it == Icons().end()) return FALSE;
      QPointer<QSystemTrayIcon> qt = it->second.qt;
      Icons().erase(it);
      lock.unlock();
      win::wnd::RunOnGui([qt] { delete qt.data(); });
      return TRUE;
    }
    case NIM_SETVERSION:
      return it != Icons().end() ? TRUE : FALSE;
    default:
      return FALSE;
  }
}

namespace win {

bool TrayIconExists(HWND hwnd, UINT id) {
  std::lock_guard<std::mutex> lock(g_trayMu);
  return Icons().count({hwnd, id}) != 0;
}

std::wstring TrayIconTip(HWND hwnd, UINT id) {
  std::lock_guard<std::mutex> lock(g_trayMu);
  auto it = Icons().find({hwnd, id});
  return it == Icons().end() ? std::wstring() : it->second.tip;
}

void ClickTrayIcon(HWND hwnd, UINT id, UINT mouseMessage) {
  NotePointerAtIcon();
  Deliver(hwnd, id, mouseMessage);
}

}  // namespace win
