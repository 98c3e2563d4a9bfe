// The lottery: megabytes and stars, the share messages by megabytes and their encoded share
// addresses, the dialog's three faces (won, drawn today, failed) with their answers, and
// the draw over the binding bound to the scripted engine: the request, the result posted
// to the main window and one dialog at a time.
#include "extras/lottery_dlg.h"

#include <gtest/gtest.h>

#include "binding_support.h"
#include "dialogs_test_support.h"
#include "duplicate_fakes.h"
#include "press_through.h"
#include "posted_message.h"

namespace extras {
namespace {

// Prizes are counted in bytes. The constant is 64 bits wide, so products with it are too.
constexpr int64_t kMiB = 1024 * 1024;

std::wstring TextOf(CSkinDialog& dlg, int id) {
  CUIControl* c = dlg.GetControl(id);
  return c != nullptr ? std::wstring(c->GetText().GetData()) : L"<none>";
}

TEST(LotteryRules, MegabytesAndStars) {
  // Megabytes are rounded down but held between 1 and INT32_MAX: one byte short of a megabyte
  // still gives 1, and 2^62 bytes, which would be 2^42 megabytes, gives the upper limit. One star
  // comes with each started 20 MB, up to five: 80 MB gives 4, 81 MB gives 5.
  const struct {
    int64_t prize;
    int megabytes, stars;
  } cases[] = {
      {1, 1, 1},          {kMiB - 1, 1, 1},   {20 * kMiB, 20, 1}, {21 * kMiB, 21, 2},
      {41 * kMiB, 41, 3}, {61 * kMiB, 61, 4}, {80 * kMiB, 80, 4}, {81 * kMiB, 81, 5},
      {int64_t(1) << 62, INT32_MAX, 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LotteryMegabytes(c.prize), c.megabytes) << c.prize;
    // Stars are computed from the table's megabytes, not from LotteryMegabytes, so a mistake in
    // one function does not show up as a failure of the other.
    EXPECT_EQ(LotteryStars(c.megabytes), c.stars) << c.prize;
  }
}

TEST(LotteryRules, TheShareMessageFollowsTheMegabytes) {
  // The message has its own scale, much coarser than LotteryStars: 100 MB shows five stars in the
  // dialog but one in the shared text. The rows sit on both sides of the limits at 400, 800, 1229
  // and 1639.
  const struct {
    int megabytes;
    const wchar_t *begins, *stars;
  } cases[] = {
      {1, L"敢再少点？我跟您急！", L"★，"},         {399, L"敢再少点？我跟您急！", L"★，"},
      {400, L"一般一般，世界第三！", L"★★，"},      {799, L"一般一般，世界第三！", L"★★，"},
      {800, L"再接再厉，争取更大胜利！", L"★★★，"}, {1228, L"再接再厉，争取更大胜利！", L"★★★，"},
      {1229, L"手气很不错哦！", L"★★★★，"},         {1638, L"手气很不错哦！", L"★★★★，"},
      {1639, L"人品大爆发！", L"★★★★★，"},
  };
  for (const auto& c : cases) {
    const std::wstring m = LotteryShareMessage(c.megabytes, L"L");
    // Searching backwards from position 0 can only match at the start, so a result of 0 means that
    // the message begins with this text.
    EXPECT_EQ(m.rfind(c.begins, 0), 0u) << c.megabytes;
    // The words before the stars and the comma after them make the count exact: one star followed
    // by a comma is not found where two stars stand.
    EXPECT_NE(m.find(std::wstring(L"幸运指数") + c.stars), std::wstring::npos) << c.megabytes;
  }
  EXPECT_EQ(LotteryShareMessage(100, L"https://v.example/x"),
            L"敢再少点？我跟您急！我今天在#Vexa云盘抽奖#获得了100MB永久免费空间，幸运指数★，您也来试试手气吧~@Vexa云盘，"
            L"免费好用，无限存储空间，安全备份照片、文档，永不丢失，还能轻松分享给好友，您也赶紧来试试吧。https://v.example/x");
}

TEST(LotteryRules, ShareAddressesCarryTheMessageAsPercentEncodedUtf8) {
  // An unencoded "&" would end the title and start another parameter, and a "#" would cut off the
  // rest of the address. That is why the whole message is encoded before it is put in.
  LotteryLinks links;
  links.sinaSharePage = L"https://s.example/share/share.php";
  links.sinaAppKey = L"1234567890";
  links.tencentSharePage = L"https://t.example/index.php";
  // "云" is E4 BA 91 in UTF-8; the reserved "#", "&", "/" and ":" are encoded as well.
  EXPECT_EQ(SinaShareAddress(links, L"云#&/:"),
            L"https://s.example/share/share.php?title=%E4%BA%91%23%26%2F%3A&appkey=1234567890&content=utf8");
  // A space becomes %20, not a plus sign.
  EXPECT_EQ(TencentShareAddress(links, L"a b"), L"https://t.example/index.php?c=share&a=index&title=a%20b");
}

class LotteryDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { dlgtest::UseDefaultSkin(); }
  // Created and shown as DoModal creates and shows it.
  static HWND Open(CDlgLottery& dlg, int64_t prize) {
    // The prize travels as two 32-bit halves, low half first, as in the posted result. 55 MB is
    // 57671680 and 0; -1 is all ones in both. It is set before the window is created because the
    // controls depend on it.
    dlg.SetPrize(static_cast<uint32_t>(prize), static_cast<uint32_t>(static_cast<uint64_t>(prize) >> 32));
    if (dlg.Create(nullptr, L"", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 100, 100) != nullptr) dlgtest::Show(dlg);
    return dlg.GetHWND();
  }
};

TEST_F(LotteryDialogTest, AWonPrizeShowsItsMegabytesStarsAndShareButtons) {
  // The number moves 7 pixels left for each further digit, to stay centred: 147 for one digit, 140
  // for two, 133 for three.
  const struct {
    int64_t prize;
    const wchar_t* number;
    int left, stars;
  } cases[] = {{1, L"+1MB", 147, 1}, {55 * kMiB, L"+55MB", 140, 3}, {100 * kMiB, L"+100MB", 133, 5}};
  for (const auto& c : cases) {
    CDlgLottery dlg(nullptr);
    HWND hwnd = Open(dlg, c.prize);
    ASSERT_NE(hwnd, nullptr);
    RECT rc{};
    GetWindowRect(hwnd, &rc);
    EXPECT_EQ(rc.right - rc.left, 394);
    EXPECT_EQ(rc.bottom - rc.top, 320);
    EXPECT_EQ(TextOf(dlg, CDlgLottery::kNumber), c.number);
    EXPECT_EQ(dlgtest::PosOf(dlg, CDlgLottery::kNumber).left, c.left);
    const RECT stars = dlgtest::PosOf(dlg, CDlgLottery::kStars);
    // The label is cut to the width of its stars, 17 pixels each: 55 MB has three stars and a
    // label 51 pixels wide.
    EXPECT_EQ(stars.right - stars.left, 17 * c.stars) << c.number;
    // Adding 1 skips the plus sign: "+55MB" is looked up in the sentence as "55MB".
    EXPECT_NE(TextOf(dlg, CDlgLottery::kWonText).find(std::wstring(c.number + 1)), std::wstring::npos);
    EXPECT_EQ(TextOf(dlg, CDlgLottery::kShareSina), L"转发到新浪微博");
    EXPECT_EQ(TextOf(dlg, CDlgLottery::kShareTencent), L"转发到腾讯微博");
    EXPECT_EQ(dlgtest::PosOf(dlg, CDlgLottery::kRecord).top, 248);
    EXPECT_EQ(dlg.GetControl(CDlgLottery::kFailText), nullptr);
    DestroyWindow(hwnd);
  }
}

TEST_F(LotteryDialogTest, DrawnTodayAndFailedShowTheirTextAndOnlyTodayOffersTheRecord) {
  {
    CDlgLottery dlg(nullptr);
    // A prize of 0 means that today's draw is already used. The record link stays, but 16 pixels
    // higher than on the won face.
    HWND hwnd = Open(dlg, 0);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(TextOf(dlg, CDlgLottery::kFailText), L"今日已抽奖！\r\n请明日再来。");
    EXPECT_EQ(dlgtest::PosOf(dlg, CDlgLottery::kRecord).top, 232);
    EXPECT_EQ(dlg.GetControl(CDlgLottery::kShareSina), nullptr);
    EXPECT_EQ(dlg.GetControl(CDlgLottery::kNumber), nullptr);
    DestroyWindow(hwnd);
  }
  // Any negative prize is a failure. INT64_MIN has a low half of 0, so code that read only that
  // half would take it for "drawn today".
  for (int64_t prize : {int64_t(-1), INT64_MIN}) {
    CDlgLottery dlg(nullptr);
    HWND hwnd = Open(dlg, prize);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(TextOf(dlg, CDlgLottery::kFailText), L"抱歉，抽奖失败！\r\n请稍后重试。");
    EXPECT_EQ(dlg.GetControl(CDlgLottery::kRecord), nullptr) << "no record link, no retry";
    DestroyWindow(hwnd);
  }
}

// Each face is drawn on its background picture: the places between the texts are the
// picture's opaque body, not black and not the window behind (the shadow edge may be clear).
TEST_F(LotteryDialogTest, EachFacePaintsItsBackgroundUnderItsTexts) {
  const struct {
    int64_t prize;
    const char* shot;
  } faces[] = {{55 * kMiB, "lottery_won"}, {0, "lottery_today"}, {-1, "lottery_failed"}};
  for (const auto& face : faces) {
    CDlgLottery dlg(nullptr);
    HWND hwnd = Open(dlg, face.prize);
    ASSERT_NE(hwnd, nullptr);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    InvalidateRect(hwnd, nullptr, FALSE);
    dlgtest::PumpOnce();
    const QImage surface = win::SurfaceOf(hwnd).convertToFormat(QImage::Format_ARGB32);
    // The size is checked before pixels are read, since the points below must lie inside the
    // picture.
    ASSERT_GE(surface.width(), 394) << face.shot;
    ASSERT_GE(surface.height(), 320) << face.shot;
    for (const POINT p : {POINT{197, 110}, POINT{60, 180}, POINT{330, 250}, POINT{197, 270}}) {
      const QRgb pixel = surface.pixel(p.x, p.y);
      EXPECT_EQ(qAlpha(pixel), 255) << face.shot << " at " << p.x << "," << p.y;
      // The three channels must add up to more than 270, an average above 90, which a black or
      // nearly black ground does not reach.
      EXPECT_GT(qRed(pixel) + qGreen(pixel) + qBlue(pixel), 3 * 90) << face.shot << " at " << p.x << "," << p.y
                                                                   << ": not black";
    }
    if (face.prize > 0) {  // 55 MB: three stars, one in each 17 pixels of the label
      const RECT stars = dlgtest::PosOf(dlg, CDlgLottery::kStars);
      for (int star = 0; star < 3; ++star) {
        int yellow = 0;
        // Star 1, counted from 0, covers the columns from left + 17 to left + 33. Counting each
        // star by itself keeps two bright ones from hiding a missing third.
        for (int x = stars.left + 17 * star; x < stars.left + 17 * (star + 1); ++x)
          for (int y = stars.top; y < stars.bottom; ++y) {
            const QRgb p = surface.pixel(x, y);
            if (qRed(p) > 200 && qGreen(p) > 140 && qBlue(p) < 110) ++yellow;
          }
        EXPECT_GT(yellow, 20) << "star " << star + 1;
      }
    }
    // EXTRAS_TEST_SHOTS=DIR keeps the pictures to be looked at.
    dlgtest::SaveWindowPicture(hwnd, "EXTRAS_TEST_SHOTS", face.shot, false);
    DestroyWindow(hwnd);
  }
}

TEST_F(LotteryDialogTest, SharingKeepsTheDialogOpenTheRecordLinkClosesItAndTheBackgroundDrags) {
  LotteryLinks links;
  links.sinaSharePage = L"https://s.example/share.php";
  links.tencentSharePage = L"https://t.example/index.php";
  links.recordPage = L"https://w.example/record";
  CDlgLottery dlg(nullptr, links);
  std::vector<std::wstring> opened;
  // Addresses are collected here in the order in which they are opened, so no browser is needed.
  dlg.SetOpener([&](const std::wstring& url) { opened.push_back(url); });
  // 1700 MB lies above the last limit of the share message, so both addresses must carry the
  // five-star text.
  HWND hwnd = Open(dlg, 1700 * kMiB);
  ASSERT_NE(hwnd, nullptr);

  POINT background{20, 100}, close{0, 0};
  const RECT closeRect = dlgtest::PosOf(dlg, CDlgLottery::kClose);
  close = POINT{(closeRect.left + closeRect.right) / 2, (closeRect.top + closeRect.bottom) / 2};
  ClientToScreen(hwnd, &background);
  ClientToScreen(hwnd, &close);
  // WM_NCHITTEST takes screen coordinates, hence the conversion above. HTCAPTION lets Windows drag
  // the dialog by its background; the close button must answer HTCLIENT, or a press on it would
  // start a drag instead of a click.
  EXPECT_EQ(SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(background.x, background.y)), HTCAPTION);
  EXPECT_EQ(SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(close.x, close.y)), HTCLIENT);

  dlgtest::Click(dlg, CDlgLottery::kShareSina);
  dlgtest::Click(dlg, CDlgLottery::kShareTencent);
  ASSERT_EQ(opened.size(), 2u);
  const std::string sina = win::WideToUtf8(opened[0]);
  EXPECT_EQ(sina.rfind("https://s.example/share.php?title=", 0), 0u);
  // "人品大爆发！" begins the message of 1638.4 MB and more.
  EXPECT_NE(sina.find("title=%E4%BA%BA%E5%93%81"), std::string::npos) << sina;
  EXPECT_EQ(win::WideToUtf8(opened[1]).rfind("https://t.example/index.php?c=share&a=index&title=%E4%BA%BA", 0), 0u);
  // Lets a close that was only queued take effect before the window is looked for.
  dlgtest::PumpOnce();
  EXPECT_TRUE(IsWindow(hwnd)) << "sharing leaves the dialog open";

  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  extrastest::PressThroughTheWindow(dlg.GetPaintManager(), dlg.GetControl(CDlgLottery::kRecord), "lottery dialog", NotifyLink);
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened[2], L"https://w.example/record");
  // The link opens its page and then closes the dialog. The result is read from dlg, which
  // outlives its window.
  EXPECT_TRUE(dlgtest::PumpUntilGone(hwnd));
  EXPECT_EQ(dlg.GetResult(), IDCANCEL);
}

