// The web collections' tile list: categories, filter and category groups.
#include "viewer/collections_list.h"

#include <algorithm>

#include "albums/album_list_ctrl.h"
#include "binding/virtual_paths.h"
#include "ui/render.h"

namespace {

// Ties a category code to the text that a row of that category carries in m_subText.
struct CategoryKey {
  int code;
  const wchar_t* key;
};
// The leading digit sets the order: groups are sorted descending, so "7图片" comes before "6视频" and
// "5其他". BuildGroups cuts exactly one character off a key to get the title, so a new key needs a
// one-character prefix. PassesFilter and SplitTile compare whole keys, so the rows must carry
// these same strings.
constexpr CategoryKey kCategoryKeys[] = {
    {CAllCollectionsListCtrl::kNotes, L"9笔记"},    {CAllCollectionsListCtrl::kPages, L"8网页"},
    {CAllCollectionsListCtrl::kPictures, L"7图片"}, {CAllCollectionsListCtrl::kVideos, L"6视频"},
    {CAllCollectionsListCtrl::kAll, L"0最近"},
};
// The key for a code that kCategoryKeys does not list, kOther among them.
constexpr const wchar_t* kOtherKey = L"5其他";
constexpr const wchar_t* kMoreLink = L"更多";

}  // namespace

// ---- the tiles ----

CWebCollectionsListCtrl::CWebCollectionsListCtrl() {
  m_marginLeft = m_marginRight = 14;
  m_marginTop = m_marginBottom = 7;
  SetTileGap(kDefaultGap);
  SetIconSize(kDefaultTile, kDefaultTile);
  // The empty view's lines keep the lists' grey until the skin gives their styles.
  TUIFontInfo grey;
  grey.crText = RGB(0x80, 0x80, 0x80);
  SetPlaceholderStyle(grey);
  SetPlaceholderSecondStyle(grey);
}

// Mode 0 draws nothing, and without a text of its own the list leaves the drawing to the base
// class. Otherwise one line goes into a 30-pixel band that starts where DrawNoItemBackground says.
// While rows are hidden, the no-match message replaces m_emptyText.
void CWebCollectionsListCtrl::DrawEmptyText() {
  if (m_emptyMode == 0) return;
  if (m_emptyText.IsEmpty()) {
    CPhotoListCtrlEx::DrawEmptyText();
    return;
  }
  CAutoLock lock(&m_listLock);
  const int top = DrawNoItemBackground();
  RECT band{m_itemArea.left, top, m_itemArea.right, top + 30};
  const CString text = m_hiddenCount > 0 ? CString(L"没有与搜索条件匹配的项。") : m_emptyText;
  CUIRender::DrawStyledText(m_composeDC, band, text.GetString(), m_placeholderStyle,
                            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX, false, nullptr);
}

// The size is what the tiles aim for; FitTiles works out the real side from the width at the next
// layout. It is kept at 1 or more.
void CWebCollectionsListCtrl::SetTileSize(int size) {
  m_tileSize = std::max(1, size);
  RequestRedraw(true, false, -1);
}

// The grid spreads what a line leaves over its gaps itself, so it is given none: the tiles
// are sized with the gap, and the lines are the gap apart.
void CWebCollectionsListCtrl::SetTileGap(int gap) {
  m_tileGap = std::max(0, gap);
  SetSpacing(0, m_tileGap);
  RequestRedraw(true, false, -1);
}

// The tile size goes in as both width and height, and the resulting width comes back as the side,
// so the tiles stay square.
CWebCollectionsListCtrl::TileGrid CWebCollectionsListCtrl::ComputeTileGrid(int clientWidth, int tile, int gap) {
  const skydesk::AlbumGridMetrics m = skydesk::ComputeAlbumGrid(clientWidth, 0, tile, tile, gap);
  return TileGrid{m.columns, m.width};
}

