// The sync-folder settings' decisions.
#include "skydesk/sync_setting_model.h"

#include <algorithm>

#include "win/profile.h"
#include "win/shell.h"

namespace desk {
namespace {

// Sent to the companion's notify windows once a choice is taken.
constexpr UINT kSelectionApplied = 1798;

std::wstring WithSlash(std::wstring path) {
  if (path.empty() || path.back() != L'/') path += L'/';
  return path;
}

// The volume whose mount point holds the path (the longest one).
const win::VolumeEntry* VolumeOf(const std::wstring& path, const std::vector<win::VolumeEntry>& volumes) {
  const win::VolumeEntry* best = nullptr;
  for (const win::VolumeEntry& v : volumes)
    if (WithSlash(path).rfind(WithSlash(v.mountPoint), 0) == 0 && (best == nullptr || v.mountPoint.size() > best->mountPoint.size()))
      best = &v;
  return best;
}

bool IsNetworkFileSystem(const std::wstring& type) {
  for (const wchar_t* net : {L"nfs", L"nfs4", L"cifs", L"smb3", L"smbfs", L"sshfs", L"fuse.sshfs", L"9p"})
    if (type == net) return true;
  return false;
}

}  // namespace

std::wstring SyncChangeNote(int state, size_t editedCount, size_t appliedCount) {
  if (state == kSyncFirstChoiceWaiting) return L"已经添加同步文件夹，您需要确认才能生效";
  if (state != kSyncChangeWaiting) return {};
  if (editedCount > appliedCount) return L"已经添加同步文件夹，您需要确认才能生效";
  if (editedCount < appliedCount) return L"已经删除同步文件夹，您需要确认才能生效";
  return L"同步位置已经改变，您需要确认才能生效";
}

std::wstring SyncTimeNote(int beginHour, int endHour) {
  const bool valid = beginHour >= 0 && beginHour <= 24 && endHour >= 0 && endHour <= 24 && beginHour != endHour;
  if (!valid || (beginHour == 0 && endHour == 24)) return L"云盘将在任一时段自动同步";
  wchar_t text[96];
  swprintf(text, 96, L"云盘将在 %d 时\n至%ls %d 时自动同步", beginHour, endHour < beginHour ? L"次日" : L"", endHour);
  return text;
}

bool CheckLocalSyncFolder(const std::wstring& folder, const std::wstring& cacheRoot,
                          const std::vector<win::VolumeEntry>& volumes, std::wstring& warning) {
  warning.clear();
  if (folder.empty()) return false;
  const std::wstring path = WithSlash(folder);
  const bool driveRoot = path == L"/" || std::any_of(volumes.begin(), volumes.end(), [&](const win::VolumeEntry& v) {
                           return WithSlash(v.mountPoint) == path;
                         });
  if (driveRoot) {
    warning = L"您指定的目录为磁盘根目录，请重新选择。";
    return false;
  }
  for (const wchar_t* system : {L"/usr/", L"/etc/", L"/bin/", L"/sbin/", L"/lib", L"/boot/", L"/dev/", L"/proc/",
                                L"/sys/", L"/var/", L"/opt/"})
    if (path.rfind(system, 0) == 0) {
      warning = L"您选择的是系统文件夹，请选择其他文件夹。";
      return false;
    }
  const win::VolumeEntry* volume = VolumeOf(folder, volumes);
  if (folder.rfind(L"//", 0) == 0 || folder.rfind(L"\\\\", 0) == 0 || folder.find(L"://") != std::wstring::npos ||
      (volume != nullptr && IsNetworkFileSystem(volume->fileSystem))) {
    warning = L"请选择本地文件夹，不支持选择网络文件夹。";
    return false;
  }
  if (volume != nullptr && volume->removable) {
    warning = L"请选择本地文件夹，不支持选择移动设备上的文件夹。";
    return false;
  }
  const std::wstring a = FolderNameKey(folder), b = FolderNameKey(cacheRoot);
  if (!b.empty() && (a.find(b) != std::wstring::npos || b.find(a) != std::wstring::npos)) {
    warning = L"您选择的目录与缓存文件位置存在相互包含关系，请重新选择！";
    return false;
  }
  return true;
}

std::wstring MirrorQuestion(const std::wstring& mirror, const std::wstring& qid) {
  if (mirror.empty() || !PathIsDirectoryW(mirror.c_str())) return {};
  const std::wstring ini = WithSlash(mirror) + L"desktop.ini";
  if (!PathFileExistsW(ini.c_str()))
    return L"对应的本地文件夹已经包含文件，会同步这些文件到您的云盘里。\n\n您确定要同步该文件夹？";
  wchar_t owner[260] = {};
  GetPrivateProfileStringW(L"compare", L"qid", L"", owner, 260, ini.c_str());
  if (qid != owner) return L"对应的本地文件夹包含其它用户的文件，会同步文件到您的云盘里。\n\n您确定要同步该文件夹？";
  return {};
}

void ApplyFolderDetail(CPockleMgr& companion, const std::wstring& name, const std::wstring& localFolder, bool checked) {
  int index = -1;
  const bool hasEntry = companion.FindFolderEntry(name, index);
  if (checked && !hasEntry) {
    const std::wstring mirror = WithSlash(localFolder) + name;
    const int free = companion.FirstFreeFolderEntry();
    if (!PathIsDirectoryW(mirror.c_str()) || free < 0) return;
    if (companion.RegisterFolderEntry(mirror, free) && !companion.IsFolderShownInComputer(name))
      companion.SetFolderShownInComputer(name, true);
  } else if (!checked && hasEntry) {
    companion.RemoveFolderEntryByName(name);
    companion.SetFolderShownInComputer(name, false);
  }
}

void CSyncSettingModel::SetFolders(const std::vector<std::wstring>& folders, const std::wstring& localFolder) {
  applied_ = edited_ = folders;
  appliedLocal_ = editedLocal_ = localFolder;
}

bool CSyncSettingModel::IsChanged() const {
  if (!edited_.empty() && editedLocal_ != appliedLocal_) return true;
  if (edited_.size() != applied_.size()) return true;
  std::vector<std::wstring> a = edited_, b = applied_;
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return a != b;
}

void CSyncSettingModel::Recompute() {
  const bool changed = IsChanged();
  if (changed && state_ == kSyncOffNothingChosen) state_ = kSyncFirstChoiceWaiting;
  else if (changed && state_ == kSyncOnApplied) state_ = kSyncChangeWaiting;
  else if (!changed && state_ == kSyncFirstChoiceWaiting) state_ = kSyncOffNothingChosen;
  else if (!changed && state_ == kSyncChangeWaiting) state_ = kSyncOnApplied;
}

std::wstring CSyncSettingModel::AddFolder(const std::wstring& folder, const std::wstring& defaultLocal) {
  const std::wstring lower = FolderNameKey(folder);
  if (std::any_of(edited_.begin(), edited_.end(), [&](const std::wstring& f) { return FolderNameKey(f) == lower; }))
    return L"您已经添加过该文件夹，请重新选择！";
  if (editedLocal_.empty()) editedLocal_ = defaultLocal;
  edited_.push_back(folder);
  Recompute();
  return {};
}

void CSyncSettingModel::RemoveFolder(const std::wstring& folder) {
  const std::wstring lower = FolderNameKey(folder);
  edited_.erase(std::remove_if(edited_.begin(), edited_.end(), [&](const std::wstring& f) { return FolderNameKey(f) == lower; }),
                edited_.end());
  Recompute();
}

void CSyncSettingModel::SetLocalFolder(const std::wstring& folder) {
  editedLocal_ = folder;
  Recompute();
}

bool CSyncSettingModel::Apply(bool switchOff, bool insideSyncHours, const UserSettings& settings) {
  if (insideSyncHours) {
    companion_.ResetLastSyncOk();
    companion_.RemoveFolderEntries();
    companion_.StopSync(switchOff);
  }
  if (switchOff) {
    if (settings.storeSelection) settings.storeSelection(L"");
    applied_.clear();
    edited_.clear();
    appliedLocal_.clear();
    editedLocal_.clear();
    state_ = kSyncOffNothingChosen;
    return true;
  }
  if (insideSyncHours) {
    std::vector<std::wstring> mirrors;
    for (const std::wstring& folder : edited_) mirrors.push_back(settings.toLocalPath ? settings.toLocalPath(folder) : folder);
    if (!companion_.AcquireGlobalInstanceMutex() || !companion_.LoginSyncEngine(mirrors, editedLocal_)) {
      companion_.ReleaseInstanceMutex();
      return false;
    }
  }
  applied_ = edited_;
  appliedLocal_ = editedLocal_;
  if (settings.setAutoSync) settings.setAutoSync(1);
  std::wstring text;
  for (const std::wstring& folder : applied_) text += folder + L"|";
  if (settings.storeSelection) settings.storeSelection(text + appliedLocal_);
  state_ = kSyncOnApplied;
  companion_.BroadcastToNotifyWindows(kSelectionApplied, 0, 0);
  return true;
}

void CSyncSettingModel::SwitchOff(const UserSettings& settings) {
  if (settings.setAutoSync) settings.setAutoSync(0);
  companion_.ResetLastSyncOk();
  companion_.StopSync(true);
  edited_ = applied_;
  editedLocal_ = appliedLocal_;
  state_ = kSyncSwitchedOff;
}

}  // namespace desk
