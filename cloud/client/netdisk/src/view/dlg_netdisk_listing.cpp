// The net-disk view's listing: the folder it shows, the binding's directory events that fill
// and update the list's rows, and the list's own notices (selection, drag, sort, open, rename).
#include "netdisk/dlg_netdisk.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>

#include "../net_paths.h"
#include "foundation/file_util.h"
#include "foundation/text_format.h"
#include "foundation/ui_config.h"
#include "netdisk/cloud_copy.h"
#include "shell/file_info_manager.h"

#include "view_util.h"

namespace {

using netdisk_paths::ExtensionOf;
using netdisk_paths::FileNameOf;
using netdisk_paths::FileTimeToUnix;
using netdisk_paths::Lower;
using netdisk_paths::ParentOf;
using netdisk_paths::TrimSlashes;
using netdisk_view::StatClick;

std::wstring PathOf(const desk::FileItemRecord& item) {
  return std::wstring(item.localPath, wcsnlen(item.localPath, skyapi::kPathChars));
}

std::wstring Trim(const std::wstring& text) {
  const size_t first = text.find_first_not_of(L" \t\r\n");
  if (first == std::wstring::npos) return {};
  return text.substr(first, text.find_last_not_of(L" \t\r\n") - first + 1);
}

std::wstring TransferText(int percent) {
  wchar_t text[64];
  std::swprintf(text, 64, L"正在传输(%d%%)", percent);
  return text;
}

}  // namespace

bool CDlgNetDisk::IsVirtual(const std::wstring& path) {
  return desk::IsCategoryOrVirtualPath(path) || desk::IsCategoryRootPath(path) || desk::IsRecycleBinPath(path) ||
         desk::IsSearchResultPath(path) || desk::IsFromBrowserPath(path);
}

std::wstring CDlgNetDisk::RowNameOf(const std::wstring& path, bool isFolder) {
  std::wstring name = FileNameOf(path);
  // A ".lnk" extension in any case (as ExtensionOf and Lower would find it).
  const size_t n = name.size();
  if (!isFolder && n >= 4 && name.find_last_of(L'.') == n - 4 && std::towlower(name[n - 3]) == L'l' &&
      std::towlower(name[n - 2]) == L'n' && std::towlower(name[n - 1]) == L'k')
    name.resize(n - 4);
  return name;
}

std::wstring CDlgNetDisk::GetEmptyFolderText(const std::wstring& path) {
  if (m_binding.IsCategoryDocuments(path)) return L"您的云盘中没有文档。";
  if (m_binding.IsCategoryPictures(path)) return L"您的云盘中没有图片。";
  if (m_binding.IsCategoryMusic(path)) return L"您的云盘中没有音乐。";
  if (m_binding.IsCategoryVideos(path)) return L"您的云盘中没有视频。";
  if (desk::IsSearchResultPath(path)) return L"没有与搜索条件匹配的项。";
  return L"该文件夹为空。";
}

std::wstring CDlgNetDisk::CurrentPath() {
  std::lock_guard<std::mutex> hold(m_csRefresh);
  return m_strCurPath;
}

std::wstring CDlgNetDisk::PendingPath() { return m_strPendingPath; }

bool CDlgNetDisk::IsUpdateDone() {
  std::lock_guard<std::mutex> hold(m_csState);
  return m_bUpdateDone != 0;
}

bool CDlgNetDisk::IsRefreshing() {
  std::lock_guard<std::mutex> hold(m_csRefresh);
  return m_bIsRefreshing != 0;
}

int CDlgNetDisk::TransferMark(const std::wstring& path) {
  std::lock_guard<std::mutex> hold(m_csShared);
  auto it = m_mapTransfers.find(Lower(path));
  return it == m_mapTransfers.end() ? -1 : it->second;
}

int CDlgNetDisk::IsViewIdle() {
  if (m_hWnd == nullptr || IsWindowVisible(m_hWnd)) return 0;
  // Hidden (another tab in its place, or the main window not up yet or away in the tray), the
  // view still hears an update whose begin it heard and the listing of the folder it asked
  // for: without their end it would wait for it for ever, the list on its loading state.
  if (!IsUpdateDone()) return 0;
  std::wstring asked;
  {
    std::lock_guard<std::mutex> hold(m_csRefresh);
    if (m_bIsRefreshing == 0 || m_strCurPath.empty()) return 1;
    asked = m_strCurPath;
  }
  return desk::EqualsNoCase(TrimSlashes(m_binding.GetViewPath()), asked) ? 0 : 1;
}

