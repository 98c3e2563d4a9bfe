// CPictureBackupListCtrl: the grid arithmetic, groups, filter, placeholders, header and
// upload overlays of the picture backup's list.
#include "picbackup_ui/backup_list_ctrl.h"

#include <algorithm>
#include <climits>

#include "lists/line_span.h"
#include "ui/render.h"
#include "win/coolsb.h"

namespace picbackup_ui {

namespace {

constexpr RECT kLeftOut{-1, -1, -1, -1};
constexpr int kRowPitchCaption = 29;  // the row pitch the base keeps: item height plus a caption
constexpr int kProgressFrames = 12;
constexpr COLORREF kHeaderFill = 0xF0F0F0;
constexpr UINT kCentredLine = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;

bool RectsMeet(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Rows by their time ascending, equal times by the caption's sort text.
bool EarlierRow(const CBaseListRow* a, const CBaseListRow* b) {
  if (a->m_time != b->m_time) return a->m_time < b->m_time;
  const BaseSubItem* x = a->GetSubItem(0);
  const BaseSubItem* y = b->GetSubItem(0);
  if (x == nullptr || y == nullptr) return x == nullptr && y != nullptr;
  return x->m_sortKey < y->m_sortKey;
}

}  // namespace

PictureGrid ComputePictureGrid(int areaWidth, int areaHeight, int iconWidth, int iconHeight, int gapX, int gapY) {
  PictureGrid grid;
  grid.itemWidth = std::max(1, iconWidth);
  grid.itemHeight = std::max(1, iconHeight);
  const int width = areaWidth - 2 * kGridMarginX;
  const int pitch = grid.itemWidth + gapX;
  const int fit = width > 0 && pitch > 0 ? width / pitch : 0;
  const int over = width - fit * pitch;
  grid.columns = std::max(1, fit);
  if (width > 0 && over > 0) {
    // One column more, every item smaller: the line is filled from margin to margin.
    grid.columns = fit + 1;
    const int size = std::max(1, (width - (grid.columns - 1) * gapX) / grid.columns);
    grid.itemWidth = grid.itemHeight = size;
  }
  const int height = areaHeight - 2 * kGridMarginY;
  const int linePitch = grid.itemHeight + gapY;
  grid.visibleLines = std::max(1, linePitch > 0 && height > 0 ? height / linePitch : 0);
  return grid;
}

CString GroupCountText(int shown, int notBackedUp) {
  CString text;
  if (notBackedUp <= 0) text.Format(L"（共%d张）", shown);
  else text.Format(L"（共%d张，其中%d张未备份）", shown, notBackedUp);
  return text;
}

bool PathInFolder(const CString& path, const CString& folder) {
  if (folder.IsEmpty()) return false;
  CString prefix = folder;
  if (prefix[prefix.GetLength() - 1] != kPathSeparator) prefix += kPathSeparator;
  return path.GetLength() > prefix.GetLength() && wcsncmp(path.GetString(), prefix.GetString(), prefix.GetLength()) == 0;
}

CString FilterCaptionOfKind(int kind) {
  if (kind == kKindCamera) return L"用相机或手机拍摄（带有Exif信息）的图片";
  if (kind == kKindOther) return L"长和宽超过500像素（不带Exif信息）的图片";
  return CString();
}

bool PictureVisible(const PictureFilter& filter, const CString& path, int kind) {
  if (!filter.folder.IsEmpty() && !PathInFolder(path, filter.folder)) return false;
  if (filter.kind != kKindAll && kind != filter.kind) return false;
  return true;
}

CPictureBackupListCtrl::CPictureBackupListCtrl() {
  m_granularity = kByMonth;  // the group caption is drawn
  m_groupingMode = skydesk::kTextGroups;
  m_drawCheckedFrame = FALSE;
}

// ---- filter and state ----

void CPictureBackupListCtrl::ApplyFilter(const PictureFilter& filter, const CString& caption) {
  bool redraw = false;
  {
    CAutoLock lock(&m_listLock);
    if (caption != m_filterCaption) {
      m_filterCaption = caption;
      redraw = true;
    }
    for (CBaseListRow* row : m_rows) {
      const FileListItem* data = DataOf(row);
      const BYTE shown = data == nullptr || PictureVisible(filter, data->name, RowKind(*data)) ? 1 : 0;
      if (row->m_shown != shown) {
        row->m_shown = shown;
        row->m_dirty = 1;
        redraw = true;
      }
    }
    m_geometryDirty = true;
  }
  RequestRedraw(redraw, false, -1);
}

CString CPictureBackupListCtrl::GetFilterCaption() const {
  CAutoLock lock(&m_listLock);
  return m_filterCaption;
}

bool CPictureBackupListCtrl::HasCheckableRow(bool shownOnly) const {
  CAutoLock lock(&m_listLock);
  return std::any_of(m_rows.begin(), m_rows.end(), [&](const CBaseListRow* row) {
    return row->IsEnabled() && (!shownOnly || row->IsShown());
  });
}

void CPictureBackupListCtrl::CountGroupRows(const CBaseListGroup* group, int* shown, int* done) const {
  CAutoLock lock(&m_listLock);
  int s = 0, d = 0;
  if (group != nullptr) {
    for (const CBaseListRow* row : group->m_items) {
      if (row == nullptr || !row->IsShown()) continue;
      ++s;
      if (row->m_progress >= 100) ++d;
    }
  }
  if (shown) *shown = s;
  if (done) *done = d;
}

std::vector<CString> CPictureBackupListCtrl::ShownKeys() const {
  CAutoLock lock(&m_listLock);
  std::vector<CString> keys;
  for (const CBaseListRow* row : m_rows)
    if (row->IsShown() && row->m_kind == kRecordRow) keys.push_back(row->m_key);
  return keys;
}

void CPictureBackupListCtrl::SetRowGroupKey(int index, const CString& key) {
  {
    CAutoLock lock(&m_listLock);
    CBaseListRow* row = GetItem(index);
    if (row == nullptr || row->m_groupKey == key) return;
    row->m_groupKey = key;
  }
  RequestRegroup();
}

void CPictureBackupListCtrl::SetRowUploadState(int index, bool on, int progress) {
  {
    CAutoLock lock(&m_listLock);
    CBaseListRow* row = GetItem(index);
    if (row == nullptr) return;
    if (on) m_uploadRows.insert(row->m_key);
    else m_uploadRows.erase(row->m_key);
    row->m_progress = on ? std::clamp(progress, 0, 100) : 0;
    row->m_dirty = 1;
  }
  RequestRedraw(false, false, index);
}

bool CPictureBackupListCtrl::GetRowUploadState(int index, int* progress) const {
  CAutoLock lock(&m_listLock);
  const CBaseListRow* row = GetItem(index);
  if (progress) *progress = row ? row->m_progress : 0;
  return row != nullptr && m_uploadRows.count(row->m_key) != 0;
}

// ---- placeholders ----

void CPictureBackupListCtrl::SetListState(int state, int code, const CString& text) {
  CString empty;
  {
    CAutoLock lock(&m_listLock);
    m_itemColumnText = ItemColumnText(state, code, text);
    empty = m_emptyListText;
  }
  ClearPlaceholders();
  if (state == 1) {
    SetPlaceholderText(kPlaceholderEmpty, empty);
  } else if (state == 2) {
    SetPlaceholderText(kPlaceholderUpdateFailed, ItemColumnText(state, code, text).FailureText());
  }
}

int CPictureBackupListCtrl::RefreshPlaceholder() {
  int state, code;
  CString text;
  {
    CAutoLock lock(&m_listLock);
    if (!m_keyMap.empty()) return static_cast<int>(m_keyMap.size());
    if (m_placeholders.count(kPlaceholderEmpty) == 0 || m_itemColumnText.nState != kListLoadedEmpty) return 0;
    state = m_itemColumnText.nState;
    code = m_itemColumnText.nCode;
    text = m_itemColumnText.strText;
  }
  SetListState(state, code, text);
  return 0;
}

void CPictureBackupListCtrl::SetEmptyListText(const CString& text) {
  CAutoLock lock(&m_listLock);
  m_emptyListText = text;
}

CString CPictureBackupListCtrl::GetEmptyListText() const {
  CAutoLock lock(&m_listLock);
  return m_emptyListText;
}

void CPictureBackupListCtrl::ShowEmptyText(int mode, const CString& text, BOOL wake) {
  RefreshPlaceholder();
  skydesk::CPhotoListCtrlEx::ShowEmptyText(mode, text, wake);
}

// ---- groups ----

void CPictureBackupListCtrl::BuildGroups() {
  CAutoLock lock(&m_listLock);
  std::vector<CString> keys;
  keys.reserve(m_rows.size());
  for (const CBaseListRow* row : m_rows) keys.push_back(row->m_groupKey.IsEmpty() ? CString(kPictureGroupKey) : row->m_groupKey);
  DeleteAllGroups();  // forgets the rows' keys
  // Rows are kept in time order; the groups take them in that order.
  std::vector<size_t> order(m_rows.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return EarlierRow(m_rows[a], m_rows[b]); });
  std::vector<CBaseListRow*> rows;
  std::vector<CString> rowKeys;
  rows.reserve(order.size());
  for (size_t i : order) {
    rows.push_back(m_rows[i]);
    rowKeys.push_back(keys[i]);
  }
  m_rows.swap(rows);
  Renumber();
  const int columns = Columns();
  for (size_t i = 0; i < m_rows.size(); ++i) {
    CBaseListRow* row = m_rows[i];
    row->m_kind = kRecordRow;
    row->m_groupKey = rowKeys[i];
    auto it = m_groupMap.find(rowKeys[i]);
    if (it != m_groupMap.end()) {
      CBaseListGroup* group = it->second;
      group->m_items.push_back(row);
      group->m_totalCount = TotalLines(group, columns);
      group->m_shownCount = group->m_totalCount;  // every line of every group
      continue;
    }
    auto* group = new CBaseListGroup(this, rowKeys[i]);
    group->m_title = rowKeys[i] == kPictureGroupKey ? CString(kPictureGroupCaption) : rowKeys[i];
    group->m_items.push_back(row);
    group->m_totalCount = group->m_shownCount = 1;
    m_groups.push_back(group);
    m_groupMap.emplace(rowKeys[i], group);
  }
}

void CPictureBackupListCtrl::OnDrawCycle() {
  bool regrouped = false;
  {
    CAutoLock lock(&m_listLock);
    if (m_regroup && m_emptyMode == 0) {
      BuildGroups();
      m_regroup = false;
      m_geometryDirty = true;
      regrouped = true;
    }
  }
  if (regrouped) RequestRedraw(true, false, -1);
  CAutoLock lock(&m_listLock);
  CBaseListCtrl::OnDrawCycle();
}

// ---- grid ----

PictureGrid CPictureBackupListCtrl::GetGrid() const {
  CAutoLock lock(&m_listLock);
  return m_grid;
}

void CPictureBackupListCtrl::LayoutGroups(int, int) {
  for (;;) {
    if (m_hWnd == nullptr || m_destroying) return;
    {
      CAutoLock lock(&m_listLock);
      const int areaWidth = m_itemArea.right - m_itemArea.left;
      const int areaHeight = m_itemArea.bottom - m_itemArea.top;
      m_grid = ComputePictureGrid(areaWidth, areaHeight, m_iconWidth, m_iconHeight, m_spacingX, m_spacingY);
      m_itemHeight = m_columns.empty() ? m_grid.itemHeight : m_grid.itemHeight + kRowPitchCaption;
      m_columnsPerRow = m_itemsPerRow = m_grid.columns;
      m_rowsPerPage = m_grid.visibleLines;
      m_gapX = m_spacingX;
      m_pageHeight = areaHeight - 2 * kGridMarginY;
      m_metrics = PlaceMetrics{true,         m_grid.itemWidth, m_grid.columns,      m_spacingX, m_spacingY,
                               m_iconWidth,  m_iconHeight,     0,                   m_groupHeaderHeight,
                               m_emptyMode,  areaHeight};
      if (PlacementStale()) PlaceGrid(m_grid);
      m_viewHeight = areaHeight;
      PlaceInWindow(true);
    }
    InViewPass();
    if (!ScrollBarStep()) break;
  }
  if (m_scrollX != 0 || m_contentWidth != 0) m_scrollX = m_contentWidth = 0;
}

// Every row again: the group headers and the lines of square items below them. A line
// opens kGridMarginY below where the last one ended, and a group ends that far below its
// last line, so the last line lies wholly inside the content.
void CPictureBackupListCtrl::PlaceGrid(const PictureGrid& grid) {
  m_geometryDirty = false;
  m_lineTops.clear();
  m_lineHeights.clear();
  m_lineStarts.clear();
  m_lineRows.clear();
  m_hiddenCount = 0;
  for (CBaseListRow* row : m_rows) {
    row->m_line = -1;
    row->m_rect = kLeftOut;
  }
  if (m_placeholderRow) {
    m_placeholderRow->m_line = -1;
    m_placeholderRow->m_rect = RECT{};
  }
  const int columns = std::max(1, grid.columns);
  const int minLine = m_iconHeight / 3;
  int content = 0;
  size_t inGroups = 0;
  for (CBaseListGroup* group : m_groups) {
    if (group == nullptr) continue;
    group->m_firstLine = group->m_endLine = -1;
    inGroups += group->m_items.size();
    const bool shown = group->HasShownRow();
    if (!shown) {
      group->m_rect = group->m_headerRect = kLeftOut;
      group->m_shown = 0;
    } else {
      group->m_firstLine = static_cast<int>(m_lineHeights.size());
      OpenLine(content, m_groupHeaderHeight);
      content += m_groupHeaderHeight;
      group->m_shown = 1;
    }
    int placed = 0, lineHeight = 0;
    for (CBaseListRow* row : group->m_items) {
      if (row == nullptr) continue;
      if (row->m_shown == 0 || group->m_expanded == 0) {
        ++m_hiddenCount;
        continue;
      }
      const int column = placed++ % columns;
      if (column == 0) OpenLine(content + kGridMarginY, 0);
      lineHeight = std::max({lineHeight, grid.itemHeight, minLine});
      m_lineHeights.back() = lineHeight;
      row->m_line = static_cast<int>(m_lineHeights.size()) - 1;
      row->m_left = kGridMarginX + column * (grid.itemWidth + m_spacingX);
      row->m_width = grid.itemWidth;
      row->m_height = grid.itemHeight;
      m_lineRows.push_back(row);
      if (column == columns - 1) {
        content += lineHeight + m_spacingY;
        lineHeight = 0;
      }
    }
    if (shown) {
      if (placed % columns != 0) content += lineHeight + m_spacingY;
      content += kGridMarginY;
      group->m_endLine = static_cast<int>(m_lineHeights.size());
    }
  }
  if (inGroups != m_rows.size()) {
    for (CBaseListRow* row : m_rows)
      if (FindGroup(row->m_groupKey) == nullptr) ++m_hiddenCount;
  }
  m_lineStarts.push_back(static_cast<int>(m_lineRows.size()));
  m_lineTops.push_back(content);
  m_contentHeight = content;
  m_placedRows = m_rows.size();
  m_placedGroups = m_groups.size();
  m_placedPlaceholder = m_placeholderRow;
  m_placedMetrics = m_metrics;
}

BOOL CPictureBackupListCtrl::OnNavigationKey(int vk) {
  int delta = 0;
  {
    CAutoLock lock(&m_listLock);
    const int line = m_grid.itemHeight + m_spacingY;
    switch (vk) {
      case VK_PRIOR: delta = -m_pageHeight; break;
      case VK_NEXT: delta = m_pageHeight; break;
      case VK_END: delta = m_contentHeight; break;
      case VK_HOME: delta = -m_contentHeight; break;
      case VK_RIGHT:
      case VK_DOWN: delta = line; break;
      case VK_LEFT:
      case VK_UP: delta = -line; break;
      default: break;
    }
  }
  if (delta != 0) ScrollVertBy(delta);
  return TRUE;
}

// ---- drawing ----

int CPictureBackupListCtrl::ProgressFrame(int progress) {
  return std::clamp(progress * kProgressFrames / 100, 0, kProgressFrames - 1);
}

void CPictureBackupListCtrl::DrawGroupHeader(CBaseListGroup* group, const RECT&) {
  const RECT header = group->m_headerRect;
  if (m_backgroundDC != nullptr) {
    BitBlt(m_composeDC, header.left, header.top, header.right - header.left, header.bottom - header.top, m_backgroundDC,
           header.left, 0, SRCCOPY);
  } else {
    HBRUSH brush = CreateSolidBrush(kHeaderFill);
    FillRect(m_composeDC, &header, brush);
    DeleteObject(brush);
  }
  int right = header.left + 10;
  if (m_granularity != kUngrouped)
    right += DrawTextAt(group->m_title, m_titleStyle, RECT{header.left + 10, header.top, header.right, header.bottom},
                        kCentredLine | DT_LEFT);
  int shown = 0, done = 0;
  CountGroupRows(group, &shown, &done);
  const CString count = GroupCountText(shown, shown - done);
  // One pixel lower than the caption, as the texts sit on the systems this was made for.
  const int countStart = right - 4;
  const int countWidth = DrawTextAt(count, m_infoStyleText, RECT{countStart, header.top + 1, header.right, header.bottom + 1},
                                    kCentredLine | DT_LEFT);
  if (!m_filterCaption.IsEmpty()) {
    const RECT band{countStart + countWidth + 20, header.top + 1, header.right - kGridMarginX, header.bottom + 1};
    if (band.right > band.left) DrawTextAt(m_filterCaption, m_infoStyleText, band, kCentredLine | DT_RIGHT);
  }
}

void CPictureBackupListCtrl::SplitItemRect(CBaseListRow*, RECT& cell, RECT& picture, RECT& label) {
  // The square tile is the picture's place: no caption, no icon-wide band.
  picture = cell;
  label = RECT{cell.left, cell.bottom, cell.right, cell.bottom};
}

bool CPictureBackupListCtrl::DrawThumbnail(CBaseListRow* row, BaseSubItem* cell, RECT& picture) {
  if (row == nullptr || cell == nullptr) return false;
  if (picture.right - picture.left >= m_iconWidth && picture.bottom - picture.top >= m_iconHeight)
    return CAllPictureListCtrl::DrawThumbnail(row, cell, picture);
  // Tiles smaller than the icon (one more column): the cached icon-sized picture is scaled
  // into the tile, never cut.
  Gdiplus::Image* image = cell->m_image;
  const bool isDefault = image == nullptr;
  if (isDefault) image = m_defaultPicture;
  if (image == nullptr) return false;
  if (row->m_cacheSlot == -1) CacheThumbnail(row, image, isDefault);
  const bool fromCache = m_cacheDC != nullptr && !row->m_dimmed && (isDefault ? m_defaultCached : row->m_cacheSlot > 0);
  if (!fromCache) {
    const int w = isDefault ? static_cast<int>(image->GetWidth()) : row->m_imageWidth;
    const int h = isDefault ? static_cast<int>(image->GetHeight()) : row->m_imageHeight;
    picture = FitImageRect(picture, w, h);
    TUIImageInfo info;
    info.pImage = image;
    info.nFramesPerRow = 1;
    info.nAlpha = row->m_dimmed ? 128 : 255;
    return CUIRender::DrawImageFrameDC(m_composeDC, picture, info, 0, UIDRAW_FIT);
  }
  SIZE cached{};
  RECT source{};
  if (isDefault) {
    cached = m_defaultCachedSize;
    source = GetCacheCellRect(0);
  } else {
    const RECT fit = FitImageRect(RECT{0, 0, m_iconWidth, m_iconHeight}, row->m_imageWidth, row->m_imageHeight);
    cached = SIZE{fit.right - fit.left, fit.bottom - fit.top};
    source = GetCacheCellRect(row->m_cacheSlot);
  }
  if (cached.cx <= 0 || cached.cy <= 0) return false;
  picture = FitImageRect(picture, cached.cx, cached.cy);
  const int old = SetStretchBltMode(m_composeDC, HALFTONE);
  StretchBlt(m_composeDC, picture.left, picture.top, picture.right - picture.left, picture.bottom - picture.top, m_cacheDC,
             source.left, source.top, cached.cx, cached.cy, SRCCOPY);
  SetStretchBltMode(m_composeDC, old);
  return true;
}

void CPictureBackupListCtrl::DrawIconItem(CBaseListRow* row, const RECT& update) {
  CAllPictureListCtrl::DrawIconItem(row, update);
  if (row == nullptr || row->m_kind != kRecordRow) return;
  const BaseSubItem* cell = row->GetSubItem(0);
  if (cell == nullptr) return;
  RECT picture = cell->m_pictureRect;
  if (IsRectEmpty(&picture)) picture = RowRect(row);
  DrawUploadState(row, picture);
}

void CPictureBackupListCtrl::DrawUploadState(CBaseListRow* row, const RECT& picture) {
  CAutoLock lock(&m_listLock);
  if (m_iconWidth <= 16 || m_uploadRows.count(row->m_key) == 0) return;
  if (m_progressStrip.pImage == nullptr || m_progressBackground.pImage == nullptr || m_uploadedMark.pImage == nullptr)
    return;
  const int p = row->m_progress;
  if (p >= 100) {
    CUIRender::DrawImageFrameDC(m_composeDC, picture, m_uploadedMark, 0, UIDRAW_RIGHTTOP);
    return;
  }
  CUIRender::DrawImageFrameDC(m_composeDC, picture, m_progressBackground, 0, UIDRAW_STRETCH);
  if (p <= 0) return;
  TUIImageInfo strip = m_progressStrip;
  strip.nFrameCount = strip.nFramesPerRow = kProgressFrames;
  CUIRender::DrawImageFrameDC(m_composeDC, picture, strip, ProgressFrame(p), UIDRAW_CENTER);
  RECT bottom = picture;
  CUIRender::DrawStyledText(m_composeDC, bottom, L"正在上传...", m_progressStyle,
                            DT_SINGLELINE | DT_BOTTOM | DT_CENTER | DT_NOPREFIX, false, nullptr);
  CString percent;
  percent.Format(L"%d%%", ProgressShown(p));
  RECT middle = picture;
  CUIRender::DrawStyledText(m_composeDC, middle, percent.GetString(), m_progressStyle, kCentredLine | DT_CENTER, false,
                            nullptr);
}

}  // namespace picbackup_ui
