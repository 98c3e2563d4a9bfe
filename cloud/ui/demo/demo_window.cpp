/*
 * Draws and runs the demo window: each control here paints itself through CUIRender and turns the
 * events it is sent into state changes or notifications. DemoWindow builds the tree on WM_CREATE
 * under a DemoCanvas, which keeps a design rectangle per placed child and shifts it to its own
 * origin on layout. Later messages pass the caption hit test, then the caption drag, then the
 * paint manager, and what is left goes to the base window class. Clicks and links come back
 * through Notify, which logs them and finds the controls to update by the names given in
 * BuildTree.
 */
#include "demo_window.h"

#include <algorithm>
#include <memory>

#include "ui/render.h"
#include "ui/vscrollbar.h"

// ---- controls -------------------------------------------------------------------------

DemoButton::DemoButton(const TUIImageInfo& image) : m_image(image) { m_uControlFlags = UIFLAG_TABSTOP; }

// The mouse release and the space key both end here, so NotifyClick goes out only when the base
// class accepts the activation. A button without a manager still reports success but notifies
// nobody.
bool DemoButton::Activate() {
  if (!CUIControl::Activate()) return false;
  if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyClick);
  return true;
}

void DemoButton::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case EventMouseEnter:
      if (IsEnabled()) MouseEnter();
      return;
    case EventMouseLeave:
      // Tests m_bHot rather than IsEnabled, so a button that was disabled under the mouse still
      // loses its hot look.
      if (m_bHot) MouseLeave();
      return;
    case EventButtonDown:
    case EventDoubleClick:
      if (!IsEnabled()) return;
      m_bPushed = true;
      Invalidate();
      return;
    case EventButtonUp:
      // A release counts only after a press on this button. The pushed look ends wherever the
      // mouse is, but only a release inside m_rcItem activates, so dragging off the button before
      // letting go cancels the click.
      if (m_bPushed) {
        m_bPushed = false;
        Invalidate();
        if (::PtInRect(&m_rcItem, event.ptMouse)) Activate();
      }
      return;
    case EventMouseMove:
      return;
    case EventKeyDown:
      if (event.chKey == VK_SPACE) {
        Activate();
        return;
      }
      break;
    default: break;
  }
  CUIControl::DoEvent(event);
}

void DemoButton::DoPaint(HDC dc, const RECT&) {
  // Several bits can be set at once, such as hot and focused; GetStateIndex reduces them to the
  // one frame of the strip that is drawn.
  const UINT state = (IsEnabled() ? 0 : UISTATE_DISABLED) | (m_bPushed ? UISTATE_PUSHED : 0) |
                     (m_bHot ? UISTATE_HOT : 0) | (m_bFocused ? UISTATE_FOCUSED : 0);
  CUIRender::DrawImageFrameDC(dc, m_rcItem, m_image, GetStateIndex(state), UIDRAW_STYLEBOX);
  if (m_bFocused) {
    RECT r = m_rcItem;
    ::InflateRect(&r, -3, -3);
    CUIRender::DrawRect(dc, m_pManager, r.left, r.top, r.right, r.bottom, RGB(255, 255, 255));
  }
  TUIFontInfo style;
  style.nSize = 13;
  style.bBold = true;
  style.crText = RGB(255, 255, 255);
  style.nAlpha = 255;
  RECT text = m_rcItem;
  CUIRender::DrawStyledText(dc, text, m_sText, style, DT_CENTER | DT_VCENTER | DT_SINGLELINE, true, m_pManager);
}

void DemoLabel::DoEvent(TEventUI& event) {
  if (event.Type == EventButtonUp) {
    // Uses the rectangles stored by the last DoPaint, so before the first paint the list is empty
    // and a release reports nothing. The index sent is the link's position in that list, starting
    // at 0.
    for (size_t i = 0; i < links.size(); ++i)
      if (::PtInRect(&links[i], event.ptMouse) && m_pManager != nullptr)
        m_pManager->SendNotify(this, NotifyLink, static_cast<WPARAM>(i));
    return;
  }
  if (event.Type == EventMouseMove) {
    Invalidate();  // the link under the mouse is drawn underlined
    return;
  }
  if (event.Type == EventSetCursor) {
    ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
    return;
  }
  CUIControl::DoEvent(event);
}

void DemoLabel::DoPaint(HDC dc, const RECT&) {
  RECT rc = m_rcItem;
  // Makes room for eight link rectangles before the call. DrawText takes the count by reference,
  // and the second resize cuts the list to the count it leaves, so that DoEvent does not test
  // unused entries.
  links.resize(8);
  int count = static_cast<int>(links.size());
  CUIRender::DrawText(dc, m_pManager, rc, m_sText, m_color, UI_NO_BACKGROUND, links.data(), count, format);
  links.resize(static_cast<size_t>(count));
}

