#include "ui/path_ctrl.h"

#include <algorithm>
#include <cwctype>
#include <regex>

#include "ui/dropdown_wnd.h"
#include "ui/edit_ctrl.h"
#include "ui/inplace_edit.h"
#include "ui/paint_manager.h"
#include "ui/render.h"

namespace {

std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix) {
  return !prefix.empty() && text.size() >= prefix.size() &&
         wcsncasecmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

bool EndsWithNoCase(const std::wstring& text, const std::wstring& suffix) {
  return !suffix.empty() && text.size() >= suffix.size() &&
         wcscasecmp(text.c_str() + text.size() - suffix.size(), suffix.c_str()) == 0;
}

bool EqualNoCase(const std::wstring& a, const std::wstring& b) { return wcscasecmp(a.c_str(), b.c_str()) == 0; }

int Width(const RECT& r) { return r.right - r.left; }

bool Inside(const RECT& r, POINT pt) { return ::PtInRect(&r, pt) != FALSE; }

int StateFrame(const CUIControl* c, UINT state, const TUIImageInfo& image) {
  const int frame = c->GetStateIndex(state);
  return frame >= 0 && frame < image.nFrameCount ? frame : 0;
}

constexpr UINT kPressed = UISTATE_PUSHED | UISTATE_CAPTURED;

}  // namespace

// ---- rows ----

SIZE CUIListPathElement::EstimateSize(SIZE available) {
  if (m_sText.IsEmpty()) {
    auto* bar = dynamic_cast<CUIFilePathCtrl*>(m_pOwner);
    return SIZE{0, bar != nullptr ? bar->GetSeparatorHeight() : 8};
  }
  return CUIListElement::EstimateSize(available);
}

void CUIListPathElement::DrawItem(HDC dc, const RECT& rc) {
  if (m_pOwner == nullptr) return;
  if (m_sText.IsEmpty()) {
    if (const TUIImageInfo* sep = m_pOwner->GetListImage(L"separator"))
      CUIRender::DrawImageFrameDC(dc, rc, *sep, 0, UIDRAW_STYLEBOX);
    return;
  }
  UINT state = m_uItemState;
  if (!IsEnabled()) state |= UISTATE_DISABLED;
  if (m_bSelected || m_bMarked) state |= UISTATE_SELECTED;
  const bool lit = (state & (UISTATE_HOT | UISTATE_PUSHED)) != 0;
  if (lit) {
    if (const TUIImageInfo* status = m_pOwner->GetListImage(L"item_status")) {
      RECT r{rc.left + 2, rc.top, rc.right - 2, rc.bottom};
      CUIRender::DrawImageFrameDC(dc, r, *status, std::min(1, status->nFrameCount - 1), UIDRAW_CENTER);
    }
  }
  const int margin = m_pOwner->GetItemLeftMargin();
  const TUIImageInfo* icon = m_iconImage.pImage != nullptr ? &m_iconImage : m_pOwner->GetDefaultImage();
  if (icon != nullptr && icon->pImage != nullptr) {
    const int frame = std::clamp(lit ? 1 : 0, 0, std::max(0, icon->nFrameCount - 1));
    CUIRender::DrawImageFrameDC(dc, RECT{rc.left, rc.top, rc.left + margin, rc.bottom}, *icon, frame, UIDRAW_CENTER);
  }
  const TUIFontInfo* style = m_pOwner->GetItemTextStyle(state);
  TUIFontInfo plain;
  RECT text{rc.left + margin, rc.top, rc.right, rc.bottom};
  CUIRender::DrawStyledText(dc, text, m_sText, style != nullptr ? *style : plain,
                            DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS, false, m_pManager);
}

// ---- the bar ----

CUIFilePathCtrl::CUIFilePathCtrl() = default;

CUIFilePathCtrl::~CUIFilePathCtrl() {
  // The windows' last reports reach a bar that is going away: they change nothing.
  m_bDying = true;
  uictl::DestroyLive(m_pWindow);
  uictl::DestroyLive(m_pDropDown);
}

LPVOID CUIFilePathCtrl::GetInterface(LPCWSTR name) {
  if (name != nullptr && wcscmp(name, L"UIEdit") == 0) return static_cast<IUIEdit*>(this);
  return CUIBasicList::GetInterface(name);
}

HWND CUIFilePathCtrl::GetEditWindow() const { return uictl::LiveWindow(m_pWindow); }

HWND CUIFilePathCtrl::GetDropDownWindow() const { return uictl::LiveWindow(m_pDropDown); }

std::wstring CUIFilePathCtrl::Trim(const std::wstring& path) {
  size_t end = path.size();
  while (end > 0 && path[end - 1] == L' ') --end;
  while (end > 0 && path[end - 1] == L'\\') --end;
  return path.substr(0, end);
}

// ---- root names ----

void CUIFilePathCtrl::SetRootName(const std::wstring& path, const std::wstring& name) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  m_rootNames[Lower(Trim(path))] = name;
}

