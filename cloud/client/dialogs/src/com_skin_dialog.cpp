// The framed skinned dialog base: frame controls and skin, the caption band, the window
// region, text and label helpers and the modal run.
#include "dialogs/com_skin_dialog.h"

#include <memory>

#include "ui/button.h"
#include "ui/label.h"
#include "ui/render.h"
#include "ui/skin_manager.h"
#include "ui/skin_xml_records.h"
#include "ui/ui_theme.h"

namespace {
CSkinManager* g_skin = nullptr;
// Background entries anchored to all four edges.
constexpr UINT kAnchorAll = 15;
}  // namespace

CSkinManager* CComSkinDialog::Skin() { return g_skin != nullptr ? g_skin : GetSkinManager(); }
void CComSkinDialog::SetSkin(CSkinManager* skin) { g_skin = skin; }

std::wstring CComSkinDialog::SkinTextOr(const wchar_t* key, const wchar_t* fallback) {
  CStdString text;
  if (Skin() != nullptr && Skin()->GetText(key, text) && !text.IsEmpty()) return std::wstring(text.GetData());
  return fallback != nullptr ? fallback : L"";
}

bool CComSkinDialog::LoadImage(LPCWSTR name, TUIImageInfo& image, int frames) {
  image = TUIImageInfo{};
  if (name == nullptr || name[0] == 0) return false;
  CSkinManager* skin = Skin();
  if (skin == nullptr || !skin->GetImage(name, image) || image.pImage == nullptr) {
    image = TUIImageInfo{};
    return false;
  }
  image.nFrameCount = frames;
  image.nFramesPerRow = frames;
  return true;
}

CComSkinDialog::CComSkinDialog(UINT templateId, HWND parent) : CSkinDialog(templateId, parent) {}

CComSkinDialog::~CComSkinDialog() { delete m_pFrameBitmap; }

RECT CComSkinDialog::GetContentRect() {
  RECT rc{0, 0, 0, 0};
  if (m_hWnd != nullptr) GetClientRect(m_hWnd, &rc);
  rc.left += m_nMarginLeft;
  rc.top += m_nMarginTop;
  rc.right -= m_nMarginRight;
  rc.bottom -= m_nMarginBottom;
  return rc;
}

CUILabel* CComSkinDialog::SetLabelFont(int id, LPCWSTR styleName) {
  auto* label = dynamic_cast<CUILabel*>(GetControl(id));
  if (label == nullptr) return nullptr;
  TUIFontInfo font;
  if (styleName != nullptr && Skin() != nullptr && Skin()->GetFont(styleName, font)) label->SetFont(font);
  return label;
}

CUIButton* CComSkinDialog::SetButtonTextStyles(int id, LPCWSTR normalName, LPCWSTR focusName, LPCWSTR pushName,
                                               LPCWSTR disabledName) {
  auto* button = dynamic_cast<CUIButton*>(GetControl(id));
  if (button == nullptr) return nullptr;
  CSkinManager* skin = Skin();
  TUIFontInfo normal;
  if (skin == nullptr || normalName == nullptr || !skin->GetFont(normalName, normal)) return button;
  auto other = [&](LPCWSTR name) {
    TUIFontInfo font;
    if (name != nullptr && name[0] != 0 && skin->GetFont(name, font)) return font;
    return normal;
  };
  button->SetTextStyles(normal, other(focusName), other(pushName), other(disabledName));
  return button;
}

void CComSkinDialog::DressButton(int id, bool primary) {
  auto* button = dynamic_cast<CUIButton*>(GetControl(id));
  if (button == nullptr) return;
  TUIImageInfo strip;
  if (LoadImage(primary ? L"btn_common_button2.png" : L"btn_common_button1.png", strip, 4)) button->SetImage(strip);
  if (primary) {
    SetButtonTextStyles(id, L"com_dlg_btn2_n", L"com_dlg_btn2_f", L"com_dlg_btn2_p", L"com_dlg_btn2_d");
  } else {
    SetButtonTextStyles(id, L"com_dlg_btn1_n", L"com_dlg_btn1_f", L"com_dlg_btn1_p", L"com_dlg_btn1_d");
  }
}

void CComSkinDialog::AddLayoutBackground(LPCWSTR imageName, const RECT& styleBox) {
  TUIImageInfo image;
  RECT area{0, 0, 0, 0};
  if (!LoadImage(imageName, image) || !GetLayoutPos(area)) return;
  const RECT source{0, 0, static_cast<LONG>(image.pImage->GetWidth()), static_cast<LONG>(image.pImage->GetHeight())};
  AddBkImage(image.pImage, source, area, kAnchorAll, UIBKDRAW_STYLEBOX, styleBox);
}

