#include "ui/dialog_layout.h"

#include <algorithm>
#include <cwchar>
#include <memory>

#include "ui/paint_manager.h"
#include "ui/render.h"

namespace {

// Horizontal and vertical anchor moves; 'dl'/'dr' are the moves of the left/top and
// right/bottom edges, 'centre' the move of the middle.
struct EdgeMove {
  int start;
  int end;
};

EdgeMove HorizontalMove(UINT mode, const RECT& area, const RECT& design, bool xLikeRight) {
  const int dl = area.left - design.left, dr = area.right - design.right;
  if ((mode & UIANCHOR_LEFT) && (mode & UIANCHOR_RIGHT)) return {dl, dr};
  if (mode & UIANCHOR_LEFT) return {dl, dl};
  if (mode & UIANCHOR_HCENTER) {
    const int c = (area.left + area.right - design.left - design.right) / 2;
    return {c, c};
  }
  if (mode & UIANCHOR_RIGHT) return {dr, dr};
  if ((mode & UIANCHOR_X) && xLikeRight) return {dr, dr};
  return {0, 0};
}

EdgeMove VerticalMove(UINT mode, const RECT& area, const RECT& design) {
  const int dt = area.top - design.top, db = area.bottom - design.bottom;
  if ((mode & UIANCHOR_TOP) && (mode & UIANCHOR_BOTTOM)) return {dt, db};
  if (mode & UIANCHOR_TOP) return {dt, dt};
  if (mode & UIANCHOR_VCENTER) {
    const int c = (area.top + area.bottom - design.top - design.bottom) / 2;
    return {c, c};
  }
  if (mode & UIANCHOR_BOTTOM) return {db, db};
  return {0, 0};
}

}  // namespace

CUIDialogLayout::CUIDialogLayout() = default;

CUIDialogLayout::~CUIDialogLayout() { DropCache(); }

LPCWSTR CUIDialogLayout::GetClass() const { return L"DialogLayoutUI"; }

LPVOID CUIDialogLayout::GetInterface(LPCWSTR name) {
  if (name != nullptr && wcscmp(name, L"DialogLayout") == 0) return this;
  return CUIContainer::GetInterface(name);
}

RECT CUIDialogLayout::Anchor(const RECT& design, UINT mode, const RECT& area, const RECT& designArea,
                             bool xLikeRight) {
  const EdgeMove h = HorizontalMove(mode, area, designArea, xLikeRight);
  const EdgeMove v = VerticalMove(mode, area, designArea);
  return RECT{design.left + h.start, design.top + v.start, design.right + h.end, design.bottom + v.end};
}

void CUIDialogLayout::FixDesignArea(const RECT& rc) {
  m_rcDesign = rc;
  m_bAreaPending = false;
}

RECT CUIDialogLayout::GetDesignArea() const { return m_bAreaPending ? m_rcItem : m_rcDesign; }

void CUIDialogLayout::SetPos(RECT rc) {
  if (m_bAreaPending) FixDesignArea(rc);
  CUIControl::SetPos(rc);
  for (const auto& e : m_stretch) {
    // Controls moved by the x bit follow the right edge, as they were placed in code.
    e.control->SetPos(Anchor(e.design, e.mode, rc, m_rcDesign, true));
  }
  RebuildBackground();
}

SIZE CUIDialogLayout::EstimateSize(SIZE) {
  if (m_bAreaPending) {
    // Asked before the first placement: the children's bounding box is the design
    // area, and every child not yet registered keeps its place relative to the
    // layout's left and top edges. The rectangles stay in their own coordinates, so
    // the next SetPos moves them only by the difference from that box.
    RECT box{9999, 9999, 0, 0};
    for (int i = 0; i < m_items.GetSize(); ++i) {
      const RECT r = m_items.GetAt(i)->GetPos();
      box.left = std::min(box.left, r.left);
      box.top = std::min(box.top, r.top);
      box.right = std::max(box.right, r.right);
      box.bottom = std::max(box.bottom, r.bottom);
    }
    if (m_items.GetSize() == 0) box = RECT{0, 0, 0, 0};
    for (int i = 0; i < m_items.GetSize(); ++i)
      if (GetStretchMode(m_items.GetAt(i)) < 0) SetStretch(m_items.GetAt(i), UIANCHOR_LEFT);
    FixDesignArea(box);
  }
  return SIZE{m_rcDesign.right - m_rcDesign.left, m_rcDesign.bottom - m_rcDesign.top};
}

