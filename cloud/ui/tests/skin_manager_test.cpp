// The skin manager over packages made here: the package list, theme records and
// switching, text styles and colours with their fallbacks, images with frame counts
// by name, image sets, texts, the skin file loader, and damaged packages.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "skin_package_fixture.h"
#include "ui_test_support.h"

using skintest::SkinFolder;

namespace {

// The assertions rely on these exact numbers, so a change here means changing them too. "title"
// has a 0x prefix on its colour, an upper-case TRUE and an alpha of 255; "plain" gives neither
// size nor colour; the entry of size 99 has no key, and no test expects that size.
const char* const kDefaultTheme =
    "<theme><fonts>"
    "<font key=\"default\" fontname=\"Face\" fontsize=\"12\" fontcolor=\"102030\"/>"
    "<font key=\"title\" fontsize=\"15\" fontcolor=\"0xFF0000\" bold=\"TRUE\" alphavalue=\"255\"/>"
    "<font key=\"plain\" alphavalue=\"0\"/>"
    "<font fontsize=\"99\"/>"
    "</fonts><colors>"
    "<color key=\"default\" value=\"00FF00\" alphavalue=\"200\"/>"
    "<color key=\"panel\" value=\"0000FF\"/>"
    "</colors></theme>";

// Redefines just "title" and "panel", with values unlike the default theme's, so a result tells
// which package answered: title size 18 against 15, panel 112233 against 0000FF. It has no
// "default" style of its own.
const char* const kBlueTheme =
    "<theme><info name=\"Blue\"/><fonts><font key=\"title\" fontsize=\"18\"/></fonts>"
    "<colors><color key=\"panel\" value=\"112233\" alphavalue=\"50\"/></colors></theme>";

// googletest builds a new fixture for each test, so each gets its own folder and report list. The
// manager behind GetSkinManager() is process-wide and outlives them, which is why the tests call
// folder.Load() before they query it.
class SkinManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureUiTestApp(); }
  SkinFolder folder;
};

TEST_F(SkinManagerTest, AnEmptyFolderListsOnlyTheDefaultPackageAndFindsNothing) {
  folder.Load();
  CSkinManager* m = GetSkinManager();
  // The default package takes index 0 even though no skin_std.stg exists on disk here; its path is
  // still given, but it has no theme record.
  EXPECT_EQ(m->GetThemeCount(), 1);
  EXPECT_EQ(std::wstring(m->GetDefaultPackagePath()), (folder.dir / "skin_std.stg").wstring());
  TUIImageInfo image;
  EXPECT_FALSE(m->GetImage(L"public\\x.png", image));
  TUIFontInfo font;
  EXPECT_FALSE(m->GetFont(L"default", font));
  TUIThemeInfo info;
  EXPECT_FALSE(m->GetThemeInfo(0, info));
}

TEST_F(SkinManagerTest, ThemeXmlGivesStylesAndColoursWithDefaultsAndFallbacks) {
  folder.Package("skin_std.stg", {{L"theme.xml", kDefaultTheme}});
  folder.Load();
  CSkinManager* m = GetSkinManager();
  TUIFontInfo f;
  ASSERT_TRUE(m->GetFont(L"title", f));
  EXPECT_EQ(f.nSize, 15);
  EXPECT_EQ(f.crText, RGB(0xFF, 0, 0));
  EXPECT_TRUE(f.bBold);
  EXPECT_EQ(f.nAlpha, 254);  // 255 and 0 become 254
  ASSERT_TRUE(m->GetFont(L"plain", f));
  EXPECT_EQ(f.nAlpha, 254);
  EXPECT_EQ(f.crText, 0u);  // no fontcolor: black
  EXPECT_EQ(f.nSize, 12);
  ASSERT_TRUE(m->GetFont(L"nosuchstyle", f));  // falls back to "default"
  EXPECT_EQ(f.strFaceName, L"Face");
  EXPECT_EQ(f.crText, RGB(0x10, 0x20, 0x30));

  tagTUIColorInfo c;
  ASSERT_TRUE(m->GetColor(L"panel", c));
  EXPECT_EQ(c.crColor, RGB(0, 0, 0xFF));
  // "panel" gives no alphavalue in the default theme, and 100 is what is expected then.
  EXPECT_EQ(c.nAlpha, 100);
  ASSERT_TRUE(m->GetColor(L"missing", c));
  EXPECT_EQ(c.crColor, RGB(0, 0xFF, 0));
  EXPECT_EQ(c.nAlpha, 200);
  // f still holds the "default" style from the fallback above. RGB(0x10, 0x20, 0x30) is stored as
  // 0x00302010, with red in the low byte, so the text must come out red first, as in the theme
  // file.
  EXPECT_EQ(CSkinManager::ColorToHex(f), L"102030");
}

