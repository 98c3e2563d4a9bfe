// The hidden windows of skydesk and the checks of the records they receive.
#include "shell/path_list.h"
#include "skydesk/notify_wnd.h"

#include <cstring>

#include "backup/message_window.h"
#include "device/ext_android.h"
#include "owned_window.h"
#include "win/user.h"

namespace desk {
namespace {

}  // namespace

// The record comes from another process, so its size must match exactly before a byte is copied.
// The copy is made ahead of the field checks: on false, out may already hold refused data and must
// not be used. An empty destination passes, an empty source does not.
bool CheckInstanceCommand(const void* data, size_t size, InstanceCommand& out) {
  if (data == nullptr || size != sizeof(InstanceCommand)) return false;
  std::memcpy(&out, data, sizeof out);
  std::wstring text;
  if (!FieldText(out.source, 2048, text) || text.empty()) return false;
  if (!FieldText(out.destination, 1024, text)) return false;
  return (out.batch == 0 || out.batch == 1) && out.valid == 1;
}

// As with the instance command, out is filled before its fields are checked. The task id must not
// be empty; the user name may be.
bool CheckPrivilegeTask(const void* data, size_t size, SuitePrivilegeTask& out) {
  if (data == nullptr || size != sizeof(SuitePrivilegeTask)) return false;
  std::memcpy(&out, data, sizeof out);
  std::wstring text;
  return FieldText(out.TaskId, 1024, text) && !text.empty() && FieldText(out.szUserName, 1024, text);
}

// Takes only a block of the full fixed size, kPictureListUnits two-byte units, however short the
// text in it is. An empty text is valid, and OnCopyData passes it on as a null list.
bool CheckPictureList(const void* data, size_t size, std::wstring& out) {
  if (data == nullptr || size != kPictureListUnits * sizeof(char16_t)) return false;
  std::vector<char16_t> units(kPictureListUnits);
  // Copied into a vector of char16_t first, so the sender's block needs no particular alignment.
  std::memcpy(units.data(), data, size);
  return FieldText(units.data(), units.size(), out);
}

HWND CreateOwnedWindow(const wchar_t* className, WNDPROC proc, void* owner, HWND parent) {
  WNDCLASSW wc{};
  // The class is registered once per name, so proc matters only in the first call; later windows
  // of that name run the procedure registered then.
  if (!GetClassInfoW(nullptr, className, &wc)) {
    wc = WNDCLASSW{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = className;
    if (RegisterClassW(&wc) == 0) return nullptr;
  }
  HWND hwnd = CreateWindowExW(0, className, L"", parent == nullptr ? WS_POPUP : 0, 0, 0, 0, 0, parent, nullptr,
                              nullptr, nullptr);
  // The owner is set after creation, so messages sent during CreateWindowExW find a null owner and
  // the window procedures pass them to DefWindowProcW.
  if (hwnd != nullptr) SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
  return hwnd;
}

void DestroyOwnedWindow(HWND& hwnd) {
  if (hwnd != nullptr && IsWindow(hwnd)) {
    // Cleared before the destruction, because DestroyWindow sends messages of its own and these
    // must no longer reach the owner.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    DestroyWindow(hwnd);
  }
  hwnd = nullptr;
}

// ---- CNotifyMsgWnd --------------------------------------------------------------------

bool CNotifyMsgWnd::Create(INotifyMsgWnd* sink) {
  // A repeated call succeeds but keeps the first sink; a new one takes effect only after Destroy.
  if (hwnd_ != nullptr) return true;
  sink_ = sink;
  hwnd_ = CreateOwnedWindow(kNotifyWindowClass, &CNotifyMsgWnd::Proc, this, nullptr);
  return hwnd_ != nullptr;
}

void CNotifyMsgWnd::Destroy() {
  // Has to run while the handle still names the window, since the next step clears it.
  backup::ReleaseQueuedOwnStrings(hwnd_);  // saved-file names not yet told
  DestroyOwnedWindow(hwnd_);
  probing_.clear();  // a late answer finds no window
}

bool CNotifyMsgWnd::PostFileSavedToCloud(HWND window, int64_t taskId, const std::wstring& name) {
  // The name travels as a string of this process, which the receiver takes (and frees)
  // only when it is still waiting: the backup commands post theirs the same way.
  const WPARAM text = backup::MakeOwnString(name);
  // Once posted, the string belongs to the receiver. If the post fails, nobody will take it, so it
  // is taken back below to be freed.
  if (PostMessageW(window, WM_IPC_FILE_SAVED, static_cast<WPARAM>(taskId), static_cast<LPARAM>(text))) return true;
  std::wstring unused;
  backup::TakeOwnString(text, unused);
  return false;
}

void CNotifyMsgWnd::SetNetworkProbe(CSimpleTestNetwork* probe, std::wstring url) {
  probe_ = probe;
  probeUrl_ = std::move(url);
}

// At most one probe runs for each code. The result reaches the sink later through EndProbe, or at
// once when no probe could be started.
void CNotifyMsgWnd::StartProbe(int code) {
  for (const auto& [id, running] : probing_)
    if (running == code) return;  // its answer covers this one too
  // The code travels as the probe's tag and comes back in the high word of the outcome: code 5
  // with the address reached gives 0x00050001.
  const int id = probe_ != nullptr ? probe_->Probe(hwnd_, WM_IPC_NETWORK_PROBE_RESULT, probeUrl_, static_cast<uint32_t>(code))
                                   : 0;
  if (id == 0) {
    // Nothing to ask with: the failure is told as the network's.
    sink_->OnNetworkProbeResult(code, 0);
    return;
  }
  // Entering the id after the start is early enough: the answer is a posted message, which this
  // thread handles only after returning to its message loop.
  probing_[id] = code;
}

void CNotifyMsgWnd::EndProbe(int taskId, LPARAM outcome) {
  // Only an answer to a probe of this window counts (anyone on the desktop may post).
  auto found = probing_.find(taskId);
  // The id and the code must both match. Only 16 bits of the code survive the trip, so both sides
  // are masked; the full code is then taken from the table.
  if (found == probing_.end() || ((outcome >> 16) & 0xFFFF) != (found->second & 0xFFFF)) return;
  const int code = found->second;
  // Erased before the sink is told, so that a new probe for the same code, started from within
  // that call, is not mistaken for one still running.
  probing_.erase(found);
  // Through to the address: the network is up, so the service is what failed.
  sink_->OnNetworkProbeResult(code, (outcome & 0xFFFF) == 1 ? 1 : 0);
}

// Runs while the sender waits in SendMessage, and the data is valid only until this returns. A
// record that fails its check gets 0 and never reaches the sink.
LRESULT CNotifyMsgWnd::OnCopyData(const COPYDATASTRUCT* data) {
  if (data == nullptr || sink_ == nullptr) return 0;
  switch (data->dwData) {
    case IPC_COPYDATA_SUITE_PRIVILEGE: {
      SuitePrivilegeTask task;
      if (!CheckPrivilegeTask(data->lpData, data->cbData, task)) return 0;
      // The sender hears 1 only when the task was taken.
      return sink_->OnSuitePrivilegeRequest(task) == 0 ? 1 : 0;
    }
    case IPC_COPYDATA_COMMAND: {
      InstanceCommand record;
      if (!CheckInstanceCommand(data->lpData, data->cbData, record)) return 0;
      sink_->OnInstanceCommand(&record);
      return 1;
    }
    case IPC_COPYDATA_LOGIN_WINDOW: {
      int32_t share = 0;
      if (data->lpData == nullptr || data->cbData != sizeof share) return 0;
      std::memcpy(&share, data->lpData, sizeof share);
      // Any 32-bit value could arrive here, so only the two meaningful ones pass.
      if (share != 0 && share != 1) return 0;
      sink_->OnShowLoginWindow(share);
      return 1;
    }
    case IPC_COPYDATA_PICTURE_BACKUP: {
      std::wstring list;
      if (!CheckPictureList(data->lpData, data->cbData, list)) return 0;
      // The sink gets a pointer to a local string, which it must copy if it needs the list after
      // the call.
      sink_->OnPictureBackupRequest(list.empty() ? nullptr : &list);
      return 1;
    }
    default:
      return 0;
  }
}

LRESULT CNotifyMsgWnd::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CNotifyMsgWnd* self = OwnerOf<CNotifyMsgWnd>(hwnd);
  if (self == nullptr || self->sink_ == nullptr) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_COPYDATA:
      return self->OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    case WM_IPC_SHOW_PHOTO_ITEM:
      return self->sink_->OnShowPhotoItem(static_cast<int64_t>(wParam), lParam != 0 ? 1 : 0);
    case WM_IPC_FILE_SAVED: {
      std::wstring name;
      // lParam is a claim on a string and not trusted as such: when TakeOwnString does not yield
      // one, the message is dropped with 0.
      return backup::TakeOwnString(static_cast<WPARAM>(lParam), name)
                 ? self->sink_->OnFileSavedToCloud(static_cast<int64_t>(wParam), name)
                 : 0;
    }
    case WM_NETWORK_PROBE:
      self->StartProbe(static_cast<int>(wParam));  // busy or not, the probe asks the same
      return 0;
    case WM_IPC_NETWORK_PROBE_RESULT:
      self->EndProbe(static_cast<int>(wParam), lParam);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// ---- CNotifyMsgWndAfterLogined ---------------------------------------------------------

bool CNotifyMsgWndAfterLogined::Create(INotifyMsgWndAfterLogined* sink) {
  if (hwnd_ != nullptr) return true;
  sink_ = sink;
  hwnd_ = CreateOwnedWindow(kAfterLoginWindowClass, &CNotifyMsgWndAfterLogined::Proc, this, nullptr);
  return hwnd_ != nullptr;
}

// Commands still queued are dropped without being run, although their senders were already
// answered TRUE.
void CNotifyMsgWndAfterLogined::Destroy() {
  DestroyOwnedWindow(hwnd_);
  queued_.clear();
}

LRESULT CNotifyMsgWndAfterLogined::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CNotifyMsgWndAfterLogined* self = OwnerOf<CNotifyMsgWndAfterLogined>(hwnd);
  if (self == nullptr || self->sink_ == nullptr) return DefWindowProcW(hwnd, msg, wParam, lParam);
  if (msg == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (data == nullptr) return FALSE;
    // Answered without looking at the data or telling the sink.
    if (data->dwData == SHELLMENU_CMD_SHARE_BEGIN) return TRUE;
    if (data->dwData == device::kExtAndroidResultCode) return self->sink_->OnPhoneAppResult(*data);
    if (data->dwData >= SHELLMENU_AUTOBACKUP_QUERY && data->dwData <= SHELLMENU_AUTOBACKUP_REMOVE) {
      std::vector<std::wstring> folders;
      // These commands concern a single folder, so a list with none or several is refused.
      if (!shell::DecodePathListBlock(data->lpData, data->cbData, folders) || folders.size() != 1) return FALSE;
      return self->sink_->OnAutoBackupFolder(data->dwData, folders[0]);
    }
    if (data->dwData != SHELLMENU_CMD_SAVE && data->dwData != SHELLMENU_CMD_SHARE) return FALSE;
    Command command;
    command.share = data->dwData == SHELLMENU_CMD_SHARE ? 1 : 0;
    if (!shell::DecodePathListBlock(data->lpData, data->cbData, command.paths)) return FALSE;
    // The sender waits for the answer: the command runs after it, from the queue.
    self->queued_.push_back(std::move(command));
    // One message is posted for each queued command, and its handler below runs one command, so
    // they run in the order they came.
    PostMessageW(hwnd, WM_SHELL_COMMAND_QUEUED, 0, 0);
    return TRUE;
  }
  if (msg == WM_TOUR_ENTRY) return self->sink_->OnTourEntry(static_cast<int>(wParam));
  if (msg == WM_SHELL_COMMAND_QUEUED) {
    // The message can arrive with nothing queued, and front() on an empty queue would be
    // undefined.
    if (self->queued_.empty()) return 0;
    // Moved out and removed before the sink runs: should the sink pump messages, a nested call
    // then takes the next command and not this one again.
    Command command = std::move(self->queued_.front());
    self->queued_.pop_front();
    self->sink_->OnShellCommand(command.paths, command.share);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace desk
