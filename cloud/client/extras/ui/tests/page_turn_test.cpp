// The guide's page turn: where each frame puts the curl (corner frames, growth, travel,
// the end), what a drawn frame shows, and the window that plays the frames on its timer,
// skips frames when drawing falls behind and ends a running animation on a second start.
#include "extras/page_turn.h"

#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <cstring>
#include <thread>

#include "duplicate_fakes.h"
#include "win/window.h"
#include "win/testing/wait.h"
#include "win/testing/pictures.h"

namespace extras {
namespace {

TurnPictureSizes Sizes() {
  TurnPictureSizes s;
  for (int n = 2; n <= 10; ++n) s.corner[n] = Gdiplus::Size(83 * (n - 1) / 9, 84 * (n - 1) / 9);
  s.max = Gdiplus::Size(85, 400);
  return s;
}

std::vector<TurnFrameLayout> AllFrames(int w, int h) {
  std::vector<TurnFrameLayout> out;
  for (int i = 0; i < 100; ++i) {
    TurnFrameLayout f = ComputeTurnFrame(i, w, h, Sizes());
    if (!f.valid) break;
    out.push_back(f);
  }
  return out;
}

TEST(PageTurnLayoutTest, CornerFramesThenGrowthThenTravelByATwentiethOfTheWidth) {
  const std::vector<TurnFrameLayout> frames = AllFrames(600, 400);
  ASSERT_GT(frames.size(), 9u);
  for (int i = 0; i < 9; ++i) {
    EXPECT_TRUE(frames[i].corner) << i;
    EXPECT_EQ(frames[i].picture, i + 2) << i;
    EXPECT_EQ(frames[i].curl.X + frames[i].curl.Width, 600) << "top-right corner";
  }
  // Growth keeps the curl at the right edge, a tenth taller each frame, until it is as tall
  // as the window; then it travels 30 px a frame.
  size_t travel = 9;
  while (travel < frames.size() && frames[travel].x == 600) {
    if (travel > 9) EXPECT_EQ(frames[travel].curl.Height, static_cast<int>(frames[travel - 1].curl.Height * 1.1)) << travel;
    ++travel;
  }
  ASSERT_LT(travel + 1, frames.size());
  EXPECT_GE(frames[travel - 1].curl.Height, 400);
  for (size_t i = travel; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].x, 600 - 30 * static_cast<int>(i - travel + 1)) << i;
    EXPECT_TRUE(frames[i].useMax);
  }
  EXPECT_LT(frames.back().x - 30, 0) << "the next position has left the page";
}

TEST(PageTurnLayoutTest, ACurlTallerThanTheWindowDoesNotGrowAndTravelsFromFrame10) {
  const TurnFrameLayout nine = ComputeTurnFrame(9, 600, 60, Sizes());
  ASSERT_TRUE(nine.valid);
  EXPECT_EQ(nine.x, 600);
  EXPECT_EQ(nine.curl.Height, 84);
  EXPECT_FALSE(nine.useMax);
  // Taller than the window: the clip runs down the window's height.
  const TurnFrameLayout ten = ComputeTurnFrame(10, 600, 60, Sizes());
  ASSERT_TRUE(ten.valid);
  EXPECT_EQ(ten.x, 570);
  EXPECT_TRUE(ten.useMax);
  ASSERT_EQ(ten.clip.size(), 4u);
  EXPECT_FLOAT_EQ(ten.clip[2].Y, 60);
  // No pictures: no frame.
  EXPECT_FALSE(ComputeTurnFrame(0, 600, 400, TurnPictureSizes{}).valid);
}

// Solid pictures of one colour each.
std::unique_ptr<Gdiplus::Bitmap> Solid(int w, int h, Gdiplus::Color color) {
  auto b = std::make_unique<Gdiplus::Bitmap>(w, h, Gdiplus::PixelFormat32bppPARGB);
  Gdiplus::Graphics g(b.get());
  g.Clear(color);
  return b;
}

TEST(PageTurnRenderTest, TheGuidePageShowsInTheTurnedCornerOnly) {
  duptest::UseDefaultSkin();
  auto turning = Solid(300, 200, Gdiplus::Color(255, 200, 0, 0));
  auto beneath = Solid(300, 200, Gdiplus::Color(255, 0, 0, 200));
  TurnPictures pictures = TurnPictures::FromSkin();
  ASSERT_NE(pictures.corner[10], nullptr) << "the skin has the curl pictures";
  ASSERT_NE(pictures.max, nullptr);
  auto frame = RenderTurnFrame(8, 300, 200, turning.get(), beneath.get(), pictures);
  ASSERT_NE(frame, nullptr);
  Gdiplus::Color c;
  frame->GetPixel(298, 1, &c);  // inside the uncovered corner, above the flap
  EXPECT_EQ(c.GetB(), 200);
  EXPECT_EQ(c.GetR(), 0);
  frame->GetPixel(10, 190, &c);  // the page still lying
  EXPECT_EQ(c.GetR(), 200);
  EXPECT_EQ(c.GetB(), 0);
  EXPECT_EQ(RenderTurnFrame(8, 300, 200, nullptr, beneath.get(), pictures), nullptr) << "no turning page";
}

class PageTurnWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    duptest::UseDefaultSkin();
    dlg = std::make_unique<CDlgAnimation>(nullptr);
    ASSERT_NE(dlg->CreateOver(nullptr, RECT{0, 0, 900, 600}), nullptr);
    ShowWindow(dlg->GetHWND(), SW_SHOWNA);
    dlg->SetPages(Solid(900, 600, Gdiplus::Color(255, 220, 230, 240)), Solid(900, 600, Gdiplus::Color(255, 40, 120, 210)));
  }
  std::unique_ptr<CDlgAnimation> dlg;
};

TEST_F(PageTurnWindowTest, TheFramesPlayAndTheWindowHidesAndLetsGoOfThePages) {
  const size_t total = AllFrames(900, 600).size();
  dlg->Start();
  ASSERT_TRUE(win::testing::PumpUntil([&] { return !IsWindowVisible(dlg->GetHWND()); }, std::chrono::seconds(10), Pump))
      << "shown " << dlg->FramesShown() << " display " << dlg->DisplayIndex() << " rendering " << dlg->IsRendering()
      << " buffered " << dlg->BufferedFrames();
  EXPECT_FALSE(dlg->HasPages());
  EXPECT_FALSE(dlg->IsRendering());
  EXPECT_EQ(dlg->BufferedFrames(), 0u);
  // Every frame was shown or, when drawing lagged (a loaded machine), skipped at the pace.
  EXPECT_GT(dlg->DisplayIndex(), 0);
  EXPECT_LE(static_cast<size_t>(dlg->FramesShown()), total);
}

TEST_F(PageTurnWindowTest, DrawingBehindTheDisplaySkipsFramesAndStillEnds) {
  const size_t total = AllFrames(900, 600).size();
  dlg->SetRenderDelayForTest(40);  // each frame takes longer than the 15 ms timer
  dlg->Start();
  ASSERT_TRUE(win::testing::PumpUntil([&] { return !IsWindowVisible(dlg->GetHWND()); }, std::chrono::seconds(20), Pump));
  EXPECT_LT(static_cast<size_t>(dlg->FramesShown()), total);
  EXPECT_FALSE(dlg->HasPages());
}

TEST_F(PageTurnWindowTest, ASecondStartWhileDrawingEndsTheAnimation) {
  dlg->SetRenderDelayForTest(30);
  dlg->Start();
  ASSERT_TRUE(dlg->IsRendering());
  dlg->Start();  // ends it: no new animation
  ASSERT_TRUE(win::testing::PumpUntil([&] { return !IsWindowVisible(dlg->GetHWND()); }, std::chrono::seconds(10), Pump));
  EXPECT_FALSE(dlg->IsRendering());
  EXPECT_LT(dlg->FramesShown(), 10);
}

// EXTRAS_TEST_SHOTS names a folder for a middle frame's picture.
PICTURE(PageTurnPicture, PictureWhenAsked) {
  const char* folder = std::getenv("EXTRAS_TEST_SHOTS");
  if (folder == nullptr) GTEST_SKIP() << "EXTRAS_TEST_SHOTS names no folder";
  duptest::UseDefaultSkin();
  auto turning = Solid(900, 600, Gdiplus::Color(255, 236, 240, 245));
  auto beneath = Solid(900, 600, Gdiplus::Color(255, 47, 128, 209));
  auto frame = RenderTurnFrame(18, 900, 600, turning.get(), beneath.get(), TurnPictures::FromSkin());
  ASSERT_NE(frame, nullptr);
  QImage image(900, 600, QImage::Format_ARGB32_Premultiplied);
  Gdiplus::Rect all(0, 0, 900, 600);
  Gdiplus::BitmapData data{};
  ASSERT_EQ(frame->LockBits(&all, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat32bppPARGB, &data), Gdiplus::Ok);
  for (int y = 0; y < 600; ++y)
    std::memcpy(image.scanLine(y), static_cast<const uint8_t*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride, 900 * 4);
  frame->UnlockBits(&data);
  ASSERT_TRUE(image.save(QString::fromUtf8((std::string(folder) + "/page_turn_18.png").c_str()), "PNG"));
}

}  // namespace
}  // namespace extras
