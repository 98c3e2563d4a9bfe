// CBaseListCtrl's thumbnail cache: pictures scaled once into icon-sized cells of an
// off-screen bitmap, so a frame copies cells instead of scaling every picture again.
#include <algorithm>

#include "lists/base_list.h"
#include "ui/render.h"

void CBaseListCtrl::CreateThumbnailCache() {
  RECT work{0, 0, 1920, 1080};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int w = std::max<int>(1, work.right - work.left), h = std::max<int>(1, work.bottom - work.top);
  // The largest multiple of the icon size that fits the screen.
  MakeThumbnailCache(SIZE{std::max(1, w / m_iconWidth) * m_iconWidth, std::max(1, h / m_iconHeight) * m_iconHeight});
}

void CBaseListCtrl::MakeThumbnailCache(SIZE size) {
  ReleaseThumbnailCache();
  if (m_hWnd == nullptr) return;
  HDC windowDC = GetDC(m_hWnd);
  m_cacheDC = CreateCompatibleDC(windowDC);
  m_cacheBitmap = CreateCompatibleBitmap(windowDC, size.cx, size.cy);
  ReleaseDC(m_hWnd, windowDC);
  m_cacheOldBitmap = SelectObject(m_cacheDC, m_cacheBitmap);
  m_thumbnailCacheRect = RECT{0, 0, size.cx, size.cy};
}

void CBaseListCtrl::ReleaseThumbnailCache() {
  ClearThumbnailCache(nullptr);
  if (m_cacheDC == nullptr) return;
  SelectObject(m_cacheDC, m_cacheOldBitmap);
  DeleteObject(m_cacheBitmap);
  DeleteDC(m_cacheDC);
  m_cacheDC = nullptr;
  m_cacheBitmap = nullptr;
  m_thumbnailCacheRect = RECT{};
}

void CBaseListCtrl::ClearThumbnailCache(CBaseListRow* row) {
  CAutoLock lock(&m_listLock);
  if (row == nullptr) {
    for (CBaseListRow* r : m_rows) r->m_cacheSlot = -1;
    m_cacheSlots.clear();
    m_cacheNextSlot = 1;
    m_defaultCached = false;
    return;
  }
  if (row->m_cacheSlot > 0) {
    auto it = m_cacheSlots.find(row->m_cacheSlot);
    if (it != m_cacheSlots.end() && it->second == row) m_cacheSlots.erase(it);
  }
  row->m_cacheSlot = -1;
}

RECT CBaseListCtrl::GetCacheCellRect(int slot) const {
  const int columns = std::max<int>(1, (m_thumbnailCacheRect.right - m_thumbnailCacheRect.left) / m_iconWidth);
  const int x = m_thumbnailCacheRect.left + (slot % columns) * m_iconWidth;
  const int y = m_thumbnailCacheRect.top + (slot / columns) * m_iconHeight;
  return RECT{x, y, x + m_iconWidth, y + m_iconHeight};
}

int CBaseListCtrl::GetCacheSlot(int row) const {
  CAutoLock lock(&m_listLock);
  const CBaseListRow* r = GetItem(row);
  return r ? r->m_cacheSlot : -1;
}

void CBaseListCtrl::SetDefaultPicture(Gdiplus::Image* image) {
  CAutoLock lock(&m_listLock);
  m_defaultPicture = image;
  m_defaultCached = false;
}

