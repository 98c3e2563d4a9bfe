// The application's file work that several views share: deleting mirror items to the
// engine's recycle bin, opening and playing cloud files, the copy of cloud items into a
// local folder and its resumption after a restart, the drop upload into a group or the safe
// box, the watched downloads, the session's temporary files, the caches cleared when the
// user leaves, the desktop launcher, the "Computer" entry and the closing of the other
// windows at exit. User-interface thread, except the watched-download and temporary-file
// lists, which their locks guard.
#include <algorithm>
#include <filesystem>

#include "binding/virtual_paths.h"
#include "foundation/file_util.h"
#include "foundation/install_info.h"
#include "foundation/path_util.h"
#include "groups/group_manager.h"
#include "groups_ui/group_dialog_host.h"
#include "groups_ui/group_upload_progress.h"
#include "netdisk/cloud_copy.h"
#include "netdisk/computer_folder.h"
#include "netdisk/copy_progress.h"
#include "safebox/safebox_manager.h"
#include "shell/file_info_manager.h"
#include "skydesk/app.h"
#include "skydesk/dlg_waiting.h"
#include "skydesk/main_dlg.h"
#include "skydesk/media_player_support.h"
#include "skydesk/session_backup.h"
#include "skydesk/session_import.h"
#include "skydesk/session_pictures.h"
#include "ui/message_box.h"
#include "win/file.h"
#include "win/folders.h"
#include "win/text.h"
#include "win/time.h"

namespace desk {
namespace {

constexpr const wchar_t* kCaption = L"Vexa云盘";
constexpr const wchar_t* kShortcutName = L"Vexa云盘.desktop";
constexpr const wchar_t* kLightShortcutName = L"Vexa云盘轻版.desktop";
constexpr const wchar_t* kDefaultImportDevice = L"设备";

std::wstring LeafName(const std::wstring& path) {
  std::wstring trimmed = path;
  while (trimmed.size() > 1 && (trimmed.back() == L'/' || trimmed.back() == L'\\')) trimmed.pop_back();
  const size_t cut = trimmed.find_last_of(L"/\\");
  return cut == std::wstring::npos ? trimmed : trimmed.substr(cut + 1);
}

// The pattern list holds "*.ext" entries separated by ";"; an entry is matched whole (the
// lists' "*.3gpp " with its blank matches no plain ".3gpp" file, as in the categories).
bool ExtensionInPatterns(const std::wstring& path, const wchar_t* patterns) {
  const std::wstring extension = GetExtensionLower(CString(path.c_str()), true).GetString();
  if (extension.size() < 2) return false;
  const std::wstring wanted = L"*" + extension;
  const std::wstring list = patterns;
  size_t start = 0;
  while (start <= list.size()) {
    const size_t end = std::min(list.find(L';', start), list.size());
    if (list.compare(start, end - start, wanted) == 0) return true;
    start = end + 1;
  }
  return false;
}

bool IsLocalFile(const std::wstring& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(win::WideToUtf8(path), ec);
}

bool PathIsThere(const std::wstring& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(win::WideToUtf8(path), ec));
}

void RemoveTree(const std::wstring& path) {
  std::error_code ec;
  std::filesystem::remove_all(win::WideToUtf8(path), ec);
}

std::wstring DesktopFile(const wchar_t* name) { return JoinPath(CString(win::SpecialFolder(CSIDL_DESKTOPDIRECTORY).c_str()), CString(name)).GetString(); }

// The cache clean-up's work, run by the waiting dialog's worker.
struct CacheParts {
  std::wstring albumThumbs, backupThumbs, backupRecords;
};

int CleanCaches(CDlgWaintingEx*, void* user) {
  const auto& parts = *static_cast<const CacheParts*>(user);
  if (!parts.albumThumbs.empty()) RemoveTree(parts.albumThumbs);
  if (!parts.backupThumbs.empty()) RemoveTree(parts.backupThumbs);
  if (!parts.backupRecords.empty()) {
    RemoveTree(parts.backupRecords);
    for (int copy = 1; PathIsThere(parts.backupRecords + L"." + std::to_wstring(copy)); ++copy)
      RemoveTree(parts.backupRecords + L"." + std::to_wstring(copy));
  }
  return 1;
}

struct WindowSearch {
  DWORD process = 0;
  HWND keep[2] = {nullptr, nullptr};
  std::vector<HWND> found;
};

BOOL CollectPopups(HWND window, LPARAM param) {
  auto& search = *reinterpret_cast<WindowSearch*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != search.process || window == search.keep[0] || window == search.keep[1]) return TRUE;
  if (!IsWindowVisible(window) || (GetWindowLongPtrW(window, GWL_STYLE) & WS_POPUP) == 0) return TRUE;
  RECT client{0, 0, 0, 0};
  if (!GetClientRect(window, &client) || client.right <= client.left || client.bottom <= client.top) return TRUE;
  search.found.push_back(window);
  return TRUE;
}

}  // namespace

