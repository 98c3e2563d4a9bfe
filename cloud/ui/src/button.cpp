/*
 * Implements a push button that can also act as a check box, radio button, tab or split button
 * with a drop-down part, and two variants that size themselves differently. DoEvent turns mouse
 * and key input into state bits and calls Click or PickTab, which change the check and send
 * NotifyClick through Activate. DoPaint merges the state into flags, redraws the pictures into a
 * cached bitmap only when the look is dirty, and then paints the text straight onto the target.
 * Setters that change a picture or the size must drop the cache, while a change of state only has
 * to mark the look dirty.
 */
#include "ui/button.h"

#include <algorithm>
#include <cwchar>

#include "ui/button_click.h"
#include "ui/paint_manager.h"
#include "ui/render.h"
#include "ui/ui_theme.h"

namespace {

// An all-zero rectangle stands for a part that was not set: the drop-down part then does not
// exist, and the other parts cover the whole button.
bool IsZero(const RECT& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }
bool IsTrueText(LPCWSTR v) { return v != nullptr && wcscmp(v, L"true") == 0; }

// Group ranges wider than this are walked over the tree rather than id by id.
constexpr int kGroupIdWalkLimit = 1024;

}  // namespace

CUIButton::CUIButton() {
  // Without these flags being set here, nothing in the class asks for tab stops, cursor events or
  // the Return key.
  m_uControlFlags = UIFLAG_TABSTOP | UIFLAG_SETCURSOR | UIFLAG_WANTRETURN | UIFLAG_PRESSKEYS;
  // The four styles are in the order normal, hot, pushed and disabled, which DoPaint relies on
  // when it picks one.
  m_textStyles[0].crText = 0;
  m_textStyles[1].crText = 0x140000;
  m_textStyles[2].crText = 0x140000;
  m_textStyles[3].crText = 0x808080;
}

CUIButton::~CUIButton() = default;

LPCWSTR CUIButton::GetClass() const { return L"ButtonUI"; }

LPVOID CUIButton::GetInterface(LPCWSTR name) {
  // The cast to IUIChecked must come before the pointer becomes untyped, because callers such as
  // SetChecked cast it straight back to IUIChecked, and the address of that base can differ from
  // the address of the button.
  if (name != nullptr && wcscmp(name, L"UIChecked") == 0) return static_cast<IUIChecked*>(this);
  return CUIControl::GetInterface(name);
}

// Sends the click only when the base class lets the control act. Code that needs this check
// without a click, such as the drop-down and double click cases of DoEvent, calls
// CUIControl::Activate directly.
bool CUIButton::Activate() {
  if (!CUIControl::Activate()) return false;
  if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyClick);
  return true;
}

// An unchecked tab becomes checked and sends a click. A checked one is unchecked without a click
// if it has no group; within a group nothing happens, so that the group keeps its chosen tab.
void CUIButton::PickTab() {
  const bool grouped = m_nGroupFirst != -1 && m_nGroupLast != -1;
  if (!m_bChecked) {
    SetChecked(true);
    Activate();
  } else if (!grouped) {
    SetChecked(false);
  }
}

// The check changes before the notice goes out, so a click handler already sees the new state. A
// normal button never changes its check here.
void CUIButton::Click() {
  if (m_nButtonType != UIBTN_NORMAL && ClickChangesCheck(m_bChecked, m_nGroupFirst != -1 && m_nGroupLast != -1))
    SetChecked(!m_bChecked);
  Activate();
}

// Needed when the size or a picture changes, as DoPaint then makes a new bitmap. Setting
// m_bLookDirty alone keeps the bitmap and only redraws its content.
void CUIButton::DropCache() {
  m_cache.reset();
  m_bLookDirty = true;
}