void CDlgNetDisk::ShowFolder(const std::wstring& path, bool keepRows) {
  if (m_hWnd == nullptr) return;
  PostNetDiskPath<WM_LIST_REFRESH>(m_hWnd, path, keepRows ? 1 : 0);
}

void CDlgNetDisk::RequestListRefresh() { ShowFolder(CurrentPath(), true); }

// ---- listing --------------------------------------------------------------------------

LRESULT CDlgNetDisk::OnListRefresh(WPARAM pathNumber, LPARAM keepRows) {
  const auto asked = NetDiskPath<WM_LIST_REFRESH>::Take(pathNumber);
  return asked != nullptr ? ListFolder(std::move(asked->text), keepRows) : 0;
}

LRESULT CDlgNetDisk::ListFolder(std::wstring path, LPARAM lParam) {
  path = TrimSlashes(path);
  if (lParam == 0) m_wndList.SetPlaceholderState(1, L"", true);
  const int viewId = m_pHost->GetCurrentViewId();
  if (viewId == 4 && !m_pHost->CanAct()) return 0;
  if (viewId != 1) {
    std::lock_guard<std::mutex> hold(m_csState);
    m_bUpdateDone = 1;
    return 0;
  }
  const bool updateDone = IsUpdateDone();
  if (m_binding.IsFirstUpdatePending()) {
    lParam = 0;
  } else if ((!updateDone && IsWindowVisible(m_hWnd)) ||
             (GetTickCount() - m_dwFolderRenameTick < 500 && desk::IsCategoryOrVirtualPath(path))) {
    // The update that runs is dropped: the binding ignores its begin and end until the
    // next RefreshView, which the timer's repeat of this request makes.
    m_binding.SetEngineReady();
    m_strPendingPath = path.empty() ? CurrentPath() : path;
    m_nPendingKeepRows = static_cast<int>(lParam);
    SetTimer(m_hWnd, kTimerPending, 20, nullptr);
    return 0;
  }
  m_strPendingPath.clear();
  m_nPendingKeepRows = 0;

  const std::wstring current = CurrentPath();
  if (path.empty()) path = current;
  if (path.empty()) return 0;
  const std::wstring root = TrimSlashes(m_binding.GetDiskRoot());
  // The guide page stands in for the disk root's list until the guide ends.
  if (m_pGuidePage && !m_pGuidePage->ShouldListRoot() && path == root) return 0;
  desk::FileItemRecord record;
  if (!root.empty() && Lower(path) != Lower(root) && desk::StartsWithNoCase(path, root + L"/") &&
      !m_binding.GetFileInfo(path, record)) {
    PostNetDiskPath<WM_NETDISK_SHOW_PARENT>(m_hWnd, ParentOf(path));
    return 0;
  }
  const bool search = desk::IsSearchResultPath(path);
  m_wndList.SetColumnVisible(1, IsVirtual(path) && !desk::IsCategoryRootPath(path));
  m_wndList.ShowPlaceholderRow(!search, L"上传文件");
  // Each folder keeps the icon size and the order the user chose for it (by its path bar
  // text); the order comes with lParam 0, so that it is not stored again.
  if (CUIConfig* config = m_pHost->UiConfig()) {
    const CString key(PathBarText(path).c_str());
    const int size = config->GetFolderIconSize(key);
    if (size != m_nIconSize) SetIconSizeAndLayout(size, size, 0);
    int column = 0, descending = 0, found = 0;
    config->GetFolderOrder(key, column, descending, &found);
    if (found != 0) m_wndList.SetSortColumn(column, descending != 0, 0);
  }
  m_binding.SetThumbSize(m_nIconSize == 256 ? L"256_256" : L"128_128");
  if (!current.empty() && Lower(current) != Lower(path)) {
    OnDirReset();
    m_pHost->SetStatusTexts(L"", L"");
  }
  // The folder is the one shown before the binding lists it: the listing's end may come
  // from the worker at once, and it is taken as this view's by its folder.
  {
    std::lock_guard<std::mutex> hold(m_csRefresh);
    m_bIsRefreshing = 1;
    m_strCurPath = path;
  }
  m_binding.RefreshView(path, static_cast<int>(lParam));
  SetTimer(m_hWnd, kTimerLoadingText, 500, nullptr);
  m_wndList.SetRootPath(path.c_str());
  m_bPartialListing.store(0);

  // Going up or refreshing selects the row last selected in the folder shown.
  const std::wstring lowCurrent = Lower(current), lowPath = Lower(path);
  {
    std::lock_guard<std::mutex> hold(m_csShared);
    if (!m_bRestoreSel && m_strSelectKey.empty() && !current.empty() &&
        (lowCurrent == lowPath || desk::StartsWithNoCase(current, path + L"/")))
      m_bRestoreSel = 1;
    if (m_bRestoreSel) {
      auto it = m_mapFolderSel.find(lowPath);
      m_strSelectKey = it == m_mapFolderSel.end() ? std::wstring() : it->second;
      m_bRestoreSel = 0;
    }
  }
  UpdatePathBar(path);
  UpdateToolbar();
  // Into or out of a place with an empty state of its own (the recycle bin, the category
  // root): the list or that state.
  const HWND list = m_wndList.GetSafeHwnd();
  if (list != nullptr && (EmptyPlaceShown() != 0 || !IsWindowVisible(list)))
    PostMessageW(m_hWnd, netdisk::WM_NETDISK_RELAYOUT, 0, 0);
  return 0;
}