// What the copy progress window asks of the application.
class CTaveloApp::CopyProgressHost : public ICopyProgressHost {
 public:
  explicit CopyProgressHost(CTaveloApp& app) : app_(app) {}
  HWND MainWindow() override { return app_.mainWindow_ != nullptr ? app_.mainWindow_->GetHWND() : nullptr; }
  bool IsStopping() override { return app_.quit_.load() != 0; }
  void SetPreventSleep(const std::wstring& key, bool on) override { app_.SetPreventSleep(key, !on, false); }
  void PostSyncState(int state) override { app_.PostSyncState(state); }
  void PlayFinishedSound() override { MessageBeep(MB_OK); }

 private:
  CTaveloApp& app_;
};

// What the group upload window asks of the application.
class CTaveloApp::GroupUploadHost : public skydesk::IGroupDialogHost {
 public:
  explicit GroupUploadHost(CTaveloApp& app) : app_(app) {}
  void SetPreventSleep(const std::wstring& key, bool on) override { app_.SetPreventSleep(key, !on, false); }
  int RefreshSyncStatus() override {
    return static_cast<int>(app_.engine_.GetSyncStatus(1).U32(SyncStatusRecord::kDisplayStatus));
  }
  void PostSyncState(int state) override {
    if (state == 1 && app_.mainWindow_ != nullptr && IsWindow(app_.mainWindow_->GetHWND()))
      PostMessageW(app_.mainWindow_->GetHWND(), WM_TASK_STATUS, kTaskStatusRunning, 0);
  }
  void OpenClientLink(const std::wstring& key) override { app_.OpenWebLink(key); }

 private:
  CTaveloApp& app_;
};

// ---- deleting to the recycle bin ----

int CTaveloApp::ConfirmRecycle(const std::vector<std::wstring>& paths, std::vector<std::wstring>& deleted, bool ask,
                               HWND owner) {
  if (mainWindow_ == nullptr || !IsWindow(mainWindow_->GetHWND())) return 0;
  deleted.clear();
  const int n = static_cast<int>(paths.size());
  if (n == 0) return 1;
  wchar_t question[1024];
  if (n == 1)
    std::swprintf(question, 1024, L"确认要把 <b>%ls</b> 放入回收站吗？", LeafName(paths[0]).c_str());
  else
    std::swprintf(question, 1024, L"确认要把 <c #0000A0>%ls</c> 等 <c #F00000>%d</c> 项放入回收站吗？",
                  LeafName(paths[0]).c_str(), n);
  if (ask && Ask(owner != nullptr ? owner : mainWindow_->GetHWND(), question, kCaption, MB_YESNO | MB_ICONQUESTION) != IDYES)
    return 1;
  int lastCode = 0;
  std::vector<std::wstring> failed;
  for (const std::wstring& path : paths) {
    FileItemRecord record;
    if (engine_.GetFileInfo(path, record) &&
        (record.state == skyapi::kItemDownloading || record.state == skyapi::kItemWaitDown))
      engine_.CancelDownload(path, 1);
    const int code = engine_.RemoveItem(path, 0);
    if (code != 0) {
      lastCode = code;
      failed.push_back(LeafName(path));
      continue;
    }
    GetFileInfoManager()->RemoveImage(path);
    deleted.push_back(path);
  }
  if (!failed.empty()) {
    wchar_t text[1024];
    const std::wstring reason = GetFileOpErrorText(lastCode);
    if (failed.size() > 1)
      std::swprintf(text, 1024, L"无法删除 %d 项，%ls。", static_cast<int>(failed.size()), reason.c_str());
    else
      std::swprintf(text, 1024, L"无法删除“%ls”，%ls。", failed[0].c_str(), reason.c_str());
    SendTipMessage(false, text, L"", 48);
  }
  return static_cast<int>(failed.size()) < n ? 1 : 0;
}

