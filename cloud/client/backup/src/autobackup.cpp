#include "backup/autobackup.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <optional>

#include "backup/file_cache.h"
#include "dialogs/task_status.h"
#include "foundation/file_util.h"
#include "foundation/path_util.h"
#include "foundation/text_file.h"
#include "win/file.h"
#include "win/folders.h"
#include "win/profile.h"
#include "win/shellnotify.h"
#include "win/sync.h"
#include "win/time.h"
#include "win/volumes.h"
#include "win/fs_path.h"

namespace backup {

namespace {

std::shared_ptr<IBackupEngine> TheEngine() { return CBackupFileCache::Instance().Engine(); }

bool Exists(const std::wstring& path) { return !path.empty() && PathExists(CString(path.c_str())); }
bool IsFolder(const std::wstring& path) { return !path.empty() && IsDirectoryLong(CString(path.c_str())); }

bool EqualNoCase(const std::wstring& a, const std::wstring& b) { return CString(a.c_str()).CompareNoCase(b.c_str()) == 0; }

std::wstring Trim(const std::wstring& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::iswspace(s[b])) ++b;
  while (e > b && std::iswspace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool IsBusyState(int state) { return state >= 1 && state <= 3; }
bool IsHeldState(int state) { return state == 4 || state == 6; }

// The watcher's post, called on its thread with its own copy of the path (a call, not a
// message): the main window is posted the number of a string handed out (PostOwnString),
// never the copy's address. On failure the watcher frees its copy itself.
BOOL PostChange(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* copy = reinterpret_cast<wchar_t*>(wParam);
  if (!window || !copy) return FALSE;
  if (!PostOwnString(window, message, copy, lParam)) return FALSE;
  FreeChangePath(copy);
  return TRUE;
}

}  // namespace

std::wstring AutoBackupStateText(int state, bool inHours) {
  if (!inHours) return L"等待备份";
  switch (state) {
    case 0: return L"等待比对";
    case 1: return L"正在比对";
    case 2:
    case 3: return L"备份中";
    case 4: return L"已暂停";
    case 5: return L"完成";
    case 6: return L"失败";
    default: return L"";
  }
}

std::wstring AutoBackupStateIcon(int state, bool inHours) {
  if (!inHours) return L"auto_backup/none.png";
  switch (state) {
    case 0:
    case 1: return L"auto_backup/compare.png";
    case 2:
    case 3: return L"auto_backup/sync.png";
    case 5: return L"auto_backup/finish.png";
    case 6: return L"auto_backup/fail.png";
    default: return L"auto_backup/none.png";
  }
}

CAutoBackupLogic& GetAutoBackupLogic() {
  static CAutoBackupLogic logic;
  return logic;
}

CAutoBackupLogic::CAutoBackupLogic() { Create(kAutoBackupWindowTitle); }

CAutoBackupLogic::~CAutoBackupLogic() {
  Shutdown(false);
  Destroy();
}

bool CAutoBackupLogic::Init() {
  if (initialised_) return true;
  IBackupHost& host = BackupHost();
  if (!host.IsLoggedIn()) return false;
  tasks_.clear();
  const std::shared_ptr<IBackupEngine> engine = TheEngine();
  if (!engine) return false;
  const std::wstring user = engine->GetSessionUser();
  if (user.empty()) return false;
  const std::wstring userFolder = Join(GetAppDataDir(false).GetString(), user);
  if (!IsFolder(userFolder)) return false;  // never created here
  taskListPath_ = Join(userFolder, L"autobackup_tasks.ini");
  SetIniFile(taskListFile_, taskListPath_.c_str());
  watch_.SetMainWindow(host.MainWindow(), &PostChange);
  LoadTasks();
  if (Handle()) host.RegisterStatusWindow(Handle(), true);
  initialised_ = true;
  return true;
}

void CAutoBackupLogic::Shutdown(bool stopCommands) {
  if (Handle()) BackupHost().RegisterStatusWindow(Handle(), false);
  watch_.UnwatchFolder(CString());
  if (stopCommands) {
    std::vector<std::wstring> names;
    for (const auto& [name, task] : tasks_) names.push_back(name);
    for (const std::wstring& name : names) StopTask(name);
  }
  if (BackupHost().IsInAutoBackupHours()) tasks_.clear();
  initialised_ = false;
}

void CAutoBackupLogic::WatchFolder(const std::wstring& folder) { watch_.WatchFolder(CString(folder.c_str())); }

void CAutoBackupLogic::LoadTasks() {
  tasks_.clear();
  watch_.UnwatchFolder(CString());
  for (const CString& line : ReadIniSection(taskListFile_, L"autobackup")) {
    const std::wstring text = line.GetString();
    const size_t bar = text.find(L'|');
    if (bar == std::wstring::npos) continue;
    const std::wstring name = Trim(text.substr(0, bar));
    const std::wstring folder = TrimTrailingSeparators(Trim(text.substr(bar + 1)));
    // A name is one level below the automatic backup folder: a hand-edited name with a
    // separator or a dot level would lead out of it.
    if (name.empty() || folder.empty() || name.find_first_of(L"/\\") != std::wstring::npos || name == L"." ||
        name == L"..")
      continue;
    AutoBackupTask task;
    task.folder = folder;
    tasks_[name] = task;
    SetTaskWatch(name, !Exists(folder));
  }
}

bool CAutoBackupLogic::SetTaskWatch(const std::wstring& name, bool stop) {
  const auto it = tasks_.find(name);
  if (it == tasks_.end()) return false;
  if (stop) {
    // Only this folder: the watcher's unwatch of a folder it does not watch stops them all.
    const CString watched((it->second.folder + L"/").c_str());
    if (watch_.IsWatching(watched)) watch_.UnwatchFolder(watched);
  } else {
    if (!IsFolder(it->second.folder)) return false;
    WatchFolder(it->second.folder);
  }
  it->second.unavailable = stop;
  return true;
}

bool CAutoBackupLogic::WriteTaskList() {
  if (!Init()) return false;
  // The new list goes into a file of its own that then replaces the old one, so that a
  // failed write leaves the old list whole.
  const std::wstring fresh = taskListPath_ + L".new";
  DeleteFileW(fresh.c_str());
  if (!WriteUnicodeTextFile(fresh.c_str(), {})) return false;
  std::map<CString, CString> lines;
  for (const auto& [name, task] : tasks_) lines[CString(name.c_str())] = CString(task.folder.c_str());
  CIniFile file;
  file.path = fresh.c_str();
  if (!WriteIniSection(file, L"autobackup", lines, L"|") ||
      !MoveFileExW(fresh.c_str(), taskListPath_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileW(fresh.c_str());
    return false;
  }
  return true;
}

void CAutoBackupLogic::WatchTaskFolders() {
  // Every task folder that exists is watched; watches already running are kept.
  for (const auto& [name, task] : tasks_)
    if (IsFolder(task.folder) && !watch_.IsWatching(CString((task.folder + L"/").c_str()))) WatchFolder(task.folder);
}

std::wstring CAutoBackupLogic::CloudFolderOf(const std::wstring& name) const {
  return Join(kAutoBackupCloudRoot, TrimTrailingSeparators(name));
}

std::wstring CAutoBackupLogic::MirrorFolderOf(const std::wstring& name) const {
  const std::shared_ptr<IBackupEngine> engine = TheEngine();
  return MirrorOf(engine ? engine->GetDiskRoot() : L"", CloudFolderOf(name));
}

const AutoBackupTask* CAutoBackupLogic::Find(const std::wstring& name) const {
  const auto it = tasks_.find(name);
  return it == tasks_.end() ? nullptr : &it->second;
}

int CAutoBackupLogic::AddTask(const std::wstring& folderIn, const std::wstring& nameIn) {
  if (!Init()) return kAddNoInit;
  if (tasks_.size() + 1 > kMaxAutoBackupTasks) return kAddFull;
  // Dot levels are resolved first, so that the last level names the folder itself.
  const std::wstring folder =
      TrimTrailingSeparators(win::FsWide(win::FsPath(folderIn).lexically_normal()));
  std::wstring name = nameIn;
  if (name.empty()) {
    for (const auto& [n, task] : tasks_)
      if (EqualNoCase(task.folder, folder)) return kAddSameFolder;
    const std::wstring last = NameOf(folder);
    const std::wstring desktop = BackupHost().DesktopFolder();
    name = !desktop.empty() && EqualNoCase(folder, desktop) ? kDesktopTaskName : last;
    for (const auto& [n, task] : tasks_)
      if (EqualNoCase(n, last)) return kAddSameName;
  }
  const std::wstring cache = BackupHost().CacheRootPath();
  if (!cache.empty() && IsSameOrBelow(cache, folder)) return kAddCacheFolder;
  // The task is kept only once the list that holds it is stored; a list that could not be
  // written leaves the tasks as they were, so that what is shown is what the next session reads.
  const auto previous = tasks_.find(name);
  const std::optional<AutoBackupTask> replaced =
      previous == tasks_.end() ? std::nullopt : std::optional<AutoBackupTask>(previous->second);
  AutoBackupTask task;
  task.folder = folder;
  tasks_[name] = task;
  if (!WriteTaskList()) {
    if (replaced) tasks_[name] = *replaced;
    else tasks_.erase(name);
    return kAddNotSaved;
  }
  // The mark is written before the folder is watched, so that it is no change to back up.
  if (name != kDesktopTaskName) SetFolderIcon(folder, GetFolderIconFile());
  WatchTaskFolders();
  if (BackupHost().IsInAutoBackupHours()) StartTask(name, false);
  return kAddOk;
}

bool CAutoBackupLogic::RemoveTask(const std::wstring& name) {
  if (!Init() || !tasks_.count(name)) return false;
  // The list without the task is stored first: when it cannot be, the task goes on as it was.
  const AutoBackupTask kept = tasks_[name];
  tasks_.erase(name);
  const bool saved = WriteTaskList();
  tasks_[name] = kept;
  if (!saved) return false;
  StopTask(name);
  if (name != kDesktopTaskName) RemoveFolderIcon(kept.folder);
  const CString watched((kept.folder + L"/").c_str());
  if (watch_.IsWatching(watched)) watch_.UnwatchFolder(watched);
  tasks_.erase(name);
  WatchTaskFolders();
  return true;
}

bool CAutoBackupLogic::PauseTask(const std::wstring& name) {
  if (!Init() || !tasks_.count(name)) return false;
  StopTask(name);
  tasks_[name].state = 4;
  Notify(name, 4);
  return true;
}

bool CAutoBackupLogic::ResumeTask(const std::wstring& name) {
  if (!Init() || !BackupHost().IsSyncRunning() || !tasks_.count(name)) return false;
  StartTask(name, true);
  return true;
}

void CAutoBackupLogic::StartTask(const std::wstring& name, bool force) {
  auto it = tasks_.find(name);
  if (it == tasks_.end()) return;
  if (IsBusyState(it->second.state)) StopTask(name);
  it = tasks_.find(name);
  if (IsHeldState(it->second.state) && !force) return;
  const std::wstring folder = it->second.folder;
  if (!IsFolder(folder) || IsDirectoryEmptyLong(CString(folder.c_str()))) return;
  BackupHost().RecordStatEvent(292);
  CBackupTaskRegistry& registry = GetBackupTaskRegistry();
  it->second.command = registry.CreateAutoBackupCommand(CloudFolderOf(name), folder, name == kDesktopTaskName);
  if (const std::shared_ptr<CBackupCommandBase> command = registry.Get(it->second.command)) command->Start();
}

void CAutoBackupLogic::StopTask(const std::wstring& name) {
  const auto it = tasks_.find(name);
  if (it == tasks_.end()) return;
  const std::shared_ptr<IBackupEngine> engine = TheEngine();
  CloudEntry info;
  if (engine && engine->GetFileInfo(MirrorFolderOf(name), info) &&
      (info.state == kEntryUploading || info.state == kEntryWaitUp))
    engine->CancelOutUpload(info.path);
  CBackupTaskRegistry& registry = GetBackupTaskRegistry();
  if (const std::shared_ptr<CBackupCommandBase> command = registry.Get(it->second.command))
    if (command->Stop()) registry.Remove(it->second.command);
  it->second.command = 0;
  it->second.state = 0;
}

bool CAutoBackupLogic::ListTasks(std::vector<AutoBackupTaskRow>& rows) {
  rows.clear();
  if (!Init()) return false;
  const bool inHours = BackupHost().IsInAutoBackupHours();
  const std::shared_ptr<IBackupEngine> engine = TheEngine();
  for (const auto& [name, task] : tasks_) {
    if (task.unavailable) continue;
    AutoBackupTaskRow row;
    row.name = name;
    row.folder = task.folder;
    CloudEntry info;
    if (engine && engine->GetFileInfo(MirrorFolderOf(name), info) && info.modified != 0) {
      FILETIME utc{static_cast<DWORD>(info.modified), static_cast<DWORD>(info.modified >> 32)}, local{};
      SYSTEMTIME st{};
      FileTimeToLocalFileTime(&utc, &local);
      FileTimeToSystemTime(&local, &st);
      wchar_t text[32];
      swprintf(text, 32, L"%04d-%02d-%02d %02d:%02d:%02d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
               st.wSecond);
      row.lastBackup = text;
    } else {
      row.lastBackup = L"无";
    }
    row.icon = AutoBackupStateIcon(task.state, inHours);
    row.text = AutoBackupStateText(task.state, inHours);
    if (name == kDesktopTaskName)
      rows.insert(rows.begin(), row);
    else
      rows.push_back(row);
  }
  return !rows.empty();
}

bool CAutoBackupLogic::HasFailedTask() const {
  return std::any_of(tasks_.begin(), tasks_.end(), [](const auto& t) { return t.second.state == 6; });
}

std::wstring CAutoBackupLogic::FindTaskNameByFolder(const std::wstring& folder) const {
  for (const auto& [name, task] : tasks_)
    if (EqualNoCase(task.folder, TrimTrailingSeparators(folder))) return name;
  return L"";
}

std::wstring CAutoBackupLogic::FindTaskByPath(const std::wstring& path, bool mirror) const {
  for (const auto& [name, task] : tasks_)
    if (IsSameOrBelow(mirror ? MirrorFolderOf(name) : task.folder, path)) return name;
  return L"";
}

bool CAutoBackupLogic::OpenTaskFolder(const std::wstring& name) {
  const auto it = tasks_.find(name);
  return it != tasks_.end() && OpenFileIfExists(CString(it->second.folder.c_str()));
}

void CAutoBackupLogic::Notify(const std::wstring& name, int state) {
  const auto observers = observers_;  // an observer may remove itself
  for (const auto& [key, observer] : observers)
    if (observer) observer->OnTaskStateChanged(name, state);
}

void CAutoBackupLogic::NotifyAllStates() {
  for (const auto& [key, observer] : observers_)
    for (const auto& [name, task] : tasks_) observer->OnTaskStateChanged(name, task.state);
}

void CAutoBackupLogic::OnFileChanged(const std::wstring& path) {
  for (auto& [name, task] : tasks_) {
    if (!Exists(task.folder) || IsAutoBackupIgnoredFile(path, nullptr)) continue;
    const int state = task.state;
    if (IsHeldState(state)) continue;
    if (!IsSameOrBelow(task.folder, path)) continue;
    if (std::any_of(task.changedFolders.begin(), task.changedFolders.end(),
                    [&](const std::wstring& f) { return IsSameOrBelow(f, path); }))
      continue;
    (IsFolder(path) ? task.changedFolders : task.changedFiles).push_back(path);
    if (!IsBusyState(state)) {
      task.state = 0;
      Notify(name, 0);
    }
  }
}

bool CAutoBackupLogic::ProcessChanges() {
  if (!Init()) return false;
  bool result = false;
  bool stranded = false;  // a busy task still holds changes: they wait for the next tick
  CBackupTaskRegistry& registry = GetBackupTaskRegistry();
  for (auto& [name, task] : tasks_) {
    if (IsBusyState(task.state)) {
      result = false;
      stranded = stranded || !task.changedFolders.empty() || !task.changedFiles.empty();
      continue;
    }
    if (IsHeldState(task.state)) continue;
    std::map<std::wstring, std::wstring> plan;
    const std::wstring base = CloudFolderOf(name);
    task.changedFolders.sort();
    for (const std::wstring& entry : task.changedFolders) {
      if (!plan.empty() && plan.count(ParentOf(entry))) continue;
      plan[entry] = Join(base, entry.substr(std::min(entry.size(), task.folder.size())));
    }
    task.changedFolders.clear();
    for (const std::wstring& entry : task.changedFiles) {
      const std::wstring parent = ParentOf(entry);
      if (!plan.empty() && plan.count(parent)) continue;
      plan[entry] = Join(base, parent.substr(std::min(parent.size(), task.folder.size())));
    }
    task.changedFiles.clear();
    task.command = registry.CreateAutoBackupCommandMulti(plan, name == kDesktopTaskName);
    if (const std::shared_ptr<CBackupCommandBase> command = registry.Get(task.command)) command->Start();
    result = true;
  }
  return result && !stranded;
}

bool CAutoBackupLogic::StartAllTasks() {
  if (!Init()) return false;
  std::vector<std::wstring> names;
  for (const auto& [name, task] : tasks_) names.push_back(name);
  for (const std::wstring& name : names) StartTask(name, false);
  return true;
}

bool CAutoBackupLogic::HasBusyChanges() const {
  const CBackupTaskRegistry& registry = GetBackupTaskRegistry();
  for (const auto& [name, task] : tasks_) {
    if (task.changedFolders.empty() && task.changedFiles.empty()) continue;
    if (registry.Get(task.command) || task.state == 4) return true;
  }
  return false;
}

bool IsReadyForAutoBackup() {
  IBackupHost& host = BackupHost();
  const std::shared_ptr<IBackupEngine> engine = TheEngine();
  if (!host.IsLoggedIn() || !host.IsSyncRunning() || !engine || engine->SyncState() != 5) return false;
  return !GetAutoBackupLogic().HasBusyChanges();
}

// ---- folder icons ----

std::wstring CAutoBackupLogic::GetFolderIconFile() { return Join(win::ProgramDir(), L"new_desktop_win7.ico"); }

void CAutoBackupLogic::SetFolderIcon(const std::wstring& folder, const std::wstring& iconFile) {
  const std::wstring ini = Join(folder, L"Desktop.ini");
  SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_NORMAL);
  WritePrivateProfileStringW(L".ShellClassInfo", L"IconFile", iconFile.c_str(), ini.c_str());
  WritePrivateProfileStringW(L".ShellClassInfo", L"IconIndex", L"0", ini.c_str());
  SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN);
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_READONLY))
    SetFileAttributesW(folder.c_str(), attributes | FILE_ATTRIBUTE_READONLY);
  SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHW | 0x2000, folder.c_str(), nullptr);
}