void CUIButton::SetText(LPCWSTR text) {
  CUIControl::SetText(text);
  if (text != nullptr) {
    // The character after the first ampersand becomes the shortcut, so "&Open" gives O; an
    // ampersand at the very end is ignored.
    if (const wchar_t* amp = wcschr(text, L'&'); amp != nullptr && amp[1] != 0) SetShortcut(amp[1]);
    // Text holding both angle brackets is drawn as markup from now on; nothing here turns that off
    // again.
    if (wcschr(text, L'<') != nullptr && wcschr(text, L'>') != nullptr) m_bMarkup = true;
  }
  // With automatic width the button resizes itself at once, from its picture if it has one and
  // otherwise from the minimum width. The division comes first and drops the remainder: a picture
  // 125 wide gives 2 * 10 = 20.
  if (m_bAutoWidth) {
    m_nFixedWidth = 0;
    EstimateSize(SIZE{0, 0});
    RECT rc = m_rcItem;
    if (m_image.pImage != nullptr)
      rc.right = rc.left + 2 * (static_cast<int>(m_image.pImage->GetWidth()) / 12);
    else
      rc.right = rc.left + m_nMinWidth;
    SetPos(rc);
  }
  DropCache();
}

void CUIButton::SetPos(RECT rc) {
  // The cached bitmap has the size of the old rectangle, so it must not outlive it.
  DropCache();
  CUIControl::SetPos(rc);
}

// The part is stored relative to the button: {60, 0, 80, 24} in a button at (100, 20) covers x
// from 160 to 179 and y from 20 to 43, since PtInRect leaves out the right and bottom edges.
bool CUIButton::InDropDown(POINT pt) const {
  if (IsZero(m_rcDropDown)) return false;
  RECT part = m_rcDropDown;
  ::OffsetRect(&part, m_rcItem.left, m_rcItem.top);
  return ::PtInRect(&part, pt) != 0;
}

// Cases that return have used up the event; those that break also hand it to the base class at the
// end.
void CUIButton::DoEvent(TEventUI& event) {
  const POINT pt = event.ptMouse;
  switch (event.Type) {
    case EventMouseMove:
      if (m_uButtonState & UISTATE_CAPTURED) {
        if (::PtInRect(&m_rcItem, pt)) m_uButtonState |= UISTATE_PUSHED;
        m_uDropDownState |= UISTATE_PUSHED;
        Invalidate();
      }
      // The tooltip follows the part under the pointer, but only where a text of its own was set
      // for that part.
      if (InDropDown(pt)) {
        if (!m_sDropDownTip.IsEmpty()) SetToolTip(m_sDropDownTip);
        m_uDropDownState |= UISTATE_HOT;
      } else {
        if (!m_sButtonTip.IsEmpty()) SetToolTip(m_sButtonTip);
        m_uDropDownState &= ~UISTATE_HOT;
      }
      m_bLookDirty = true;
      Invalidate();
      break;
    case EventMouseEnter:
      // A pointer that comes in with the left button held does not light the button up.
      if (!(event.wKeyState & UIKEY_LBUTTON)) {
        // With a delay, the hot look waits for the timer; leaving the button earlier kills that
        // timer, so a quick pass over it shows nothing.
        if (m_uHotDelay > 0) {
          SetTimer(UI_BUTTON_HOT_TIMER, m_uHotDelay);
        } else {
          m_uButtonState |= UISTATE_HOT;
          if (InDropDown(pt)) m_uDropDownState |= UISTATE_HOT;
        }
        Invalidate();
      }
      if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyMouseEnter);
      break;
    case EventMouseLeave:
      if (m_uHotDelay > 0) KillTimer(UI_BUTTON_HOT_TIMER);
      m_uButtonState &= ~UISTATE_HOT;
      m_uDropDownState &= ~UISTATE_HOT;
      Invalidate();
      if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyMouseLeave);
      break;
    case EventTimer:
      if (event.wParam == UI_BUTTON_HOT_TIMER) {
        // Stopped at once, as the delay has to run only one time per entry.
        KillTimer(UI_BUTTON_HOT_TIMER);
        m_uButtonState |= UISTATE_HOT;
        m_uDropDownState |= UISTATE_HOT;
        Invalidate();
      }
      break;
    case EventButtonDown: {
      // The press is kept in screen coordinates, so that if the window moves along with the
      // pointer, the release still counts as movement and not as a click.
      m_ptDown = pt;
      if (m_pManager != nullptr && m_pManager->GetPaintWindow() != nullptr)
        ::ClientToScreen(m_pManager->GetPaintWindow(), &m_ptDown);
      if (::PtInRect(&m_rcItem, pt) && IsEnabled()) {
        const bool dropPart = InDropDown(pt);
        if (dropPart) m_uDropDownState |= UISTATE_PUSHED | UISTATE_CAPTURED;
        m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
        Invalidate();
        if (dropPart) {
          // The base Activate is used so that pressing the drop-down part sends NotifyDropDown and
          // no click. If the part is already dropped down, no second notice is sent.
          if (CUIControl::Activate() && !m_bDroppedDown && m_pManager != nullptr)
            m_pManager->SendNotify(this, NotifyDropDown);
          return;
        }
        // Tabs act on the press, which is why the release below leaves them out.
        if (m_nButtonType == UIBTN_TAB) PickTab();
      }
      break;
    }
    case EventButtonUp: {
      // A release counts only if the press began on this button.
      if (m_uButtonState & UISTATE_CAPTURED) {
        POINT up = pt;
        if (m_pManager != nullptr && m_pManager->GetPaintWindow() != nullptr)
          ::ClientToScreen(m_pManager->GetPaintWindow(), &up);
        // Up to 4 pixels of movement each way still make a click: from (100, 100) to (104, 96)
        // does, to (105, 100) does not.
        const bool still = std::abs(up.x - m_ptDown.x) < 5 && std::abs(up.y - m_ptDown.y) < 5;
        if (::PtInRect(&m_rcItem, pt) && still && !m_bDroppedDown && !InDropDown(pt) &&
            m_nButtonType != UIBTN_TAB)
          Click();
        m_uButtonState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
        m_uDropDownState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
        Invalidate();
      }
      // Sent for each release that arrives, whether or not it made a click.
      if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyButtonUp);
      break;
    }
    case EventKeyDown:
      // The focused button is pressed from the keyboard as by the mouse; a disabled one is not.
      if ((event.chKey == VK_RETURN || event.chKey == VK_SPACE) && IsVisible() && IsEnabled()) {
        if (m_nButtonType == UIBTN_TAB)
          PickTab();
        else
          Click();
        return;
      }
      break;
    case EventDoubleClick:
      if (CUIControl::Activate() && m_pManager != nullptr) m_pManager->SendNotify(this, NotifyDoubleClick);
      break;
    case EventContextMenu:
      if (CUIControl::Activate() && m_pManager != nullptr) m_pManager->SendNotify(this, NotifyContextMenu);
      break;
    case EventSetCursor:
      if (::PtInRect(&m_rcItem, pt) && m_bShowHand && (IsEnabled() || m_bHandWhenDisabled)) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
        // Returning here keeps the base class from handling the cursor after the hand was set.
        return;
      }
      break;
    default: break;
  }
  CUIControl::DoEvent(event);
}