int CTaveloApp::DeleteLocalItems(const std::vector<std::wstring>& paths, bool ask, HWND owner) {
  std::vector<std::wstring> deleted;
  return ConfirmRecycle(paths, deleted, ask, owner);
}

// ---- opening and playing ----

bool CTaveloApp::IsVideoFile(const std::wstring& path) { return ExtensionInPatterns(path, GetVideoExtFilter()); }

bool CTaveloApp::IsPictureFile(const std::wstring& path) { return ExtensionInPatterns(path, GetPictureExtFilter()); }

bool CTaveloApp::CanPlayCloudVideo(const std::wstring& path) {
  if (path.empty() || engine_.IsFolderPath(path) != 0 || !IsVideoFile(path)) return false;
  // Group and safe-box items are named by their cache paths already; the own space's by
  // the mirror path the engine maps them to.
  const bool shared = engine_.IsGroupPath(path) != 0 || engine_.IsSafeBoxPath(path) != 0;
  const std::wstring local = shared ? path : engine_.ToLocalPath(path);
  return !IsLocalFile(path) && CanPlayInPlayer(engine_, local.empty() ? path : local);
}

void CTaveloApp::RequestVideoPlayUrl(const std::wstring& path) {
  if (path.empty() || engine_.Engine() == nullptr) return;
  if (IsLocalFile(path) || !CanPlayInPlayer(engine_, path)) return;
  // The type the player is asked for: the file's extension.
  const std::wstring type = GetExtensionLower(CString(path.c_str()), false).GetString();
  const std::wstring context = path + L"|" + type;
  if (engine_.IsGroupPath(path) != 0) {
    skydesk::CloudFileInfo record;
    std::wstring gid, remote;
    if (!skydesk::CCloudCmdGroup::SplitGroupLocalPath(path, gid, remote) ||
        !skydesk::CCloudCmdGroup::Instance().GetCacheFileInfoByLocalPath(path, record))
      return;
    engine_.GetVideoPlayUrl(context, std::to_wstring(record.nid), gid, L"", L"", L"");
  } else if (engine_.IsSafeBoxPath(path) != 0) {
    skydesk::CCloudSafeBoxMgr& box = skydesk::CCloudSafeBoxMgr::Instance();
    skydesk::CloudFileInfo record;
    std::wstring remote;
    if (!box.LocalToRemotePath(path, remote) || !box.GetCachedFileInfo(remote, record)) return;
    engine_.GetVideoPlayUrl(context, record.path, std::to_wstring(record.nid), record.hash, L"", box.GetSafeKey());
  } else {
    engine_.GetVideoPlayUrl(context, engine_.ToLocalPath(path), L"", L"", L"", L"");
  }
  lastPlayRequest_ = GetTickCount64();
}

bool CTaveloApp::CheckTransfersRunning() {
  if (IsSyncRunning()) return true;
  Ask(mainWindow_ != nullptr ? mainWindow_->GetHWND() : nullptr, L"传输已暂停，不能打开文件，请恢复传输后重试。", kCaption,
      MB_OK | MB_ICONINFORMATION);
  return false;
}

int CTaveloApp::OpenSyncedFile(const std::wstring& path, int mode, const std::wstring& target) {
  if (!CheckTransfersRunning()) return 0;
  engine_.DownloadFile(path, mode, target);
  return 1;
}

// ---- the copy into a local folder ----

void CTaveloApp::StartLocalCopy(const std::vector<FileCopyItem>& items, const std::wstring& target,
                                const std::wstring& taskFile) {
  OpenCopyProgress(items, target, {}, 0, 0, nullptr, taskFile);
}