void DemoImage::DoPaint(HDC dc, const RECT&) { CUIRender::DrawImageFrameDC(dc, m_rcItem, m_image, 0, m_image.nDrawMode); }

// Leaves value as it is, so the bar goes on from where it stands: from the initial 30 it takes
// seven ticks to reach 100. Started again at 100, it gets one more tick, which stops the timer.
bool DemoProgress::Start() { return SetTimer(kTimer, 100); }

void DemoProgress::DoEvent(TEventUI& event) {
  if (event.Type == EventTimer && event.wParam == kTimer) {
    // The clamp keeps value within the 100 that DoPaint passes as the full amount: 95 would become
    // 100, not 105. The timer is stopped in the same tick that reaches the end.
    value = std::min(100, value + 10);
    if (value >= 100) KillTimer(kTimer);
    Invalidate();
  }
  CUIControl::DoEvent(event);
}

void DemoProgress::DoPaint(HDC dc, const RECT&) { CUIRender::DrawImageProgress(dc, m_rcItem, m_image, value, 100, 0, true); }

void DemoSwatch::DoPaint(HDC dc, const RECT&) {
  RECT bar = m_rcItem;
  // Keeps the lowest 6 pixels free for the line, which is drawn 2 pixels above the bottom edge.
  bar.bottom -= 6;
  CUIRender::DrawGradient(dc, m_pManager, bar, RGB(230, 80, 60), RGB(60, 90, 220), false, 64);
  CUIRender::DrawRect(dc, m_pManager, bar.left, bar.top, bar.right, bar.bottom, RGB(40, 40, 40));
  CUIRender::DrawLine(dc, m_pManager, m_rcItem.left, m_rcItem.bottom - 2, m_rcItem.right, m_rcItem.bottom - 2,
                      RGB(40, 60, 96));
}

// The height depends on the row count alone, so the 20 rows of the demo give 20 * 20 = 400.
// DemoScrollBox uses this as the content height.
SIZE DemoRows::EstimateSize(SIZE available) {
  return SIZE{available.cx, static_cast<LONG>(rows.size()) * kRowHeight};
}

