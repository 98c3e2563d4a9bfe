#include "ui/message_box.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <map>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "ui/button.h"
#include "ui/label.h"
#include "ui/render.h"
#include "ui/ui_theme.h"

namespace {

// The looks all message boxes share.
struct MessageBoxSkin {
  TUIImageInfo frame, close, button1, button2, icon;
  TUIFontInfo title, text;
  TUIFontInfo button1Styles[4], button2Styles[4];
};

MessageBoxSkin& Skin() {
  static MessageBoxSkin skin;
  return skin;
}

constexpr int kMargin = 7;
constexpr int kSpacing = 20;
constexpr int kTopBand = 35;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;
constexpr int kButtonGap = 10;
constexpr int kMeasureWidth = 380;
constexpr int kMeasureHeight = 200;
constexpr int kExtraTextWidth = 30;

enum ControlId {
  kIdClose = 0,
  kIdSmallIcon = 1,
  kIdCaption = 2,
  kIdLargeIcon = 3,
  kIdMessage = 4,
  kIdOk = 5,
  kIdCancel = 6,
  kIdYes = 7,
  kIdNo = 8
};

// The message with a line break put into every run of letters, digits and signs wider than
// `width` (an address, a path), between characters, so that no line of the box is wider
// than its measuring box: the text layout wraps at word boundaries, and such a run has
// none. Runs of spaces or of CJK characters, which wrap by themselves, stay as they are.
std::wstring BreakOverlongRuns(HDC dc, const std::wstring& text, const TUIFontInfo& font, int width,
                               CUIPaintManager* manager) {
  const auto widthOf = [&](const std::wstring& piece) {
    RECT rc{0, 0, 100000, 1000};
    CUIRender::DrawStyledText(dc, rc, piece.c_str(), font, DT_CALCRECT | DT_SINGLELINE, true, manager);
    return static_cast<int>(rc.right - rc.left);
  };
  const auto inRun = [](wchar_t c) { return c > L' ' && c < 0x2E80; };
  std::wstring out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size();) {
    if (!inRun(text[i])) {
      out += text[i++];
      continue;
    }
    size_t end = i;
    while (end < text.size() && inRun(text[end])) ++end;
    const std::wstring run = text.substr(i, end - i);
    if (widthOf(run) <= width) {
      out += run;
    } else {
      std::wstring line;
      for (const wchar_t c : run) {
        if (!line.empty() && widthOf(line + c) > width) {
          out += line + L"\n";
          line.clear();
        }
        line += c;
      }
      out += line;
    }
    i = end;
  }
  return out;
}

// Coverage of a pixel centre by a shape of signed distance d (negative inside).
BYTE Cover(float d) { return static_cast<BYTE>(std::clamp(0.5f - d, 0.0f, 1.0f) * 255.0f + 0.5f); }

