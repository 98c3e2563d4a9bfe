// The slide pager: layout, hit test, eased paging, mouse and painting.
#include "intro/slide_view.h"

#include <algorithm>

#include "intro/paths.h"

namespace intro {

namespace {

// The right and bottom edges are outside, so neighbouring tabs, which share an edge, never both
// match.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

RECT Moved(const RECT& r, int dx) { return RECT{r.left + dx, r.top, r.right + dx, r.bottom}; }

}  // namespace

CSlidePage::CSlidePage(const std::wstring& caption_, const std::wstring& picturePath, const std::wstring& iconPath,
                       const std::wstring& tabPath)
    : caption(caption_) {
  picture.Load(picturePath, 1);
  icon.Load(iconPath, 1);
  tabBackground.Load(tabPath, 3);
}

void CSlidePage::AddButton(const std::wstring& picturePath, int frameCount, const RECT& rect) {
  SlideButton b;
  b.picture = std::make_unique<CMyBitmap>();
  b.picture->Load(picturePath, frameCount);
  // The rectangle is in page coordinates; HitTest and Render shift it by the page's place on
  // screen. A frameCount of zero or less keeps the button out of both.
  b.rect = rect;
  b.frameCount = frameCount;
  buttons.push_back(std::move(b));
}

CSlideView::CSlideView() {
  indicator_.Load(SkinPicture(L"bg_briangle.png"), 1);
  overlay_.Load(SkinPicture(L"bg_light-level_02.png"), 1);
  close_.Load(SkinPicture(L"sys_dlg_close.png"), 4);
  // The whole list is the face name, as the system's font mapper takes it.
  font_ = CreateFontW(-14, 0, 0, 0, 700, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      ANTIALIASED_QUALITY, FF_SWISS, L"微软雅黑,Tahoma,宋体");
}

CSlideView::~CSlideView() {
  DestroyWin();
  if (font_) DeleteObject(font_);
}

HWND CSlideView::Create(HWND parent, const RECT& rect) {
  client_ = RECT{0, 0, rect.right - rect.left, rect.bottom - rect.top};
  // WM_SIZE computes the same two rectangles, so a change here must be made there too. At 800 wide
  // the close box spans x 758 to 795.
  closeRect_ = RECT{client_.right - 42, 4, client_.right - 5, 26};
  return CreateWin(L"IntroSlideView", CS_DBLCLKS, parent, rect, L"", WS_CHILD | WS_VISIBLE, 0);
}

int CSlideView::Width() const { return client_.right - client_.left; }
int CSlideView::Height() const { return client_.bottom - client_.top; }

RECT CSlideView::TabRect(int i) const {
  const int h = Height();
  return RECT{1 + kTabWidth * i, h - 59, 1 + kTabWidth * (i + 1), h - 1};
}

int CSlideView::AddPage(std::unique_ptr<CSlidePage> page) {
  pages_.push_back(std::move(page));
  Invalidate();
  return GetPageCount() - 1;
}

// The result is -2 for the close box, a page index for a tab, 8000 and up for a page button and -1
// for nothing. The close box and the tabs are tested first, as they are painted over the pages.
int CSlideView::HitTest(POINT pt) const {
  if (Inside(closeRect_, pt)) return -2;
  for (int i = 0; i < GetPageCount(); ++i)
    if (Inside(TabRect(i), pt)) return i;
  for (int i = 0; i < GetPageCount(); ++i) {
    if (!pages_[i]->buttonsLive) continue;
    const auto& buttons = pages_[i]->buttons;
    for (int j = 0; j < static_cast<int>(buttons.size()); ++j) {
      if (buttons[j].frameCount <= 0 || !buttons[j].picture) continue;
      // Button 2 of page 3 gives 8000 + 3000 + 2 = 11002, and OnLButtonUp gets the page back as
      // (11002 - 8000) / 1000 = 3. This holds while a page has at most 1000 buttons and there are
      // at most 8000 pages; beyond that the codes overlap.
      if (Inside(Moved(buttons[j].rect, i * Width() - offset_), pt)) return 8000 + 1000 * i + j;
    }
  }
  return -1;
}

// ---- animation ------------------------------------------------------------------------------

void CSlideView::StartTimer(UINT_PTR timer) {
  if (hwnd_) SetTimer(hwnd_, timer, kTickMs, nullptr);
}

void CSlideView::StopTimers() {
  if (hwnd_) {
    KillTimer(hwnd_, kForwardTimer);
    KillTimer(hwnd_, kBackwardTimer);
  }
}

void CSlideView::Invalidate() {
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

void CSlideView::AnimateTo(int target) {
  target_ = target;
  const int direction = target < offset_ ? 2 : 1;
  // Dragging calls this on each mouse move. While the direction stays the same, the running timer
  // just gets a new target and is not restarted, which would put off its next tick.
  if (direction == direction_) return;
  StopTimers();
  direction_ = direction;
  StartTimer(direction == 2 ? kBackwardTimer : kForwardTimer);
}

void CSlideView::Tick(UINT_PTR timer) {
  bool done;
  if (timer == kForwardTimer) {
    // A tick covers about a tenth of what is left, and at least one pixel: from 0 to 800 the first
    // steps are 81 and 72. The added 10 matters near the end, where 5 / 10 would be 0 and the page
    // would never arrive, but 15 / 10 is 1.
    offset_ += (target_ - offset_ + 10) / 10;
    done = offset_ >= target_;
  } else {
    offset_ += (target_ - offset_ - 10) / 10;
    done = offset_ <= target_;
  }
  if (done) {
    offset_ = target_;
    direction_ = 0;
    if (hwnd_) KillTimer(hwnd_, timer);
  }
  Invalidate();
}

int CSlideView::NextPage() {
  if (pages_.empty()) return -1;
  current_ = std::min(current_ + 1, GetPageCount() - 1);
  // The opposite timer has to stop: its next tick would find offset_ already below the new target,
  // take the move as done and jump there without easing.
  if (hwnd_) KillTimer(hwnd_, kBackwardTimer);
  target_ = Width() * current_;
  StartTimer(kForwardTimer);
  Invalidate();
  return 0;
}

int CSlideView::PreviousPage() {
  if (pages_.empty()) return -1;
  current_ = std::max(current_ - 1, 0);
  if (hwnd_) KillTimer(hwnd_, kForwardTimer);
  target_ = Width() * current_;
  StartTimer(kBackwardTimer);
  Invalidate();
  return 0;
}

int CSlideView::SelectPage(int index) {
  if (pages_.empty()) return -1;
  index = std::clamp(index, 0, GetPageCount() - 1);
  if (index == current_) return 0;
  // The direction is taken before current_ changes. Pages lie side by side, Width() apart, so page
  // 3 at width 800 has the target 2400.
  const UINT_PTR timer = index < current_ ? kBackwardTimer : kForwardTimer;
  current_ = index;
  StopTimers();
  target_ = Width() * index;
  StartTimer(timer);
  Invalidate();
  return 0;
}

// ---- mouse ------------------------------------------------------------------------------------

void CSlideView::OnLButtonDown(POINT pt) {
  if (owner_) owner_->ReassertTopmost();
  const int hit = HitTest(pt);
  // Kept for OnLButtonUp, which acts when the release hits the same thing as the press. Tabs are
  // the exception: they switch the page on the press already.
  pressHit_ = hit;
  if (hit != -1) {
    SetCapture(hwnd_);
    if (hit >= 0 && hit < GetPageCount()) SelectPage(hit);
    Invalidate();
  } else if (pt.y >= kDragBand) {
    SetCapture(hwnd_);
    StopTimers();
    // The direction must be 0 here, or AnimateTo could take the stopped animation for a running
    // one and start no timer.
    direction_ = 0;
    dragging_ = true;
    dragOffset_ = offset_;
    pressX_ = pt.x;
    pressY_ = pt.y;
  } else if (owner_) {
    POINT screen = pt;
    ClientToScreen(hwnd_, &screen);
    // Above kDragBand the press is passed on as a caption press in screen coordinates, so Windows
    // moves the owner's window.
    SendMessageW(owner_->OwnerWindow(), WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
  }
}

void CSlideView::OnMouseMove(POINT pt, WPARAM keys) {
  // A TME_LEAVE request is used up by one WM_MOUSELEAVE, so it is renewed on each move.
  TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd_, 0};
  TrackMouseEvent(&tme);
  if (dragging_ && (keys & MK_LBUTTON)) {
    // Moving left raises the offset: pressed at 500 with offset 800, the mouse at 300 gives the
    // target 1000. The target isn't held to the page range, so the end pages can be pulled past
    // the edge.
    AnimateTo(dragOffset_ + pressX_ - pt.x);
    return;
  }
  const int hit = HitTest(pt);
  if (hit != hoverHit_) {
    hoverHit_ = hit;
    Invalidate();
  }
}

void CSlideView::OnLButtonUp(POINT pt) {
  ReleaseCapture();
  if (dragging_) {
    const double fraction = Width() > 0 ? static_cast<double>(pressX_ - pt.x) / Width() : 0.0;
    // A drag turns the page when it covers more than a fifth of the width: at 800, 200 pixels to
    // the left give 0.25 and go on, 100 give 0.125 and slide back.
    if (fraction > 0.2) current_ = std::min(current_ + 1, std::max(0, GetPageCount() - 1));
    if (fraction < -0.2) current_ = std::max(current_ - 1, 0);
    AnimateTo(Width() * current_);
    dragging_ = false;
  } else {
    const int hit = HitTest(pt);
    if (hit == pressHit_ && hit != -1) {
      if (hit == -2) {
        if (owner_) PostMessageW(owner_->OwnerWindow(), WM_CLOSE, 0, 0);
        PostMessageW(hwnd_, WM_CLOSE, 0, 0);
      } else if (hit >= 8000 && owner_) {
        owner_->RunEntryAction((hit - 8000) / 1000);
      }
    }
  }
  Invalidate();
}

// ---- painting ---------------------------------------------------------------------------------

void CSlideView::Render(HDC dc, POINT cursor, bool pressed) {
  const int W = Width(), H = Height(), count = GetPageCount();
  // True while a drag has pulled past either end, and also with no pages at all, where the upper
  // bound is negative; the owner's background then fills the gap.
  if (offset_ < 0 || offset_ > (count - 1) * W) {
    if (owner_ && owner_->OwnerBackground()) owner_->OwnerBackground()->DrawFrame(dc, 0, 0, 0);
  }
  auto frameFor = [&](const RECT& r) { return Inside(r, cursor) ? (pressed ? 2 : 1) : 0; };
  for (int i = 0; i < count; ++i) {
    const int x = i * W - offset_;
    if (x + W <= 0 || x >= W) continue;
    CSlidePage& page = *pages_[i];
    page.picture.DrawFrame(dc, x, 0, 0);
    for (auto& b : page.buttons) {
      if (!page.buttonsLive || b.frameCount <= 0 || !b.picture || !b.picture->IsValid()) continue;
      const RECT r = Moved(b.rect, x);
      b.picture->DrawFrame(dc, r.left, r.top, frameFor(r));
    }
  }
  overlay_.DrawFrame(dc, 0, 0, 0);
  if (indicator_.IsValid()) {
    // The indicator moves a quarter as far as the pages: offset 800 puts it at 200. Its left and
    // right thirds fill the strip on either side, out to a pixel from the window's edges.
    const int ix = offset_ / 4, w = indicator_.GetWidth(), t = w / 3, y = H - 73, h = indicator_.GetHeight();
    if (ix > 1) indicator_.DrawPart(dc, 1, y, ix - 1, h, 0, 0, 0, t, h);
    indicator_.DrawFrame(dc, ix, y, 0);
    if (ix + w < W - 1) indicator_.DrawPart(dc, ix + w, y, W - w - ix - 1, h, 0, w - t, 0, t, h);
  }
  close_.DrawFrame(dc, closeRect_.left, closeRect_.top, frameFor(closeRect_));
  HGDIOBJ oldFont = SelectObject(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  for (int i = 0; i < count; ++i) {
    CSlidePage& page = *pages_[i];
    const RECT tab = TabRect(i);
    const int tabH = tab.bottom - tab.top;
    if (page.tabBackground.IsValid()) {
      const int w = page.tabBackground.GetWidth(), h = page.tabBackground.GetHeight();
      const int frame = i == current_ ? 2 : (Inside(tab, cursor) ? 1 : 0);
      page.tabBackground.DrawFrame(dc, tab.left + (kTabWidth - w / 3) / 2, tab.top + (tabH - h) / 2, frame);
    }
    int textLeft = tab.left + 10;
    if (page.icon.IsValid()) {
      page.icon.DrawFrame(dc, tab.left + 18, tab.top + (tabH - page.icon.GetHeight()) / 2, 0);
      textLeft = tab.left + page.icon.GetWidth() + 20;
    }
    if (!page.caption.empty()) {
      RECT text{textLeft, tab.top, tab.right, tab.bottom};
      DrawTextW(dc, page.caption.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    }
  }
  SelectObject(dc, oldFont);
}

void CSlideView::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  const int W = Width(), H = Height();
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP surface = NewArgbSurface(dc, W, H);
  HGDIOBJ old = SelectObject(mem, surface);
  POINT cursor{-1, -1};
  GetCursorPos(&cursor);
  ScreenToClient(hwnd_, &cursor);
  Render(mem, cursor, GetKeyState(VK_LBUTTON) < 0);
  BitBlt(dc, 0, 0, W, H, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteObject(surface);
  DeleteDC(mem);
  EndPaint(hwnd_, &ps);
}

LRESULT CSlideView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (msg) {
    case WM_SIZE:
      client_ = RECT{0, 0, LOWORD(lParam), HIWORD(lParam)};
      closeRect_ = RECT{client_.right - 42, 4, client_.right - 5, 26};
      return 0;
    case WM_TIMER: Tick(wParam); return 0;
    case WM_LBUTTONDOWN: OnLButtonDown(pt); return 0;
    case WM_LBUTTONDBLCLK:
      // With CS_DBLCLKS the second of two quick presses comes as this message, not as
      // WM_LBUTTONDOWN; without the call that press would be lost.
      OnLButtonDown(pt);
      return DefWindowProcW(hwnd_, msg, wParam, lParam);
    case WM_LBUTTONUP: OnLButtonUp(pt); return 0;
    case WM_RBUTTONDOWN: PreviousPage(); return 0;
    case WM_MOUSEMOVE: OnMouseMove(pt, wParam); return 0;
    case WM_MOUSELEAVE:
      hoverHit_ = -1;
      Invalidate();
      return 0;
    case WM_SETCURSOR: {
      POINT c;
      GetCursorPos(&c);
      ScreenToClient(hwnd_, &c);
      if (HitTest(c) != -1) {
        if (hand_ == nullptr) hand_ = LoadCursorW(nullptr, IDC_HAND);
        SetCursor(hand_);
        return TRUE;
      }
      break;
    }
    // Reports the background as erased: OnPaint covers the whole client area in one copy, and
    // erasing first would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: OnPaint(); return 0;
    default: break;
  }
  return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

}  // namespace intro
