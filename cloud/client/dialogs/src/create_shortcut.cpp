// The desktop-shortcut bar: layout kept at the right edge, skin and the three answers.
#include "dialogs/create_shortcut.h"

#include "ui/button.h"
#include "ui/label.h"
#include "ui/skin_manager.h"
#include "ui/skin_xml_records.h"

namespace {
constexpr UINT kStretchKeepRight = 4;  // keeps the distance to the right edge
}  // namespace

CDlgCreateShortCut::CDlgCreateShortCut(HWND parent, IShortcutHost* host)
    : CComSkinDialog(kTemplateId, parent), m_pHost(host) {}

BOOL CDlgCreateShortCut::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  CreateFrameControls();
  InitFrameSkin();
  InitControlTexts();
  return TRUE;
}

void CDlgCreateShortCut::CreateFrameControls() {
  const RECT r = ResizeAndFillLayout(896, 40);
  auto centred = [&](int height) { return r.top + (r.bottom - r.top - height) / 2; };
  int top = centred(20);
  CUIButton* close = AddButton(kClose, r.right - 30, top, r.right - 10, top + 20);
  top = centred(22);
  if (CUILabel* text = AddLabel(kText, r.left + 150, top, r.left + 450, top + 22))
    text->SetTextStyle(DT_SINGLELINE | DT_VCENTER);
  top = centred(25);
  CUIButton* yes = AddButton(kYes, r.right - 350, top, r.right - 280, top + 25);
  CUIButton* no = AddButton(kNo, r.right - 270, top, r.right - 200, top + 25);
  for (CUIButton* b : {close, yes, no})
    if (b != nullptr) SetControlStretch(b, kStretchKeepRight);
}

void CDlgCreateShortCut::InitFrameSkin() {
  ClearBkImages();
  AddLayoutBackground(L"shortcut\\bg_tip.png", RECT{4, 4, 4, 4});
  TUIImageInfo image;
  SetLabelFont(kText, L"create_short_cut_info");
  const struct {
    int id;
    const wchar_t* image;
    const wchar_t* style;
  } buttons[] = {{kClose, L"shortcut\\btn_close.png", nullptr},
                 {kYes, L"shortcut\\btn_yes.png", L"create_short_cut_yes"},
                 {kNo, L"shortcut\\btn_no.png", L"create_short_cut_no"}};
  for (const auto& b : buttons) {
    if (auto* button = dynamic_cast<CUIButton*>(GetControl(b.id)); button != nullptr && LoadImage(b.image, image, 4))
      button->SetImage(image);
    if (b.style != nullptr) SetButtonTextStyles(b.id, b.style);
  }
}

void CDlgCreateShortCut::InitControlTexts() {
  SetControlText(kText, L"为了方便您使用，是否为要为云盘创建快捷方式？");
  SetControlText(kYes, L"是");
  SetControlText(kNo, L"否");
}

void CDlgCreateShortCut::Notify(TNotifyUI& msg) {
  if (msg.Type != NotifyClick || msg.pSender == nullptr) return;
  switch (static_cast<int>(msg.pSender->GetID())) {
    case kClose:
      PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
      break;
    case kYes:
      if (m_pHost != nullptr && m_pHost->CreateDesktopShortcut() == 1) {
        m_pHost->SetNeedShowCreateShortCutTip(0);
        PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
      } else {
        // The bar stays for another try; its line says why nothing happened.
        SetControlText(kText, L"快捷方式创建失败，请稍后重试。");
      }
      break;
    case kNo:
      if (m_pHost != nullptr) m_pHost->SetNeedShowCreateShortCutTip(0);
      PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
      break;
    default:
      break;
  }
}