void CComSkinDialog::FrameStyleImage(int style, const wchar_t*& image, RECT& box) {
  switch (style) {
    case 1: image = L"bg_messagebox_frame.png"; box = RECT{20, 50, 20, 60}; break;
    case 2: image = L"bg_messagebox_frame2.png"; box = RECT{20, 50, 20, 60}; break;
    case 3: image = L"bg_messagebox_frame3.png"; box = RECT{20, 50, 20, 60}; break;
    default: image = L"bg_common_frame.png"; box = RECT{20, 110, 20, 50}; break;
  }
}

void CComSkinDialog::CreateFrameControls() {
  RECT client{0, 0, 0, 0};
  GetClientRect(m_hWnd, &client);
  SetLayoutPos(client);
  const RECT c = GetContentRect();
  if (GetFrameStyle() == 3) return;
  AddLabel(kFrameIcon, c.left + 15, c.top + 10, c.left + 15 + 16, c.top + 10 + 16);
  // The title's width counts from the content's right edge, not from its width.
  const int titleLeft = c.left + 34, titleTop = c.top + 7;
  AddLabel(kFrameTitle, titleLeft, titleTop, titleLeft + (c.right - 90), titleTop + 22, L"设置");
  AddButton(kFrameMinimize, c.right - 46, c.top + 7, c.right - 46 + 19, c.top + 7 + 19);
  AddButton(kFrameClose, c.right - 30, c.top + 7, c.right - 30 + 19, c.top + 7 + 19);
  if (m_bShowMinimize == 0) SetControlVisible(kFrameMinimize, false);
}

void CComSkinDialog::InitFrameSkin() {
  ClearBkImages();
  const wchar_t* name = nullptr;
  RECT box{0, 0, 0, 0};
  FrameStyleImage(GetFrameStyle(), name, box);
  m_sFrameImage = name;
  m_rcFrameBox = box;
  TUIImageInfo frame;
  if (LoadImage(name, frame)) {
    RECT client{0, 0, 0, 0};
    GetClientRect(m_hWnd, &client);
    const RECT source{0, 0, static_cast<LONG>(frame.pImage->GetWidth()), static_cast<LONG>(frame.pImage->GetHeight())};
    AddBkImage(frame.pImage, source, client, kAnchorAll, UIBKDRAW_STYLEBOX, box);
  }
  TUIImageInfo shadow;
  if (LoadImage(L"bg_main_shadow.png", shadow)) SetShadowImage(shadow);
  if (auto* title = dynamic_cast<CUILabel*>(GetControl(kFrameTitle))) {
    TUIFontInfo font;
    if (Skin() == nullptr || !Skin()->GetFont(L"com_dlg_title", font)) font = TUIFontInfo{};
    title->SetFont(font);
  }
  if (auto* icon = dynamic_cast<CUILabel*>(GetControl(kFrameIcon))) {
    TUIImageInfo image;
    LoadImage(L"icon_common_icon.png", image);
    icon->SetImage(image.pImage);
  }
  for (const auto& [id, file] : {std::pair{kFrameMinimize, L"btn_min.png"}, std::pair{kFrameClose, L"btn_close.png"}}) {
    auto* button = dynamic_cast<CUIButton*>(GetControl(id));
    TUIImageInfo image;
    if (button != nullptr && LoadImage(file, image, 4)) button->SetImage(image);
  }
}

bool CComSkinDialog::ApplyWindowRegion(Gdiplus::Image*, COLORREF, int) {
  if (m_hWnd == nullptr) return true;
  RECT rc{0, 0, 0, 0};
  GetClientRect(m_hWnd, &rc);
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  const POINT corners[4] = {{7, 7}, {7, h - 7}, {w - 7, h - 7}, {w - 7, 7}};
  SetWindowRgn(m_hWnd, CreatePolygonRgn(corners, 4, WINDING), TRUE);
  return true;
}

void CComSkinDialog::SetFrameBitmap(LPCWSTR imageName, int styleLeft, int styleTop, int styleRight, int styleBottom,
                                    COLORREF colourKey) {
  RECT client{0, 0, 0, 0};
  if (m_hWnd != nullptr) GetClientRect(m_hWnd, &client);
  TUIImageInfo image;
  std::unique_ptr<Gdiplus::Bitmap> bitmap;
  const int w = client.right - client.left, h = client.bottom - client.top;
  if (LoadImage(imageName, image) && w > 0 && h > 0) {
    bitmap = std::make_unique<Gdiplus::Bitmap>(w, h, Gdiplus::PixelFormat32bppARGB);
    Gdiplus::Graphics g(bitmap.get());
    const RECT source{0, 0, static_cast<LONG>(image.pImage->GetWidth()), static_cast<LONG>(image.pImage->GetHeight())};
    CUIRender::DrawImageStyleBox(g, client, source, image.pImage, false, styleLeft, styleTop, styleRight, styleBottom);
  }
  if (bitmap == nullptr) {
    ApplyWindowRegion(nullptr, 0, 50);
    return;
  }
  delete m_pFrameBitmap;
  m_pFrameBitmap = bitmap.release();
  m_clrColorKey = colourKey;
  CSkinDialog::ApplyWindowRegion(m_pFrameBitmap, colourKey, 50);
}