Gdiplus::Bitmap* DrawSystemIcon(int kind) {
  constexpr int n = 32;
  auto* bmp = new Gdiplus::Bitmap(n, n, Gdiplus::PixelFormat32bppARGB);
  struct Look {
    COLORREF fill;
    const wchar_t* glyph;
  };
  // 1 warning, 2 question, 3 error, 4 information.
  const Look looks[5] = {{0, L""}, {RGB(0xF2, 0xB1, 0x1B), L"!"}, {RGB(0x2F, 0x80, 0xD1), L"?"},
                         {RGB(0xD9, 0x3B, 0x3B), L"\u00D7"}, {RGB(0x2F, 0x80, 0xD1), L"i"}};
  const Look& look = looks[std::clamp(kind, 1, 4)];
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float px = x + 0.5f, py = y + 0.5f;
      float d;
      if (kind == 1) {
        // A rounded triangle: the largest of the distances to its three sides.
        const float cx = 16, top = 3, bottom = 29, half = 14.5f;
        const float len = std::hypot(half, bottom - top);
        const float side = std::max((-(bottom - top) * (px - cx) + half * (py - top)) / len * -1.0f,
                                    ((bottom - top) * (px - cx) + half * (py - top)) / len * -1.0f);
        d = std::max(side, py - bottom) - 1.0f;
      } else {
        d = std::hypot(px - 16, py - 16) - 14.5f;
      }
      const BYTE a = Cover(d);
      bmp->SetPixel(x, y, Gdiplus::Color(a, GetRValue(look.fill), GetGValue(look.fill), GetBValue(look.fill)));
    }
  Gdiplus::Graphics g(bmp);
  Gdiplus::Font font(GetDefaultFontFace().GetData(), kind == 3 ? 24.0f : 20.0f, Gdiplus::FontStyleBold,
                     Gdiplus::UnitPixel);
  std::unique_ptr<Gdiplus::StringFormat> fmt(Gdiplus::StringFormat::GenericDefault()->Clone());
  fmt->SetAlignment(Gdiplus::StringAlignmentCenter);
  fmt->SetLineAlignment(Gdiplus::StringAlignmentCenter);
  Gdiplus::SolidBrush white(Gdiplus::Color(255, 255, 255, 255));
  const float down = kind == 1 ? 3.0f : 0.0f;
  g.DrawString(look.glyph, -1, &font, Gdiplus::RectF(0, down, n, n), fmt.get(), &white);
  return bmp;
}

}  // namespace

Gdiplus::Bitmap* GetMessageBoxSystemIcon(UINT style) {
  int kind = 4;
  switch (style & 0xF0) {
    case 0x30: kind = 1; break;
    case 0x20: kind = 2; break;
    case 0x10: kind = 3; break;
    default: break;
  }
  static std::map<int, std::unique_ptr<Gdiplus::Bitmap>> icons;
  auto& slot = icons[kind];
  if (!slot) slot.reset(DrawSystemIcon(kind));
  return slot.get();
}

void SetMessageBoxFrameImage(const TUIImageInfo& image) { Skin().frame = image; }
void SetMessageBoxCloseImage(const TUIImageInfo& image) { Skin().close = image; }
void SetMessageBoxButton1Image(const TUIImageInfo& image) { Skin().button1 = image; }
void SetMessageBoxButton2Image(const TUIImageInfo& image) { Skin().button2 = image; }
void SetMessageBoxIcon(const TUIImageInfo& image) { Skin().icon = image; }
void SetMessageBoxTitleStyle(const TUIFontInfo& style) { Skin().title = style; }
void SetMessageBoxTextStyle(const TUIFontInfo& style) { Skin().text = style; }
void SetMessageBoxButton1TextStyles(const TUIFontInfo& n, const TUIFontInfo& h, const TUIFontInfo& p,
                                    const TUIFontInfo& d) {
  Skin().button1Styles[0] = n;
  Skin().button1Styles[1] = h;
  Skin().button1Styles[2] = p;
  Skin().button1Styles[3] = d;
}
void SetMessageBoxButton2TextStyles(const TUIFontInfo& n, const TUIFontInfo& h, const TUIFontInfo& p,
                                    const TUIFontInfo& d) {
  Skin().button2Styles[0] = n;
  Skin().button2Styles[1] = h;
  Skin().button2Styles[2] = p;
  Skin().button2Styles[3] = d;
}

void RefreshAllMessageBoxes() {
  for (HWND w = ::FindWindowExW(nullptr, nullptr, L"MessageBoxWnd", nullptr); w != nullptr;
       w = ::FindWindowExW(nullptr, w, L"MessageBoxWnd", nullptr))
    ::PostMessageW(w, WM_MSGBOX_RESKIN, 0, 0);
}

int CMessageBoxWnd::DefaultResult(UINT style) {
  switch (style & 0xF) {
    case MB_OKCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    // MB_OK, and the sets shown with a single OK button: closing answers that button.
    default: return IDOK;
  }
}

CMessageBoxWnd::CMessageBoxWnd() = default;
CMessageBoxWnd::~CMessageBoxWnd() = default;