void CUIButton::SetAttribute(LPCWSTR name, LPCWSTR value) {
  if (name == nullptr) return;
  // A missing value is read as empty text, so switches become false and numbers 0.
  if (value == nullptr) value = L"";
  if (wcscmp(name, L"width") == 0) {
    m_nFixedWidth = static_cast<int>(wcstol(value, nullptr, 10));
    UpdateLayout();
  } else if (wcscmp(name, L"align") == 0) {
    ParseTextStyle(name, value, m_uTextStyle);
  } else if (wcscmp(name, L"id") == 0) {
    SetID(static_cast<UINT>(wcstol(value, nullptr, 10)));
  } else if (wcscmp(name, L"padding") == 0) {
    m_szPadding = ParseSize(value);
  } else if (wcscmp(name, L"autoestimatewidth") == 0) {
    m_bAutoWidth = IsTrueText(value);
    Invalidate();
  } else if (wcscmp(name, L"check") == 0) {
    SetChecked(IsTrueText(value));
  } else if (wcscmp(name, L"dropdown") == 0) {
    m_bDroppedDown = IsTrueText(value);
    Invalidate();
  } else if (wcscmp(name, L"showdropdownalway") == 0) {
    m_bShowDropDownAlways = IsTrueText(value);
  } else if (wcscmp(name, L"showhand") == 0) {
    m_bShowHand = IsTrueText(value);
    // "showhand" and "showhandforce" write the same two fields, so the one applied last wins.
    m_bHandWhenDisabled = false;
    m_uControlFlags |= UIFLAG_SETCURSOR;
  } else if (wcscmp(name, L"showhandforce") == 0) {
    m_bShowHand = true;
    m_bHandWhenDisabled = IsTrueText(value);
    m_uControlFlags |= UIFLAG_SETCURSOR;
  } else if (wcscmp(name, L"showoverlay") == 0) {
    SetShowOverlay(IsTrueText(value));
  } else if (wcscmp(name, L"highlight") == 0) {
    SetHighlight(IsTrueText(value));
  } else if (wcscmp(name, L"buttontooltip") == 0) {
    m_sButtonTip = value;
  } else if (wcscmp(name, L"dropdowntip") == 0) {
    m_sDropDownTip = value;
  } else if (wcscmp(name, L"minwidth") == 0) {
    m_nMinWidth = static_cast<int>(wcstol(value, nullptr, 10));
    Invalidate();
  } else if (wcscmp(name, L"delayhot") == 0) {
    m_uHotDelay = static_cast<UINT>(wcstoul(value, nullptr, 10));
  } else if (wcscmp(name, L"showindex") == 0) {
    // Kept by skins for their own bookkeeping; nothing to do here.
  } else if (wcscmp(name, L"buttontype") == 0) {
    // An unknown type name falls back to a normal button.
    int type = UIBTN_NORMAL;
    if (wcscmp(value, L"checkbutton") == 0) type = UIBTN_TOGGLE;
    else if (wcscmp(value, L"checkbox") == 0) type = UIBTN_CHECKBOX;
    else if (wcscmp(value, L"radio") == 0 || wcscmp(value, L"radiobox") == 0) type = UIBTN_RADIO;
    else if (wcscmp(value, L"tab") == 0) type = UIBTN_TAB;
    SetButtonType(type);
  } else if (wcscmp(name, L"groupminmax") == 0) {
    int first = -1, last = -1;
    // Any single character may separate the two numbers: "101,105" gives 101 and 105. If either is
    // missing, the old group stays.
    if (swscanf(value, L"%d%*lc%d", &first, &last) == 2) SetGroupRange(first, last);
  } else if (wcscmp(name, L"rectimage") == 0) {
    m_rcImage = ParseRect(value);
  } else if (wcscmp(name, L"recticon") == 0) {
    m_rcIcon = ParseRect(value);
  } else if (wcscmp(name, L"recttext") == 0) {
    m_rcText = ParseRect(value);
  } else if (wcscmp(name, L"rectoverlay") == 0) {
    m_rcOverlay = ParseRect(value);
  } else if (wcscmp(name, L"rectdropdown") == 0) {
    m_rcDropDown = ParseRect(value);
  } else {
    CUIControl::SetAttribute(name, value);
  }
}

