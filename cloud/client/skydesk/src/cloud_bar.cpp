// The cloud bar's window and its dialogs.
#include "skydesk/cloud_bar.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "foundation/posted_records.h"
#include "owned_window.h"
#include "shell/path_list.h"
#include "skydesk/command_line.h"
#include "skydesk/dlg_modify_head_image.h"
#include "skydesk/pockle_mgr.h"
#include "sync/records.h"
#include "ui/label.h"

namespace desk {
namespace {

constexpr UINT kSendTimeoutMs = 500;
static_assert(WM_BAR_STATUS == WM_POCKLE_STATUS, "the companion posts its status copies to the bar window");

using skysync::SyncStatusRecord;

// skysync's public states.
constexpr int kStateDone = 1, kStateDownloading = 3, kStateUploading = 4, kStateIdle = 5, kStatePaused = 6,
              kStateFailed = 7;
constexpr int kErrorSpaceFull = 11;

std::wstring Formatted(const wchar_t* format, ...) {
  wchar_t text[64] = {};
  va_list args;
  va_start(args, format);
  std::vswprintf(text, std::size(text), format, args);
  va_end(args);
  return text;
}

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

CloudBarView CloudBarViewOf(const SyncStatusRecord& status) {
  CloudBarView view;
  const int state = status.publicState;
  int count = 0;
  uint32_t speed = 0;
  if (state == kStateUploading) {
    count = status.uploadCount;
    speed = status.uploadSpeed;
  } else if (state == kStateDownloading) {
    count = status.downloadCount;
    speed = status.downloadSpeed;
  }
  switch (state) {
    case kStateDone:
    case kStateIdle:
      view.stateIcon = L"zizudodu\\wancheng.png";
      view.stateText = L"所有文件同步已完成";
      break;
    case kStateDownloading:
      view.stateIcon = L"zizudodu\\xiazai.png";
      view.stateText = count == 0                    ? std::wstring(L"正在比较文件变化...")
                       : status.runningDownloads != 0 ? Formatted(L"下载%d个文件", count)
                                                      : Formatted(L"正在比较%d个文件...", count);
      break;
    case kStateUploading:
      view.stateIcon = L"zizudodu\\shangchuan.png";
      view.stateText = count == 0 ? std::wstring(L"正在比较文件变化...") : Formatted(L"上传%d个文件", count);
      break;
    case kStateFailed:
      view.stateIcon = L"zizudodu\\yichang.png";
      view.stateText = status.errorCode == kErrorSpaceFull ? L"云盘空间已满" : L"同步出现异常";
      break;
    default:
      view.stateIcon = L"zizudodu\\zanting.png";
      view.stateText = state == kStatePaused ? L"同步已暂停" : L"";
      break;
  }
  view.showSpeed = count != 0 && speed != 0;
  if (view.showSpeed) {
    // Downloads run faster than uploads: each has its own steps.
    const uint32_t slow = state == kStateDownloading ? 99 : 44, fast = state == kStateDownloading ? 299 : 119;
    view.speedIcon = speed <= slow ? L"zizudodu\\wangluo1.png" : speed > fast ? L"zizudodu\\wangluo3.png" : L"zizudodu\\wangluo2.png";
    view.speedText = speed <= 10     ? std::wstring(L"速度<10KB/s")
                     : speed < 1024 ? Formatted(L"速度%dKB/s", static_cast<int>(speed))
                                    : Formatted(L"速度%0.2fMB/s", speed / 1024.0);
  }
  return view;
}

CZizudOduDlg::CZizudOduDlg(const std::wstring& userName, CloudBarStatusSource source)
    : CComSkinDialog(kTemplateId, nullptr), m_sUser(userName), source_(std::move(source)) {}

std::wstring CZizudOduDlg::ShortName(const std::wstring& userName) {
  std::wstring name = userName.substr(0, userName.find(L'@'));
  if (name.size() <= 14) return name;
  return name.substr(0, 6) + L"..." + name.substr(name.size() - 5);
}

BOOL CZizudOduDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  CreateFrameControls();
  InitFrameSkin();
  Update(nullptr);
  return TRUE;
}

LRESULT CZizudOduDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SIZE: {
      const LRESULT result = CComSkinDialog::HandleMessage(msg, wParam, lParam);
      if (GetControl(kStateText) != nullptr) Update(nullptr);
      return result;
    }
    case WM_CLOSE:
      DestroyWindow(GetHWND());
      return 0;
    case WM_DESTROY:
      // The window drops this strip once it is gone.
      if (cloudBarWindow_ != nullptr && IsWindow(cloudBarWindow_)) PostMessageW(cloudBarWindow_, WM_BAR_FORGET_CLOSED, 0, 0);
      break;
    default:
      break;
  }
  return CComSkinDialog::HandleMessage(msg, wParam, lParam);
}