void CDlgNetDisk::OnItemUpdateBegin(uint32_t count, const std::wstring& /*folder*/, uint32_t /*total*/) {
  {
    std::wstring root = TrimSlashes(m_binding.GetDiskRoot());
    std::lock_guard<std::mutex> hold(m_csCellTexts);
    m_cellTexts = CellTextCache{};
    m_cellTexts.active = true;
    m_cellTexts.root = std::move(root);
  }
  m_bListingIntoEmpty.store(m_wndList.GetItemCount(1) == 0);
  if (m_binding.IsEngineReady()) return;
  {
    std::lock_guard<std::mutex> hold(m_csState);
    m_bUpdateDone = 0;
  }
  if (count > 1) m_wndList.SetDrawEnabled(false, false, false, false);
  m_bItemsChanged.store(0);
  m_bFolderAdded.store(0);
}

CString CDlgNetDisk::LocationText(const std::wstring& path) {
  // The display path maps the disk root at the front only, so the local paths up to the
  // same last separator share their location (the root itself aside).
  const size_t end = path.find_last_of(L"/\\");
  const std::wstring_view folder =
      end == std::wstring::npos ? std::wstring_view() : std::wstring_view(path).substr(0, end);
  bool cached = false;
  {
    std::lock_guard<std::mutex> hold(m_csCellTexts);
    cached = m_cellTexts.active && !folder.empty() && path[0] == L'/' && !desk::EqualsNoCase(path, m_cellTexts.root);
    if (cached && m_cellTexts.folder == folder) return m_cellTexts.location;
  }
  std::wstring location = m_binding.GetDisplayPath(path);
  const size_t slash = location.find_last_of(L"/\\");
  if (slash != std::wstring::npos) location.resize(slash);
  CString text(std::move(location));
  if (cached) {
    std::lock_guard<std::mutex> hold(m_csCellTexts);
    if (m_cellTexts.active) {
      m_cellTexts.folder.assign(folder);
      m_cellTexts.location = text;
    }
  }
  return text;
}

void CDlgNetDisk::FillCells(int row, const desk::FileItemRecord& item, const std::wstring& path, bool fresh) {
  const bool folder = item.isFolder != 0;
  m_wndList.SetItemText(row, 2, CString(FileInfoManager::FormatTime(FileTimeToUnix(item.modified))), nullptr, false);
  m_wndList.SetItemText(row, 3, CString(GetFileInfoManager()->GetTypeName(path, folder)), nullptr, false);
  if (!folder) m_wndList.SetItemText(row, 4, CString(FormatSizeText(item.size)), nullptr, false);
  else if (!fresh) m_wndList.SetItemText(row, 4, CString(), nullptr, false);
  m_wndList.SetItemText(row, 1, LocationText(path), nullptr, false);
}