std::wstring CUIFilePathCtrl::RootNameOf(const std::wstring& path) const {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  for (const auto& [key, name] : m_rootNames) {
    if (StartsWithNoCase(path, key)) return name;
    if (EndsWithNoCase(path, key)) return path;
  }
  return std::wstring();
}

std::wstring CUIFilePathCtrl::MatchedRootPrefix(const std::wstring& path) const {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  std::wstring match;
  for (const auto& entry : m_rootNames)
    if (StartsWithNoCase(path, entry.first)) match = path.substr(0, entry.first.size());
  return match;
}

std::wstring CUIFilePathCtrl::ToDisplayPath(const std::wstring& path) const {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  std::wstring out = path;
  for (const auto& [key, name] : m_rootNames)
    if (StartsWithNoCase(path, key)) out = name + path.substr(key.size());
  return out;
}

std::wstring CUIFilePathCtrl::ToRealPath(const std::wstring& text) const {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  std::wstring out = text;
  for (const auto& [key, name] : m_rootNames)
    if (StartsWithNoCase(text, name)) out = key + text.substr(name.size());
  return out;
}

void CUIFilePathCtrl::AddRootItem(const std::wstring& text, const std::wstring& path, const TUIImageInfo& image,
                                  bool separatorAfter) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  if (!text.empty()) {
    for (const RootItem& r : m_rootItems)
      if (EqualNoCase(r.text, text)) return;
  }
  m_rootItems.push_back(RootItem{text, path, image, false, separatorAfter});
}

void CUIFilePathCtrl::AddHiddenFolder(const std::wstring& name) {
  for (const std::wstring& h : m_hidden)
    if (EqualNoCase(h, name)) return;
  m_hidden.push_back(name);
}

void CUIFilePathCtrl::AddMergePattern(const std::wstring& pattern) { m_mergePatterns.push_back(pattern); }

// ---- navigation ----

bool CUIFilePathCtrl::Navigate(const std::wstring& path, bool notify, bool noHistory, bool addToRecent, bool checkRoot,
                               bool force) {
  if (checkRoot) {
    if (RootNameOf(path).empty()) {
      m_sText = m_sPath.c_str();
      return false;
    }
    if (m_callback && !m_callback(path)) {
      m_sText = m_sPath.c_str();
      ForgetHistory(false);
      if (notify && m_pManager != nullptr) m_pManager->SendNotify(this, NotifyPathNavigate, 0);
      return false;
    }
  }
  const std::wstring trimmed = Trim(path);
  if (EqualNoCase(trimmed, Trim(m_sPath)) && !force && !m_bFirstNavigation) return true;
  m_bFirstNavigation = false;
  m_sText = trimmed.c_str();
  m_sPath = trimmed;
  if (!noHistory) {
    if (m_nHistory >= 0 && m_nHistory < static_cast<int>(m_history.size()) - 1)
      m_history.erase(m_history.begin() + m_nHistory + 1, m_history.end());
    bool merged = false;
    if (!m_history.empty() && EqualNoCase(m_history.back(), m_sPath)) {
      merged = true;
    } else if (!m_history.empty()) {
      for (const std::wstring& pattern : m_mergePatterns) {
        try {
          const std::wregex re(pattern, std::regex::ECMAScript);
          if (std::regex_match(m_history.back(), re) && std::regex_match(m_sPath, re)) {
            m_history.back() = m_sPath;
            merged = true;
            break;
          }
        } catch (const std::regex_error&) {
          // A pattern that does not compile matches nothing.
        }
      }
    }
    if (!merged) {
      m_history.push_back(m_sPath);
      m_nHistory = static_cast<int>(m_history.size()) - 1;
    }
  }
  if (addToRecent) {
    for (auto it = m_recent.begin(); it != m_recent.end(); ++it) {
      if (EqualNoCase(*it, m_sPath)) {
        m_recent.erase(it);
        break;
      }
    }
    m_recent.push_back(m_sPath);
  }
  BuildSegments();
  if (m_bShowIcon) m_uIconState = m_uIconArrowState = 0;
  m_bShowLastArrow = false;
  Invalidate();
  if (notify && m_pManager != nullptr) m_pManager->SendNotify(this, NotifyPathNavigate, force ? 1 : 0);
  return true;
}

void CUIFilePathCtrl::BuildSegments() {
  m_segments.clear();
  if (m_sPath.empty()) return;
  const std::wstring prefix = MatchedRootPrefix(m_sPath);
  size_t start = 0;
  if (!prefix.empty()) {
    Segment s;
    s.text = prefix;
    m_segments.push_back(s);
    start = prefix.size() + 1;
    if (start >= m_sPath.size() + 1) return;
  }
  if (start > m_sPath.size()) return;
  bool quoted = false;
  size_t piece = start;
  for (size_t i = start; i < m_sPath.size(); ++i) {
    const wchar_t c = m_sPath[i];
    if (c == L'"') quoted = !quoted;
    else if (c == L'\\' && !quoted) {
      Segment s;
      s.text = m_sPath.substr(piece, i - piece);
      m_segments.push_back(s);
      piece = i + 1;
    }
  }
  if (piece < m_sPath.size() || m_segments.empty()) {
    Segment s;
    s.text = m_sPath.substr(std::min(piece, m_sPath.size()));
    m_segments.push_back(s);
  }
}