// The category decides how much of the tile's foot goes to the caption. Pictures get none: the
// picture fills the tile and the caption is an empty rectangle on its lower edge. Videos keep the
// full width above a kVideoCaption band; the other categories use kOtherCaption and also move the
// picture in from both sides.
void CWebCollectionsListCtrl::SplitTile(const CString& category, const RECT& tile, RECT& picture, RECT& caption) {
  picture = tile;
  caption = RECT{tile.left, tile.bottom, tile.right, tile.bottom};
  int band = 0;
  if (category == CAllCollectionsListCtrl::GroupKeyOfCategory(CAllCollectionsListCtrl::kVideos)) {
    band = kVideoCaption;
  } else if (category != CAllCollectionsListCtrl::GroupKeyOfCategory(CAllCollectionsListCtrl::kPictures)) {
    band = kOtherCaption;
    picture.left += kOtherInset;
    picture.right -= kOtherInset;
  }
  if (band == 0) return;
  // In a tile lower than the band the picture shrinks to no height instead of turning upside down,
  // and the caption then takes the whole tile.
  picture.bottom = std::max(picture.top, tile.bottom - band);
  caption = RECT{tile.left + 2, picture.bottom, tile.right - 2, tile.bottom};
}

// Adds the margins back to the item area, since ComputeTileGrid expects the client width: an area
// from 14 to 386 with margins of 14 gives 372 + 28 = 400. The side it finds becomes the icon size
// that the base layout works with.
void CWebCollectionsListCtrl::FitTiles() {
  // The item area is the client less the margins (and the scroll bar's room).
  const int width = (m_itemArea.right - m_itemArea.left) + m_marginLeft + m_marginRight;
  if (width <= m_marginLeft + m_marginRight) return;  // not laid out yet
  const TileGrid grid = ComputeTileGrid(width, m_tileSize, m_tileGap);
  SetIconSize(grid.side, grid.side);
}

// The order matters: FitTiles sets the icon size before the base class places the rows,
// MeasureCaptions needs the placed rectangles, and PrepareTileFrames draws for the icon size just
// set. LayoutGroups keeps the same order.
void CWebCollectionsListCtrl::LayoutItems(int verticalOnly, int anchorY) {
  FitTiles();
  CAllPictureListCtrl::LayoutItems(verticalOnly, anchorY);
  MeasureCaptions();
  PrepareTileFrames();
}

void CWebCollectionsListCtrl::LayoutGroups(int verticalOnly, int anchorY) {
  FitTiles();
  CAllPictureListCtrl::LayoutGroups(verticalOnly, anchorY);
  MeasureCaptions();
  PrepareTileFrames();
}

// Has the captions measured ahead of drawing, so that DrawItemLabel can centre them by
// m_labelHeight. A row whose height is already set is skipped, as are pictures, which have no
// caption, and rows that are hidden or not yet placed.
void CWebCollectionsListCtrl::MeasureCaptions() {
  CAutoLock lock(&m_listLock);
  if (m_composeDC == nullptr || m_iconWidth <= 0) return;
  const int reach = m_iconHeight + kDefaultCaption;
  for (CBaseListRow* row : m_rows) {
    if (!IsTile(row) || row->m_shown == 0 || row->m_labelHeight != 0) continue;
    if (row->m_subText == CAllCollectionsListCtrl::GroupKeyOfCategory(CAllCollectionsListCtrl::kPictures)) continue;
    const RECT tile = RowRect(row);
    if (tile.right <= tile.left) continue;  // not laid out
    CaptionHeight(row, tile.top, m_itemArea.top, m_iconWidth, reach);
  }
}

// Centres the caption in its band: a height of 20 in a band from 100 to 140 gives 110 to 130. A
// caption not measured yet (height 0) counts as kDefaultCaption, and one taller than the band is
// cut to it.
RECT CWebCollectionsListCtrl::PlaceCaption(const RECT& band, int captionHeight) {
  const int room = std::max<int>(0, band.bottom - band.top);
  const int height = std::min(room, captionHeight > 0 ? captionHeight : kDefaultCaption);
  const int top = band.top + (room - height) / 2;
  return RECT{band.left, top, band.right, top + height};
}