void CTaveloApp::CopyItemsToLocal(const std::vector<FileCopyItem>& items, const std::wstring& target,
                                  const std::wstring& sourceFolder, uint64_t totalBytes, int itemCount, HWND owner) {
  OpenCopyProgress(items, target, sourceFolder, totalBytes, itemCount, owner, {});
}

void CTaveloApp::OpenCopyProgress(const std::vector<FileCopyItem>& items, const std::wstring& target,
                                  const std::wstring& sourceFolder, uint64_t totalBytes, int itemCount, HWND owner,
                                  const std::wstring& taskFile) {
  // One copy at a time: a previous window (or a dead one) goes first.
  CloseCopyWindow();
  CloseCopyProgress();
  if (items.empty() || target.empty()) return;
  if (copyHost_ == nullptr) copyHost_ = std::make_shared<CopyProgressHost>(*this);
  CloudCopyHelper& helper = CloudCopyHelper::Instance();
  helper.SetBinding(&engine_);
  InstallFolderListingWaits();  // group and safe-box folders are listed first, in the waiting box
  HWND parent = owner;
  if (parent == nullptr && mainWindow_ != nullptr) parent = GetWindow(mainWindow_->GetHWND(), GW_OWNER);
  copyProgress_ = std::make_unique<CDlgCopyProgress>(parent, &engine_, helper, *copyHost_);
  copyProgress_->SetExternalMode(0);
  copyProgress_->SetItems(items);
  copyProgress_->SetTargetFolder(target);
  copyProgress_->SetSourceFolder(sourceFolder);
  copyProgress_->SetTotalSize(totalBytes);
  copyProgress_->SetItemCount(itemCount);
  // A resumed task keeps its stored file; a new one is stored by the window.
  copyProgress_->SetTaskFileName(taskFile);
  if (copyProgress_->Create(parent, kCopyProgressTitle, WS_POPUP, WS_EX_NOACTIVATE, 0, 0, 430, 260) == nullptr)
    copyProgress_.reset();
}

int CTaveloApp::IsCopyProgressActive() {
  return copyProgress_ != nullptr && copyProgress_->GetHWND() != nullptr && IsWindow(copyProgress_->GetHWND()) ? 1 : 0;
}

void CTaveloApp::CloseCopyWindow() {
  if (copyProgress_ != nullptr && IsWindow(copyProgress_->GetHWND())) DestroyWindow(copyProgress_->GetHWND());
  copyProgress_.reset();
}

void CTaveloApp::ResumePendingDownloads() {
  CloseCopyWindow();
  CDownloadTaskStore& store = CDownloadTaskStore::Instance();
  if (store.GetFolder().IsEmpty()) return;
  std::vector<CString> names;
  store.ListTaskFiles(names);
  for (const CString& listed : names) {
    const std::wstring name = LeafName(listed.GetString());
    DownloadTaskRecord record;
    std::vector<FileCopyItem> items;
    if (!LoadDownloadTask(engine_, name, record, items)) continue;
    wchar_t question[1024];
    std::swprintf(question, 1024,
                  items.size() > 1 ? L"上次运行时下载 <b>%ls</b> 等文件的任务未完成。\n\n继续下载吗？"
                                   : L"上次运行时下载 <b>%ls</b> 的任务未完成。\n\n继续下载吗？",
                  LeafName(items.front().path).c_str());
    const HWND main = mainWindow_ != nullptr ? mainWindow_->GetHWND() : nullptr;
    if (Ask(main, question, kCaption, MB_OKCANCEL | MB_ICONQUESTION | MB_TOPMOST) == IDOK)
      StartLocalCopy(items, record.first.GetString(), name);
    else
      store.Delete(CString(name.c_str()));
  }
}

// ---- the drop upload into a group or the safe box ----

void CTaveloApp::OnUploadDropped(const std::wstring& joined, const std::wstring& folder) {
  if (joined.empty() || folder.empty()) return;
  std::vector<std::wstring> paths;
  for (size_t start = 0; start <= joined.size();) {
    const size_t end = std::min(joined.find(L'|', start), joined.size());
    if (end > start) paths.push_back(joined.substr(start, end - start));
    start = end + 1;
  }
  if (paths.empty()) return;
  const bool safeBox = engine_.IsSafeBoxPath(folder) != 0;
  if (groupUploadRunner_) groupUploadRunner_(paths, folder, safeBox);
  else RunGroupUpload(paths, folder, safeBox);
}