void CZizudOduDlg::PlaceLabel(int id, int left, int width, int height) {
  CUIControl* label = GetControl(id);
  if (label == nullptr) return;
  RECT client{0, 0, 0, 0};
  GetClientRect(GetHWND(), &client);
  const int barHeight = client.bottom > 0 ? client.bottom : 39;
  const int top = (barHeight - height) / 2;
  label->SetPos(RECT{left, top, left + width, top + height});
  label->SetVisible(true);
}

void CZizudOduDlg::Update(const SyncStatusRecord* status) {
  SyncStatusRecord now{};
  if (status == nullptr) {
    if (source_) source_(now);
    status = &now;
  }
  const CloudBarView view = CloudBarViewOf(*status);
  auto* icon = dynamic_cast<CUILabel*>(GetControl(kStateIcon));
  auto* text = dynamic_cast<CUILabel*>(GetControl(kStateText));
  if (icon == nullptr || text == nullptr) return;
  TUIImageInfo image;
  if (view.stateIcon != shown_.stateIcon && LoadImage(view.stateIcon.c_str(), image)) icon->SetImage(image.pImage);
  const RECT iconPos = icon->GetPos();
  PlaceLabel(kStateIcon, iconPos.left, 14, 14);
  text->SetText(view.stateText.c_str());
  const int textLeft = iconPos.left + 14 + 8;
  const int textWidth = static_cast<int>(text->MeasureText(view.stateText.c_str()).cx) + 4;
  PlaceLabel(kStateText, textLeft, textWidth, 20);
  auto* speedIcon = dynamic_cast<CUILabel*>(GetControl(kSpeedIcon));
  auto* speedText = dynamic_cast<CUILabel*>(GetControl(kSpeedText));
  if (speedIcon != nullptr && speedText != nullptr) {
    if (view.showSpeed) {
      if (view.speedIcon != shown_.speedIcon && LoadImage(view.speedIcon.c_str(), image)) speedIcon->SetImage(image.pImage);
      const int speedLeft = textLeft + textWidth + 10;
      PlaceLabel(kSpeedIcon, speedLeft, 16, 16);
      speedText->SetText(view.speedText.c_str());
      PlaceLabel(kSpeedText, speedLeft + 16 + 8, static_cast<int>(speedText->MeasureText(view.speedText.c_str()).cx) + 4, 20);
    } else {
      speedIcon->SetVisible(false);
      speedText->SetVisible(false);
    }
  }
  shown_ = view;
  // What the strip shows, as its window text.
  std::wstring shownText = ShortName(m_sUser) + L"  " + view.stateText;
  if (view.showSpeed) shownText += L"  " + view.speedText;
  SetWindowTextW(GetHWND(), shownText.c_str());
  InvalidateRect(GetHWND(), nullptr, FALSE);
}