class LotteryDrawTest : public desk::testing::BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    dlgtest::UseDefaultSkin();
  }
  bool TakeResult(MSG* result) {
    // Messages of other kinds that are taken from the queue while waiting are dropped, so a test
    // that needs them has to take them first.
    return testing::TakePosted(main, WM_SHOW_LOTTERY_RESULT, result, std::chrono::seconds(10));
  }
};

TEST_F(LotteryDrawTest, TheEnginesResultReachesTheMainWindowAndOpensOneDialog) {
  std::vector<std::wstring> texts;
  CLotteryDraw draw(*binding, main.hwnd, [&](const std::wstring& t) { texts.push_back(t); });
  ASSERT_TRUE(draw.Start());
  EXPECT_EQ(engine->Count("DoSign"), 1u);
  EXPECT_EQ(texts, std::vector<std::wstring>{L"抽奖中..."});

  skyapi::SignResultRecord sign;
  // An award too large for 32 bits, so that both halves count: the low one is 5 MB and the high
  // one is 1. Together they make 4096 + 5 = 4101 MB, the number the dialog shows below.
  const int64_t award = (int64_t(1) << 32) + 5 * kMiB;
  sign.PutU64(4, static_cast<uint64_t>(award));
  engine->Deliver(skyapi::CLOUDMSG_SIGN_RESULT, skyapi::SignResultRecord::kSize, sign.bytes);
  MSG result{};
  ASSERT_TRUE(TakeResult(&result));
  // The low half arrives in wParam and the high half in lParam; ShowResult joins them again, which
  // the hook checks through GetPrize.
  EXPECT_EQ(result.wParam, static_cast<WPARAM>(5 * kMiB));
  EXPECT_EQ(result.lParam, 1);

  int runs = 0;
  // The hook runs inside ShowResult, before the modal run but with the dialog already counted as
  // running. The nested ShowResult must therefore refuse, without calling the hook again, and runs
  // stays at 1.
  draw.SetBeforeRun([&](CDlgLottery& dlg) {
    ++runs;
    EXPECT_EQ(dlg.GetPrize(), award);
    EXPECT_TRUE(draw.IsDialogRunning());
    EXPECT_FALSE(draw.ShowResult(nullptr, 0, 0, {})) << "never a second dialog";
    ASSERT_NE(dlg.Create(nullptr, L"", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 100, 100), nullptr);
    dlgtest::Show(dlg);  // as the modal run shows it
    EXPECT_EQ(TextOf(dlg, CDlgLottery::kNumber), L"+4101MB");
    // The click has to be given from inside the hook: ShowResult is modal and comes back only once
    // the dialog is closed.
    dlgtest::ClickForTheModalRun(dlg, CDlgLottery::kClose);
  });
  EXPECT_TRUE(draw.ShowResult(nullptr, result.wParam, result.lParam, {}));
  EXPECT_EQ(runs, 1);
  // The running mark must be cleared after the dialog closes, or the second result below would be
  // refused.
  EXPECT_FALSE(draw.IsDialogRunning());

  // A failed draw arrives as -1.
  skyapi::SignResultRecord failed;
  failed.PutU32(0, 20);
  engine->Deliver(skyapi::CLOUDMSG_SIGN_RESULT, skyapi::SignResultRecord::kSize, failed.bytes);
  ASSERT_TRUE(TakeResult(&result));
  draw.SetBeforeRun([&](CDlgLottery& dlg) {
    EXPECT_LT(dlg.GetPrize(), 0);
    dlg.Create(nullptr, L"", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 100, 100);
    dlgtest::Show(dlg);  // as the modal run shows it
    EXPECT_EQ(TextOf(dlg, CDlgLottery::kFailText), L"抱歉，抽奖失败！\r\n请稍后重试。");
    dlgtest::ClickForTheModalRun(dlg, CDlgLottery::kClose);
  });
  EXPECT_TRUE(draw.ShowResult(nullptr, result.wParam, result.lParam, {}));
}

