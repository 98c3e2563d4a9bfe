// The demo window: a native window hosting a tree of windowless controls drawn by
// the render engine (gradient background, a nine-grid card with alpha, markup text
// with a link, state-image buttons, a progress bar run by a timer, a faded badge,
// a scrolling list), reporting every notification it receives.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "demo_images.h"
#include "demo_lists.h"
#include "ui/container.h"
#include "ui/paint_manager.h"
#include "ui/window_wnd.h"

// A button drawn from a four-state image strip as a nine-grid, with a centred text.
class DemoButton : public CUIControl {
 public:
  explicit DemoButton(const TUIImageInfo& image);
  LPCWSTR GetClass() const override { return L"DemoButtonUI"; }
  SIZE EstimateSize(SIZE) override { return SIZE{0, 0}; }
  bool Activate() override;
  void DoEvent(TEventUI& event) override;
  void DoPaint(HDC dc, const RECT& paint) override;
  bool IsPushed() const { return m_bPushed; }

 private:
  TUIImageInfo m_image;
  bool m_bPushed = false;
};

// Markup text in the theme fonts; links report NotifyLink with their index.
class DemoLabel : public CUIControl {
 public:
  LPCWSTR GetClass() const override { return L"DemoLabelUI"; }
  SIZE EstimateSize(SIZE) override { return SIZE{0, 0}; }
  void DoEvent(TEventUI& event) override;
  void DoPaint(HDC dc, const RECT& paint) override;
  void SetTextColor(COLORREF c) { m_color = c; }
  UINT format = DT_WORDBREAK | DT_VCENTER;
  std::vector<RECT> links;

 private:
  COLORREF m_color = RGB(32, 40, 52);
};

// One frame of an image in a draw mode, optionally faded.
class DemoImage : public CUIControl {
 public:
  explicit DemoImage(const TUIImageInfo& image) : m_image(image) {}
  LPCWSTR GetClass() const override { return L"DemoImageUI"; }
  SIZE EstimateSize(SIZE) override { return SIZE{0, 0}; }
  void DoPaint(HDC dc, const RECT& paint) override;

 private:
  TUIImageInfo m_image;
};

// A progress bar that a timer moves on by 10 every 100 ms once started.
class DemoProgress : public CUIControl {
 public:
  static constexpr UINT kTimer = 1;
  explicit DemoProgress(const TUIImageInfo& image) : m_image(image) {}
  LPCWSTR GetClass() const override { return L"DemoProgressUI"; }
  SIZE EstimateSize(SIZE) override { return SIZE{0, 0}; }
  void DoEvent(TEventUI& event) override;
  void DoPaint(HDC dc, const RECT& paint) override;
  bool Start();
  int value = 30;

 private:
  TUIImageInfo m_image;
};

// A horizontal gradient swatch with a frame and a line under it.
class DemoSwatch : public CUIControl {
 public:
  LPCWSTR GetClass() const override { return L"DemoSwatchUI"; }
  SIZE EstimateSize(SIZE) override { return SIZE{0, 0}; }
  void DoPaint(HDC dc, const RECT& paint) override;
};

// Rows of text for the scrolling box; as tall as its rows.
class DemoRows : public CUIControl {
 public:
  static constexpr int kRowHeight = 20;
  LPCWSTR GetClass() const override { return L"DemoRowsUI"; }
  SIZE EstimateSize(SIZE available) override;
  void DoPaint(HDC dc, const RECT& paint) override;
  std::vector<std::wstring> rows;
};

// A container that lays its one child out at full content height and scrolls it.
class DemoScrollBox : public CUIContainer {
 public:
  LPCWSTR GetClass() const override { return L"DemoScrollBoxUI"; }
  void SetPos(RECT rc) override;
  using CUIControl::SetPos;
  void DoPaint(HDC dc, const RECT& paint) override;
};

// The close button at the right end of the title band: a white cross, on a red plate
// while the mouse is over it; pressed and clicked like any demo button, but not a Tab
// stop.
class DemoCloseButton : public DemoButton {
 public:
  DemoCloseButton();
  LPCWSTR GetClass() const override { return L"DemoCloseButtonUI"; }
  void DoPaint(HDC dc, const RECT& paint) override;
};

// The root: gradient background and a title band with a close button (named
// "close"), children at fixed places inside it.
class DemoCanvas : public CUIContainer {
 public:
  static constexpr int kTitleHeight = 40;
  DemoCanvas();
  LPCWSTR GetClass() const override { return L"DemoCanvasUI"; }
  void SetPos(RECT rc) override;
  using CUIControl::SetPos;
  void DoPaint(HDC dc, const RECT& paint) override;
  void Place(CUIControl* control, RECT design);

 private:
  CUIControl* m_pClose = nullptr;
  std::map<CUIControl*, RECT> m_design;
};

// The hit test of a demo window: the bare title band is the caption (dragging it
// moves the window), everything else the client area.
LRESULT DemoCaptionHitTest(CUIPaintManager& pm, LPARAM lParam);

// Moves a demo window while its caption is dragged. The desktop's own move, which
// DefWindowProc asks for on a caption press, needs a window manager that offers it;
// this follows the mouse itself (under capture), so the window moves on a bare X
// display too.
class DemoCaptionDrag {
 public:
  // True when it took the message (a caption press, and the moves and the release
  // of the drag that press started).
  bool HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  bool IsDragging() const { return m_bDragging; }

 private:
  bool m_bDragging = false;
  POINT m_ptStart{0, 0};   // the cursor where the drag began (screen)
  POINT m_ptOrigin{0, 0};  // the window's top-left corner then
};

struct DemoNotification {
  int type;
  std::wstring sender;
  WPARAM wParam;
};

class DemoWindow : public CWindowWnd, public INotifyUI {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 700;
  static constexpr COLORREF kTop = RGB(236, 242, 250);
  static constexpr COLORREF kBottom = RGB(196, 210, 230);
  static constexpr COLORREF kTitle = RGB(40, 60, 96);

  DemoWindow();
  ~DemoWindow() override;
  // Creates the (hidden) window; quitOnClose posts WM_QUIT when it is destroyed.
  HWND CreateDemo(bool quitOnClose);
  LPCWSTR GetWindowClassName() const override { return L"UIDemoWnd"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Notify(TNotifyUI& msg) override;

  CUIPaintManager& Manager() { return m_pm; }
  const std::vector<DemoNotification>& Notifications() const { return m_log; }
  void ClearNotifications() { m_log.clear(); }
  template <typename T>
  T* Find(LPCWSTR name) {
    return static_cast<T*>(m_pm.FindControl(name));
  }
  // Saves what the back buffer shows as a PNG; false on failure.
  bool SavePng(const std::wstring& path);

 private:
  CUIControl* BuildTree();
  CUIPaintManager m_pm;
  DemoCaptionDrag m_drag;
  DemoImages m_images;
  DemoListImages m_listImages;
  std::vector<DemoNotification> m_log;
  bool m_quitOnClose = false;
};
