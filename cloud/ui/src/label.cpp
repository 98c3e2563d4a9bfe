#include "ui/label.h"

#include <algorithm>
#include <cwchar>
#include <memory>

#include "ui/paint_manager.h"
#include "ui/render.h"

namespace {

bool IsZero(const RECT& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

RECT Offset(const RECT& offsets, const RECT& item) {
  if (IsZero(offsets)) return item;
  return RECT{item.left + offsets.left, item.top + offsets.top, item.left + offsets.right, item.top + offsets.bottom};
}

int ThemeTextHeight(CUIPaintManager* manager) {
  return manager != nullptr ? static_cast<int>(manager->GetThemeFontInfo(1).tmHeight) + 4 : 16;
}

bool HasMarkup(LPCWSTR text) {
  return text != nullptr && wcschr(text, L'<') != nullptr && wcschr(text, L'>') != nullptr;
}

}  // namespace

// ---- CUILabel ----

CUILabel::CUILabel() = default;

LPCWSTR CUILabel::GetClass() const { return L"LabelPanelUI"; }

bool CUILabel::Activate() {
  if (!CUIControl::Activate()) return false;
  if (m_nLinks > 0 && m_pManager != nullptr) m_pManager->SendNotify(this, NotifyLink, 0, 0);
  return true;
}

void CUILabel::SetText(LPCWSTR text) {
  if (text != nullptr) {
    if (const wchar_t* amp = wcschr(text, L'&'); amp != nullptr && amp[1] != 0) SetShortcut(amp[1]);
    if (HasMarkup(text)) m_bMarkup = true;
  }
  CUIControl::SetText(text);
}

UINT CUILabel::GetControlFlags() const { return m_nLinks > 0 ? UIFLAG_SETCURSOR : 0; }

void CUILabel::DoEvent(TEventUI& event) {
  if (!CUIControl::Activate()) return;
  auto linkAt = [&](POINT pt) {
    for (int i = 0; i < m_nLinks && i < 10; ++i)
      if (::PtInRect(&m_rcLinks[i], pt)) return i;
    return -1;
  };
  switch (event.Type) {
    case EventTimer:
      if (++m_nCurFrame >= m_nFrameCount) m_nCurFrame = 0;
      m_fFadeAlpha = std::min(1.0f, m_fFadeAlpha + 0.2f);
      Invalidate();
      return;
    case EventSetCursor:
      ::SetCursor(::LoadCursorW(nullptr, linkAt(event.ptMouse) >= 0 ? IDC_HAND : IDC_ARROW));
      return;
    case EventButtonDown:
      if (linkAt(event.ptMouse) >= 0 && IsEnabled()) {
        m_uButtonState |= UISTATE_PUSHED;
        Invalidate();
      }
      return;
    case EventButtonUp:
      m_nClickedLink = -1;
      if (m_nLinks > 0) {
        const int i = linkAt(event.ptMouse);
        if (i >= 0) {
          m_nClickedLink = i;
          Activate();
        }
      }
      m_uButtonState &= ~UISTATE_PUSHED;
      Invalidate();
      return;
    case EventMouseMove:
    case EventMouseLeave:
      if (m_nLinks > 0) Invalidate();
      return;
    case EventContextMenu:
      if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyContextMenu);
      return;
    default:
      return;
  }
}

