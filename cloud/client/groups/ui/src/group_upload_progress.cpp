// The upload dialog of groups and the safe box: the start, the progress, the managers'
// transfer messages and the answers to their questions.
#include "groups_ui/group_upload_progress.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "foundation/text_format.h"
#include "groups/group_manager.h"
#include "groups_ui/group_dialog_host.h"
#include "netdisk/copy_progress.h"
#include "netdisk/file_operate_prompts.h"
#include "safebox/safebox_manager.h"
#include "safebox/safebox_view_common.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/progress_bar.h"
#include "win/file.h"
#include "win/text.h"
#include "win/time.h"

namespace skydesk {

namespace {

constexpr const wchar_t* kTitle = L"上传文件 - Vexa云盘";
constexpr const wchar_t* kSkip = L"跳过";

namespace fs = std::filesystem;

// Bytes of a file, or of every file below a folder; what cannot be read (a vanished entry,
// a folder without rights) counts nothing.
uint64_t SizeOnDisk(const std::wstring& path) {
  std::error_code ec;
  const fs::path p(win::WideToUtf8(path));
  // The error-code forms do not throw: a path that is gone is neither a regular file nor a folder
  // and ends as 0.
  if (fs::is_regular_file(p, ec)) {
    const auto size = fs::file_size(p, ec);
    return ec ? 0 : size;
  }
  if (!fs::is_directory(p, ec)) return 0;
  uint64_t sum = 0;
  for (auto it = fs::recursive_directory_iterator(p, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Each entry has its own error code, so a file that cannot be read is left out and the walk
    // goes on. An error in the outer code ends the walk and keeps the sum so far.
    std::error_code fileEc;
    if (it->is_regular_file(fileEc)) {
      const auto size = it->file_size(fileEc);
      if (!fileEc) sum += size;
    }
  }
  return sum;
}

bool IsFolder(const std::wstring& path) {
  std::error_code ec;
  return fs::is_directory(fs::path(win::WideToUtf8(path)), ec);
}

// Local paths of this platform: '/' separates, a '\\' is part of a name.
std::wstring WithoutTrailingSlash(std::wstring path) {
  while (path.size() > 1 && path.back() == L'/') path.pop_back();
  return path;
}

// "/home/docs/" gives "docs", and a path without a slash is returned whole. The root "/" gives an
// empty name.
std::wstring NameOf(const std::wstring& path) {
  const std::wstring trimmed = WithoutTrailingSlash(path);
  const size_t at = trimmed.rfind(L'/');
  return at == std::wstring::npos ? trimmed : trimmed.substr(at + 1);
}

std::wstring FolderOf(const std::wstring& path) {
  const std::wstring trimmed = WithoutTrailingSlash(path);
  const size_t at = trimmed.rfind(L'/');
  // A slash at position 0 is kept, so "/docs" gives "/" and not an empty folder; "/home/docs"
  // gives "/home". A bare name has no folder.
  return at == std::wstring::npos ? std::wstring() : trimmed.substr(0, at == 0 ? 1 : at);
}

}  // namespace

CDlgGroupUploadProgress::CDlgGroupUploadProgress(HWND parent, CCloudCmdGroup& groups, CCloudSafeBoxMgr& safeBox,
                                                 IGroupDialogHost& host)
    : CComSkinDialog(kTemplateId, parent), m_groups(groups), m_safeBox(safeBox), m_host(host) {}

// Has to be called before the start timer fires, because Start does nothing with an empty list. It
// reads the whole tree below each chosen folder before it returns, which can take a while; the sum
// is shown only in the closing text.
void CDlgGroupUploadProgress::SetFiles(const std::vector<std::wstring>& files) {
  m_files = files;
  m_startTime = GetTickCount64();
  m_totalSize = 0;
  for (const auto& file : m_files) m_totalSize += SizeOnDisk(file);
}

// ---- progress ----

int CDlgGroupUploadProgress::SecondsLeft(uint64_t elapsedMs, int percent) {
  // No estimate exists before the first percent, and the test also keeps the division below from
  // dividing by zero.
  if (percent <= 0) return 0;
  if (percent >= 100) return 0;
  // Assumes the rest goes at the average speed so far. After 30000 ms at 25 percent: 30000 / 25 =
  // 1200 ms for each percent, times the remaining 75 is 90000 ms, so 90 seconds.
  return static_cast<int>(elapsedMs / static_cast<uint64_t>(percent) * static_cast<uint64_t>(100 - percent) / 1000);
}

std::wstring CDlgGroupUploadProgress::TimeLeftText(int secondsLeft) {
  const std::wstring phrase = TimeLeftPhrase(secondsLeft);
  // The comma comes only with a phrase; without an estimate the status sentence in SetProgress
  // closes up without a stray mark.
  return phrase.empty() ? phrase : phrase + L"，";
}

void CDlgGroupUploadProgress::SetStatusText(const std::wstring& text) {
  m_status = text;
  SetControlText(kStatusLine, m_status.c_str());
}

void CDlgGroupUploadProgress::SetProgress(int percent, int secondsLeft) {
  ShowProgressPercent(GetControl(kBar), GetControl(kPercent), percent);
  // At 100 the status line is left alone, because UpdateProgress has just written the closing text
  // there.
  if (percent != 100) SetStatusText(L"正在添加文件到Vexa云盘，" + TimeLeftText(secondsLeft) + L"请稍候...");
}

void CDlgGroupUploadProgress::UpdateProgress() {
  uint64_t total = 0, done = 0;
  const int percent = m_bSafeBox ? m_safeBox.GetProgress(&total, &done) : m_groups.GetTransferProgress(&total, &done);
  int secondsLeft = SecondsLeft(GetTickCount64() - m_startTime, percent);
  if (percent >= 100) {
    wchar_t text[256];
    // The count is of the chosen entries, so a folder is one item, while the size covers
    // everything below it.
    std::swprintf(text, 256, L"全部 %d 个项目（共 %ls）已上传完成", static_cast<int>(m_files.size()),
                  FormatSizeText(m_totalSize).c_str());
    SetStatusText(text);
    // Stays set: if the manager later reports a lower percentage, the bar is still held at 100 and
    // the closing text is not overwritten.
    m_bComplete = true;
    secondsLeft = 0;
  }
  SetProgress(m_bComplete ? 100 : percent, secondsLeft);
}

// ---- the window ----

BOOL CDlgGroupUploadProgress::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  // The mode must be chosen before the window opens and then stay, since OnDestroy uses it to pick
  // the manager to unregister from. Registering comes before the start timer, so the window is
  // known before an upload can send it messages.
  if (m_bSafeBox) {
    m_safeBox.AddNotifyWindow(GetHWND());
  } else {
    m_groups.AddNotifyWindow(GetHWND());
  }
  m_bRegistered = true;
  // A window of its own in the taskbar, not a tool window.
  const LONG_PTR exStyle = GetWindowLongPtrW(GetHWND(), GWL_EXSTYLE);
  SetWindowLongPtrW(GetHWND(), GWL_EXSTYLE, (exStyle & ~static_cast<LONG_PTR>(WS_EX_TOOLWINDOW)) | WS_EX_APPWINDOW);
  SetWindowTextW(GetHWND(), kTitle);
  StandardStart(471, 246, true);
  SetProgress(0, 0);
  // The clock set in SetFiles is started again, so reading the sizes and opening the window do not
  // count in the estimate.
  m_startTime = GetTickCount64();
  SetDialogTimer(kProgressTimer, kProgressMs);
  // The upload begins from a timer because Start can end the dialog or put up questions, neither
  // of which belongs inside the window's initialisation.
  SetDialogTimer(kStartTimer, kStartMs);
  m_host.SetPreventSleep(kKeepAwakeKey, true);
  return TRUE;
}

void CDlgGroupUploadProgress::CreateFrameControls() {
  CComSkinDialog::CreateFrameControls();
  const RECT c = GetContentRect();
  const int width = c.right - c.left;
  AddButton(kCancel, c.right - 95, c.bottom - 36, c.right - 15, c.bottom - 12);
  AddLabel(kPicture, c.left, c.top + 60, c.left + width, c.top + 107);
  AddLabel(kStatusLine, c.left + 20, c.top + 120, c.left + 20 + width - 50, c.top + 140);
  if (CUILabel* file = AddLabel(kFileLine, c.left + 20, c.top + 140, c.left + 20 + width - 50, c.top + 162))
    file->SetTextStyle(DT_SINGLELINE | DT_VCENTER | DT_PATH_ELLIPSIS);
  if (CUIProgressBar* bar = AddProgressBar(kBar, c.left + 21, c.bottom - 70, c.left + 21 + width - 50, c.bottom - 53))
    bar->SetRange(0, 100);
  if (CUILabel* tip = AddLabel(kPercent, c.left + 21, c.bottom - 89, c.left + 54, c.bottom - 70))
    tip->SetTextStyle(DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SetControlVisible(kPercent, false);
  if (CUILabel* name = AddLabel(kErrorFile, c.left + 20, c.bottom - 53, c.left + width - 90, c.bottom - 33))
    name->SetTextStyle(DT_SINGLELINE | DT_VCENTER | DT_PATH_ELLIPSIS);
  SetControlVisible(kErrorFile, false);
  // Ends 110 pixels from the right edge, which leaves a gap of 15 to the button that starts at 95
  // and lies at the same height.
  if (CUILabel* reason = AddLabel(kErrorReason, c.left + 20, c.bottom - 33, c.left + width - 110, c.bottom - 13))
    reason->SetTextStyle(DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  // The visibility of this line is also a state: OnBatchDone reads it to decide whether the window
  // may close by itself. Showing it for anything but a failure would keep the window open.
  SetControlVisible(kErrorReason, false);
}

void CDlgGroupUploadProgress::InitFrameSkin() {
  CComSkinDialog::InitFrameSkin();
  TUIImageInfo image;
  if (auto* button = dynamic_cast<CUIButton*>(GetControl(kCancel)); button != nullptr &&
                                                                     LoadImage(L"btn_common_button1.png", image, 4))
    button->SetImage(image);
  SetButtonTextStyles(kCancel, L"setting_btn_cancel_n", L"setting_btn_cancel_f", L"setting_btn_cancel_p",
                      L"setting_btn_cancel_d");
  if (auto* picture = dynamic_cast<CUILabel*>(GetControl(kPicture)); picture != nullptr &&
                                                                      LoadImage(L"file_operater_pic.png", image))
    picture->SetImage(image.pImage);
  SetLabelFont(kFileLine, L"gray");
  SetLabelFont(kErrorFile, L"default");
  SetLabelFont(kErrorReason, L"default");
  if (auto* bar = dynamic_cast<CUIProgressBar*>(GetControl(kBar)); bar != nullptr && LoadImage(L"prg_copy.png", image, 2)) {
    image.rcStyleBox = RECT{3, 0, 3, 0};
    bar->SetForeImage(image);
  }
  if (auto* tip = dynamic_cast<CUILabel*>(GetControl(kPercent)); tip != nullptr && LoadImage(L"progress_tip.png", image))
    tip->SetImage(image.pImage);
}

void CDlgGroupUploadProgress::InitControlTexts() {
  SetControlText(kFrameTitle, kTitle);
  SetControlText(kCancel, L"取消");
  SetControlText(kStatusLine, L"正在添加文件到Vexa云盘，请稍候...");
  SetControlText(kFileLine, L"正在比对文件...");
}

void CDlgGroupUploadProgress::Notify(TNotifyUI& msg) {
  if (msg.Type != NotifyClick || msg.pSender == nullptr) return;
  switch (static_cast<int>(msg.pSender->GetID())) {
    case kCancel:
    case kFrameClose:
      OnCancel();
      break;
    case kFrameMinimize:
      ShowWindow(GetHWND(), SW_MINIMIZE);
      break;
    default:
      break;
  }
}

bool CDlgGroupUploadProgress::SplitTarget(std::wstring& gid, std::wstring& remote) const {
  // Both outputs are usable only on true; a target that splits but names no group is refused as
  // well.
  return CCloudCmdGroup::SplitGroupLocalPath(m_target, gid, remote) != 0 && !gid.empty();
}

void CDlgGroupUploadProgress::OnCancel() {
  // Once the batch has ended the button reads "确定": there is nothing left to stop.
  if (m_bBatchDone) {
    EndDialog(IDOK);
    return;
  }
  if (m_bSafeBox) {
    m_safeBox.CancelTransfers(0);
  } else if (std::wstring gid, remote; SplitTarget(gid, remote)) {
    m_groups.CancelTransfers(gid, 0);
  }
  // The window closes without waiting for the transfers to stop, and closes too when the target
  // cannot be split and nothing was cancelled.
  EndDialog(IDCANCEL);
}

void CDlgGroupUploadProgress::OnTimer(UINT_PTR id) {
  if (id == kStartTimer) {
    // The timer runs once and is stopped first: Start can wait on a question while messages still
    // arrive, and a second tick would begin the upload again.
    KillDialogTimer(kStartTimer);
    Start();
  } else if (id == kProgressTimer) {
    UpdateProgress();
  }
}

// A target that cannot be resolved, or a manager that starts nothing, ends the dialog with IDOK
// and leaves m_nResult unset. An empty file list leaves the window open instead.
void CDlgGroupUploadProgress::Start() {
  std::wstring remote;
  if (m_bSafeBox) {
    if (!m_safeBox.LocalToRemotePath(m_target, remote)) {
      EndDialog(IDOK);
      return;
    }
    if (m_files.empty()) return;
    // The names already in the target are the service's: its listing of the folder comes
    // first (WM_SAFEBOX_UPLOAD_LISTED). Only a manager that cannot ask (no safe-box window
    // takes its replies) has the cache alone to go by.
    if (m_safeBox.ListFolderForUpload(remote)) {
      // Marks a listing as awaited. The upload goes on in OnSafeBoxTargetListed, which accepts
      // only a reply for this folder.
      m_listingFolder = remote;
      return;
    }
    UploadToSafeBox(remote);
    return;
  }
  std::wstring gid;
  if (!SplitTarget(gid, remote)) {
    EndDialog(IDOK);
    return;
  }
  if (m_files.empty()) return;
  // The dialog passes itself for the manager's questions, which arrive in OnExistingFile and its
  // neighbours.
  if (m_groups.UploadToGroup(gid, m_files, remote, this) == 0) {
    EndDialog(IDOK);
    return;
  }
  // From here on the files are the manager's. LockedOut and OnSafeBoxLocked read this value to
  // tell a running upload from one still being prepared.
  m_nResult = 1;
}

void CDlgGroupUploadProgress::OnSafeBoxTargetListed(int code, const std::wstring& folder) {
  if (m_listingFolder.empty() || folder != m_listingFolder) return;
  // Cleared before anything else, so that a second reply for the same folder cannot start a second
  // upload.
  m_listingFolder.clear();
  // Without the listing nothing is uploaded. The window stays open with the reason, and
  // m_bBatchDone turns the button into a plain close that returns IDOK.
  if (code != 0) {
    KillDialogTimer(kProgressTimer);
    SetControlVisible(kBar, false);
    SetControlVisible(kPercent, false);
    SetControlText(kCancel, L"确定");
    m_bBatchDone = true;
    SetControlText(kErrorReason, code == SAFEBOX_ERR_KEY_INVALID ? L"错误原因：保险箱认证信息已过期。"
                                                                 : L"错误原因：无法读取保险箱里的文件列表，文件没有上传。");
    SetControlVisible(kErrorReason, true);
    return;
  }
  UploadToSafeBox(folder);
}

void CDlgGroupUploadProgress::UploadToSafeBox(const std::wstring& folder) {
  // Taken before the first question. A box locked and opened again in between looks open, but its
  // count differs: 3 here and 4 afterwards tells LockedOut that a lock took place.
  m_nAskingLockCount = m_safeBox.LockCount();
  const int started = m_safeBox.UploadFiles(m_files, folder, this);
  // A lock during its questions stopped the upload: the window says so.
  if (LockedOut()) {
    ShowLockedOut();
    return;
  }
  if (started == 0) {
    EndDialog(IDOK);
    return;
  }
  m_nResult = 1;
}

void CDlgGroupUploadProgress::OnItemProgress(const GroupTransferItem* item) {
  if (item == nullptr) return;
  const std::wstring name = NameOf(item->localPath);
  SetControlText(kFileLine, (L"正在上传  " + name + L"...").c_str());
  // Either number alone makes the item a failure. The error lines then stay: later items that
  // succeed change only the file line, and another failure replaces the name and reason.
  if (item->errorCategory == 0 && item->errorCode == 0) return;
  std::wstring reason = m_groups.GetErrorText(item->errorCode);
  // A code without a text of its own is shown as its number, so the reason line is not left blank.
  // The group manager supplies the texts for safe-box items too.
  if (reason.empty()) reason = std::to_wstring(item->errorCode);
  SetControlText(kErrorFile, name.c_str());
  SetControlText(kErrorReason, (L"错误原因：" + reason + L"。").c_str());
  SetControlVisible(kErrorFile, true);
  SetControlVisible(kErrorReason, true);
}

void CDlgGroupUploadProgress::OnBatchDone() {
  KillDialogTimer(kProgressTimer);
  for (int id : {static_cast<int>(kBar), static_cast<int>(kPercent), static_cast<int>(kStatusLine),
                 static_cast<int>(kFileLine)})
    SetControlVisible(id, false);
  SetControlText(kCancel, L"确定");
  m_bBatchDone = true;
  CUIControl* reason = GetControl(kErrorReason);
  // With no failure on show the window closes by itself. Otherwise it stays until the user presses
  // the button, which now ends it with IDOK.
  if (reason == nullptr || !reason->IsVisible()) EndDialog(IDOK);
}

void CDlgGroupUploadProgress::OnNothingToUpload() {
  KillDialogTimer(kProgressTimer);
  SetControlVisible(kBar, false);
  SetControlVisible(kPercent, false);
  // m_bBatchDone is not set here, so the button still takes the cancelling way through OnCancel
  // and the dialog ends with IDCANCEL.
  SetControlText(kCancel, L"取消");
  SetControlText(kErrorReason, L"不支持上传空文件夹！");
  SetControlVisible(kErrorReason, true);
}

bool CDlgGroupUploadProgress::LockedOut() const {
  // Group uploads do not depend on the box, and files already handed over are no longer stopped by
  // a lock.
  if (!m_bSafeBox || m_nResult == 1) return false;
  // A lock whose notice is still on its way counts as well.
  return m_bLockedOut || (m_nAskingLockCount >= 0 && m_safeBox.LockCount() != m_nAskingLockCount);
}

void CDlgGroupUploadProgress::OnSafeBoxLocked() {
  // A question about a file of the box leaves the screen with the lock, as if closed: its
  // answer would send nothing now, even when the box was opened again meanwhile.
  if (m_pAsking != nullptr && LockedOut()) m_pAsking->CloseShown();
  // The box may have been opened again before this notice arrived. The window is then left as it
  // is, and an upload caught in its questions finds the changed count in UploadToSafeBox.
  if (!m_safeBox.IsLocked()) return;
  KillDialogTimer(kStartTimer);
  KillDialogTimer(kProgressTimer);
  m_listingFolder.clear();  // a listing that comes after the lock starts nothing
  // What the manager was handed is the engine's to finish; the names leave the screen.
  if (m_nResult == 1 || m_bBatchDone) {
    EndDialog(IDCANCEL);
    return;
  }
  ShowLockedOut();
}

// Can run twice for one lock, first from the notice and then when UploadToSafeBox returns from its
// questions; the second run changes nothing. The failed file's name is hidden along with the
// progress.
void CDlgGroupUploadProgress::ShowLockedOut() {
  KillDialogTimer(kStartTimer);
  KillDialogTimer(kProgressTimer);
  for (int id : {static_cast<int>(kBar), static_cast<int>(kPercent), static_cast<int>(kStatusLine),
                 static_cast<int>(kFileLine), static_cast<int>(kErrorFile)})
    SetControlVisible(id, false);
  SetControlText(kCancel, L"确定");
  m_bBatchDone = true;
  m_bLockedOut = true;
  SetControlText(kErrorReason, L"错误原因：文件保险箱已锁定，文件没有上传。");
  SetControlVisible(kErrorReason, true);
}

LRESULT CDlgGroupUploadProgress::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Both managers' messages are served by the same case labels below, which works only while their
  // numbers are equal.
  static_assert(WM_GROUP_TRANSFER_UPDATE == WM_SAFEBOX_TRANSFER_PROGRESS &&
                WM_GROUP_BATCH_DONE == WM_SAFEBOX_TRANSFERS_DONE && WM_GROUP_UPLOAD_EMPTY == WM_SAFEBOX_NOTHING_TO_UPLOAD);
  switch (msg) {
    case WM_GROUP_TRANSFER_UPDATE:
      // The safe-box manager posts the number of this window's copy; the groups window lends
      // one for the time of its send. Any other number shows nothing.
      OnItemProgress(TakeGroupResult<GroupTransferItem>(lParam).get());
      return 0;
    case WM_GROUP_BATCH_DONE:
      OnBatchDone();
      return 0;
    case WM_GROUP_UPLOAD_EMPTY:
      OnNothingToUpload();
      return 0;
    case WM_SAFEBOX_UPLOAD_LISTED:
      if (m_bSafeBox) {
        const auto folder = TakeSafeBoxResult<std::wstring>(lParam);
        // A result that is no longer there is ignored, and the dialog goes on waiting for its
        // listing.
        if (folder != nullptr) OnSafeBoxTargetListed(static_cast<int>(wParam), *folder);
        return 0;
      }
      break;
    case WM_SAFEBOX_LOCKED:
      if (m_bSafeBox) {
        OnSafeBoxLocked();
        return 0;
      }
      break;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        OnCancel();
        return 0;
      }
      // Enter is swallowed here, so the base class does not see it and cannot act on it.
      if (wParam == VK_RETURN) return 0;
      break;
    default:
      if (m_bSafeBox && FreeUnhandledResult(msg, wParam, lParam)) return 0;
      break;
  }
  return CComSkinDialog::HandleMessage(msg, wParam, lParam);
}

void CDlgGroupUploadProgress::OnDestroy() {
  KillDialogTimer(kProgressTimer);
  KillDialogTimer(kStartTimer);
  // Unregisters only what OnInitDialog registered, and only once.
  if (m_bRegistered) {
    if (m_bSafeBox) {
      m_safeBox.RemoveNotifyWindow(GetHWND(), true);
    } else {
      m_groups.RemoveNotifyWindow(GetHWND());
    }
    m_bRegistered = false;
  }
  // The status is refreshed on every close; the syncing state is announced only when the engine
  // reports that it is at work.
  if (m_host.RefreshSyncStatus() == kEngineSyncingStatus) m_host.PostSyncState(1);
  // Releases the request made in OnInitDialog under the same key; every way out of the dialog ends
  // here.
  m_host.SetPreventSleep(kKeepAwakeKey, false);
  CComSkinDialog::OnDestroy();
}

// ---- the questions ----

int CDlgGroupUploadProgress::Ask(const std::wstring& message, const std::wstring& firstChoice,
                                 const std::wstring& secondChoice, const std::wstring& localPath, bool offerAll,
                                 int& remembered) {
  // The answers are 0 for the first choice, 1 for the second and 4 to stop the whole upload. After
  // a lock no further question is shown.
  if (LockedOut()) return 4;
  CommonFileOperatePromptRunner common;
  IFileOperatePrompt* prompt = m_pPrompt != nullptr ? m_pPrompt : &common;
  int all = 0;
  // Set only while the question stands, so that OnSafeBoxLocked can close it. It may point to the
  // local runner above and must not outlive this call.
  m_pAsking = prompt;
  const int choice = ShowCommonFileOperatePrompt(prompt, GetHWND(), message, firstChoice, secondChoice,
                                                 NameOf(localPath), FolderOf(localPath), offerAll, &all);
  m_pAsking = nullptr;
  // The box locked while the question stood: the answer stops the upload and is not kept.
  if (LockedOut()) return 4;
  // Closing the question, 2, becomes 4. Where no first choice was offered, 0 is turned into 1, so
  // a file that cannot be uploaded is skipped and not replaced.
  int answer = choice == 2 ? 4 : choice;
  if (answer == 0 && firstChoice.empty()) answer = 1;
  // An answer is kept for the remaining files only when the user asked for it, and a stop is not
  // kept.
  if (all && choice != 2) remembered = answer;
  return answer;
}

int CDlgGroupUploadProgress::OnExistingFile(int own, const std::wstring& localPath, const std::wstring& cachePath) {
  if (LockedOut()) return 4;  // a remembered answer uploads nothing after a lock either
  const bool offerAll = m_files.size() > 1;
  // Anything but 1 is treated as a refused overwrite. Its remembered answer is separate from that
  // of the name clashes, so skipping all failures does not skip later clashes; -1 means that
  // nothing is remembered.
  if (own != 1) {
    if (m_nFailureAnswer != -1) return m_nFailureAnswer;
    return Ask(L"操作失败，可能没有权限覆盖这个文件。", L"", kSkip, localPath, offerAll, m_nFailureAnswer);
  }
  if (m_nClashAnswer != -1) return m_nClashAnswer;
  CloudFileInfo existing;
  // An entry that the cache does not know counts as a file. Equal kinds can be merged or replaced;
  // for unequal kinds only skipping is offered.
  const bool cloudFolder = m_groups.GetCacheFileInfoByLocalPath(cachePath, existing) != 0 && existing.folder;
  const bool localFolder = IsFolder(localPath);
  if (localFolder && cloudFolder)
    return Ask(L"发现同名文件夹，是否要进行合并？", L"合并", kSkip, localPath, offerAll, m_nClashAnswer);
  if (!localFolder && !cloudFolder)
    return Ask(L"发现同名文件，您要使用正在复制的文件替换它吗？", L"替换", kSkip, localPath, offerAll, m_nClashAnswer);
  if (localFolder)
    return Ask(L"指定的文件夹与云盘里的文件重名，不能上传。", L"", kSkip, localPath, offerAll, m_nClashAnswer);
  return Ask(L"指定的文件与云盘里的文件夹重名，不能上传。", L"", kSkip, localPath, offerAll, m_nClashAnswer);
}

// Serves name clashes in the safe box as well as system files. The first argument tells whether
// the existing entry is a folder, so no cache is asked here.
int CDlgGroupUploadProgress::OnSystemFile(int folder, const std::wstring& localPath, const std::wstring& remoteFolder) {
  if (LockedOut()) return 4;  // a remembered answer uploads nothing after a lock either
  (void)remoteFolder;
  if (m_nClashAnswer != -1) return m_nClashAnswer;
  const DWORD attributes = GetFileAttributesW(localPath.c_str());
  // An entry that went away after it was chosen is a missing source, not a system file.
  if (attributes == INVALID_FILE_ATTRIBUTES) return OnMissingFile(localPath);
  const bool localFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const bool offerAll = m_files.size() > 1;
  // Comes before the clash questions, so a system file gets this one even when its name is also
  // taken. The choice for all files is offered even for a single entry, and the answer is shared
  // with the clashes.
  if (!localFolder && (attributes & FILE_ATTRIBUTE_SYSTEM) != 0)
    return Ask(L"您上传的文件中包含计算机系统文件。确定还要继续上传？", L"确定", L"取消", localPath, true, m_nClashAnswer);
  // The comparison holds for folder on folder and file on file. A local folder against an existing
  // file, or the reverse, falls through to the questions that offer only skipping.
  if (localFolder == (folder != 0)) {
    return localFolder ? Ask(L"发现同名文件夹，是否要进行合并？", L"合并", kSkip, localPath, offerAll, m_nClashAnswer)
                       : Ask(L"发现同名文件，您要使用正在复制的文件替换它吗？", L"替换", kSkip, localPath, offerAll,
                             m_nClashAnswer);
  }
  if (localFolder)
    return Ask(L"指定的文件夹与保险箱里的文件重名，不能上传。", L"", kSkip, localPath, offerAll, m_nClashAnswer);
  return Ask(L"指定的文件与保险箱里的文件夹重名，不能上传。", L"", kSkip, localPath, offerAll, m_nClashAnswer);
}

int CDlgGroupUploadProgress::OnMissingFile(const std::wstring& localPath) {
  if (LockedOut()) return 4;  // a remembered answer uploads nothing after a lock either
  // Missing sources have a remembered answer of their own, also used when OnSystemFile finds that
  // an entry has gone.
  if (m_nMissingAnswer != -1) return m_nMissingAnswer;
  return Ask(L"操作失败，源文件不存在。", L"", kSkip, localPath, m_files.size() > 1, m_nMissingAnswer);
}

}  // namespace skydesk
