// CBaseListCtrl's item drawing: the chain every row is drawn through (background, state
// band, content: small-picture frame, thumbnail, overlays, buttons, selection frame,
// caption), the placeholder cell, the background buffer and the state strip it copies
// from, and the skin images the list is dressed with.
#include <algorithm>

#include "foundation/process_util.h"
#include "lists/base_list.h"
#include "lists/inplace_edit.h"
#include "ui/render.h"

namespace {

constexpr UINT kLabelFormat = DT_END_ELLIPSIS | DT_EDITCONTROL | DT_NOPREFIX | DT_EXTERNALLEADING | DT_WORDBREAK |
                              DT_CENTER;  // 0xAA11
constexpr COLORREF kCheckedFrame = RGB(0, 158, 255);
constexpr int kDefaultCaption = 22;

bool SameImage(const TUIImageInfo& a, const TUIImageInfo& b) {
  return a.pImage == b.pImage && a.nFrameCount == b.nFrameCount && EqualRect(&a.rcStyleBox, &b.rcStyleBox) &&
         a.nAlpha == b.nAlpha;
}

void FillColour(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// A memory DC with a bitmap compatible with the window's.
void MakeBuffer(HWND hwnd, SIZE size, HDC* dc, HBITMAP* bitmap, HGDIOBJ* old) {
  HDC windowDC = GetDC(hwnd);
  *dc = CreateCompatibleDC(windowDC);
  *bitmap = CreateCompatibleBitmap(windowDC, std::max<int>(1, size.cx), std::max<int>(1, size.cy));
  ReleaseDC(hwnd, windowDC);
  *old = SelectObject(*dc, *bitmap);
}

void FreeBuffer(HDC* dc, HBITMAP* bitmap, HGDIOBJ* old) {
  if (*dc == nullptr) return;
  SelectObject(*dc, *old);
  DeleteObject(*bitmap);
  DeleteDC(*dc);
  *dc = nullptr;
  *bitmap = nullptr;
  *old = nullptr;
}

// The selection frame's width in image pixels, scaled to the picture as drawn (0 while
// the row's image size is not known).
SIZE ScaledFrameWidth(int width, const CBaseListRow* row, const RECT& picture) {
  if (row->m_imageWidth <= 0 || row->m_imageHeight <= 0) return SIZE{0, 0};
  return SIZE{width * (picture.right - picture.left) / row->m_imageWidth,
              width * (picture.bottom - picture.top) / row->m_imageHeight};
}

}  // namespace

// ---- the row chain ----

void CBaseListCtrl::DrawIconItem(CBaseListRow* row, const RECT&) {
  if (row == nullptr) return;
  DrawItemBackground(row);
  if (row->m_kind == kRecordPlaceholder) {
    DrawPlaceholderItem(row);
    row->m_dirty = 0;
    return;
  }
  const int state = GetItemDrawState(row);
  DrawItemState(row, state);
  DrawItemContent(row, state);
  row->m_dirty = 0;
}

bool CBaseListCtrl::IsEditingRow(const CBaseListRow* row) const {
  if (row == nullptr || row->m_kind == kRecordPlaceholder) return false;
  CInPlaceEdit* edit = GetInPlaceEdit();
  HWND editWindow = edit->GetSafeHwnd();
  // The row the edit was opened on, wherever the drawing thread's sorts moved it since.
  return editWindow != nullptr && IsWindowVisible(editWindow) && GetParent(editWindow) == m_hWnd && m_editOpen &&
         row->m_key == m_editKey;
}

int CBaseListCtrl::GetItemDrawState(const CBaseListRow* row) const {
  if (row == nullptr) return -1;
  const bool focus = row->m_index == m_focusRow;
  int state;
  if (row->IsSelected()) {
    state = focus || row->m_hot ? 3 : 5;
  } else if (!row->m_hot) {
    state = focus && m_focused ? 0 : -1;  // the focus is always drawn
  } else if (m_groupButtonPressed) {
    state = row->IsEnabled() ? 3 : 2;
  } else {
    state = focus ? 1 : 2;
  }
  return IsEditingRow(row) ? GetEditingItemState() : state;
}

// The row's cell as the background is copied behind it: its rectangle, in the grouped
// layout together with its cell in the line.
static RECT BackgroundRectOf(const RECT& rowRect, const CBaseListRow* row, bool grouped) {
  RECT r = rowRect;
  if (grouped && !IsRectEmpty(&row->m_cellRect)) UnionRect(&r, &rowRect, &row->m_cellRect);
  return r;
}

void CBaseListCtrl::DrawItemBackground(CBaseListRow* row) {
  if (row == nullptr || m_composeDC == nullptr) return;
  const RECT r = BackgroundRectOf(RowRect(row), row, GetGroupCount() > 0);
  if (m_backgroundImage.pImage == nullptr) {
    FillColour(m_composeDC, r, m_backColor);
    return;
  }
  if (m_backgroundDC == nullptr) return;
  BitBlt(m_composeDC, r.left, r.top, r.right - r.left, r.bottom - r.top, m_backgroundDC, r.left,
         r.top + m_groupHeaderHeight, SRCCOPY);
}

void CBaseListCtrl::DrawPlaceholderItem(CBaseListRow* row) {
  if (row == nullptr || row->m_subItems.empty() || m_composeDC == nullptr) return;
  const RECT r = RowRect(row);
  if (IsRectEmpty(&r)) return;
  RECT picture{r.left, r.top, r.right, std::min<int>(r.bottom, r.top + m_iconHeight + 4)};
  if (m_placeholderImage.pImage != nullptr) {
    const int frame = row->m_hot ? (m_groupButtonPressed ? 2 : 1) : 0;
    CUIRender::DrawImageFrameDC(m_composeDC, picture, m_placeholderImage,
                                std::min(frame, std::max(0, m_placeholderImage.nFrameCount - 1)), UIDRAW_CENTER);
  }
  RECT text{r.left + 4, picture.bottom, r.right - 4, r.bottom};
  const CString& caption = row->m_subItems[0]->m_text;
  const COLORREF old = ::SetTextColor(m_composeDC, 0x808080);
  DrawTextW(m_composeDC, caption.GetString(), caption.GetLength(), &text, kLabelFormat);
  ::SetTextColor(m_composeDC, old);
}

void CBaseListCtrl::DrawItemState(CBaseListRow* row, int state) {
  if (row == nullptr || !IsShowLabels() || m_stateDC == nullptr) return;
  auto it = m_stateStripRects.find(state);
  if (it == m_stateStripRects.end()) return;
  DrawStretchedFrame(RowRect(row), it->second);
}

// Copies a state band into target: the top and bottom thirds as they are, the middle
// stretched to the height; the width is never stretched.
void CBaseListCtrl::DrawStretchedFrame(const RECT& target, const RECT& source) {
  const int width = target.right - target.left;
  const int th = target.bottom - target.top, sh = source.bottom - source.top;
  if (width <= 0 || th <= 0 || sh <= 0) return;
  if (th == sh) {
    BitBlt(m_composeDC, target.left, target.top, width, th, m_stateDC, source.left, source.top, SRCCOPY);
    return;
  }
  const int t = std::min(th / 3, sh / 2);
  BitBlt(m_composeDC, target.left, target.top, width, t, m_stateDC, source.left, source.top, SRCCOPY);
  StretchBlt(m_composeDC, target.left, target.top + t, width, th - 2 * t, m_stateDC, source.left, source.top + t,
             width, sh - 2 * t, SRCCOPY);
  BitBlt(m_composeDC, target.left, target.bottom - t, width, t, m_stateDC, source.left, source.bottom - t, SRCCOPY);
}

void CBaseListCtrl::DrawItemContent(CBaseListRow* row, int) {
  BaseSubItem* cell = row ? row->GetSubItem(0) : nullptr;
  if (cell == nullptr) return;
  const RECT r = RowRect(row);
  cell->m_rect = r;
  RECT cellRect = r, picture = r, label = r;
  SplitItemRect(row, cellRect, picture, label);
  DrawSmallPictureFrame(row, cell, picture);
  if (DrawThumbnail(row, cell, picture)) {
    DrawImageOverlays(row, cell, picture);
    DrawItemButtons(row, cell, picture);
  }
  cell->m_pictureRect = picture;
  DrawCheckedFrame(row, cell, picture);
  DrawItemLabel(row, cell, label);
}

void CBaseListCtrl::SplitItemRect(CBaseListRow* row, RECT& cell, RECT& picture, RECT& label) {
  if (IsShowLabels()) {
    const int caption = row->m_labelHeight != 0 ? row->m_labelHeight : kDefaultCaption;
    picture.bottom -= caption;
    label.top = label.bottom - caption;
  }
  // At most icon-high: the thumbnail cache holds icon-sized cells.
  picture.bottom = std::min<LONG>(picture.bottom, picture.top + m_iconHeight);
  picture.left = cell.left + ((cell.right - cell.left) - m_iconWidth) / 2;
  picture.right = picture.left + m_iconWidth;
  label.left += 2;
  label.right -= 2;
}

void CBaseListCtrl::DrawSmallPictureFrame(CBaseListRow*, BaseSubItem* cell, const RECT& picture) {
  if (cell == nullptr || cell->m_value == 0 || m_smallPictureFrame.pImage == nullptr) return;
  Gdiplus::Image* image = cell->m_image ? cell->m_image : m_defaultPicture;
  if (image == nullptr || image->GetWidth() == 0) return;
  if (image->GetWidth() < 0.6 * m_iconWidth || image->GetHeight() < 0.6 * m_iconHeight)
    CUIRender::DrawImageFrameDC(m_composeDC, picture, m_smallPictureFrame, 0, UIDRAW_STRETCH);
}

void CBaseListCtrl::DrawImageOverlays(CBaseListRow* row, BaseSubItem* cell, const RECT& picture) {
  if (row == nullptr || cell == nullptr || IsRectEmpty(&picture)) return;
  const int alpha = row->m_dimmed ? 128 : 255;
  auto draw = [&](Gdiplus::Image* image, const RECT& where, int mode) {
    if (image == nullptr) return;
    TUIImageInfo info;
    info.pImage = image;
    info.nFramesPerRow = 1;
    info.nAlpha = alpha;
    CUIRender::DrawImageFrameDC(m_composeDC, where, info, 0, mode);
  };
  draw(cell->m_overlayLeft, picture, UIDRAW_LEFTBOTTOM);
  draw(cell->m_overlayRight, picture, UIDRAW_RIGHTBOTTOM);
  auto icon = m_stateIcons.find(cell->m_state);
  if (icon == m_stateIcons.end()) return;
  const int w = picture.right - picture.left, h = picture.bottom - picture.top;
  const RECT corner{picture.left, picture.bottom - static_cast<int>(0.2 * h), picture.left + static_cast<int>(0.4 * w),
                    picture.bottom};
  draw(icon->second, corner, UIDRAW_FIT);
}

void CBaseListCtrl::DrawCheckedFrame(CBaseListRow* row, BaseSubItem* cell, const RECT& picture) {
  if (row == nullptr || cell == nullptr || !row->IsSelected() || !IsDrawCheckedFrame()) return;
  const SIZE in = ScaledFrameWidth(m_checkedFrameWidth, row, picture);
  RECT r = picture;
  InflateRect(&r, -in.cx, -in.cy);
  HBRUSH blue = CreateSolidBrush(kCheckedFrame);
  for (int i = 0; i < 3; ++i) {
    if (r.right - r.left < 2 || r.bottom - r.top < 2) break;
    FrameRect(m_composeDC, &r, blue);
    InflateRect(&r, -1, -1);
  }
  DeleteObject(blue);
  if (r.right - r.left >= 2 && r.bottom - r.top >= 2) {
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FrameRect(m_composeDC, &r, white);
    DeleteObject(white);
  }
}

void CBaseListCtrl::DrawItemLabel(CBaseListRow* row, BaseSubItem* cell, const RECT& label) {
  if (row == nullptr || cell == nullptr || !IsShowLabels()) return;
  cell->m_textRect = label;
  if (IsEditingRow(row) || cell->m_text.IsEmpty()) return;
  RECT text{label.left + 4, label.top, label.right - 4, label.bottom};
  if (!IsVistaOrLater()) OffsetRect(&text, 0, 1);
  const UINT format = m_columns.empty() ? 0 : m_columns[0].m_format;
  DrawTextW(m_composeDC, cell->m_text.GetString(), cell->m_text.GetLength(), &text, format | kLabelFormat);
}

// ---- buffers ----

void CBaseListCtrl::CreateBackgroundBuffer() {
  if (m_hWnd == nullptr) return;
  ReleaseBackgroundBuffer();
  m_screenRect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  MakeBuffer(m_hWnd, SIZE{m_screenRect.right, m_screenRect.bottom}, &m_backgroundDC, &m_backgroundBitmap,
             &m_backgroundOldBitmap);
  PaintBackgroundBuffer();
}

void CBaseListCtrl::ReleaseBackgroundBuffer() {
  FreeBuffer(&m_backgroundDC, &m_backgroundBitmap, &m_backgroundOldBitmap);
}

void CBaseListCtrl::PaintBackgroundBuffer() {
  if (m_backgroundDC == nullptr) return;
  FillColour(m_backgroundDC, m_screenRect, m_backColor);
  if (m_backgroundImage.pImage)
    CUIRender::DrawImageFrameDC(m_backgroundDC, m_screenRect, m_backgroundImage, 0, UIDRAW_TILE);
  if (m_groupBackgroundImage.pImage)
    CUIRender::DrawImageFrameDC(m_backgroundDC, RECT{0, 0, m_screenRect.right, m_groupHeaderHeight},
                                m_groupBackgroundImage, 0, UIDRAW_STYLEBOX);
}

void CBaseListCtrl::BuildStateStrip() {
  if (m_itemHeight <= 0 || m_stateOverlay.pImage == nullptr || m_hWnd == nullptr) return;
  ReleaseStateStrip();
  const int width = m_iconWidth + 26, band = m_itemHeight;
  MakeBuffer(m_hWnd, SIZE{width, band * 6}, &m_stateDC, &m_stateBitmap, &m_stateOldBitmap);
  FillColour(m_stateDC, RECT{0, 0, width, band * 6}, m_backColor);
  for (int i = 0; i < 6; ++i) {
    const RECT r{0, i * band, width, (i + 1) * band};
    m_stateStripRects[i] = r;
    CUIRender::DrawImageFrameDC(m_stateDC, r, m_stateOverlay, i, UIDRAW_STYLEBOX);
  }
  m_stateStripItemHeight = m_itemHeight;
}

void CBaseListCtrl::ReleaseStateStrip() {
  FreeBuffer(&m_stateDC, &m_stateBitmap, &m_stateOldBitmap);
  m_stateStripRects.clear();
}

// ---- skin images ----

// Stores a compared image; false when it was the one held.
bool CBaseListCtrl::StoreImage(TUIImageInfo& slot, const TUIImageInfo& image) {
  CAutoLock lock(&m_listLock);
  if (SameImage(slot, image)) return false;
  slot = image;
  return true;
}

// Both background images are painted into the background buffer (made at the first).
void CBaseListCtrl::SetBackgroundImage(const TUIImageInfo& image) {
  if (StoreImage(m_backgroundImage, image)) RepaintBackground();
}

void CBaseListCtrl::SetGroupBackgroundImage(const TUIImageInfo& image) {
  if (StoreImage(m_groupBackgroundImage, image)) RepaintBackground();
}

void CBaseListCtrl::RepaintBackground() {
  if (m_backgroundDC == nullptr) CreateBackgroundBuffer();
  else PaintBackgroundBuffer();
  MarkAllDirty();
  RequestRedraw(false, false, -1);
}

void CBaseListCtrl::SetStateOverlayImage(const TUIImageInfo& image) {
  if (!StoreImage(m_stateOverlay, image)) return;
  ReleaseStateStrip();
  BuildStateStrip();
  MarkAllDirty();
  RequestRedraw(false, false, -1);
}

void CBaseListCtrl::SetColumnHeaderImage(const TUIImageInfo& image) {
  if (!StoreImage(m_columnHeaderImage, image)) return;
  MarkAllDirty();
  RequestRedraw(false, false, -1);
}

void CBaseListCtrl::SetSortArrowImage(const TUIImageInfo& image) {
  if (!StoreImage(m_sortArrowImage, image)) return;
  MarkAllDirty();
  RequestRedraw(false, false, -1);
}

void CBaseListCtrl::SetPlaceholderImage(const TUIImageInfo& image) {
  if (!StoreImage(m_placeholderImage, image)) return;
  {
    CAutoLock lock(&m_listLock);
    if (m_placeholderRow) m_placeholderRow->m_dirty = 1;
  }
  RequestRedraw(false, false, -1);
}

void CBaseListCtrl::SetStateIcon(int state, Gdiplus::Image* image) {
  CAutoLock lock(&m_listLock);
  m_stateIcons[state] = image;
}

void CBaseListCtrl::SetDrawCheckedFrame(BOOL on) {
  {
    CAutoLock lock(&m_listLock);
    if ((m_drawCheckedFrame != FALSE) == (on != FALSE)) return;
    m_drawCheckedFrame = on ? TRUE : FALSE;
    MarkAllDirty();
  }
  RequestRedraw(true, false, -1);
}