void CUILabel::SetAttribute(LPCWSTR name, LPCWSTR value) {
  if (name == nullptr) return;
  if (value == nullptr) value = L"";
  if (wcscmp(name, L"align") == 0 || wcscmp(name, L"singleline") == 0 || wcscmp(name, L"pathellipse") == 0 ||
      wcscmp(name, L"endellipse") == 0) {
    ParseTextStyle(name, value, m_uTextStyle);
  } else if (wcscmp(name, L"recttext") == 0) {
    m_rcText = ParseRect(value);
  } else if (wcscmp(name, L"recticon") == 0) {
    m_rcIcon = ParseRect(value);
  } else if (wcscmp(name, L"bkcolor") == 0) {
    m_clrBk = ParseRGB(value);
    Invalidate();
  } else if (wcscmp(name, L"bordercoloroutside") == 0) {
    m_clrBorderOutside = ParseRGB(value);
    Invalidate();
  } else if (wcscmp(name, L"bordercolorinside") == 0) {
    m_clrBorderInside = ParseRGB(value);
    Invalidate();
  } else if (wcscmp(name, L"width") == 0) {
    m_nFixedWidth = static_cast<int>(wcstol(value, nullptr, 10));
    UpdateLayout();
  } else if (wcscmp(name, L"clippos") == 0) {
    m_nClipPos = static_cast<int>(wcstol(value, nullptr, 10));
  } else if (wcscmp(name, L"imageaslinker") == 0) {
    m_bImageAsLink = wcscmp(value, L"true") == 0;
  } else if (wcscmp(name, L"drawtype") == 0) {
    m_bClipDraw = wcscasecmp(value, L"clip") == 0;
  } else if (wcscmp(name, L"drawimagestyle") == 0) {
    m_nImageDrawMode = ParseImageDrawMode(value);
  } else {
    CUIControl::SetAttribute(name, value);
  }
}

SIZE CUILabel::EstimateSize(SIZE) { return SIZE{m_nFixedWidth, ThemeTextHeight(m_pManager)}; }

bool CUILabel::SetFontAttribute(LPCWSTR property, const TUIFontInfo& style) {
  if (property != nullptr && wcscasecmp(property, L"font") == 0) SetFont(style);
  return false;
}

bool CUILabel::SetImageAttribute(LPCWSTR property, const TUIImageInfo& image) {
  if (property != nullptr && wcscasecmp(property, L"image") == 0) SetImage(image.pImage);
  return false;
}

void CUILabel::SetFont(const TUIFontInfo& font) {
  m_font = font;
  Invalidate();
}

void CUILabel::SetTextStyle(UINT style) {
  if (style & (DT_CENTER | DT_RIGHT)) style |= DT_SINGLELINE | DT_VCENTER;
  m_uTextStyle = style;
  Invalidate();
}

void CUILabel::SetImage(Gdiplus::Image* image) {
  m_pImage = image;
  Invalidate();
}

void CUILabel::StartAnimation(int interval) {
  if (m_bAnimating && interval == m_nInterval) return;
  m_fFadeAlpha = 1.0f;
  m_bAnimating = true;
  m_nInterval = interval;
  m_nCurFrame = -1;
  KillTimer(UI_LABEL_ANIMATION_TIMER);
  SetTimer(UI_LABEL_ANIMATION_TIMER, static_cast<UINT>(interval > 0 ? interval : m_nDefaultInterval));
  Invalidate();
}

void CUILabel::StopAnimation() {
  if (!m_bAnimating) return;
  m_bAnimating = false;
  KillTimer(UI_LABEL_ANIMATION_TIMER);
  Invalidate();
}

void CUILabel::ResetAnimation() {
  m_nCurFrame = 0;
  Invalidate();
}

void CUILabel::SetAnimationInterval(int ms) { m_nDefaultInterval = ms; }

void CUILabel::SetFrameCount(int count) {
  m_nFrameCount = count;
  Invalidate();
}

void CUILabel::SetFrameSize(int width, int height) {
  m_szFrame = SIZE{width, height};
  Invalidate();
}

void CUILabel::SetTextRect(int left, int top, int right, int bottom) {
  m_rcText = RECT{left, top, right, bottom};
  Invalidate();
}

void CUILabel::SetIconRect(int left, int top, int right, int bottom) {
  m_rcIcon = RECT{left, top, right, bottom};
  Invalidate();
}

void CUILabel::SetImageDrawMode(int mode) {
  m_nImageDrawMode = mode;
  Invalidate();
}

RECT CUILabel::GetLinkRect(int index) const {
  if (index < 0 || index > 9) return RECT{0, 0, 0, 0};
  return m_rcLinks[index];
}