int CUIDialogLayout::GetStretchMode(CUIControl* control) const {
  for (const auto& e : m_stretch)
    if (e.control == control) return static_cast<int>(e.mode);
  return -1;
}

void CUIDialogLayout::SetStretch(CUIControl* control, UINT mode) {
  // The layout places its children; registering itself would make every placement
  // place the layout again without end.
  if (control == nullptr || control == this) return;
  bool found = false;
  const RECT area = GetDesignArea();
  for (auto& e : m_stretch) {
    if (e.control != control) continue;
    found = true;
    e.mode = mode;
    // Back from where the control is now to where it would be in the design area.
    const RECT now = control->GetPos();
    if ((mode & UIANCHOR_X) && !(mode & (UIANCHOR_LEFT | UIANCHOR_RIGHT | UIANCHOR_HCENTER))) {
      e.design = now;
    } else {
      e.design = Anchor(now, mode, area, m_rcItem, false);
    }
  }
  if (!found) m_stretch.push_back(StretchEntry{control, mode, control->GetPos()});
}

void CUIDialogLayout::RemoveStretch(CUIControl* control) {
  auto it = std::find_if(m_stretch.begin(), m_stretch.end(), [&](const StretchEntry& e) { return e.control == control; });
  if (it != m_stretch.end()) m_stretch.erase(it);
}

void CUIDialogLayout::AddBkImage(Gdiplus::Image* image, const RECT& source, const RECT& draw, UINT referPosMode,
                                 UINT drawMode, const RECT& styleBox) {
  TUIBkImageInfo info;
  info.pImage = image;
  info.rcSource = source;
  info.rcDraw = draw;
  info.uReferPosMode = referPosMode;
  info.uDrawMode = drawMode;
  info.rcStyleBox = styleBox;
  m_bkImages.push_back(info);
  m_bkFillsLayout.push_back(false);
}

void CUIDialogLayout::ClearBkImages() {
  m_bkImages.clear();
  m_bkFillsLayout.clear();
  DropCache();
  if (m_pManager != nullptr) m_pManager->Invalidate();
  Invalidate();
}

void CUIDialogLayout::DropCache() {
  if (m_hdcCache != nullptr) {
    ::SelectObject(m_hdcCache, m_hbmOld);
    ::DeleteDC(m_hdcCache);
  }
  if (m_hbmCache != nullptr) ::DeleteObject(m_hbmCache);
  m_hdcCache = nullptr;
  m_hbmCache = nullptr;
  m_hbmOld = nullptr;
}

void CUIDialogLayout::RebuildBackground() {
  if (m_pManager == nullptr || m_pManager->GetPaintWindow() == nullptr) return;
  DropCache();
  const int w = m_rcItem.right - m_rcItem.left, h = m_rcItem.bottom - m_rcItem.top;
  if (w <= 0 || h <= 0) return;
  HDC windowDc = m_pManager->GetPaintDC();
  m_hdcCache = ::CreateCompatibleDC(windowDc);
  m_hbmCache = CUIRender::CreateARGB32Bitmap(windowDc, w, h);
  if (m_hdcCache == nullptr || m_hbmCache == nullptr) {
    DropCache();
    return;
  }
  m_hbmOld = ::SelectObject(m_hdcCache, m_hbmCache);
  const RECT whole{0, 0, w, h};
  if (!m_pManager->IsLayeredTransparent(true)) {
    HBRUSH brush = ::CreateSolidBrush(m_clrBk);
    ::FillRect(m_hdcCache, &whole, brush);
    ::DeleteObject(brush);
  } else if (m_nBkAlpha > 0) {
    Gdiplus::Graphics g(m_hdcCache);
    Gdiplus::SolidBrush brush(Gdiplus::Color(static_cast<BYTE>(std::min(m_nBkAlpha, 255)), GetRValue(m_clrBk),
                                             GetGValue(m_clrBk), GetBValue(m_clrBk)));
    g.FillRectangle(&brush, 0, 0, w, h);
  }
  DrawBkPictures(m_hdcCache);
}

