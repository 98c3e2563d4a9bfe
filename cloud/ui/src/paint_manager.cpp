#include "ui/paint_manager.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <vector>

#include "mfc/wnd.h"
#include "ui/edit_interface.h"
#include "win/sync.h"
#include "win/time.h"

namespace {

CStdPtrArray& Managers() {
  static auto* list = new CStdPtrArray();
  return *list;
}
DWORD g_uiThreadId = 0;

bool OnUIThread() { return g_uiThreadId == 0 || GetCurrentThreadId() == g_uiThreadId; }

// Header of the notification record native controls send with WM_NOTIFY.
struct NotifyHeader {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
// Owner-draw records of WM_DRAWITEM and WM_MEASUREITEM (the fields read here).
struct DrawItemRecord {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
};
struct MeasureItemRecord {
  UINT CtlType;
  UINT CtlID;
};

CUIControl* CountControl(CUIControl*, LPVOID data) {
  ++*static_cast<int*>(data);
  return nullptr;
}

struct HitData {
  POINT pt;
};
CUIControl* HitControl(CUIControl* control, LPVOID) {
  // Plain labels are transparent to the mouse: only links and tips make them a target.
  if (wcsstr(control->GetClass(), L"Label") != nullptr) {
    if (control->GetText().Find(L"<a") < 0 && control->GetToolTip().IsEmpty()) return nullptr;
  }
  return control;
}

struct OrderData {
  std::vector<CUIControl*> controls;
};
CUIControl* CollectControl(CUIControl* control, LPVOID data) {
  auto* d = static_cast<OrderData*>(data);
  if (std::find(d->controls.begin(), d->controls.end(), control) == d->controls.end()) d->controls.push_back(control);
  return nullptr;
}

struct ShortcutData {
  WCHAR ch;
  bool pickNext;
};
CUIControl* ShortcutControl(CUIControl* control, LPVOID data) {
  auto* d = static_cast<ShortcutData*>(data);
  const WCHAR sc = control->GetShortcut();
  if (sc != 0 && static_cast<WCHAR>(towupper(static_cast<wint_t>(sc))) == d->ch) d->pickNext = true;
  LPCWSTR cls = control->GetClass();
  if (wcsstr(cls, L"ListMenuLabelElementUI") != nullptr) d->pickNext = false;
  if (wcsstr(cls, L"Label") != nullptr) return nullptr;
  return d->pickNext ? control : nullptr;
}

}  // namespace

void SetUIThreadId(DWORD threadId) { g_uiThreadId = threadId; }
DWORD GetUIThreadId() { return g_uiThreadId; }

UINT HashName(LPCWSTR name) {
  UINT hash = 0;
  if (name == nullptr) return 0;
  for (size_t i = wcslen(name); i > 0; --i) hash = hash * 33 + static_cast<UINT>(static_cast<WORD>(name[i - 1]));
  return hash;
}

WORD MapKeyState() {
  WORD state = 0;
  if (GetKeyState(VK_RBUTTON) < 0) state |= UIKEY_RBUTTON;
  if (GetKeyState(VK_LBUTTON) < 0) state |= UIKEY_LBUTTON;
  if (GetKeyState(VK_SHIFT) < 0) state |= UIKEY_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0) state |= UIKEY_CONTROL;
  if (GetKeyState(VK_MENU) < 0) state |= UIKEY_ALT;
  return state;
}

bool TranslateUIMessage(const MSG* msg) {
  if (msg == nullptr) return false;
  CStdPtrArray& list = Managers();
  for (int i = list.GetSize() - 1; i >= 0; --i) {
    auto* manager = static_cast<CUIPaintManager*>(list.GetAt(i));
    if (manager == nullptr || manager->GetPaintWindow() == nullptr) continue;
    HWND target = msg->hwnd;
    const bool mine = target == manager->GetPaintWindow() ||
                      ((GetWindowLongW(target, GWL_STYLE) & static_cast<LONG>(WS_CHILD)) != 0 &&
                       GetParent(target) == manager->GetPaintWindow());
    if (mine && manager->TranslateMessage(msg)) return true;
  }
  return false;
}

bool WalkLoopKeys(MSG* msg) {
  return msg != nullptr && msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST &&
         CWnd::WalkPreTranslateTree(nullptr, msg);
}

bool TranslateLoopMessage(MSG* msg) {
  if (msg == nullptr) return false;
  return WalkLoopKeys(msg) || TranslateUIMessage(msg);
}

CUIPaintManager::CUIPaintManager() {
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&m_gdiplusToken, &input, nullptr);
  m_uMsgMouseWheel = RegisterWindowMessageW(L"MSWHEEL_ROLLMSG");
  uitheme::EnsureTables();
}

CUIPaintManager::~CUIPaintManager() {
  for (int i = 0; i < m_aDelayedCleanup.GetSize(); ++i) delete static_cast<CUIControl*>(m_aDelayedCleanup.GetAt(i));
  m_aDelayedCleanup.Empty();
  CUIControl* root = m_pRoot;
  m_pRoot = nullptr;
  delete root;
  for (int i = 0; i < m_aTimers.GetSize(); ++i) {
    auto* t = static_cast<TimerInfo*>(m_aTimers.GetAt(i));
    if (IsWindow(t->hwnd)) ::KillTimer(t->hwnd, t->winId);
    delete t;
  }
  m_aTimers.Empty();
  if (m_hwndTooltip != nullptr && IsWindow(m_hwndTooltip)) DestroyWindow(m_hwndTooltip);
  if (m_hDcOffscreen != nullptr) {
    if (m_hbmpOld != nullptr) SelectObject(m_hDcOffscreen, m_hbmpOld);
    DeleteDC(m_hDcOffscreen);
  }
  if (m_hbmpOffscreen != nullptr) DeleteObject(m_hbmpOffscreen);
  if (m_hDcPaint != nullptr) ReleaseDC(m_hWndPaint, m_hDcPaint);
  const int me = Managers().Find(this);
  if (me >= 0) Managers().Remove(me);
  if (m_hEditBrush != nullptr) DeleteObject(m_hEditBrush);
  Gdiplus::GdiplusShutdown(m_gdiplusToken);
}