void CDlgNetDisk::ApplyTransferColumns(int row, const desk::FileItemRecord& item, const std::wstring& path,
                                       bool fresh) {
  const uint32_t state = item.state;
  const bool downloading = state == skyapi::kItemDownloading || state == 9;
  const bool uploading = state == skyapi::kItemUploading || state == 8;
  if (downloading || uploading) {
    m_wndList.SetCellBadge(row, 0, 1, true);
    m_wndList.SetCellEditable(row, 0, uploading);
    m_wndList.SetItemProgress(row, item.progress);
    m_wndList.SetItemText(row, 5, TransferText(item.progress).c_str(), nullptr, false);
    m_wndList.SetItemText(row, 6, L"取消", nullptr, false);
    if (uploading) {
      std::lock_guard<std::mutex> hold(m_csShared);
      m_mapTransfers[Lower(path)] = 0;
    }
    return;
  }
  // A row just added has no badge, progress or transfer texts to take away.
  if (!fresh) {
    m_wndList.SetCellBadge(row, 0, 0, true);
    m_wndList.SetItemProgress(row, -1);
    m_wndList.SetItemText(row, 5, L"", nullptr, false);
    m_wndList.SetItemText(row, 6, L"", nullptr, false);
  }
  m_wndList.SetCellEditable(row, 0, true);
  std::lock_guard<std::mutex> hold(m_csShared);
  if (m_mapTransfers.empty()) return;
  auto it = m_mapTransfers.find(Lower(path));
  if (it != m_mapTransfers.end()) it->second = 1;
}

int CDlgNetDisk::OnDirEntry(const desk::FileItemRecord& item, uint32_t flags) {
  const std::wstring path = TrimSlashes(PathOf(item));
  const bool folder = item.isFolder != 0;
  const std::wstring name = RowNameOf(path, folder);
  if (name.empty() || name == L"." || name == L"..") return 0;
  FileInfoManager* icons = GetFileInfoManager();
  const int iconIndex = folder && (item.subFileCount != 0 || item.subFolderCount != 0)
                            ? icons->GetFolderIconIndexForView()
                            : icons->GetIconIndex(path, folder);
  const int width = m_nIconSize;
  Gdiplus::Image* image = icons->GetIconImage(iconIndex, width == 16 ? 16 : width);
  const bool select = (flags & desk::kDirEntryPending) != 0;
  const bool previewable = !folder && m_pHost->IsPreviewableFile(*this, path);
  int added = 0;

  m_wndList.Lock();
  const CString key(path);
  auto addRow = [&] {
    const int at = m_wndList.AddItem(m_wndList.GetItemCount(1), CString(name), key, select, image);
    if (at < 0) return at;
    m_bItemsChanged.store(1);
    if (folder) m_bFolderAdded.store(1);
    FillCells(at, item, path, true);
    auto* record = new FileListItem(HeadOfRecord(item));
    record->iconIndex = iconIndex;
    record->fileCount = item.subFileCount;
    record->folderCount = item.subFolderCount;
    m_wndList.SetItemData(at, record);
    m_wndList.SetItemName(at, key);
    added = 1;
    return at;
  };
  // Into a list that was empty the entries are new: the add itself refuses a row already
  // there, which is then looked up.
  const bool addFirst = (flags & 1) && m_bListingIntoEmpty.load();
  int row = addFirst ? addRow() : -1;
  if (row < 0) row = m_wndList.FindItem(key);
  if (row < 0 && (flags & 1) && !addFirst) {
    row = addRow();
  } else if (added == 0 && row >= 0 && (flags & 2)) {
    m_wndList.SetItemText(row, 0, name.c_str(), image, select);
    FillCells(row, item, path, false);
    if (auto* record = static_cast<FileListItem*>(m_wndList.GetItemData(row))) {
      if (!folder && record->size != static_cast<uint64_t>(item.size)) m_bThumbsChanged.store(1);
      record->Assign(HeadOfRecord(item));
    }
  }
  if (row >= 0) {
    ApplyTransferColumns(row, item, path, added != 0);
    // The share mark always, the video mark while the row is hot; a row just added has
    // neither to take away.
    if (added == 0 || item.shared) m_wndList.SetCellOverlay(row, 0, 6, 2, item.shared ? 7 : 0);
    if (added == 0 || previewable) m_wndList.SetCellOverlay(row, 0, 7, 4, previewable ? 6 : 0);
  }
  m_wndList.Unlock();

  if (flags & desk::kDirEntryLocal) {
    bool settled = false;
    {
      std::lock_guard<std::mutex> hold(m_csShared);
      auto it = m_mapTransfers.empty() ? m_mapTransfers.end() : m_mapTransfers.find(Lower(path));
      if (it != m_mapTransfers.end() && it->second == 1) {
        m_mapTransfers.erase(it);
        settled = true;
      }
    }
    if (settled) m_binding.RequestThumbnails({path});
  }
  if (select && (item.state == skyapi::kItemSynced || item.state == skyapi::kItemNotDown) && m_hWnd != nullptr)
    PostMessageW(m_hWnd, WM_NETDISK_ITEM_SETTLED, 0, 0);
  return added;
}

