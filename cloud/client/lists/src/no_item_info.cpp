// The empty-list placeholder record.
#include "lists/no_item_info.h"

#include "ui/render.h"

namespace {

bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }
bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

constexpr int kTextHeight = 20;
constexpr int kToggleWidth = 20;
constexpr int kStyleBoxMode = 11;
constexpr int kLeftCentreMode = 1;

// A frame index a strip can show: 0 for -1 or past the last frame.
int UsableFrame(int frame, const TUIImageInfo& image) {
  return (frame < 0 || frame >= image.nFrameCount) ? 0 : frame;
}

}  // namespace

CNoItemInfoEx::CNoItemInfoEx(CBaseListCtrl* owner) : CBaseListItem(owner, kRecordPlaceholder) {}

void CNoItemInfoEx::SetTexts(const std::wstring& text, const TUIFontInfo& normal, const TUIFontInfo& hot,
                             const TUIFontInfo& pressed, const TUIFontInfo& disabled) {
  m_text = text;
  m_styles[0] = normal;
  m_styles[1] = hot;
  m_styles[2] = pressed;
  m_styles[3] = disabled;
}

int CNoItemInfoEx::StateIndex() const {
  if (!m_enabled) return 3;
  if (m_pressed) return 2;
  return m_hot ? 1 : 0;
}

void CNoItemInfoEx::Draw(HDC dc, const RECT& rc) {
  if (dc == nullptr || !m_shown) return;
  const int state = StateIndex();
  const int rcWidth = rc.right - rc.left;
  if (m_picture.pImage != nullptr) {
    const int sourceW = m_picture.rcSource.right - m_picture.rcSource.left > 0
                            ? m_picture.rcSource.right - m_picture.rcSource.left
                            : static_cast<int>(m_picture.pImage->GetWidth());
    const int sourceH = m_picture.rcSource.bottom - m_picture.rcSource.top > 0
                            ? m_picture.rcSource.bottom - m_picture.rcSource.top
                            : static_cast<int>(m_picture.pImage->GetHeight());
    const int frameW = sourceW / std::max(1, m_picture.nFrameCount);
    const int x = rc.left + (rcWidth - frameW) / 2;
    m_rect = RECT{x, rc.top, x + frameW, rc.top + sourceH};
    CUIRender::DrawImageFrameDC(dc, m_rect, m_picture, UsableFrame(FrameIndex(), m_picture), kStyleBoxMode);
  } else {
    RECT measure = rc;
    CUIRender::DrawStyledText(dc, measure, m_text.c_str(), m_styles[state], DT_SINGLELINE | DT_CALCRECT, HasMarkup(),
                              nullptr);
    const int w = measure.right - measure.left;
    const int x = rc.left + (rcWidth - w) / 2;
    m_rect = RECT{x, rc.top, x + w, rc.top + kTextHeight};
  }
  if (m_toggleImage.pImage != nullptr) {
    const int left = m_rect.left + m_toggleOffset;
    m_toggleRect = RECT{left, m_rect.top, left + kToggleWidth, m_rect.bottom};
    CUIRender::DrawImageFrameDC(dc, m_toggleRect, m_toggleImage, UsableFrame(FrameIndex(), m_toggleImage),
                                kLeftCentreMode);
    m_textRect = m_rect;
    m_textRect.left = m_toggleRect.right + 2;
  } else {
    m_toggleRect = RECT{-1, -1, -1, -1};
    m_textRect = m_rect;
  }
  if (!m_text.empty()) {
    // Markup ("<c #rrggbb>", "<a>") is drawn as runs and its links found, with or without the
    // window's paint manager (which only adds the hover look).
    const bool markup = HasMarkup();
    m_linkCount = markup || m_manager ? kMaxLinks : 0;
    RECT text = m_textRect;
    CUIRender::DrawStyledText(dc, text, m_text.c_str(), m_styles[state], DT_SINGLELINE | DT_VCENTER,
                              markup || m_manager != nullptr, m_manager, m_linkCount ? m_links : nullptr,
                              m_linkCount ? &m_linkCount : nullptr);
  }
}

bool CNoItemInfoEx::InToggle(int x, int y) const {
  return m_toggleActive && !IsEmpty(m_toggleRect) && Inside(m_toggleRect, x, y);
}

int CNoItemInfoEx::LinkAt(int x, int y) const {
  for (int i = 0; i < m_linkCount && i < kMaxLinks; ++i)
    if (Inside(m_links[i], x, y)) return i;
  return -1;
}

bool CNoItemInfoEx::HitTestPart(int x, int y, int* part) {
  const int link = LinkAt(x, y);
  if (link < 0) return false;
  if (part) *part = link;
  return true;
}

void CNoItemInfoEx::OnMouseMove(UINT, int x, int y) {
  if (m_toggleActive && !IsEmpty(m_toggleRect)) {
    const BYTE hot = Inside(m_toggleRect, x, y) ? 1 : 0;
    if (hot != m_hot) {
      m_hot = hot;
      m_dirty = 1;
      NotifyOwner(false, -1);
    }
  }
  m_handCursor = LinkAt(x, y) >= 0;
  SetCursor(LoadCursorW(nullptr, m_handCursor ? IDC_HAND : IDC_ARROW));
}

void CNoItemInfoEx::OnLButtonDown(UINT, int x, int y) {
  bool counts;
  if (m_toggleActive && !IsEmpty(m_toggleRect)) counts = Inside(m_toggleRect, x, y);
  else if (m_linkCount > 0 || m_picture.pImage == nullptr) counts = LinkAt(x, y) >= 0;
  else counts = true;  // a picture without links: anywhere
  if (!counts) return;
  m_pressed = 1;
  m_dirty = 1;
  NotifyOwner(false, -1);
}

void CNoItemInfoEx::OnLButtonUp(UINT, int x, int y, int*) {
  if (InToggle(x, y)) m_toggled = m_toggled ? 0 : 1;
  m_pressed = 0;
  m_dirty = 1;
  NotifyOwner(true, -1);
}