// As with SetImageAttribute, the result is false even when the value was taken.
bool CUIButton::SetFontAttribute(LPCWSTR property, const TUIFontInfo& style) {
  if (TakeStateTextStyle(m_textStyles, property, style)) Invalidate();
  return false;
}

bool CUIButton::SetImageAttribute(LPCWSTR property, const TUIImageInfo& image) {
  if (property == nullptr) return false;
  if (wcscasecmp(property, L"image") == 0) SetImage(image);
  else if (wcscasecmp(property, L"icon") == 0) SetIcon(image, UIDRAW_CENTER);
  else if (wcscasecmp(property, L"dropdown") == 0) {
    m_dropDown = image;
    DropCache();
    Invalidate();
  } else if (wcscasecmp(property, L"overlay") == 0) SetOverlay(image);
  else if (wcscasecmp(property, L"highlightoverlay") == 0) SetHighlightOverlay(image);
  return false;
}

// Checking a button that belongs to a group unchecks the other members. With the range 101 to 105
// and own id 103, the ids 101, 102, 104 and 105 are unchecked. Those nested calls pass false and
// so return before the group code, which keeps them from spreading further.
void CUIButton::SetChecked(bool checked) {
  if (checked == m_bChecked) return;
  m_bChecked = checked;
  m_bLookDirty = true;
  Invalidate();
  if (!checked || m_nGroupFirst == -1 || m_nGroupLast == -1 || m_pManager == nullptr) return;
  auto uncheck = [](CUIControl* c) {
    if (auto* checkable = static_cast<IUIChecked*>(c->GetInterface(L"UIChecked"))) checkable->SetChecked(false);
  };
  const int own = static_cast<int>(GetID());
  // Both ends belong to the group. A range of 1 to 1025 has a difference of 1024 and is still
  // looked up id by id; 1 to 1026 goes to the tree walk.
  if (m_nGroupLast - m_nGroupFirst <= kGroupIdWalkLimit) {
    for (int id = m_nGroupFirst; id <= m_nGroupLast; ++id) {
      if (id == own) continue;
      if (CUIControl* c = m_pManager->FindControlById(id)) uncheck(c);
    }
    return;
  }
  // A range wider than any window holds (from a damaged skin): visit the controls
  // that exist instead of every id in the range.
  CUIControl* root = m_pManager->GetRoot();
  if (root == nullptr) return;
  // The callback cannot capture anything, so what it needs travels through the data pointer. The
  // struct lives on the stack, which is enough because it is used only during the walk.
  struct Range {
    int first, last, own;
    CUIControl* self;
  } range{m_nGroupFirst, m_nGroupLast, own, this};
  root->FindControl(
      [](CUIControl* c, LPVOID data) -> CUIControl* {
        const auto* r = static_cast<const Range*>(data);
        // Group members are found by their names, the decimal text of their ids.
        const CStdString name = c->GetName();
        // Only names made of digits and minus signs pass. Without this test wcstol would read a
        // name such as "ok" as 0, and a range that includes 0 would take that control for a
        // member.
        if (name.IsEmpty() || name.GetLength() > 10 || wcsspn(name, L"-0123456789") != static_cast<size_t>(name.GetLength()))
          return nullptr;
        const long id = wcstol(name, nullptr, 10);
        if (c != r->self && id != r->own && id >= r->first && id <= r->last)
          if (auto* checkable = static_cast<IUIChecked*>(c->GetInterface(L"UIChecked"))) checkable->SetChecked(false);
        // Null reports no match, so the search goes on to the remaining controls.
        return nullptr;
      },
      &range, UIFIND_ALL);
}

