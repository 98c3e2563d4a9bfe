// The group file page on the clipboard: copy puts the selected rows there as the client's data
// object (its own format names the rows' cache paths and the folder shown). A program that
// takes the files gets their contents through GroupCopyHost, which has the group manager
// fetch them into the group's cache folder first.
#include "groups/group_manager.h"
#include "groups_ui/group_file_list.h"
#include "net_group_internal.h"
#include "shell/netdisk_data_object.h"
#include "ui/ui_app.h"
#include "win/clipboard.h"

namespace skydesk {

namespace {

bool IsLocalFile(const std::wstring& path) {
  uint64_t size = 0;
  return LocalFileSize(path, size);
}

int64_t FileTimeOfSeconds(int64_t seconds) { return seconds <= 0 ? 0 : seconds * 10000000ll + 116444736000000000ll; }

}  // namespace

// What the data object asks of the group while another program takes the copied rows.
class GroupCopyHost final : public INetDiskCopyHost {
 public:
  GroupCopyHost(CCloudCmdGroup& groups, std::wstring dataRoot, std::wstring gid, HWND window)
      : groups_(groups), dataRoot_(std::move(dataRoot)), gid_(std::move(gid)), window_(window) {}
  virtual ~GroupCopyHost() = default;

  bool IsEngineActive() override { return groups_.GetBinding() != nullptr; }

  std::vector<FileCopyItem> ExpandFolder(const FileCopyItem& folder) override {
    std::vector<FileCopyItem> out;
    std::wstring gid, remote;
    if (!CCloudCmdGroup::SplitGroupLocalPath(folder.path, gid, remote) || gid != gid_) return out;
    // Only what the cache knows: folders never listed contribute nothing.
    std::vector<CloudFileInfo> below;
    groups_.GetCachedFolderTree(GroupFolderRequest{gid, remote}, below, false);
    for (const CloudFileInfo& entry : below) {
      FileCopyItem item;
      item.path = CCloudCmdGroup::GroupCachePath(dataRoot_, gid, entry.path);
      if (item.path.empty()) continue;  // a path that would leave the group's cache folder
      item.size = static_cast<uint64_t>(entry.size);
      item.mtime = item.time2 = FileTimeOfSeconds(entry.mtime);
      item.isFolder = entry.folder ? 1 : 0;
      item.inGroup = 1;
      item.baseFolder = folder.path;
      item.topLevel = 0;
      out.push_back(std::move(item));
    }
    return out;
  }

  std::wstring GetRelativeName(const FileCopyItem& item, const std::wstring& sourceFolder) override {
    std::wstring base = sourceFolder;
    while (!base.empty() && (base.back() == L'/' || base.back() == L'\\')) base.pop_back();
    if (CCloudCmdGroup::IsPathPrefix(base + L"/", item.path) && item.path.size() > base.size() + 1)
      return item.path.substr(base.size() + 1);
    return CCloudCmdGroup::GetFileNameFromPath(item.path);
  }

  bool StartDownload(const std::vector<FileCopyItem>& items) override {
    // The rows chosen (folders walked by the manager) into the folder shown's cache folder,
    // where every key points; files already whole there are not fetched again.
    std::vector<CloudFileInfo> records;
    std::wstring folder;
    for (const FileCopyItem& item : items) {
      if (item.topLevel == 0 || (item.isFolder == 0 && IsLocalFile(item.path))) continue;
      std::wstring gid, remote;
      CloudFileInfo record;
      if (!CCloudCmdGroup::SplitGroupLocalPath(item.path, gid, remote) || gid != gid_ ||
          !groups_.GetGroupCacheFileInfo(gid, remote, record))
        continue;
      records.push_back(record);
      if (folder.empty()) folder = item.path.substr(0, item.path.find_last_of(L'/'));
    }
    return records.empty() || groups_.DownloadFiles(gid_, records, folder) != 0;
  }

  bool WaitForLocalFile(const FileCopyItem& item, const std::vector<FileCopyItem>&) override {
    std::wstring gid, remote;
    if (!CCloudCmdGroup::SplitGroupLocalPath(item.path, gid, remote)) return false;
    // The walk and the transfer's end reach the groups view as messages: they are pumped here.
    while (!IsLocalFile(item.path)) {
      int error = 0;
      if (groups_.GetTransferState(gid, remote, &error, nullptr) != 0 && error != 0) return false;
      if (window_ == nullptr || !IsWindow(window_) || groups_.GetBinding() == nullptr) return false;
      PumpUIMessages();
      Sleep(10);
    }
    return true;
  }

  void CancelTransfers(const std::vector<FileCopyItem>&) override { groups_.CancelTransfers(gid_, 0); }
  // The page shows no progress of its own: the upload list follows the manager's transfers.
  void CloseProgress() override {}
  // Group rows are copied, never cut: there is nothing to remove.
  void RemoveSources(const std::vector<FileCopyItem>&, bool) override {}
  std::wstring TargetProgramName(int) override { return {}; }
  bool IsLeftButtonDown() override { return (GetKeyState(VK_LBUTTON) & 0x8000) != 0; }
  // Messengers get the files from the disk like any other program.
  bool DownloadForInstantMessaging(const std::vector<FileCopyItem>&) override { return false; }
  void ReportUsage(int) override {}

 private:
  CCloudCmdGroup& groups_;
  std::wstring dataRoot_;
  std::wstring gid_;
  HWND window_;
};

void CGroupFileListView::CopyToClipboard() {
  if (m_list.GetSafeHwnd() == nullptr || m_groups == nullptr) return;
  std::vector<FileCopyItem> items;
  m_list.Lock();
  for (int row : m_list.GetSelectedItems(true)) {
    const auto* record = static_cast<const FileListItem*>(m_list.GetItemData(row));
    if (record == nullptr) continue;
    FileCopyItem item(*record);
    item.path = m_list.GetItemName(row).GetString();
    if (!item.path.empty()) items.push_back(std::move(item));
  }
  m_list.Unlock();
  if (items.empty()) return;
  // A host per copy: an object another program still holds keeps to the group it came from.
  m_copyHosts.push_back(std::make_shared<GroupCopyHost>(*m_groups, m_dataRoot, GetGroupId(), Owner()));
  std::wstring source = CurrentFolderKey();
  while (!source.empty() && (source.back() == L'/' || source.back() == L'\\')) source.pop_back();
  auto* data = new NetDiskDataObject(m_copyHosts.back().get(), items, source, NetDiskDataObject::kModeCopy);
  data->AddRef();
  data->SetAsyncMode(TRUE);
  OleInitialize(nullptr);
  OleSetClipboard(data);
  OleUninitialize();
  ReleaseClipboardData();
  m_clipboardData = data;
}

void CGroupFileListView::ReleaseClipboardData() {
  if (m_clipboardData == nullptr) return;
  // The object's host goes with the page: another program cannot take it afterwards.
  if (OleIsCurrentClipboard(m_clipboardData) == S_OK) OleFlushClipboard();
  m_clipboardData->Release();
  m_clipboardData = nullptr;
}

}  // namespace skydesk