void DemoRows::DoPaint(HDC dc, const RECT& paint) {
  for (size_t i = 0; i < rows.size(); ++i) {
    // Rows are counted from m_rcItem.top, which DemoScrollBox moves up as it scrolls, so no scroll
    // offset is needed here. With the top at 191, row 3 spans 251 to 271.
    RECT row{m_rcItem.left, m_rcItem.top + static_cast<LONG>(i) * kRowHeight, m_rcItem.right,
             m_rcItem.top + static_cast<LONG>(i + 1) * kRowHeight};
    RECT tmp;
    // Rows outside the area to be painted are skipped; tmp is needed only because IntersectRect
    // must have somewhere to write.
    if (!::IntersectRect(&tmp, &row, &paint)) continue;
    CUIRender::DrawColor(dc, m_pManager, row, i % 2 == 0 ? RGB(255, 255, 255) : RGB(240, 244, 250));
    RECT text = row;
    text.left += 6;
    // The link count is passed by reference, so it has to be a variable even though no link array
    // is given.
    int none = 0;
    CUIRender::DrawText(dc, m_pManager, text, rows[i].c_str(), RGB(40, 48, 60), UI_NO_BACKGROUND, nullptr, none,
                        DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  }
}

// Lays out the first child only. The order matters: the scroll bar's width comes off first, the
// child's height is then asked for at the remaining width, and the child is moved up by the scroll
// position. For the demo's box, from 190 to 400 with an inset of 1, the inner area is 208 high for
// 400 of content, and a scroll position of 40 puts the child's top at 191 - 40 = 151.
void DemoScrollBox::SetPos(RECT rc) {
  CUIControl::SetPos(rc);
  if (GetCount() == 0) return;
  RECT inner{rc.left + m_rcInset.left, rc.top + m_rcInset.top, rc.right - m_rcInset.right, rc.bottom - m_rcInset.bottom};
  if (m_pScrollBar != nullptr) inner.right -= m_pScrollBar->GetPartSize().cx;
  CUIControl* child = GetItemAt(0);
  const int contentHeight = child->EstimateSize(SIZE{inner.right - inner.left, 0}).cy;
  const int top = inner.top - (m_pScrollBar != nullptr ? m_nScrollPos : 0);
  child->SetPos(RECT{inner.left, top, inner.right, top + contentHeight});
  ProcessScrollBar(inner, contentHeight, DemoRows::kRowHeight);
}

void DemoScrollBox::DoPaint(HDC dc, const RECT& paint) {
  // The background goes first and the frame last, so that the children cannot paint over the
  // frame.
  CUIRender::DrawColor(dc, m_pManager, m_rcItem, RGB(255, 255, 255));
  CUIContainer::DoPaint(dc, paint);
  CUIRender::DrawRect(dc, m_pManager, m_rcItem.left, m_rcItem.top, m_rcItem.right, m_rcItem.bottom,
                      RGB(150, 164, 184));
}

// The image can be empty because DoPaint is overridden and never draws it. Clearing the flags
// undoes the tab stop that the DemoButton constructor has just set.
DemoCloseButton::DemoCloseButton() : DemoButton(TUIImageInfo{}) { m_uControlFlags = 0; }

void DemoCloseButton::DoPaint(HDC dc, const RECT&) {
  // Pushed wins over hot. In neither state is a plate drawn, and the title band shows behind the
  // cross.
  if (m_bHot || IsPushed()) CUIRender::DrawColor(dc, m_pManager, m_rcItem, IsPushed() ? RGB(181, 46, 46) : RGB(224, 67, 67));
  Gdiplus::Graphics g(dc);
  g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  Gdiplus::Pen pen(Gdiplus::Color(255, 255, 255, 255), 1.6f);
  // The arms reach 5 pixels from the centre each way. In the 46 x 40 box at the right of a
  // 640-wide canvas the centre is (617, 20), so the cross runs from (612, 15) to (622, 25).
  const float cx = (m_rcItem.left + m_rcItem.right) / 2.0f, cy = (m_rcItem.top + m_rcItem.bottom) / 2.0f, s = 5.0f;
  g.DrawLine(&pen, cx - s, cy - s, cx + s, cy + s);
  g.DrawLine(&pen, cx - s, cy + s, cx + s, cy - s);
}

DemoCanvas::DemoCanvas() {
  m_pClose = new DemoCloseButton();
  m_pClose->SetName(L"close");
  m_pClose->SetToolTip(L"Close");
  // Added directly rather than through Place, so it has no design rectangle; SetPos recognises it
  // by its pointer.
  Add(m_pClose);
}

// The point of WM_NCHITTEST is in screen coordinates and must be converted before it is compared
// with the band, which covers y from 0 to 39. A control on the band, such as the close button,
// makes the spot client area, because as caption it would start a drag instead of getting its
// click.
LRESULT DemoCaptionHitTest(CUIPaintManager& pm, LPARAM lParam) {
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ::ScreenToClient(pm.GetPaintWindow(), &pt);
  if (pt.y < 0 || pt.y >= DemoCanvas::kTitleHeight) return HTCLIENT;
  CUIControl* under = pm.FindControlAt(pt);
  return under == nullptr || under == pm.GetRoot() ? HTCAPTION : HTCLIENT;
}

bool DemoCaptionDrag::HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCLBUTTONDOWN: {
      if (wParam != HTCAPTION) return false;
      RECT wr{0, 0, 0, 0};
      ::GetWindowRect(hwnd, &wr);
      // The window corner and the cursor are both kept in screen coordinates, and each move is
      // worked out from this pair, so errors do not add up. With the window at (80, 80), a press
      // at (200, 100) and the cursor now at (230, 90), the window goes to (110, 70).
      m_ptOrigin = POINT{wr.left, wr.top};
      m_ptStart = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      m_bDragging = true;
      ::SetCapture(hwnd);
      return true;
    }
    case WM_MOUSEMOVE: {
      if (!m_bDragging) return false;
      // The cursor in screen terms: the message's client point is relative to where
      // the window was when the move was queued, which this drag keeps changing.
      POINT pt{0, 0};
      ::GetCursorPos(&pt);
      ::SetWindowPos(hwnd, nullptr, m_ptOrigin.x + pt.x - m_ptStart.x, m_ptOrigin.y + pt.y - m_ptStart.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return true;
    }
    case WM_LBUTTONUP:
      if (!m_bDragging) return false;
      // Cleared before ReleaseCapture, which itself sends WM_CAPTURECHANGED; that message then
      // finds the drag already over.
      m_bDragging = false;
      ::ReleaseCapture();
      return true;
    case WM_CAPTURECHANGED:
      // Losing the capture in any other way also ends the drag, or the window would go on
      // following the mouse. The message is not consumed, so the paint manager still gets it.
      m_bDragging = false;
      return false;
    default:
      return false;
  }
}

