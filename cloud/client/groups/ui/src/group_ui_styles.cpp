/*
 * Takes text styles from the skin, falling back to default ones when the skin or a named font is
 * missing, and then applies the caller's own values over them.
 */
#include "groups_ui/group_ui_styles.h"

#include "ui/button.h"
#include "ui/skin_manager.h"

namespace skydesk {

TUIFontInfo SkinStyle(LPCWSTR name, int size, COLORREF colour, bool bold) {
  TUIFontInfo style;
  CSkinManager* skin = CComSkinDialog::Skin();
  if (skin == nullptr || !skin->GetFont(name, style)) style = TUIFontInfo{};
  style.nSize = size;
  style.crText = colour;
  style.bBold = bold;
  return style;
}

void SetLinkStyles(CComSkinDialog& dialog, int id, COLORREF colour) {
  auto* button = dynamic_cast<CUIButton*>(dialog.GetControl(id));
  if (button == nullptr) return;
  TUIFontInfo states[4];
  const LPCWSTR names[4] = {L"link_n", L"link_f", L"link_p", L"link_d"};
  CSkinManager* skin = CComSkinDialog::Skin();
  for (int i = 0; i < 4; ++i) {
    if (skin == nullptr || !skin->GetFont(names[i], states[i])) states[i] = TUIFontInfo{};
    // One colour replaces that of every state, so the link looks alike in colour whether normal,
    // hovered, pressed or disabled.
    states[i].crText = colour;
  }
  button->SetTextStyles(states[0], states[1], states[2], states[3]);
}

}  // namespace skydesk