int CDlgNetDisk::OnDirEntryRemoved(const desk::FileItemRecord& item) {
  const std::wstring path = TrimSlashes(PathOf(item));
  FileListItem* record = nullptr;
  m_wndList.Lock();
  const int row = m_wndList.FindItem(path.c_str());
  if (row >= 0) {
    record = static_cast<FileListItem*>(m_wndList.GetItemData(row));
    m_wndList.RemoveItem(row);
  }
  m_wndList.Unlock();
  if (record != nullptr) {
    m_bItemsChanged.store(1);
    delete record;
  }
  {
    std::lock_guard<std::mutex> hold(m_csShared);
    m_mapTransfers.erase(Lower(path));
  }
  GetFileInfoManager()->RemoveImage(path);
  // A folder gone from the cloud leaves the left tree too (on the window thread).
  if (item.isFolder != 0 && m_hWnd != nullptr) {
    PostNetDiskPath<WM_REMOVE_TREE_PATH>(m_hWnd, path);
  }
  return 1;
}

void CDlgNetDisk::OnDirReset() {
  {
    std::lock_guard<std::mutex> hold(m_csCellTexts);
    m_cellTexts.folder.clear();
    m_cellTexts.location.Empty();
  }
  std::vector<FileListItem*> records;
  m_wndList.Lock();
  const int wasDrawing = m_wndList.IsDrawEnabled();
  m_wndList.SetDrawEnabled(false, false, false, false);
  const int count = m_wndList.GetItemCount(1);
  records.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    if (auto* r = static_cast<FileListItem*>(m_wndList.GetItemData(i))) records.push_back(r);
  m_wndList.DeleteAllItems();
  if (wasDrawing) m_wndList.SetDrawEnabled(true, true, false, true);
  m_wndList.Unlock();
  for (FileListItem* r : records) delete r;
}

void CDlgNetDisk::OnItemUpdateEnd(uint32_t count, const std::wstring& folder, uint32_t total) {
  {
    std::lock_guard<std::mutex> hold(m_csCellTexts);
    m_cellTexts = CellTextCache{};
  }
  m_bListingIntoEmpty.store(false);
  // The update counts as done once its end has been carried out, list drawing switched on
  // again included: whoever waits for the end then finds the list as the end leaves it.
  const auto markDone = [this] {
    std::lock_guard<std::mutex> hold(m_csState);
    m_bUpdateDone = 1;
  };
  if (m_binding.IsEngineReady()) return markDone();
  bool first = false, otherFolder = false;
  {
    std::lock_guard<std::mutex> hold(m_csRefresh);
    otherFolder = !folder.empty() && folder[0] == L'/' && Lower(TrimSlashes(folder)) != Lower(m_strCurPath);
    if (!otherFolder) {
      first = m_bIsRefreshing != 0 || m_bFirstListing.load() != 0;
      m_bIsRefreshing = 0;
    }
  }
  if (otherFolder) return markDone();
  if (count == 0) m_bItemsChanged.store(1);
  if (m_bItemsChanged.load()) {
    const int rows = m_wndList.GetItemCount(1);
    const std::wstring shown = CurrentPath();
    if (rows > 0) m_wndList.SetPlaceholderState(0, L"", true);
    else if (m_nIconSize == 16 || desk::IsSearchResultPath(shown))
      m_wndList.SetPlaceholderState(1, GetEmptyFolderText(shown).c_str(), true);
    else
      m_wndList.SetPlaceholderState(0, L"", true);
    std::wstring key;
    {
      std::lock_guard<std::mutex> hold(m_csShared);
      key.swap(m_strSelectKey);
    }
    if (!key.empty()) m_wndList.SelectItemByKey(key.c_str());
    if (m_hWnd != nullptr) PostMessageW(m_hWnd, WM_NETDISK_ITEMS_CHANGED, 0, 0);
  }
  if (!m_wndList.IsDrawEnabled()) m_wndList.SetDrawEnabled(true, true, first, true);
  m_bThumbsChanged.store(0);
  m_bFirstListing.store(0);
  if (count != total && total > 0) m_bPartialListing.store(1);
  markDone();
  if (m_hWnd != nullptr)
    PostMessageW(m_hWnd, WM_NETDISK_UPDATE_ENDED, 0, static_cast<LPARAM>((std::min<uint32_t>(count, 0xFFFF) << 16) | (first ? 1u : 0u)));
}

