/*
 * Opens the windows of the extra functions and connects them to the engine binding.
 * AddExtrasTileActions fills the panel's action map, whose entries open the speed test, the time
 * machine page and the lottery, or post a message asking the main window for the duplicate check.
 * The duplicate check is modeless and lives in one static holder with its engine and host
 * adapters, so a second request raises the open window. The dialog uses both adapters through raw
 * pointers and has to be released before them.
 */
#include "extras/extras_entry.h"

#include <cwchar>
#include <iterator>
#include <memory>

#include "binding/zeroze_impl.h"
#include "extras/binding_services.h"
#include "extras/check_duplicate_dlg.h"
#include "extras/extend_functions_dlg.h"
#include "extras/lottery_dlg.h"
#include "netdisk/cloud_dir_picker.h"
#include "ui/message_box.h"
#include "ui/popup_window.h"
#include "win/text.h"

namespace extras {

namespace {

// Members are destroyed in reverse order, so the dialog goes before the host and engine it points
// to. Keep it declared last.
struct DuplicateCheckHolder {
  std::unique_ptr<BindingDuplicateEngine> engine;
  std::unique_ptr<BindingDuplicateHost> host;
  std::unique_ptr<CCheckDuplicateFileDlg> dialog;
};

DuplicateCheckHolder& Holder() {
  static DuplicateCheckHolder holder;
  return holder;
}

}  // namespace

// The picker is published in openPicker_ just for the length of its modal run, so OpenPickerWindow
// can give its window meanwhile. Cancelling leaves the caller's folder untouched; an empty
// selection is written to it but still reported as false.
bool BindingDuplicateHost::PickCloudFolder(HWND owner, std::wstring* folder) {
  CDlgCloudDirMu picker(owner);
  picker.SetParams(L"Vexa云盘", binding_.GetDiskRoot(), &binding_, 0);
  picker.SetTitle(L"请选择想要排重的目录：");
  picker.SetFlags(1);
  openPicker_ = &picker;
  const int answer = RunPicker(picker, owner);
  openPicker_ = nullptr;
  if (answer != IDOK) return false;
  *folder = picker.GetSelectedPath();
  return !folder->empty();
}

HWND BindingDuplicateHost::OpenPickerWindow() { return openPicker_ != nullptr ? openPicker_->GetHWND() : nullptr; }

int BindingDuplicateHost::RunPicker(CDlgCloudDirMu& picker, HWND owner) { return picker.DoModal(owner); }

// No question is asked here: the paths are recycled at once and only failures are reported. With
// several failures the message gives their number and the reason of the last one.
void BindingDuplicateHost::ConfirmRecycle(const std::vector<std::wstring>& paths, std::vector<std::wstring>* removed,
                                          HWND owner) {
  const std::vector<RecycleFailure> failed = RecycleThroughBinding(binding_, paths, removed);
  if (failed.empty()) return;
  // What the engine refused is told, as the application's own deletions tell it.
  const std::wstring reason = desk::GetFileOpErrorText(failed.back().code);
  wchar_t text[1024];
  if (failed.size() > 1)
    std::swprintf(text, std::size(text), L"无法删除 %d 项，%ls。", static_cast<int>(failed.size()), reason.c_str());
  else
    std::swprintf(text, std::size(text), L"无法删除“%ls”，%ls。", failed[0].name.c_str(), reason.c_str());
  MessageBox(owner, text, L"Vexa云盘", MB_OK | MB_ICONEXCLAMATION);
}

int BindingDuplicateHost::MessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags) {
  return UIMessageBox(owner, text.c_str(), caption.c_str(), flags);
}

void BindingDuplicateHost::RunModal(CWindowWnd& window) { window.ShowModal(); }

// The answer goes back as a posted message, 1 for shown and 0 for not, and the caller is not kept
// waiting. The reply window may have closed in the meantime, hence the IsWindow test.
void BindingDuplicateHost::OpenCloudFolder(const std::wstring& localPath, HWND reply) {
  // Still in the cloud space: on disk, or known to the engine (a file of the cloud not
  // downloaded to this computer has no local copy, and the net-disk view lists it too).
  const bool there = binding_.HasFile(localPath) != 0;
  const bool shown = links_.showInNetDisk && there && links_.showInNetDisk(localPath);
  if (IsWindow(reply)) PostMessageW(reply, WM_DUP_LOCATE_REPLY, shown ? 1 : 0, 0);
}

