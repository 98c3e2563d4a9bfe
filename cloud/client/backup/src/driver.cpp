// The receiving side of the main window's automatic backup wiring, the dialog's folder
// checks and the shell's save requests.
#include <algorithm>

#include "backup/autobackup.h"
#include "backup/file_cache.h"
#include "foundation/file_util.h"
#include "win/user.h"
#include "win/volumes.h"

namespace backup {

namespace {

bool BeginsWithNoCase(const std::wstring& text, const std::wstring& prefix) {
  return text.size() >= prefix.size() && CString(text.substr(0, prefix.size()).c_str()).CompareNoCase(prefix.c_str()) == 0;
}

}  // namespace

void CAutoBackupDriver::OnCreated() { SetTimer(window_, kHoursTimer, 1000, nullptr); }

void CAutoBackupDriver::OnHoursChanged() { SetTimer(window_, kHoursTimer, 100, nullptr); }

void CAutoBackupDriver::OnFileChangeMessage(WPARAM wParam) {
  KillTimer(window_, kChangeTimer);
  SetTimer(window_, kChangeTimer, 10000, nullptr);
  std::wstring path;
  if (wParam && TakeOwnString(wParam, path)) GetAutoBackupLogic().OnFileChanged(path);
}

bool CAutoBackupDriver::OnTimer(UINT_PTR id) {
  CAutoBackupLogic& logic = GetAutoBackupLogic();
  IBackupHost& host = BackupHost();
  switch (id) {
    case kChangeTimer:
      if (!host.IsInAutoBackupHours() || (IsReadyForAutoBackup() && logic.ProcessChanges())) KillTimer(window_, kChangeTimer);
      return true;
    case kStartAllTimer:
      if (IsReadyForAutoBackup() && logic.StartAllTasks()) KillTimer(window_, kStartAllTimer);
      return true;
    case kHoursTimer:
      SetTimer(window_, kHoursTimer, 60000, nullptr);
      if (!host.CanAct()) return true;
      if (host.IsInAutoBackupHours()) {
        if (!hoursOpen_) {
          hoursOpen_ = true;
          logic.ApplyFolderIcons();
          KillTimer(window_, kChangeTimer);
          KillTimer(window_, kStartAllTimer);
          SetTimer(window_, kStartAllTimer, 5000, nullptr);
        }
      } else if (hoursOpen_ || logic.IsInitialised()) {
        hoursOpen_ = false;
        KillTimer(window_, kChangeTimer);
        KillTimer(window_, kStartAllTimer);
        logic.Shutdown(true);
        GetBackupTaskRegistry().StopAll();
      }
      return true;
    default: return false;
  }
}

void CAutoBackupDriver::OnSessionEnd() {
  KillTimer(window_, kChangeTimer);
  KillTimer(window_, kStartAllTimer);
  hoursOpen_ = false;
  GetAutoBackupLogic().Shutdown(false);
  CBackupFileCache::Instance().Reset();
  GetBackupTaskRegistry().StopAll();
}

std::wstring AutoBackupHoursText(int begin, int end) {
  if (!IsHourInWindow(begin, begin, end) || (begin == 0 && end == 24)) return L"云盘将在任一时段自动备份";
  wchar_t text[64];
  swprintf(text, 64, L"云盘将在 %d 时至%ls %d 时自动备份", begin, end < begin ? L"次日" : L"", end);
  return text;
}

std::wstring AddChosenFolder(const std::wstring& pathIn, const std::wstring& syncFolder) {
  const std::wstring path = TrimTrailingSeparators(pathIn);
  // Drive roots are mount points here.
  bool root = path.empty() || path == L"/" || path[0] != L'/';
  for (const win::VolumeEntry& volume : win::ListMountedVolumes())
    root = root || TrimTrailingSeparators(volume.mountPoint) == path;
  if (root) return L"选择路径不能为磁盘根目录";
  if (!syncFolder.empty() && BeginsWithNoCase(path, syncFolder)) return L"不能选择您同一帐号的同步版文件夹";
  switch (GetAutoBackupLogic().AddTask(path, L"")) {
    case kAddSameFolder: return L"磁盘路径已在列表中";
    case kAddSameName: return L"不能添加两个相同名称的文件夹";
    case kAddFull: return L"目前最多只能备份50个哦";
    case kAddCacheFolder: return L"不能备份云盘缓存目录";
    case kAddNotSaved: return kAddNotSavedText;
    default: return L"";
  }
}

std::vector<int> RunSaveRequest(const std::wstring& source, const std::wstring& destination, bool batch) {
  std::vector<int> ids;
  GetBackupTaskRegistry().RunInstanceRequest({source, destination, batch}, ids);
  return ids;
}

}  // namespace backup

namespace backup {

bool OnThirdSaveResult(int id, bool ok, bool tipsOn) {
  const std::shared_ptr<CBackupCommandBase> command = GetBackupTaskRegistry().Get(id);
  if (!command) return false;
  if (ok && tipsOn) {
    const std::wstring folder = command->GetParam(kParamCloud);
    BackupHost().ShowTrayTip(folder.empty() ? std::wstring(L"已上传成功！")
                                            : L"文件已保存到云盘文件夹“" + folder + L"”中，点击可查看。");
  }
  GetBackupTaskRegistry().Remove(id);
  return true;
}

bool OnFileSavedNotice(int id, const std::wstring& path) {
  if (!GetBackupTaskRegistry().Get(id)) return false;
  BackupHost().ShowTrayTip(L"文件“" + path + L"”已保存到云盘。");
  return true;
}

}  // namespace backup