void CAutoBackupLogic::RemoveFolderIcon(const std::wstring& folder) {
  const std::wstring ini = Join(folder, L"Desktop.ini");
  if (Exists(ini)) {
    SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(ini.c_str());
  }
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    SetFileAttributesW(folder.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  SHChangeNotify(SHCNE_DELETE, SHCNF_PATHW, ini.c_str(), nullptr);
  SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHW | 0x2000, folder.c_str(), nullptr);
}

void CAutoBackupLogic::ApplyFolderIcons() {
  if (!Init()) return;
  for (const auto& [name, task] : tasks_)
    if (name != kDesktopTaskName) SetFolderIcon(task.folder, GetFolderIconFile());
}

void CAutoBackupLogic::RemoveFolderIcons() {
  if (!Init()) return;
  for (const auto& [name, task] : tasks_)
    if (name != kDesktopTaskName) RemoveFolderIcon(task.folder);
}

// ---- what the window receives ----

void CAutoBackupLogic::SetStateByCommand(int command, int state) {
  if (!initialised_) return;
  for (auto& [name, task] : tasks_) {
    if (task.command != command) continue;
    task.state = state;
    Notify(name, state);
    return;
  }
}

void CAutoBackupLogic::OnSyncError(const std::wstring& text, const std::wstring& relatedPath, bool quiet) {
  if (quiet) return;
  std::wstring name;
  const std::shared_ptr<IBackupEngine> engine = TheEngine();
  CloudEntry info;
  if (!relatedPath.empty() && engine && engine->GetFileInfo(relatedPath, info)) {
    name = FindTaskByPath(relatedPath, true);
    if (!name.empty() && engine->RemoveItem(relatedPath) == 0) errorTime_ = GetTickCount();
  }
  if (name.empty()) {
    lastErrorText_ = text;
    bool any = false;
    std::vector<std::wstring> names;
    for (const auto& [n, task] : tasks_)
      if (task.state >= 0 && task.state <= 3) names.push_back(n);
    for (const std::wstring& n : names) {
      StopTask(n);
      tasks_[n].state = 6;
      Notify(n, 6);
      any = true;
    }
    if (any && engine) engine->RestartSync();
    return;
  }
  if (errorTime_ != 0 && GetTickCount() - errorTime_ > 5000) {
    errorTime_ = 0;
    StartTask(name, true);
  }
}