void CUIDialogLayout::DrawBkPictures(HDC dc) const {
  Gdiplus::Graphics g(dc);
  g.SetCompositingMode(Gdiplus::CompositingModeSourceOver);
  g.SetCompositingQuality(Gdiplus::CompositingQualityHighSpeed);
  g.SetSmoothingMode(Gdiplus::SmoothingModeNone);
  g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
  g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
  for (size_t i = 0; i < m_bkImages.size(); ++i) {
    const TUIBkImageInfo& bk = m_bkImages[i];
    if (bk.pImage == nullptr) continue;
    RECT dest = i < m_bkFillsLayout.size() && m_bkFillsLayout[i]
                    ? m_rcItem
                    : Anchor(bk.rcDraw, bk.uReferPosMode, m_rcItem, GetDesignArea(), true);
    ::OffsetRect(&dest, -m_rcItem.left, -m_rcItem.top);
    RECT src = bk.rcSource;
    if (::IsRectEmpty(&src))
      src = RECT{0, 0, static_cast<LONG>(bk.pImage->GetWidth()), static_cast<LONG>(bk.pImage->GetHeight())};
    const int sw = src.right - src.left, sh = src.bottom - src.top;
    if (sw <= 0 || sh <= 0) continue;
    if (bk.uDrawMode & UIBKDRAW_STYLEBOX) {
      CUIRender::DrawImageStyleBox(g, dest, src, bk.pImage, (bk.uDrawMode & UIBKDRAW_TILE) != 0, bk.rcStyleBox.left,
                                   bk.rcStyleBox.top, bk.rcStyleBox.right, bk.rcStyleBox.bottom);
    } else if ((bk.uDrawMode & UIBKDRAW_TILE) && !(bk.uDrawMode & UIBKDRAW_STRETCH)) {
      for (int y = dest.top; y < dest.bottom; y += sh)
        for (int x = dest.left; x < dest.right; x += sw) {
          const int cw = std::min(sw, static_cast<int>(dest.right - x)), ch = std::min(sh, static_cast<int>(dest.bottom - y));
          g.DrawImage(bk.pImage, Gdiplus::Rect(x, y, cw, ch), src.left, src.top, cw, ch, Gdiplus::UnitPixel);
        }
    } else {
      g.DrawImage(bk.pImage, Gdiplus::Rect(dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top),
                  src.left, src.top, sw, sh, Gdiplus::UnitPixel);
    }
  }
}

void CUIDialogLayout::DoPaint(HDC dc, const RECT& paint) {
  RECT tmp;
  if (!::IntersectRect(&tmp, &paint, &m_rcItem)) return;
  TUIRenderClip clip;
  CUIRender::GenerateClip(dc, paint, clip, RGN_AND);
  if (m_hdcCache == nullptr) RebuildBackground();
  if (m_hdcCache != nullptr)
    ::BitBlt(dc, tmp.left, tmp.top, tmp.right - tmp.left, tmp.bottom - tmp.top, m_hdcCache, tmp.left - m_rcItem.left,
             tmp.top - m_rcItem.top, SRCCOPY);
  CUIContainer::DoPaint(dc, paint);
  CUIRender::ClearClip(clip);
}

