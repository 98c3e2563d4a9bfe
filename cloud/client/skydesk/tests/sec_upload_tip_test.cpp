// The instant-upload tip: the saved time and statistics texts as tables, growing and
// shrinking in 10-pixel steps over the view area, and its requests to be closed.
#include <gtest/gtest.h>

#include "dialogs_test_support.h"
#include "skydesk/sec_upload_tip.h"

namespace desk {
namespace {

TEST(SecUploadTip, SavedTimeTakesTheLargestWholeUnit) {
  struct Case {
    int64_t seconds;
    const wchar_t* text;
  } cases[] = {{90061, L"1天"},       {86400, L"1天"},        {86399, L"23小时59分钟"}, {3725, L"1小时2分钟"},
               {3600, L"1小时0分钟"}, {125, L"2分钟5秒"},     {60, L"1分钟0秒"},       {59, L"59秒"},
               {0, L"0秒"},           {-5, L"0秒"}};
  for (const Case& c : cases) EXPECT_EQ(CDlgSecUploadTip::FormatSavedTime(c.seconds), c.text) << c.seconds;
}

TEST(SecUploadTip, TheStatisticsSentenceAlsoWithNothingSaved) {
  CDlgSecUploadTip tip(nullptr);
  EXPECT_EQ(tip.StatisticsText(), L"云盘累计帮您<b> 秒传 </b>了 0 个文件，总共 0 KB 大小，节省大约 0秒 的时间");
  tip.SetCounts(12, 3ull * 1024 * 1024 * 1024, 3725);
  EXPECT_EQ(tip.StatisticsText(), L"云盘累计帮您<b> 秒传 </b>了 12 个文件，总共 3.0 GB 大小，节省大约 1小时2分钟 的时间");
}

TEST(SecUploadTip, GrowsToItsFullHeightAndShrinksUntilItCloses) {
  dlgtest::UseDefaultSkin();
  dlgtest::Recorder main;
  ASSERT_NE(main.Create(nullptr, L"main", WS_POPUP, 0, 0, 0, 800, 600), nullptr);
  CDlgSecUploadTip tip(main.GetHWND());
  ASSERT_TRUE(tip.Create());
  tip.SetCounts(3, 2048, 59);
  tip.Prepare();
  // Shown as the main window shows it: above the others, without taking the activation.
  SetWindowPos(tip.GetHWND(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  EXPECT_EQ(tip.GetControl(CDlgSecUploadTip::kStatistics)->GetText(), CStdString(tip.StatisticsText().c_str()));
  const RECT view{100, 80, 900, 580};
  tip.SetGrowing(true);
  int steps = 0;
  while (tip.Step(view)) ++steps;
  EXPECT_EQ(steps, 11);  // 10 -> 115 in 10-pixel steps, the last one cut
  RECT rc{};
  GetWindowRect(tip.GetHWND(), &rc);
  EXPECT_EQ(rc.bottom - rc.top, 115);
  EXPECT_EQ(rc.right - rc.left, 517);
  EXPECT_EQ(rc.left, 100 + (800 - 517) / 2);  // centred on the view area
  EXPECT_EQ(rc.bottom, 580);                  // and on its bottom edge
  // Its close button asks the main window to close it.
  dlgtest::Click(tip, CDlgSecUploadTip::kClose);
  Pump();
  ASSERT_FALSE(main.got.empty());
  EXPECT_EQ(main.got.back().message, WM_SHOW_SECURE_UPLOAD_TIP);
  EXPECT_EQ(main.got.back().wParam, 0u);

  tip.SetGrowing(false);
  steps = 0;
  while (tip.Step(view)) ++steps;
  EXPECT_EQ(steps, 11);
  GetWindowRect(tip.GetHWND(), &rc);
  EXPECT_EQ(rc.bottom - rc.top, 10);
  EXPECT_EQ(rc.bottom, 580);
  EXPECT_TRUE(dlgtest::PumpUntilGone(tip.GetHWND()));  // closed at 10 px
  DestroyWindow(main.GetHWND());
}

}  // namespace
}  // namespace desk
