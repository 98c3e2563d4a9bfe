/*
 * Draws a progress bar from a two-state image strip, with either a text or a fading icon on top,
 * and a second kind of bar that places the strip below two lines of text. Setters and skin
 * attributes change the stored state and mostly ask for a repaint; DoPaint then reads that state
 * and leaves the drawing to CUIRender. Setting the strip also prepares a copy already scaled to
 * the bar, so painting need not stretch it again. Mouse and timer events drive the icon's opacity.
 */
#include "ui/progress_bar.h"

#include <algorithm>
#include <cwchar>
#include <memory>
#include <new>

#include "ui/paint_manager.h"
#include "ui/render.h"

namespace {
bool IsZero(const RECT& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }
bool IsTextFormatName(LPCWSTR name) {
  return wcscmp(name, L"align") == 0 || wcscmp(name, L"singleline") == 0 || wcscmp(name, L"pathellipse") == 0 ||
         wcscmp(name, L"endellipse") == 0;
}
}  // namespace

CUIProgressBar::CUIProgressBar() = default;

// Only the scaled copy belongs to the bar and is freed here; the bitmap behind m_foreImage is left
// to whoever supplied it.
CUIProgressBar::~CUIProgressBar() { delete m_foreCache.pImage; }

void CUIProgressBar::SetText(LPCWSTR text) {
  m_sText = text;
  const int amp = m_sText.Find(L'&');
  // The character after the first "&" becomes the shortcut, so "&Save" gives S. An "&" at the very
  // end has nothing after it and sets none.
  if (amp >= 0 && amp + 1 < m_sText.GetLength()) SetShortcut(m_sText.GetAt(amp + 1));
  Invalidate();
}

void CUIProgressBar::SetValue(UINT value) {
  m_uValue = value < m_uMin ? m_uMin : value > m_uMax ? m_uMax : value;
  Invalidate();
}

void CUIProgressBar::SetRange(UINT minimum, UINT maximum, bool repaint) {
  m_uMin = minimum;
  m_uMax = maximum;
  if (repaint) Invalidate();
}

void CUIProgressBar::SetForeImage(const TUIImageInfo& image) {
  m_foreImage = image;
  RebuildForeCache();
  Invalidate();
}

void CUIProgressBar::SetIconImage(const TUIImageInfo& image) {
  m_iconImage = image;
  Invalidate();
}

void CUIProgressBar::SetTextStyle(const TUIFontInfo& style) {
  m_textStyle = style;
  Invalidate();
}

int CUIProgressBar::GetProgressLength() const {
  const int width = m_rcItem.right - m_rcItem.left;
  // Tested before the division: both limits are unsigned, so a maximum below the minimum would
  // wrap to a huge range, and equal limits would divide by zero.
  if (m_uMax <= m_uMin || width <= 0) return 0;
  const double exact = static_cast<double>(m_uValue) / static_cast<double>(m_uMax - m_uMin) * width + 0.5;
  int length = exact >= width ? width : static_cast<int>(exact);
  if (length > 0 && m_bMinimumFill)
    length = std::max(length, static_cast<int>(m_foreImage.rcStyleBox.left + m_foreImage.rcStyleBox.right));
  return length;
}

void CUIProgressBar::SetShowIconHot(bool show, bool reset, bool animate) {
  m_bIconHot = true;
  if (!animate) {
    m_nIconAlpha = show ? 255 : 0;
    m_nIconAlphaStep = 5;
    return;
  }
  // The timer handler adds the step on each tick. A reset fade-in runs 0, 50, 100, 150, 200, 250,
  // 255; the tick after that changes nothing, and this is what stops the timer.
  if (show) {
    if (reset) m_nIconAlpha = 0;
    m_nIconAlphaStep = 50;
  } else {
    if (reset) m_nIconAlpha = 255;
    m_nIconAlphaStep = -50;
  }
  NeedUpdate(true);
  SetTimer(kFadeTimer, kFadeInterval);
  Invalidate();
}

void CUIProgressBar::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case EventMouseEnter:
      m_uBarState |= UISTATE_HOT;
      NeedUpdate(true);
      Invalidate();
      if (m_bIconHot) {
        // Full opacity with a positive step also ends a fade-out in progress: the next tick clamps
        // 260 back to 255, sees no change and kills the timer.
        m_nIconAlpha = 255;
        m_nIconAlphaStep = 5;
      }
      break;
    case EventMouseLeave:
      m_uBarState &= ~UISTATE_HOT;
      NeedUpdate(true);
      Invalidate();
      break;
    case EventDoubleClick:
      if (Activate() && m_pManager != nullptr) m_pManager->SendNotify(this, NotifyDoubleClick);
      break;
    case EventContextMenu:
      if (Activate() && m_pManager != nullptr) m_pManager->SendNotify(this, NotifyContextMenu);
      break;
    case EventTimer: {
      const int alpha = std::clamp(m_nIconAlpha + m_nIconAlphaStep, 0, 255);
      if (alpha != m_nIconAlpha) {
        m_nIconAlpha = alpha;
        NeedUpdate(true);
        Invalidate();
      } else {
        KillTimer(kFadeTimer);
      }
      break;
    }
    default:
      break;
  }
}