// Draws each frame of the state overlay once at tile size, so that DrawItemContent can just copy
// it. The bitmaps are kept until the overlay's image pointer or the icon size changes.
void CWebCollectionsListCtrl::PrepareTileFrames() {
  CAutoLock lock(&m_listLock);
  Gdiplus::Image* picture = m_stateOverlay.pImage;
  const int width = m_iconWidth, height = m_iconHeight;
  if (picture == m_tileFramesOf && width == m_tileFramesWidth && height == m_tileFramesHeight) return;
  m_tileFrames.clear();
  // Noted before the test for a missing picture, so that the next call with the same values
  // returns at once. The list of frames is then empty and DrawItemContent draws no frame.
  m_tileFramesOf = picture;
  m_tileFramesWidth = width, m_tileFramesHeight = height;
  if (picture == nullptr || width <= 0 || height <= 0) return;
  // A frame count of 0 or less is taken as one frame.
  for (int frame = 0, n = std::max(1, m_stateOverlay.nFrameCount); frame < n; ++frame) {
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(width, height, Gdiplus::PixelFormat32bppPARGB);
    {
      // The block ends the Graphics before the bitmap moves into the list, so no drawing is still
      // open on it.
      Gdiplus::Graphics g(bitmap.get());
      // Starts fully transparent, so the tile shows through wherever the overlay paints nothing.
      g.Clear(Gdiplus::Color(0, 0, 0, 0));
      CUIRender::DrawImageFrame(g, RECT{0, 0, width, height}, m_stateOverlay, frame, UIDRAW_STYLEBOX);
    }
    m_tileFrames.push_back(std::move(bitmap));
  }
}

void CWebCollectionsListCtrl::DrawItemContent(CBaseListRow* row, int state) {
  // Not the photo lists' frame rule (small pictures, selection): the tile's own.
  CPhotoListCtrlEx::DrawItemContent(row, state);
  if (!IsTile(row) || m_composeDC == nullptr) return;
  const int frame = TileFrameFor(state, IsMultiSelectMode() != FALSE);
  CAutoLock lock(&m_listLock);
  // Covers both a state without a frame and an index beyond the frames prepared.
  if (frame < 0 || frame >= static_cast<int>(m_tileFrames.size())) return;
  const RECT tile = RowRect(row);
  if (row->m_dimmed) {  // half opaque over a dimmed tile, straight from the picture
    DrawRowFrame(row, frame);
    return;
  }
  Gdiplus::Graphics g(m_composeDC);
  g.DrawImage(m_tileFrames[static_cast<size_t>(frame)].get(),
              Gdiplus::Rect(tile.left, tile.top, tile.right - tile.left, tile.bottom - tile.top));
}

// For a record row the cell must come in filled: it is the tile that SplitTile divides, and it is
// not changed. Other rows are split by the base class.
void CWebCollectionsListCtrl::SplitItemRect(CBaseListRow* row, RECT& cell, RECT& picture, RECT& label) {
  if (row == nullptr || row->m_kind != kRecordRow) {
    CAllPictureListCtrl::SplitItemRect(row, cell, picture, label);
    return;
  }
  SplitTile(row->m_subText, cell, picture, label);
}

void CWebCollectionsListCtrl::DrawItemLabel(CBaseListRow* row, BaseSubItem* cell, const RECT& label) {
  if (row == nullptr || cell == nullptr || IsRectEmpty(&label)) return;
  // Set before the early return, so the text rectangle is up to date even while the row is being
  // edited or has no text.
  cell->m_textRect = label;
  if (IsEditingRow(row) || cell->m_text.IsEmpty()) return;
  // DT_VCENTER works on single lines only, so a wrapped caption is centred by placing its
  // rectangle.
  const RECT place = PlaceCaption(label, row->m_labelHeight);
  RECT text{place.left + 4, place.top, place.right - 4, place.bottom};
  constexpr UINT kFormat = DT_CENTER | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_END_ELLIPSIS;
  DrawTextW(m_composeDC, cell->m_text.GetString(), cell->m_text.GetLength(), &text, kFormat);
}

