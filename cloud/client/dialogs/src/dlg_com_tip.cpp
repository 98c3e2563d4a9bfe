// The toast: controls by height, the slide in and out, auto-close, clicks and focus.
#include "dialogs/dlg_com_tip.h"

#include <algorithm>
#include <memory>

#include "ui/button.h"
#include "ui/label.h"
#include "ui/layout.h"
#include "ui/render.h"

namespace {
// A tip at most this tall shows its message alone, over the whole tip.
constexpr int kOneLineHeight = 34;
// Background draw value of the group: nine-grid over the group.
constexpr int kGroupDrawStyleBox = 11;
}  // namespace

// Shows a small popup that slides in, stays for a while, slides out and destroys its window.
// Create makes it disabled and one pixel high; Show gives it its real size, enables it and starts
// the timers. With layering, the window stays put while m_nOffsetX or m_nOffsetY moves the content
// inside it, and SlideStep redraws through Relayout and PushLayered. Clicks, a late loss of focus
// and OnClose arm kCloseTimer, whose handler starts the slide-out or, without layering, destroys
// the window at once.
CDlgComTip::CDlgComTip(HWND parent) : CComSkinDialog(kTemplateId, parent) {}

// A window that still exists is kept and reported as success, so repeated calls do not create a
// second one. The height of 1 is a placeholder until Show.
bool CDlgComTip::Create(HWND parent) {
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) return true;
  return CWindowWnd::Create(parent, L"", WS_POPUP | WS_DISABLED, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, m_nLeft, m_nTop,
                            m_nWidth, 1) != nullptr;
}

BOOL CDlgComTip::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  SetWindowLongPtrW(m_hWnd, GWL_STYLE, GetWindowLongPtrW(m_hWnd, GWL_STYLE) | WS_DISABLED);
  CreateFrameControls();
  // Order matters here: the skin is put on controls found by id, so they must exist already, and
  // ApplyWindowRegion below needs the m_pFrameBitmap that this call builds.
  InitFrameSkin();
  InitControlTexts();
  m_nAlphaThreshold = 100;
  m_bLayered = UseLayered();
  if (m_bLayered) {
    UpdateLayered(-1, false);
  } else {
    CSkinDialog::ApplyWindowRegion(m_pFrameBitmap, m_clrColorKey, m_nAlphaThreshold);
  }
  return TRUE;
}

