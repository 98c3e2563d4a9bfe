// The group file page's view state: the column comparisons, the icon size and sort order each
// folder keeps, the view and sort commands, and the status texts of the selection.
#include <cstdint>

#include "foundation/text_format.h"
#include "foundation/ui_config.h"
#include "groups/group_manager.h"
#include "groups_ui/group_file_list.h"
#include "lists/list_messages.h"
#include "safebox/safebox_view_common.h"
#include "shell/file_info_manager.h"
#include "shell/thumbnail_manager.h"

namespace skydesk {

namespace {

// A null row and a row without a record both come out as null, so the comparisons have one test to
// make.
const FileListItem* DataOf(const RowInfo* row) {
  return row != nullptr ? static_cast<const FileListItem*>(row->data) : nullptr;
}

// The sort key of a row's cell ("" when the row has no such cell); cells are numbered by column.
const std::string& CellKey(const RowInfo* row, int column) {
  // Static because the function returns a reference: a local empty string would be gone before the
  // caller compares it.
  static const std::string kNone;
  // The cast turns a negative column into a huge number, so it fails the range test as well and
  // gets the empty key.
  return static_cast<size_t>(column) < row->cells.size() ? row->cells[static_cast<size_t>(column)]->sortKey : kNone;
}

// Also the first part of every key FolderDisplayPath builds for the stored view settings: with
// another text here, the sizes and orders stored so far would no longer be found.
constexpr const wchar_t* kDisplayRootText = L"我的共享群";

}  // namespace

// ---- comparisons ----

bool CGroupFileListView::CompareGroupTypeColumn(const RowInfo* a, const RowInfo* b) {
  const FileListItem* x = DataOf(a);
  const FileListItem* y = DataOf(b);
  if (x == nullptr || y == nullptr) return false;
  // Answers only when exactly one of the two is a folder: folder against file gives true, file
  // against folder false, so folders come first. Two of a kind go on to the type key.
  if ((x->isFolder == 1) != (y->isFolder == 1)) return x->isFolder == 1;
  const std::string& p = CellKey(a, kType);
  const std::string& q = CellKey(b, kType);
  if (p != q) return p < q;
  return CFileListCtrlEx::CompareByName(a, b);
}

// Folders and files are mixed here, unlike in the type and hot orders: only the sharer's key
// counts, then the name.
bool CGroupFileListView::CompareGroupOwnerColumn(const RowInfo* a, const RowInfo* b) {
  if (DataOf(a) == nullptr || DataOf(b) == nullptr) return false;
  const std::string& p = CellKey(a, kSharer);
  const std::string& q = CellKey(b, kSharer);
  if (p != q) return p < q;
  return CFileListCtrlEx::CompareByName(a, b);
}

// Older before newer, with folders and files mixed. Rows with the same time are ordered by name.
bool CGroupFileListView::CompareGroupTimeColumn(const RowInfo* a, const RowInfo* b) {
  const FileListItem* x = DataOf(a);
  const FileListItem* y = DataOf(b);
  if (x == nullptr || y == nullptr) return false;
  if (x->mtime != y->mtime) return x->mtime < y->mtime;
  return CFileListCtrlEx::CompareByName(a, b);
}

bool CGroupFileListView::CompareGroupHotColumn(const RowInfo* a, const RowInfo* b) {
  const FileListItem* x = DataOf(a);
  const FileListItem* y = DataOf(b);
  if (x == nullptr || y == nullptr) return false;
  // Files before folders: folders have no hot count.
  if ((x->isFolder == 1) != (y->isFolder == 1)) return y->isFolder == 1;
  // Among two files the smaller count comes first, 5 before 12. Equal counts fall back to the
  // name.
  if (x->extra != y->extra) return x->extra < y->extra;
  return CFileListCtrlEx::CompareByName(a, b);
}

// ---- icon size and order ----

std::wstring CGroupFileListView::FolderDisplayPath() const {
  // Outside a group the root text alone is the key, so the list of groups has view settings of its
  // own.
  if (GetGroupId().empty()) return kDisplayRootText;
  std::wstring rest = m_remoteFolder;
  while (!rest.empty() && rest.front() == L'/') rest.erase(0, 1);
  // Group "123" with folder "/docs/a/" gives root\123\docs\a. The group's top folder "/" leaves an
  // empty rest, and the loop below cuts the trailing backslash, giving root\123. The spelling must
  // stay stable, since it is the key for saving and for loading.
  std::wstring text = std::wstring(kDisplayRootText) + L"\\" + GetGroupId() + L"\\" + rest;
  for (auto& c : text)
    if (c == L'/') c = L'\\';
  while (!text.empty() && text.back() == L'\\') text.pop_back();
  return text;
}

void CGroupFileListView::ApplyIconSize(int size, bool notice) {
  if (size != 16 && size != 48 && size != 96 && size != 256) return;
  // The size in use again changes nothing: the rows keep their pictures, thumbnails included.
  if (m_list.GetSafeHwnd() == nullptr || GetIconSize() == size) return;
  // The list drops the rows' pictures at a new size: the thumbnails' references go first.
  ReleaseRowThumbnails();
  // Width and height are set alike, which is why GetIconSize can return the width alone.
  m_list.SetIconSize(size, size, notice ? 1 : 0);
  m_list.SetDisplayMode(size == 16 ? 1 : 0);
  ApplyFilePageIconImages(m_list, size);
  // The rows' type icons at the new size (the list drops the old pictures).
  FileInfoManager* icons = GetFileInfoManager();
  m_list.Lock();
  for (int row = 0; row < m_list.GetItemCount(1); ++row)
    if (const auto* record = static_cast<const FileListItem*>(m_list.GetItemData(row)))
      m_list.SetSubItemImage(row, kName, icons->GetIconImage(record->iconIndex, size), false);
  m_list.Unlock();
  // Passing true without looking for pictures is enough: AskForThumbnails returns at size 16, and
  // RequestVisibleThumbnails skips the rows that are not pictures.
  AskForThumbnails(true);
}

int CGroupFileListView::GetIconSize() {
  int width = 16, height = 16;
  m_list.GetIconSize(&width, &height);
  return width;
}

// With store false the list is sorted but the folder's stored order stays as it was, which suits
// an order that was only just loaded.
void CGroupFileListView::ApplySort(int sortKey, int descending, bool store) {
  if (m_list.GetSafeHwnd() == nullptr) return;
  m_list.SetSortColumn(sortKey, descending != 0, store ? 1 : 0);
  m_list.ResortNow();
  if (store && Config() != nullptr) Config()->SetFolderOrder(FolderDisplayPath().c_str(), sortKey, descending != 0);
}

// Both outputs are set on every path: by name, ascending, when there is no configuration or the
// folder has no stored order.
void CGroupFileListView::LoadFolderSort(int& sortKey, int& descending) {
  sortKey = kSortName;
  descending = 0;
  int found = 0, key = 0, direction = 0;
  if (Config() != nullptr) Config()->GetFolderOrder(FolderDisplayPath().c_str(), key, direction, &found);
  if (found) {
    sortKey = key;
    descending = direction != 0 ? 1 : 0;
  }
}

void CGroupFileListView::SaveFolderSort() {
  if (m_list.GetSafeHwnd() == nullptr || Config() == nullptr) return;
  // The list knows a column, the configuration keeps a sort key, so the column is translated
  // before it is stored. Below 0 there is no sorted column and the stored order is left alone.
  const int column = m_list.GetSortColumn();
  if (column < 0) return;
  Config()->SetFolderOrder(FolderDisplayPath().c_str(), m_list.GetColumnSortKey(column), m_list.IsSortDescending() ? 1 : 0);
}

// From name ascending, the time command gives time descending; the same command again gives time
// ascending. The plain ascending and descending commands carry key -1, meaning the key in use, so
// no real sort key may be negative.
void CGroupFileListView::SortCommandToOrder(int command, int curKey, int curDescending, int& sortKey, int& descending) {
  const struct {
    int command, key, descending;
  } kOrders[] = {{GROUPCMD_SORT_ASCENDING, -1, 0}, {GROUPCMD_SORT_DESCENDING, -1, 1}, {GROUPCMD_SORT_BY_NAME, kSortName, 0},
                 {GROUPCMD_SORT_BY_TIME, kSortTime, 1}, {GROUPCMD_SORT_BY_TYPE, kSortType, 0},
                 {GROUPCMD_SORT_BY_SIZE, kSortSize, 1}, {GROUPCMD_SORT_BY_SHARER, kSortSharer, 0},
                 {GROUPCMD_SORT_BY_HOT, kSortHot, 1}};
  // Set first, so that a command missing from the table leaves the order unchanged.
  sortKey = curKey;
  descending = curDescending;
  for (const auto& order : kOrders) {
    if (order.command != command) continue;
    if (order.key < 0) {
      // Ascending or descending by the key in use.
      descending = order.descending;
    } else if (order.key == curKey) {
      // The key in use again: the other way round.
      descending = curDescending != 0 ? 0 : 1;
    } else {
      sortKey = order.key;
      descending = order.descending;
    }
    return;
  }
}

// Every command other than the three named here ends as 256 pixels, so callers must pass view
// commands only.
void CGroupFileListView::RunViewCommand(int command) {
  const int size = command == GROUPCMD_VIEW_DETAILS ? 16 : command == GROUPCMD_VIEW_ICONS_48 ? 48
                   : command == GROUPCMD_VIEW_ICONS_96 ? 96 : 256;
  ApplyIconSize(size, true);
  // Stored even if the list has this size already, so the folder gets a setting of its own.
  if (Config() != nullptr) Config()->SetFolderIconSize(FolderDisplayPath().c_str(), size);
}

void CGroupFileListView::RunSortCommand(int command) {
  int curKey = kSortName, curDescending = 0, sortKey = kSortName, descending = 0;
  // The order to toggle comes from the stored setting, not from the list. ApplySort stores the
  // result, so the next command starts from it.
  LoadFolderSort(curKey, curDescending);
  SortCommandToOrder(command, curKey, curDescending, sortKey, descending);
  ApplySort(sortKey, descending, true);
}

bool CGroupFileListView::GetViewState(int& iconSize, int& sortKey, int& descending) {
  if (m_list.GetSafeHwnd() == nullptr || GetGroupId().empty()) return false;
  iconSize = GetIconSize();
  LoadFolderSort(sortKey, descending);
  return true;
}

// ---- status texts ----

bool CGroupFileListView::GetStatus(GroupSelectionStatus& status) {
  status = GroupSelectionStatus();
  // Cleared before any return: OnThumbnailImage compares arriving thumbnails with this key and
  // would otherwise refresh the status for a row no longer shown alone.
  m_statusKey.clear();
  if (m_list.GetSafeHwnd() == nullptr || m_page != kPageList) return true;  // nothing to tell
  const std::vector<int> rows = m_list.GetSelectedItems(true);
  if (rows.size() != 1) {
    TUIImageInfo folder;
    if (CComSkinDialog::LoadImage(L"icon_folder.png", folder)) status.icon = folder.pImage;
    // With nothing selected the whole list is counted, otherwise the selected rows.
    const int count = rows.empty() ? m_list.GetItemCount(0) : static_cast<int>(rows.size());
    status.texts = {L"", SkinText(rows.empty() ? L"Text_NetDisk_Stc_Object_Count" : L"Text_NetDisk_Stc_Selected_Object_Count",
                                  std::to_wstring(count))};
    return true;
  }
  const auto* data = static_cast<const FileListItem*>(m_list.GetItemData(rows[0]));
  const std::wstring key = m_list.GetItemName(rows[0]).GetString();
  CloudFileInfo record;
  if (data == nullptr || !RecordOf(key, record)) return false;
  // Lower case, as OnThumbnailImage lowers the arriving path before it compares.
  m_statusKey = shell::Lower(key);
  ThumbnailManager* thumbnails = GetGroupThumbnailManager();
  if (!record.folder) {
    // Only looked up, not requested. A thumbnail that arrives later posts WM_LIST_SELCHANGED,
    // which lets the status be built again with it.
    status.icon = thumbnails->FindCached(key, GetIconSize());
    if (status.icon == nullptr) status.icon = thumbnails->FindCached(key, 48);
  }
  if (status.icon == nullptr) status.icon = GetFileInfoManager()->GetIconImage(data->iconIndex, 16);
  std::vector<std::wstring>& texts = status.texts;
  texts.push_back(m_list.GetCellText(rows[0], kName).GetString());
  texts.push_back(m_list.GetCellText(rows[0], kType).GetString());
  // Folders and missing times add empty texts, so that name, type, size and time keep their four
  // positions.
  texts.push_back(record.folder ? std::wstring()
                                : SkinText(L"Text_NetDisk_Stc_File_Size", FormatSizeText(static_cast<uint64_t>(record.size))));
  const std::wstring when = record.mtime != 0 ? FileInfoManager::FormatTime(record.mtime).substr(0, 16) : std::wstring();
  texts.push_back(when.empty() ? std::wstring() : SkinText(L"Text_NetDisk_Stc_Modify_Time", when));
  return true;
}

}  // namespace skydesk