CStdString CUILabel::GetClickedLinkKey() const {
  const std::wstring text = m_sText.GetData();
  const int wanted = (m_nClickedLink < 0 || m_nClickedLink > 7) ? 7 : m_nClickedLink;
  size_t at = std::wstring::npos, from = 0;
  for (int i = 0; i <= wanted; ++i) {
    at = text.find(L"<a key", from);
    if (at == std::wstring::npos) return L"";
    from = at + 1;
  }
  const size_t start = at + 6;
  size_t end = text.find(L'>', start);
  if (end == std::wstring::npos) end = text.size() - 1;
  std::wstring key = text.substr(start, end - start);
  auto trim = [&](const wchar_t* chars) {
    const size_t a = key.find_first_not_of(chars);
    if (a == std::wstring::npos) {
      key.clear();
      return;
    }
    key = key.substr(a, key.find_last_not_of(chars) - a + 1);
  };
  trim(L" ");
  trim(L"=");
  trim(L" ");
  trim(L"\"");
  return key.c_str();
}

SIZE CUILabel::MeasureText(LPCWSTR text) {
  HDC screen = ::GetDC(nullptr);
  HDC mem = ::CreateCompatibleDC(screen);
  RECT rc{0, 0, 9999, 100};
  CUIRender::DrawStyledText(mem, rc, text, m_font, m_uTextStyle | DT_CALCRECT, true, m_pManager);
  ::DeleteDC(mem);
  ::ReleaseDC(nullptr, screen);
  return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

RECT CUILabel::TextArea() const { return Offset(m_rcText, m_rcItem); }
RECT CUILabel::IconArea() const { return Offset(m_rcIcon, m_rcItem); }

void CUILabel::DrawFrameImage(HDC dc, bool fadeAtOne) {
  const RECT area = IconArea();
  if (m_bClipDraw) {
    if (m_nClipPos <= 0) return;
    const int w = std::min(m_nClipPos, static_cast<int>(m_pImage->GetWidth()));
    const int h = static_cast<int>(m_pImage->GetHeight());
    Gdiplus::Graphics g(dc);
    g.DrawImage(m_pImage, Gdiplus::Rect(area.left, area.top, w, h), 0, 0, w, h, Gdiplus::UnitPixel);
    m_rcLastImage = RECT{area.left, area.top, area.left + w, area.top + h};
    return;
  }
  if (m_nFrameCount <= 0) return;
  if (m_nCurFrame >= m_nFrameCount) m_nCurFrame = 0;
  const int frame = std::max(0, m_nCurFrame);
  const int fw = static_cast<int>(m_pImage->GetWidth()) / m_nFrameCount, fh = static_cast<int>(m_pImage->GetHeight());
  if (fw <= 0 || fh <= 0) return;
  int dw = fw, dh = fh;
  if (m_szFrame.cx > 0 && m_szFrame.cy > 0) {
    dw = m_szFrame.cx;
    dh = m_szFrame.cy;
  }
  const double aspect = static_cast<double>(fw) / fh;
  const int lw = m_rcItem.right - m_rcItem.left, lh = m_rcItem.bottom - m_rcItem.top;
  if (lw > aspect * lh)
    dw = static_cast<int>(aspect * dh);
  else
    dh = static_cast<int>(dw / aspect);
  const int aw = area.right - area.left, ah = area.bottom - area.top;
  RECT dest{area.left + (aw - dw) / 2, area.top + (ah - dh) / 2, 0, 0};
  if (dw > aw) {
    dest.left = area.left;
    dw = aw;
  }
  if (dh > ah) {
    dest.top = area.top;
    dh = ah;
  }
  dest.right = dest.left + dw;
  dest.bottom = dest.top + dh;
  Gdiplus::Graphics g(dc);
  Gdiplus::ImageAttributes attrs;
  const bool fade = fadeAtOne ? m_fFadeAlpha <= 1.0f : m_fFadeAlpha < 1.0f;
  if (fade) {
    Gdiplus::ColorMatrix m{};
    for (int i = 0; i < 5; ++i) m.m[i][i] = 1.0f;
    m.m[3][3] = m_fFadeAlpha;
    attrs.SetColorMatrix(&m);
  }
  g.DrawImage(m_pImage, Gdiplus::Rect(dest.left, dest.top, dw, dh), fw * frame, 0, fw, fh, Gdiplus::UnitPixel,
              fade ? &attrs : nullptr);
  m_rcLastImage = dest;
}

void CUILabel::DoPaint(HDC dc, const RECT& paint) {
  (void)paint;
  TUIRenderClip clip;
  CUIRender::GenerateClip(dc, m_rcItem, clip, RGN_AND);
  m_rcLastImage = RECT{0, 0, 0, 0};
  bool imageDrawn = false;
  if (m_pImage != nullptr && m_nImageDrawMode == UIDRAW_STYLEBOX && m_nFrameCount == 1) {
    TUIImageInfo info;
    info.pImage = m_pImage;
    info.rcSource = RECT{0, 0, static_cast<LONG>(m_pImage->GetWidth()), static_cast<LONG>(m_pImage->GetHeight())};
    info.nFrameCount = 1;
    info.nFramesPerRow = 4;
    info.nAlpha = 255;
    CUIRender::DrawImageFrameDC(dc, m_rcItem, info, 0, UIDRAW_STYLEBOX);
    m_rcLastImage = m_rcItem;
    imageDrawn = true;
    if (m_sText.IsEmpty()) {
      CUIRender::ClearClip(clip);
      return;
    }
  }
  if (m_clrBk != UI_NO_COLOR) CUIRender::DrawColor(dc, m_pManager, m_rcItem, m_clrBk);
  if (m_clrBorderOutside != UI_NO_COLOR)
    CUIRender::DrawRect(dc, m_pManager, m_rcItem.left, m_rcItem.top, m_rcItem.right, m_rcItem.bottom,
                        m_clrBorderOutside);
  if (m_clrBorderInside != UI_NO_COLOR)
    CUIRender::DrawRect(dc, m_pManager, m_rcItem.left + 1, m_rcItem.top + 1, m_rcItem.right - 1, m_rcItem.bottom - 1,
                        m_clrBorderInside);
  if (m_pImage != nullptr && !imageDrawn) {
    DrawFrameImage(dc, false);
    if (m_bImageAsLink && !::IsRectEmpty(&m_rcLastImage)) {
      m_nLinks = 1;
      m_rcLinks[0] = m_rcLastImage;
    }
  }
  if (!m_sText.IsEmpty()) {
    TUIFontInfo font = m_font;
    if (!IsEnabled()) font.crText = m_clrDisabledText;
    RECT area = TextArea();
    if (m_bImageAsLink) {
      CUIRender::DrawStyledText(dc, area, m_sText, font, m_uTextStyle, true, m_pManager);
    } else {
      int count = 8;
      CUIRender::DrawStyledText(dc, area, m_sText, font, m_uTextStyle, true, m_pManager, m_rcLinks, &count);
      m_nLinks = count;
    }
  }
  CUIRender::ClearClip(clip);
}

// ---- CUIExpandLabel ----

CUIExpandLabel::~CUIExpandLabel() = default;

void CUIExpandLabel::DoEvent(TEventUI& event) {
  CUILabel::DoEvent(event);
  if (event.Type == EventButtonUp && m_nLinks > 0 && ::PtInRect(&m_rcLinks[0], event.ptMouse) &&
      m_pManager != nullptr)
    m_pManager->SendNotify(this, NotifyExpandLink);
  else if (event.Type == EventScrollWheel && m_pParent != nullptr)
    m_pParent->DoEvent(event);
}

void CUIExpandLabel::SetAttribute(LPCWSTR name, LPCWSTR value) {
  if (name != nullptr && wcscmp(name, L"fullpath") == 0)
    SetFullPath(value);
  else
    CUILabel::SetAttribute(name, value);
}

SIZE CUIExpandLabel::EstimateSize(SIZE) { return SIZE{m_nFixedWidth, 21}; }

void CUIExpandLabel::DoPaint(HDC dc, const RECT& paint) {
  (void)paint;
  TUIRenderClip clip;
  CUIRender::GenerateClip(dc, m_rcItem, clip, RGN_AND);
  m_rcLastImage = RECT{0, 0, 0, 0};
  if (m_clrBk != UI_NO_COLOR) CUIRender::DrawColor(dc, m_pManager, m_rcItem, m_clrBk);
  if (m_pImage != nullptr) {
    DrawFrameImage(dc, true);
    if (m_bImageAsLink && m_sText.IsEmpty() && !::IsRectEmpty(&m_rcLastImage)) {
      m_nLinks = 1;
      m_rcLinks[0] = m_rcLastImage;
    }
  }
  if (!m_sText.IsEmpty()) {
    const COLORREF color = IsEnabled() ? m_font.crText : m_clrDisabledText;
    RECT area = TextArea();
    if (m_bMarkup) {
      int count = 10;
      CUIRender::DrawText(dc, m_pManager, area, m_sText, color, UI_NO_BACKGROUND, m_rcLinks, count, m_uTextStyle);
      m_nLinks = count;
      const std::wstring t = m_sText.GetData();
      if (m_nLinks == 1 && t.size() > 4 && t.rfind(L"<a", 0) == 0 && t.compare(t.size() - 2, 2, L"a>") == 0 &&
          m_rcLinks[0].right - m_rcLinks[0].left < 20) {
        m_rcLinks[0].left = m_rcItem.left;
        m_rcLinks[0].right = m_rcItem.right;
      }
    } else {
      TUIFontInfo font = m_font;
      font.crText = color;
      CUIRender::DrawStyledText(dc, area, m_sText, font, m_uTextStyle, true, m_pManager);
    }
  }
  CUIRender::ClearClip(clip);
}

// ---- CUIAutoFixedLabel ----

void CUIAutoFixedLabel::SetText(LPCWSTR text) {
  CUILabel::SetText(text);
  if (m_pParent != nullptr) m_pParent->SetPos(m_pParent->GetPos());
}

void CUIAutoFixedLabel::SetAttribute(LPCWSTR name, LPCWSTR value) {
  if (name != nullptr && wcscmp(name, L"padding") == 0) {
    const SIZE s = ParseSize(value);
    m_nPaddingX = s.cx;
    m_nPaddingY = s.cy;
  } else if (name != nullptr && wcscmp(name, L"maxtextwidth") == 0) {
    m_nMaxTextWidth = static_cast<int>(wcstol(value ? value : L"", nullptr, 10));
    UpdateLayout();
  } else {
    CUILabel::SetAttribute(name, value);
  }
}

SIZE CUIAutoFixedLabel::EstimateSize(SIZE) {
  int width = m_nFixedWidth;
  if (width == 0 && m_pManager != nullptr) {
    RECT rc{0, 0, m_nMaxTextWidth, 20};
    CUIRender::DrawStyledText(m_pManager->GetPaintDC(), rc, m_sText, m_font, m_uTextStyle | DT_CALCRECT, true,
                              m_pManager);
    width = rc.right - rc.left;
  }
  return SIZE{width + 2 * m_nPaddingX, ThemeTextHeight(m_pManager) + 2 * m_nPaddingY};
}

// ---- CUILabelLine ----

CUILabelLine::~CUILabelLine() = default;

LPCWSTR CUILabelLine::GetClass() const { return L"LinelUI"; }

void CUILabelLine::DoEvent(TEventUI& event) {
  if (!IsVisible() || !IsEnabled() || !m_bCanMove) return;
  switch (event.Type) {
    case EventSetCursor:
      ::SetCursor(::LoadCursorW(nullptr, IsVertical() ? IDC_SIZEWE : IDC_SIZENS));
      return;
    case EventButtonDown:
      m_uState |= UISTATE_PUSHED | UISTATE_CAPTURED;
      m_nPos = m_rcItem.left;
      Invalidate();
      return;
    case EventButtonUp:
      m_uState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
      MoveTo(event.ptMouse.x, event.ptMouse.y, 0, false);
      Invalidate();
      return;
    case EventMouseMove:
      if (m_uState & UISTATE_CAPTURED) {
        MoveTo(event.ptMouse.x, event.ptMouse.y, 2, false);
        Invalidate();
      }
      return;
    default:
      return;
  }
}

void CUILabelLine::MoveTo(int x, int y, int threshold, bool force) {
  const bool vertical = IsVertical();
  m_nPos = vertical ? x : y;
  if (!force) {
    m_nPos = std::min(m_nPos, m_nMax);
    m_nPos = std::max(m_nPos, m_nMin);
  }
  const int edge = vertical ? m_rcItem.left : m_rcItem.top;
  if (std::abs(m_nPos - edge) <= threshold) return;
  RECT r = m_rcItem;
  if (vertical) {
    const int w = r.right - r.left;
    r.left = m_nPos;
    r.right = m_nPos + w;
  } else {
    const int h = r.bottom - r.top;
    r.top = m_nPos;
    r.bottom = m_nPos + h;
  }
  const bool moved = r.left != m_rcItem.left || r.top != m_rcItem.top;
  SetPos(r);
  if (moved && IsVisible() && IsEnabled() && m_pManager != nullptr) m_pManager->SendNotify(this, NotifyExpand);
}

void CUILabelLine::SetAttribute(LPCWSTR name, LPCWSTR value) {
  if (name == nullptr) return;
  if (value == nullptr) value = L"";
  if (wcscmp(name, L"maxminvalue") == 0) {
    wchar_t* end = nullptr;
    m_nMax = static_cast<int>(wcstol(value, &end, 10));
    m_nMin = (end != nullptr && *end != 0) ? static_cast<int>(wcstol(end + 1, nullptr, 10)) : 0;
  } else if (wcscmp(name, L"canmove") == 0) {
    m_bCanMove = wcscmp(value, L"false") != 0;
  } else if (wcscmp(name, L"linedirection") == 0) {
    m_nDirection = wcscmp(value, L"vertical") == 0 ? 1 : 0;
  } else if (wcscmp(name, L"linecolor1") == 0) {
    m_clrLine1 = ParseRGB(value);
  } else if (wcscmp(name, L"linecolor2") == 0) {
    m_clrLine2 = ParseRGB(value);
  } else {
    CUIControl::SetAttribute(name, value);
  }
}

SIZE CUILabelLine::EstimateSize(SIZE) { return SIZE{m_rcItem.right - m_rcItem.left, 2}; }

bool CUILabelLine::SetFontAttribute(LPCWSTR property, const TUIFontInfo& style) {
  if (property != nullptr && wcscasecmp(property, L"font") == 0) {
    m_font = style;
    Invalidate();
  }
  return false;
}

bool CUILabelLine::SetImageAttribute(LPCWSTR property, const TUIImageInfo& image) {
  if (property != nullptr && wcscasecmp(property, L"image") == 0) SetImage(image.pImage);
  return false;
}

void CUILabelLine::SetImage(Gdiplus::Image* image) {
  if (image == nullptr) return;
  m_pImage = image;
  Invalidate();
}

void CUILabelLine::SetMoveRange(int maximum, int minimum) {
  m_nMax = maximum;
  m_nMin = minimum;
}

void CUILabelLine::DoPaint(HDC dc, const RECT&) {
  Gdiplus::Graphics g(dc);
  const RECT& r = m_rcItem;
  if (m_pImage != nullptr) {
    Gdiplus::ImageAttributes attrs;
    attrs.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
    const int iw = static_cast<int>(m_pImage->GetWidth()), ih = static_cast<int>(m_pImage->GetHeight());
    if (IsVertical()) {
      g.DrawImage(m_pImage, Gdiplus::Rect(r.left, r.top, r.right - r.left, r.bottom - r.top), 0, 0, iw, ih,
                  Gdiplus::UnitPixel, &attrs);
    } else if (m_sText.IsEmpty()) {
      const int top = r.top + ((r.bottom - r.top) - ih) / 2;
      g.DrawImage(m_pImage, Gdiplus::Rect(r.left, top, r.right - r.left, ih), 0, 0, iw, ih, Gdiplus::UnitPixel,
                  &attrs);
    } else {
      // A horizontal line with a caption shows the caption alone.
      RECT area = r;
      CUIRender::DrawStyledText(dc, area, m_sText, m_font, DT_SINGLELINE | DT_VCENTER, true, m_pManager);
    }
    return;
  }
  Gdiplus::Pen first(Gdiplus::Color(254, GetRValue(m_clrLine1), GetGValue(m_clrLine1), GetBValue(m_clrLine1)));
  Gdiplus::Pen second(Gdiplus::Color(254, GetRValue(m_clrLine2), GetGValue(m_clrLine2), GetBValue(m_clrLine2)));
  if (IsVertical()) {
    g.DrawLine(&first, r.left, r.top, r.left, r.bottom);
    g.DrawLine(&second, r.left + 1, r.top, r.left + 1, r.bottom);
  } else {
    g.DrawLine(&first, r.left, r.top, r.right, r.top);
    g.DrawLine(&second, r.left, r.top + 1, r.right, r.top + 1);
  }
}

// ---- CUIImageTextLabel ----

CUIImageTextLabel::~CUIImageTextLabel() = default;

LPCWSTR CUIImageTextLabel::GetClass() const { return L"ImageTextLabelUI"; }

void CUIImageTextLabel::SetCharImage(wchar_t ch, const TUIImageInfo& image) {
  TUIImageInfo info = image;
  if (::IsRectEmpty(&info.rcSource) && info.pImage != nullptr) {
    info.rcSource = RECT{0, 0, static_cast<LONG>(info.pImage->GetWidth()), static_cast<LONG>(info.pImage->GetHeight())};
    info.nFrameCount = 1;
  }
  m_images[ch] = info;
  Invalidate();
}

void CUIImageTextLabel::SetCharImages(const std::map<wchar_t, TUIImageInfo>& images) {
  m_images.clear();
  for (const auto& [ch, image] : images) SetCharImage(ch, image);
}

bool CUIImageTextLabel::SetImageAttribute(LPCWSTR property, const TUIImageInfo& image) {
  if (property != nullptr && property[0] != 0 && property[1] == 0) SetCharImage(property[0], image);
  return false;
}

SIZE CUIImageTextLabel::EstimateSize(SIZE) {
  SIZE s{0, 0};
  for (int i = 0; i < m_sText.GetLength(); ++i) {
    auto it = m_images.find(m_sText[i]);
    if (it == m_images.end()) continue;
    s.cx += it->second.rcSource.right - it->second.rcSource.left;
    s.cy = std::max<LONG>(s.cy, it->second.rcSource.bottom - it->second.rcSource.top);
  }
  return s;
}

void CUIImageTextLabel::DoPaint(HDC dc, const RECT&) {
  TUIRenderClip clip;
  CUIRender::GenerateClip(dc, m_rcItem, clip, RGN_AND);
  m_lastRects.clear();
  int x = m_rcItem.right;
  for (int i = m_sText.GetLength() - 1; i >= 0; --i) {
    auto it = m_images.find(m_sText[i]);
    if (it == m_images.end()) continue;
    const int w = it->second.rcSource.right - it->second.rcSource.left;
    const RECT dest{x - w, m_rcItem.top, x, m_rcItem.bottom};
    CUIRender::DrawImageFrameDC(dc, dest, it->second, 0, UIDRAW_CENTER);
    m_lastRects[i] = dest;
    x -= w;
  }
  CUIRender::ClearClip(clip);
}