bool CUIButton::SetCheckedAndGet(bool checked) {
  SetChecked(checked);
  return IsChecked();
}

// The value -1 at either end means that there is no group.
void CUIButton::SetGroupRange(int first, int last) {
  m_nGroupFirst = first;
  m_nGroupLast = last;
}

// Check boxes and radio buttons get a 15 pixel icon column with the text to its right: at 100 by
// 20 the icon takes {0, 0, 15, 20} and the text {15, 0, 100, 20}. This replaces rectangles and a
// text style set earlier, so custom ones must be set afterwards. The result is the current width.
int CUIButton::SetButtonType(int type) {
  m_nButtonType = type;
  const int w = m_rcItem.right - m_rcItem.left, h = m_rcItem.bottom - m_rcItem.top;
  if (type == UIBTN_CHECKBOX || type == UIBTN_RADIO) {
    m_rcIcon = RECT{0, 0, 15, h};
    m_rcText = RECT{15, 0, w, h};
    m_uTextStyle = DT_VCENTER | DT_SINGLELINE;
    // An icon that was set before is kept; the default one only fills the gap.
    if (m_icon.pImage == nullptr) {
      m_icon = type == UIBTN_CHECKBOX ? GetDefaultCheckBoxImage() : GetDefaultRadioImage();
      DropCache();
    }
  }
  return w;
}

void CUIButton::SetTextStyle(UINT format) {
  // DT_VCENTER has an effect only together with DT_SINGLELINE, so both are added for centred or
  // right-aligned text.
  if (format & (DT_CENTER | DT_RIGHT)) format |= DT_VCENTER | DT_SINGLELINE;
  m_uTextStyle = format;
  Invalidate();
}

void CUIButton::SetTextStyles(const TUIFontInfo& normal, const TUIFontInfo& hot, const TUIFontInfo& pushed,
                              const TUIFontInfo& disabled) {
  m_textStyles[0] = normal;
  m_textStyles[1] = hot;
  m_textStyles[2] = pushed;
  m_textStyles[3] = disabled;
  // Text is not part of the cached bitmap, so a repaint is enough and the look stays clean.
  Invalidate();
}

void CUIButton::SetImage(const TUIImageInfo& image) {
  m_image = image;
  DropCache();
  Invalidate();
}

void CUIButton::SetImageObject(Gdiplus::Image* image, int frames, int left, int top, int right, int bottom) {
  TUIImageInfo info;
  info.pImage = image;
  if (image != nullptr)
    info.rcSource = RECT{0, 0, static_cast<LONG>(image->GetWidth()), static_cast<LONG>(image->GetHeight())};
  info.nFrameCount = frames;
  info.rcStyleBox = RECT{left, top, right, bottom};
  SetImage(info);
}

