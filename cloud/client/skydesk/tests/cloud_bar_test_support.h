// The file manager's side of the cloud bar for tests: a bar window that keeps what skydesk
// sends it, the request it makes for a strip, and the picture a strip's head label shows.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "skydesk/cloud_bar.h"
#include "skydesk/command_line.h"
#include "ui/label.h"
#include "ui_test_support.h"

namespace desk::barstest {

// A bar of the file manager: a window of the bars' class that keeps what skydesk sends.
class FakeBar : public CWindowWnd {
 public:
  LPCWSTR GetWindowClassName() const override { return kExplorerBarClass; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_COPYDATA) {
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      codes.push_back(data->dwData);
      if (data->dwData == ZIZUDODU_CMD_DIALOG_CREATED && data->cbData == sizeof created)
        std::memcpy(&created, data->lpData, sizeof created);
      if (data->dwData == ZIZUDODU_CMD_BAR_STATE && data->cbData == sizeof state)
        std::memcpy(&state, data->lpData, sizeof state);
      if (data->dwData == ZIZUDODU_CMD_RELOAD_ACCOUNT && data->cbData == sizeof reload)
        std::memcpy(&reload, data->lpData, sizeof reload);
      return 1;
    }
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
  }
  std::vector<ULONG_PTR> codes;
  ZizudOduDialogCreated created{};
  ZizudOduBarState state{};
  ZizudOduReloadAccount reload{};
};

// The bar's request for a strip of the account in the host window.
inline ZizudOduCreateInfo Request(const std::wstring& account, HWND barWindow, HWND hostWindow) {
  ZizudOduCreateInfo info{};
  info.barWindow = static_cast<int64_t>(reinterpret_cast<intptr_t>(barWindow));
  CopyToField(info.accountId, 32, account);
  CopyToField(info.userName, 1024, L"alice@example.com");
  info.hostWindow = static_cast<int64_t>(reinterpret_cast<intptr_t>(hostWindow));
  return info;
}

// Sends the request to skydesk's window as a bar does; the strip made for it, or null.
inline CZizudOduDlg* AskForStrip(CZizudOduWnd& window, const std::wstring& account, HWND barWindow, HWND hostWindow) {
  const size_t before = window.DialogsOf(account).size();
  ZizudOduCreateInfo info = Request(account, barWindow, hostWindow);
  COPYDATASTRUCT data{ZIZUDODU_CMD_CREATE_DIALOG, sizeof info, &info};
  SendMessageW(window.Window(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  for (int i = 0; i < 5; ++i) Pump();
  const std::vector<HWND> strips = window.DialogsOf(account);
  return strips.size() > before ? window.FindDialog(strips.back()) : nullptr;
}

// The picture the head label shows: the strip's own, not the skin's.
inline Gdiplus::Image* ShownHead(CZizudOduDlg* strip) {
  auto* head = dynamic_cast<CUILabel*>(strip->GetControl(CZizudOduDlg::kHead));
  Gdiplus::Image* picture = strip->HeadPicture();
  return head != nullptr && picture != nullptr && head->GetImage() == picture ? picture : nullptr;
}

}  // namespace desk::barstest