bool CUIFilePathCtrl::CanGoBack() const { return m_nHistory > 0 && m_nHistory < static_cast<int>(m_history.size()); }

bool CUIFilePathCtrl::CanGoForward() const {
  return m_nHistory >= 0 && m_nHistory < static_cast<int>(m_history.size()) - 1;
}

void CUIFilePathCtrl::GoBack() {
  if (m_nHistory - 1 < 0 || m_history.empty()) return;
  const int old = m_nHistory;
  m_nHistory = std::min(m_nHistory - 1, static_cast<int>(m_history.size()) - 1);
  if (!Navigate(m_history[static_cast<size_t>(m_nHistory)], true, true, false, true, false)) m_nHistory = old;
}

void CUIFilePathCtrl::GoForward() {
  if (m_nHistory + 1 >= static_cast<int>(m_history.size())) return;
  const int old = m_nHistory;
  ++m_nHistory;
  if (!Navigate(m_history[static_cast<size_t>(m_nHistory)], true, true, false, true, false)) m_nHistory = old;
}

void CUIFilePathCtrl::RenamePlace(const std::wstring& from, const std::wstring& to) {
  const std::wstring old = Trim(from), now = Trim(to);
  if (old.empty() || EqualNoCase(old, now)) return;
  // Only whole segments match: the place "a" does not rename "ab".
  const auto rename = [&](std::wstring& path) {
    const std::wstring trimmed = Trim(path);
    if (trimmed.size() < old.size() || !EqualNoCase(trimmed.substr(0, old.size()), old)) return false;
    if (trimmed.size() > old.size() && trimmed[old.size()] != L'\\') return false;
    path = now + trimmed.substr(old.size());
    return true;
  };
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  for (std::wstring& entry : m_history) rename(entry);
  // Two entries side by side that now name one place are one step.
  for (size_t i = 1; i < m_history.size();) {
    if (!EqualNoCase(m_history[i - 1], m_history[i])) {
      ++i;
      continue;
    }
    m_history.erase(m_history.begin() + static_cast<std::ptrdiff_t>(i));
    if (m_nHistory >= static_cast<int>(i)) --m_nHistory;
  }
  for (std::wstring& entry : m_recent) rename(entry);
  if (rename(m_sPath)) {
    m_sText = m_sPath.c_str();
    BuildSegments();
    Invalidate();
  }
}

void CUIFilePathCtrl::ForgetHistory(bool all) {
  if (all) {
    m_history.clear();
    m_recent.clear();
    m_nHistory = -1;
    return;
  }
  if (m_nHistory < 0 || m_nHistory >= static_cast<int>(m_history.size())) return;
  const std::wstring gone = m_history[static_cast<size_t>(m_nHistory)];
  m_history.erase(m_history.begin() + m_nHistory);
  --m_nHistory;
  m_recent.erase(std::remove_if(m_recent.begin(), m_recent.end(),
                                [&gone](const std::wstring& r) { return EqualNoCase(r, gone); }),
                 m_recent.end());
}

std::wstring CUIFilePathCtrl::JoinSegments(int last, bool finalSlash) const {
  std::wstring out;
  for (int i = 0; i <= last && i < static_cast<int>(m_segments.size()); ++i) {
    out += m_segments[static_cast<size_t>(i)].text;
    out += L'\\';
  }
  if (!finalSlash && !out.empty()) out.pop_back();
  return out;
}

std::wstring CUIFilePathCtrl::GetPathAt(int x, int y) {
  TEventUI e;
  e.Type = EventMouseMove;
  e.pSender = this;
  e.ptMouse = POINT{x, y};
  DoEvent(e);
  if (m_nHotIndex < 0 || m_nHotIndex >= static_cast<int>(m_segments.size())) return std::wstring();
  return JoinSegments(m_nHotIndex, false);
}

// ---- text and edit ----

CStdString CUIFilePathCtrl::GetText() const { return CStdString(ToDisplayPath(m_sPath).c_str()); }

void CUIFilePathCtrl::SetText(LPCWSTR text) {
  m_sText = text != nullptr ? text : L"";
  Invalidate();
}

void CUIFilePathCtrl::SetText(LPCWSTR text, bool, bool) { m_sText = text != nullptr ? text : L""; }

RECT CUIFilePathCtrl::GetEditRect() {
  const int h = m_pManager != nullptr ? m_pManager->GetThemeFontInfo(1).tmHeight : 12;
  RECT rc{m_rcItem.left + m_nIconWidth - 2, m_rcItem.top, m_rcItem.right - m_nRightWidth - m_nDropWidth,
          m_rcItem.bottom};
  rc.top = (rc.bottom - rc.top - h) / 2 + rc.top + 1;
  rc.bottom = rc.top + h;
  return rc;
}