void CDlgNetDisk::SelectAllItems(int select) { m_wndList.SelectAllItems(select != 0); }

int CDlgNetDisk::GetAllItemNames(std::vector<std::wstring>& paths) {
  m_wndList.Lock();
  const int count = m_wndList.GetItemCount(1);
  for (int i = 0; i < count; ++i) paths.emplace_back(m_wndList.GetItemName(i).GetString());
  m_wndList.Unlock();
  return 1;
}

// ---- list notices ---------------------------------------------------------------------

std::vector<std::wstring> CDlgNetDisk::SelectedPaths() {
  std::vector<std::wstring> paths;
  m_wndList.Lock();
  for (int row : m_wndList.GetSelectedItems(true)) {
    std::wstring name = m_wndList.GetItemName(row).GetString();
    if (!name.empty()) paths.push_back(std::move(name));
  }
  m_wndList.Unlock();
  return paths;
}

LRESULT CDlgNetDisk::OnListSelChanged(WPARAM wParam) {
  if (reinterpret_cast<HWND>(wParam) == m_wndList.GetSafeHwnd() && IsWindowEnabled(m_hWnd)) m_binding.ClearPendingPaths();
  FollowTaskTipSelection();
  const std::vector<int> rows = m_wndList.GetSelectedItems(true);
  const std::wstring folderKey = Lower(CurrentPath());
  std::wstring name, detail;
  if (rows.size() == 1) {
    m_wndList.Lock();
    auto* record = static_cast<FileListItem*>(m_wndList.GetItemData(rows[0]));
    const std::wstring key = m_wndList.GetItemKey(rows[0]).GetString();
    const bool hasSize = record != nullptr && !record->isFolder;
    const std::uint64_t size = record != nullptr ? record->size : 0;
    m_wndList.Unlock();
    if (record == nullptr) return 0;
    name = m_wndList.GetCellText(rows[0], 0).GetString();
    if (hasSize) detail = FormatSizeText(size);
    m_mapFolderSel[folderKey] = Lower(key);
  } else {
    if (m_mapFolderSel.count(folderKey)) m_mapFolderSel[folderKey].clear();
    if (rows.empty()) {
      if (m_bPartialListing.load()) name = L"(文件太多，未完全加载)";
    } else {
      std::uint64_t sum = 0;
      m_wndList.Lock();
      for (int row : rows)
        if (auto* r = static_cast<FileListItem*>(m_wndList.GetItemData(row))) sum += r->size;
      m_wndList.Unlock();
      detail = FormatSizeText(sum);
    }
  }
  m_pHost->SetStatusTexts(name, detail);
  UpdateToolbar();
  return 0;
}

LRESULT CDlgNetDisk::OnListPrepareDrag(int row) {
  const std::wstring path = m_wndList.GetItemName(row).GetString();
  if (path.empty()) return 0;
  m_wndList.Lock();
  const auto* record = static_cast<const FileListItem*>(m_wndList.GetItemData(row));
  const int iconIndex = record != nullptr ? record->iconIndex : -1;
  m_wndList.Unlock();
  // The dragged rows show the large picture of the row the drag starts on.
  if (Gdiplus::Image* image = GetFileInfoManager()->GetImageOrIcon(path, 96, iconIndex)) m_wndList.SetDragImage(image);
  return 0;  // a drag is never refused
}

LRESULT CDlgNetDisk::OnListSortChanged(LPARAM byUser) {
  if (byUser == 0) return 0;
  // The folder shown keeps the order the user gave it; each key counts its own click.
  const int key = m_wndList.GetSortKey();
  if (CUIConfig* config = m_pHost->UiConfig())
    config->SetFolderOrder(CString(PathBarText(CurrentPath()).c_str()), key, m_wndList.IsSortDescending() != 0 ? 1 : 0);
  if (key >= 0 && key <= 4) m_binding.SendStat(StatClick(L"control", 32, key + 1));
  return 0;
}