TEST_F(SkinManagerTest, ThemePackagesWinOverTheDefaultAndFallBackToIt) {
  // The pictures differ only in colour, so one pixel shows which package an image came from.
  const std::string red = folder.Png(8, 4, 0xFFFF0000), blue = folder.Png(8, 4, 0xFF0000FF);
  folder.Package("skin_std.stg", {{L"theme.xml", kDefaultTheme},
                                  {L"thumbnail.png", red},
                                  {L"public\\btn_ok.png", red},
                                  {L"public\\only_default.png", red}});
  folder.Package("blue.stg", {{L"theme.xml", kBlueTheme}, {L"thumbnail.png", blue}, {L"public\\btn_ok.png", blue}});
  folder.Package("CAPS.STG", {{L"theme.xml", kBlueTheme}});
  folder.Package("nopreview.stg", {{L"theme.xml", kBlueTheme}});
  folder.Load();
  CSkinManager* m = GetSkinManager();
  ASSERT_EQ(m->GetThemeCount(), 3);  // the default, blue, nopreview; "CAPS.STG" is not ".stg"
  TUIThemeInfo info;
  // Relies on the list order: 0 is the default, 1 is blue.stg, 2 is nopreview.stg.
  ASSERT_TRUE(m->GetThemeInfo(1, info));
  EXPECT_EQ(info.strName, L"Blue");
  ASSERT_NE(info.preview.pImage, nullptr);
  EXPECT_FALSE(m->GetThemeInfo(2, info));  // listed, but no preview: no record

  // Uses EXPECT_TRUE because the ASSERT macros return without a value and cannot stand in a lambda
  // that returns one. The cast relies on the manager handing out bitmaps.
  auto pixel = [&](LPCWSTR path) {
    TUIImageInfo image;
    EXPECT_TRUE(m->GetImage(path, image)) << path;
    Gdiplus::Color c;
    static_cast<Gdiplus::Bitmap*>(image.pImage)->GetPixel(1, 1, &c);
    return c.GetValue();
  };
  EXPECT_EQ(pixel(L"public\\btn_ok.png"), 0xFFFF0000u);
  m->SelectTheme(1);
  EXPECT_EQ(pixel(L"PUBLIC\\BTN_OK.PNG"), 0xFF0000FFu);        // names compare without case
  EXPECT_EQ(pixel(L"public\\only_default.png"), 0xFFFF0000u);  // missing in the theme
  TUIFontInfo f;
  ASSERT_TRUE(m->GetFont(L"title", f));
  EXPECT_EQ(f.nSize, 18);
  tagTUIColorInfo c;
  ASSERT_TRUE(m->GetColor(L"panel", c));
  EXPECT_EQ(c.crColor, RGB(0x11, 0x22, 0x33));
  EXPECT_EQ(std::wstring(m->GetCurrentPackagePath()), (folder.dir / "blue.stg").wstring());

  m->SelectTheme(7);  // beyond the list: the default package in both passes
  ASSERT_TRUE(m->GetFont(L"title", f));
  EXPECT_EQ(f.nSize, 15);
  EXPECT_EQ(std::wstring(m->GetCurrentPackagePath()), std::wstring(m->GetDefaultPackagePath()));
}