void CUIFilePathCtrl::OpenEditWindow() { uictl::OpenEditWindow(m_pWindow, this); }

void CUIFilePathCtrl::BeginEdit() {
  SetFocus();
  CloseDropDown();
  OpenEditWindow();
  Invalidate();
}

void CUIFilePathCtrl::OnEditLostFocus() {
  if (m_bDying) return;
  if (m_pManager != nullptr) {
    m_pManager->SetFocus(nullptr);
    m_pManager->SendNotify(this, NotifyKillFocus);
  }
  const std::wstring typed = ToRealPath(static_cast<LPCWSTR>(m_sText));
  if (!typed.empty()) Navigate(typed, true, false, true, true, false);
  Invalidate();
}

void CUIFilePathCtrl::OnEditClosed(bool, bool) {
  m_pWindow = nullptr;  // the window deletes itself after this call
  Invalidate();
}

void CUIFilePathCtrl::SetShowLastArrow(bool show) {
  if (m_bShowLastArrow == show) return;
  m_bShowLastArrow = show;
  Invalidate();
}

void CUIFilePathCtrl::SetRightButtonWidth(int width) {
  if (m_nRightWidth == width) return;
  m_nRightWidth = width;
  Invalidate();
}

void CUIFilePathCtrl::SetDropButtonWidth(int width) {
  if (m_nDropWidth == width) return;
  m_nDropWidth = width;
  Invalidate();
}

void CUIFilePathCtrl::SetFrameImage(const TUIImageInfo& image) {
  m_frame = image;
  Invalidate();
}
void CUIFilePathCtrl::SetPanelImage(const TUIImageInfo& image) {
  m_panel = image;
  Invalidate();
}
void CUIFilePathCtrl::SetArrowImage(const TUIImageInfo& image) {
  m_arrow = image;
  Invalidate();
}
void CUIFilePathCtrl::SetDownArrowImage(const TUIImageInfo& image) {
  m_downArrow = image;
  Invalidate();
}
void CUIFilePathCtrl::SetBkImage(const TUIImageInfo& image) {
  m_rightButton = image;
  Invalidate();
}

bool CUIFilePathCtrl::SetImageAttribute(LPCWSTR property, const TUIImageInfo& image) {
  if (property != nullptr) {
    if (wcscasecmp(property, L"frame") == 0) SetFrameImage(image);
    else if (wcscasecmp(property, L"panel") == 0) SetPanelImage(image);
    else if (wcscasecmp(property, L"arrow") == 0) SetArrowImage(image);
    else if (wcscasecmp(property, L"down_arrow") == 0) SetDownArrowImage(image);
  }
  return CUIBasicList::SetImageAttribute(property, image);
}

SIZE CUIFilePathCtrl::EstimateSize(SIZE) {
  return SIZE{0, GetText().IsEmpty() ? m_nSeparatorHeight : GetItemHeight()};
}

const TUIFontInfo* CUIFilePathCtrl::GetItemTextStyle(UINT state) {
  if ((state & UISTATE_DISABLED) != 0) return &m_textStyles[3];
  if ((state & UISTATE_SELECTED) != 0) return &m_textStyles[2];
  if ((state & UISTATE_HOT) != 0) return &m_textStyles[1];
  return &m_textStyles[0];
}

const TUIImageInfo* CUIFilePathCtrl::GetPathIcon(const std::wstring& displayPath) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  for (const RootItem& r : m_rootItems)
    if (EqualNoCase(r.path, displayPath)) return &r.image;
  return GetDefaultImage();
}

// ---- layout and paint ----

int CUIFilePathCtrl::MeasureSegment(const std::wstring& text) {
  if (m_pManager == nullptr || m_pManager->GetPaintDC() == nullptr) return Width(m_rcItem);
  RECT rc{0, 0, 9999, 20};
  TUIFontInfo style;
  CUIRender::DrawStyledText(m_pManager->GetPaintDC(), rc, text.c_str(), style, DT_CALCRECT | DT_SINGLELINE, false,
                            m_pManager);
  return Width(rc) + 10;
}

RECT CUIFilePathCtrl::RightButtonRect() const {
  return RECT{m_rcItem.right - m_nRightWidth, m_rcItem.top, m_rcItem.right, m_rcItem.bottom};
}

RECT CUIFilePathCtrl::DropButtonRect() const {
  return RECT{m_rcItem.right - m_nRightWidth - m_nDropWidth, m_rcItem.top, m_rcItem.right - m_nRightWidth,
              m_rcItem.bottom};
}