void DemoCanvas::Place(CUIControl* control, RECT design) {
  // Stored before the child is added, so the rectangle is there whenever SetPos reaches the child.
  // It is relative to the canvas's top-left corner.
  m_design[control] = design;
  Add(control);
}

void DemoCanvas::SetPos(RECT rc) {
  CUIControl::SetPos(rc);
  for (int i = 0; i < GetCount(); ++i) {
    CUIControl* c = GetItemAt(i);
    if (c == m_pClose) {  // at the right end of the title band
      c->SetPos(RECT{rc.right - 46, rc.top, rc.right, rc.top + kTitleHeight});
      continue;
    }
    // A child without an entry gets an all-zero rectangle from the map, and so an empty place at
    // the canvas's corner. Use Place, not Add, for new children.
    RECT d = m_design[c];
    ::OffsetRect(&d, rc.left, rc.top);
    c->SetPos(d);
  }
}

void DemoCanvas::DoPaint(HDC dc, const RECT& paint) {
  CUIRender::DrawGradient(dc, m_pManager, m_rcItem, DemoWindow::kTop, DemoWindow::kBottom, true, 64);
  RECT title{m_rcItem.left, m_rcItem.top, m_rcItem.right, m_rcItem.top + kTitleHeight};
  CUIRender::DrawColor(dc, m_pManager, title, DemoWindow::kTitle);
  TUIFontInfo style;
  style.nSize = 16;
  style.bBold = true;
  style.bShadow = true;
  style.crText = RGB(255, 255, 255);
  style.nAlpha = 255;
  RECT text = title;
  text.left += 16;
  CUIRender::DrawStyledText(dc, text, L"Vexa 云盘 · UI", style, DT_VCENTER | DT_SINGLELINE, true, m_pManager);
  CUIContainer::DoPaint(dc, paint);
}

// ---- window ---------------------------------------------------------------------------

DemoWindow::DemoWindow() : m_images(MakeDemoImages()), m_listImages(MakeDemoListImages()) {}

// Destroying the window here, while the members still exist, lets the messages this causes reach
// HandleMessage with a working m_pm.
DemoWindow::~DemoWindow() {
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
}

HWND DemoWindow::CreateDemo(bool quitOnClose) {
  // Set before Create, which already sends messages to this object.
  m_quitOnClose = quitOnClose;
  return Create(nullptr, L"UI demo", WS_POPUP | WS_CLIPCHILDREN, 0, 80, 80, kWidth, kHeight);
}

