/*
 * Lays out and draws a grid of album tiles, each a cover above a band with the album's name and
 * photo count. LayoutItems asks ComputeAlbumGrid for a tile size that fills the width and hands it
 * on as the icon size before the base places the rows; SplitItemRect then divides a tile, and the
 * drawing methods paint into its parts. Counts are not kept in the rows: DrawItemLabel looks them
 * up in the album model through GetCountText. The owner supplies the album kind and the empty-list
 * text and takes dropped files, and it may be absent.
 */
#include "albums/album_list_ctrl.h"

#include <algorithm>

#include "albums/album_model.h"
#include "ui/render.h"

namespace skydesk {

namespace {

constexpr int kMargin = 14;
constexpr int kTopMargin = 7;
constexpr int kKindUser = 6;
constexpr double kNameShare = 0.72;

}  // namespace

AlbumGridMetrics ComputeAlbumGrid(int areaWidth, int areaHeight, int itemWidth, int itemHeight, int spacingX) {
  AlbumGridMetrics m;
  m.width = itemWidth;
  m.height = itemHeight;
  // The division charges a gap to the last tile too, so a width that exactly holds one more tile
  // still comes out one short; the step below makes up for it. The max calls prevent a zero
  // divisor and a grid without columns.
  m.columns = std::max(1, (areaWidth - 2 * kMargin) / std::max(1, itemWidth + spacingX));
  const int left = areaWidth - (2 * kMargin + m.columns * itemWidth + (m.columns - 1) * spacingX);
  // Leftover width is used by adding a column and refitting the tiles; a single column keeps its
  // given size. With an area 700 wide, tiles of 150 by 180 and a gap of 10, 672 / 160 gives 4
  // columns with 42 left, so there will be 5 columns of (672 - 40) / 5 = 126, and the height drops
  // by the same 24 pixels to 156.
  if (m.columns > 1 && left > 0) {
    ++m.columns;
    m.width = (areaWidth - 2 * kMargin - (m.columns - 1) * spacingX) / m.columns;
    m.height = itemHeight + (m.width - itemWidth);
  }
  m.visibleRows = std::max(1, (areaHeight - 2 * kTopMargin) / std::max(1, m.height + spacingX));
  return m;
}

CInstagramListCtrl::CInstagramListCtrl() {
  m_groupingMode = kNoGroups;
  m_regroup = false;
  SetSpacing(10, 10);
  SetShowLabels(true);
}

void CInstagramListCtrl::SetCountIcon(const TUIImageInfo& image) {
  m_countIcon = image;
  // Setting the icon also puts the list into state 1, replacing the state it had before.
  SetListState(1, 0, CString());
}

void CInstagramListCtrl::SetTileSize(int width, int height) {
  m_tileWidth = width;
  m_tileHeight = height;
  RequestRedraw(true, false, -1);
}

void CInstagramListCtrl::LayoutItems(int verticalOnly, int anchorY) {
  // The base lays the grid out; it gets the tile size that fills the width.
  const RECT area = m_itemArea;
  const AlbumGridMetrics m =
      ComputeAlbumGrid(area.right - area.left, area.bottom - area.top, m_tileWidth, m_tileHeight, m_spacingX);
  // Has to come before the base call, which lays the tiles out with this size. The text band is
  // taken off because SplitItemRect reserves it for the label.
  SetIconSize(m.width - 2, m.height - kTextBandHeight - 2);
  CPhotoListCtrlEx::LayoutItems(verticalOnly, anchorY);
}

CString CInstagramListCtrl::GetCountText(int row) const {
  CString key;
  {
    // The row is used only under the lock; its key is copied out so that the owner and the model
    // are called with the lock released.
    CAutoLock lock(&m_listLock);
    const CBaseListRow* r = GetItem(row);
    if (r == nullptr) return CString();
    key = r->m_key;
  }
  const auto owner = GetOwner();
  const int kind = owner ? owner->GetAlbumKind() : kKindUser;
  const PhotoAblumEntry* album = GetPhotoAblumModel().FindPhotoAblum(key, kind);
  // An empty result makes DrawItemLabel leave out both number and icon, while an album unknown to
  // the model is shown with "0".
  if (album == nullptr) return L"0";
  if (album->photo_count == 0) return CString();
  CString text;
  text.Format(L"%d", album->photo_count);
  return text;
}

void CInstagramListCtrl::SetListState(int state, int code, const CString& text) {
  CPhotoListCtrlEx::SetListState(state, code, text);
  // Clearing first means that states other than 1 and 2 end up with no placeholder.
  ClearPlaceholders();
  if (state == 1) {
    const auto owner = GetOwner();
    SetPlaceholderText(kPlaceholderNoAlbums, owner ? owner->GetStateText(1) : CString());
  } else if (state == 2) {
    SetPlaceholderText(kPlaceholderAlbumsFailed, m_itemColumnText.FailureText());
  }
}

void CInstagramListCtrl::OnDropFiles(const CString& albumKey, const std::vector<CString>& files, bool flag) {
  if (!flag) return;
  if (auto owner = GetOwner()) owner->OnFilesDroppedOnAlbum(albumKey, files);
}

void CInstagramListCtrl::OnDownloadToFolder(const std::vector<std::pair<CString, CString>>& items,
                                            const CString& folder) {
  HandDownloadToOwner(items, folder);
}

std::pair<CString, CString> CInstagramListCtrl::DragItemOf(const CBaseListRow* row) const {
  const CString xid = RowKeyOf(*row);
  return {xid, xid};  // an album: its xid both ways
}

void CInstagramListCtrl::SplitItemRect(CBaseListRow* row, RECT& cell, RECT& picture, RECT& label) {
  CPhotoListCtrlEx::SplitItemRect(row, cell, picture, label);
  // The cover fills the tile above the band of name and count.
  picture = RECT{cell.left, cell.top, cell.right, cell.bottom - kTextBandHeight};
  label = RECT{cell.left, cell.bottom - kTextBandHeight, cell.right, cell.bottom};
}

void CInstagramListCtrl::DrawItemContent(CBaseListRow* row, int state) {
  CPhotoListCtrlEx::DrawItemContent(row, state);
  // Drawn after the base so that the frame lies on top of the content.
  if (row != nullptr && row->m_kind == kRecordRow) DrawRowFrame(row, state);
}

void CInstagramListCtrl::DrawImageOverlays(CBaseListRow* row, BaseSubItem* cell, const RECT& picture) {
  if (row == nullptr || cell == nullptr) return;
  switch (cell->m_state) {
    case 1:
      if (row->IsSelected()) DrawStateIcon(row, cell, picture, IconCorner::kBottomLeft);
      break;
    case 2:
      DrawStateIcon(row, cell, picture, IconCorner::kTopRight);
      break;
    default:
      DrawStateIcon(row, cell, picture, IconCorner::kTopRightInset);
      break;
  }
}

void CInstagramListCtrl::DrawItemLabel(CBaseListRow* row, BaseSubItem* cell, const RECT& label) {
  if (row == nullptr || cell == nullptr) return;
  cell->m_textRect = label;
  if (IsEditingRow(row)) {  // the rename box stands there: only its frame
    if (m_renameFrameImage.pImage != nullptr) {
      RECT frame = label;
      frame.top -= 1;
      CUIRender::DrawImageFrameDC(m_composeDC, frame, m_renameFrameImage, 0, UIDRAW_STRETCH);
    }
    return;
  }
  const RECT text{label.left + 8, label.top, label.right - 8, label.bottom};
  // The name gets 72 percent of the inner width and the count the rest. A label from 0 to 200 has
  // text from 8 to 192, so the split falls at 8 + 132 = 140.
  const int split = text.left + static_cast<int>((text.right - text.left) * kNameShare);
  RECT name{text.left, text.top, split, text.bottom};
  DrawTextW(m_composeDC, cell->m_text.GetString(), cell->m_text.GetLength(), &name,
            DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  const int index = FindItem(row->m_key);
  const CString count = GetCountText(index);
  if (count.IsEmpty()) return;
  RECT number{split, text.top, text.right, text.bottom};
  RECT measured = number;
  // DT_CALCRECT only measures. The width is needed to put the icon to the left of the
  // right-aligned digits.
  DrawTextW(m_composeDC, count.GetString(), count.GetLength(), &measured,
            DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
  DrawTextW(m_composeDC, count.GetString(), count.GetLength(), &number,
            DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (m_countIcon.pImage != nullptr) {
    const int w = static_cast<int>(m_countIcon.pImage->GetWidth());
    const int h = static_cast<int>(m_countIcon.pImage->GetHeight());
    // With the number ending at 192 and 20 pixels wide, the icon's right edge is at 192 - 20 - 6 =
    // 166.
    const int right = number.right - (measured.right - measured.left) - 6;
    const int top = number.top + (number.bottom - number.top - h) / 2;
    Gdiplus::Graphics g(m_composeDC);
    g.DrawImage(m_countIcon.pImage, right - w, top, w, h);
  }
}

}  // namespace skydesk