void CUIProgressBar::SetAttribute(LPCWSTR name, LPCWSTR value) {
  if (name == nullptr) return;
  if (value == nullptr) value = L"";
  if (IsTextFormatName(name)) {
    ParseTextStyle(name, value, m_uTextFormat);
  } else if (wcscmp(name, L"recttext") == 0) {
    m_rcText = ParseRect(value);
  } else if (wcscmp(name, L"recticon") == 0) {
    m_rcIcon = ParseRect(value);
  } else if (wcscmp(name, L"width") == 0) {
    m_nWidth = static_cast<int>(wcstol(value, nullptr, 10));
    UpdateLayout();
  } else if (wcscmp(name, L"progresspos") == 0) {
    // SetValue clamps to the range held at this moment, so in a skin the range attribute has to
    // come before progresspos for the position to be judged by it.
    SetValue(static_cast<UINT>(wcstoul(value, nullptr, 10)));
  } else if (wcscmp(name, L"showiconhot") == 0) {
    m_nIconAlpha = wcscmp(value, L"true") == 0 ? 255 : 0;
    m_nIconAlphaStep = 5;
    m_bIconHot = true;
  } else if (wcscmp(name, L"range") == 0) {
    const SIZE r = ParseSize(value);
    SetRange(static_cast<UINT>(r.cx), static_cast<UINT>(r.cy), true);
  } else {
    CUIControl::SetAttribute(name, value);
  }
}

LPCWSTR CUIProgressBar::GetClass() const { return L"ProgressBarUI"; }

SIZE CUIProgressBar::EstimateSize(SIZE) {
  const int font = m_pManager != nullptr ? m_pManager->GetThemeFontInfo(1).tmHeight : 12;
  return SIZE{m_nWidth, font + 4};
}

bool CUIProgressBar::SetFontAttribute(LPCWSTR property, const TUIFontInfo& style) {
  if (property != nullptr && wcscmp(property, L"font") == 0) m_textStyle = style;
  return false;
}

bool CUIProgressBar::SetImageAttribute(LPCWSTR property, const TUIImageInfo& image) {
  if (property == nullptr) return false;
  if (wcscmp(property, L"progress") == 0) SetForeImage(image);
  else if (wcscmp(property, L"icon") == 0) SetIconImage(image);
  Invalidate();
  return false;
}

RECT CUIProgressBar::Relative(const RECT& rect, const RECT& bar) {
  // An all-zero rectangle means "not set" and stands for the whole bar. Otherwise the offsets
  // count from the bar's top left corner: left 5 in a bar starting at 100 gives 105.
  if (IsZero(rect)) return bar;
  return RECT{bar.left + rect.left, bar.top + rect.top, bar.left + rect.right, bar.top + rect.bottom};
}

RECT CUIProgressBar::GetTextArea() const { return Relative(m_rcText, m_rcItem); }

void CUIProgressBar::DrawBar(HDC dc, const RECT& rc) {
  // The scaled copy is preferred; without one, because the sizes already matched or no bitmap
  // could be made, the original strip is drawn and stretched as needed.
  const TUIImageInfo& strip = m_foreCache.pImage != nullptr ? m_foreCache : m_foreImage;
  CUIRender::DrawImageProgress(dc, rc, strip, static_cast<int>(m_uValue), static_cast<int>(m_uMax),
                               static_cast<int>(m_uMin), m_bMinimumFill);
}

void CUIProgressBar::DoPaint(HDC dc, const RECT&) {
  DrawBar(dc, m_rcItem);
  if (!m_sText.IsEmpty()) {
    RECT text = GetTextArea();
    CUIRender::DrawStyledText(dc, text, m_sText.GetData(), m_textStyle, m_uTextFormat | DT_SINGLELINE, false,
                              m_pManager);
  } else if (m_nIconAlpha >= 1 && m_iconImage.pImage != nullptr) {
    TUIImageInfo icon = m_iconImage;
    icon.nAlpha = m_nIconAlpha;
    CUIRender::DrawImageFrameDC(dc, Relative(m_rcIcon, m_rcItem), icon, 0, UIDRAW_CENTER);
  }
}

