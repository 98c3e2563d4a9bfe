// Opening a row of the group file page: folders in the groups view, pictures in the client's
// picture viewer over the folder's pictures, other files from their local copy in the group's
// cache folder, fetched there first by the open-file box when missing.
#include "groups/group_manager.h"
#include "groups_ui/group_dialog_host.h"
#include "groups_ui/group_file_list.h"
#include "lists/list_messages.h"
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

bool CGroupFileListView::IsViewerPictureName(const std::wstring& name) {
  const std::wstring ext = shell::LowerExtension(name);
  return ext == L".bmp" || ext == L".jpg" || ext == L".jpeg" || ext == L".png";
}

bool CGroupFileListView::OpenItem(const std::wstring& key) {
  CloudFileInfo record;
  const HWND owner = Owner();
  if (owner == nullptr || m_groups == nullptr || m_groups->AccountId().empty() || !RecordOf(key, record)) return false;
  if (record.folder) return PostTextInWParam<CDlgNetGroup, WM_GROUP_SHOW_PATH>(owner, key, 0);
  // Without the client's viewer a picture opens as any other file.
  if (IsViewerPictureName(key) && ShowPictures(key)) return true;
  return OpenWithProgram(key, L"");
}

bool CGroupFileListView::ShowPictures(const std::wstring& key) {
  CloudFileInfo record;
  const HWND owner = Owner();
  if (owner == nullptr || m_dialogHost == nullptr || m_viewingPictures || !IsViewerPictureName(key) ||
      !RecordOf(key, record) || record.folder)
    return false;
  // The folder's pictures in the order the rows show them.
  std::vector<std::wstring> pictures;
  for (int row = 0; row < m_list.GetItemCount(1); ++row) {
    const std::wstring rowKey = m_list.GetItemName(row).GetString();
    CloudFileInfo rowRecord;
    if (IsViewerPictureName(rowKey) && RecordOf(rowKey, rowRecord) && !rowRecord.folder) pictures.push_back(rowKey);
  }
  const std::wstring gid = GetGroupId();
  std::wstring last;
  m_viewingPictures = true;
  const bool shown = m_dialogHost->ViewGroupPictures(owner, gid, pictures, key, last);
  m_viewingPictures = false;
  if (!shown) return false;
  // The picture shown last is the one selected; the page may have moved on meanwhile.
  if (m_list.GetSafeHwnd() == nullptr || gid != GetGroupId()) return true;
  const int row = last.empty() ? -1 : m_list.FindItem(last.c_str());
  if (row < 0) return true;
  m_list.SelectAllItems(false);
  m_list.SelectItem(row, true, true);
  PostMessageW(owner, WM_LIST_SELCHANGED, reinterpret_cast<WPARAM>(m_list.GetSafeHwnd()), 0);
  if (m_list.IsItemVisible(row, false)) RequestVisibleThumbnails();
  return true;
}

bool CGroupFileListView::OpenWithProgram(const std::wstring& key, const std::wstring& program) {
  CloudFileInfo record;
  const HWND owner = Owner();
  if (owner == nullptr || !RecordOf(key, record) || record.folder) return false;
  if (HasLocalCopy(key)) {
    Host().OpenLocalFileWith(key, program);
    return true;
  }
  // The box fetches the file first: not while the user has paused transfers.
  if (m_dialogHost != nullptr && !m_dialogHost->IsSyncRunning()) {
    Message(L"传输已暂停，不能打开文件，请恢复传输后重试。", L"Vexa云盘", MB_OK | MB_ICONINFORMATION);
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