void CUIPaintManager::Init(HWND hwnd) {
  m_hWndPaint = hwnd;
  m_hDcPaint = GetDC(hwnd);
  if (Managers().Find(this) < 0) Managers().Add(this);
}

void CUIPaintManager::Detach() {
  if (m_hDcPaint != nullptr) ReleaseDC(m_hWndPaint, m_hDcPaint);
  m_hDcPaint = nullptr;
  m_hWndPaint = nullptr;
  const int me = Managers().Find(this);
  if (me >= 0) Managers().Remove(me);
}

SIZE CUIPaintManager::GetClientSize() const {
  RECT rc{0, 0, 0, 0};
  if (m_hWndPaint != nullptr) GetClientRect(m_hWndPaint, &rc);
  return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

bool CUIPaintManager::AttachRoot(CUIControl* root) {
  if (root == nullptr) return false;
  SetFocus(nullptr);
  m_pEventKey = nullptr;
  m_pEventHover = nullptr;
  m_pEventClick = nullptr;
  ResetNameTable();
  if (m_pRoot != nullptr) {
    m_aDelayedCleanup.Add(m_pRoot);
    if (m_hWndPaint != nullptr) PostMessageW(m_hWndPaint, WM_UI_DELETE_ROOTS, 0, 0);
  }
  m_pRoot = root;
  m_bResizeNeeded = false;
  root->SetManager(this, root->GetParent());
  ResetNameTable();
  return true;
}

bool CUIPaintManager::InitControls(CUIControl* control, CUIControl* parent) {
  if (control == nullptr) return false;
  control->SetManager(this, parent != nullptr ? parent : control->GetParent());
  ResetNameTable();
  return true;
}

void CUIPaintManager::ForgetControl(CUIControl* control) {
  if (m_pEventKey == control) m_pEventKey = nullptr;
  if (m_pEventHover == control) m_pEventHover = nullptr;
  if (m_pEventClick == control) m_pEventClick = nullptr;
}

TEventUI CUIPaintManager::MakeEvent(int type, CUIControl* sender) const {
  TEventUI e;
  e.Type = type;
  e.pSender = sender;
  e.dwTimestamp = GetTickCount();
  e.ptMouse = m_ptLastMousePos;
  return e;
}

TEventUI CUIPaintManager::KeyEvent(int type, WPARAM key) const {
  TEventUI e = MakeEvent(type);
  e.chKey = static_cast<WCHAR>(LOWORD(key));
  e.wKeyState = MapKeyState();
  return e;
}

TEventUI CUIPaintManager::ButtonEvent(int type, POINT pt, WPARAM wParam, LPARAM lParam) const {
  TEventUI e = MakeEvent(type);
  e.ptMouse = pt;
  e.wKeyState = static_cast<WORD>(wParam);
  e.wParam = wParam;
  e.lParam = lParam;
  return e;
}

// ---- focus ---------------------------------------------------------------------------

void CUIPaintManager::SetFocus(CUIControl* control) {
  if (m_hWndPaint != nullptr && IsWindow(m_hWndPaint) && ::GetFocus() != m_hWndPaint && control != nullptr)
    ::SetFocus(m_hWndPaint);
  if (control != nullptr && control == m_pFocus) {
    TEventUI e = MakeEvent(EventSetFocus, control);
    e.ptMouse = POINT{0, 0};
    control->DoEvent(e);
    return;
  }
  if (m_pFocus != nullptr) {
    CUIControl* old = m_pFocus;
    TEventUI e = MakeEvent(EventKillFocus, control);
    e.ptMouse = POINT{0, 0};
    old->DoEvent(e);
    SendNotify(old, NotifyKillFocus);
    m_pFocus = nullptr;
  }
  if (control == nullptr) return;
  if (control->GetManager() != this || !control->IsVisible() || !control->IsEnabled()) return;
  m_pFocus = control;
  TEventUI e = MakeEvent(EventSetFocus, control);
  e.ptMouse = POINT{0, 0};
  control->DoEvent(e);
  SendNotify(control, NotifySetFocus);
}

bool CUIPaintManager::SetNextTabControl(bool forward) {
  if (m_bResizeNeeded && forward) {
    Invalidate();
    return true;
  }
  if (m_pRoot == nullptr) return true;
  OrderData order;
  m_pRoot->FindControl(CollectControl, &order, UIFIND_VISIBLE | UIFIND_ENABLED | UIFIND_ME_FIRST);
  const auto& list = order.controls;
  auto isStop = [](CUIControl* c) { return (c->GetControlFlags() & UIFLAG_TABSTOP) != 0; };
  const auto focusAt = std::find(list.begin(), list.end(), m_pFocus);
  CUIControl* next = nullptr;
  if (forward) {
    if (m_pFocus != nullptr && focusAt != list.end()) {
      auto it = std::find_if(focusAt + 1, list.end(), isStop);
      if (it != list.end()) next = *it;
    }
    if (next == nullptr) {
      auto it = std::find_if(list.begin(), list.end(), isStop);
      if (it != list.end()) next = *it;
    }
  } else {
    if (m_pFocus != nullptr && focusAt != list.end()) {
      for (auto it = focusAt; it != list.begin();) {
        --it;
        if (isStop(*it)) {
          next = *it;
          break;
        }
      }
    }
    if (next == nullptr) {
      auto it = std::find_if(list.rbegin(), list.rend(), isStop);
      if (it != list.rend()) next = *it;
    }
  }
  if (next != nullptr) SetFocus(next);
  return true;
}

// ---- invalidation and painting ----------------------------------------------------------

void CUIPaintManager::Invalidate() {
  m_bRootRepaintNeeded = true;
  if (m_hWndPaint == nullptr || !IsWindow(m_hWndPaint)) return;
  if (OnUIThread()) {
    ::InvalidateRect(m_hWndPaint, nullptr, FALSE);
  } else {
    QueueInvalidate(nullptr);
  }
}

void CUIPaintManager::InvalidateRect(const RECT& rc) {
  m_bRootRepaintNeeded = true;
  if (m_hWndPaint == nullptr || !IsWindow(m_hWndPaint)) return;
  if (OnUIThread()) {
    ::InvalidateRect(m_hWndPaint, &rc, FALSE);
  } else {
    QueueInvalidate(&rc);
  }
}

// A worker never waits for a busy UI thread: the repaint is kept and one message is posted,
// so the part is painted as soon as the UI thread takes its messages again.
void CUIPaintManager::QueueInvalidate(const RECT* rc) {
  std::lock_guard<std::mutex> lock(m_invalidateLock);
  if (rc == nullptr) {
    m_bInvalidateAll = true;
  } else if (!IsRectEmpty(rc)) {
    if (IsRectEmpty(&m_rcInvalidate)) {
      m_rcInvalidate = *rc;
    } else {
      UnionRect(&m_rcInvalidate, &m_rcInvalidate, rc);
    }
  }
  // The message names the kept rectangle, which only the UI thread reads (under the lock).
  if (!m_bInvalidatePosted) {
    m_bInvalidatePosted =
        PostMessageW(m_hWndPaint, WM_UI_INVALIDATE, reinterpret_cast<WPARAM>(&m_rcInvalidate), 0) != FALSE;
  }
}

bool CUIPaintManager::RebuildBackBuffer() {
  if (!m_bResizeNeeded) return false;
  m_bResizeNeeded = false;
  if (m_hDcOffscreen != nullptr) {
    if (m_hbmpOld != nullptr) SelectObject(m_hDcOffscreen, m_hbmpOld);
    DeleteDC(m_hDcOffscreen);
  }
  if (m_hbmpOffscreen != nullptr) DeleteObject(m_hbmpOffscreen);
  m_hDcOffscreen = nullptr;
  m_hbmpOffscreen = nullptr;
  m_hbmpOld = nullptr;
  RECT rc{0, 0, 0, 0};
  GetClientRect(m_hWndPaint, &rc);
  const int w = std::max<LONG>(1, rc.right - rc.left);
  const int h = std::max<LONG>(1, rc.bottom - rc.top);
  m_hDcOffscreen = CreateCompatibleDC(m_hDcPaint);
  m_hbmpOffscreen = CreateCompatibleBitmap(m_hDcPaint, w, h);
  if (!m_bOffscreenPaint || m_hDcOffscreen == nullptr || m_hbmpOffscreen == nullptr) return false;
  m_hbmpOld = SelectObject(m_hDcOffscreen, m_hbmpOffscreen);
  if (m_pRoot != nullptr) m_pRoot->SetPos(rc);
  return true;
}

bool CUIPaintManager::IsLayeredTransparent(bool force) {
  if (force || m_nLayeredState < 0) {
    const bool layered = (GetWindowLongW(m_hWndPaint, GWL_EXSTYLE) & static_cast<LONG>(WS_EX_LAYERED)) != 0;
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    m_nLayeredState = layered && !GetLayeredWindowAttributes(m_hWndPaint, &key, &alpha, &flags) ? 1 : 0;
  }
  return m_nLayeredState == 1;
}

void CUIPaintManager::ResetLayeredState() {
  m_nLayeredState = -1;
  m_bResizeNeeded = true;
  m_bRootRepaintNeeded = true;
}

void CUIPaintManager::PaintRootInto(HDC dc, const RECT& rc) {
  if (m_pRoot == nullptr) return;
  const int saved = SaveDC(dc);
  m_pRoot->DoPaint(dc, rc);
  RestoreDC(dc, saved);
}

bool CUIPaintManager::UpdateLayeredWindow(const RECT* rc, int alpha, bool force) {
  if (m_hWndPaint == nullptr) return false;
  RECT client{0, 0, 0, 0};
  GetClientRect(m_hWndPaint, &client);
  RECT dirty = client;
  if (rc != nullptr && !m_bResizeNeeded && rc->right > rc->left && rc->bottom > rc->top) dirty = *rc;
  if (force) m_bResizeNeeded = true;
  if (m_bResizeNeeded) RebuildBackBuffer();
  if (!m_bOffscreenPaint || m_hbmpOffscreen == nullptr) return false;
  if (m_bRootRepaintNeeded) {
    PaintRootInto(m_hDcOffscreen, dirty);
    m_bRootRepaintNeeded = false;
  }
  if (alpha != -1) m_blend.SourceConstantAlpha = static_cast<BYTE>(alpha);
  RECT wr{0, 0, 0, 0};
  GetWindowRect(m_hWndPaint, &wr);
  POINT dst{wr.left, wr.top};
  SIZE size{wr.right - wr.left, wr.bottom - wr.top};
  POINT src{0, 0};
  return ::UpdateLayeredWindow(m_hWndPaint, m_hDcPaint, &dst, &size, m_hDcOffscreen, &src, 0, &m_blend, ULW_ALPHA) !=
         FALSE;
}

// ---- notifications ----------------------------------------------------------------------

bool CUIPaintManager::AddNotifier(INotifyUI* notifier) {
  if (notifier == nullptr || m_aNotifiers.Find(notifier) >= 0) return false;
  return m_aNotifiers.Add(notifier);
}

bool CUIPaintManager::RemoveNotifier(INotifyUI* notifier) {
  const int i = m_aNotifiers.Find(notifier);
  return i >= 0 && m_aNotifiers.Remove(i);
}

void CUIPaintManager::SendNotify(CUIControl* sender, int type, WPARAM wParam, LPARAM lParam) {
  TNotifyUI msg;
  msg.Type = type;
  msg.pSender = sender;
  msg.wParam = wParam;
  msg.lParam = lParam;
  SendNotifyMsg(msg);
}

void CUIPaintManager::SendNotifyMsg(TNotifyUI& msg) {
  msg.ptMouse = m_ptLastMousePos;
  msg.dwTimestamp = GetTickCount();
  if (msg.pSender != nullptr) msg.pSender->Notify(msg);
  // By index: a listener added during the walk is called in the same walk.
  for (int i = 0; i < m_aNotifiers.GetSize(); ++i) static_cast<INotifyUI*>(m_aNotifiers.GetAt(i))->Notify(msg);
}

// ---- finding controls -------------------------------------------------------------------

void CUIPaintManager::BuildNameTable() {
  int count = 0;
  m_pRoot->FindControl(CountControl, &count, UIFIND_ALL);
  const int size = count + count / 10;
  m_aNameHash.Resize(size);
  if (size <= 0) return;
  struct Insert {
    CStdPtrArray* table;
    static CUIControl* Do(CUIControl* control, LPVOID data) {
      auto* table = static_cast<Insert*>(data)->table;
      const CStdString name = control->GetName();
      if (name.IsEmpty()) return nullptr;
      const int n = table->GetSize();
      int slot = static_cast<int>(HashName(name) % static_cast<UINT>(n));
      for (int moves = 0; table->GetAt(slot) != nullptr; ++moves) {
        if (moves >= n - 1) return nullptr;  // no free slot: not inserted
        slot = (slot + 1) % n;
      }
      table->SetAt(slot, control);
      return nullptr;
    }
  } insert{&m_aNameHash};
  m_pRoot->FindControl(Insert::Do, &insert, UIFIND_ALL);
}

CUIControl* CUIPaintManager::FindControl(LPCWSTR name) {
  if (m_pRoot == nullptr || name == nullptr) return nullptr;
  if (m_aNameHash.GetSize() == 0) BuildNameTable();
  const int n = m_aNameHash.GetSize();
  if (n == 0) return nullptr;
  int slot = static_cast<int>(HashName(name) % static_cast<UINT>(n));
  for (int probes = 0; probes < n; ++probes) {
    auto* c = static_cast<CUIControl*>(m_aNameHash.GetAt(slot));
    if (c == nullptr) return nullptr;
    if (c->GetName() == name) return c;
    slot = (slot + 1) % n;
  }
  return nullptr;
}

CUIControl* CUIPaintManager::FindControlById(int id) {
  CStdString name;
  CStdString::Format(name, L"%d", id);
  return FindControl(name);
}

CUIControl* CUIPaintManager::FindControlAtAny(POINT pt) const {
  if (m_pRoot == nullptr) return nullptr;
  return m_pRoot->FindControl(HitControl, &pt, UIFIND_VISIBLE | UIFIND_HITTEST);
}

CUIControl* CUIPaintManager::FindControlAt(POINT pt) const {
  CUIControl* c = FindControlAtAny(pt);
  return c != nullptr && c->GetManager() == this ? c : nullptr;
}

// ---- timers ---------------------------------------------------------------------------

UINT CUIPaintManager::AllocTimerId(CUIControl* control, UINT timerId) {
  const auto key = std::make_pair(timerId, control);
  auto it = m_timerIds.find(key);
  if (it != m_timerIds.end()) return it->second;
  m_uTimerID = (m_uTimerID + 1) % 65535;
  m_timerIds[key] = m_uTimerID;
  return m_uTimerID;
}

bool CUIPaintManager::SetTimer(CUIControl* control, UINT timerId, UINT elapse) {
  if (m_hWndPaint == nullptr) return false;
  const UINT winId = AllocTimerId(control, timerId);
  if (::SetTimer(m_hWndPaint, winId, elapse, nullptr) == 0) return false;
  auto* t = new (std::nothrow) TimerInfo{control, timerId, m_hWndPaint, winId};
  if (t == nullptr) return false;
  m_aTimers.Add(t);
  return true;
}

bool CUIPaintManager::KillTimer(CUIControl* control, UINT timerId) {
  for (int i = 0; i < m_aTimers.GetSize(); ++i) {
    auto* t = static_cast<TimerInfo*>(m_aTimers.GetAt(i));
    if (t->control == control && t->localId == timerId && t->hwnd == m_hWndPaint) {
      ::KillTimer(t->hwnd, t->winId);
      m_aTimers.Remove(i);
      delete t;
      return true;
    }
  }
  return false;
}

// ---- tooltips -------------------------------------------------------------------------

void CUIPaintManager::UpdateToolTip() {
  if (m_hwndTooltip == nullptr || m_pEventHover == nullptr) return;
  m_tipText = m_pEventHover->GetToolTip().GetData();
  m_ToolTip.lpszText = m_tipText.data();
  SendMessageW(m_hwndTooltip, TTM_SETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&m_ToolTip));
}

