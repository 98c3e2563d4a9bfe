// The paint manager turns one native window into the host of a tree of windowless
// controls: it converts window messages into input events, keeps focus, hot,
// capture and key target, paints through a back buffer (or into a layered window),
// dispatches notifications, finds controls by name, id and position, and runs the
// controls' timers, tooltips, Tab order, default buttons and Alt shortcuts.
#pragma once
#include <map>
#include <mutex>
#include <utility>

#include "ui/control.h"
#include "ui/ui_array.h"
#include "ui/ui_event.h"
#include "ui/ui_theme.h"
#include "win/gdiplus.h"
#include "win/user.h"

// Private messages of the framework's windows.
constexpr UINT WM_UI_INVALIDATE = 11023;     // repaint asked from another thread
constexpr UINT WM_UI_DELETE_ROOTS = 32769;   // deferred deletion of replaced trees

// The UI thread of the process (the application sets it once at start).
void SetUIThreadId(DWORD threadId);
DWORD GetUIThreadId();
// Keyboard pre-translation over every manager; true when one took the message.
bool TranslateUIMessage(const MSG* msg);
// The step every message loop of the program takes before it dispatches a message (the
// main loop, a modal dialog's run, a pump): a key goes first to the framework windows
// (CWnd) from the one with the focus up through its parents, so that a list or an edit
// inside a skinned window gets its own keys (Enter, Home, End, the arrows, paging), then
// to the skinned windows (TranslateUIMessage: Tab, the default buttons). True when one
// took the message, which is then not dispatched.
bool TranslateLoopMessage(MSG* msg);
// The first half of that step: a key to the framework windows from the focus up. True when
// one took it.
bool WalkLoopKeys(MSG* msg);
UINT HashName(LPCWSTR name);
WORD MapKeyState();

class CUIPaintManager {
 public:
  CUIPaintManager();
  ~CUIPaintManager();
  CUIPaintManager(const CUIPaintManager&) = delete;
  CUIPaintManager& operator=(const CUIPaintManager&) = delete;

  void Init(HWND hwnd);
  void Detach();
  HWND GetPaintWindow() const { return m_hWndPaint; }
  HDC GetPaintDC() const { return m_hDcPaint; }
  HDC GetBackDC() const { return m_hDcOffscreen; }
  HBITMAP GetBackBitmap() const { return m_hbmpOffscreen; }
  CUIControl* GetRoot() const { return m_pRoot; }

  bool AttachRoot(CUIControl* root);
  bool InitControls(CUIControl* control, CUIControl* parent = nullptr);

  CUIControl* GetFocus() const { return m_pFocus; }
  CUIControl* GetCaptureControl() const { return m_pEventClick; }
  CUIControl* GetHotControl() const { return m_pEventHover; }
  CUIControl* GetKeyTarget() const { return m_pEventKey; }
  POINT GetMousePos() const { return m_ptLastMousePos; }
  SIZE GetClientSize() const;
  SIZE GetMinTrackSize() const { return m_szMinTrack; }
  void SetMinTrackSize(SIZE size) { m_szMinTrack = size; }

  void SetFocus(CUIControl* control);
  bool SetNextTabControl(bool forward = true);
  void SetPendingFocus(CUIControl* control) { m_pPendingFocus = control; }
  CUIControl* GetPendingFocus() const { return m_pPendingFocus; }

  // Repaint of the whole window or a part. From another thread the repaint is kept and the
  // window gets one posted WM_UI_INVALIDATE for all kept so far: the caller never waits.
  void Invalidate();
  void InvalidateRect(const RECT& rc);
  bool IsRootRepaintNeeded() const { return m_bRootRepaintNeeded; }

  bool RebuildBackBuffer();
  bool IsLayeredTransparent(bool force = false);
  void ResetLayeredState();
  bool UpdateLayeredWindow(const RECT* rc = nullptr, int alpha = -1, bool force = false);
  void SetOffscreenPaint(bool on) { m_bOffscreenPaint = on; }

  bool MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  bool TranslateMessage(const MSG* msg);

  bool AddNotifier(INotifyUI* notifier);
  bool RemoveNotifier(INotifyUI* notifier);
  void SendNotify(CUIControl* sender, int type, WPARAM wParam = 0, LPARAM lParam = 0);
  void SendNotifyMsg(TNotifyUI& msg);

  CUIControl* FindControl(LPCWSTR name);
  CUIControl* FindControlById(int id);
  CUIControl* FindControlAt(POINT pt) const;
  int GetNameTableSize() const { return m_aNameHash.GetSize(); }

  bool SetTimer(CUIControl* control, UINT timerId, UINT elapse);
  bool KillTimer(CUIControl* control, UINT timerId);
  UINT AllocTimerId(CUIControl* control, UINT timerId);
  void UpdateToolTip();
  HWND GetToolTipWindow() const { return m_hwndTooltip; }

  HFONT GetThemeFont(int index) const;
  HPEN GetThemePen(int index) const;
  HBRUSH GetThemeBrush(int index) const;
  const TEXTMETRICW& GetThemeFontInfo(int index) const;
  COLORREF GetThemeColor(int index) const;
  bool GetThemeColorPair(int index, COLORREF* first, COLORREF* second) const;

  bool AreKeyboardCuesShown() const { return m_bShowKeyboardCues; }

