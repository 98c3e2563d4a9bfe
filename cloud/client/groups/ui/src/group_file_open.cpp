// Opening a row of the group file page: folders in the groups view, files from their local
// copy in the group's cache folder, fetched there first by the open-file box when missing.
#include "groups/group_manager.h"
#include "groups_ui/group_file_list.h"
#include "net_group_internal.h"
#include "safebox/safebox_view_common.h"
#include "win/shell.h"

namespace skydesk {

namespace {

std::wstring ParentFolder(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"/\\");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

}  // namespace

bool CGroupFileListView::HasLocalCopy(const std::wstring& key) {
  CloudFileInfo record;
  if (!RecordOf(key, record) || record.folder) return false;
  // A copy of another size is an old version or a download cut short.
  uint64_t size = 0;
  return LocalFileSize(key, size) && static_cast<int64_t>(size) == static_cast<int64_t>(record.size);
}

bool CGroupFileListView::IsPlayable(const std::wstring& key) {
  static const wchar_t* const kMedia[] = {L".mp4", L".mkv", L".avi",  L".mov", L".wmv", L".flv", L".rmvb",
                                          L".rm",  L".3gp", L".mpg",  L".mpeg", L".ts", L".webm", L".mp3",
                                          L".wav", L".wma", L".flac", L".ape", L".aac", L".ogg", L".m4a"};
  const std::wstring ext = shell::LowerExtension(key);
  for (const wchar_t* media : kMedia)
    if (ext == media) return HasLocalCopy(key);
  return false;
}

bool CGroupFileListView::OpenItem(const std::wstring& key) {
  CloudFileInfo record;
  const HWND owner = Owner();
  if (owner == nullptr || m_groups == nullptr || m_groups->AccountId().empty() || !RecordOf(key, record)) return false;
  if (record.folder) return PostHeapText(owner, WM_GROUP_SHOW_PATH, key, 0);
  return OpenWithProgram(key, L"");
}

bool CGroupFileListView::OpenWithProgram(const std::wstring& key, const std::wstring& program) {
  CloudFileInfo record;
  const HWND owner = Owner();
  if (owner == nullptr || !RecordOf(key, record) || record.folder) return false;
  if (HasLocalCopy(key)) {
    Host().OpenLocalFileWith(key, program);
    return true;
  }
  CDlgOpenFile box(owner, this);
  box.AddFile(key, program);
  Host().RunDialog(box, owner);
  return true;
}

bool CGroupFileListView::StartDownload(const std::wstring& localPath, bool safeBox) {
  std::wstring gid, remote;
  CloudFileInfo record;
  if (safeBox || m_groups == nullptr || !CCloudCmdGroup::SplitGroupLocalPath(localPath, gid, remote) ||
      gid != GetGroupId() || !RecordOf(localPath, record) || record.folder)
    return false;
  // The copy goes where its key names it, in the group's cache folder.
  const std::wstring folder = ParentFolder(localPath);
  if (folder.empty()) return false;
  SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  return m_groups->DownloadFiles(gid, {record}, folder) != 0;
}

std::wstring CGroupFileListView::LocalPathOf(const std::wstring& cloudPath, bool safeBox) {
  return safeBox ? std::wstring() : RowKey(cloudPath);
}

std::wstring CGroupFileListView::ErrorText(int code) {
  return m_groups != nullptr ? m_groups->GetErrorText(code) : std::wstring();
}

void CGroupFileListView::StartQueuedTransfers(const std::wstring& firstLocalPath, bool safeBox) {
  // The group's download is the engine's once the manager has handed it over: a cancelled box
  // leaves it running, and the copy opens from the cache the next time.
  (void)firstLocalPath, (void)safeBox;
}

void CGroupFileListView::OpenLocalFile(const std::wstring& localPath, const std::wstring& verb) {
  Host().OpenLocalFileWith(localPath, verb);
}

}  // namespace skydesk