void CUIPaintManager::DeactivateToolTip() {
  if (m_hwndTooltip != nullptr)
    SendMessageW(m_hwndTooltip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&m_ToolTip));
}

bool CUIPaintManager::OnMouseHover(POINT pt) {
  m_bMouseTracking = false;
  CUIControl* hover = FindControlAtAny(pt);
  if (hover == nullptr) return false;
  if (m_pEventHover != nullptr) {
    TEventUI e = MakeEvent(EventMouseHover, hover);
    e.ptMouse = pt;
    m_pEventHover->DoEvent(e);
  }
  CStdString tip = hover->GetToolTip();
  if (tip.IsEmpty()) return true;
  tip.ProcessResourceTokens();
  m_tipText = tip.GetData();
  std::memset(&m_ToolTip, 0, sizeof m_ToolTip);
  m_ToolTip.cbSize = 48;
  m_ToolTip.uFlags = TTF_IDISHWND;
  m_ToolTip.hwnd = m_hWndPaint;
  m_ToolTip.uId = reinterpret_cast<UINT_PTR>(m_hWndPaint);
  m_ToolTip.hinst = GetResourceInstance();
  m_ToolTip.lpszText = m_tipText.data();
  m_ToolTip.rect = hover->GetPos();
  m_ToolTip.rect.right = m_ToolTip.rect.left + 256;
  if (m_hwndTooltip == nullptr) {
    m_hwndTooltip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hWndPaint, nullptr,
                                    GetResourceInstance(), nullptr);
    SendMessageW(m_hwndTooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&m_ToolTip));
  }
  SendMessageW(m_hwndTooltip, TTM_SETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&m_ToolTip));
  const int width = std::max<LONG>(120, m_ToolTip.rect.right - m_ToolTip.rect.left);
  SendMessageW(m_hwndTooltip, TTM_SETMAXTIPWIDTH, 0, width);
  SendMessageW(m_hwndTooltip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&m_ToolTip));
  return true;
}