void CUIButton::SetIcon(const TUIImageInfo& icon, int drawMode) {
  m_icon = icon;
  m_nIconDrawMode = drawMode;
  DropCache();
  Invalidate();
}

void CUIButton::SetOverlay(const TUIImageInfo& overlay) {
  m_overlay = overlay;
  DropCache();
  Invalidate();
}

void CUIButton::SetHighlightOverlay(const TUIImageInfo& overlay) {
  m_highlightOverlay = overlay;
  DropCache();
  Invalidate();
}

// These rectangles are relative to the button's top left corner, and all zeros selects the whole
// button.
void CUIButton::SetImageRect(int l, int t, int r, int b) { m_rcImage = RECT{l, t, r, b}; }
void CUIButton::SetTextRect(int l, int t, int r, int b) { m_rcText = RECT{l, t, r, b}; }
void CUIButton::SetIconRect(int l, int t, int r, int b) { m_rcIcon = RECT{l, t, r, b}; }
void CUIButton::SetOverlayRect(int l, int t, int r, int b) { m_rcOverlay = RECT{l, t, r, b}; }

void CUIButton::SetShowHand(bool show, bool whenDisabled) {
  m_bShowHand = show;
  m_bHandWhenDisabled = whenDisabled;
  m_uControlFlags |= UIFLAG_SETCURSOR;
}

void CUIButton::SetShowOverlay(bool show) {
  if (show == m_bShowOverlay) return;
  m_bShowOverlay = show;
  m_bLookDirty = true;
  Invalidate();
}

void CUIButton::SetHighlight(bool highlight) {
  if (highlight == m_bHighlight) return;
  m_bHighlight = highlight;
  m_bLookDirty = true;
  Invalidate();
}

void CUIButton::SetDropDown(bool droppedDown) {
  // PaintFlags shows an open drop-down as pushed; when that changes the flags, DoPaint marks the
  // look dirty by itself.
  m_bDroppedDown = droppedDown;
  Invalidate();
}

void CUIButton::SetShowDropDownAlways(bool always) { m_bShowDropDownAlways = always; }
void CUIButton::SetButtonToolTip(LPCWSTR text) { m_sButtonTip = text; }
void CUIButton::SetDropDownTip(LPCWSTR text) { m_sDropDownTip = text; }
void CUIButton::SetHotDelay(UINT ms) { m_uHotDelay = ms; }

// Disabled wins over pushed, and pushed over hot. A checked button uses the second set of four, so
// checked and hot gives 1 + 4 = 5.
int CUIButton::GetStateIndex(UINT state) const {
  int index = 0;
  if (state & UISTATE_DISABLED) index = 3;
  else if (state & UISTATE_PUSHED) index = 2;
  else if (state & UISTATE_HOT) index = 1;
  return m_bChecked ? index + 4 : index;
}

// Builds the flags for drawing only; m_uButtonState itself is not changed by focus, highlight or
// an open drop-down.
UINT CUIButton::PaintFlags() const {
  UINT flags = m_uButtonState;
  if (IsFocused()) flags |= UISTATE_FOCUSED;
  if (!IsEnabled()) flags |= UISTATE_DISABLED;
  if (IsHot() || m_bDroppedDown) flags |= UISTATE_PUSHED;
  if (m_bHighlight) flags |= UISTATE_HOT;
  return flags;
}

// The result starts at (0, 0) because the parts are drawn into the cached bitmap and not onto the
// window.
RECT CUIButton::PartRect(const RECT& part) const {
  if (!IsZero(part)) return part;
  return RECT{0, 0, m_rcItem.right - m_rcItem.left, m_rcItem.bottom - m_rcItem.top};
}

