// The pair of buttons skydesk's small dialogs end with: the main action in
// "btn_common_button2.png" with the "setting_btn_ok_*" text styles, the other in
// "btn_common_button1.png" with "setting_btn_cancel_*".
#pragma once
#include "dialogs/com_skin_dialog.h"
#include "ui/button.h"

namespace desk {

inline void DressSettingButtons(CComSkinDialog& dlg, int okId, int cancelId) {
  TUIImageInfo image;
  if (auto* ok = dynamic_cast<CUIButton*>(dlg.GetControl(okId)); ok != nullptr && CComSkinDialog::LoadImage(L"btn_common_button2.png", image, 4))
    ok->SetImage(image);
  if (auto* cancel = dynamic_cast<CUIButton*>(dlg.GetControl(cancelId));
      cancel != nullptr && CComSkinDialog::LoadImage(L"btn_common_button1.png", image, 4))
    cancel->SetImage(image);
  dlg.SetButtonTextStyles(okId, L"setting_btn_ok_n", L"setting_btn_ok_f", L"setting_btn_ok_p", L"setting_btn_ok_d");
  dlg.SetButtonTextStyles(cancelId, L"setting_btn_cancel_n", L"setting_btn_cancel_f", L"setting_btn_cancel_p",
                          L"setting_btn_cancel_d");
}

}  // namespace desk