void CUIProgressBar::RebuildForeCache() {
  if (m_foreImage.pImage == nullptr) return;
  delete m_foreCache.pImage;
  m_foreCache = TUIImageInfo{};
  const int iw = static_cast<int>(m_foreImage.pImage->GetWidth()), ih = static_cast<int>(m_foreImage.pImage->GetHeight());
  const int frames = std::max(1, m_foreImage.nFrameCount);
  SIZE frame{0, 0};
  // Up to four frames are taken as one row, more as rows of four. Six frames in a 200x60 image
  // give (6 + 3) / 4 = 2 rows and frames of 50x30.
  if (frames < 5) {
    frame = SIZE{iw / frames, ih};
  } else {
    const int rows = (frames + 3) / 4;
    frame = SIZE{iw / 4, ih / rows};
  }
  const int w = m_rcItem.right - m_rcItem.left, h = m_rcItem.bottom - m_rcItem.top;
  if ((w == frame.cx && h == frame.cy) || w <= 0 || h <= 0) return;
  std::unique_ptr<Gdiplus::Bitmap> bitmap(new (std::nothrow) Gdiplus::Bitmap(2 * w, h, Gdiplus::PixelFormat32bppARGB));
  if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok) return;
  {
    // The inner scope ends the Graphics before the bitmap is handed on. Frame 0 fills the left
    // half and frame 1 the right, each stretched to the bar's size with its edges kept.
    Gdiplus::Graphics g(bitmap.get());
    CUIRender::DrawImageFrame(g, RECT{0, 0, w, h}, m_foreImage, 0, UIDRAW_STYLEBOX);
    CUIRender::DrawImageFrame(g, RECT{w, 0, 2 * w, h}, m_foreImage, 1, UIDRAW_STYLEBOX);
  }
  // The copy takes over the strip's edges and opacity, then has its image and frame layout
  // replaced, so drawing code can treat it just like the original.
  m_foreCache = m_foreImage;
  m_foreCache.pImage = bitmap.release();
  m_foreCache.rcSource = RECT{0, 0, 2 * w, h};
  m_foreCache.nFrameCount = 2;
  m_foreCache.nFramesPerRow = 2;
}

// ---- extended bar ------------------------------------------------------------------------

void CUIProgressBarEx::SetAttribute(LPCWSTR name, LPCWSTR value) {
  if (name == nullptr) return;
  if (value == nullptr) value = L"";
  if (wcscmp(name, L"textex") == 0) SetExtraText(value);
  else if (wcscmp(name, L"recttextex") == 0) m_rcExtraText = ParseRect(value);
  else if (wcscmp(name, L"height") == 0) m_nHeight = static_cast<int>(wcstol(value, nullptr, 10));
  else if (wcscmp(name, L"progressheight") == 0) m_nBarHeight = static_cast<int>(wcstol(value, nullptr, 10));
  else CUIProgressBar::SetAttribute(name, value);
}

LPCWSTR CUIProgressBarEx::GetClass() const { return L"ProgressBarExUI"; }

SIZE CUIProgressBarEx::EstimateSize(SIZE) { return SIZE{m_nWidth, m_nHeight}; }

bool CUIProgressBarEx::SetFontAttribute(LPCWSTR property, const TUIFontInfo& style) {
  if (property == nullptr) return false;
  if (wcscmp(property, L"extra") == 0) m_extraStyle = style;
  else if (wcscmp(property, L"font") == 0) m_textStyle = style;
  return false;
}

void CUIProgressBarEx::SetExtraText(LPCWSTR text) {
  m_sExtraText = text;
  Invalidate();
}

RECT CUIProgressBarEx::GetBarRect() const {
  int t = 0;
  // A zero text rectangle covers the whole bar, so it reserves no room above the strip; only a
  // real one pushes the strip down to its bottom edge.
  if (!m_sText.IsEmpty() && !IsZero(m_rcText) && m_rcText.bottom >= 0) t = m_rcText.bottom;
  if (!m_sExtraText.IsEmpty()) t = std::max<int>(t, m_rcExtraText.bottom);
  // Centres the strip in the space left under the texts. With the item from 0 to 50, texts ending
  // at 20 and a strip 10 high, y is 20 + (50 - 10 - 20) / 2 = 30.
  const int y = m_rcItem.top + t + (m_rcItem.bottom - m_nBarHeight - (m_rcItem.top + t)) / 2;
  return RECT{m_rcItem.left, y, m_rcItem.right, y + m_nBarHeight};
}

void CUIProgressBarEx::DoPaint(HDC dc, const RECT&) {
  UINT format = m_uTextFormat;
  if (!m_sText.IsEmpty()) {
    // The main text keeps to the left and the extra text to the right, whatever alignment the skin
    // asked for, so that the two can share a line.
    format &= ~(DT_CENTER | DT_RIGHT);
    RECT text = GetTextArea();
    CUIRender::DrawStyledText(dc, text, m_sText.GetData(), m_textStyle, format | DT_SINGLELINE, false, m_pManager);
  }
  if (!m_sExtraText.IsEmpty()) {
    format = (format & ~DT_CENTER) | DT_RIGHT;
    RECT extra = Relative(m_rcExtraText, m_rcItem);
    CUIRender::DrawStyledText(dc, extra, m_sExtraText.GetData(), m_extraStyle, format | DT_RIGHT | DT_SINGLELINE,
                              false, m_pManager);
  }
  DrawBar(dc, GetBarRect());
}