void CAutoBackupLogic::OnVolumeArrived(const std::wstring& mountPoint) {
  if (!initialised_) return;
  std::vector<std::wstring> names;
  for (const auto& [name, task] : tasks_)
    if (task.unavailable && IsSameOrBelow(mountPoint, task.folder)) names.push_back(name);
  for (const std::wstring& name : names) {
    if (!SetTaskWatch(name, false)) continue;
    if (name != kDesktopTaskName) SetFolderIcon(tasks_[name].folder, GetFolderIconFile());
    ResumeTask(name);
    Notify(name, kNoticeVolumeBack);
  }
}

void CAutoBackupLogic::OnVolumeRemoved(const std::wstring& mountPoint) {
  if (!initialised_) return;
  std::vector<std::wstring> names;
  for (const auto& [name, task] : tasks_)
    if (!task.unavailable && IsSameOrBelow(mountPoint, task.folder)) names.push_back(name);
  for (const std::wstring& name : names) {
    if (!SetTaskWatch(name, true)) continue;
    if (name != kDesktopTaskName) RemoveFolderIcon(tasks_[name].folder);
    StopTask(name);
    Notify(name, kNoticeVolumeGone);
  }
}

void CAutoBackupLogic::OnCancelUploadRequest(const std::wstring& mirrorPath) {
  if (!initialised_) return;
  const std::wstring name = FindTaskByPath(mirrorPath, true);
  if (!name.empty()) {
    PauseTask(name);
    return;
  }
  const std::shared_ptr<IBackupEngine> engine = TheEngine();
  CloudEntry info;
  if (engine && engine->GetFileInfo(mirrorPath, info)) engine->CancelOutUpload(info.path);
}

