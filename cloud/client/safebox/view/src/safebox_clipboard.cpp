// The safe-box file page on the clipboard: copy and cut put the selected rows on the OLE
// clipboard as the client's data object (its own format names the rows' cache paths and
// the folder they come from, so a paste in another safe-box folder moves a cut); a cut
// marks its rows until the clipboard moves on. Another program that takes the items gets
// their contents through SafeBoxCopyHost, which has the manager download them into the
// cache first, with the copy window up while they come.
#include <algorithm>
#include <cwchar>
#include <filesystem>

#include "safebox/dlg_safebox.h"
#include "safebox_file_page_internal.h"
#include "foundation/text_format.h"
#include "netdisk/cloud_copy.h"
#include "shell/netdisk_data_object.h"
#include "win/clipboard.h"
#include "win/fs_path.h"

namespace skydesk {

namespace {

FileCopyItem CopyItemOf(CCloudSafeBoxMgr& manager, const CloudFileInfo& info, const std::wstring& base) {
  FileCopyItem item;
  item.path = manager.RemoteToLocalPath(info.path);
  item.size = static_cast<uint64_t>(info.size);
  item.mtime = item.time2 = info.mtime <= 0 ? 0 : info.mtime * 10000000ll + 116444736000000000ll;
  item.isFolder = info.folder ? 1 : 0;
  item.inSafeBox = 1;
  item.baseFolder = base;
  item.topLevel = base.empty() ? 1 : 0;
  return item;
}

bool IsLocalFile(const std::wstring& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(win::FsPath(path), error);
}

}  // namespace

SafeBoxCopyHost::SafeBoxCopyHost(CCloudSafeBoxMgr& manager, HWND window) : manager_(manager), window_(window) {}

std::vector<FileCopyItem> SafeBoxCopyHost::ExpandFolder(const FileCopyItem& folder) {
  std::vector<FileCopyItem> out;
  std::wstring top;
  if (!manager_.LocalToRemotePath(folder.path, top)) return out;
  // Only what the cache knows: folders never opened contribute nothing.
  std::vector<std::wstring> pending{top};
  while (!pending.empty()) {
    const std::wstring current = pending.back();
    pending.pop_back();
    std::vector<CloudFileInfo> children;
    if (!manager_.GetCachedChildren(current, children)) continue;
    for (const CloudFileInfo& child : children) {
      out.push_back(CopyItemOf(manager_, child, folder.path));
      if (child.folder) pending.push_back(child.path);
    }
  }
  return out;
}

std::wstring SafeBoxCopyHost::GetRelativeName(const FileCopyItem& item, const std::wstring& sourceFolder) {
  // Below the copied folder's own folder, or the bare name.
  std::wstring base = sourceFolder;
  while (!base.empty() && (base.back() == L'/' || base.back() == L'\\')) base.pop_back();
  if (!base.empty() && item.path.size() > base.size() + 1 && item.path.compare(0, base.size(), base) == 0 &&
      (item.path[base.size()] == L'/' || item.path[base.size()] == L'\\'))
    return item.path.substr(base.size() + 1);
  return LastComponent(item.path);
}

bool SafeBoxCopyHost::StartDownload(const std::vector<FileCopyItem>& items) {
  std::vector<CloudFileInfo> files;
  for (const FileCopyItem& item : items) {
    std::wstring remote;
    CloudFileInfo info;
    if (!IsLocalFile(item.path) && manager_.LocalToRemotePath(item.path, remote) && manager_.GetCachedFileInfo(remote, info))
      files.push_back(info);
  }
  // An empty target: into the cache, where the keys point.
  return files.empty() || manager_.DownloadFiles(files, L"");
}

bool SafeBoxCopyHost::WaitForLocalFile(const FileCopyItem& item, const std::vector<FileCopyItem>& all) {
  std::wstring remote;
  if (!manager_.LocalToRemotePath(item.path, remote)) return false;
  // One window for the whole paste, made for the first file asked for; once the user
  // stopped the paste no other file comes.
  if (ProgressCancelled()) return false;
  if (progress_ == nullptr || progress_->GetHWND() == nullptr || !IsWindow(progress_->GetHWND())) OpenProgress(all);
  // The walk and the transfer's end reach the page as messages: they are pumped here.
  for (;;) {
    const bool here = IsLocalFile(item.path);
    if (progress_ != nullptr && progress_->GetHWND() != nullptr) {
      progress_->SetFileText((here ? L"复制 " : L"下载 ") + LastComponent(item.path) + L" 请稍候...");
      ShowProgress();
    }
    if (here) return true;
    int error = 0;
    if (manager_.GetTransferState(remote, &error, nullptr) != 0 && error != 0) return false;
    if (manager_.GetSafeKey().empty() || window_ == nullptr || !IsWindow(window_)) return false;  // locked or closed
    if (ProgressCancelled()) return false;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(10);
  }
}

void SafeBoxCopyHost::OpenProgress(const std::vector<FileCopyItem>& all) {
  CloseProgress();
  // The totals count the files of the items and of what the cache knows below them.
  std::uint64_t bytes = 0;
  int files = 0;
  for (const FileCopyItem& top : all) {
    std::vector<FileCopyItem> below{top};
    if (top.isFolder) {
      const std::vector<FileCopyItem> inside = ExpandFolder(top);
      below.insert(below.end(), inside.begin(), inside.end());
    }
    for (const FileCopyItem& entry : below) {
      if (entry.isFolder) continue;
      bytes += entry.size;
      ++files;
    }
  }
  progress_ = std::make_unique<CDlgCopyProgress>(MainWindow(), nullptr, CloudCopyHelper::Instance(),
                                                 static_cast<ICopyProgressHost&>(*this));
  progress_->SetExternalMode(1);
  progress_->SetSourceKind(0, 1);
  progress_->SetItems(all);
  progress_->SetTotalSize(bytes);
  progress_->SetItemCount(files);
  if (progress_->Create(MainWindow(), kCopyProgressTitle, WS_POPUP, WS_EX_NOACTIVATE, 0, 0, 430, 260) == nullptr) {
    progress_.reset();
    return;
  }
  progress_->SetSourceKind(0, 1);
  wchar_t header[256];
  std::swprintf(header, 256, L"正在下载 %d 个项目（共 %ls）", files, FormatSizeText(bytes).c_str());
  progress_->SetHeaderText(header);
  ShowWindow(progress_->GetHWND(), SW_SHOWNOACTIVATE);
}

bool SafeBoxCopyHost::ProgressCancelled() const {
  return progress_ != nullptr &&
         (progress_->IsCancelled() != 0 || WaitForSingleObject(progress_->GetCancelEvent(), 0) == WAIT_OBJECT_0);
}

void SafeBoxCopyHost::ShowProgress() {
  std::uint64_t total = 0, done = 0;
  manager_.GetProgress(&total, &done);
  if (total == 0) return;
  progress_->SetProgress(static_cast<int>(std::min<std::uint64_t>(100, done * 100 / total)), 0);
}

void SafeBoxCopyHost::CloseProgress() {
  if (progress_ != nullptr && progress_->GetHWND() != nullptr && IsWindow(progress_->GetHWND()))
    DestroyWindow(progress_->GetHWND());
  progress_.reset();
}

SafeBoxCopyHost::~SafeBoxCopyHost() { CloseProgress(); }

void SafeBoxCopyHost::CancelTransfers(const std::vector<FileCopyItem>&) { manager_.CancelTransfers(0); }

void SafeBoxCopyHost::RemoveSources(const std::vector<FileCopyItem>& items, bool) {
  std::vector<std::wstring> paths;
  for (const FileCopyItem& item : items) {
    std::wstring remote;
    if (manager_.LocalToRemotePath(item.path, remote)) paths.push_back(remote);
  }
  if (!paths.empty()) manager_.Recycle(paths);
}

bool SafeBoxCopyHost::IsLeftButtonDown() { return (GetKeyState(VK_LBUTTON) & 0x8000) != 0; }

// ---- the page's copy and cut ----

std::vector<FileCopyItem> CSafeBoxChildOfFileDlg::SelectedCopyItems() {
  std::vector<FileCopyItem> items;
  if (m_list.GetSafeHwnd() == nullptr) return items;
  CListItemsLock hold(m_list);
  for (int row : m_list.GetSelectedItems(true)) {
    const auto* record = static_cast<const FileListItem*>(m_list.GetItemData(row));
    if (record == nullptr) continue;
    FileCopyItem item(*record);
    item.path = m_list.GetItemName(row).GetString();
    item.inSafeBox = 1;
    item.topLevel = 1;
    items.push_back(std::move(item));
  }
  return items;
}

void CSafeBoxChildOfFileDlg::CopyToClipboard(bool cut) {
  if (m_list.GetSafeHwnd() == nullptr) return;
  const std::vector<FileCopyItem> items = SelectedCopyItems();
  if (cut) {
    m_cutRowKeys.clear();
    for (const FileCopyItem& item : items)
      if (!item.path.empty()) m_cutRowKeys.push_back(item.path);
  }
  if (items.empty()) return;
  if (!m_copyHost) m_copyHost = std::make_unique<SafeBoxCopyHost>(m_owner.Manager(), m_hWnd);
  std::wstring source = m_owner.Manager().RemoteToLocalPath(m_strCurFolder);
  while (!source.empty() && (source.back() == L'/' || source.back() == L'\\')) source.pop_back();
  auto* data = new NetDiskDataObject(m_copyHost.get(), items, source,
                                     cut ? NetDiskDataObject::kModeCut : NetDiskDataObject::kModeCopy);
  data->AddRef();
  data->SetAsyncMode(TRUE);
  OleInitialize(nullptr);
  const bool set = OleSetClipboard(data) == S_OK;
  OleUninitialize();
  // The page keeps its reference: the object's host is the page's, so the page flushes
  // the clipboard before it goes.
  if (m_pClipboardData != nullptr) m_pClipboardData->Release();
  m_pClipboardData = data;
  if (!set || !cut) return;
  KillDialogTimer(kCutTimer);
  SetDialogTimer(kCutTimer, 200);
  if (!m_list.IsClipboardViewer()) m_list.InstallClipboardViewer();
}

void CSafeBoxChildOfFileDlg::ReleaseClipboardData() {
  if (m_pClipboardData == nullptr) return;
  if (OleIsCurrentClipboard(m_pClipboardData) == S_OK) OleFlushClipboard();
  m_pClipboardData->Release();
  m_pClipboardData = nullptr;
}

IDataObject* CSafeBoxChildOfFileDlg::ClipboardData() const { return m_pClipboardData; }

CDlgCopyProgress* CSafeBoxChildOfFileDlg::PasteProgress() const {
  return m_copyHost != nullptr ? m_copyHost->Progress() : nullptr;
}

void CSafeBoxChildOfFileDlg::MarkCutRows() {
  if (m_list.GetSafeHwnd() == nullptr) return;
  m_list.Lock();
  for (const std::wstring& key : m_cutRowKeys) {
    const int row = m_list.FindItem(key.c_str());
    if (row >= 0) m_list.SetItemCut(row, true);
  }
  m_list.Unlock();
  m_list.RequestRedraw(false, false, -1);
}

}  // namespace skydesk