// Builds the tree with fixed rectangles for the 640 x 700 window. The names are the keys that Find
// and Notify use, so renaming a control here means changing them there too. The image members must
// be filled beforehand, which the constructor sees to.
CUIControl* DemoWindow::BuildTree() {
  auto* canvas = new DemoCanvas();
  canvas->SetName(L"canvas");

  // The list part first: it comes last in the Tab order.
  auto* name = new DemoNameField();
  name->SetName(L"rename");
  name->SetText(L"新建文件夹");
  canvas->Place(name, RECT{20, 420, 300, 446});

  auto* view = new DemoChoice();
  view->SetName(L"view");
  view->SetItemStatusImage(TUIImageInfo{m_listImages.status.get(), RECT{0, 0, 40, 8}, 5, 5});
  view->SetItemLeftMargin(8);
  for (const wchar_t* word : {L"Details", L"Icons", L"Tiles"}) {
    auto* item = new CUIListElement();
    item->SetText(word);
    item->SetShortcut(word[0]);
    view->Add(item);
  }
  view->SelectItem(0);
  canvas->Place(view, RECT{340, 420, 600, 446});

  auto* transfers = MakeDemoTransferList(m_listImages, m_images.Progress());
  canvas->Place(transfers, RECT{14, 460, 626, 686});

  auto* card = new DemoImage(m_images.Card());
  card->SetName(L"card");
  canvas->Place(card, RECT{14, 52, 306, 236});

  auto* text = new DemoLabel();
  text->SetName(L"markup");
  text->SetText(
      L"<b>Markup</b> text with <c #D04010>colour</c>,\na <a><c #2060D0>link</c></a> and <f 8>a larger font</f>\n"
      L"第二行：中文文本自动换行，放在一张带阴影的卡片上。");
  canvas->Place(text, RECT{32, 70, 286, 210});

  auto* badge = new DemoImage(m_images.Badge());
  badge->SetName(L"badge");
  canvas->Place(badge, RECT{266, 186, 294, 214});
  // A copy, so lowering the alpha to 96 of 255 leaves the first badge fully drawn.
  TUIImageInfo faded = m_images.Badge();
  faded.nAlpha = 96;
  auto* fadedBadge = new DemoImage(faded);
  fadedBadge->SetName(L"badge_faded");
  canvas->Place(fadedBadge, RECT{236, 186, 264, 214});

  // Returns the button so that the caller can add a shortcut or tool tip, or disable it.
  auto button = [&](LPCWSTR name, LPCWSTR text, const RECT& rc) {
    auto* b = new DemoButton(m_images.Button());
    b->SetName(name);
    b->SetText(text);
    canvas->Place(b, rc);
    return b;
  };
  CUIControl* ok = button(L"ok", L"确定 OK", RECT{340, 60, 460, 92});
  ok->SetShortcut(L'o');
  ok->SetToolTip(L"Accept");
  button(L"cancel", L"Cancel", RECT{480, 60, 600, 92});
  CUIControl* start = button(L"start", L"Start", RECT{340, 108, 460, 140});
  start->SetShortcut(L's');
  start->SetToolTip(L"Start the progress timer");
  button(L"disabled", L"Disabled", RECT{480, 108, 600, 140})->SetEnabled(false);

  auto* progress = new DemoProgress(m_images.Progress());
  progress->SetName(L"progress");
  canvas->Place(progress, RECT{340, 160, 600, 172});

  auto* swatch = new DemoSwatch();
  swatch->SetName(L"swatch");
  canvas->Place(swatch, RECT{20, 252, 300, 286});

  auto* status = new DemoLabel();
  status->SetName(L"status");
  status->SetText(L"Ready.");
  canvas->Place(status, RECT{20, 300, 300, 400});

  auto* box = new DemoScrollBox();
  box->SetName(L"list");
  box->EnableScrollBar(true);
  box->SetInset(1, 1, 1, 1);
  auto* rows = new DemoRows();
  rows->SetName(L"rows");
  // The rows are filled before the first layout, which derives the content height from their
  // number.
  for (int i = 1; i <= 20; ++i) rows->rows.push_back(L"第 " + std::to_wstring(i) + L" 行 · row " + std::to_wstring(i));
  box->Add(rows);
  canvas->Place(box, RECT{340, 190, 600, 400});

  return canvas;
}

LRESULT DemoWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    // The manager is bound to the window before it receives the tree, and this object is
    // registered as the listener for its notifications last.
    m_pm.Init(m_hWnd);
    m_pm.AttachRoot(BuildTree());
    m_pm.AddNotifier(this);
    return 0;
  }
  if (msg == WM_NCHITTEST) return DemoCaptionHitTest(m_pm, lParam);
  // Asked before the paint manager, so during a drag the controls see neither the mouse moves nor
  // the release.
  if (m_drag.HandleMessage(m_hWnd, msg, wParam, lParam)) return 0;
  LRESULT result = 0;
  if (m_pm.MessageHandler(msg, wParam, lParam, result)) return result;
  if (msg == WM_DESTROY && m_quitOnClose) PostQuitMessage(0);
  return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

void DemoWindow::Notify(TNotifyUI& msg) {
  // A notification without a sender is logged under an empty name, which matches none of the names
  // compared below.
  const std::wstring sender = msg.pSender != nullptr ? msg.pSender->GetName().GetData() : L"";
  // Logged before it is acted on, so the entry exists even when the click closes the window.
  m_log.push_back(DemoNotification{msg.Type, sender, msg.wParam});
  auto* status = Find<DemoLabel>(L"status");
  if (msg.Type == NotifyClick) {
    if (status != nullptr) status->SetText((L"<b>Clicked:</b> " + sender).c_str());
    if (sender == L"start") Find<DemoProgress>(L"progress")->Start();
    if (sender == L"cancel" || sender == L"close") Close();
  } else if (msg.Type == NotifyLink && status != nullptr) {
    status->SetText(L"<c #D04010>Link followed.</c>");
  }
}

bool DemoWindow::SavePng(const std::wstring& path) {
  // There is nothing to save until a back buffer exists, so the caller lets the window paint
  // first, as main does with UpdateWindow and PumpUIMessages. The Gdiplus bitmap made from it is
  // owned here and freed on every return.
  HBITMAP back = m_pm.GetBackBitmap();
  if (back == nullptr) return false;
  std::unique_ptr<Gdiplus::Bitmap> image(Gdiplus::Bitmap::FromHBITMAP(back, nullptr));
  CLSID png{};
  if (GetEncoderClsid(L"image/png", &png) < 0) return false;
  return image->Save(path.c_str(), &png) == Gdiplus::Ok;
}