void OnShowDuplicateCheck(HWND mainWindow, desk::ZErozeimpl& binding, CUIConfig& config, const TipFunction& tip,
                          const DuplicateAppLinks& links) {
  DuplicateCheckHolder& h = Holder();
  if (h.dialog && h.dialog->GetHWND() != nullptr && IsWindow(h.dialog->GetHWND())) {
    ShowWindow(h.dialog->GetHWND(), SW_SHOWNA);
    // Raised to the top without moving, resizing or activating it.
    SetWindowPos(h.dialog->GetHWND(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return;
  }
  // A new check starts only while the engine reports the monitor state; otherwise the user gets a
  // tip and nothing is created.
  if (binding.GetSyncStatus(0).U32(skyapi::SyncStatusRecord::kDisplayStatus) != kEngineStateMonitor) {
    if (tip) tip(mainWindow, L"正在上传或下载文件，请等待传输完成后再试。", L"Vexa云盘 - 文件去重", 48);
    return;
  }
  // The old dialog must go first, because the next two assignments destroy the engine and host it
  // points to.
  h.dialog.reset();
  h.engine = std::make_unique<BindingDuplicateEngine>(binding);
  h.host = std::make_unique<BindingDuplicateHost>(binding, links);
  h.dialog = std::make_unique<CCheckDuplicateFileDlg>(h.engine.get(), h.host.get(), &config);
  if (h.dialog->Create(mainWindow) == nullptr) h.dialog.reset();
}

void OnShowDuplicateCheck(HWND mainWindow, desk::ZErozeimpl& binding, CUIConfig& config, const TipFunction& tip) {
  OnShowDuplicateCheck(mainWindow, binding, config, tip, DuplicateAppLinks{});
}

// A refused path does not stop the rest. Successes are appended to the caller's list, which is not
// cleared first, and failures come back in input order.
std::vector<RecycleFailure> RecycleThroughBinding(desk::ZErozeimpl& binding, const std::vector<std::wstring>& paths,
                                                  std::vector<std::wstring>* removed) {
  std::vector<RecycleFailure> failed;
  for (const std::wstring& path : paths) {
    const int code = binding.RemoveItem(path, 0);
    if (code == desk::kFileOpOk) {
      removed->push_back(path);
      continue;
    }
    std::wstring name = path;
    while (!name.empty() && (name.back() == L'/' || name.back() == L'\\')) name.pop_back();
    // Trailing separators are already gone, so "/docs/old/" is reported as "old".
    const size_t cut = name.find_last_of(L"/\\");
    failed.push_back({cut == std::wstring::npos ? name : name.substr(cut + 1), code});
  }
  return failed;
}

CCheckDuplicateFileDlg* HeldDuplicateCheck() { return Holder().dialog.get(); }

// WM_CLOSE is sent, not posted, so the window has handled it before its objects are released,
// dialog first.
void CloseDuplicateCheck() {
  DuplicateCheckHolder& h = Holder();
  if (h.dialog && IsWindow(h.dialog->GetHWND())) SendMessageW(h.dialog->GetHWND(), WM_CLOSE, 0, 0);
  h.dialog.reset();
  h.host.reset();
  h.engine.reset();
}

// The host is static and stays alive after the window closes, until the next opening replaces it.
void OpenSpeedTest(HWND mainWindow, desk::ZErozeimpl& binding, CUIConfig& config,
                   std::function<void(HWND)> registerStatusWindow, std::function<void(HWND)> unregisterStatusWindow) {
  // The window runs modally, so no opening is under way while the host is replaced.
  static std::unique_ptr<BindingSpeedTestHost> host;
  host = std::make_unique<BindingSpeedTestHost>(binding, config, std::move(registerStatusWindow),
                                                std::move(unregisterStatusWindow));
  ShowSpeedTestWindow(mainWindow, host.get());
}

void ShowFileTimeMachine(HWND mainWindow) {
  CUIXmlSkinWindow page;
  if (page.Init(mainWindow, L"extend_functions\\skin_filetimemachine.xml", L"function_ad", mainWindow) == nullptr) return;
  page.ShowModal();
}

// The speed test action keeps references to the binding and config, and the lottery action a raw
// pointer, so all three must outlive the action map. Without a lottery object no action is added,
// which makes the panel grey that tile.
void AddExtrasTileActions(ExtendFunctionActions& actions, HWND mainWindow, desk::ZErozeimpl& binding, CUIConfig& config,
                          std::function<void(HWND)> registerStatusWindow,
                          std::function<void(HWND)> unregisterStatusWindow, CLotteryDraw* lottery) {
  actions.actions[L"BtnSpeedTest"] = [mainWindow, &binding, &config, registerStatusWindow, unregisterStatusWindow] {
    OpenSpeedTest(mainWindow, binding, config, registerStatusWindow, unregisterStatusWindow);
  };
  // Posting lets the click handler finish before the main window opens the check.
  actions.actions[L"BtnDuplicate"] = [mainWindow] { PostMessageW(mainWindow, WM_SHOW_DUPLICATE_CHECK, 0, 0); };
  actions.actions[L"BtnFileTimeMachine"] = [mainWindow] { ShowFileTimeMachine(mainWindow); };
  if (lottery != nullptr) actions.actions[L"BtnLottery"] = [lottery] { lottery->Start(); };
}

}  // namespace extras