void CZizudOduDlg::CreateFrameControls() {
  const RECT r = ResizeAndFillLayout(400, 39);
  const int top = (r.bottom - r.top - 28) / 2 - 5;
  AddLabel(kDefaultHead, 6, top, 34, top + 28);
  AddLabel(kHead, 9, top + 2, 31, top + 24);
  const std::wstring name = ShortName(m_sUser);
  AddLabel(kName, 45, 0, 45 + 8 * static_cast<int>(name.size()) + 10, r.bottom, name.c_str());
  AddLabel(kStateIcon, 165, (r.bottom - 14) / 2, 179, (r.bottom - 14) / 2 + 14);
  AddLabel(kStateText, 187, 0, 320, r.bottom);
  AddLabel(kSpeedIcon, 330, (r.bottom - 16) / 2, 346, (r.bottom - 16) / 2 + 16);
  AddLabel(kSpeedText, 354, 0, 440, r.bottom);
  for (int id : {kStateIcon, kStateText, kSpeedIcon, kSpeedText}) SetControlVisible(id, false);
}

void CZizudOduDlg::InitFrameSkin() {
  ClearBkImages();
  AddLayoutBackground(L"zizudodu\\bg.png", RECT{2, 2, 2, 2});
  TUIImageInfo head;
  if (auto* label = dynamic_cast<CUILabel*>(GetControl(kDefaultHead));
      label != nullptr && LoadImage(L"zizudodu\\def_headimage_zizudodu.png", head))
    label->SetImage(head.pImage);
  ShowHeadPicture();
  SetLabelFont(kName, L"default");
  SetLabelFont(kStateText, L"default");
  SetLabelFont(kSpeedText, L"default");
}

void CZizudOduDlg::SetHeadPicture(const std::wstring& path) {
  headFile_ = path;
  if (GetControl(kHead) != nullptr) ShowHeadPicture();
}

void CZizudOduDlg::ShowHeadPicture() {
  auto* label = dynamic_cast<CUILabel*>(GetControl(kHead));
  if (label == nullptr || headFile_.empty()) return;
  std::unique_ptr<Gdiplus::Bitmap> picture = CDlgModifyHeadImage::LoadSquarePicture(headFile_, kHeadSize);
  if (picture == nullptr) return;
  // The label lets go of the old picture before it is freed.
  label->SetImage(picture.get());
  head_ = std::move(picture);
  label->SetVisible(true);
  InvalidateRect(GetHWND(), nullptr, FALSE);
}

// ---- the window ------------------------------------------------------------------------

CZizudOduWnd::CZizudOduWnd(std::function<std::wstring()> signedInAccount, CloudBarStatusSource source)
    : account_(std::move(signedInAccount)), source_(std::move(source)) {}

CZizudOduWnd::~CZizudOduWnd() { Close(); }

bool CZizudOduWnd::Create() {
  if (hwnd_ != nullptr) return true;
  hwnd_ = CreateOwnedWindow(kCloudBarWindowClass, &CZizudOduWnd::Proc, this, nullptr);
  if (hwnd_ == nullptr) return false;
  // Bars that were open before this start load the account again.
  TellBarsToReload();
  return true;
}

void CZizudOduWnd::TellBarsToReload() {
  const ZizudOduReloadAccount reload = SignedInRecord();
  for (HWND bar : BarWindows()) SendRecord(bar, ZIZUDODU_CMD_RELOAD_ACCOUNT, reload);
}

ZizudOduReloadAccount CZizudOduWnd::SignedInRecord() const {
  ZizudOduReloadAccount reload{};
  CopyToField(reload.accountId, std::size(reload.accountId), account_ ? account_() : std::wstring());
  return reload;
}

void CZizudOduWnd::SetHeadPicture(const std::wstring& path) {
  headFile_ = path;
  for (const auto& [account, dialogs] : bars_)
    for (const auto& dlg : dialogs)
      if (dlg->GetHWND() != nullptr && IsWindow(dlg->GetHWND())) dlg->SetHeadPicture(path);
}