LRESULT CDlgNetDisk::OnListItemOpen(WPARAM how, LPARAM row) {
  // Enter (1) and a double click (2) count apart.
  if (how == 1 || how == 2) {
    m_binding.SendStat(StatClick(L"file_operations", 9, how == 1 ? 4 : 1));
    m_pHost->RecordStatEvent(how == 1 ? 269 : 266);
  }
  // The row clicked may have moved or gone since: the list finds it by its key.
  m_wndList.Lock();
  const int opened = m_wndList.TakeOpenedRow(how, row);
  const std::wstring path = opened >= 0 ? m_wndList.GetItemName(opened).GetString() : L"";
  m_wndList.Unlock();
  OpenListItem(path);
  return 0;
}

int CDlgNetDisk::OpenListItem(const std::wstring& path) {
  desk::FileItemRecord record;
  if (path.empty() || !m_binding.GetFileInfo(path, record)) return 0;
  if (record.isFolder) {
    CreateDirectoryTree(CString(path.c_str()));
    ShowFolder(path);
    return 1;
  }
  // A picture opens in the picture viewer over the pictures of its folder.
  if (m_binding.IsImageType(path) && m_pHost->ViewPictures(*this, FolderPictures(path), path)) return 1;
  if (record.state == skyapi::kItemUploading || record.state == 8) return 1;  // not while uploading
  m_pHost->OpenSyncedFile(path);
  return 1;
}

std::vector<std::wstring> CDlgNetDisk::FolderPictures(const std::wstring& picture) {
  // The rows of the folder shown in their order, files of the binding's picture types; a
  // picture of another folder (a search result's) stands alone.
  std::vector<std::wstring> rows;
  m_wndList.Lock();
  const int count = m_wndList.GetItemCount(1);
  for (int row = 0; row < count; ++row) {
    const auto* record = static_cast<const FileListItem*>(m_wndList.GetItemData(row));
    if (record == nullptr || record->isFolder) continue;
    rows.emplace_back(m_wndList.GetItemName(row).GetString());
  }
  m_wndList.Unlock();
  std::vector<std::wstring> pictures;
  for (std::wstring& row : rows)
    if (m_binding.IsImageType(row)) pictures.push_back(std::move(row));
  if (std::find(pictures.begin(), pictures.end(), picture) == pictures.end()) pictures = {picture};
  return pictures;
}

LRESULT CDlgNetDisk::OnListRenameDone(ItemRenameInfo* info) {
  if (info == nullptr) return 1;
  std::wstring newName = Trim(info->newText.GetString());
  while (!newName.empty() && newName.back() == L'.') newName.pop_back();
  newName = Trim(newName);
  if (newName.empty()) return 1;
  if (newName.find_last_of(L'.') == 0) {
    m_pHost->SendTipMessage(L"重命名失败，必须输入文件名。");
    return 1;
  }
  const std::wstring oldPath = info->name.GetString();
  m_wndList.Lock();
  auto* record = static_cast<FileListItem*>(m_wndList.GetItemData(info->row));
  const bool folder = record != nullptr && record->isFolder;
  m_wndList.Unlock();
  std::wstring newPath = ParentOf(oldPath);
  if (newPath != L"/") newPath += L"/";
  newPath += newName;
  const std::wstring oldName = FileNameOf(oldPath);
  if (!folder) {
    const std::wstring ext = ExtensionOf(oldName);
    if (Lower(ext) == L".lnk") {
      newName += ext;
      newPath += ext;
    }
  }
  if (oldName == newName) return 1;
  const int code = m_binding.RenameFile(oldPath, newPath);
  if (code != 0) {
    m_pHost->SendTipMessage(std::wstring(L"重命名失败, ") + desk::GetFileOpErrorText(code));
    return 1;
  }
  m_wndList.Lock();
  const int row = m_wndList.FindItem(oldPath.c_str());
  if (row >= 0) {
    m_wndList.ChangeItemKey(oldPath.c_str(), newPath.c_str());
    m_wndList.SetItemName(row, newPath.c_str());
  }
  m_wndList.Unlock();
  GetFileInfoManager()->CancelRequest(oldPath);
  GetFileInfoManager()->RenameImage(oldPath, newPath);
  if (folder) m_dwFolderRenameTick = GetTickCount();
  return 0;
}

LRESULT CDlgNetDisk::OnListQueryIsFolder(int row) {
  m_wndList.Lock();
  auto* record = static_cast<FileListItem*>(m_wndList.GetItemData(row));
  const LRESULT folder = record != nullptr && record->isFolder ? 1 : 0;
  m_wndList.Unlock();
  return folder;
}