TEST_F(SkinManagerTest, FrameCountsFollowTheStreamName) {
  const struct {
    const wchar_t* name;
    int frames;
  } cases[] = {{L"btn_icon.png", 4},  {L"app_icon.png", 1},     {L"dlg_bg.png", 1},     {L"edit_box.png", 3},
               {L"MY_COMBO.png", 4},  {L"checkbox.png", 8},     {L"radiobox.png", 8},   {L"arrow.png", 1}};
  std::map<std::wstring, std::string> streams;
  const std::string png = folder.Png(4, 4, 0xFF808080);
  // All streams share the same bytes, so any difference in frame count can come only from the
  // name.
  for (const auto& c : cases) streams[std::wstring(L"img\\") + c.name] = png;
  folder.Package("skin_std.stg", streams);
  folder.Load();
  for (const auto& c : cases) {
    TUIImageInfo image;
    ASSERT_TRUE(GetSkinManager()->GetImage((std::wstring(L"img\\") + c.name).c_str(), image)) << c.name;
    EXPECT_EQ(image.nFrameCount, c.frames) << c.name;
    EXPECT_EQ(image.nFramesPerRow, 4);
    // The source rectangle spans the whole 4-pixel picture, not one frame: with btn_icon.png's 4
    // frames in a row, a single frame would be 1 pixel wide.
    EXPECT_EQ(image.rcSource.right, 4);
    EXPECT_EQ(image.pImage->GetPixelFormat(), Gdiplus::PixelFormat32bppPARGB);
  }
}

TEST_F(SkinManagerTest, ImageSetsTakeOneCharacterPngStreams) {
  std::map<std::wstring, std::string> streams;
  const std::string png = folder.Png(6, 9, 0xFF000000);
  for (wchar_t d = L'0'; d <= L'9'; ++d) streams[std::wstring(L"image_text\\filesize_gold\\") + d + L".png"] = png;
  // Neither this stream nor the next may count: one has another extension, the other a
  // two-character name. If either did, the size would exceed 10 and the request for 11 below would
  // succeed.
  streams[L"image_text\\filesize_gold\\x.bmp"] = png;
  streams[L"image_text\\filesize_gold\\ab.png"] = png;
  folder.Package("skin_std.stg", streams);
  folder.Load();
  std::map<wchar_t, TUIImageInfo> images;
  EXPECT_TRUE(GetSkinManager()->GetImageList(L"image_text\\filesize_gold", images, 10));
  EXPECT_EQ(images.size(), 10u);
  EXPECT_EQ(images[L'7'].rcSource.bottom, 9);
  // Asking for more images than exist fails, yet the map keeps the ten that were found.
  EXPECT_FALSE(GetSkinManager()->GetImageList(L"image_text\\filesize_gold", images, 11));
  EXPECT_EQ(images.size(), 10u);
  // Even a required count of 0 fails for a folder that does not exist, and the ten entries left
  // from the call before are cleared.
  EXPECT_FALSE(GetSkinManager()->GetImageList(L"image_text\\nothing", images, 0));
  EXPECT_TRUE(images.empty());
}

TEST_F(SkinManagerTest, SkinFilesAndTextsAreReadByPath) {
  folder.Package("skin_std.stg", {{L"public\\skin_a.xml", "<dialoglayout/>"}});
  folder.Language(L"[text]\r\nhello=\x4F60\x597D\r\n");
  folder.Load();
  std::vector<char> bytes;
  ASSERT_TRUE(GetSkinLoader()->LoadFile(L"public\\skin_a.xml", bytes));
  // Building the string from a bare pointer reads up to the first zero byte, so it depends on the
  // terminator checked on the next line.
  EXPECT_EQ(std::string(bytes.data()), "<dialoglayout/>");
  EXPECT_EQ(bytes.back(), '\0');
  EXPECT_FALSE(GetSkinLoader()->LoadFile(L"public\\", bytes));  // "public" is a storage, not a stream
  EXPECT_FALSE(GetSkinLoader()->LoadFile(L"", bytes));
  EXPECT_FALSE(GetSkinLoader()->LoadFile(L"public\\\\skin_a.xml", bytes));  // an empty part names nothing
  CStdString text;
  EXPECT_TRUE(GetSkinManager()->GetText(L"hello", text));
  EXPECT_EQ(text, L"\x4F60\x597D");
  EXPECT_FALSE(GetSkinManager()->GetText(L"missing", text));
  // text held the greeting from the lookup before, so this shows that a failed lookup empties it.
  EXPECT_TRUE(text.IsEmpty());
}