// A fixed width replaces measuring; the padding is added on both sides in either case. Text 50
// wide with font height 15 and padding 6 by 2 gives 50 + 12 = 62 by 15 + 4 + 4 = 23.
SIZE CUIButton::EstimateSize(SIZE) {
  SIZE size{m_nFixedWidth, m_pManager != nullptr ? static_cast<LONG>(m_pManager->GetThemeFontInfo(1).tmHeight) + 4 : 16};
  if (m_nFixedWidth == 0 && m_pManager != nullptr && !m_sText.IsEmpty()) {
    RECT rc{0, 0, 9999, 20};
    int links = 0;
    // DT_CALCRECT only measures: it fits the rectangle to the text and paints nothing.
    CUIRender::DrawThemeText(m_pManager->GetPaintDC(), m_pManager, rc, m_sText, 49, UI_THEME_NO_COLOR, nullptr, links,
                             DT_CALCRECT | DT_SINGLELINE);
    size.cx = rc.right - rc.left;
  }
  size.cx += 2 * m_szPadding.cx;
  size.cy += 2 * m_szPadding.cy;
  return size;
}

void CUIButton::DoPaint(HDC dc, const RECT& paint) {
  (void)paint;
  const int w = m_rcItem.right - m_rcItem.left, h = m_rcItem.bottom - m_rcItem.top;
  const UINT flags = PaintFlags();
  // Focus, enabling and the like can change without passing through a setter of this class, so the
  // flags are compared with those of the last paint.
  if (flags != m_uLastPaintFlags) m_bLookDirty = true;
  m_uLastPaintFlags = flags;
  if (!m_cache && w > 0 && h > 0) {
    m_cache = std::make_unique<Gdiplus::Bitmap>(w, h, Gdiplus::PixelFormat32bppPARGB);
    // If the bitmap cannot be made, the pictures are left out of this paint but the text is still
    // drawn.
    if (m_cache->GetLastStatus() != Gdiplus::Ok) m_cache.reset();
    m_bLookDirty = true;
  }
  const int state = GetStateIndex(flags);
  if (m_cache && m_bLookDirty) {
    Gdiplus::Graphics g(m_cache.get());
    // Cleared to transparent, so the previous look is gone and what lies behind the button shows
    // through.
    g.Clear(Gdiplus::Color(0, 0, 0, 0));
    if ((m_nButtonType == UIBTN_CHECKBOX || m_nButtonType == UIBTN_RADIO) && m_icon.pImage == nullptr)
      m_icon = m_nButtonType == UIBTN_CHECKBOX ? GetDefaultCheckBoxImage() : GetDefaultRadioImage();
    m_nLastImageFrame = -1;
    if (m_image.pImage != nullptr) {
      int frame = state;
      // A picture with too few frames falls back to its pushed, hot or only frame: state 5 gives
      // frame 5 of eight, but frame 2 of four, 1 of two and 0 of one.
      if (frame >= m_image.nFrameCount) frame = m_image.nFrameCount > 2 ? 2 : (m_image.nFrameCount > 1 ? 1 : 0);
      CUIRender::DrawImageFrame(g, PartRect(m_rcImage), m_image, frame, UIDRAW_STYLEBOX);
      m_nLastImageFrame = frame;
    }
    if (m_icon.pImage != nullptr) {
      const int frame = state < m_icon.nFrameCount ? state : 0;
      CUIRender::DrawImageFrame(g, PartRect(m_rcIcon), m_icon, frame, m_nIconDrawMode);
    }
    if (m_dropDown.pImage != nullptr && (m_bChecked || m_bDroppedDown || m_bShowDropDownAlways || (flags & UISTATE_HOT))) {
      UINT dropFlags = m_uDropDownState | (flags & UISTATE_DISABLED);
      // The drop-down part looks pressed only while it is really open, whatever its own state bits
      // say.
      if (!m_bDroppedDown) dropFlags &= ~UISTATE_PUSHED;
      int frame = GetStateIndex(dropFlags);
      // A picture without checked frames uses the unchecked ones: index 5 of four frames becomes
      // 1.
      if (frame > 3 && frame >= m_dropDown.nFrameCount) frame -= 4;
      CUIRender::DrawImageFrame(g, PartRect(m_rcDropDown), m_dropDown, frame, UIDRAW_RIGHTMIDDLE);
    }
    if (m_bShowOverlay) {
      const bool useHighlight =
          m_highlightOverlay.pImage != nullptr && m_highlightOverlay.nFrameCount >= 1 && (flags & UISTATE_HOT);
      // The highlight overlay replaces the normal one only in the hot state and only if it has a
      // picture.
      const TUIImageInfo& overlay = useHighlight ? m_highlightOverlay : m_overlay;
      if (overlay.pImage != nullptr)
        CUIRender::DrawImageFrame(g, PartRect(m_rcOverlay), overlay, state < overlay.nFrameCount ? state : 0,
                                  UIDRAW_CENTER);
    }
    m_bLookDirty = false;
  }
  if (m_cache) {
    Gdiplus::Graphics g(dc);
    g.DrawImage(m_cache.get(), m_rcItem.left, m_rcItem.top);
  }
  if (m_sText.IsEmpty()) return;
  // GetStateIndex does not fit here, since it adds 4 for a checked button and there are only four
  // text styles.
  int styleIndex = 0;
  if (flags & UISTATE_DISABLED) styleIndex = 3;
  else if (flags & UISTATE_PUSHED) styleIndex = 2;
  else if (flags & UISTATE_HOT) styleIndex = 1;
  const TUIFontInfo& style = m_textStyles[styleIndex];
  RECT rc = m_rcItem;
  if (!IsZero(m_rcText)) {
    rc = m_rcText;
    ::OffsetRect(&rc, m_rcItem.left, m_rcItem.top);
  }
  ::InflateRect(&rc, -1, -1);
  // With automatic width the text starts after the minimum width, which leaves that space to the
  // picture.
  if (m_bAutoWidth) rc.left += m_nMinWidth;
  ::IntersectRect(&rc, &rc, &m_rcItem);
  if (m_bMarkup) {
    int links = 0;
    CUIRender::DrawText(dc, m_pManager, rc, m_sText, style.crText, UI_NO_BACKGROUND, nullptr, links,
                        m_uTextStyle | DT_SINGLELINE);
  } else {
    CUIRender::DrawStyledText(dc, rc, m_sText, style, m_uTextStyle | DT_SINGLELINE, true, m_pManager);
  }
}

