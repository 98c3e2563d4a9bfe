// skybar_demo_peer ACCOUNT: a scripted skydesk for looking at the bar on a display. It joins
// the message bus, keeps a cloud-bar window, tells the open bars to reload (33775) and
// answers each create request for ACCOUNT with a painted dialog in the bar's band (33769,
// then 33782 state 4, height 39); 33776 moves the dialog. Runs until killed.
#include <string>
#include <vector>

#include "bar/protocol.h"
#include "scripted_skydesk.h"
#include "win/gdi.h"
#include "win/message.h"
#include "win/remote.h"
#include "win/text.h"

namespace {

using namespace bar;
std::wstring g_account;
constexpr UINT kMakeDialog = WM_USER + 512;

LRESULT DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r{};
    GetClientRect(hwnd, &r);
    HBRUSH brush = CreateSolidBrush(RGB(232, 242, 255));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(21, 104, 248));
    RECT text = r;
    text.left += 12;
    const std::wstring line = L"skydesk: " + g_account + L"  已同步 3 个文件";
    DrawTextW(dc, line.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

std::vector<CreateInfo> g_pending;

LRESULT ClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA) {
    const auto* cd = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    CreateInfo create;
    MoveInfo move;
    if (cd->dwData == ZIZUDODU_CMD_CREATE_DIALOG && Decode(cd->lpData, cd->cbData, create)) {
      g_pending.push_back(create);
      PostMessageW(hwnd, kMakeDialog, 0, 0);
    } else if (cd->dwData == ZIZUDODU_CMD_MOVE_DIALOG && Decode(cd->lpData, cd->cbData, move)) {
      MoveWindow(WindowOf(move.dialog), move.left, move.top, move.right, move.bottom, TRUE);
    }
    return cd->lpData ? 1 : 0;
  }
  if (msg == kMakeDialog) {
    for (const CreateInfo& info : g_pending) {
      if (info.accountId != g_account) continue;
      HWND host = WindowOf(info.hostWindow);
      RECT r{};
      GetClientRect(host, &r);
      HWND dialog = CreateWindowExW(0, L"DemoPeerDialog", L"", WS_CHILD | WS_VISIBLE, 0, 0, r.right, r.bottom, host,
                                    nullptr, nullptr, nullptr);
      SendRecord(WindowOf(info.barWindow), ZIZUDODU_CMD_DIALOG_CREATED, Encode(DialogInfo{info.accountId, HandleField(dialog)}));
      for (HWND each : BarWindows()) SendRecord(each, ZIZUDODU_CMD_BAR_STATE, Encode(StateInfo{info.accountId, kStateHeight, 39}));
    }
    g_pending.clear();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  g_account = win::Utf8ToWide(argv[1]);
  if (!win::StartMessageBus()) return 2;
  WNDCLASSW wc{};
  wc.lpfnWndProc = ClientProc;
  wc.lpszClassName = kClientWindowClass;
  RegisterClassW(&wc);
  WNDCLASSW dlg{};
  dlg.lpfnWndProc = DialogProc;
  dlg.lpszClassName = L"DemoPeerDialog";
  RegisterClassW(&dlg);
  CreateWindowExW(0, kClientWindowClass, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  for (HWND each : BarWindows()) SendRecord(each, ZIZUDODU_CMD_RELOAD_ACCOUNT, Encode(AccountInfo{g_account}));
  MSG msg{};
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
