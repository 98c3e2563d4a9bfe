#include "groups_ui/group_file_list.h"

#include <algorithm>
#include <iterator>
#include <set>

#include "foundation/text_format.h"
#include "foundation/ui_config.h"
#include "groups/group_manager.h"
#include "lists/list_messages.h"
#include "net_group_internal.h"
#include "safebox/safebox_view_common.h"
#include "shell/file_info_manager.h"

namespace skydesk {

namespace {

// A remote folder as the page compares it: no trailing '/', the root as "/".
std::wstring FolderKey(std::wstring path) {
  while (!path.empty() && path.back() == L'/') path.pop_back();
  return path.empty() ? std::wstring(L"/") : path;
}

std::wstring Lower(const std::wstring& text) {
  CString copy(text.c_str());
  ToLowerText(copy);
  return copy.GetString();
}

// The settings key and width range of each column, by column.
const struct {
  const wchar_t* key;
  int min, max;
} kWidths[] = {
    {L"GroupFileListNameWidth", 275, 550}, {L"GroupFileListHotWidth", 60, 120},
    {L"GroupFileListSizeWidth", 80, 100},  {L"GroupFileListTimeWidth", 80, 270},
    {L"GroupFileListOwnerWidth", 80, 240}, {L"GroupFileLisTypeWidth", 80, 200},
};

// The listing's seconds since 1970 as the row's FILETIME value.
int64_t FileTimeOf(int64_t seconds) {
  const FILETIME time = FileInfoManager::UnixTimeToFileTime(seconds);
  return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

// The pictures whose share of a folder's files opens it with large icons.
bool IsPictureName(const std::wstring& name) {
  const std::wstring ext = shell::LowerExtension(name);
  for (const wchar_t* picture : {L".jpg", L".jpeg", L".png", L".bmp", L".gif", L".tif", L".tiff"})
    if (ext == picture) return true;
  return false;
}

int ClampedWidth(int column, int width) {
  return width < kWidths[column].min ? kWidths[column].min : width > kWidths[column].max ? kWidths[column].max : width;
}

}  // namespace

CGroupFileListView::~CGroupFileListView() {
  // The engine's handler, the rows' records and thumbnails go also when the list's window
  // went with its parent (the rows outlive the window).
  OnViewDestroying();
  if (m_list.GetSafeHwnd() != nullptr) DestroyWindow(m_list.GetSafeHwnd());
}

void CGroupFileListView::OnViewDestroying() {
  // The list window deletes its rows, not their records, when it goes with the view.
  ReleaseClipboardData();
  StopThumbnails();
  SaveColumnWidths();
  ClearRows();
}

void CGroupFileListView::LoadColumnWidths() {
  if (m_list.GetSafeHwnd() == nullptr) return;
  for (int column = 0; column < static_cast<int>(std::size(kWidths)); ++column) {
    const int stored = m_config != nullptr ? m_config->GetColumnWidth(kWidths[column].key) : 50;
    m_list.SetColumnWidth(column, ClampedWidth(column, stored));
  }
}

void CGroupFileListView::SaveColumnWidths() {
  if (m_config == nullptr || m_list.GetSafeHwnd() == nullptr) return;
  for (int column = 0; column < static_cast<int>(std::size(kWidths)); ++column)
    m_config->SetIntByName(kWidths[column].key, ClampedWidth(column, m_list.GetColumnWidth(column)));
}

bool CGroupFileListView::Create(HWND parent, const RECT& rc) {
  if (!m_list.Create(WS_CHILD, rc, parent, kListId)) return false;
  const struct {
    const wchar_t* title;
    UINT format;
  } columns[] = {{L"名称", 0}, {L"热度", 34}, {L"大小", 34}, {L"更新时间", 34}, {L"分享者", 33}, {L"类型", 0}};
  for (const auto& c : columns) m_list.InsertColumn(m_list.GetColumnCount(), c.title, 100, c.format);
  m_list.SetColumnSortKeyText(kName, true);
  m_list.SetColumnSortKeyText(kType, true);
  m_list.SetColumnSortKeyText(kSharer, true);
  m_list.SetColumnSort(kName, kSortName, CFileListCtrlEx::CompareByName, 0);
  m_list.SetColumnSort(kType, kSortType, CompareGroupTypeColumn, 0);
  m_list.SetColumnSort(kSize, kSortSize, CFileListCtrlEx::CompareBySize, 1);
  m_list.SetColumnSort(kSharer, kSortSharer, CompareGroupOwnerColumn, 0);
  m_list.SetColumnSort(kTime, kSortTime, CompareGroupTimeColumn, 1);
  m_list.SetColumnSort(kHot, kSortHot, CompareGroupHotColumn, 1);
  m_list.AddTooltipField(L"", kName);
  m_list.AddTooltipField(L"热度：", kHot);
  m_list.AddTooltipField(L"大小：", kSize);
  m_list.AddTooltipField(L"更新时间：", kTime);
  m_list.AddTooltipField(L"类型：", kType);
  m_list.SetMargins(15, 6, 0, 0);
  m_list.SetFileViewMode(1);
  m_list.SetIconSize(16, 16);
  m_list.SetDisplayMode(1);
  // The skin's pictures: scroll bars, header, row states and the row widgets of the size.
  SkinFilePageList(m_list, 16);
  // The first listing of a folder applies the folder's own order.
  m_list.SetSortColumn(kSortName, true, 0);
  LoadColumnWidths();
  SetupDragDrop();
  m_sheet = std::make_unique<CGroupFilePageSheet>([this](int button) { OnSheetButton(button); });
  if (!m_sheet->Create(parent, rc)) m_sheet.reset();
  return true;
}

void CGroupFileListView::Move(const RECT& rc) {
  const int width = std::max<int>(0, rc.right - rc.left), height = std::max<int>(0, rc.bottom - rc.top);
  for (HWND window : {m_list.GetSafeHwnd(), m_sheet != nullptr ? m_sheet->GetHWND() : nullptr})
    if (window != nullptr && IsWindow(window))
      SetWindowPos(window, nullptr, rc.left, rc.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CGroupFileListView::OnSheetButton(int button) {
  const HWND owner = Owner();
  if (owner == nullptr) return;
  if (button == kStateRetry) {
    // The group's root in the address bar, listed afresh.
    const std::wstring root = RowKey(L"/");
    if (root.empty()) return;
    SetPage(kPageLoading);
    PostTextInWParam<CDlgNetGroup, WM_GROUP_SHOW_PATH>(owner, root, 1);
  } else if (button == CGroupFilePageSheet::kShare) {
    PostMessageW(owner, WM_VIEW_COMMAND, GROUPCMD_UPLOAD, 0);
  }
}

std::wstring CGroupFileListView::DisplayName(const std::wstring& name) {
  const size_t dot = name.find_last_of(L'.');
  if (dot != std::wstring::npos && Lower(name.substr(dot)) == L".lnk") return name.substr(0, dot);
  return name;
}

std::wstring CGroupFileListView::RowKey(const std::wstring& remotePath) const {
  return CCloudCmdGroup::GroupCachePath(m_dataRoot, GetGroupId(), remotePath);
}

void CGroupFileListView::SetPage(int page) {
  m_page = page;
  ShowPageWindows();
  // The buttons and the status line follow a page that hides the rows: rows off screen are
  // not acted on (the list's page and the loading page are told by the listing and the view).
  if (page == kPageFailed || page == kPageEmpty)
    if (HWND owner = Owner()) PostMessageW(owner, WM_LIST_SELCHANGED, 0, 0);
}

void CGroupFileListView::ShowPageWindows() {
  if (m_sheet != nullptr) {
    const bool sheet = m_page == kPageEmpty || m_page == kPageLoading || m_page == kPageFailed;
    m_sheet->SetPage(sheet ? m_page : CGroupFilePageSheet::kPageNone);
    ShowWindow(m_sheet->GetHWND(), sheet ? SW_SHOWNOACTIVATE : SW_HIDE);
  }
  if (m_list.GetSafeHwnd() == nullptr) return;
  ShowWindow(m_list.GetSafeHwnd(), m_page == kPageList ? SW_SHOW : SW_HIDE);
  if (m_page == kPageList) m_list.RequestRedraw(true, false, -1);  // what it drew while hidden never reached the screen
}

void CGroupFileListView::ClearRows() {
  ReleaseRowThumbnails();
  std::vector<FileListItem*> records;
  m_list.Lock();
  for (int row = 0; row < m_list.GetItemCount(1); ++row)
    if (auto* record = static_cast<FileListItem*>(m_list.GetItemData(row))) records.push_back(record);
  m_list.DeleteAllItems();
  m_list.Unlock();
  for (FileListItem* record : records) delete record;
}

void CGroupFileListView::RemoveRow(int row) {
  ReleaseRowThumbnails(row);
  m_list.Lock();
  auto* record = static_cast<FileListItem*>(m_list.GetItemData(row));
  const bool removed = m_list.RemoveItem(row) != 0;
  m_list.Unlock();
  if (removed) delete record;
}

void CGroupFileListView::ShowPage(int page) {
  if (page == kGroupPageFiles) {
    ShowPageWindows();
  } else {
    if (m_list.GetSafeHwnd() != nullptr) ShowWindow(m_list.GetSafeHwnd(), SW_HIDE);
    if (m_sheet != nullptr) ShowWindow(m_sheet->GetHWND(), SW_HIDE);
  }
  if (m_home != nullptr) m_home->ShowPage(page);
}

void CGroupFileListView::ShowMyGroups(bool force) {
  if (m_home != nullptr) m_home->ShowMyGroups(force);
}

void CGroupFileListView::OpenFolder(const std::wstring& gid, const std::wstring& creatorId,
                                    const std::wstring& remotePath) {
  const std::wstring folder = FolderKey(remotePath);
  // Another folder starts afresh; the one shown keeps its rows and merges its next listing.
  if (gid != GetGroupId() || folder != m_remoteFolder) {
    ClearRows();
    m_nameFilter.clear();
    SetPage(kPageLoading);
  }
  SetGroupId(gid);
  SetCreatorId(creatorId);
  m_remoteFolder = folder;
  // The folder drops land in when no folder row is under the cursor.
  if (m_list.GetSafeHwnd() != nullptr) m_list.SetRootPath(CurrentFolderKey().c_str());
}

void CGroupFileListView::ShowListing(const std::wstring& gid, const std::vector<CloudFileInfo>& listing,
                                     const std::wstring& reselect) {
  // A reply for a group or folder the user has left changes nothing.
  if (listing.empty() || gid != GetGroupId() || FolderKey(listing.front().path) != m_remoteFolder) return;
  if (m_list.GetSafeHwnd() == nullptr) return;
  StartThumbnails();
  FileInfoManager* icons = GetFileInfoManager();
  const bool hadRows = m_list.GetItemCount(1) > 0;
  int iconWidth = 16, iconHeight = 16;
  m_list.GetIconSize(&iconWidth, &iconHeight);
  int files = 0, pictures = 0;
  std::set<std::wstring> keys;
  m_list.Lock();
  m_list.SetDrawEnabled(false, false, false, false);
  if (hadRows && static_cast<int>(listing.size()) - 1 != m_list.GetItemCount(1)) m_list.SelectAllItems(false);
  for (size_t i = 1; i < listing.size(); ++i) {
    const CloudFileInfo& entry = listing[i];
    const std::wstring key = RowKey(entry.path);
    if (key.empty()) continue;  // a path that would leave the group's cache folder
    keys.insert(Lower(key));
    const bool folder = entry.folder;
    const std::wstring name = DisplayName(entry.name);
    if (!folder) {
      ++files;
      if (IsPictureName(entry.name)) ++pictures;
    }
    const int iconIndex = icons->GetIconIndex(key, folder);
    int row = m_list.FindItem(key.c_str());
    FileListItem* record = nullptr;
    if (row < 0) {
      row = m_list.AddItem(m_list.GetItemCount(1), name.c_str(), key.c_str(), hadRows,
                           icons->GetIconImage(iconIndex, iconWidth));
      if (row < 0) continue;
      record = new FileListItem();
      record->fileCount = 0;
      record->folderCount = 1;
      m_list.SetItemData(row, record);
    } else {
      record = static_cast<FileListItem*>(m_list.GetItemData(row));
      m_list.SetItemText(row, kName, name.c_str(), nullptr, false);
      m_list.SetItemEnabled(row, true);
    }
    if (record != nullptr) {
      record->iconIndex = iconIndex;
      record->isFolder = folder ? 1 : 0;
      record->size = folder ? 0 : static_cast<uint64_t>(entry.size);
      record->mtime = record->time2 = FileTimeOf(entry.mtime);
      record->name = key.c_str();
      record->state = -1;
      record->inGroup = 1;
      record->extra = folder ? 0 : entry.ddcnt + entry.dpcnt;  // the hot count
    }
    m_list.SetItemText(row, kType, icons->GetTypeName(entry.name, folder).c_str(), nullptr, false);
    m_list.SetItemText(row, kSize, folder ? L"" : FormatFileSize(entry.size).GetString(), nullptr, false);
    m_list.SetItemText(row, kSharer, entry.ownerName.c_str(), nullptr, false);
    m_list.SetItemText(row, kTime, FormatRelativeTime(entry.mtime).c_str(), nullptr, false);
    m_list.SetItemText(row, kHot, folder ? L"" : std::to_wstring(entry.ddcnt + entry.dpcnt).c_str(), nullptr, false);
    m_list.SetItemName(row, key.c_str());
    // Names the user may change are edited in place (creator, manager or the sharer).
    m_list.SetCellEditable(row, kName, m_groups != nullptr && m_groups->CanModifyFile(gid, entry.path) != 0);
  }
  // Rows the listing no longer names are gone from the group: they leave the list.
  for (int row = m_list.GetItemCount(1) - 1; row >= 0; --row)
    if (keys.count(Lower(m_list.GetItemName(row).GetString())) == 0) RemoveRow(row);
  if (!hadRows) {
    // A folder opened afresh: its remembered icon size (pictures mostly: large icons) and order.
    int found = 0;
    int size = Config() != nullptr ? Config()->GetFolderIconSize(FolderDisplayPath().c_str(), &found) : 16;
    if (!found) size = files > 0 && pictures * 100 / files >= 50 ? 96 : 16;
    ApplyIconSize(size, false);
    int sortKey = kSortName, descending = 0;
    LoadFolderSort(sortKey, descending);
    ApplySort(sortKey, descending, false);
  }
  if (!reselect.empty()) {
    m_list.SelectAllItems(false);
    m_list.SelectItemByKey(reselect.c_str());
  }
  ApplyNameFilter();
  m_list.Unlock();
  // The rows in their order now, not at the next pass: what the user acts on stays in place.
  m_list.ResortNow();
  m_list.SetDrawEnabled(true, true, true, true);  // and a pass over the new rows
  // Rows the listing no longer names are gone, so the page follows the folder's rows; a name
  // filter that matches none leaves the list (empty) rather than the empty folder's guide.
  ChoosePageByRows();
  // The keys act on the rows at once; the focus is taken only from within the groups view.
  const HWND focus = GetFocus(), owner = GetParent(m_list.GetSafeHwnd());
  if (m_page == kPageList && owner != nullptr && focus != nullptr && (focus == owner || IsChild(owner, focus)))
    SetFocus(m_list.GetSafeHwnd());
  // The status line follows the rows of the folder shown.
  if (HWND owner = GetParent(m_list.GetSafeHwnd())) PostMessageW(owner, WM_LIST_SELCHANGED, 0, 0);
  AskForThumbnails(pictures > 0);
}

void CGroupFileListView::ShowListingFailed() { SetPage(kPageFailed); }

void CGroupFileListView::ApplyNameFilter() {
  for (int row = 0; row < m_list.GetItemCount(1); ++row) {
    const std::wstring name = Lower(m_list.GetCellText(row, kName).GetString());
    const bool shown = m_nameFilter.empty() ||
                       (m_filterSubstring ? name.find(m_nameFilter) != std::wstring::npos
                                          : name.compare(0, m_nameFilter.size(), m_nameFilter) == 0);
    m_list.SetItemEnabled(row, shown);
  }
}

void CGroupFileListView::FilterByName(const std::wstring& text, bool substring) {
  m_nameFilter = Lower(text);
  m_filterSubstring = substring;
  if (m_list.GetSafeHwnd() == nullptr) return;
  m_list.Lock();
  m_list.SetDrawEnabled(false, false, false, false);
  ApplyNameFilter();
  m_list.Unlock();
  m_list.SetDrawEnabled(true, true, true, true);
  // The status line counts the rows shown.
  if (HWND owner = GetParent(m_list.GetSafeHwnd())) PostMessageW(owner, WM_LIST_SELCHANGED, 0, 0);
}

}  // namespace skydesk
