// The daily lottery over skyapi.so and the engine binding, signed in against the cloud
// service stand-in: the panel's lottery tile asks for the draw, the result reaches the main
// window and opens the lottery dialog with the space won and its stars; the second draw of
// the day (errno 27003) gives the dialog of "drawn today".
#include <gtest/gtest.h>

#include "dialogs_test_support.h"
#include "extras/extend_functions_dlg.h"
#include "extras/extras_entry.h"
#include "extras/lottery_dlg.h"
#include "foundation/ui_config.h"
#include "posted_message.h"
#include "press_through.h"
#include "skyapi_session.h"

namespace extras {
namespace {

class LotteryOverSkyapi : public testing::SkyapiSessionTest {
 protected:
  LotteryOverSkyapi() : SkyapiSessionTest("30002") {}
  void SetUp() override {
    SkyapiSessionTest::SetUp();
    dlgtest::UseDefaultSkin();
  }
  bool TakeResult(MSG* result) { return testing::TakePosted(main, WM_SHOW_LOTTERY_RESULT, result, kLimit); }
  CUIConfig config;
};

TEST_F(LotteryOverSkyapi, TheTileDrawsOnceADayAndTheDialogShowsThePrize) {
  std::vector<std::wstring> texts;
  CLotteryDraw draw(*binding, main.hwnd, [&](const std::wstring& t) { texts.push_back(t); });
  ExtendFunctionActions actions;
  AddExtrasTileActions(actions, main.hwnd, *binding, config, {}, {}, &draw);
  CExtendFunctionsDialog panel(actions);
  ASSERT_NE(panel.CreateDialogWindow(nullptr, WS_POPUP), nullptr);
  SetWindowPos(panel.GetHWND(), nullptr, 0, 0, 700, 500, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  extrastest::PaintNow(panel.GetPaintManager());
  // The tile clicked through the panel; what reaches the main window stays queued for the test.
  auto clickLottery = [&] {
    extrastest::PressThroughTheWindow(panel.GetPaintManager(), panel.FindControl(L"BtnLottery"), "more functions window",
                                      NotifyClick, false);
  };

  // The first draw of the day: the stand-in's award (100 MiB), five stars.
  clickLottery();
  EXPECT_EQ(texts, std::vector<std::wstring>{L"抽奖中..."});
  MSG result{};
  ASSERT_TRUE(TakeResult(&result));
  std::wstring number, failText;
  int starsWidth = 0;
  draw.SetBeforeRun([&](CDlgLottery& dlg) {
    ASSERT_NE(dlg.Create(nullptr, L"", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 100, 100), nullptr);
    dlgtest::Show(dlg);  // as the modal run shows it
    number = dlg.GetControl(CDlgLottery::kNumber) ? dlg.GetControl(CDlgLottery::kNumber)->GetText().GetData() : L"";
    const RECT stars = dlgtest::PosOf(dlg, CDlgLottery::kStars);
    starsWidth = stars.right - stars.left;
    dlgtest::SaveWindowPicture(dlg.GetHWND(), "EXTRAS_TEST_SHOTS", "lottery_won", true);
    dlgtest::ClickForTheModalRun(dlg, CDlgLottery::kClose);
  });
  ASSERT_TRUE(draw.ShowResult(nullptr, result.wParam, result.lParam, {}));
  EXPECT_EQ(number, L"+100MB");
  EXPECT_EQ(starsWidth, 5 * 17);

  // The second draw: the stand-in refuses it, the engine reports no award.
  clickLottery();
  ASSERT_TRUE(TakeResult(&result));
  EXPECT_EQ(result.wParam, 0u);
  EXPECT_EQ(result.lParam, 0);
  draw.SetBeforeRun([&](CDlgLottery& dlg) {
    ASSERT_NE(dlg.Create(nullptr, L"", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 100, 100), nullptr);
    dlgtest::Show(dlg);  // as the modal run shows it
    failText = dlg.GetControl(CDlgLottery::kFailText) ? dlg.GetControl(CDlgLottery::kFailText)->GetText().GetData() : L"";
    dlgtest::SaveWindowPicture(dlg.GetHWND(), "EXTRAS_TEST_SHOTS", "lottery_today", true);
    dlgtest::ClickForTheModalRun(dlg, CDlgLottery::kClose);
  });
  ASSERT_TRUE(draw.ShowResult(nullptr, result.wParam, result.lParam, {}));
  EXPECT_EQ(failText, L"今日已抽奖！\r\n请明日再来。");
  DestroyWindow(panel.GetHWND());
}

}  // namespace
}  // namespace extras
