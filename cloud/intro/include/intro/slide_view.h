// The slide pager: one child window that shows the slides side by side on a horizontal
// strip (one slide width visible), a tab per slide along the bottom (at most four), an
// indicator that slides above the tabs at a quarter of the strip's speed, and a close
// button at the top right. Slides change by tab, by the keys the tour window forwards,
// by the right button (previous slide) and by dragging the strip; every change is eased
// by a 5 ms timer that covers a tenth of the remaining distance per tick. There is no
// automatic advance.
//
// Hit codes: -1 nothing, -2 the close button, i the tab of slide i, 8000 + 1000 i + j
// button j of slide i.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "intro/image_package.h"
#include "intro/window_base.h"

namespace intro {

struct SlideButton {
  std::unique_ptr<CMyBitmap> picture;
  RECT rect{0, 0, 0, 0};  // on the slide picture
  int frameCount = 0;
};

class CSlidePage {
 public:
  CSlidePage(const std::wstring& caption, const std::wstring& picture, const std::wstring& icon,
             const std::wstring& tabBackground);
  void AddButton(const std::wstring& picture, int frameCount, const RECT& rect);

  std::wstring caption;
  CMyBitmap picture;
  CMyBitmap icon;
  CMyBitmap tabBackground;  // normal, hover, current
  std::vector<SlideButton> buttons;
  // Whether the buttons are offered: while nothing can take the slide's action they are
  // neither drawn nor hit (the tour window keeps this up to date).
  bool buttonsLive = true;
};

// What the pager asks of the window it fills.
class ISlideViewOwner {
 public:
  virtual ~ISlideViewOwner() = default;
  virtual CMyBitmap* OwnerBackground() = 0;
  virtual HWND OwnerWindow() = 0;
  virtual void RunEntryAction(int slide) = 0;
  virtual void ReassertTopmost() = 0;
};

class CSlideView : public CWindowBase {
 public:
  static constexpr UINT_PTR kForwardTimer = 1;
  static constexpr UINT_PTR kBackwardTimer = 2;
  static constexpr UINT kTickMs = 5;
  static constexpr int kTabWidth = 170;
  static constexpr int kDragBand = 60;  // presses above this line move the tour window

  CSlideView();
  ~CSlideView() override;

  void SetOwner(ISlideViewOwner* owner) { owner_ = owner; }
  HWND Create(HWND parent, const RECT& rect);

  int AddPage(std::unique_ptr<CSlidePage> page);
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  CSlidePage* Page(int index) { return index >= 0 && index < GetPageCount() ? pages_[index].get() : nullptr; }
  int NextPage();
  int PreviousPage();
  int SelectPage(int index);

  int HitTest(POINT pt) const;
  // Paints the whole client area into dc (what WM_PAINT copies to the window).
  void Render(HDC dc, POINT cursor, bool pressed);

  // State, for tests and the benchmark.
  int CurrentPage() const { return current_; }
  int Offset() const { return offset_; }
  int TargetOffset() const { return target_; }
  int Direction() const { return direction_; }
  bool Dragging() const { return dragging_; }
  int HoverHit() const { return hoverHit_; }
  // One tick of the animation timer (what WM_TIMER does).
  void Tick(UINT_PTR timer);

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  int Width() const;
  int Height() const;
  RECT TabRect(int i) const;
  void AnimateTo(int target);
  void StartTimer(UINT_PTR timer);
  void StopTimers();
  void Invalidate();
  void OnLButtonDown(POINT pt);
  void OnLButtonUp(POINT pt);
  void OnMouseMove(POINT pt, WPARAM keys);
  void OnPaint();

  ISlideViewOwner* owner_ = nullptr;
  std::vector<std::unique_ptr<CSlidePage>> pages_;
  int current_ = 0;
  int offset_ = 0;
  int target_ = 0;
  int direction_ = 0;  // 0 none, 1 forward (timer 1), 2 backward (timer 2)
  bool dragging_ = false;
  int dragOffset_ = 0;
  int pressX_ = 0, pressY_ = 0;
  int hoverHit_ = -1;
  int pressHit_ = -1;
  CMyBitmap indicator_;
  CMyBitmap overlay_;
  CMyBitmap close_;
  RECT closeRect_{0, 0, 0, 0};
  HFONT font_ = nullptr;
  HCURSOR hand_ = nullptr;
  RECT client_{0, 0, 0, 0};
};

}  // namespace intro