TEST_F(SkinManagerTest, DamagedPackagesAndImagesFailQuietlyAndAreReported) {
  {
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // Load() reads them.
    std::ofstream(folder.dir / "skin_std.stg") << "not a compound file at all";
  }
  folder.Package("broken.stg", {{L"theme.xml", "<theme><fonts>"}, {L"thumbnail.png", "not a png"}});
  folder.Load();
  CSkinManager* m = GetSkinManager();
  // broken.stg is still listed, although neither its theme nor its preview can be read.
  EXPECT_EQ(m->GetThemeCount(), 2);
  TUIImageInfo image;
  EXPECT_FALSE(m->GetImage(L"thumbnail.png", image));
  TUIFontInfo f;
  EXPECT_FALSE(m->GetFont(L"default", f));
  std::vector<char> bytes;
  EXPECT_FALSE(GetSkinLoader()->LoadFile(L"theme.xml", bytes));

  // Replaces the damaged default package under the same name; the second Load() is what makes the
  // manager see it.
  folder.Package("skin_std.stg", {{L"theme.xml", kDefaultTheme}, {L"bad.png", "PNG but not really"}});
  folder.Load();
  EXPECT_FALSE(m->GetImage(L"bad.png", image));
  EXPECT_TRUE(folder.Reported(L"bad.png"));
  m->SelectTheme(1);  // the broken theme leaves the default's styles in force
  ASSERT_TRUE(m->GetFont(L"title", f));
  EXPECT_EQ(f.nSize, 15);
  // Reports pile up from the fixture's start and are not cleared between loads, so the matching
  // one may stem from either Load().
  EXPECT_TRUE(folder.Reported(L"does not parse"));
}

}  // namespace

// LoadSkin took the path lock and then the data lock, GetImage the data lock and then
// the path lock: two threads using both deadlocked within a few hundred rounds. Each
// thread runs a bounded number of rounds; a deadlock shows as a time-out.
TEST_F(SkinManagerTest, LoadingTheSkinWhileAnotherThreadReadsImagesCannotDeadlock) {
  const std::string red = folder.Png(8, 4, 0xFFFF0000);
  folder.Package("skin_std.stg", {{L"theme.xml", kDefaultTheme}, {L"thumbnail.png", red},
                                  {L"public\\btn_ok.png", red}});
  folder.Package("blue.stg", {{L"theme.xml", kBlueTheme}, {L"public\\btn_ok.png", red}});
  // Shared with the threads by value: when they are stuck they outlive this test, and
  // the manager is then left to them (leaked) rather than freed under their locks.
  struct Shared {
    // A manager of its own, not the process-wide one, so threads that hang cannot block the tests
    // that follow.
    CSkinManager manager;
    std::wstring folder;
    // Each thread fulfils one promise as its last step. The test can then wait with a time limit,
    // which std::thread::join does not offer.
    std::promise<void> loaded, read;
  };
  auto shared = std::make_shared<Shared>();
  shared->folder = folder.dir.wstring();
  // Loaded once before the threads start, so the reader has packages to read from its first round.
  shared->manager.LoadSkin(shared->folder.c_str(), L"");
  std::future<void> loadedDone = shared->loaded.get_future(), readDone = shared->read.get_future();
  constexpr int kRounds = 400;
  std::thread loader([shared] {
    for (int i = 0; i < kRounds; ++i) {
      shared->manager.LoadSkin(shared->folder.c_str(), L"");
      // Alternates between the default package and blue.stg; the last round, i = 399, leaves theme
      // 1 selected.
      shared->manager.SelectTheme(i % 2);
    }
    shared->loaded.set_value();
  });
  std::thread reader([shared] {
    for (int i = 0; i < kRounds * 4; ++i) {
      TUIImageInfo image;
      shared->manager.GetImage(L"public\\btn_ok.png", image);
      TUIFontInfo font;
      shared->manager.GetFont(L"title", font);
    }
    shared->read.set_value();
  });
  // Both waits share one deadline, so together they take at most 30 seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  if (loadedDone.wait_until(deadline) != std::future_status::ready ||
      readDone.wait_until(deadline) != std::future_status::ready) {
    // Destroying a std::thread that is still joinable ends the process, so both must be detached
    // before FAIL() returns from the test.
    loader.detach();
    reader.detach();
    new std::shared_ptr<Shared>(shared);  // never freed: the stuck threads hold its locks
    FAIL() << "LoadSkin and GetImage deadlocked";
  }
  loader.join();
  reader.join();
  TUIImageInfo image;
  // Both packages hold this image, so it must be found whichever theme the loader left selected.
  EXPECT_TRUE(shared->manager.GetImage(L"public\\btn_ok.png", image));
}
