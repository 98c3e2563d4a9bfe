// The resource tile: its fixed box centred on whatever rectangle it is given, its height,
// and what a resource record puts on it (a picture that does not load leaves none).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "binding_support.h"
#include "dialogs_test_support.h"
#include "skin_package_fixture.h"
#include "skydesk/res_button.h"
#include "win/text.h"

namespace desk {
namespace {

TEST(ResourceTile, TheBoxIsCentredOnTheGivenRectangleAndAlwaysOneHundredFortyFiveHigh) {
  dlgtest::UseDefaultSkin();
  struct Case {
    RECT given, placed;
  } cases[] = {
      {{0, 0, 200, 300}, {62, 75, 138, 220}},
      {{10, 10, 86, 155}, {10, 7, 86, 152}},  // the exact box: the top is centre - 75
      {{100, 100, 100, 100}, {62, 25, 138, 170}},
  };
  for (const Case& c : cases) {
    CResButton tile;
    tile.SetPos(c.given);
    const RECT got = tile.GetPos();
    EXPECT_EQ(got.left, c.placed.left);
    EXPECT_EQ(got.top, c.placed.top);
    EXPECT_EQ(got.right, c.placed.right);
    EXPECT_EQ(got.bottom, c.placed.bottom);
  }
  CResButton tile;
  EXPECT_EQ(tile.EstimateSize(SIZE{500, 500}).cy, 145);
  EXPECT_EQ(tile.EstimateSize(SIZE{0, 0}).cy, 145);
}

TEST(ResourceTile, ARecordGivesPictureCaptionTooltipAndTheirRectangles) {
  dlgtest::UseDefaultSkin();
  testing::TempFolder temp;
  const std::wstring picture = temp.Path("res.png");
  std::ofstream(win::WideToUtf8(picture), std::ios::binary)
      << skintest::PngBytes(72, 100, 0xFF808080, std::filesystem::path(win::WideToUtf8(temp.Path(""))));

  CResButton tile;
  tile.SetResource(ResButtonRecord{L"电影合集", L"一周热门电影", picture});
  EXPECT_TRUE(tile.HasPicture());
  ASSERT_NE(tile.GetIcon().pImage, nullptr);
  EXPECT_EQ(tile.GetIcon().pImage->GetWidth(), 72u);
  EXPECT_EQ(tile.GetText(), CStdString(L"电影合集"));
  EXPECT_EQ(tile.GetToolTip(), CStdString(L"一周热门电影"));
  EXPECT_EQ(tile.GetTextStyle() & 0x8001u, 0x8001u) << "centred, end ellipsis";
  const RECT icon = tile.GetIconRect(), text = tile.GetTextRect();
  EXPECT_EQ(icon.left, 1);
  EXPECT_EQ(icon.top, 2);
  EXPECT_EQ(icon.right, 73);
  EXPECT_EQ(icon.bottom, 102);
  EXPECT_EQ(text.left, 2);
  EXPECT_EQ(text.top, 105);
  EXPECT_EQ(text.right, 72);
  EXPECT_EQ(text.bottom, 140);

  // Another record without a loadable picture: the old picture goes, the caption comes.
  tile.SetResource(ResButtonRecord{L"音乐", L"", temp.Path("missing.png")});
  EXPECT_FALSE(tile.HasPicture());
  EXPECT_EQ(tile.GetIcon().pImage, nullptr);
  EXPECT_EQ(tile.GetText(), CStdString(L"音乐"));
}

}  // namespace
}  // namespace desk