// ---- messages -------------------------------------------------------------------------

void CUIPaintManager::OnMouseMove(POINT pt) {
  if (!m_bMouseTracking) {
    TRACKMOUSEEVENT tme{};
    tme.cbSize = sizeof tme;
    tme.dwFlags = TME_HOVER | TME_LEAVE;
    tme.hwndTrack = m_hWndPaint;
    tme.dwHoverTime = m_hwndTooltip == nullptr
                          ? 1000
                          : static_cast<DWORD>(SendMessageW(m_hwndTooltip, TTM_GETDELAYTIME, TTDT_INITIAL, 0));
    TrackMouseEvent(&tme);
    m_bMouseTracking = true;
  }
  CUIControl* under = FindControlAtAny(pt);
  if (under != nullptr && under->GetManager() != this) return;
  if (under != m_pEventHover) {
    CUIControl* previous = m_pEventHover;
    if (previous != nullptr) {
      TEventUI e = MakeEvent(EventMouseLeave, under);
      e.ptMouse = pt;
      m_pEventHover = nullptr;
      previous->DoEvent(e);
      DeactivateToolTip();
    }
    m_pEventHover = nullptr;
    if (under != nullptr) {
      TEventUI e = MakeEvent(EventMouseEnter, previous);
      e.ptMouse = pt;
      m_pEventHover = under;
      under->DoEvent(e);
    }
  }
  CUIControl* target = m_pEventClick != nullptr ? m_pEventClick : under;
  if (target != nullptr) {
    TEventUI e = MakeEvent(EventMouseMove);
    e.ptMouse = pt;
    target->DoEvent(e);
  }
}