// Draws the icon for the cell's state while the row is hot. A state without an entry in
// m_stateIcons shows nothing, and a dimmed row gets the icon at half strength (128 of 255).
void CWebCollectionsListCtrl::DrawImageOverlays(CBaseListRow* row, BaseSubItem* cell, const RECT& picture) {
  if (row == nullptr || cell == nullptr || !row->m_hot || IsRectEmpty(&picture)) return;
  const auto icon = m_stateIcons.find(cell->m_state);
  if (icon == m_stateIcons.end() || icon->second == nullptr) return;
  TUIImageInfo info;
  info.pImage = icon->second;
  info.nFramesPerRow = 1;
  info.nAlpha = row->m_dimmed ? 128 : 255;
  CUIRender::DrawImageFrameDC(m_composeDC, picture, info, 0, UIDRAW_CENTER);
}

// The largest square in the middle of an image: 200 by 100 gives left 50, top 0, right 150, bottom
// 100.
RECT CWebCollectionsListCtrl::CentreSquare(int width, int height) {
  const int side = std::max(0, std::min(width, height));
  const int left = (width - side) / 2, top = (height - side) / 2;
  return RECT{left, top, left + side, top + side};
}

bool CWebCollectionsListCtrl::IsTile(const CBaseListRow* row) { return row != nullptr && row->m_kind == kRecordRow; }

// Fills a row's cell in the thumbnail cache. The image must not be null, as its size is read
// first. Pictures have their middle square scaled into the cell less an inset, videos are copied
// unscaled, and the other categories have their middle square scaled to the whole cell.
void CWebCollectionsListCtrl::DrawCacheCell(CBaseListRow* row, Gdiplus::Image* image, const RECT& target) {
  const int width = static_cast<int>(image->GetWidth()), height = static_cast<int>(image->GetHeight());
  if (!IsTile(row) || width <= 0 || height <= 0) {
    CAllPictureListCtrl::DrawCacheCell(row, image, target);
    return;
  }
  RECT cell = target;
  RECT source = CentreSquare(width, height);
  if (row->m_subText == CAllCollectionsListCtrl::GroupKeyOfCategory(CAllCollectionsListCtrl::kPictures)) {
    InflateRect(&cell, -kPictureCropInset, -kPictureCropInset);
  } else if (row->m_subText == CAllCollectionsListCtrl::GroupKeyOfCategory(CAllCollectionsListCtrl::kVideos)) {
    // At its own size in the cell's centre; what the cell cannot hold is cut off evenly.
    const int cw = cell.right - cell.left, ch = cell.bottom - cell.top;
    // A 320 by 180 image in a 200 by 200 cell gives w 200 and h 180: 60 pixels are cut off at the
    // left and right, and the image sits 10 pixels below the cell's top.
    const int w = std::min(width, cw), h = std::min(height, ch);
    source = RECT{(width - w) / 2, (height - h) / 2, (width - w) / 2 + w, (height - h) / 2 + h};
    cell = RECT{cell.left + (cw - w) / 2, cell.top + (ch - h) / 2, cell.left + (cw - w) / 2 + w, cell.top + (ch - h) / 2 + h};
  }
  Gdiplus::Graphics graphics(m_cacheDC);
  graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
  graphics.DrawImage(image, Gdiplus::Rect(cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top),
                     source.left, source.top, source.right - source.left, source.bottom - source.top,
                     Gdiplus::UnitPixel);
}

bool CWebCollectionsListCtrl::DrawThumbnail(CBaseListRow* row, BaseSubItem* cell, RECT& picture) {
  // The default picture and a dimmed row go the grid's way.
  if (!IsTile(row) || cell == nullptr || cell->m_image == nullptr || row->m_dimmed || m_cacheDC == nullptr)
    return CAllPictureListCtrl::DrawThumbnail(row, cell, picture);
  CAutoLock lock(&m_listLock);
  // Slot -1 means that the row is not cached yet. The slot is tested again afterwards, because a
  // row that still has no usable slot is drawn by the base class.
  if (row->m_cacheSlot == -1) CacheThumbnail(row, cell->m_image, false);
  if (row->m_cacheSlot <= 0) return CAllPictureListCtrl::DrawThumbnail(row, cell, picture);
  const RECT source = GetCacheCellRect(row->m_cacheSlot);
  const int old = SetStretchBltMode(m_composeDC, HALFTONE);
  StretchBlt(m_composeDC, picture.left, picture.top, picture.right - picture.left, picture.bottom - picture.top,
             m_cacheDC, source.left, source.top, source.right - source.left, source.bottom - source.top, SRCCOPY);
  // The compose DC is shared with the rest of the drawing, so its stretch mode is put back.
  SetStretchBltMode(m_composeDC, old);
  return true;
}

