// Head-image helpers: the crop handle table, the BMP bytes written for a 200 x 200
// picture, a refused write reported as a failure, and loading that survives bad files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "dialogs/head_image.h"
#include "dialogs_test_support.h"

namespace {

namespace fs = std::filesystem;

fs::path TempDir() {
  const fs::path dir = fs::temp_directory_path() / ("head_image_" + std::to_string(::getpid()) + "_" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::create_directories(dir);
  return dir;
}

std::vector<uint8_t> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// A 200 x 200 picture: blue everywhere, one red pixel at the top-left corner.
HBITMAP Picture() {
  BITMAPINFO info{};
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = 200;
  info.bmiHeader.biHeight = -200;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  auto* px = static_cast<uint8_t*>(bits);
  for (int i = 0; i < 200 * 200; ++i) {
    px[i * 4 + 0] = 200;  // B
    px[i * 4 + 1] = 40;
    px[i * 4 + 2] = 10;
    px[i * 4 + 3] = 255;
  }
  px[0] = 0;
  px[1] = 0;
  px[2] = 255;
  return bmp;
}

}  // namespace

TEST(HeadImage, CropHandlesMoveTheirSides) {
  CropHandleInfo info;
  ASSERT_EQ(FindCropHandle(2, info), 1);
  EXPECT_EQ(info.id, 2);
  EXPECT_EQ(info.left, -1);
  EXPECT_EQ(info.right, 1);
  EXPECT_EQ(info.top, 1);
  EXPECT_EQ(info.bottom, 0);
  ASSERT_EQ(FindCropHandle(8, info), 1);
  EXPECT_EQ(info.right, 1);
  EXPECT_EQ(info.bottom, 1);
  EXPECT_EQ(info.left, 0);
  for (int id : {0, 9, -1}) {
    CropHandleInfo kept{5, 7, 7, 7, 7};
    EXPECT_EQ(FindCropHandle(id, kept), 0) << id;
    EXPECT_EQ(kept.id, 5);
    EXPECT_EQ(kept.left, 7);
  }
}

TEST(HeadImage, ATwoHundredPixelSquareIsWrittenAsATwentyFourBitBmp) {
  EnsureUiTestApp();
  const fs::path dir = TempDir();
  HBITMAP bmp = Picture();
  const fs::path file = dir / "head.bmp";
  ASSERT_EQ(SaveBitmapToFile(bmp, file.wstring().c_str()), 1);
  const std::vector<uint8_t> b = ReadAll(file);
  ASSERT_EQ(b.size(), 54u + 120000u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(U32(b, 2), 120054u);
  EXPECT_EQ(U32(b, 6), 0u);
  EXPECT_EQ(U32(b, 10), 54u);   // no colour table
  EXPECT_EQ(U32(b, 14), 40u);
  EXPECT_EQ(U32(b, 18), 200u);
  EXPECT_EQ(U32(b, 22), 200u);  // bottom-up, as the bitmap's own height says
  EXPECT_EQ(b[26], 1);
  EXPECT_EQ(b[28], 24);
  EXPECT_EQ(U32(b, 30), 0u);  // no compression
  // The top-left pixel is in the last row of a bottom-up file, 600 bytes a row.
  const size_t topLeft = 54 + 199 * 600;
  EXPECT_EQ(b[topLeft + 0], 0);
  EXPECT_EQ(b[topLeft + 1], 0);
  EXPECT_EQ(b[topLeft + 2], 255);
  EXPECT_EQ(b[54 + 0], 200);  // bottom-left: blue
  // And it loads back as the same picture.
  HBITMAP back = nullptr;
  ASSERT_EQ(LoadBitmapFromFile(file.wstring().c_str(), back), 1);
  BITMAPINFO probe{};
  probe.bmiHeader.biSize = 40;
  ASSERT_NE(GetDIBits(nullptr, back, 0, 0, nullptr, &probe, DIB_RGB_COLORS), 0);
  EXPECT_EQ(probe.bmiHeader.biWidth, 200);
  EXPECT_EQ(probe.bmiHeader.biHeight, 200);
  DeleteObject(back);
  DeleteObject(bmp);
  fs::remove_all(dir);
}

TEST(HeadImage, AFileThatCannotBeWrittenIsReportedAsAFailure) {
  EnsureUiTestApp();
  const fs::path dir = TempDir();
  HBITMAP bmp = Picture();
  EXPECT_EQ(SaveBitmapToFile(bmp, (dir / "no-such-folder" / "head.bmp").wstring().c_str()), 0);
  EXPECT_EQ(SaveBitmapToFile(bmp, dir.wstring().c_str()), 0);  // a folder in the way
  EXPECT_EQ(SaveBitmapToFile(nullptr, (dir / "x.bmp").wstring().c_str()), 0);
  if (fs::exists("/dev/full")) {
    EXPECT_EQ(SaveBitmapToFile(bmp, L"/dev/full"), 0);  // the disk is full
  }
  DeleteObject(bmp);
  fs::remove_all(dir);
}

TEST(HeadImage, BadFilesLoadAsNothing) {
  EnsureUiTestApp();
  const fs::path dir = TempDir();
  HBITMAP bmp = Picture();
  const fs::path good = dir / "good.bmp";
  ASSERT_EQ(SaveBitmapToFile(bmp, good.wstring().c_str()), 1);
  std::vector<uint8_t> bytes = ReadAll(good);
  auto write = [&](const char* name, const std::vector<uint8_t>& data) {
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
    return (dir / name).wstring();
  };
  const std::vector<uint8_t> header(bytes.begin(), bytes.begin() + 40);
  std::vector<uint8_t> huge = bytes;
  const uint32_t big = 0x7FFFFFF0;
  std::memcpy(&huge[18], &big, 4);  // claims a width of two thousand million
  std::memcpy(&huge[22], &big, 4);
  HBITMAP out = reinterpret_cast<HBITMAP>(0x1);
  EXPECT_EQ(LoadBitmapFromFile(write("header.bmp", header).c_str(), out), 0);
  EXPECT_EQ(LoadBitmapFromFile(write("huge.bmp", huge).c_str(), out), 0);
  EXPECT_EQ(LoadBitmapFromFile(write("empty.bmp", {}).c_str(), out), 0);
  EXPECT_EQ(LoadBitmapFromFile((dir / "missing.bmp").wstring().c_str(), out), 0);
  EXPECT_EQ(out, reinterpret_cast<HBITMAP>(0x1));  // untouched on failure
  DeleteObject(bmp);
  fs::remove_all(dir);
}
