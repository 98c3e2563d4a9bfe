#include "controls_demo.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "ui/menu.h"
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