void CDlgComTip::CreateFrameControls() {
  // The window stays one pixel high while the controls are laid out for the full m_nHeight.
  // SWP_NOACTIVATE keeps the user's current window active.
  SetWindowPos(m_hWnd, nullptr, 0, 0, m_nWidth, 1, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetLayoutPos(RECT{0, 0, m_nWidth, m_nHeight});
  const RECT r{0, 0, m_nWidth, m_nHeight};
  AddGroup(kBackground, r.left, r.top, r.right, r.bottom);
  AddButton(kClose, r.right - 20, r.top + 8, r.right - 8, r.top + 20);
  AddLabel(kIcon, r.left + 20, r.top + 50, r.left + 70, r.top + 100);
  const int width = r.right - r.left;
  // The right edge works out as r.right - 20: with a width of 300 the title runs from 80 to 280.
  if (CUILabel* title = AddLabel(kTitle, r.left + 80, r.top + 10, r.left + 80 + width - 100, r.top + 32))
    title->SetTextStyle(DT_SINGLELINE | DT_VCENTER);
  if (CUILabel* message = AddLabel(kMessage, r.left + 80, r.top + 32, r.left + 80 + width - 100, r.top + 76))
    message->SetTextStyle(DT_CENTER | DT_SINGLELINE | DT_VCENTER);
}

// Relayout calls this on each slide step, so it has to drop the earlier background images and
// frame bitmap before making new ones. The tip owns m_pFrameBitmap.
void CDlgComTip::InitFrameSkin() {
  ClearBkImages();
  delete m_pFrameBitmap;
  m_pFrameBitmap = nullptr;
  const std::wstring name = m_sBackground.empty() ? std::wstring(L"prize\\bg_space_tip.png") : m_sBackground;
  RECT client{0, 0, m_nWidth, m_nHeight};
  // The floor of 1 keeps the bitmap's dimensions valid if a size is zero or negative.
  m_pFrameBitmap = new Gdiplus::Bitmap(std::max(1, m_nWidth), std::max(1, m_nHeight), Gdiplus::PixelFormat32bppARGB);
  TUIImageInfo background;
  if (LoadImage(name.c_str(), background)) {
    background.rcStyleBox = RECT{10, 10, 10, 10};
    if (auto* group = dynamic_cast<CUIGroup*>(GetControl(kBackground))) group->SetImage(background, kGroupDrawStyleBox);
    // The background is drawn a second time, into the frame bitmap, because ApplyWindowRegion
    // takes the window's shape from that bitmap and not from the group control.
    Gdiplus::Graphics g(m_pFrameBitmap);
    const RECT source{0, 0, static_cast<LONG>(background.pImage->GetWidth()),
                      static_cast<LONG>(background.pImage->GetHeight())};
    CUIRender::DrawImageStyleBox(g, client, source, background.pImage, false, 10, 10, 10, 10);
  }
  SetLabelFont(kTitle, L"bold");
  SetLabelFont(kMessage, L"size_tip");
  TUIImageInfo image;
  if (auto* icon = dynamic_cast<CUILabel*>(GetControl(kIcon)); icon != nullptr && LoadImage(L"Tavelo.png", image))
    icon->SetImage(image.pImage);
  if (auto* close = dynamic_cast<CUIButton*>(GetControl(kClose));
      close != nullptr && LoadImage(L"sec_upload\\btn_close.png", image, 4))
    close->SetImage(image);
}

void CDlgComTip::InitControlTexts() {
  SetControlText(kTitle, m_sTitle.c_str());
  SetControlText(kMessage, m_sMessage.c_str());
}

void CDlgComTip::PushLayered() {
  if (m_bLayered) UpdateLayered(-1, true);
}

// Needs a window from Create and does nothing without one. Showing and positioning use the
// no-activate flags, so focus moves to the tip only when m_nTakeFocus is 1.
void CDlgComTip::Show() {
  if (m_hWnd == nullptr || !IsWindow(m_hWnd)) return;
  ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
  SetWindowPos(m_hWnd, nullptr, m_nLeft, m_nTop, m_nWidth, m_nHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowLongPtrW(m_hWnd, GWL_STYLE, GetWindowLongPtrW(m_hWnd, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_DISABLED));
  // Must follow the removal of WS_DISABLED, since a disabled window cannot receive the keyboard
  // focus.
  if (m_nTakeFocus == 1) ::SetFocus(m_hWnd);
  m_bLayered = UseLayered();
  if (m_bLayered) {
    m_nOffsetX = m_nOffsetY = 0;
    // The start offset places the content just outside the window. For direction 0 and a width of
    // 300 it is -300, so the content enters from the left.
    switch (m_nDirection) {
      case 0: m_nOffsetX = -m_nWidth; break;
      case 1: m_nOffsetX = m_nWidth; break;
      case 2: m_nOffsetY = -m_nHeight; break;
      default: m_nOffsetY = m_nHeight; break;
    }
    Relayout();
    PushLayered();
    // Phase 1 slides toward offset 0; phase 0 slides back out to the offset chosen above.
    m_nPhase = 1;
    SetDialogTimer(kSlideTimer, 10);
  } else {
    m_nOffsetX = m_nOffsetY = 0;
    Relayout();
  }
  // A value of zero or less sets no timer, so the tip stays until something else closes it.
  if (m_nAutoCloseMs > 0) SetDialogTimer(kCloseTimer, static_cast<UINT>(m_nAutoCloseMs));
  m_dwShown = GetTickCount();
}

namespace {
// One step of value toward goal by step, never past it.
int StepToward(int value, int goal, int step) {
  if (value < goal) return std::min(goal, value + step);
  if (value > goal) return std::max(goal, value - step);
  return value;
}
}  // namespace

// Makes one move and sets the timer again only if the offset changed. An unchanged offset
// therefore means that the goal is reached: the slide-in simply stops, while the slide-out
// destroys the window.
void CDlgComTip::SlideStep() {
  KillDialogTimer(kSlideTimer);
  if (m_hWnd == nullptr || !IsWindow(m_hWnd)) return;
  // A hidden tip has nothing left to animate, so it is destroyed at once.
  if (!IsWindowVisible(m_hWnd)) {
    DestroyWindow(m_hWnd);
    return;
  }
  const bool horizontal = m_nDirection == 0 || m_nDirection == 1;
  int& offset = horizontal ? m_nOffsetX : m_nOffsetY;
  // A width of 300 gives 15 pixels a step, so 20 steps cross it. Without the floor of 1, a width
  // below 20 would give a step of 0, and the slide would end before it had moved.
  const int step = horizontal ? std::max(1, m_nWidth / 20) : 2;
  int goal = 0;
  if (m_nPhase == 0) {
    switch (m_nDirection) {
      case 0: goal = -m_nWidth; break;
      case 1: goal = m_nWidth; break;
      case 2: goal = -m_nHeight; break;
      default: goal = m_nHeight; break;
    }
  }
  const int before = offset;
  offset = StepToward(offset, goal, step);
  if (offset != before) {
    SetDialogTimer(kSlideTimer, 1);
    Relayout();
    PushLayered();
    return;
  }
  if (m_nPhase == 0) DestroyWindow(m_hWnd);  // the slide-out has ended
}

void CDlgComTip::OnTimer(UINT_PTR id) {
  if (id == kSlideTimer) {
    SlideStep();
  } else if (id == kCloseTimer) {
    // The timer would fire again, so it is stopped here to make closing a single event.
    KillDialogTimer(kCloseTimer);
    if (m_bLayered) {
      // The phase must change before the slide timer runs, because SlideStep picks its goal from
      // it.
      m_nPhase = 0;
      SetDialogTimer(kSlideTimer, 10);
    } else {
      DestroyWindow(m_hWnd);
    }
  }
}

// The window is not destroyed here. Going through kCloseTimer gives an outside close request the
// same slide-out as an automatic one.
void CDlgComTip::OnClose() { SetDialogTimer(kCloseTimer, 1); }

void CDlgComTip::Relayout() {
  if (m_hWnd == nullptr || !IsWindow(m_hWnd)) return;
  RECT r{0, 0, m_nWidth, m_nHeight};
  // Shifting the whole rectangle first lets the controls placed from r travel together with the
  // background.
  OffsetRect(&r, m_nOffsetX, m_nOffsetY);
  if (CUIControl* group = GetControl(kBackground)) group->SetPos(r);
  auto place = [&](int id, int left, int top, int right, int bottom) {
    if (CUIControl* c = GetControl(id)) c->SetPos(RECT{left, top, right, bottom});
  };
  const int width = r.right - r.left;
  // With a height of 34 the message alone fills the tip, less a one-pixel border; from 35 on, the
  // full layout applies.
  if (r.bottom - r.top > kOneLineHeight) {
    place(kClose, r.right - 20, r.top + 8, r.right - 8, r.top + 20);
    place(kIcon, r.left + 20, r.top + 50, r.left + 70, r.top + 100);
    place(kTitle, r.left + 80, r.top + 10, r.left + 80 + width - 100, r.top + 32);
    place(kMessage, r.left + 80, r.top + 32, r.left + 80 + width - 100, r.top + 76);
    SetControlVisible(kClose, true);
  } else {
    SetControlVisible(kIcon, false);
    SetControlVisible(kTitle, false);
    SetControlVisible(kClose, false);
    SetControlVisible(kMessage, true);
    place(kMessage, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
  }
  InitFrameSkin();
  InitControlTexts();
  // InitFrameSkin has just replaced the frame bitmap, so the region is built again from the new
  // one.
  if (!m_bLayered) CSkinDialog::ApplyWindowRegion(m_pFrameBitmap, m_clrColorKey, m_nAlphaThreshold);
}

void CDlgComTip::Notify(TNotifyUI&) {}  // clicks reach the tip through WM_LBUTTONUP

LRESULT CDlgComTip::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_LBUTTONUP:
      // Closing is left to the timer so that the window still exists while the rest of this
      // message is handled, including the base class call below.
      SetDialogTimer(kCloseTimer, 1);
      if (m_hNotify != nullptr && IsWindow(m_hNotify))
        PostMessageW(m_hNotify, WM_COMTIP_CLICKED, static_cast<WPARAM>(m_nClickValue), 0);
      break;
    case WM_KILLFOCUS:
      if (m_nTakeFocus == 1) {
        // Focus lost within the first second is taken back, so that a window activated at the same
        // moment does not close the tip. After that, losing focus closes it.
        if (GetTickCount() - m_dwShown <= 1000) {
          ::SetFocus(m_hWnd);
        } else {
          SetDialogTimer(kCloseTimer, 1);
        }
      }
      break;
    default:
      break;
  }
  return CComSkinDialog::HandleMessage(msg, wParam, lParam);
}

void CDlgComTip::OnDestroy() {
  // Runs before the base class handles the destruction. The hook must not free the tip, because
  // the base OnDestroy is still called on it afterwards.
  if (m_destroyHook) m_destroyHook(this);
  CSkinDialog::OnDestroy();
}
