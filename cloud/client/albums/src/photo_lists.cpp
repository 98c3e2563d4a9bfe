/*
 * Draws and manages two photo list controls: one for a single album, and one built on it that
 * groups its rows by time or by another row text. The first rebuilds the hints of an empty list
 * from the album's type and the number of stored photos. In the second, a draw cycle regroups if
 * asked, applies the number of visible lines per group, then lets the base draw. Rows, groups and
 * granularity are shared between threads under m_listLock, so code that touches them takes that
 * lock first.
 */
#include "albums/photo_lists.h"

#include <algorithm>
#include <ctime>

#include "albums/album_model.h"
#include "foundation/file_util.h"
#include "ui/render.h"
#include "win/time.h"

namespace skydesk {

namespace {

constexpr int kKindUser = 6;

const wchar_t* const kUploadLink = L"<c #3a8cf2><a>上传本机照片</a></c>";
const wchar_t* const kAddLink = L"<c #3a8cf2><a>添加已有照片</a></c>";

// Without the skin's extra-cell image the "more" cell lies under a white veil.
void FillWhiteVeil(HDC dc, const RECT& rc) {
  // Alpha 0xC0 is 192 of 255, so the veil is about three quarters opaque and the picture below
  // still shows faintly.
  Gdiplus::Graphics g(dc);
  Gdiplus::SolidBrush veil(Gdiplus::Color(0xC0FFFFFF));
  g.FillRectangle(&veil, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
}

}  // namespace

// ---- one album ----

CPhotoListCtrl::CPhotoListCtrl() { SetSpacing(2, 2); }

// The id must be stored before the call, because SetListState reads m_albumId to choose the hints.
void CPhotoListCtrl::SetAlbumId(const CString& id) {
  m_albumId = id;
  SetListState(1, 0, CString());
}

// Placeholders are cleared and rebuilt on each call, so none of an earlier state survive. State 1
// is the empty list, with or without an album id, and state 2 is a failed load; other values leave
// no hints.
void CPhotoListCtrl::SetListState(int state, int code, const CString& text) {
  CPhotoListCtrlEx::SetListState(state, code, text);
  ClearPlaceholders();
  CPhotoAblumModel& model = GetPhotoAblumModel();
  if (state == 1 && !m_albumId.IsEmpty()) {
    const PhotoAblumEntry* album = model.FindPhotoAblum(m_albumId, kKindUser);
    // The entry under the empty id covers all stored photos. Its count decides whether the "add
    // stored photos" link makes sense, and if either entry is missing the list stays without
    // hints.
    const PhotoAblumEntry* all = model.FindPhotoAblum(CString(), kKindUser);
    if (album == nullptr || all == nullptr) return;
    const bool haveStored = all->photo_count > 0;
    const CString uploadOrAdd = CString(L"您可以 ") + kUploadLink + L" 或 " + kAddLink + L" ";
    if (album->type == kAlbumTypeSpecial) {
      SetPlaceholderText(kPlaceholderDiskEmpty, L"您的网盘中没有照片");
      return;
    }
    // A special album returns before this key is touched. RefreshEmptyPlaceholders tests for the
    // same key, so its hints are rebuilt only for albums that got this far.
    Placeholder(kPlaceholderAddPhotos);
    if (album->type != 0 && album->type != kAlbumTypeHot) {
      if (haveStored) {
        SetPlaceholderText(kPlaceholderAlbumEmpty, L"这个相册里没有照片");
        SetPlaceholderText(kPlaceholderAddPhotos, uploadOrAdd);
      } else {
        SetPlaceholderText(kPlaceholderAlbumEmpty, CString(L"这个相册里没有照片，您可以 ") + kUploadLink + L" ");
        // With nothing stored, the upload link already sits in the line above, so this one is
        // blanked rather than left with other text.
        SetPlaceholderText(kPlaceholderAddPhotos, CString());
      }
    } else {
      SetPlaceholderText(kPlaceholderAddPhotos, haveStored ? uploadOrAdd : CString(L"您可以 ") + kUploadLink + L" ");
      SetPlaceholderText(kPlaceholderInvite, L"还可以 下载<c #3a8cf2><a>云盘手机版</a></c> 邀请朋友分享照片");
    }
  } else if (state == 1) {
    SetPlaceholderText(kPlaceholderAlbumEmpty, CString(L"您的云相册里还没有照片，您可以 ") + kUploadLink);
  } else if (state == 2) {
    SetPlaceholderText(kPlaceholderLoadFailed, m_itemColumnText.FailureText());
  }
}

// Rebuilds the hints because the stored photo count they depend on may have changed since. Returns
// false only without an album id; true does not mean that anything was rebuilt. The lock covers
// just the test and is released before SetListState runs.
bool CPhotoListCtrl::RefreshEmptyPlaceholders() {
  if (m_albumId.IsEmpty()) return false;
  {
    CAutoLock lock(&m_listLock);
    if (m_emptyMode == 0 || !m_rows.empty() || m_placeholders.count(kPlaceholderAddPhotos) == 0) return true;
  }
  // SetListState takes its text by reference, so a copy is passed instead of the member that the
  // call may overwrite.
  const ItemColumnText last = m_itemColumnText;
  if (last.nState == kListLoadedEmpty) SetListState(last.nState, last.nCode, last.strText);
  return true;
}

void CPhotoListCtrl::ShowEmptyText(int mode, const CString& text, BOOL wake) {
  if (mode != 0) RefreshEmptyPlaceholders();
  CPhotoListCtrlEx::ShowEmptyText(mode, text, wake);
}

void CPhotoListCtrl::OnDropFiles(const CString&, const std::vector<CString>& files, bool flag) {
  if (flag && !files.empty()) GetPhotoAblumModel().UploadPhotosToAblum(m_albumId, files);
}

void CPhotoListCtrl::OnDownloadToFolder(const std::vector<std::pair<CString, CString>>& items,
                                        const CString& folder) {
  HandDownloadToOwner(items, folder);
}

// Maps a row state to a frame index. At icon width 80, state 2 gives 0; at 161 it stays 2. State
// -1 at 161 gives 0 in multi-select mode, otherwise -1. States from 3 up keep their frame at any
// width.
int CPhotoListCtrl::RowFrameFor(int state) const {
  constexpr int kSmallPicture = 100;
  constexpr int kFirstSelectedState = 3;
  if (m_iconWidth < kSmallPicture && state < kFirstSelectedState) return 0;
  if (state < 0) return IsMultiSelectMode() ? 0 : -1;
  return state;
}

void CPhotoListCtrl::DrawItemContent(CBaseListRow* row, int state) {
  CPhotoListCtrlEx::DrawItemContent(row, state);
  // The frame goes over the finished content. A "more" cell has the kind kRecordLinkRow and so
  // gets none.
  if (row != nullptr && row->m_kind == kRecordRow) DrawRowFrame(row, RowFrameFor(state));
}

void CPhotoListCtrl::DrawImageOverlays(CBaseListRow* row, BaseSubItem* cell, const RECT& picture) {
  if (row != nullptr && row->IsSelected()) DrawStateIcon(row, cell, picture, IconCorner::kBottomLeft);
}

std::pair<CString, CString> CPhotoListCtrl::DragItemOf(const CBaseListRow* row) const {
  return {m_albumId, RowKeyOf(*row)};
}

// ---- all pictures ----

CAllPictureListCtrl::CAllPictureListCtrl() {
  SetSpacing(2, 2);
  m_groupingMode = kTimeGroups;
}

// Regrouping is only requested here; OnDrawCycle carries it out later. An unchanged value returns
// early and costs no regroup.
void CAllPictureListCtrl::SetGroupGranularity(int value) {
  {
    CAutoLock lock(&m_listLock);  // the drawing thread reads it while it regroups
    if (value == m_granularity) return;
    m_granularity = value;
  }
  RequestRegroup();
}

// Division rounded up: 10 items in 4 columns give 9 / 4 + 1 = 3 lines, and 8 items give 7 / 4 + 1
// = 2. The column count must not be zero.
int CAllPictureListCtrl::TotalLines(const CBaseListGroup* group, int columns) {
  return (static_cast<int>(group->m_items.size()) - 1) / columns + 1;
}

// Rebuilds the groups from m_rows in their current order, so a group's place and title come from
// its first row. Group states are saved before the old groups are deleted and restored once the
// new ones exist.
void CAllPictureListCtrl::BuildGroups() {
  CAutoLock lock(&m_listLock);
  SaveGroupStates();
  DeleteAllGroups();
  for (CBaseListRow* row : m_rows) {  // what a grouping hid or made a "more" cell is plain again
    row->m_kind = kRecordRow;
    row->m_shown = 1;
  }
  if (m_granularity == kUngrouped) return;
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  const int columns = Columns();
  bool first = true;
  std::tm start{};
  CString key;
  for (CBaseListRow* row : m_rows) {
    const std::time_t t = RowUnixTime(row->m_time);
    std::tm tm{};
    localtime_r(&t, &tm);
    if (m_groupingMode == kTimeGroups) {
      // Each finer test includes the coarser one. From 5 May 2022 to 5 May 2023 the day number is
      // equal, yet the day still counts as changed because the year did.
      const bool year = tm.tm_year != start.tm_year, month = year || tm.tm_mon != start.tm_mon,
                 day = month || tm.tm_mday != start.tm_mday;
      const bool changed = m_granularity == kByYear ? year : m_granularity == kByMonth ? month : day;
      // The key is formatted only when the date part changes, and rows in between reuse it. A row
      // of 7 March 2023 gives 2023Y03M07D by day and 2023Y03M by month.
      if (first || changed) {
        if (m_granularity == kByYear) key.Format(L"%04dY", tm.tm_year + 1900);
        else if (m_granularity == kByMonth) key.Format(L"%04dY%02dM", tm.tm_year + 1900, tm.tm_mon + 1);
        else key.Format(L"%04dY%02dM%02dD", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
        start = tm;
        first = false;
      }
    } else {
      key = row->m_subText;
    }
    row->m_groupKey = key;
    auto it = m_groupMap.find(key);
    // Looking the key up in the map lets rows that are not neighbours still join one group.
    if (it != m_groupMap.end()) {
      CBaseListGroup* g = it->second;
      g->m_items.push_back(row);
      g->m_totalCount = TotalLines(g, columns);
      g->m_shownCount = std::min(g->m_totalCount, kDefaultShownLines);
      continue;
    }
    auto* group = new CBaseListGroup(this, key);
    // A time of zero stands for an unknown date. Only the title differs; the key is still
    // formatted from the zero time like any other.
    if (t == 0) {
      group->m_title = L"神秘时间";
    } else if (tm.tm_year == today.tm_year) {
      // Titles in the current year drop the year, except when grouping by year, where nothing else
      // would be left.
      if (m_granularity == kByDay) group->m_title.Format(L"%d月%d日", tm.tm_mon + 1, tm.tm_mday);
      else if (m_granularity == kByMonth) group->m_title.Format(L"%d月", tm.tm_mon + 1);
      else group->m_title.Format(L"%04d年", tm.tm_year + 1900);
    } else {
      if (m_granularity == kByDay)
        group->m_title.Format(L"%04d年%d月%d日", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
      else if (m_granularity == kByMonth) group->m_title.Format(L"%04d年%d月", tm.tm_year + 1900, tm.tm_mon + 1);
      else group->m_title.Format(L"%04d年", tm.tm_year + 1900);
    }
    group->m_text3 = L"张（按拍摄时间排序）";
    group->m_items.push_back(row);
    group->m_totalCount = 1;
    group->m_shownCount = 1;
    m_groups.push_back(group);
    m_groupMap.emplace(key, group);
  }
  RestoreGroupStates();
}

// Turns each group's line count into flags on its rows. With 30 photos, 5 columns and 2 lines the
// limit is 10: rows 0 to 9 are shown, row 9 becomes the "more" cell and the rest are hidden. At 6
// lines the limit is 30 and no such cell is needed. A group that is not expanded gets no limit
// here.
void CAllPictureListCtrl::ApplyShownLines() {
  CAutoLock lock(&m_listLock);
  const int columns = Columns();
  // Remembered so that OnDrawCycle notices the next change of the column count.
  m_appliedColumns = columns;
  for (CBaseListGroup* group : m_groups) {
    group->m_totalCount = TotalLines(group, columns);
    group->m_shownCount = std::min(group->m_shownCount, group->m_totalCount);
    const int limit = group->m_expanded && group->m_shownCount > 0 ? group->m_shownCount * columns : INT32_MAX;
    const int count = static_cast<int>(group->m_items.size());
    for (int i = 0; i < count; ++i) {
      CBaseListRow* row = group->m_items[static_cast<size_t>(i)];
      row->m_kind = kRecordRow;
      row->m_shown = i < limit ? 1 : 0;
      if (i == limit - 1 && count > limit) row->m_kind = kRecordLinkRow;
      row->m_dirty = 1;
    }
  }
  m_geometryDirty = true;
}

void CAllPictureListCtrl::OnDrawCycle() {
  const bool regrouped = RegroupIfNeeded();
  bool grouped, columnsChanged;
  {
    CAutoLock lock(&m_listLock);
    grouped = m_granularity != kUngrouped;
    columnsChanged = m_columnsPerRow > 0 && m_columnsPerRow != m_appliedColumns;
  }
  // Regrouping resets the row flags, and the limits are lines times columns, so both a regroup and
  // a new column count require them to be worked out again.
  if (regrouped || (grouped && columnsChanged)) {
    if (grouped) ApplyShownLines();
    RequestRedraw(true, false, -1);
  }
  CAutoLock lock(&m_listLock);  // the base clears its order flag, which the row setters write under the lock
  CBaseListCtrl::OnDrawCycle();
}

void CAllPictureListCtrl::DrawGroupHeader(CBaseListGroup* group, const RECT&) {
  const RECT header = group->m_headerRect;
  constexpr UINT kCentred = DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX;
  const int x0 = header.left + 10;
  // Running offset from x0. If the title call returns 80, the separator starts at 82 and the count
  // at 89. The separator is stretched to the right edge, so the count must be drawn after it.
  int o = 0;
  if (m_granularity != kUngrouped)
    o = DrawTextAt(group->m_title, m_dateStyle, RECT{x0, header.top, header.right - 50, header.bottom}, kCentred) - 4 + 6;
  if (m_separatorImage.pImage != nullptr)
    CUIRender::DrawImageFrameDC(m_composeDC, RECT{x0 + o, header.top, header.right, header.bottom}, m_separatorImage, 0,
                                UIDRAW_STRETCH);
  o += 7;
  CString count;
  count.Format(L"%d%s", static_cast<int>(group->m_items.size()), group->m_text3);
  DrawTextAt(count, m_infoStyle, RECT{x0 + o, header.top + 1, header.right - 50, header.bottom + 1}, kCentred);
  DrawGroupButton(group);
}

void CAllPictureListCtrl::DrawIconItem(CBaseListRow* row, const RECT& update) {
  CPhotoListCtrl::DrawIconItem(row, update);
  if (row == nullptr || row->m_kind != kRecordLinkRow || m_granularity == kUngrouped) return;
  const RECT cell = RowRect(row);
  if (m_placeholderImage.pImage != nullptr) CUIRender::DrawImageFrameDC(m_composeDC, cell, m_placeholderImage, 0, UIDRAW_STRETCH);
  else FillWhiteVeil(m_composeDC, cell);
  // Centres a band about 20 pixels high: a cell 161 high gives an inset of 70 and a band of 21.
  const int inset = (cell.bottom - cell.top - 20) / 2;
  RECT band{cell.left, cell.top + inset, cell.right - 20, cell.bottom - inset};
  const CString text = band.right - band.left < 71 ? L"更多 " : L"查看更多 ";
  constexpr UINT kFormat = DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS;
  // DT_CALCRECT changes the rectangle it is given, so measuring works on a copy and the band stays
  // intact for drawing.
  RECT measured = band;
  CUIRender::DrawStyledText(m_composeDC, measured, text, m_moreStyle, kFormat | DT_CALCRECT, false, nullptr);
  CUIRender::DrawStyledText(m_composeDC, band, text, m_moreStyle, kFormat, false, nullptr);
  if (m_moreImage.pImage != nullptr) {
    // Right edge of the centred text: in a band 141 wide, text 61 wide ends at (141 + 61) / 2 =
    // 101. The image is centred between there and the cell's right edge.
    const int right = band.left + (band.right - band.left + (measured.right - measured.left)) / 2;
    CUIRender::DrawImageFrameDC(m_composeDC, RECT{right, cell.top, cell.right, cell.bottom}, m_moreImage, 0, UIDRAW_CENTER);
  }
}

// Raises a group's line count, capped at its total: 2 shown plus 3 more out of 4 gives 4. The
// group is found by key and may be gone after a regroup, in which case nothing changes. The lock
// is dropped before ApplyShownLines, which takes it itself.
int CAllPictureListCtrl::ShowMoreLines(int row, const CString& groupKey, int lines) {
  {
    CAutoLock lock(&m_listLock);
    CBaseListGroup* group = FindGroup(groupKey);
    if (group == nullptr) return 0;
    if (CBaseListRow* clicked = GetItem(row)) clicked->m_kind = kRecordRow;
    const int total = TotalLines(group, Columns());
    group->m_totalCount = total;
    group->m_shownCount = std::min(group->m_shownCount + lines, total);
  }
  ApplyShownLines();
  RequestRedraw(true, false, -1);
  return 0;
}

}  // namespace skydesk