void CUIFilePathCtrl::LayoutParts() {
  const bool editing = GetEditWindow() != nullptr;
  const bool arrows = m_arrow.pImage != nullptr && m_downArrow.pImage != nullptr;
  int x = m_rcItem.left;
  m_rcIcon = m_rcIconArrow = RECT{0, 0, 0, 0};
  if (!editing && m_bShowIcon && arrows) {
    m_rcIcon = RECT{m_rcItem.left, m_rcItem.top, m_rcItem.left + m_nIconWidth, m_rcItem.bottom};
    x = m_rcIcon.right;
    if (!m_rootItems.empty()) {
      const int w = static_cast<int>(m_arrow.pImage->GetWidth());
      m_rcIconArrow = RECT{m_rcIcon.right - 1, m_rcItem.top, m_rcIcon.right - 1 + w, m_rcItem.bottom};
      x = m_rcIconArrow.right;
    }
  }
  const int available = Width(m_rcItem) - m_nIconWidth - m_nDropWidth - m_nRightWidth;
  const int arrowFit = m_arrow.pImage != nullptr ? static_cast<int>(m_arrow.pImage->GetWidth()) / std::max(1, m_arrow.nFrameCount) : 0;
  const int count = static_cast<int>(m_segments.size());
  std::vector<int> widths(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    std::wstring text = m_segments[static_cast<size_t>(i)].text;
    if (i == 0) {
      const std::wstring root = RootNameOf(text);
      if (!root.empty()) text = root;
    }
    widths[static_cast<size_t>(i)] = std::min(MeasureSegment(text), std::max(0, available / 2));
  }
  // The first shown segment: the lowest whose tail fits; with no room only the last.
  m_nFirstShown = std::max(0, count - 1);
  int tail = 0;
  for (int s = count - 1; s >= 0; --s) {
    tail += widths[static_cast<size_t>(s)] + arrowFit;
    if (tail < available) m_nFirstShown = s;
    else break;
  }
  for (int i = 0; i < count; ++i) {
    Segment& seg = m_segments[static_cast<size_t>(i)];
    if (i < m_nFirstShown || editing) {
      seg.rcText = seg.rcArrow = RECT{0, 0, 0, 0};
      continue;
    }
    seg.rcText = RECT{x, m_rcItem.top, x + widths[static_cast<size_t>(i)], m_rcItem.bottom};
    x = seg.rcText.right;
    const bool last = i == count - 1;
    if ((!last || m_bShowLastArrow) && arrows) {
      const int w = static_cast<int>(m_arrow.pImage->GetWidth());
      seg.rcArrow = RECT{seg.rcText.right - 1, m_rcItem.top, seg.rcText.right - 1 + w, m_rcItem.bottom};
      x = seg.rcArrow.right;
    } else {
      seg.rcArrow = RECT{0, 0, 0, 0};
    }
  }
}

void CUIFilePathCtrl::DoPaint(HDC dc, const RECT& paint) {
  RECT tmp;
  if (!::IntersectRect(&tmp, &paint, &m_rcItem)) return;
  TUIRenderClip clip;
  CUIRender::GenerateClip(dc, tmp, clip);
  LayoutParts();
  const bool editing = GetEditWindow() != nullptr;
  const bool open = GetDropDownWindow() != nullptr;
  UINT frameState = m_uFrameState;
  if (m_bFocused) frameState |= UISTATE_FOCUSED;
  if (!IsEnabled()) frameState |= UISTATE_DISABLED;
  if ((open && m_nDropKind == kDropButton) || editing) frameState |= UISTATE_PUSHED;
  CUIRender::DrawImageFrameDC(dc, m_rcItem, m_frame, StateFrame(this, frameState, m_frame), UIDRAW_STYLEBOX);
  const std::wstring display = ToDisplayPath(m_sPath);
  if (editing && m_bShowIcon) {
    if (const TUIImageInfo* icon = GetPathIcon(display))
      CUIRender::DrawImageFrameDC(dc, RECT{m_rcItem.left, m_rcItem.top, m_rcItem.left + m_nIconWidth, m_rcItem.bottom},
                                  *icon, 0, UIDRAW_CENTER);
  }
  CUIRender::DrawImageFrameDC(dc, RightButtonRect(), m_rightButton, StateFrame(this, m_uRightState, m_rightButton),
                              UIDRAW_CENTER);
  const UINT dropState = m_uDropState | (open && m_nDropKind == kDropButton ? UISTATE_PUSHED : 0);
  CUIRender::DrawImageFrameDC(dc, DropButtonRect(), m_panel, StateFrame(this, dropState, m_panel), UIDRAW_STYLEBOX);
  CUIRender::DrawImageFrameDC(dc, DropButtonRect(), m_downArrow, StateFrame(this, dropState, m_downArrow), UIDRAW_CENTER);
  if (!editing && Width(m_rcIcon) > 0) {
    const bool rootOpen = open && m_nDropKind == kSegmentArrow && m_nDropIndex == kIconIndex;
    const UINT iconState = m_uIconState | (rootOpen ? UISTATE_PUSHED : 0);
    CUIRender::DrawImageFrameDC(dc, m_rcIcon, m_panel, StateFrame(this, iconState, m_panel), UIDRAW_STYLEBOX);
    if (const TUIImageInfo* icon = GetPathIcon(display)) CUIRender::DrawImageFrameDC(dc, m_rcIcon, *icon, 0, UIDRAW_CENTER);
    if (Width(m_rcIconArrow) > 0) {
      const UINT arrowState = m_uIconArrowState | (rootOpen ? UISTATE_PUSHED : 0);
      const TUIImageInfo& glyph = (arrowState & UISTATE_PUSHED) != 0 ? m_downArrow : m_arrow;
      CUIRender::DrawImageFrameDC(dc, m_rcIconArrow, m_panel, StateFrame(this, arrowState, m_panel), UIDRAW_STYLEBOX);
      CUIRender::DrawImageFrameDC(dc, m_rcIconArrow, glyph, StateFrame(this, arrowState, glyph), UIDRAW_CENTER);
    }
  }
  if (!editing) {
    TUIFontInfo style;
    for (int i = m_nFirstShown; i < static_cast<int>(m_segments.size()); ++i) {
      const Segment& seg = m_segments[static_cast<size_t>(i)];
      const bool menuOpen = open && m_nDropKind == kSegmentArrow && m_nDropIndex == i;
      const UINT textState = seg.textState | (menuOpen ? UISTATE_PUSHED : 0);
      CUIRender::DrawImageFrameDC(dc, seg.rcText, m_panel, StateFrame(this, textState, m_panel), UIDRAW_STYLEBOX);
      if (Width(seg.rcArrow) > 0) {
        const UINT arrowState = seg.arrowState | (menuOpen ? UISTATE_PUSHED : 0);
        const TUIImageInfo& glyph = (arrowState & UISTATE_PUSHED) != 0 ? m_downArrow : m_arrow;
        CUIRender::DrawImageFrameDC(dc, seg.rcArrow, m_panel, StateFrame(this, arrowState, m_panel), UIDRAW_STYLEBOX);
        CUIRender::DrawImageFrameDC(dc, seg.rcArrow, glyph, StateFrame(this, arrowState, glyph), UIDRAW_CENTER);
      }
      std::wstring text = seg.text;
      if (i == 0) {
        const std::wstring root = RootNameOf(text);
        if (!root.empty()) text = root;
      }
      RECT rc = seg.rcText;
      ::OffsetRect(&rc, 5, 1);
      CUIRender::DrawStyledText(dc, rc, text.c_str(), style, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS, false,
                                m_pManager);
    }
  }
  CUIRender::ClearClip(clip);
}