void CComSkinDialog::LayoutLabelRow(std::vector<int> ids) {
  bool havePoint = false;  // the previous label's top-right corner
  POINT next{9999, 9999};
  for (int id : ids) {
    auto* label = dynamic_cast<CUILabel*>(GetControl(id));
    if (label == nullptr) return;
    RECT rc = label->GetPos();
    if (havePoint) OffsetRect(&rc, next.x - rc.left, next.y - rc.top);
    const SIZE text = label->MeasureText(label->GetText().GetData());
    rc.right = rc.left + text.cx;
    RECT parent = label->GetParent() != nullptr ? label->GetParent()->GetPos() : RECT{0, 0, 0, 0};
    RECT both{0, 0, 0, 0};
    if (!IntersectRect(&both, &rc, &parent)) return;
    label->SetPos(both);
    next = POINT{both.right, both.top};
    havePoint = true;
  }
}

RECT CComSkinDialog::ResizeAndFillLayout(int width, int height) {
  SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT r{0, 0, 0, 0};
  GetClientRect(m_hWnd, &r);
  SetLayoutPos(r);
  return r;
}

void CComSkinDialog::StandardStart(int width, int height, bool centre) {
  SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (centre) CenterWindow(true);
  CreateFrameControls();
  InitFrameSkin();
  InitControlTexts();
  // A dialog whose background picture could not be loaded is filled with its plain
  // colour: a layered window without one would show what lies behind it.
  if (m_pRoot != nullptr && m_pRoot->GetBkImageCount() == 0) SetBkColor(m_pRoot->GetBkColor(), 255);
  if (UseLayered()) {
    UpdateLayered(-1, false);
  } else {
    ApplyWindowRegion(nullptr, 0, 50);
  }
}

int CComSkinDialog::DoModal(HWND parent) {
  if (m_hWnd == nullptr) {
    if (parent == nullptr) parent = GetParentWindow();
    if (Create(parent, L"", WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW, 0, 0, 100, 100) == nullptr) return -1;
  }
  ShowModal();
  return m_nResult;
}

void CComSkinDialog::EndDialog(int result) {
  m_nResult = result;
  m_bEnded = true;
  Close();
}

void CComSkinDialog::SetDialogTimer(UINT_PTR id, UINT ms) {
  if (m_hWnd == nullptr) return;
  m_ownTimers.insert(id);
  ::SetTimer(m_hWnd, id, ms, nullptr);
}

void CComSkinDialog::KillDialogTimer(UINT_PTR id) {
  m_ownTimers.erase(id);
  if (m_hWnd != nullptr) ::KillTimer(m_hWnd, id);
}

void CComSkinDialog::OnDefaultKey(bool enter) {
  const int id = enter ? m_nEnterId : m_nEscId;
  if (auto* button = dynamic_cast<CUIButton*>(id > 0 ? GetControl(id) : nullptr)) {
    if (button->IsVisible() && button->IsEnabled()) {
      button->Activate();
      return;
    }
  }
  if (enter) {
    OnOK();
  } else {
    OnCancel();
  }
}

void CComSkinDialog::OnClose() {
  if (!m_bEnded) m_nResult = 2;
  m_bEnded = true;
  DestroyWindow(m_hWnd);
}

LRESULT CComSkinDialog::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCHITTEST: {
      if (GetFrameStyle() == 3) break;
      RECT band{0, 0, 0, 0};
      GetClientRect(m_hWnd, &band);
      band.left = 0;
      band.right -= 70;
      band.bottom = band.top + 42;
      POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      ScreenToClient(m_hWnd, &pt);
      if (PtInRect(&band, pt)) return HTCAPTION;
      break;
    }
    case WM_MOVE:
      OnMove();
      break;
    case WM_SIZE:
      OnSize();
      break;
    case WM_TIMER:
      if (HasDialogTimer(static_cast<UINT_PTR>(wParam))) {
        OnTimer(static_cast<UINT_PTR>(wParam));
        return 0;
      }
      break;
    case WM_DESTROY:
      for (UINT_PTR id : m_ownTimers) KillTimer(m_hWnd, id);
      m_ownTimers.clear();
      break;
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
        OnDefaultKey(wParam == VK_RETURN);
        return 0;
      }
      break;
    default:
      break;
  }
  return CSkinDialog::HandleMessage(msg, wParam, lParam);
}
