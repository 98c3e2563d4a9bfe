// A scripted skydesk for the bar's tests: its cloud-bar window records every record it
// gets and answers create requests as skydesk does; helpers to pump messages and find the
// bar windows.
#pragma once
#include <string>
#include <vector>

#include "bar/protocol.h"
#include "win/message.h"

namespace bar {

inline void Pump(int rounds = 20) {
  MSG msg{};
  for (int i = 0; i < rounds; ++i)
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
}

inline RECT RectIn(HWND window, HWND parent) {
  RECT r{};
  GetWindowRect(window, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The window's own visibility (the test's file-manager windows stay hidden).
inline bool Shown(HWND hwnd) { return hwnd && (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_VISIBLE) != 0; }

inline std::vector<HWND> BarWindows() {
  std::vector<HWND> bars;
  EnumWindows(
      [](HWND hwnd, LPARAM p) -> BOOL {
        wchar_t name[64] = {};
        if (GetClassNameW(hwnd, name, 64) && std::wstring(name) == kBarWindowClass)
          reinterpret_cast<std::vector<HWND>*>(p)->push_back(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&bars));
  return bars;
}

// skydesk's cloud-bar window as the records of its side go: a create request for the
// signed-in account gets a dialog in the host window (after the send returned; the one made
// there before, when it still stands), then 33769 to the bar and 33782 state 4 with the
// height to every bar; one for another account gets 33775 naming the signed-in one.
class ScriptedSkydesk {
 public:
  struct Record {
    ULONG_PTR code;
    Bytes bytes;
  };
  static constexpr UINT kMakeDialog = WM_USER + 512;

  explicit ScriptedSkydesk(std::wstring account, uint32_t height = 39) : account_(std::move(account)), height_(height) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &ScriptedSkydesk::Proc;
    wc.lpszClassName = kClientWindowClass;
    RegisterClassW(&wc);
    WNDCLASSW dlg{};
    dlg.lpfnWndProc = DefWindowProcW;
    dlg.lpszClassName = L"ScriptedSkydeskDialog";
    RegisterClassW(&dlg);
    hwnd_ = CreateWindowExW(0, kClientWindowClass, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    SetPropW(hwnd_, L"peer", reinterpret_cast<HANDLE>(this));
  }
  ~ScriptedSkydesk() {
    for (HWND d : dialogs) DestroyWindow(d);
    DestroyWindow(hwnd_);
  }
  HWND Window() const { return hwnd_; }
  std::vector<Record> Of(ULONG_PTR code) const {
    std::vector<Record> out;
    for (const Record& r : records)
      if (r.code == code) out.push_back(r);
    return out;
  }
  // Sends a code to a bar as skydesk does.
  LRESULT SendToBar(HWND bar, ULONG_PTR code, const Bytes& record, DWORD size = DWORD(-1)) {
    COPYDATASTRUCT data{code, size == DWORD(-1) ? static_cast<DWORD>(record.size()) : size,
                        record.empty() ? nullptr : const_cast<uint8_t*>(record.data())};
    return SendMessageW(bar, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  }

  std::vector<Record> records;
  std::vector<HWND> dialogs;
  bool makeDialogs = true;
  // false: the height notices go missing (a busy file-manager thread missed their time-out).
  bool sendHeight = true;

 private:
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<ScriptedSkydesk*>(GetPropW(hwnd, L"peer"));
    if (self && msg == WM_COPYDATA) {
      const auto* cd = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      const auto* p = static_cast<const uint8_t*>(cd->lpData);
      self->records.push_back({cd->dwData, Bytes(p, p + (p ? cd->cbData : 0))});
      if (cd->dwData == ZIZUDODU_CMD_CREATE_DIALOG && self->makeDialogs)
        PostMessageW(hwnd, kMakeDialog, 0, static_cast<LPARAM>(self->records.size() - 1));
      return 1;
    }
    if (self && msg == kMakeDialog) {
      CreateInfo info;
      const Bytes& b = self->records[static_cast<size_t>(lParam)].bytes;
      if (!Decode(b.data(), b.size(), info)) return 0;
      HWND host = WindowOf(info.hostWindow), barWindow = WindowOf(info.barWindow);
      if (info.accountId != self->account_) {
        if (IsWindow(barWindow)) self->SendToBar(barWindow, ZIZUDODU_CMD_RELOAD_ACCOUNT, Encode(AccountInfo{self->account_}));
        return 0;
      }
      if (!IsWindow(host) || !IsWindow(barWindow)) return 0;
      HWND dialog = nullptr;
      for (HWND made : self->dialogs)
        if (IsWindow(made) && GetParent(made) == host) dialog = made;
      if (dialog == nullptr) {
        RECT r{};
        GetClientRect(host, &r);
        dialog = CreateWindowExW(0, L"ScriptedSkydeskDialog", L"", WS_CHILD | WS_VISIBLE, 0, 0, r.right, r.bottom, host,
                                 nullptr, nullptr, nullptr);
        self->dialogs.push_back(dialog);
      }
      self->SendToBar(barWindow, ZIZUDODU_CMD_DIALOG_CREATED, Encode(DialogInfo{info.accountId, HandleField(dialog)}));
      for (HWND each : self->sendHeight ? BarWindows() : std::vector<HWND>{})
        self->SendToBar(each, ZIZUDODU_CMD_BAR_STATE, Encode(StateInfo{info.accountId, kStateHeight, self->height_}));
      return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  HWND hwnd_ = nullptr;
  std::wstring account_;
  uint32_t height_;
};

}  // namespace bar