// ---- mouse ----

void CUIFilePathCtrl::UpdateHot(POINT pt) {
  m_nHotIndex = -1;
  const bool overIcon = !m_rootItems.empty() && (Inside(m_rcIcon, pt) || Inside(m_rcIconArrow, pt));
  if (overIcon) {
    m_uIconState |= UISTATE_HOT;
    m_uIconArrowState |= UISTATE_HOT;
    m_nHotIndex = kIconIndex;
  } else {
    m_uIconState &= ~UISTATE_HOT;
    m_uIconArrowState &= ~UISTATE_HOT;
  }
  for (int i = 0; i < static_cast<int>(m_segments.size()); ++i) {
    Segment& seg = m_segments[static_cast<size_t>(i)];
    if (Inside(seg.rcText, pt) || Inside(seg.rcArrow, pt)) {
      seg.textState |= UISTATE_HOT;
      seg.arrowState |= UISTATE_HOT;
      m_nHotIndex = i;
    } else {
      seg.textState &= ~UISTATE_HOT;
      seg.arrowState &= ~UISTATE_HOT;
    }
  }
}

void CUIFilePathCtrl::DoEvent(TEventUI& event) {
  const POINT pt = event.ptMouse;
  const bool editing = GetEditWindow() != nullptr;
  auto hotIf = [pt](UINT& state, const RECT& r) {
    if (Inside(r, pt)) state |= UISTATE_HOT;
    else state &= ~UISTATE_HOT;
  };
  switch (event.Type) {
    case EventWindowSize:
      if (editing && m_pManager != nullptr) m_pManager->SetFocus(nullptr);
      break;
    case EventButtonDown: {
      if (!IsEnabled()) break;
      m_nDropKind = kNone;
      m_nDropIndex = -1;
      m_ptPress = pt;
      if (Inside(DropButtonRect(), pt)) {
        m_uDropState |= kPressed;
        m_nDropKind = kDropButton;
      } else if (Inside(RightButtonRect(), pt)) {
        m_uRightState |= kPressed;
      } else if (Inside(m_rcIcon, pt) || Inside(m_rcIconArrow, pt)) {
        if (!m_rootItems.empty()) {
          m_uIconState &= ~kPressed;
          m_uIconArrowState &= ~kPressed;
          m_nDropKind = kSegmentArrow;
          m_nDropIndex = kIconIndex;
        }
      } else {
        bool hit = false;
        for (int i = 0; i < static_cast<int>(m_segments.size()); ++i) {
          Segment& seg = m_segments[static_cast<size_t>(i)];
          if (Inside(seg.rcText, pt) || Inside(seg.rcArrow, pt)) {
            seg.textState |= kPressed;
            seg.arrowState |= kPressed;
            m_nDropKind = kSegmentText;
            m_nDropIndex = i;
            RECT arrow = seg.rcArrow;
            arrow.left += 1;
            if (Inside(arrow, pt)) m_nDropKind = kSegmentArrow;
            hit = true;
          } else {
            seg.textState &= ~kPressed;
            seg.arrowState &= ~kPressed;
          }
        }
        if (!hit) {
          m_uFrameState |= kPressed;
          m_nDropKind = kEmptyPart;
        }
      }
      Invalidate();
      if (m_nDropKind == kEmptyPart) {
        CloseDropDown();
        if (!m_bEditLocked && !editing) OpenEditWindow();
      } else if (m_nDropKind == kDropButton || m_nDropKind == kSegmentArrow) {
        Activate();
      }
      if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyClick, static_cast<WPARAM>(m_nDropKind));
      break;
    }
    case EventMouseMove:
      if (!editing) {
        UpdateHot(pt);
        if (GetDropDownWindow() != nullptr && m_nDropKind == kSegmentArrow && m_nHotIndex >= 0 &&
            m_nHotIndex != m_nDropIndex) {
          m_nDropIndex = m_nHotIndex;
          Activate();
        }
      }
      hotIf(m_uDropState, DropButtonRect());
      hotIf(m_uRightState, RightButtonRect());
      Invalidate();
      break;
    case EventButtonUp:
      if (!editing) {
        for (Segment& seg : m_segments) {
          seg.textState &= ~kPressed;
          seg.arrowState &= ~kPressed;
        }
        for (int i = 0; i < static_cast<int>(m_segments.size()); ++i) {
          const RECT r = m_segments[static_cast<size_t>(i)].rcText;
          if (Inside(r, pt) && Inside(r, m_ptPress)) {
            m_nDropKind = kSegmentText;
            m_nDropIndex = i;
            Choose(m_segments[static_cast<size_t>(i)].text);
            break;
          }
        }
      }
      if ((m_uFrameState & UISTATE_CAPTURED) != 0) m_uFrameState &= ~kPressed;
      if ((m_uDropState & UISTATE_CAPTURED) != 0) m_uDropState &= ~kPressed;
      if ((m_uRightState & UISTATE_CAPTURED) != 0) {
        m_uRightState &= ~kPressed;
        if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyPathNavigate, 1);
      }
      Invalidate();
      break;
    case EventMouseEnter:
      m_uFrameState |= UISTATE_HOT;
      hotIf(m_uDropState, DropButtonRect());
      hotIf(m_uRightState, RightButtonRect());
      if (!editing) UpdateHot(pt);
      Invalidate();
      break;
    case EventMouseLeave:
      for (UINT* s : {&m_uFrameState, &m_uDropState, &m_uRightState, &m_uIconState, &m_uIconArrowState})
        *s &= ~(UISTATE_HOT | UISTATE_PUSHED);
      if (!editing) {
        for (Segment& seg : m_segments) {
          seg.textState &= ~(UISTATE_HOT | UISTATE_PUSHED);
          seg.arrowState &= ~(UISTATE_HOT | UISTATE_PUSHED);
        }
      }
      if (GetDropDownWindow() == nullptr) {
        m_nDropKind = kNone;
        m_nDropIndex = -1;
      }
      Invalidate();
      break;
    case EventKeyDown:
      if (event.chKey == VK_RETURN && editing) ::PostMessageW(GetEditWindow(), WM_CLOSE, 0, 0);
      break;
    default: break;
  }
  CUIBasicList::DoEvent(event);
}

