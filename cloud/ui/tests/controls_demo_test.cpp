#include "controls_demo.h"

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "ui/menu.h"
#include "ui/skin_manager.h"
#include "win/text.h"
#include "win/window.h"
#include "ui_test_support.h"

TEST(ControlsDemo, EveryFurtherControlIsOnTheCanvasAndTheMenuOpensFromItsButton) {
  EnsureUiTestApp();
  ControlsDemoWindow window;
  ASSERT_NE(window.CreateDemo(), nullptr);
  window.ShowWindow(true, false);
  UpdateWindow(window.GetHWND());
  Pump();
  const std::vector<std::wstring> classes = window.ControlClasses();
  for (LPCWSTR word : {L"EditUI", L"UISearchCtrl", L"DropDownUI", L"SliderCtrlUI", L"ButtonUI", L"MenuButtonUI",
                       L"SpeedClockUI", L"AnimationUI", L"AnimationBarUI", L"ImageUI", L"PhotoSetUI", L"UICalender",
                       L"UIFilePathCtrl", L"UITree", L"UIDiskList", L"TabFolderUI", L"UIFileList"})
    EXPECT_NE(std::find(classes.begin(), classes.end(), word), classes.end()) << word;
  CUIControl* bar = window.Manager().FindControl(L"vscroll");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(std::wstring(bar->GetClass()), L"SliderCtrlUI");

  CUIControl* opener = window.Manager().FindControl(L"menuopen");
  ASSERT_NE(opener, nullptr);
  const RECT r = opener->GetPos();
  TEventUI press;
  press.Type = EventButtonDown;
  press.ptMouse = POINT{r.left + 5, r.top + 5};
  opener->DoEvent(press);
  press.Type = EventButtonUp;
  opener->DoEvent(press);
  ASSERT_NE(window.Menu()->GetMenuWindow(), nullptr);
  HWND menu = window.Menu()->GetMenuWindow()->GetHWND();
  SendMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
  SendMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
  for (int i = 0; i < 10 && window.Menu()->GetMenuWindow() != nullptr; ++i) Pump();
  const std::vector<std::wstring>& log = window.Log();
  EXPECT_NE(std::find(log.begin(), log.end(), L"menuopen:21"), log.end());
}

namespace {

// Points the skin manager at the built default skin, and gives the process a fresh
// manager again when it goes (the images the test took die with it).
struct BuiltSkin {
  BuiltSkin() {
    const char* build = std::getenv("SUITE_BINARY_DIR");
    if (build == nullptr) return;
    const std::wstring bin = win::Utf8ToWide(std::string(build) + "/bin");
    GetSkinManager()->LoadSkin(bin.c_str(), L"");
    TUIImageInfo probe;
    loaded = GetSkinManager()->GetImage(L"public\\dlg_bg.png", probe);
  }
  ~BuiltSkin() { DeleteSkinManagerAndItsLooks(); }
  bool loaded = false;
};

// Pixels of a frame that are at least half opaque.
int OpaquePixels(const TUIImageInfo& image, int frame) {
  const int fw = static_cast<int>(image.pImage->GetWidth()) / image.nFrameCount;
  int count = 0;
  for (int y = 0; y < static_cast<int>(image.pImage->GetHeight()); ++y)
    for (int x = frame * fw; x < (frame + 1) * fw; ++x) {
      Gdiplus::Color c;
      static_cast<Gdiplus::Bitmap*>(image.pImage)->GetPixel(x, y, &c);
      if (c.GetA() >= 128) ++count;
    }
  return count;
}

}  // namespace

// The glyphs of the control buttons (the combo box's and search box's buttons, the
// path bar's arrows, the tree's expand boxes, the menu's sub-menu mark) and the lists'
// background are drawn by the default skin: every frame has a glyph.
TEST(ControlsDemo, TheDefaultSkinDrawsTheControlGlyphs) {
  EnsureUiTestApp();
  BuiltSkin skin;
  ASSERT_TRUE(skin.loaded);
  const struct {
    const wchar_t* path;
    int frames, width, height;
  } kGlyphs[] = {{L"public\\combo_arrow.png", 4, 16, 16},    {L"public\\search_btn.png", 4, 24, 24},
                 {L"public\\path_arrow.png", 1, 14, 14},     {L"public\\path_arrow_down.png", 1, 14, 14},
                 {L"public\\tree_collapsed.png", 2, 12, 12}, {L"public\\tree_expanded.png", 2, 12, 12},
                 {L"public\\menu_arrow.png", 1, 7, 9},       {L"public\\list_bg.png", 1, 32, 32}};
  for (const auto& g : kGlyphs) {
    TUIImageInfo image;
    ASSERT_TRUE(GetSkinManager()->GetImage(g.path, image)) << g.path;
    image.nFrameCount = g.frames;
    EXPECT_EQ(static_cast<int>(image.pImage->GetWidth()), g.frames * g.width) << g.path;
    EXPECT_EQ(static_cast<int>(image.pImage->GetHeight()), g.height) << g.path;
    // The disabled frame of a four-frame button is faint, but every frame shows a glyph.
    for (int f = 0; f < g.frames; ++f) EXPECT_GT(OpaquePixels(image, f), 3) << g.path << " frame " << f;
  }
  // The demo window takes them: the combo box's arrow shows its dark chevron where
  // the stand-in strip was a light plate.
  ControlsDemoWindow window;
  ASSERT_NE(window.CreateDemo(), nullptr);
  window.ShowWindow(true, false);
  UpdateWindow(window.GetHWND());
  Pump();
  CUIControl* combo = window.Manager().FindControl(L"combo");
  ASSERT_NE(combo, nullptr);
  const RECT box = combo->GetPos();
  const int side = box.bottom - box.top;
  const QImage shown = win::SurfaceOf(window.GetHWND());
  int darkest = 255;
  for (int y = box.top + side / 2 - 3; y <= box.top + side / 2 + 3; ++y)
    for (int x = box.right - side / 2 - 3; x <= box.right - side / 2 + 3; ++x)
      darkest = std::min(darkest, qRed(shown.pixel(x, y)));
  EXPECT_LT(darkest, 150);
}