// ---- CUIImageButton ----

CUIImageButton::~CUIImageButton() = default;

LPCWSTR CUIImageButton::GetClass() const { return L"ImageButtonUI"; }

void CUIImageButton::SetAttribute(LPCWSTR name, LPCWSTR value) {
  if (name != nullptr && wcscmp(name, L"size") == 0)
    m_szFixed = ParseSize(value);
  else
    CUIButton::SetAttribute(name, value);
}

SIZE CUIImageButton::EstimateSize(SIZE available) {
  // Both sides must be set: 24 by 0 is ignored and the estimate of the base class is used.
  if (m_szFixed.cx != 0 && m_szFixed.cy != 0) return m_szFixed;
  return CUIButton::EstimateSize(available);
}

// ---- CUIAutoFixedButton ----

CUIAutoFixedButton::~CUIAutoFixedButton() = default;

LPCWSTR CUIAutoFixedButton::GetClass() const { return L"AutoFixedButtonUI"; }

void CUIAutoFixedButton::SetText(LPCWSTR text) {
  CUIButton::SetText(text);
  // New text changes the width this button asks for, so the parent is given its own position again
  // to make it lay out its children.
  if (m_pParent != nullptr) m_pParent->SetPos(m_pParent->GetPos());
}

void CUIAutoFixedButton::SetAttribute(LPCWSTR name, LPCWSTR value) {
  if (name != nullptr && wcscmp(name, L"xpadding") == 0)
    m_szXPadding = ParseSize(value);
  else if (name != nullptr && wcscmp(name, L"height") == 0)
    m_nHeight = static_cast<int>(wcstol(value ? value : L"", nullptr, 10));
  else
    CUIButton::SetAttribute(name, value);
}

// The two numbers of "xpadding" are both added to the text width: 8 and 10 around text 40 wide
// give 58. The height is the larger of the set height and the font height plus 4, so 24 wins over
// 14 + 4 = 18.
SIZE CUIAutoFixedButton::EstimateSize(SIZE) {
  // Without a manager there is neither a device context nor a font to measure with.
  if (m_pManager == nullptr) return SIZE{1, 1};
  RECT rc{0, 0, 9999, 20};
  CUIRender::DrawStyledText(m_pManager->GetPaintDC(), rc, m_sText, m_textStyles[0], m_uTextStyle | DT_CALCRECT, true,
                            m_pManager);
  const int textHeight = static_cast<int>(m_pManager->GetThemeFontInfo(1).tmHeight) + 4;
  return SIZE{m_szXPadding.cx + m_szXPadding.cy + (rc.right - rc.left), std::max(m_nHeight, textHeight)};
}