bool CUIDialogLayout::SetImageAttribute(LPCWSTR property, const TUIImageInfo& image) {
  if (property != nullptr && wcscasecmp(property, L"shadow") == 0) m_shadow = image;
  else CUIContainer::SetImageAttribute(property, image);
  return false;
}

bool CUIDialogLayout::SetColorAttribute(LPCWSTR property, const tagTUIColorInfo& color) {
  if (property != nullptr && wcscasecmp(property, L"bkcolor") == 0) {
    m_clrBk = color.crColor;
    m_nBkAlpha = color.nAlpha;
    RebuildBackground();
    Invalidate();
  }
  return false;
}

bool CUIDialogLayout::SetBkImageAttribute(LPCWSTR property, const TUIBkImageInfo& image) {
  if (property == nullptr) return false;
  const bool bk = wcscasecmp(property, L"bkimage") == 0;
  const bool mask = wcscasecmp(property, L"maskrgn") == 0 || wcscasecmp(property, L"shadow") == 0;
  if (!bk && !mask) return false;
  TUIBkImageInfo info = image;
  const bool fills = ::IsRectEmpty(&info.rcDraw) != FALSE;
  if (fills) info.rcDraw = RECT{0, 0, m_rcItem.right - m_rcItem.left, m_rcItem.bottom - m_rcItem.top};
  if (bk) {
    m_bkImages.push_back(info);
    m_bkFillsLayout.push_back(fills);
  } else {
    m_mask = info;
    m_bHasMask = true;
  }
  return false;
}

HRGN CUIDialogLayout::GetMaskRegion() {
  if (!m_bHasMask || m_mask.pImage == nullptr || m_mask.pImage->GetLastStatus() != Gdiplus::Ok) return nullptr;
  const int w = m_mask.rcDraw.right - m_mask.rcDraw.left, h = m_mask.rcDraw.bottom - m_mask.rcDraw.top;
  if (w <= 0 || h <= 0) return nullptr;
  const int iw = static_cast<int>(m_mask.pImage->GetWidth()), ih = static_cast<int>(m_mask.pImage->GetHeight());
  Gdiplus::Bitmap* pixels = nullptr;
  std::unique_ptr<Gdiplus::Bitmap> drawn;
  if (w == iw && h == ih) {
    pixels = dynamic_cast<Gdiplus::Bitmap*>(m_mask.pImage);
    if (pixels == nullptr) return nullptr;
  } else {
    drawn = std::make_unique<Gdiplus::Bitmap>(w, h, Gdiplus::PixelFormat24bppRGB);
    {
      Gdiplus::Graphics g(drawn.get());
      g.Clear(Gdiplus::Color(255, 0, 0, 0));
      RECT src = m_mask.rcSource;
      if (::IsRectEmpty(&src)) src = RECT{0, 0, iw, ih};
      CUIRender::DrawImageStyleBox(g, RECT{0, 0, w, h}, src, m_mask.pImage, false, m_mask.rcStyleBox.left,
                                   m_mask.rcStyleBox.top, m_mask.rcStyleBox.right, m_mask.rcStyleBox.bottom);
    }
    pixels = drawn.get();
  }
  HRGN region = ::CreateRectRgn(0, 0, w, h);
  auto blank = [&](int x, int y) {
    Gdiplus::Color c;
    if (pixels->GetPixel(x, y, &c) != Gdiplus::Ok) return true;
    return c.GetR() == 0 && c.GetG() == 0 && c.GetB() == 0;
  };
  for (int y = 0; y < h; ++y) {
    int x = 0;
    while (x < w) {
      if (!blank(x, y)) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < w && blank(x, y)) ++x;
      HRGN run = ::CreateRectRgn(start, y, x, y + 1);
      ::CombineRgn(region, region, run, RGN_DIFF);
      ::DeleteObject(run);
    }
  }
  return region;
}
