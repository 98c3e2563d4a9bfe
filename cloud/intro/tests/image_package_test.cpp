// The image package's path mapping, its folder fallback and the lazy skinned bitmap.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "intro/image_package.h"
#include "intro_fixture.h"
#include "win/storage.h"
#include "win/window.h"

namespace intro {
namespace {

using ImagePackage = test::IntroFolder;

std::string PngBytes() {
  std::ifstream in(std::getenv("SUITE_BINARY_DIR") + std::string("/cloud/intro/art/skin/bg_shadow.png"), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A package with skin/pic.png, skin/bad.png (not a picture) and software/deep/x.png.
void MakePackage(const std::wstring& path, const std::string& png) {
  win::StgPtr<IStorage> root, skin, software, deep;
  ASSERT_EQ(StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, root.put()), S_OK);
  root->CreateStorage(L"skin", STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, skin.put());
  root->CreateStorage(L"software", STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, software.put());
  software->CreateStorage(L"deep", STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, deep.put());
  auto add = [](IStorage* s, const wchar_t* name, const std::string& bytes) {
    win::StgPtr<IStream> stream;
    s->CreateStream(name, STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, stream.put());
    ULONG written = 0;
    stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  };
  add(skin.get(), L"pic.png", png);
  add(skin.get(), L"bad.png", "not a picture");
  add(deep.get(), L"x.png", png);
  skin.reset();
  software.reset();
  deep.reset();
  ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
}

TEST_F(ImagePackage, PathsBelowThePackageFolderNameStoragesAndStreams) {
  win::EnsureGui();
  const std::string png = PngBytes();
  ASSERT_FALSE(png.empty());
  MakePackage(Path("skyintro.ui"), png);
  std::filesystem::create_directories(dir_ / "Skin");
  test::WriteBytes(dir_ / "Skin" / "only_in_folder.png", png);
  struct Case {
    std::wstring image;
    bool found;
  } cases[] = {
      {SkinPicture(L"pic.png"), true},  // "Skin" finds the storage "skin"
      {SoftwarePicture(L"deep/x.png"), true},
      {SkinPicture(L"only_in_folder.png"), false},  // the folder serves only without a package
      {SkinPicture(L"bad.png"), false},
      {ProgramFolder() + L"/Skin//pic.png", false},
      {L"/elsewhere/Skin/pic.png", false},
      {SkinPicture(L"missing.png"), false},
      {ProgramFolder() + L"/", false},
  };
  for (const auto& c : cases) {
    std::unique_ptr<Gdiplus::Bitmap> b(LoadImagePackage(ImagePackagePath(), c.image));
    EXPECT_EQ(b != nullptr, c.found) << win::WideToUtf8(c.image);
    if (b) {
      EXPECT_EQ(b->GetWidth(), 27u);
      EXPECT_EQ(b->GetPixelFormat(), Gdiplus::PixelFormat32bppPARGB);
    }
  }
}

TEST_F(ImagePackage, WithoutAPackageAbsoluteFilesAreLoaded) {
  win::EnsureGui();
  std::filesystem::create_directories(dir_ / "Skin");
  test::WriteBytes(dir_ / "Skin" / "pic.png", PngBytes());
  std::unique_ptr<Gdiplus::Bitmap> b(LoadImagePackage(ImagePackagePath(), SkinPicture(L"pic.png")));
  EXPECT_NE(b, nullptr);
  std::unique_ptr<Gdiplus::Bitmap> none(LoadImagePackage(ImagePackagePath(), SkinPicture(L"nothing.png")));
  EXPECT_EQ(none, nullptr);
  // A damaged package.
  test::WriteBytes(dir_ / "skyintro.ui", "damaged");
  std::unique_ptr<Gdiplus::Bitmap> damaged(LoadImagePackage(ImagePackagePath(), SkinPicture(L"pic.png")));
  EXPECT_EQ(damaged, nullptr);
}

TEST_F(ImagePackage, AMissingPictureDrawsNothingAndIsDecodedOnce) {
  win::EnsureGui();
  MakePackage(Path("skyintro.ui"), PngBytes());
  CMyBitmap missing;
  missing.Load(SkinPicture(L"missing.png"), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(missing.IsValid());
    EXPECT_EQ(missing.GetWidth(), 0);
    EXPECT_EQ(missing.GetFrameWidth(), 0);
  }
  EXPECT_EQ(missing.DecodeCount(), 1);
  CMyBitmap* made = nullptr;
  EXPECT_EQ(CMyBitmap::CreateMyBitmap(&made, SkinPicture(L"pic.png"), 3), 0);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->DecodeCount(), 0);  // nothing read before first use
  EXPECT_EQ(made->GetWidth(), 27);
  EXPECT_EQ(made->GetFrameWidth(), 9);
  EXPECT_EQ(made->GetHeight(), 27);
  made->GetBitmap();
  EXPECT_EQ(made->DecodeCount(), 1);
  delete made;
}

}  // namespace
}  // namespace intro

namespace intro {
namespace {

using setup::NineGridPiece;
using setup::NineGridPieces;

TEST(NineGrid, DefaultEdgesAreAThirdOfTheFrameOrTheRectangle) {
  // A 30 x 60 frame into 300 x 30: left/right min(10, 100) = 10, top/bottom min(20, 10) = 10.
  const auto pieces = NineGridPieces(30, 60, RECT{0, 0, 300, 30}, 0, 0, 0, 0);
  ASSERT_EQ(pieces.size(), 9u);
  const NineGridPiece& topLeft = pieces[0];
  EXPECT_EQ(topLeft.dst[2], 10);
  EXPECT_EQ(topLeft.dst[3], 10);
  const NineGridPiece& centre = pieces[8];
  EXPECT_EQ(centre.dst[0], 10);
  EXPECT_EQ(centre.dst[2], 280);
  EXPECT_EQ(centre.src[2], 10);  // 30 - 10 - 10
  EXPECT_EQ(centre.src[3], 40);  // 60 - 10 - 10
}

TEST(NineGrid, ANarrowRectangleSplitsItsWidthBetweenTheEdges) {
  // Edges 70 / 50 of a 120 x 150 picture into 61 x 40: the middle column and row vanish.
  const auto pieces = NineGridPieces(120, 150, RECT{10, 20, 71, 60}, 70, 70, 50, 50);
  ASSERT_EQ(pieces.size(), 4u);  // only the corners are left
  EXPECT_EQ(pieces[0].dst[2] + pieces[1].dst[2], 61);
  EXPECT_EQ(pieces[0].dst[2], 31);  // 50 - (100 - 61) / 2
  EXPECT_EQ(pieces[0].dst[3] + pieces[2].dst[3], 40);
  EXPECT_EQ(pieces[1].dst[0], 71 - pieces[1].dst[2]);
  EXPECT_EQ(pieces[3].src[0], 120 - pieces[3].dst[2]);
}

TEST(NineGrid, AFrameWithoutAMiddleStretchesNothingIntoTheMiddle) {
  // Edges of 50 on a 100-wide frame leave no source middle column: the three middle
  // pieces are dropped rather than drawn from the whole bitmap.
  const auto pieces = NineGridPieces(100, 90, RECT{0, 0, 300, 90}, 0, 0, 50, 50);
  ASSERT_EQ(pieces.size(), 6u);
  for (const NineGridPiece& p : pieces) {
    EXPECT_GT(p.src[2], 0);
    EXPECT_NE(p.dst[0], 50) << "a middle piece was kept";
  }
}

}  // namespace
}  // namespace intro