bool CUIPaintManager::OwnsWindow(HWND target) const { return target == m_hWndPaint; }

bool CUIPaintManager::MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (m_hWndPaint == nullptr || !IsWindow(m_hWndPaint)) return false;
  const POINT msgPt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (msg) {
    case WM_MOVE: return OnMoveMessage();
    case WM_SIZE: return OnSizeMessage();
    case WM_PAINT: return OnPaintMessage(result);
    case WM_CLOSE: return OnCloseMessage();
    case WM_ERASEBKGND: return OnEraseBackground(result);
    case WM_SHOWWINDOW: return OnShowWindowMessage(wParam, result);
    case WM_SETCURSOR: return OnSetCursorMessage(wParam, lParam, result);
    case WM_GETMINMAXINFO: return OnGetMinMaxInfo(lParam);
    case WM_DRAWITEM: return OnDrawItem(wParam, lParam, result);
    case WM_MEASUREITEM: return OnMeasureItem(wParam, lParam, result);
    case WM_NOTIFY: return OnNotifyMessage(wParam, lParam, result);
    case WM_COMMAND: return OnCommandMessage(wParam, lParam, result);
    case WM_KEYDOWN: return OnKeyDownMessage(wParam);
    case WM_KEYUP: return OnKeyUpMessage(wParam);
    case WM_CHAR: return OnCharMessage(wParam);
    case WM_TIMER: return OnTimerMessage(wParam);
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: return OnCtlColor(wParam, lParam, result);
    case WM_MOUSEMOVE: return OnMouseMoveMessage(msgPt);
    case WM_LBUTTONDOWN: return OnLButtonDown(msgPt, wParam, lParam);
    case WM_LBUTTONUP: return OnLButtonUp(msgPt, wParam, lParam);
    case WM_LBUTTONDBLCLK: return OnLButtonDoubleClick(msgPt, wParam);
    case WM_RBUTTONUP: return OnRButtonUp(msgPt, wParam, lParam);
    case WM_MOUSEHOVER: return OnMouseHoverMessage(msgPt, result);
    case WM_MOUSELEAVE: return OnMouseLeaveMessage();
    case WM_PRINTCLIENT: return OnPrintClient(wParam, lParam);
    case WM_UI_INVALIDATE: return OnUiInvalidate(wParam, lParam, result);
    case WM_UI_DELETE_ROOTS: return OnDeleteRoots();
    default:
      if (msg == WM_MOUSEWHEEL || (m_uMsgMouseWheel != 0 && msg == m_uMsgMouseWheel)) return OnMouseWheel(wParam, lParam);
      return false;
  }
}

bool CUIPaintManager::OnMoveMessage() {
  m_bRootRepaintNeeded = true;
  Invalidate();
  return false;
}