  // Used by controls and containers as they go away or lose children.
  void ForgetControl(CUIControl* control);
  void ClearFocusSlot() { m_pFocus = nullptr; }
  void ResetNameTable() { m_aNameHash.Resize(0); }

 private:
  struct TimerInfo {
    CUIControl* control;
    UINT localId;
    HWND hwnd;
    UINT winId;
  };
  CUIControl* FindControlAtAny(POINT pt) const;
  void BuildNameTable();
  void OnMouseMove(POINT pt);
  bool OnMouseHover(POINT pt);
  // MessageHandler's handlers, one per message: true when the message is taken (its result set).
  bool OnMoveMessage();
  bool OnSizeMessage();
  bool OnPaintMessage(LRESULT& result);
  bool OnCloseMessage();
  bool OnEraseBackground(LRESULT& result);
  bool OnShowWindowMessage(WPARAM wParam, LRESULT& result);
  bool OnSetCursorMessage(WPARAM wParam, LPARAM lParam, LRESULT& result);
  bool OnGetMinMaxInfo(LPARAM lParam);
  bool OnDrawItem(WPARAM wParam, LPARAM lParam, LRESULT& result);
  bool OnMeasureItem(WPARAM wParam, LPARAM lParam, LRESULT& result);
  bool OnNotifyMessage(WPARAM wParam, LPARAM lParam, LRESULT& result);
  bool OnCommandMessage(WPARAM wParam, LPARAM lParam, LRESULT& result);
  bool OnKeyDownMessage(WPARAM wParam);
  bool OnKeyUpMessage(WPARAM wParam);
  bool OnCharMessage(WPARAM wParam);
  bool OnTimerMessage(WPARAM wParam);
  bool OnCtlColor(WPARAM wParam, LPARAM lParam, LRESULT& result);
  bool OnMouseMoveMessage(POINT pt);
  bool OnLButtonDown(POINT pt, WPARAM wParam, LPARAM lParam);
  bool OnLButtonUp(POINT pt, WPARAM wParam, LPARAM lParam);
  bool OnLButtonDoubleClick(POINT pt, WPARAM wParam);
  bool OnRButtonUp(POINT pt, WPARAM wParam, LPARAM lParam);
  bool OnMouseHoverMessage(POINT pt, LRESULT& result);
  bool OnMouseLeaveMessage();
  bool OnPrintClient(WPARAM wParam, LPARAM lParam);
  bool OnUiInvalidate(WPARAM wParam, LPARAM lParam, LRESULT& result);
  // A repaint asked from another thread: kept here and taken by one posted WM_UI_INVALIDATE.
  void QueueInvalidate(const RECT* rc);
  bool OnDeleteRoots();
  bool OnMouseWheel(WPARAM wParam, LPARAM lParam);
  void DeactivateToolTip();
  void PaintRootInto(HDC dc, const RECT& rc);
  bool OwnsWindow(HWND target) const;
  bool ProcessShortcut(WCHAR ch);
  TEventUI MakeEvent(int type, CUIControl* sender = nullptr) const;
  TEventUI KeyEvent(int type, WPARAM key) const;
  TEventUI ButtonEvent(int type, POINT pt, WPARAM wParam, LPARAM lParam) const;

  ULONG_PTR m_gdiplusToken = 0;
  BLENDFUNCTION m_blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  HWND m_hWndPaint = nullptr;
  HDC m_hDcPaint = nullptr;
  HDC m_hDcOffscreen = nullptr;
  HBITMAP m_hbmpOffscreen = nullptr;
  HGDIOBJ m_hbmpOld = nullptr;
  HWND m_hwndTooltip = nullptr;
  int m_nShowBlitPending = 1;
  TOOLINFOW m_ToolTip{};
  CUIControl* m_pRoot = nullptr;
  CUIControl* m_pFocus = nullptr;
  CUIControl* m_pEventHover = nullptr;
  CUIControl* m_pEventClick = nullptr;
  CUIControl* m_pEventKey = nullptr;
  CUIControl* m_pPendingFocus = nullptr;
  POINT m_ptLastMousePos{-1, -1};
  SIZE m_szMinTrack{140, 200};
  UINT m_uMsgMouseWheel = 0;
  UINT m_uTimerID = 0x1000;
  std::map<std::pair<UINT, CUIControl*>, UINT> m_timerIds;
  bool m_bResizeNeeded = false;
  bool m_bOffscreenPaint = true;
  bool m_bMouseTracking = false;
  bool m_bFirstLayout = true;
  bool m_bRootRepaintNeeded = true;
  bool m_bShowKeyboardCues = false;
  CStdPtrArray m_aNotifiers;
  CStdPtrArray m_aNameHash;
  CStdPtrArray m_aTimers;
  CStdPtrArray m_aDelayedCleanup;
  HBRUSH m_hEditBrush = nullptr;
  int m_nLayeredState = -1;
  std::wstring m_tipText;
  // Repaints other threads asked for that the UI thread has not taken yet (under the lock):
  // the whole window, or the union of the rectangles; one message is posted for them.
  std::mutex m_invalidateLock;
  bool m_bInvalidatePosted = false;
  bool m_bInvalidateAll = false;
  RECT m_rcInvalidate{0, 0, 0, 0};
};