void CTaveloApp::RunGroupUpload(const std::vector<std::wstring>& paths, const std::wstring& target, bool safeBox) {
  GroupUploadHost host(*this);
  const HWND main = mainWindow_ != nullptr ? mainWindow_->GetHWND() : nullptr;
  skydesk::CDlgGroupUploadProgress dialog(main, skydesk::CCloudCmdGroup::Instance(), skydesk::CCloudSafeBoxMgr::Instance(),
                                          host);
  dialog.SetFiles(paths);
  dialog.SetTarget(target);
  dialog.SetSafeBoxMode(safeBox ? 1 : 0);
  dialog.DoModal(main);
}

// ---- watched downloads ----

void CTaveloApp::WatchDownloads(const std::vector<std::wstring>& paths) {
  std::lock_guard<std::mutex> hold(watchedLock_);
  watchedDownloads_.insert(watchedDownloads_.end(), paths.begin(), paths.end());
}

bool CTaveloApp::AnyWatchedDownloadReady() {
  std::vector<std::wstring> paths;
  {
    std::lock_guard<std::mutex> hold(watchedLock_);
    paths = watchedDownloads_;
  }
  for (const std::wstring& path : paths) {
    FileItemRecord record;
    if (engine_.GetFileInfo(path, record) && record.state == skyapi::kItemSynced) return true;
  }
  return false;
}

void CTaveloApp::ClearWatchedDownloads() {
  std::lock_guard<std::mutex> hold(watchedLock_);
  watchedDownloads_.clear();
}

// ---- temporary files ----

void CTaveloApp::AddTempFile(const std::wstring& path) {
  // Only an absolute path: a relative one would be deleted wherever the program runs.
  if (path.empty() || path.front() != L'/') return;
  std::lock_guard<std::mutex> hold(tempLock_);
  tempFiles_.push_back(path);
}

void CTaveloApp::DeleteTempFile(const std::wstring& path) {
  {
    std::lock_guard<std::mutex> hold(tempLock_);
    tempFiles_.erase(std::remove(tempFiles_.begin(), tempFiles_.end(), path), tempFiles_.end());
  }
  if (!path.empty()) ShellDeleteFile(CString(path.c_str()), false);
}

bool CTaveloApp::TakeTempFile(const std::wstring& path) {
  std::lock_guard<std::mutex> hold(tempLock_);
  const auto it = std::find(tempFiles_.begin(), tempFiles_.end(), path);
  if (it == tempFiles_.end()) return false;
  tempFiles_.erase(it);
  return true;
}

void CTaveloApp::DeleteAllTempFiles() {
  std::vector<std::wstring> files;
  {
    std::lock_guard<std::mutex> hold(tempLock_);
    files.swap(tempFiles_);
  }
  for (const std::wstring& file : files) ShellDeleteFile(CString(file.c_str()), false);
}

std::vector<std::wstring> CTaveloApp::TempFiles() {
  std::lock_guard<std::mutex> hold(tempLock_);
  return tempFiles_;
}

std::wstring CTaveloApp::MakeTempPath(const std::wstring& name) {
  // A name is one file name: folders in it (a cloud name, say) never lead out of the folder.
  const std::wstring last = LeafName(name);
  if (last.empty() || last == L"." || last == L".." || last == L"/") return L"";
  wchar_t folder[4096] = {0};
  if (GetTempPathW(4096, folder) == 0) return L"";
  return JoinPath(CString(folder), CString(last.c_str())).GetString();
}

// ---- leaving: the import windows and the caches ----

void CTaveloApp::CloseImportWindowsAndClearCaches() {
  std::wstring device = import_->AccountName().GetString();
  if (device.empty()) device = kDefaultImportDevice;
  const std::wstring titles[] = {L"导入照片 - " + device, L"导入完成", L"首次导入设置", L"导入设置",
                                 L"Vexa云盘 - 导入照片悬浮窗", L"自定义排重目录", L"Vexa云盘 - 照片备份"};
  for (const std::wstring& title : titles)
    for (int guard = 0; guard < 16; ++guard) {
      const HWND window = FindWindowW(nullptr, title.c_str());
      if (window == nullptr) break;
      SendMessageW(window, WM_CLOSE, 0, 0);
      if (IsWindow(window)) break;  // it stayed: no endless loop on it
    }
  // The picture backup's page goes with its manager; the import, the automatic backup and
  // its registered commands and the album model's work stop.
  import_->End();
  pictures_->End();
  backup_->End();
  ClearCaches();
}