void CZizudOduWnd::Close() {
  for (auto& [account, dialogs] : bars_)
    for (auto& dlg : dialogs)
      if (dlg->GetHWND() != nullptr && IsWindow(dlg->GetHWND())) DestroyWindow(dlg->GetHWND());
  bars_.clear();
  menuCommands_.clear();
  // Requests copied and not yet handled go with the window.
  MSG queued{};
  while (hwnd_ != nullptr && PeekMessageW(&queued, hwnd_, WM_BAR_CREATE_DIALOG, WM_BAR_CREATE_DIALOG, PM_REMOVE))
    PostedRecords<ZizudOduCreateInfo>::Take(static_cast<std::uintptr_t>(queued.lParam));
  while (hwnd_ != nullptr && PeekMessageW(&queued, hwnd_, WM_BAR_STATUS, WM_BAR_STATUS, PM_REMOVE))
    TakePostedStatus(queued.lParam);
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

CZizudOduDlg* CZizudOduWnd::FindDialog(HWND dialog) const {
  for (const auto& [account, dialogs] : bars_)
    for (const auto& dlg : dialogs)
      if (dialog != nullptr && dlg->GetHWND() == dialog) return dlg.get();
  return nullptr;
}

bool CZizudOduWnd::IsOurDialog(HWND dialog) const { return FindDialog(dialog) != nullptr; }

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
    case WM_BAR_STATUS: {
      // Only a copy the companion of this process handed out: other processes find the
      // window and could post any number.
      const auto status = TakePostedStatus(lParam);
      if (status != nullptr) self->ShowStatus(*status);
      return 0;
    }
    case WM_BAR_FORGET_CLOSED:
      self->ForgetClosed();
      return 0;
    case WM_BAR_MENU_COMMAND:
      self->RunMenuCommand();
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

LRESULT CZizudOduWnd::OnCopyData(const COPYDATASTRUCT* data) {
  if (data == nullptr) return 0;
  switch (data->dwData) {
    case ZIZUDODU_CMD_OPEN_WEB:
    case ZIZUDODU_CMD_RECOVER_DELETED:
    case ZIZUDODU_CMD_SAVE_TO_CLOUD:
    case ZIZUDODU_CMD_UPLOAD_FIRST:
    case ZIZUDODU_CMD_SHARE:
      return QueueMenuCommand(*data) ? 1 : 0;
    default:
      break;
  }
  if (data->lpData == nullptr) return 0;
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

bool CZizudOduWnd::QueueMenuCommand(const COPYDATASTRUCT& data) {
  // Nobody signed in: the menu's folder belongs to no account of this skydesk.
  if (commands_ == nullptr || !account_ || account_().empty()) return false;
  MenuCommand command;
  command.code = data.dwData;
  if (data.dwData == ZIZUDODU_CMD_SHARE) {
    // The window under the cursor, then the path list.
    if (data.lpData == nullptr || data.cbData < kShareWindowBytes) return false;
    if (!shell::DecodePathListBlock(static_cast<const uint8_t*>(data.lpData) + kShareWindowBytes,
                                    data.cbData - kShareWindowBytes, command.paths))
      return false;
  } else if (data.dwData == ZIZUDODU_CMD_SAVE_TO_CLOUD || data.dwData == ZIZUDODU_CMD_UPLOAD_FIRST) {
    if (!shell::DecodePathListBlock(data.lpData, data.cbData, command.paths)) return false;
  }
  // The sender waits for the answer: the command runs after it, from the queue.
  menuCommands_.push_back(std::move(command));
  if (PostMessageW(hwnd_, WM_BAR_MENU_COMMAND, 0, 0)) return true;
  menuCommands_.pop_back();
  return false;
}

void CZizudOduWnd::RunMenuCommand() {
  if (menuCommands_.empty()) return;
  MenuCommand command = std::move(menuCommands_.front());
  menuCommands_.pop_front();
  // The account may have signed out while the command waited.
  if (commands_ == nullptr || !account_ || account_().empty()) return;
  switch (command.code) {
    case ZIZUDODU_CMD_SHARE: commands_->OnShellCommand(command.paths, 1); return;
    case ZIZUDODU_CMD_SAVE_TO_CLOUD: commands_->OnShellCommand(command.paths, 0); return;
    case ZIZUDODU_CMD_UPLOAD_FIRST: commands_->OnUploadFirst(command.paths); return;
    case ZIZUDODU_CMD_OPEN_WEB: commands_->OnOpenWebDisk(); return;
    case ZIZUDODU_CMD_RECOVER_DELETED: commands_->OnOpenRecycleBin(); return;
    default: return;
  }
}

void CZizudOduWnd::CreateDialogFor(const ZizudOduCreateInfo& info) {
  std::wstring account, user;
  if (!FieldText(info.accountId, std::size(info.accountId), account) ||
      !FieldText(info.userName, std::size(info.userName), user))
    return;
  const std::wstring signedIn = account_ ? account_() : std::wstring();
  HWND bar = HandleOf(info.barWindow), host = HandleOf(info.hostWindow);
  if (account.empty()) return;
  if (account != signedIn) {
    // A bar opened after the sign-in got no account reload: it is told which account is
    // signed in (none: empty), so that it stops asking until skydesk signs in anew. An id the
    // bar would take for its own (its first 31 characters, letter case aside) is not named,
    // or the bar would ask again at once.
    const ZizudOduReloadAccount told = SignedInRecord();
    std::wstring named;
    if (FieldText(told.accountId, std::size(told.accountId), named) && Upper(account) != Upper(named) &&
        IsWindowOfClass(bar, kExplorerBarClass))
      SendRecord(bar, ZIZUDODU_CMD_RELOAD_ACCOUNT, told);
    return;
  }
  // The bar must be a window of the bars' class, and the host one of the bar's own process.
  if (!IsWindowOfClass(bar, kExplorerBarClass) || host == nullptr || !IsWindow(host)) return;
  DWORD barProcess = 0, hostProcess = 0;
  GetWindowThreadProcessId(bar, &barProcess);
  GetWindowThreadProcessId(host, &hostProcess);
  if (barProcess == 0 || barProcess != hostProcess) return;

  // The answers below are sent with a time-out, so a bar whose thread was busy may have
  // missed them; such a bar asks again. A strip already made in that host window is named
  // again instead of a second one being made over it.
  if (HWND made = DialogIn(Upper(account), host)) {
    TellBarsOfDialog(bar, account, made);
    return;
  }
  auto dlg = std::make_unique<CZizudOduDlg>(user, source_);
  dlg->SetCloudBarWindow(hwnd_);
  dlg->SetHeadPicture(headFile_);
  RECT client{0, 0, 0, 0};
  GetClientRect(host, &client);
  if (dlg->Create(host, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, client.right, client.bottom) == nullptr) {
    if (dlg->GetHWND() != nullptr) DestroyWindow(dlg->GetHWND());
    return;
  }
  SetWindowPos(dlg->GetHWND(), nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
  HWND made = dlg->GetHWND();
  bars_[Upper(account)].push_back(std::move(dlg));
  TellBarsOfDialog(bar, account, made);
}

HWND CZizudOduWnd::DialogIn(const std::wstring& upperAccount, HWND host) const {
  auto it = bars_.find(upperAccount);
  if (it == bars_.end()) return nullptr;
  for (const auto& dlg : it->second) {
    HWND made = dlg->GetHWND();
    if (made != nullptr && IsWindow(made) && GetParent(made) == host) return made;
  }
  return nullptr;
}

void CZizudOduWnd::TellBarsOfDialog(HWND bar, const std::wstring& account, HWND dialog) {
  ZizudOduDialogCreated created{};
  CopyToField(created.accountId, std::size(created.accountId), Upper(account));
  created.dialog = static_cast<int64_t>(reinterpret_cast<intptr_t>(dialog));
  SendRecord(bar, ZIZUDODU_CMD_DIALOG_CREATED, created);
  ZizudOduBarState state{};
  CopyToField(state.accountId, std::size(state.accountId), account);
  state.state = 4;
  state.height = 39;
  for (HWND each : BarWindows()) SendRecord(each, ZIZUDODU_CMD_BAR_STATE, state);
}

void CZizudOduWnd::ShowStatus(const SyncStatusRecord& status) {
  const std::wstring signedIn = account_ ? account_() : std::wstring();
  auto it = bars_.find(Upper(signedIn));
  if (signedIn.empty() || it == bars_.end()) return;
  for (const auto& dlg : it->second)
    if (dlg->GetHWND() != nullptr && IsWindow(dlg->GetHWND())) dlg->Update(&status);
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
