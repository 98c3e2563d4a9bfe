// GIF pictures: the first frame decoded for thumbnails, and the thumbnails made of them.
#include <gtest/gtest.h>

#include <random>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"
#include <opencv2/imgcodecs.hpp>
#pragma GCC diagnostic pop

#include "front/gif_picture.h"
#include "front/thumbs.h"
#include "front_support.h"
#include "gif_writer.h"

using namespace skyapi;
using skyapi::testing::Filled;
using skyapi::testing::GifFrame;
using skyapi::testing::MakeGif;
using skyapi::testing::TempTree;

namespace {

using Rgb = std::array<uint8_t, 3>;
const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kBlack{0, 0, 0};

// The colour (r, g, b) of a decoded pixel, and its alpha.
std::array<int, 4> At(const GifPicture& p, int x, int y) {
  const uint8_t* px = &p.bgra[(static_cast<size_t>(y) * p.width + x) * 4];
  return {px[2], px[1], px[0], px[3]};
}

std::vector<uint8_t> Noise(size_t n, int colours, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> v(n);
  // Runs of a colour now and then, so that the table holds long strings as well as short ones.
  for (size_t i = 0; i < n; ++i) v[i] = (i % 97 < 40 && i > 0) ? v[i - 1] : static_cast<uint8_t>(random() % colours);
  return v;
}

}  // namespace

TEST(GifPicture, FramesAreLaidOnTheScreenInTheirColours) {
  // An animation: the first frame is red over the left half with a transparent hole, the
  // second (never shown in a thumbnail) green over everything.
  GifFrame first = Filled(0, 0, 4, 3, 0);
  first.indices[1 * 4 + 1] = 3;
  first.transparent = 3;
  const std::string gif = MakeGif(8, 3, {kRed, kGreen, kBlue, kBlack}, {first, Filled(0, 0, 8, 3, 1)});
  GifPicture p;
  ASSERT_TRUE(DecodeGifFirstFrame(gif, p));
  ASSERT_EQ(std::make_pair(p.width, p.height), std::make_pair(8, 3));
  EXPECT_EQ(At(p, 0, 0), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(At(p, 1, 1)[3], 0);  // the transparent index
  EXPECT_EQ(At(p, 5, 2)[3], 0);  // outside the first frame
  EXPECT_EQ(At(p, 3, 2), (std::array<int, 4>{255, 0, 0, 255}));

  // A frame at an offset with a colour table of its own, rows stored interlaced.
  GifFrame inner = Filled(2, 1, 3, 10, 0);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 3; ++x) inner.indices[y * 3 + x] = static_cast<uint8_t>(y % 2);
  inner.interlaced = true;
  inner.localPalette = {kBlue, kGreen};
  ASSERT_TRUE(DecodeGifFirstFrame(MakeGif(6, 12, {kRed, kBlack}, {inner}), p));
  for (int y = 0; y < 10; ++y)
    EXPECT_EQ(At(p, 3, 1 + y), (y % 2 ? std::array<int, 4>{0, 255, 0, 255} : std::array<int, 4>{0, 0, 255, 255}))
        << "row " << y;
  EXPECT_EQ(At(p, 0, 0)[3], 0);
  EXPECT_EQ(At(p, 5, 11)[3], 0);
}

TEST(GifPicture, LargePicturesComeBackIndexForIndex) {
  // Enough pixels that the code table fills several times, in two palette sizes.
  for (const int colours : {4, 256}) {
    const int w = 301, h = 157;
    std::vector<Rgb> palette(colours);
    for (int i = 0; i < colours; ++i) palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7};
    GifFrame f = Filled(0, 0, w, h, 0);
    f.indices = Noise(static_cast<size_t>(w) * h, colours, 11u + colours);
    GifPicture p;
    ASSERT_TRUE(DecodeGifFirstFrame(MakeGif(w, h, palette, {f}), p)) << colours << " colours";
    size_t wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const Rgb& want = palette[f.indices[static_cast<size_t>(y) * w + x]];
        wrong += At(p, x, y) != std::array<int, 4>{want[0], want[1], want[2], 255};
      }
    EXPECT_EQ(wrong, 0u) << colours << " colours";
  }
}

TEST(GifPicture, BrokenFilesAreRefused) {
  GifFrame f = Filled(0, 0, 20, 20, 1);
  f.indices = Noise(400, 4, 3);
  const std::string good = MakeGif(20, 20, {kRed, kGreen, kBlue, kBlack}, {f});
  GifPicture p;
  ASSERT_TRUE(DecodeGifFirstFrame(good, p));
  const size_t data = good.size() - 20;  // inside the frame's data
  std::string badCode = good;
  // The frame's first code after the clear code stands for an entry that does not exist yet.
  const size_t firstData = good.find(',') + 10 + 2;  // descriptor, code size byte, block length
  badCode[firstData] = static_cast<char>(0x7C);      // clear (4), then 7
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"not a GIF", "GIF90a" + good.substr(6)},
      {"cut in the header", good.substr(0, 9)},
      {"cut in the colour table", good.substr(0, 15)},
      {"cut in the frame's data", good.substr(0, data)},
      {"no frame before the end", good.substr(0, 13 + 12) + ";"},
      {"a code the table does not hold", badCode},
      {"a frame of no size", MakeGif(4, 4, {kRed, kGreen}, {Filled(0, 0, 0, 0, 0)})},
      {"a screen too large", MakeGif(65535, 65535, {kRed, kGreen}, {Filled(0, 0, 1, 1, 0)})},
  };
  for (const Case& c : cases) EXPECT_FALSE(DecodeGifFirstFrame(c.bytes, p)) << c.what;
}

TEST(GifPicture, ThumbnailsShowTheFirstFrameOnWhite) {
  TempTree tree;
  // 116 x 58: the left half red, the right half transparent; a second frame would be blue.
  GifFrame first = Filled(0, 0, 116, 58, 0);
  for (int y = 0; y < 58; ++y)
    for (int x = 58; x < 116; ++x) first.indices[y * 116 + x] = 2;
  first.transparent = 2;
  const std::wstring source =
      tree.Write("anim.gif", MakeGif(116, 58, {kRed, kBlue, kGreen, kBlack}, {first, Filled(0, 0, 116, 58, 1)}));
  ASSERT_TRUE(CreateThumbnailJpeg(source, tree.Path("t.jpg"), 58, 58));
  const std::string jpeg = tree.Read("t.jpg");
  const cv::Mat thumb = cv::imdecode(std::vector<uchar>(jpeg.begin(), jpeg.end()), cv::IMREAD_COLOR);
  ASSERT_EQ(std::make_pair(thumb.cols, thumb.rows), std::make_pair(58, 29));
  const cv::Vec3b left = thumb.at<cv::Vec3b>(14, 10), right = thumb.at<cv::Vec3b>(14, 48);
  EXPECT_LT(left[0], 40);  // blue channel: red, not the second frame's blue
  EXPECT_GT(left[2], 215);
  EXPECT_GT(right[0], 215);  // white where the frame is transparent
  EXPECT_GT(right[1], 215);
  EXPECT_GT(right[2], 215);

  EXPECT_FALSE(CreateThumbnailJpeg(tree.Write("broken.gif", MakeGif(8, 8, {kRed, kBlue}, {Filled(0, 0, 8, 8, 0)}).substr(0, 30)),
                                   tree.Path("u.jpg"), 58, 58));
}