HWND CMessageBoxWnd::Create(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style, HWND modalOwner) {
  m_hOwner = owner;
  m_sCaption = caption != nullptr ? caption : L"";
  m_sText = text != nullptr ? text : L"";
  m_uStyle = style;
  m_pIcon = nullptr;
  m_nResult = 0;
  SetOwner(modalOwner);
  POINT pts[2] = {{0, 0}, {250, 250}};
  if (owner != nullptr) ::MapWindowPoints(owner, nullptr, pts, 2);
  DWORD ex = WS_EX_WINDOWEDGE;
  if (style & MB_TOPMOST) ex |= WS_EX_TOPMOST;
  if (CWindowWnd::Create(owner, m_sCaption, WS_POPUP, ex, pts[0].x, pts[0].y, pts[1].x - pts[0].x,
                         pts[1].y - pts[0].y) == nullptr)
    return nullptr;
  ::ShowWindow(m_hWnd, SW_SHOW);
  if (owner != nullptr) ::SendMessageW(owner, WM_NCACTIVATE, TRUE, 0);
  return m_hWnd;
}

void CMessageBoxWnd::AddLabel(int id, const RECT& rc, LPCWSTR text) {
  auto* label = new CUILabel();
  label->SetID(static_cast<UINT>(id));
  label->SetPos(rc);
  label->SetName(std::to_wstring(id).c_str());
  if (text != nullptr) label->SetText(text);
  m_pRoot->Add(label);
}

CUIButton* CMessageBoxWnd::AddButton(int id, const RECT& rc, LPCWSTR text) {
  auto* button = new CUIButton();
  button->SetID(static_cast<UINT>(id));
  button->SetPos(rc);
  button->SetName(std::to_wstring(id).c_str());
  if (text != nullptr) button->SetText(text);
  m_pRoot->Add(button);
  return button;
}