LRESULT CAutoBackupLogic::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const int id = static_cast<int>(wParam);
  std::wstring text;
  switch (message) {
    case WM_AUTOBACKUP_TASK_STATUS: {
      TaskStatusMessage record(lParam);
      if (wParam == 6)
        if (auto* error = record.As<CTaskStatusSyncErrorInfo>()) OnSyncError(error->text, error->path, error->retry);
      break;
    }
    case WM_AUTOBACKUP_STATUS: SetStateByCommand(id, 1); break;
    case WM_AUTOBACKUP_STARTED: SetStateByCommand(id, 3); break;
    case WM_AUTOBACKUP_ENDED:
      SetStateByCommand(id, 5);
      GetBackupTaskRegistry().Remove(id);
      break;
    case WM_AUTOBACKUP_STOPPED: SetStateByCommand(id, 4); break;
    case WM_AUTOBACKUP_FAILED: SetStateByCommand(id, 6); break;
    case WM_AUTOBACKUP_VOLUME_ARRIVED:
      if (TakeOwnString(wParam, text)) OnVolumeArrived(text);
      break;
    case WM_AUTOBACKUP_VOLUME_REMOVED:
      if (TakeOwnString(wParam, text)) OnVolumeRemoved(text);
      break;
    case WM_AUTOBACKUP_CANCEL_UPLOAD:
      if (TakeOwnString(wParam, text)) OnCancelUploadRequest(text);
      break;
    default: break;
  }
  return 0;
}

}  // namespace backup