int CTaveloApp::ClearCaches() {
  const std::wstring cacheRoot = config_.GetCacheRootPath().GetString();
  const std::wstring account = login_ != nullptr ? login_->AccountId() : std::wstring();
  CacheParts parts;
  int chosen = 0;
  const bool accountPart =
      CanAct() && !account.empty() && (config_.GetClearCache() > 0 || login_ == nullptr || !login_->RememberLogin());
  if (accountPart && !cacheRoot.empty()) {
    const std::wstring thumbs = JoinPath(JoinPath(CString(cacheRoot.c_str()), CString(L"thumbs_photo")), CString(account.c_str())).GetString();
    if (PathIsThere(thumbs)) parts.albumThumbs = thumbs, chosen |= 1;
  }
  if (!cacheRoot.empty()) {
    const std::wstring thumbs = JoinPath(CString(cacheRoot.c_str()), CString(L"thumbs_backup")).GetString();
    if (PathIsThere(thumbs)) parts.backupThumbs = thumbs, chosen |= 2;
  }
  const std::wstring userFolder = config_.GetUserFolder().GetString();
  if (accountPart && !userFolder.empty()) {
    const std::wstring records = JoinPath(CString(userFolder.c_str()), CString(L"pic_backup.dat")).GetString();
    if (PathIsThere(records)) parts.backupRecords = records, chosen |= 4;
  }
  if (chosen == 0) return 0;
  const HWND main = mainWindow_ != nullptr && IsWindow(mainWindow_->GetHWND()) ? mainWindow_->GetHWND() : nullptr;
  CDlgWaintingEx waiting(CDlgWaintingEx::kCacheCleanTip, main, &CleanCaches, &parts);
  // Without its skin the dialog runs nothing: the clean-up then runs here.
  if (waiting.DoModal() != IDOK) CleanCaches(nullptr, &parts);
  return chosen;
}

// ---- the desktop launcher and the "Computer" entry ----

bool CTaveloApp::HasDesktopShortcut() {
  return PathIsThere(DesktopFile(kShortcutName)) || PathIsThere(DesktopFile(kLightShortcutName));
}

bool CTaveloApp::CreateDesktopShortcut() {
  const std::wstring program = GetModuleFilePath().GetString();
  if (program.empty()) return false;
  const std::wstring folder = program.substr(0, program.find_last_of(L'/'));
  return SUCCEEDED(CreateShortcut(program.c_str(), folder.c_str(), DesktopFile(kShortcutName).c_str(), kCaption));
}

bool CTaveloApp::DeleteDesktopShortcutIfOurs() {
  const std::wstring file = DesktopFile(kShortcutName);
  wchar_t target[1024] = {0};
  if (!ReadShortcutTarget(file.c_str(), target, 1024)) return false;
  if (GetFileNameWithExt(CString(target)).CompareNoCase(GetFileNameWithExt(GetModuleFilePath())) != 0) return false;
  return DeleteFileW(file.c_str()) != FALSE;
}

int CTaveloApp::ShowInComputer(bool show) {
  ApplyComputerFolderSetting(show, &log_);
  return 1;
}

// ---- the other windows at exit ----

void CTaveloApp::CloseOtherWindows() {
  // The copy window goes without its cancel, which would forget the stored task: an
  // unfinished copy is offered again at the next start.
  CloseCopyWindow();
  WindowSearch search;
  search.process = GetCurrentProcessId();
  search.keep[0] = mainWindow_ != nullptr ? mainWindow_->GetHWND() : nullptr;
  search.keep[1] = sessionWindow_;
  EnumWindows(&CollectPopups, reinterpret_cast<LPARAM>(&search));
  for (HWND window : search.found) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_NORMAL, 100, &result);
  }
}

}  // namespace desk