bool CUIPaintManager::OnSizeMessage() {
  if (m_pFocus != nullptr) {
    TEventUI e = MakeEvent(EventWindowSize);
    e.ptMouse = POINT{0, 0};
    m_pFocus->DoEvent(e);
  }
  m_bResizeNeeded = true;
  m_bRootRepaintNeeded = true;
  UpdateWindow(m_hWndPaint);
  Invalidate();
  return false;
}

bool CUIPaintManager::OnPaintMessage(LRESULT& result) {
  RECT rcPaint{0, 0, 0, 0};
  if (m_bFirstLayout) {
    GetClientRect(m_hWndPaint, &rcPaint);
    m_bFirstLayout = false;
  } else if (!GetUpdateRect(m_hWndPaint, &rcPaint, FALSE)) {
    result = 0;
    return true;
  }
  if (IsLayeredTransparent(false)) {
    UpdateLayeredWindow(&rcPaint, -1, false);
    return false;
  }
  PAINTSTRUCT ps{};
  BeginPaint(m_hWndPaint, &ps);
  const int w = rcPaint.right - rcPaint.left, h = rcPaint.bottom - rcPaint.top;
  if (m_nShowBlitPending != 0) {
    m_nShowBlitPending = 0;
    if (m_hDcOffscreen != nullptr)
      BitBlt(ps.hdc, rcPaint.left, rcPaint.top, w, h, m_hDcOffscreen, rcPaint.left, rcPaint.top, SRCCOPY);
  }
  if (m_bResizeNeeded) {
    RebuildBackBuffer();
    GetClientRect(m_hWndPaint, &rcPaint);
  }
  if (m_bOffscreenPaint && m_hDcOffscreen != nullptr) {
    PaintRootInto(m_hDcOffscreen, rcPaint);
    m_bRootRepaintNeeded = false;
    BitBlt(ps.hdc, rcPaint.left, rcPaint.top, rcPaint.right - rcPaint.left, rcPaint.bottom - rcPaint.top,
           m_hDcOffscreen, rcPaint.left, rcPaint.top, SRCCOPY);
  } else {
    PaintRootInto(ps.hdc, rcPaint);
  }
  EndPaint(m_hWndPaint, &ps);
  result = 0;
  return true;
}

bool CUIPaintManager::OnCloseMessage() {
  if (m_pEventHover != nullptr && m_pEventHover->GetManager() == this) {
    TEventUI e = MakeEvent(EventMouseLeave, m_pEventHover);
    m_pEventHover->DoEvent(e);
  }
  if (m_pEventClick != nullptr && m_pEventClick->GetManager() == this) {
    TEventUI e = MakeEvent(EventButtonUp, m_pEventClick);
    m_pEventClick->DoEvent(e);
  }
  return false;
}

bool CUIPaintManager::OnEraseBackground(LRESULT& result) {
  result = 1;
  return true;
}

bool CUIPaintManager::OnShowWindowMessage(WPARAM wParam, LRESULT& result) {
  if (wParam != 0) {
    if (m_bOffscreenPaint && m_hDcOffscreen != nullptr && m_bRootRepaintNeeded) {
      RECT rc{0, 0, 0, 0};
      GetClientRect(m_hWndPaint, &rc);
      PaintRootInto(m_hDcOffscreen, rc);
      m_bRootRepaintNeeded = false;
    }
    m_nShowBlitPending = 1;
  } else {
    m_nShowBlitPending = 0;
  }
  result = 0;
  return false;
}

bool CUIPaintManager::OnSetCursorMessage(WPARAM wParam, LPARAM lParam, LRESULT& result) {
  POINT pt{0, 0};
  GetCursorPos(&pt);
  ScreenToClient(m_hWndPaint, &pt);
  CUIControl* c = FindControlAt(pt);
  if (c == nullptr || (c->GetControlFlags() & UIFLAG_SETCURSOR) == 0 || !IsWindowEnabled(m_hWndPaint)) return false;
  TEventUI e = MakeEvent(EventSetCursor);
  e.ptMouse = pt;
  e.wKeyState = MapKeyState();
  e.wParam = wParam;
  e.lParam = lParam;
  c->DoEvent(e);
  result = TRUE;
  return true;
}

bool CUIPaintManager::OnGetMinMaxInfo(LPARAM lParam) {
  struct MinMax {
    POINT reserved, maxSize, maxPosition, minTrackSize, maxTrackSize;
  };
  auto* info = reinterpret_cast<MinMax*>(lParam);
  if (info != nullptr) info->minTrackSize = POINT{m_szMinTrack.cx, m_szMinTrack.cy};
  return false;
}

// The owner-drawn and measured items, the notices and commands go on to their child windows
// (as the message + 0x2000, the reflected form).
bool CUIPaintManager::OnDrawItem(WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (wParam == 0 || lParam == 0) return false;
  HWND item = reinterpret_cast<const DrawItemRecord*>(lParam)->hwndItem;
  result = SendMessageW(item, WM_DRAWITEM + 0x2000, wParam, lParam);
  return true;
}

bool CUIPaintManager::OnMeasureItem(WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (wParam == 0 || lParam == 0) return false;
  HWND item = GetDlgItem(m_hWndPaint, static_cast<int>(reinterpret_cast<const MeasureItemRecord*>(lParam)->CtlID));
  result = SendMessageW(item, WM_MEASUREITEM + 0x2000, wParam, lParam);
  return true;
}

bool CUIPaintManager::OnNotifyMessage(WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (lParam != 0)
    result = SendMessageW(reinterpret_cast<const NotifyHeader*>(lParam)->hwndFrom, WM_NOTIFY + 0x2000, wParam, lParam);
  return false;
}

bool CUIPaintManager::OnCommandMessage(WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (lParam != 0) result = SendMessageW(reinterpret_cast<HWND>(lParam), 0x2111, wParam, lParam);
  return false;
}

