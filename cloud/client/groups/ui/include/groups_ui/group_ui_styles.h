// Text styles of the group windows made from the skin's: a named style at another size,
// colour or weight, and the four link styles of a text-only button in one colour.
#pragma once
#include "dialogs/com_skin_dialog.h"

namespace skydesk {

// The skin's style `name` (the default style when the skin lacks it) at `size`, in `colour`
// (a COLORREF), bold or not.
TUIFontInfo SkinStyle(LPCWSTR name, int size, COLORREF colour, bool bold);
// "link_n", "link_f", "link_p" and "link_d" in `colour` on the button `id`, no images.
void SetLinkStyles(CComSkinDialog& dialog, int id, COLORREF colour);

}  // namespace skydesk
