// Drawing-library start and the skin defaults of check boxes, combo boxes and message boxes.
#include "dialogs/skin_defaults.h"

#include "dialogs/com_skin_dialog.h"
#include "ui/message_box.h"
#include "ui/skin_manager.h"
#include "ui/ui_theme.h"
#include "win/gdiplus.h"

namespace {
// Zero means the library is not started. Both functions below test and set this token, so repeated
// calls do nothing.
ULONG_PTR g_gdiplusToken = 0;
}  // namespace

int StartupGdiplus() {
  // Starts are not counted: after two calls here, one ShutdownGdiplus ends the library for both
  // callers.
  if (g_gdiplusToken == 0) {
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&g_gdiplusToken, &input, nullptr);
  }
  return 1;
}

int ShutdownGdiplus() {
  if (g_gdiplusToken != 0) Gdiplus::GdiplusShutdown(g_gdiplusToken);
  // Clearing the token makes a second shutdown harmless and lets a later StartupGdiplus start
  // again.
  g_gdiplusToken = 0;
  return 1;
}

// One image record is reused for all three loads. A picture that fails to load leaves the default
// of that control as it was.
void ApplyControlSkinDefaults() {
  TUIImageInfo image;
  // Eight marks in two rows of four: unchecked, then checked.
  if (CComSkinDialog::LoadImage(L"checkbox.png", image, 8)) {
    image.nFramesPerRow = 4;
    SetDefaultCheckBoxImage(image);
  }
  if (CComSkinDialog::LoadImage(L"radiobox.png", image, 8)) {
    image.nFramesPerRow = 4;
    SetDefaultRadioImage(image);
  }
  if (CComSkinDialog::LoadImage(L"combo_box.png", image, 4)) SetDefaultComboImage(image);
}

void ApplyMessageBoxSkinDefaults() {
  TUIImageInfo image;
  if (CComSkinDialog::LoadImage(L"bg_messagebox_frame.png", image)) {
    // RECT order is left, top, right, bottom, so the 60 is the top margin and the other three
    // sides keep 20.
    image.rcStyleBox = RECT{20, 60, 20, 20};
    SetMessageBoxFrameImage(image);
  }
  if (CComSkinDialog::LoadImage(L"icon_common_icon.png", image)) SetMessageBoxIcon(image);
  if (CComSkinDialog::LoadImage(L"btn_close.png", image, 4)) SetMessageBoxCloseImage(image);
  if (CComSkinDialog::LoadImage(L"btn_common_button1.png", image, 4)) SetMessageBoxButton1Image(image);
  if (CComSkinDialog::LoadImage(L"btn_common_button2.png", image, 4)) SetMessageBoxButton2Image(image);
  // Only the text styles need the skin manager. The pictures above are applied without it.
  CSkinManager* skin = CComSkinDialog::Skin();
  if (skin != nullptr) {
    // Four states of one button; a missing state takes the normal style.
    auto styles = [&](const wchar_t* const names[4], auto apply) {
      TUIFontInfo f[4];
      // Without the normal style there is nothing to fall back on, so the setter is not called. If
      // only names[2] is missing, f[2] becomes f[0].
      if (!skin->GetFont(names[0], f[0])) return;
      for (int i = 1; i < 4; ++i)
        if (!skin->GetFont(names[i], f[i])) f[i] = f[0];
      apply(f[0], f[1], f[2], f[3]);
    };
    static const wchar_t* const kButton1[4] = {L"com_dlg_btn1_n", L"com_dlg_btn1_f", L"com_dlg_btn1_p", L"com_dlg_btn1_d"};
    static const wchar_t* const kButton2[4] = {L"com_dlg_btn2_n", L"com_dlg_btn2_f", L"com_dlg_btn2_p", L"com_dlg_btn2_d"};
    styles(kButton1, SetMessageBoxButton1TextStyles);
    styles(kButton2, SetMessageBoxButton2TextStyles);
    TUIFontInfo font;
    if (skin->GetFont(L"setting_title", font)) SetMessageBoxTitleStyle(font);
    if (skin->GetFont(L"setting_default", font)) SetMessageBoxTextStyle(font);
  }
  // Stays last, so that the refresh runs after every new default is set.
  RefreshAllMessageBoxes();
}