TEST_F(LotteryDrawTest, ARequestThatCannotBeSentRestoresTheButton) {
  desk::ZErozeimpl unbound(&host);  // no engine
  std::vector<std::wstring> texts;
  CLotteryDraw draw(unbound, main.hwnd, [&](const std::wstring& t) { texts.push_back(t); });
  // The user is told the draw failed.
  std::wstring failText;
  int runs = 0;
  // Has to be set before Start: a request that cannot be sent opens the failure dialog from within
  // Start, and this hook is what closes it.
  draw.SetBeforeRun([&](CDlgLottery& dlg) {
    ++runs;
    ASSERT_NE(dlg.Create(nullptr, L"", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 100, 100), nullptr);
    dlgtest::Show(dlg);  // as the modal run shows it
    failText = TextOf(dlg, CDlgLottery::kFailText);
    dlgtest::ClickForTheModalRun(dlg, CDlgLottery::kClose);
  });
  EXPECT_FALSE(draw.Start());
  // The button first shows that a draw is under way and then gets its usual text back, since no
  // result will arrive to restore it.
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"抽奖中...", L"天天抽奖赚空间"}));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(failText, L"抱歉，抽奖失败！\r\n请稍后重试。");
  EXPECT_FALSE(draw.IsDialogRunning());
}

}  // namespace
}  // namespace extras
