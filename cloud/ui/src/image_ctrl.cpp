#include "ui/image_ctrl.h"

#include <algorithm>

#include "ui/render.h"

namespace {

// A picture that failed to load reports a status; reading it clears it.
bool IsUsable(Gdiplus::Image* image) { return image != nullptr && image->GetLastStatus() == Gdiplus::Ok; }

}  // namespace

CUIImage::~CUIImage() { KillTimer(kTimer); }

void CUIImage::SetImage(Gdiplus::Image* image) {
  m_pImage = image;
  m_rcImage = RECT{0, 0, 0, 0};
  if (image != nullptr) {
    const int w = static_cast<int>(image->GetWidth()), h = static_cast<int>(image->GetHeight());
    const int W = m_rcItem.right - m_rcItem.left, H = m_rcItem.bottom - m_rcItem.top;
    int cx = w, cy = h;
    if ((w > W || h > H) && h > 0) {
      const double a = static_cast<double>(w) / h;
      if (W > a * H) {
        cx = static_cast<int>(a * H);
        cy = H;
      } else {
        cx = W;
        cy = static_cast<int>(W / a);
      }
    }
    // An axis where the centred picture would start before the control's edge
    // takes the control's full extent.
    int left = m_rcItem.left + (W - cx) / 2, top = m_rcItem.top + (H - cy) / 2;
    int right = left + cx, bottom = top + cy;
    if (left < m_rcItem.left) {
      left = m_rcItem.left;
      right = m_rcItem.right;
    }
    if (top < m_rcItem.top) {
      top = m_rcItem.top;
      bottom = m_rcItem.bottom;
    }
    m_rcImage = RECT{left, top, right, bottom};
  }
  Invalidate();
}

void CUIImage::Play(int interval) {
  m_nInterval = interval > 0 ? interval : 40;
  KillTimer(kTimer);
  SetTimer(kTimer, static_cast<UINT>(m_nInterval));
  Invalidate();
}

void CUIImage::DoEvent(TEventUI& event) {
  if (event.Type == EventTimer && IsVisible() && IsEnabled()) {
    KillTimer(kTimer);
    Invalidate();
  }
}

bool CUIImage::SetImageAttribute(LPCWSTR property, const TUIImageInfo& image) {
  if (property != nullptr && wcscasecmp(property, L"image") == 0) SetImage(image.pImage);
  return false;
}

void CUIImage::DoPaint(HDC dc, const RECT& paint) {
  RECT tmp;
  if (m_pImage == nullptr || !::IntersectRect(&tmp, &paint, &m_rcItem)) return;
  Gdiplus::Graphics g(dc);
  g.SetClip(Gdiplus::Rect(m_rcItem.left, m_rcItem.top, m_rcItem.right - m_rcItem.left, m_rcItem.bottom - m_rcItem.top));
  g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
  g.DrawImage(m_pImage, Gdiplus::Rect(m_rcImage.left, m_rcImage.top, m_rcImage.right - m_rcImage.left,
                                      m_rcImage.bottom - m_rcImage.top),
              0, 0, static_cast<INT>(m_pImage->GetWidth()), static_cast<INT>(m_pImage->GetHeight()), Gdiplus::UnitPixel);
}

// ---- photo set ----

CUIPhotoSet::~CUIPhotoSet() { delete m_pBuffer; }

void CUIPhotoSet::SetAttribute(LPCWSTR name, LPCWSTR value) {
  if (wcscmp(name, L"offset") == 0) {
    const SIZE s = ParseSize(value);
    m_offset = POINT{s.cx, s.cy};
    Invalidate();
  } else if (wcscmp(name, L"size") == 0) {
    m_size = ParseSize(value);
    Invalidate();
  } else if (wcscmp(name, L"maxcount") == 0) {
    m_nMaxCount = static_cast<int>(wcstol(value, nullptr, 10));
  } else {
    CUIControl::SetAttribute(name, value);
  }
}

bool CUIPhotoSet::SetImageAttribute(LPCWSTR property, const TUIImageInfo& image) {
  if (property != nullptr && wcscasecmp(property, L"image") == 0) AddPhoto(image);
  return false;
}

void CUIPhotoSet::AddPhoto(const TUIImageInfo& image) {
  if (static_cast<int>(m_photos.size()) >= m_nMaxCount) return;
  m_photos.push_back(image);
  Invalidate();
}

void CUIPhotoSet::Clear() {
  m_photos.clear();
  delete m_pBuffer;
  m_pBuffer = nullptr;
  Invalidate();
}

RECT CUIPhotoSet::GetPhotoRect(int i) const {
  if (i < 0 || i >= static_cast<int>(m_photos.size()) || i >= m_nMaxCount) return RECT{0, 0, 0, 0};
  if (!IsUsable(m_photos[static_cast<size_t>(i)].pImage)) return RECT{0, 0, 0, 0};
  const int m = m_nMaxCount;
  return RECT{i * m_offset.x, i * m_offset.y, m_size.cx - (m - 1 - i) * m_offset.x,
              m_size.cy - (m - 1 - i) * m_offset.y};
}

void CUIPhotoSet::DoPaint(HDC dc, const RECT& paint) {
  RECT tmp;
  if (!::IntersectRect(&tmp, &paint, &m_rcItem)) return;
  const int w = m_rcItem.right - m_rcItem.left, h = m_rcItem.bottom - m_rcItem.top;
  if (w <= 0 || h <= 0) return;
  if (m_pBuffer == nullptr) m_pBuffer = new Gdiplus::Bitmap(w, h);
  Gdiplus::Graphics g(m_pBuffer);
  g.Clear(Gdiplus::Color(0, 0, 0, 0));
  const int last = std::min(m_nMaxCount, static_cast<int>(m_photos.size())) - 1;
  for (int i = last; i >= 0; --i) {
    const RECT rc = GetPhotoRect(i);
    if (rc.right <= rc.left || rc.bottom <= rc.top) continue;
    CUIRender::DrawImageFrame(g, rc, m_photos[static_cast<size_t>(i)], 0, UIDRAW_SQUARE);
  }
  TUIImageInfo buffer;
  buffer.pImage = m_pBuffer;
  CUIRender::DrawImageFrameDC(dc, m_rcItem, buffer, 0, UIDRAW_LEFTTOP);
}