bool CUIPaintManager::OnKeyDownMessage(WPARAM wParam) {
  if (m_pFocus != nullptr) {
    TEventUI e = KeyEvent(EventKeyDown, wParam);
    m_pEventKey = m_pFocus;
    m_pFocus->DoEvent(e);
  }
  return false;
}

bool CUIPaintManager::OnKeyUpMessage(WPARAM wParam) {
  if (m_pEventKey != nullptr) {
    TEventUI e = KeyEvent(EventKeyUp, wParam);
    CUIControl* target = m_pEventKey;
    m_pEventKey = nullptr;
    target->DoEvent(e);
  }
  return false;
}

bool CUIPaintManager::OnCharMessage(WPARAM wParam) {
  if (m_pFocus != nullptr) {
    TEventUI e = KeyEvent(EventChar, wParam);
    m_pFocus->DoEvent(e);
  }
  return false;
}

bool CUIPaintManager::OnTimerMessage(WPARAM wParam) {
  for (int i = 0; i < m_aTimers.GetSize(); ++i) {
    auto* t = static_cast<TimerInfo*>(m_aTimers.GetAt(i));
    if (t->hwnd == m_hWndPaint && t->winId == LOWORD(wParam)) {
      TEventUI e = MakeEvent(EventTimer);
      e.ptMouse = POINT{0, 0};
      e.wParam = t->localId;
      t->control->DoEvent(e);
      break;
    }
  }
  return false;
}

bool CUIPaintManager::OnCtlColor(WPARAM wParam, LPARAM lParam, LRESULT& result) {
  HDC dc = reinterpret_cast<HDC>(wParam);
  HWND child = reinterpret_cast<HWND>(lParam);
  SetTextColor(dc, GetThemeColor(34));
  auto* edit = static_cast<IUIEdit*>(GetPropW(child, UI_EDIT_PROP));
  if (edit != nullptr && edit->IsTransparent() && m_hDcOffscreen != nullptr) {
    RECT rc{0, 0, 0, 0};
    GetWindowRect(child, &rc);
    POINT tl{rc.left, rc.top};
    ScreenToClient(m_hWndPaint, &tl);
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    HDC memDc = CreateCompatibleDC(m_hDcOffscreen);
    HBITMAP bmp = CreateCompatibleBitmap(m_hDcOffscreen, std::max(1, w), std::max(1, h));
    HGDIOBJ old = SelectObject(memDc, bmp);
    BitBlt(memDc, 0, 0, w, h, m_hDcOffscreen, tl.x, tl.y, SRCCOPY);
    SelectObject(memDc, old);
    DeleteDC(memDc);
    if (m_hEditBrush != nullptr) DeleteObject(m_hEditBrush);
    m_hEditBrush = CreatePatternBrush(bmp);
    DeleteObject(bmp);
    SetBkMode(dc, TRANSPARENT);
    result = reinterpret_cast<LRESULT>(m_hEditBrush);
  } else {
    SetBkColor(dc, GetThemeColor(30));
    result = reinterpret_cast<LRESULT>(GetThemeBrush(30));
  }
  return true;
}

bool CUIPaintManager::OnMouseMoveMessage(POINT pt) {
  m_ptLastMousePos = pt;
  OnMouseMove(pt);
  return false;
}

bool CUIPaintManager::OnLButtonDown(POINT pt, WPARAM wParam, LPARAM lParam) {
  m_ptLastMousePos = pt;
  CUIControl* c = FindControlAt(pt);
  if (c == nullptr) return false;
  if (c == m_pRoot) {
    c->SetFocus();
    return false;
  }
  m_pEventClick = c;
  c->SetFocus();
  TEventUI e = ButtonEvent(EventButtonDown, pt, wParam, lParam);
  c->DoEvent(e);
  SetCapture(m_hWndPaint);
  return false;
}

bool CUIPaintManager::OnLButtonUp(POINT pt, WPARAM wParam, LPARAM lParam) {
  m_ptLastMousePos = pt;
  if (m_pEventClick == nullptr) return false;
  ReleaseCapture();
  TEventUI e = ButtonEvent(EventButtonUp, pt, wParam, lParam);
  CUIControl* c = m_pEventClick;
  c->DoEvent(e);
  m_pEventClick = nullptr;
  return false;
}

bool CUIPaintManager::OnLButtonDoubleClick(POINT pt, WPARAM wParam) {
  m_ptLastMousePos = pt;
  CUIControl* c = FindControlAt(pt);
  if (c == nullptr) return false;
  TEventUI e = MakeEvent(EventDoubleClick);
  e.ptMouse = pt;
  e.wKeyState = static_cast<WORD>(wParam);
  c->DoEvent(e);
  m_pEventClick = c;
  return false;
}

bool CUIPaintManager::OnRButtonUp(POINT pt, WPARAM wParam, LPARAM lParam) {
  m_ptLastMousePos = pt;
  ::SetFocus(m_hWndPaint);
  CUIControl* c = FindControlAt(pt);
  if (c == nullptr || c == m_pRoot) return false;
  m_pEventClick = c;
  c->SetFocus();
  TEventUI e = ButtonEvent(EventContextMenu, pt, wParam, lParam);
  c->DoEvent(e);
  return false;
}

bool CUIPaintManager::OnMouseHoverMessage(POINT pt, LRESULT& result) {
  m_ptLastMousePos = pt;
  if (!OnMouseHover(pt)) return false;
  result = 0;
  return true;
}

bool CUIPaintManager::OnMouseLeaveMessage() {
  DeactivateToolTip();
  // Whatever was under the pointer loses its hot look, also when a hover had ended the
  // tracking (the next move inside would have armed it again). The move out does not ask
  // for tracking once more.
  if (m_pEventHover != nullptr) {
    m_bMouseTracking = true;
    SendMessageW(m_hWndPaint, WM_MOUSEMOVE, 0, MAKELPARAM(-1, -1));
  }
  m_bMouseTracking = false;
  return false;
}