// ---- menus ----

void CUIFilePathCtrl::BuildRows() {
  struct Row {
    std::wstring text;
    const TUIImageInfo* image;
    bool selected;
    bool separatorAfter;
  };
  std::vector<Row> rows;
  std::vector<RootItem> roots;
  if (m_nDropKind == kDropButton) {
    int n = 0;
    for (auto it = m_recent.rbegin(); it != m_recent.rend() && n < 5; ++it, ++n) {
      const std::wstring display = ToDisplayPath(*it);
      rows.push_back(Row{display, GetPathIcon(display), false, false});
    }
    if (m_recent.empty()) {
      const std::wstring display = ToDisplayPath(m_sPath);
      rows.push_back(Row{display, GetPathIcon(display), false, false});
    }
  } else if (m_nDropKind == kSegmentArrow && m_nDropIndex == kIconIndex) {
    {
      std::lock_guard<std::recursive_mutex> hold(m_lock);
      roots = m_rootItems;
    }
    const std::wstring first = m_segments.empty() ? std::wstring() : m_segments[0].text;
    for (const RootItem& r : roots) rows.push_back(Row{r.text, &r.image, EqualNoCase(r.path, first), r.separatorAfter});
  } else if (m_nDropKind == kSegmentArrow && m_nDropIndex >= 0) {
    m_subFolders.clear();
    m_sDropFolder = JoinSegments(m_nDropIndex, true);
    if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifySubFolders);
    const std::wstring prefix = Trim(MatchedRootPrefix(m_sPath));
    const size_t next = static_cast<size_t>(m_nDropIndex) + 1;
    for (const std::wstring& path : m_subFolders) {
      bool hidden = false;
      for (const std::wstring& h : m_hidden) hidden = hidden || EqualNoCase(path, prefix + L"\\" + h);
      if (hidden) continue;
      const size_t slash = path.rfind(L'\\');
      const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
      const bool selected = next < m_segments.size() && EqualNoCase(name, m_segments[next].text);
      rows.push_back(Row{name, nullptr, selected, false});
    }
  }
  RemoveAll();
  m_iCurSel = -1;
  for (const Row& r : rows) {
    auto* row = new CUIListPathElement();
    row->SetText(r.text.c_str());
    if (r.image != nullptr) row->SetIconImage(*r.image);
    row->SetMark(r.selected);
    Add(row);
    if (r.separatorAfter) {
      auto* sep = new CUIListPathElement();
      sep->SetEnabled(false);
      Add(sep);
    }
  }
}