void CMessageBoxWnd::Build() {
  m_pm.Init(m_hWnd);
  m_pRoot = new CUIDialogLayout();
  m_pm.AttachRoot(m_pRoot);
  m_pm.AddNotifier(this);
  const MessageBoxSkin& skin = Skin();

  const std::wstring shown = BreakOverlongRuns(m_pm.GetPaintDC(), m_sText.GetData(), skin.text, kMeasureWidth, &m_pm);
  RECT measure{0, 0, kMeasureWidth, kMeasureHeight};
  CUIRender::DrawStyledText(m_pm.GetPaintDC(), measure, shown.c_str(), skin.text, DT_CALCRECT, true, &m_pm);
  const int tw = (measure.right - measure.left) + kExtraTextWidth;
  const int th = measure.bottom - measure.top;
  m_nResult = DefaultResult(m_uStyle);
  m_pIcon = GetMessageBoxSystemIcon(m_uStyle);
  const int iw = m_pIcon != nullptr ? static_cast<int>(m_pIcon->GetWidth()) : 0;
  const int ih = m_pIcon != nullptr ? static_cast<int>(m_pIcon->GetHeight()) : 0;

  const int W = std::max(tw + 3 * kSpacing + iw, 3 * kSpacing + 2 * kButtonWidth);
  const int H = std::max(ih, th) + 3 * kSpacing + kButtonHeight + kTopBand;
  const int cx = W + 2 * kMargin, cy = H + 2 * kMargin;
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  CenterWindow(true);

  m_pRoot->SetPos(RECT{0, 0, cx, cy});
  ApplyLayoutImages();

  const int x0 = kMargin, y0 = kMargin;
  AddLabel(kIdSmallIcon, RECT{x0 + 7, y0 + 9, x0 + 23, y0 + 25}, nullptr);
  AddLabel(kIdCaption, RECT{x0 + 26, y0 + 8, x0 + W - 58, y0 + 24}, m_sCaption);
  ::SetWindowTextW(m_hWnd, m_sCaption);
  CUIButton* close = AddButton(kIdClose, RECT{x0 + W - 35, y0 + 4, x0 + W, y0 + 28}, nullptr);
  (void)close;
  AddLabel(kIdLargeIcon, RECT{x0 + 20, y0 + 55, x0 + 20 + iw, y0 + 55 + ih}, nullptr);
  AddLabel(kIdMessage, RECT{x0 + 40 + iw, y0 + 55, x0 + 40 + iw + tw, y0 + 55 + th + 2}, shown.c_str());

  auto* caption = static_cast<CUILabel*>(m_pm.FindControlById(kIdCaption));
  caption->SetTextStyle(0);
  caption->SetFont(skin.title);
  auto* message = static_cast<CUILabel*>(m_pm.FindControlById(kIdMessage));
  message->SetTextStyle(0);
  message->SetFont(skin.text);
  static_cast<CUILabel*>(m_pm.FindControlById(kIdLargeIcon))->SetImage(m_pIcon);

  const int top = y0 + H - 44, bottom = y0 + H - 20;
  CUIButton* first = nullptr;
  CUIButton* second = nullptr;
  const UINT set = m_uStyle & 0xF;
  if (set == MB_OKCANCEL || set == MB_YESNO) {
    const int left = x0 + (W - 170) / 2;
    const bool yesNo = set == MB_YESNO;
    first = AddButton(yesNo ? kIdYes : kIdOk, RECT{left, top, left + kButtonWidth, bottom},
                      yesNo ? L"\u662F" : L"\u786E\u5B9A");
    second = AddButton(yesNo ? kIdNo : kIdCancel, RECT{left + 90, top, left + 90 + kButtonWidth, bottom},
                       yesNo ? L"\u5426" : L"\u53D6\u6D88");
  } else {
    const int left = x0 + (W - kButtonWidth) / 2;
    first = AddButton(kIdOk, RECT{left, top, left + kButtonWidth, bottom}, L"\u786E\u5B9A");
  }
  first->SetName(L"ok");
  first->SetTextStyles(skin.button2Styles[0], skin.button2Styles[1], skin.button2Styles[2], skin.button2Styles[3]);
  if (second != nullptr) {
    second->SetName(L"cancel");
    second->SetTextStyles(skin.button1Styles[0], skin.button1Styles[1], skin.button1Styles[2], skin.button1Styles[3]);
  }
  ApplyLayoutImages();
  RefreshFrame();
}

void CMessageBoxWnd::ApplyLayoutImages() {
  if (m_pRoot == nullptr) return;
  const MessageBoxSkin& skin = Skin();
  m_pRoot->ClearBkImages();
  RECT client{0, 0, 0, 0};
  ::GetClientRect(m_hWnd, &client);
  if (skin.frame.pImage != nullptr)
    m_pRoot->AddBkImage(skin.frame.pImage, skin.frame.rcSource, client, 15, UIBKDRAW_STYLEBOX, skin.frame.rcStyleBox);
  if (auto* icon = dynamic_cast<CUILabel*>(m_pm.FindControlById(kIdSmallIcon))) icon->SetImage(skin.icon.pImage);
  if (auto* close = dynamic_cast<CUIButton*>(m_pm.FindControlById(kIdClose))) close->SetIcon(skin.close, UIDRAW_CENTER);
  if (auto* ok = dynamic_cast<CUIButton*>(m_pm.FindControl(L"ok"))) ok->SetImage(skin.button2);
  if (auto* cancel = dynamic_cast<CUIButton*>(m_pm.FindControl(L"cancel"))) cancel->SetImage(skin.button1);
}

