#include "ui/control.h"

#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <string>

#include "ui/paint_manager.h"

namespace {

// Reads count decimal numbers, each followed by one separator character; numbers
// missing at the end read as 0.
void ParseNumbers(LPCWSTR text, long* out, int count) {
  const wchar_t* p = text != nullptr ? text : L"";
  for (int i = 0; i < count; ++i) {
    out[i] = 0;
    if (*p == 0) continue;
    wchar_t* end = nullptr;
    out[i] = wcstol(p, &end, 10);
    p = end != nullptr ? end : p;
    if (*p != 0) ++p;
  }
}

bool Contains(LPCWSTR value, LPCWSTR word) { return value != nullptr && wcsstr(value, word) != nullptr; }
bool IsTrue(LPCWSTR value) { return value != nullptr && wcscmp(value, L"true") == 0; }

}  // namespace

CUIControl::CUIControl() = default;

CUIControl::~CUIControl() {
  if (m_pManager != nullptr) m_pManager->ForgetControl(this);
}

void CUIControl::Notify(TNotifyUI&) {}

CStdString CUIControl::GetName() const { return m_sName; }
void CUIControl::SetName(LPCWSTR name) { m_sName = name; }
UINT CUIControl::GetID() const { return m_nID; }
void CUIControl::SetID(UINT id) { m_nID = id; }

LPVOID CUIControl::GetInterface(LPCWSTR name) {
  if (name != nullptr && wcscmp(name, L"Control") == 0) return this;
  return nullptr;
}

bool CUIControl::Activate() { return IsVisible() && IsEnabled(); }
CUIControl* CUIControl::GetParent() const { return m_pParent; }
CStdString CUIControl::GetText() const { return m_sText; }

void CUIControl::SetText(LPCWSTR text) {
  m_sText = text;
  Invalidate();
}

CStdString CUIControl::GetToolTip() const { return m_sToolTip; }
void CUIControl::SetToolTip(LPCWSTR text) { m_sToolTip = text; }
WCHAR CUIControl::GetShortcut() const { return m_chShortcut; }
void CUIControl::SetShortcut(WCHAR ch) { m_chShortcut = ch; }
UINT_PTR CUIControl::GetTag() const { return m_pTag; }
void CUIControl::SetTag(UINT_PTR tag) { m_pTag = tag; }

void CUIControl::SetFocus() {
  if (m_bFocusable && m_pManager != nullptr) m_pManager->SetFocus(this);
}

bool CUIControl::IsVisible() const { return m_bVisible; }
bool CUIControl::IsEnabled() const { return m_bEnabled; }
bool CUIControl::IsFocused() const { return m_bFocused; }

void CUIControl::SetVisible(bool visible, bool internal) {
  if (m_bVisible == visible) return;
  m_bVisible = visible;
  if (!internal) m_bOwnVisible = visible;
  NeedUpdate(true);
  if (m_pManager != nullptr) m_pManager->Invalidate();
}

void CUIControl::SetEnabled(bool enable) {
  m_bEnabled = enable;
  NeedUpdate(true);
  Invalidate();
}

bool CUIControl::IsOwnVisible() const { return m_bOwnVisible; }
void CUIControl::SetOwnVisible(bool visible) { m_bOwnVisible = visible; }

bool CUIControl::PassesFindGates(LPVOID data, UINT flags) const {
  if ((flags & UIFIND_VISIBLE) != 0 && !IsVisible()) return false;
  if ((flags & UIFIND_ENABLED) != 0 && !IsEnabled()) return false;
  return (flags & UIFIND_HITTEST) == 0 || ::PtInRect(&m_rcItem, *static_cast<const POINT*>(data));
}

CUIControl* CUIControl::FindControl(FINDCONTROLPROC proc, LPVOID data, UINT flags) {
  return PassesFindGates(data, flags) ? proc(this, data) : nullptr;
}

CUIPaintManager* CUIControl::GetManager() const { return m_pManager; }

void CUIControl::SetManager(CUIPaintManager* manager, CUIControl* parent) {
  const bool first = m_pManager == nullptr;
  m_pManager = manager;
  m_pParent = parent;
  if (first && manager != nullptr) Init();
}

RECT CUIControl::GetPos() const { return m_rcItem; }

void CUIControl::SetPos(RECT rc) {
  m_rcItem = rc;
  Invalidate();
}

UINT CUIControl::GetControlFlags() const { return m_uControlFlags; }
void CUIControl::SetControlFlags(UINT flags) { m_uControlFlags = flags; }
void CUIControl::Init() {}

void CUIControl::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case EventKillFocus:
      m_bFocused = false;
      Invalidate();
      return;
    case EventSetFocus:
      m_bFocused = true;
      Invalidate();
      return;
    case EventSetCursor:
      ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
      return;
    case EventTimer:
      if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyTimer, event.wParam, event.lParam);
      return;
    default:
      if (m_pParent != nullptr) m_pParent->DoEvent(event);
      return;
  }
}