// This list takes no drops: the drag handlers answer DROPEFFECT_NONE, OnDrop returns FALSE and
// OnDropFiles does nothing with the files.
DROPEFFECT CWebCollectionsListCtrl::OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
DROPEFFECT CWebCollectionsListCtrl::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
BOOL CWebCollectionsListCtrl::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) { return FALSE; }
DROPEFFECT CWebCollectionsListCtrl::OnDropEx(CWnd*, COleDataObject*, DROPEFFECT, DROPEFFECT, CPoint) {
  return DROPEFFECT_NONE;
}
void CWebCollectionsListCtrl::OnDropFiles(const CString&, const std::vector<CString>&, bool) {}

// ---- the categories ----

CAllCollectionsListCtrl::CAllCollectionsListCtrl() {
  SetGroupsDescending(true);  // pictures before videos before other; the newest day first
  SetCategory(kAll, kByCategory);
}

int CAllCollectionsListCtrl::CategoryOfExtension(const CString& extension) {
  const std::wstring ext(extension.GetString());
  // An empty string is found in every string, so without this test a file without an extension
  // would count as a picture.
  if (ext.empty()) return kOther;
  if (std::wstring(desk::kPictureExtFilter).find(ext) != std::wstring::npos) return kPictures;
  if (std::wstring(desk::kVideoExtFilter).find(ext) != std::wstring::npos) return kVideos;
  return kOther;
}

CString CAllCollectionsListCtrl::GroupKeyOfCategory(int code) {
  for (const auto& c : kCategoryKeys)
    if (c.code == code) return c.key;
  return kOtherKey;
}

// The way back from a group's key to its code: "7图片" gives kPictures. The kAll entry is passed
// over because it names a view and not a kind of row; its key, like an unknown one, gives kOther.
int CAllCollectionsListCtrl::CategoryCodeOfGroup(const CString& key) {
  for (const auto& c : kCategoryKeys)
    if (c.code != kAll && key == c.key) return c.code;
  return kOther;
}

// Just stores the choice and asks for a regroup; the filtering itself happens in BuildGroups. The
// regroup is requested after the lock is released.
void CAllCollectionsListCtrl::SetCategory(int category, int grouping) {
  {
    CAutoLock lock(&m_listLock);
    m_category = category;
    m_grouping = grouping;
    SetGroupingMode(grouping == kByDay ? skydesk::kTimeGroups : skydesk::kTextGroups);
    SetGroupGranularity(CAllPictureListCtrl::kByDay);
  }
  RequestRegroup();
}

// Decides by the group key in m_subText. kNotes and kPages fall to the default case, so those
// views show no rows.
bool CAllCollectionsListCtrl::PassesFilter(const CBaseListRow* row) const {
  switch (m_category) {
    case kPictures:
    case kVideos:
    case kOther:
      return row->m_subText == GroupKeyOfCategory(m_category);
    case kAll:
      return true;
    default:
      return false;
  }
}