void CMessageBoxWnd::RefreshFrame() {
  if (IsDisplay32BitCached()) {
    const LONG ex = ::GetWindowLongW(m_hWnd, GWL_EXSTYLE);
    if ((static_cast<DWORD>(ex) & WS_EX_LAYERED) == 0)
      ::SetWindowLongW(m_hWnd, GWL_EXSTYLE, ex | static_cast<LONG>(WS_EX_LAYERED));
    m_pm.UpdateLayeredWindow(nullptr, -1, false);
    return;
  }
  RECT rc{0, 0, 0, 0};
  ::GetClientRect(m_hWnd, &rc);
  const POINT corners[4] = {{rc.left + kMargin, rc.top + kMargin},
                            {rc.right - kMargin, rc.top + kMargin},
                            {rc.right - kMargin, rc.bottom - kMargin},
                            {rc.left + kMargin, rc.bottom - kMargin}};
  ::SetWindowRgn(m_hWnd, ::CreatePolygonRgn(corners, 4, WINDING), TRUE);
}

LRESULT CMessageBoxWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    Build();
    return 0;
  }
  if (msg == WM_NCHITTEST) {
    POINT pt{static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam))),
             static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lParam)))};
    ::ScreenToClient(m_hWnd, &pt);
    CUIControl* c = m_pm.FindControlAt(pt);
    if (c != nullptr && wcscmp(c->GetClass(), L"ButtonUI") == 0) return HTCLIENT;
    RECT client{0, 0, 0, 0};
    ::GetClientRect(m_hWnd, &client);
    const RECT band{client.left, client.top, client.right - 10, client.top + kTopBand + 40};
    return ::PtInRect(&band, pt) ? HTCAPTION : HTCLIENT;
  }
  if (msg == WM_SHOWWINDOW && wParam) RefreshFrame();
  if (msg == WM_MSGBOX_RESKIN) {
    ApplyLayoutImages();
    RefreshFrame();
  }
  LRESULT result = 0;
  if (m_pm.MessageHandler(msg, wParam, lParam, result)) return result;
  return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

void CMessageBoxWnd::OnFinalMessage(HWND) {
  m_pm.RemoveNotifier(this);
  m_pm.Detach();
  m_pIcon = nullptr;  // the system icons are shared by all boxes
}

void CMessageBoxWnd::Notify(TNotifyUI& msg) {
  if (msg.Type != NotifyClick || msg.pSender == nullptr) return;
  switch (msg.pSender->GetID()) {
    case kIdOk: m_nResult = IDOK; break;
    case kIdCancel: m_nResult = IDCANCEL; break;
    case kIdYes: m_nResult = IDYES; break;
    case kIdNo: m_nResult = IDNO; break;
    // The close button dismisses the box: its answer is the one a box of this
    // style gives when it is closed, never a code that is not among its buttons.
    case kIdClose: m_nResult = DefaultResult(m_uStyle); break;
    default: return;
  }
  Close();
}

namespace {
// The boxes the modal runs of this thread show, with their owners, the innermost last.
thread_local std::vector<std::pair<HWND, HWND>> t_shownBoxes;
}  // namespace

HWND ShownMessageBox(HWND owner) {
  for (auto it = t_shownBoxes.rbegin(); it != t_shownBoxes.rend(); ++it)
    if (it->first == owner && IsWindow(it->second)) return it->second;
  return nullptr;
}

int UIMessageBoxWnd(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style, HWND modalOwner) {
  auto* box = new (std::nothrow) CMessageBoxWnd();
  if (box == nullptr) return IDOK;
  const HWND hwnd = box->Create(owner, text, caption, style, modalOwner);
  if (hwnd == nullptr) {
    delete box;
    return IDOK;
  }
  t_shownBoxes.emplace_back(owner, hwnd);
  box->ShowModal();
  std::erase(t_shownBoxes, std::pair<HWND, HWND>{owner, hwnd});
  const int result = box->GetResult();
  delete box;
  return result;
}

int UIMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style, HWND modalOwner) {
  if (HWND capture = ::GetCapture()) {
    ::ReleaseCapture();
    ::SendMessageW(capture, WM_KEYDOWN, VK_ESCAPE, 0);
  }
  return UIMessageBoxWnd(owner, text, caption, style, modalOwner);
}