void CUIControl::SetAttribute(LPCWSTR name, LPCWSTR value) {
  if (name == nullptr) return;
  if (value == nullptr) value = L"";
  if (wcscmp(name, L"pos") == 0) {
    SetPos(ParseRect(value));
  } else if (wcscmp(name, L"pos2") == 0) {
    const RECT r = ParseRect(value);
    SetPos(RECT{r.left, r.top, r.left + r.right, r.top + r.bottom});
  } else if (wcscmp(name, L"id") == 0) {
    SetID(static_cast<UINT>(wcstol(value, nullptr, 10)));
  } else if (wcscmp(name, L"name") == 0) {
    SetName(value);
  } else if (wcscmp(name, L"text") == 0) {
    SetText(value);
  } else if (wcscmp(name, L"tooltip") == 0) {
    SetToolTip(value);
  } else if (wcscmp(name, L"enabled") == 0) {
    SetEnabled(IsTrue(value));
  } else if (wcscmp(name, L"visible") == 0) {
    SetVisible(IsTrue(value));
  } else if (wcscmp(name, L"shortcut") == 0) {
    SetShortcut(value[0]);
  }
}

int CUIControl::GetStateIndex(UINT state) const {
  if ((state & UISTATE_DISABLED) != 0) return 3;
  if ((state & UISTATE_PUSHED) != 0) return 2;
  if ((state & UISTATE_HOT) != 0) return 1;
  return 0;
}

bool CUIControl::IsUpdateNeeded() const { return m_bUpdateNeeded; }
void CUIControl::NeedUpdate(bool update) { m_bUpdateNeeded = update; }

void CUIControl::MouseEnter() {
  m_bHot = true;
  if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyHotOn);
  NeedUpdate(true);
  Invalidate();
}

void CUIControl::MouseLeave() {
  m_bHot = false;
  if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyHotOff);
  NeedUpdate(true);
  Invalidate();
}

bool CUIControl::IsHot() const { return m_bHot; }
bool CUIControl::IsFocusable() const { return m_bFocusable; }
void CUIControl::SetFocusable(bool focusable) { m_bFocusable = focusable; }
bool CUIControl::SetFontAttribute(LPCWSTR, const TUIFontInfo&) { return false; }
bool CUIControl::SetImageAttribute(LPCWSTR, const TUIImageInfo&) { return false; }
bool CUIControl::SetColorAttribute(LPCWSTR, const tagTUIColorInfo&) { return false; }
bool CUIControl::SetIconAttribute(LPCWSTR, const TUIIconInfo&) { return false; }
bool CUIControl::SetBkImageAttribute(LPCWSTR, const TUIBkImageInfo&) { return false; }
bool CUIControl::SetListSubItemAttribute(LPCWSTR, const TUIListSubItemInfo&) { return false; }

void CUIControl::Invalidate() {
  if (m_pManager != nullptr) m_pManager->InvalidateRect(m_rcItem);
}

void CUIControl::UpdateLayout() {
  if (m_pManager != nullptr) m_pManager->Invalidate();
}

bool CUIControl::SetTimer(UINT timerId, UINT elapse) {
  return m_pManager != nullptr && m_pManager->SetTimer(this, timerId, elapse);
}

bool CUIControl::KillTimer(UINT timerId) { return m_pManager != nullptr && m_pManager->KillTimer(this, timerId); }

RECT CUIControl::ParseRect(LPCWSTR text) {
  long v[4];
  ParseNumbers(text, v, 4);
  return RECT{static_cast<LONG>(v[0]), static_cast<LONG>(v[1]), static_cast<LONG>(v[2]), static_cast<LONG>(v[3])};
}

SIZE CUIControl::ParseSize(LPCWSTR text) {
  long v[2];
  ParseNumbers(text, v, 2);
  return SIZE{static_cast<LONG>(v[0]), static_cast<LONG>(v[1])};
}

COLORREF CUIControl::ParseRGB(LPCWSTR text) {
  long v[3];
  ParseNumbers(text, v, 3);
  return RGB(static_cast<BYTE>(v[0] & 0xFF), static_cast<BYTE>(v[1] & 0xFF), static_cast<BYTE>(v[2] & 0xFF));
}

int CUIControl::ParseImageDrawMode(LPCWSTR word) {
  static const struct {
    const wchar_t* word;
    int mode;
  } kModes[] = {{L"lefttop", 0},  {L"leftmiddle", 1},  {L"leftbottom", 2}, {L"centertop", 3},
                {L"centerbuttom", 5}, {L"righttop", 6}, {L"rightmiddle", 7}, {L"rightbottom", 8},
                {L"title", 9},    {L"strech", 10},     {L"stylebox", 11},  {L"fit", 12}};
  if (word == nullptr) return UIDRAW_CENTER;
  for (const auto& m : kModes)
    if (wcscasecmp(word, m.word) == 0) return m.mode;
  return UIDRAW_CENTER;
}