bool CUIPaintManager::OnPrintClient(WPARAM wParam, LPARAM lParam) {
  HDC dc = reinterpret_cast<HDC>(wParam);
  RECT rc{0, 0, 0, 0};
  GetClientRect(m_hWndPaint, &rc);
  PaintRootInto(dc, rc);
  if ((lParam & PRF_CHILDREN) != 0) {
    for (HWND child = GetWindow(m_hWndPaint, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
      RECT cr{0, 0, 0, 0};
      GetWindowRect(child, &cr);
      POINT tl{cr.left, cr.top};
      ScreenToClient(m_hWndPaint, &tl);
      POINT oldOrg{0, 0};
      SetWindowOrgEx(dc, -tl.x, -tl.y, &oldOrg);
      SendMessageW(child, WM_PRINT, wParam, lParam | PRF_NONCLIENT);
      SetWindowOrgEx(dc, oldOrg.x, oldOrg.y, nullptr);
    }
  }
  return false;
}

bool CUIPaintManager::OnUiInvalidate(WPARAM wParam, LPARAM lParam, LRESULT& result) {
  result = 0;
  const BOOL erase = static_cast<BOOL>(lParam);
  if (wParam != reinterpret_cast<WPARAM>(&m_rcInvalidate)) {
    ::InvalidateRect(m_hWndPaint, reinterpret_cast<const RECT*>(wParam), erase);
    return true;
  }
  bool all = false;
  RECT rc{0, 0, 0, 0};
  {
    std::lock_guard<std::mutex> lock(m_invalidateLock);
    all = m_bInvalidateAll;
    rc = m_rcInvalidate;
    m_bInvalidatePosted = false;
    m_bInvalidateAll = false;
    m_rcInvalidate = RECT{0, 0, 0, 0};
  }
  if (all) {
    ::InvalidateRect(m_hWndPaint, nullptr, erase);
  } else if (!IsRectEmpty(&rc)) {
    ::InvalidateRect(m_hWndPaint, &rc, erase);
  }
  return true;
}

bool CUIPaintManager::OnDeleteRoots() {
  for (int i = 0; i < m_aDelayedCleanup.GetSize(); ++i) delete static_cast<CUIControl*>(m_aDelayedCleanup.GetAt(i));
  m_aDelayedCleanup.Empty();
  return false;
}

bool CUIPaintManager::OnMouseWheel(WPARAM wParam, LPARAM lParam) {
  CUIControl* c = FindControlAt(m_ptLastMousePos);
  if (c != nullptr) {
    TEventUI e = MakeEvent(EventScrollWheel);
    e.wKeyState = MapKeyState();
    e.wParam = GET_WHEEL_DELTA_WPARAM(wParam) < 0 ? 1 : 0;
    e.lParam = lParam;
    c->DoEvent(e);
  }
  SendMessageW(m_hWndPaint, WM_MOUSEMOVE, 0, MAKELPARAM(m_ptLastMousePos.x, m_ptLastMousePos.y));
  return false;
}

bool CUIPaintManager::ProcessShortcut(WCHAR ch) {
  if (m_pRoot == nullptr) return false;
  ShortcutData data{static_cast<WCHAR>(towupper(ch)), false};
  CUIControl* c = m_pRoot->FindControl(ShortcutControl, &data, UIFIND_VISIBLE | UIFIND_ENABLED | UIFIND_ME_FIRST);
  if (c == nullptr) return false;
  c->SetFocus();
  c->Activate();
  return true;
}

bool CUIPaintManager::TranslateMessage(const MSG* msg) {
  switch (msg->message) {
    case WM_KEYDOWN: {
      if (msg->wParam == static_cast<WPARAM>(VK_TAB)) {
        SetNextTabControl(GetKeyState(VK_SHIFT) >= 0);
        m_bShowKeyboardCues = true;
        return true;
      }
      if (!IsWindowVisible(m_hWndPaint)) return true;
      if (msg->wParam == static_cast<WPARAM>(VK_RETURN)) {
        CUIControl* ok = FindControl(L"ok");
        if (ok != nullptr && ok != m_pFocus &&
            (m_pFocus == nullptr || (m_pFocus->GetControlFlags() & UIFLAG_WANTRETURN) == 0)) {
          ok->Activate();
          return true;
        }
        return false;
      }
      if (msg->wParam == static_cast<WPARAM>(VK_ESCAPE)) {
        CUIControl* cancel = FindControl(L"cancel");
        if (cancel != nullptr) cancel->Activate();
        return true;
      }
      return false;
    }
    case WM_SYSKEYDOWN:
      if (m_pFocus != nullptr) {
        TEventUI e = KeyEvent(EventSysKey, msg->wParam);
        m_pFocus->DoEvent(e);
      }
      return false;
    case WM_SYSCHAR:
      return ProcessShortcut(static_cast<WCHAR>(msg->wParam));
    default:
      return false;
  }
}

// ---- theme ----------------------------------------------------------------------------

HFONT CUIPaintManager::GetThemeFont(int index) const { return uitheme::Font(index); }
HPEN CUIPaintManager::GetThemePen(int index) const { return uitheme::Pen(index); }
HBRUSH CUIPaintManager::GetThemeBrush(int index) const { return uitheme::Brush(index); }
const TEXTMETRICW& CUIPaintManager::GetThemeFontInfo(int index) const { return uitheme::FontInfo(index, m_hDcPaint); }
COLORREF CUIPaintManager::GetThemeColor(int index) const { return uitheme::Color(index); }
bool CUIPaintManager::GetThemeColorPair(int index, COLORREF* first, COLORREF* second) const {
  return uitheme::ColorPair(index, first, second);
}
