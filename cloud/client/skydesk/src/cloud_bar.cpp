// The cloud bar's window and its dialogs.
#include "skydesk/cloud_bar.h"

#include <algorithm>
#include <cstring>
#include <cwctype>

#include "foundation/posted_records.h"
#include "owned_window.h"
#include "skydesk/command_line.h"
#include "ui/label.h"

namespace desk {
namespace {

constexpr UINT kSendTimeoutMs = 500;

std::wstring Upper(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
  return text;
}

HWND HandleOf(int64_t value) { return reinterpret_cast<HWND>(static_cast<intptr_t>(value)); }

bool IsWindowOfClass(HWND hwnd, const wchar_t* className) {
  wchar_t name[64] = {};
  return hwnd != nullptr && IsWindow(hwnd) && GetClassNameW(hwnd, name, 64) > 0 && std::wcscmp(name, className) == 0;
}

template <class Record>
void SendRecord(HWND to, ULONG_PTR code, const Record& record) {
  COPYDATASTRUCT data{code, static_cast<DWORD>(sizeof record), const_cast<Record*>(&record)};
  DWORD_PTR answer = 0;
  SendMessageTimeoutW(to, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, kSendTimeoutMs, &answer);
}

// Every window of the bars' class, of this process and of the user's others.
std::vector<HWND> BarWindows() {
  std::vector<HWND> found;
  EnumWindows(
      [](HWND hwnd, LPARAM param) -> BOOL {
        if (IsWindowOfClass(hwnd, kExplorerBarClass)) reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

}  // namespace

// ---- the strip -----------------------------------------------------------------------

CZizudOduDlg::CZizudOduDlg(const std::wstring& userName) : CComSkinDialog(kTemplateId, nullptr), m_sUser(userName) {}

std::wstring CZizudOduDlg::ShortName(const std::wstring& userName) {
  std::wstring name = userName.substr(0, userName.find(L'@'));
  if (name.size() <= 14) return name;
  return name.substr(0, 6) + L"..." + name.substr(name.size() - 5);
}

BOOL CZizudOduDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  CreateFrameControls();
  InitFrameSkin();
  return TRUE;
}

void CZizudOduDlg::CreateFrameControls() {
  const RECT r = ResizeAndFillLayout(400, 39);
  const int top = (r.bottom - r.top - 28) / 2 - 5;
  AddLabel(kDefaultHead, 6, top, 34, top + 28);
  AddLabel(kHead, 9, top + 2, 31, top + 24);
  const std::wstring name = ShortName(m_sUser);
  AddLabel(kName, 45, 0, 45 + 8 * static_cast<int>(name.size()) + 10, r.bottom, name.c_str());
  AddLabel(kStateIcon, 165, (r.bottom - 14) / 2, 179, (r.bottom - 14) / 2 + 14);
  AddLabel(kStateText, 183, 0, 320, r.bottom);
  SetControlVisible(kStateIcon, false);
  SetControlVisible(kStateText, false);
}

void CZizudOduDlg::InitFrameSkin() {
  ClearBkImages();
  AddLayoutBackground(L"zizudodu\\bg.png", RECT{2, 2, 2, 2});
  TUIImageInfo head;
  if (auto* label = dynamic_cast<CUILabel*>(GetControl(kDefaultHead));
      label != nullptr && LoadImage(L"zizudodu\\def_headimage_zizudodu.png", head))
    label->SetImage(head.pImage);
  SetLabelFont(kName, L"default");
  SetLabelFont(kStateText, L"default");
}

// ---- the window ------------------------------------------------------------------------

CZizudOduWnd::CZizudOduWnd(std::function<std::wstring()> signedInAccount) : account_(std::move(signedInAccount)) {}

CZizudOduWnd::~CZizudOduWnd() { Close(); }

bool CZizudOduWnd::Create() {
  if (hwnd_ != nullptr) return true;
  hwnd_ = CreateOwnedWindow(kCloudBarWindowClass, &CZizudOduWnd::Proc, this, nullptr);
  if (hwnd_ == nullptr) return false;
  // Bars that were open before this start load the account again.
  ZizudOduReloadAccount reload{};
  CopyToField(reload.accountId, std::size(reload.accountId), account_ ? account_() : std::wstring());
  for (HWND bar : BarWindows()) SendRecord(bar, ZIZUDODU_CMD_RELOAD_ACCOUNT, reload);
  return true;
}

void CZizudOduWnd::Close() {
  for (auto& [account, dialogs] : bars_)
    for (auto& dlg : dialogs)
      if (dlg->GetHWND() != nullptr && IsWindow(dlg->GetHWND())) DestroyWindow(dlg->GetHWND());
  bars_.clear();
  // Requests copied and not yet handled go with the window.
  MSG queued{};
  while (hwnd_ != nullptr && PeekMessageW(&queued, hwnd_, WM_BAR_CREATE_DIALOG, WM_BAR_CREATE_DIALOG, PM_REMOVE))
    PostedRecords<ZizudOduCreateInfo>::Take(static_cast<std::uintptr_t>(queued.lParam));
  DestroyOwnedWindow(hwnd_);
}

std::vector<HWND> CZizudOduWnd::DialogsOf(const std::wstring& accountId) const {
  std::vector<HWND> out;
  auto it = bars_.find(Upper(accountId));
  if (it != bars_.end())
    for (const auto& dlg : it->second)
      if (dlg->GetHWND() != nullptr) out.push_back(dlg->GetHWND());
  return out;
}

bool CZizudOduWnd::IsOurDialog(HWND dialog) const {
  for (const auto& [account, dialogs] : bars_)
    for (const auto& dlg : dialogs)
      if (dialog != nullptr && dlg->GetHWND() == dialog) return true;
  return false;
}

LRESULT CZizudOduWnd::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = OwnerOf<CZizudOduWnd>(hwnd);
  if (self == nullptr) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_COPYDATA:
      return self->OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    case WM_BAR_CREATE_DIALOG: {
      // Only a request this window copied: other processes find it and could post the number.
      const auto info = PostedRecords<ZizudOduCreateInfo>::Take(static_cast<std::uintptr_t>(lParam));
      if (info != nullptr) self->CreateDialogFor(*info);
      return 0;
    }
    case WM_BAR_FORGET_CLOSED:
      self->ForgetClosed();
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

LRESULT CZizudOduWnd::OnCopyData(const COPYDATASTRUCT* data) {
  if (data == nullptr || data->lpData == nullptr) return 0;
  if (data->dwData == ZIZUDODU_CMD_MOVE_DIALOG) {
    if (data->cbData != sizeof(ZizudOduMoveDialog)) return 0;
    ZizudOduMoveDialog move;
    std::memcpy(&move, data->lpData, sizeof move);
    // Only a strip this window made moves; any other window named here stays where it is.
    HWND dialog = HandleOf(move.dialog);
    if (!IsOurDialog(dialog) || !IsWindow(dialog)) return 0;
    MoveWindow(dialog, move.x, move.y, move.width, move.height, TRUE);
    return 1;
  }
  if (data->dwData == ZIZUDODU_CMD_CREATE_DIALOG) {
    if (data->cbData != sizeof(ZizudOduCreateInfo)) return 0;
    auto info = std::make_unique<ZizudOduCreateInfo>();
    std::memcpy(info.get(), data->lpData, sizeof *info);
    const std::uintptr_t id = PostedRecords<ZizudOduCreateInfo>::Hand(std::move(info));
    if (!PostMessageW(hwnd_, WM_BAR_CREATE_DIALOG, 0, static_cast<LPARAM>(id))) PostedRecords<ZizudOduCreateInfo>::Take(id);
    return 1;
  }
  return 1;
}

void CZizudOduWnd::CreateDialogFor(const ZizudOduCreateInfo& info) {
  std::wstring account, user;
  if (!FieldText(info.accountId, std::size(info.accountId), account) ||
      !FieldText(info.userName, std::size(info.userName), user))
    return;
  const std::wstring signedIn = account_ ? account_() : std::wstring();
  if (account.empty() || account != signedIn) return;
  HWND bar = HandleOf(info.barWindow), host = HandleOf(info.hostWindow);
  // The bar must be a window of the bars' class, and the host one of the bar's own process.
  if (!IsWindowOfClass(bar, kExplorerBarClass) || host == nullptr || !IsWindow(host)) return;
  DWORD barProcess = 0, hostProcess = 0;
  GetWindowThreadProcessId(bar, &barProcess);
  GetWindowThreadProcessId(host, &hostProcess);
  if (barProcess == 0 || barProcess != hostProcess) return;

  auto dlg = std::make_unique<CZizudOduDlg>(user);
  RECT client{0, 0, 0, 0};
  GetClientRect(host, &client);
  if (dlg->Create(host, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, client.right, client.bottom) == nullptr) {
    if (dlg->GetHWND() != nullptr) DestroyWindow(dlg->GetHWND());
    return;
  }
  SetWindowPos(dlg->GetHWND(), nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
  ZizudOduDialogCreated created{};
  CopyToField(created.accountId, std::size(created.accountId), Upper(account));
  created.dialog = static_cast<int64_t>(reinterpret_cast<intptr_t>(dlg->GetHWND()));
  bars_[Upper(account)].push_back(std::move(dlg));
  SendRecord(bar, ZIZUDODU_CMD_DIALOG_CREATED, created);
  ZizudOduBarState state{};
  CopyToField(state.accountId, std::size(state.accountId), account);
  state.state = 4;
  state.height = 39;
  for (HWND each : BarWindows()) SendRecord(each, ZIZUDODU_CMD_BAR_STATE, state);
}

void CZizudOduWnd::ForgetClosed() {
  for (auto it = bars_.begin(); it != bars_.end();) {
    auto& dialogs = it->second;
    dialogs.erase(std::remove_if(dialogs.begin(), dialogs.end(),
                                 [](const std::unique_ptr<CZizudOduDlg>& d) {
                                   return d->GetHWND() == nullptr || !IsWindow(d->GetHWND());
                                 }),
                  dialogs.end());
    it = dialogs.empty() ? bars_.erase(it) : std::next(it);
  }
}

}  // namespace desk