bool CUIFilePathCtrl::Activate() {
  if (!CUIControl::Activate()) return false;
  BuildRows();
  if (GetDropDownWindow() != nullptr) {
    m_pDropDown->Relayout();
  } else {
    m_pDropDown = new CUIDropDownWnd();
    if (m_pDropDown->Init(this) == nullptr) {
      delete m_pDropDown;
      m_pDropDown = nullptr;
    } else if (m_pManager != nullptr) {
      m_pManager->SendNotify(this, NotifyDropDown);
    }
  }
  Invalidate();
  return true;
}

void CUIFilePathCtrl::CloseDropDown() {
  if (HWND hwnd = GetDropDownWindow()) ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
}

RECT CUIFilePathCtrl::GetListRect() const {
  const int count = m_items.GetSize();
  if (count == 0) return RECT{0, 0, 0, 0};
  const int rows = std::min(count, 15);
  int separators = 0;
  for (int i = 0; i < rows; ++i) separators += m_items.GetAt(i)->GetText().IsEmpty() ? 1 : 0;
  const int height = (rows - separators) * m_nItemHeight + m_rcSpan.top + m_rcSpan.bottom + separators * m_nSeparatorHeight;
  int left = m_rcItem.left - m_rcSpan.left - 2, top = m_rcItem.bottom - m_rcSpan.top + 1, width = 200;
  if (m_nDropKind == kDropButton) {
    width = Width(m_rcItem) - m_nRightWidth + m_rcSpan.left + m_rcSpan.right + 4;
  } else if (m_nDropKind == kSegmentArrow && m_nDropIndex == kIconIndex) {
    top = m_rcIconArrow.bottom - m_rcSpan.top + 1;
  } else if (m_nDropKind == kSegmentArrow && m_nDropIndex >= 0 && m_nDropIndex < static_cast<int>(m_segments.size())) {
    const RECT& arrow = m_segments[static_cast<size_t>(m_nDropIndex)].rcArrow;
    left = arrow.left - m_rcSpan.left - 2;
    top = arrow.bottom - m_rcSpan.top + 1;
  }
  return RECT{left, top, left + width, top + height};
}

void CUIFilePathCtrl::OnDropDownClosed() {
  m_pDropDown = nullptr;  // the window deletes itself
  if (m_bDying) return;
  CUIControl* chosen = m_iCurSel >= 0 ? m_items.GetAt(m_iCurSel) : nullptr;
  if (chosen != nullptr) Choose(static_cast<LPCWSTR>(chosen->GetText()));
  RemoveAll();
  m_iCurSel = -1;
  Invalidate();
}

void CUIFilePathCtrl::Choose(const std::wstring& text) {
  std::wstring target;
  if (m_nDropKind == kDropButton) {
    target = ToRealPath(text);
  } else if (m_nDropKind == kSegmentArrow && m_nDropIndex == kIconIndex) {
    std::wstring path = text;
    {
      std::lock_guard<std::recursive_mutex> hold(m_lock);
      for (const RootItem& r : m_rootItems) {
        if (r.text == text) {
          path = r.path;
          break;
        }
      }
    }
    target = ToRealPath(path);
  } else if (m_nDropKind == kSegmentArrow && m_nDropIndex >= 0) {
    if (text.find(L'\\') != std::wstring::npos) return;
    const size_t next = static_cast<size_t>(m_nDropIndex) + 1;
    if (next >= m_segments.size()) {
      target = m_sPath + L"\\" + text + L"\\";
    } else {
      m_segments[next].text = text;
      target = JoinSegments(static_cast<int>(next), true);
    }
  } else if (m_nDropKind == kSegmentText) {
    target = JoinSegments(m_nDropIndex, true);
  }
  if (!target.empty()) Navigate(target, true, false, false, false, false);
}