CUIControl::TAlignWords CUIControl::ParseAlignWords(LPCWSTR value) {
  TAlignWords words;
  if (value == nullptr) return words;
  auto take = [&words](std::wstring word) {
    for (auto& c : word) c = static_cast<wchar_t>(std::towlower(c));
    // "vcenter" names the vertical centre; taken out first, what is left is read as before
    // ("centermiddle", "lefttop" and the like keep their meaning).
    for (size_t at; (at = word.find(L"vcenter")) != std::wstring::npos;) {
      words.vertical = words.middle = true;
      word.erase(at, 7);
    }
    auto has = [&word](const wchar_t* w) { return word.find(w) != std::wstring::npos; };
    if (has(L"left") || has(L"center") || has(L"right")) words.horizontal = true;
    if (has(L"center")) words.center = true;
    if (has(L"right")) words.right = true;
    if (has(L"top") || has(L"middle") || has(L"bottom")) words.vertical = true;
    if (has(L"middle")) words.middle = true;
    if (has(L"bottom")) words.bottom = true;
  };
  std::wstring word;
  for (const wchar_t* p = value;; ++p) {
    if (*p == 0 || *p == L',' || *p == L'|' || *p == L';' || std::iswspace(*p)) {
      if (!word.empty()) take(word);
      word.clear();
      if (*p == 0) break;
    } else {
      word.push_back(*p);
    }
  }
  return words;
}

void CUIControl::ParseTextStyle(LPCWSTR name, LPCWSTR value, UINT& style) {
  if (name == nullptr || value == nullptr) return;
  if (wcscmp(name, L"align") == 0) {
    const TAlignWords words = ParseAlignWords(value);
    if (words.horizontal) {
      style &= ~(DT_CENTER | DT_RIGHT);
      if (words.center) style |= DT_CENTER;
      if (words.right) style |= DT_RIGHT;
    }
    if (words.vertical) {
      style &= ~(DT_VCENTER | DT_BOTTOM);
      if (words.middle) style |= DT_VCENTER;
      if (words.bottom) style |= DT_BOTTOM;
    }
  } else if (wcscmp(name, L"singleline") == 0) {
    if (IsTrue(value)) {
      style &= ~DT_WORDBREAK;
      style |= DT_SINGLELINE | DT_END_ELLIPSIS;
    } else {
      style &= ~(DT_SINGLELINE | DT_END_ELLIPSIS | DT_PATH_ELLIPSIS);
      style |= DT_WORDBREAK;
    }
  } else if (wcscmp(name, L"pathellipse") == 0) {
    if (IsTrue(value)) style |= DT_PATH_ELLIPSIS;
  } else if (wcscmp(name, L"endellipse") == 0) {
    if (IsTrue(value)) style |= DT_END_ELLIPSIS;
  }
}

void CUIControl::ParseEditStyle(LPCWSTR name, LPCWSTR value, DWORD& style) {
  if (name == nullptr || value == nullptr) return;
  if (wcscmp(name, L"align") == 0) {
    const TAlignWords words = ParseAlignWords(value);
    if (words.horizontal) {
      style &= ~(ES_CENTER | ES_RIGHT);
      if (words.center) style |= ES_CENTER;
      if (words.right) style |= ES_RIGHT;
    }
  } else if (wcscmp(name, L"case") == 0) {
    if (Contains(value, L"upper") || Contains(value, L"lower")) {
      style &= ~(ES_UPPERCASE | ES_LOWERCASE);
      if (Contains(value, L"upper")) style |= ES_UPPERCASE;
      if (Contains(value, L"lower")) style |= ES_LOWERCASE;
    }
  } else if (wcscmp(name, L"autoscroll") == 0) {
    if (Contains(value, L"vert") || Contains(value, L"hori")) {
      style &= ~(ES_AUTOVSCROLL | ES_AUTOHSCROLL);
      if (Contains(value, L"vert")) style |= ES_AUTOVSCROLL;
      if (Contains(value, L"hori")) style |= ES_AUTOHSCROLL;
    }
  } else if (wcscmp(name, L"editstyle") == 0) {
    static const struct {
      const wchar_t* word;
      DWORD bit;
    } kWords[] = {{L"number", ES_NUMBER},     {L"multiline", ES_MULTILINE}, {L"nohidesel", ES_NOHIDESEL},
                  {L"oemconvert", ES_OEMCONVERT}, {L"readonly", ES_READONLY}, {L"password", ES_PASSWORD}};
    bool any = false;
    for (const auto& w : kWords) any = any || Contains(value, w.word);
    if (any) {
      for (const auto& w : kWords) style &= ~w.bit;
      for (const auto& w : kWords)
        if (Contains(value, w.word)) style |= w.bit;
    }
  } else if (wcscmp(name, L"wantreturn") == 0) {
    if (IsTrue(value)) style |= ES_WANTRETURN;
    else style &= ~ES_WANTRETURN;
  } else if (wcscmp(name, L"endellipsis") == 0) {
    if (IsTrue(value)) style |= UI_ES_ENDELLIPSIS;
    else style &= ~UI_ES_ENDELLIPSIS;
  }
}