// Lets the base class group all rows, then takes out what the category does not show and drops the
// groups left empty. Line counts come after that, as they depend on the rows that stay.
void CAllCollectionsListCtrl::BuildGroups() {
  CAutoLock lock(&m_listLock);
  CAllPictureListCtrl::BuildGroups();
  const int columns = Columns();
  std::vector<CBaseListGroup*> kept;
  for (CBaseListGroup* group : m_groups) {
    auto& items = group->m_items;
    // Hidden rows are marked before the erase, because remove_if leaves unspecified values in the
    // tail and they could not be found there afterwards.
    for (CBaseListRow* row : items)
      if (!PassesFilter(row)) row->m_shown = 0;
    items.erase(std::remove_if(items.begin(), items.end(), [this](CBaseListRow* r) { return !PassesFilter(r); }),
                items.end());
    if (items.empty()) {
      // The map entry goes first, since its key is read from the group about to be deleted.
      m_groupMap.erase(group->m_key);
      delete group;
      continue;
    }
    group->m_totalCount = TotalLines(group, columns);
    // A group that showed 5 lines and now has 3 shows 3, and one at 0 shows 1. std::clamp needs an
    // upper limit of at least 1, so this has to follow the removal of empty groups.
    group->m_shownCount = std::clamp(group->m_shownCount, 1, group->m_totalCount);
    if (m_grouping == kByCategory) {
      // Drops the sorting digit: "7图片" becomes "图片". Groups by day keep the title the base class
      // gave them.
      group->m_title = group->m_key.GetLength() > 1 ? group->m_key.Mid(1) : CString();
      group->m_text3 = L"张";
    }
    kept.push_back(group);
  }
  m_groups = std::move(kept);
}

// The placeholders are cleared after the base call, so anything it put there goes too. State 1
// then sets the empty text and state 2 the failure text; other states leave none.
void CAllCollectionsListCtrl::SetListState(int state, int code, const CString& text) {
  CPhotoListCtrlEx::SetListState(state, code, text);
  ClearPlaceholders();
  if (state == 1) {
    SetPlaceholderText(kPlaceholderEmpty, L"您的云盘中没有浏览器收藏。");
  } else if (state == 2) {
    SetPlaceholderText(kPlaceholderFailed, m_itemColumnText.FailureText(), true);
  }
}

void CAllCollectionsListCtrl::ShowEmptyText(int mode, const CString& text, BOOL wake) {
  // A copy, because SetListState gets its text by reference while it works on the list's own
  // state.
  const ItemColumnText last = m_itemColumnText;
  if (mode != 0 && last.nState == kListLoadedEmpty) {
    bool again = false;
    {
      CAutoLock lock(&m_listLock);
      again = m_rows.empty() && m_placeholders.count(kPlaceholderEmpty) != 0;
    }
    // Called after the lock is released; the lock covers just the look at the rows and
    // placeholders.
    if (again) SetListState(last.nState, last.nCode, last.strText);
  }
  // Not the albums' own empty states: this list has no album.
  CPhotoListCtrlEx::ShowEmptyText(mode, text, wake);
}

void CAllCollectionsListCtrl::DrawGroupHeader(CBaseListGroup* group, const RECT&) {
  if (group == nullptr) return;
  const RECT header = group->m_headerRect;
  constexpr UINT kCentred = DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX;
  const int x0 = header.left + 10;
  const int title = DrawTextAt(group->m_title, m_dateStyle, RECT{x0, header.top, header.right - 50, header.bottom}, kCentred);
  // Cleared on each draw, so that a header without the link keeps no clickable area from an
  // earlier view.
  group->m_titleRect = RECT{0, 0, 0, 0};
  if (m_category == kAll) {
    if (m_separatorImage.pImage != nullptr)
      CUIRender::DrawImageFrameDC(m_composeDC, RECT{x0 + title + 2, header.top, header.right, header.bottom},
                                  m_separatorImage, 0, UIDRAW_LEFTMIDDLE);
    // A 20-pixel box centred on the header; the grid reports a click in it with the key.
    const int top = header.top + (header.bottom - header.top - 20) / 2;
    RECT link{x0 + title + 9, top, header.right - 50, top + 20};
    const int width = DrawTextAt(kMoreLink, group->m_titleHot ? m_linkHotStyle : m_linkStyle, link, kCentred);
    // The clickable width shrinks to the text drawn, so the empty space after the link does not
    // react.
    link.right = std::min<LONG>(link.right, link.left + width);
    group->m_titleRect = link;
  }
  DrawGroupButton(group);
}