void CBaseListCtrl::CacheThumbnail(CBaseListRow* row, Gdiplus::Image* image, bool isDefault) {
  if (row == nullptr || image == nullptr || m_cacheDC == nullptr) return;
  CAutoLock lock(&m_listLock);
  const int capacity = ((m_thumbnailCacheRect.right - m_thumbnailCacheRect.left) / m_iconWidth) *
                       ((m_thumbnailCacheRect.bottom - m_thumbnailCacheRect.top) / m_iconHeight);
  if (capacity < 2) return;  // no room beside the default picture's cell
  if (m_cacheNextSlot > capacity - 1) m_cacheNextSlot = 1;  // reused from the start
  int slot;
  if (isDefault) {
    row->m_cacheSlot = 0;
    if (m_defaultCached) return;
    slot = 0;
  } else {
    slot = m_cacheNextSlot;
    auto owner = m_cacheSlots.find(slot);
    if (owner != m_cacheSlots.end()) {
      owner->second->m_cacheSlot = -1;  // evicted: cached again when drawn next
      m_cacheSlots.erase(owner);
    }
  }
  const RECT cell = GetCacheCellRect(slot);
  ClearCacheCell(cell);
  if (!isDefault) {
    DrawCacheCell(row, image, cell);
    m_cacheSlots[slot] = row;
    row->m_cacheSlot = slot;
    ++m_cacheNextSlot;
    return;
  }
  const RECT fit = FitImageRect(cell, static_cast<int>(image->GetWidth()), static_cast<int>(image->GetHeight()));
  DrawImageInCache(image, cell, fit);
  m_defaultCached = true;
  m_defaultCachedSize = SIZE{fit.right - fit.left, fit.bottom - fit.top};
}

void CBaseListCtrl::DrawCacheCell(CBaseListRow* row, Gdiplus::Image* image, const RECT& cell) {
  DrawImageInCache(image, cell, FitImageRect(cell, row->m_imageWidth, row->m_imageHeight));
}

void CBaseListCtrl::DrawImageInCache(Gdiplus::Image* image, const RECT& cell, const RECT& fit) {
  Gdiplus::Graphics graphics(m_cacheDC);
  graphics.DrawImage(image, static_cast<INT>(cell.left), static_cast<INT>(cell.top), static_cast<INT>(fit.right - fit.left),
                     static_cast<INT>(fit.bottom - fit.top));
}

void CBaseListCtrl::ClearCacheCell(const RECT& cell) {
  if (m_backgroundImage.pImage != nullptr && m_backgroundDC != nullptr) {
    BitBlt(m_cacheDC, cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top, m_backgroundDC, cell.left,
           m_groupHeaderHeight, SRCCOPY);
  } else {
    HBRUSH brush = CreateSolidBrush(m_backColor);
    FillRect(m_cacheDC, &cell, brush);
    DeleteObject(brush);
  }
}

bool CBaseListCtrl::DrawThumbnail(CBaseListRow* row, BaseSubItem* cell, RECT& picture) {
  if (row == nullptr || cell == nullptr) return false;
  Gdiplus::Image* image = cell->m_image;
  const bool isDefault = image == nullptr;
  if (isDefault) image = m_defaultPicture;
  if (image == nullptr) return false;
  if (row->m_cacheSlot == -1) CacheThumbnail(row, image, isDefault);
  picture = FitImageRect(picture, row->m_imageWidth, row->m_imageHeight);
  if (row->m_dimmed) {
    // Drawn directly, at half opacity.
    TUIImageInfo faded;
    faded.pImage = image;
    faded.nFramesPerRow = 1;
    faded.nAlpha = 128;
    return CUIRender::DrawImageFrameDC(m_composeDC, picture, faded, 0, UIDRAW_FIT);
  }
  if (m_cacheDC == nullptr || row->m_cacheSlot == -1) {
    // A picture the cache cannot hold is scaled here.
    Gdiplus::Graphics graphics(m_composeDC);
    graphics.DrawImage(image, static_cast<INT>(picture.left), static_cast<INT>(picture.top),
                       static_cast<INT>(picture.right - picture.left), static_cast<INT>(picture.bottom - picture.top));
    return true;
  }
  if (isDefault && row->m_cacheSlot < 1) {
    picture = FitImageRect(picture, m_defaultCachedSize.cx, m_defaultCachedSize.cy);
    const RECT source = GetCacheCellRect(0);
    const int old = SetStretchBltMode(m_composeDC, HALFTONE);
    StretchBlt(m_composeDC, picture.left, picture.top, picture.right - picture.left, picture.bottom - picture.top,
               m_cacheDC, source.left, source.top, m_defaultCachedSize.cx, m_defaultCachedSize.cy, SRCCOPY);
    SetStretchBltMode(m_composeDC, old);
  } else {
    const RECT source = GetCacheCellRect(row->m_cacheSlot);
    BitBlt(m_composeDC, picture.left, picture.top, picture.right - picture.left, picture.bottom - picture.top,
           m_cacheDC, source.left, source.top, SRCCOPY);
  }
  return true;
}
