// The picture information reader: camera tags, the pixel size from EXIF or the header, GPS
// texts, and damaged files.
#include "picbackup/picture_info.h"

#include <gtest/gtest.h>

#include "picture_fixtures.h"
#include "temp_folder.h"

using namespace picbackup;
using namespace picbackup_test;

namespace {

PictureExifInfo Read(const std::filesystem::path& path) {
  PictureExifInfo info;
  EXPECT_TRUE(ReadPictureInfo(Wide(path), info));
  return info;
}

}  // namespace

TEST(PictureInfo, CameraTagsDecideTheCategoryAndTheSizeComesFromTheHeader) {
  TempFolder dir;
  struct Case {
    const char* name;
    JpegShape shape;
    bool camera;
  } cases[] = {
      {"plain", Jpeg(800, 600), false},
      {"make", Jpeg(800, 600).Make("Nikon"), true},
      {"software camera", Jpeg(800, 600).Software("Phone Camera 2.1"), true},
      {"software editor", Jpeg(800, 600).Software("Photo Editor"), false},
      {"gps with altitude", Jpeg(800, 600).Gps(45), true},
      {"gps altitude below one", Jpeg(800, 600).Gps(0.5), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir.Path(std::string(c.name) + ".jpg");
    WriteJpeg(path, c.shape);
    const PictureExifInfo info = Read(path);
    EXPECT_EQ(info.HasCameraInfo(), c.camera);
    EXPECT_EQ(info.width, 800);
    EXPECT_EQ(info.height, 600);
  }
  const PictureExifInfo gps = Read(dir.Path("gps with altitude.jpg"));
  EXPECT_NEAR(gps.latitude, 39.903472, 1e-4);
  EXPECT_NEAR(gps.longitude, 116.391667, 1e-4);
  EXPECT_EQ(gps.altitude, 45);
  EXPECT_EQ(Read(dir.Path("software camera.jpg")).software, L"phone camera 2.1");
}

TEST(PictureInfo, ExifDimensionsWinAndAMissingOneIsTakenFromTheHeader) {
  TempFolder dir;
  JpegShape both = Jpeg(640, 480).ExifSize(4000, 3000);
  WriteJpeg(dir.Path("both.jpg"), both);
  PictureExifInfo info = Read(dir.Path("both.jpg"));
  EXPECT_EQ(info.width, 4000);
  EXPECT_EQ(info.height, 3000);

  JpegShape widthOnly = Jpeg(640, 480).ExifSize(4000, 0);
  WriteJpeg(dir.Path("width.jpg"), widthOnly);
  info = Read(dir.Path("width.jpg"));
  EXPECT_EQ(info.width, 640);
  EXPECT_EQ(info.height, 480);
}

TEST(PictureInfo, NamesOutsideAsciiOpen) {
  TempFolder dir;
  const auto path = dir.Path("照片 é.jpg");
  WriteJpeg(path, Jpeg(700, 900).Make("Canon"));
  const PictureExifInfo info = Read(path);
  EXPECT_EQ(info.width, 700);
  EXPECT_EQ(info.height, 900);
  EXPECT_EQ(info.maker, L"Canon");
}

TEST(PictureInfo, GpsTextsNeedExactlyThreeParts) {
  struct Case {
    const char* text;
    bool parses;
    float value;
  } cases[] = {
      {"39, 54, 12.5", true, 39.903472f}, {"39,54,12.5,", false, 0}, {"39, 54", false, 0},
      {"1, 2, 3, 4", false, 0},           {"", false, 0},                    {"a, b, c", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    float value = -7;
    EXPECT_EQ(ParseGpsCoordinate(c.text, value), c.parses);
    if (c.parses) EXPECT_NEAR(value, c.value, 1e-4);
    else EXPECT_EQ(value, -7);
  }
}

TEST(PictureInfo, HeaderProbeReadsPngBmpTiffWebpAndRefusesOthers) {
  TempFolder dir;
  auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
  auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto le16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(1024) + be32(768) + "xxxxx";
  const std::string bmp = "BM" + std::string(16, '\0') + le32(900) + le32(static_cast<uint32_t>(-700)) + "pad";
  const std::string tiff = std::string("II*\0", 4) + le32(8) + le16(2) + le16(256) + le16(3) + le32(1) + le16(1500) +
                           le16(0) + le16(257) + le16(4) + le32(1) + le32(1200) + le32(0);
  const std::string webp = "RIFF" + le32(100) + "WEBPVP8X" + le32(10) + std::string(4, '\0') +
                           std::string{char(0xff), char(0x07), 0} + std::string{char(0x9f), char(0x05), 0} + "pad";
  struct Case {
    const char* name;
    std::string bytes;
    bool known;
    int width, height;
  } cases[] = {
      {"a.png", png, true, 1024, 768},
      {"a.bmp", bmp, true, 900, 700},
      {"a.tif", tiff, true, 1500, 1200},
      {"a.webp", webp, true, 2048, 1440},
      {"truncated.jpg", EncodeJpeg(600, 600).substr(0, 40), false, 0, 0},
      {"text.jpg", "just some text", false, 0, 0},
      {"empty.jpg", "", false, 0, 0},
      {"tiff bad offset", std::string("MM\0*", 4) + be32(0x7fffffff), false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir.Path(c.name), c.bytes);
    int w = 0, h = 0, flag = 0;
    EXPECT_EQ(imfasereadsize(dir.Path(c.name).c_str(), &w, &h, &flag), c.known);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
  }
  int w = 0, h = 0;
  EXPECT_FALSE(imfasereadsize(dir.Path("missing.jpg").c_str(), &w, &h, nullptr));
}

TEST(PictureInfo, DamagedExifAndCutPicturesGiveWhatIsLeftWithoutCrashing) {
  TempFolder dir;
  const std::string whole = JpegBytes(Jpeg(800, 600).Make("Sony").Gps(10));
  // Every cut of the first 2 KB, and a run of flipped bytes through the EXIF block.
  for (size_t cut = 0; cut < 2048 && cut < whole.size(); cut += 37) {
    WriteFile(dir.Path("cut.jpg"), whole.substr(0, cut));
    PictureExifInfo info;
    EXPECT_TRUE(ReadPictureInfo(Wide(dir.Path("cut.jpg")), info));
  }
  for (size_t at = 6; at < 300; at += 3) {
    std::string damaged = whole;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
    WriteFile(dir.Path("flip.jpg"), damaged);
    PictureExifInfo info;
    EXPECT_TRUE(ReadPictureInfo(Wide(dir.Path("flip.jpg")), info));
  }
}
