// Thumbnails of files on disk: taken from the freedesktop cache, or made and stored there.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <utime.h>

#include "shell_case.h"
#include "win/shellinfo.h"
#include "win/text.h"

namespace {

namespace fs = std::filesystem;

// A private cache and a folder of pictures, for one case.
class ShellThumbnails : public win::test::PrivateFolderTest {
 protected:
  void SetUp() override {
    PrivateFolderTest::SetUp();
    fs::create_directories(root_ / "files");
    Keep("XDG_CACHE_HOME", (root_ / "cache").string());
  }

  // A picture of w x h, its left half red and its right half blue.
  std::wstring Picture(const std::string& name, int w, int h, const char* format) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w / 2; ++x) image.setPixelColor(x, y, Qt::red);
    const fs::path path = root_ / "files" / name;
    EXPECT_TRUE(image.save(QString::fromStdString(path.string()), format));
    return path.wstring();
  }
  std::wstring File(const std::string& name, const std::string& bytes) {
    const fs::path path = root_ / "files" / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.wstring();
  }
  static void SetMtime(const std::wstring& path, time_t when) {
    const utimbuf times{when, when};
    ASSERT_EQ(utime(win::WideToUtf8(path).c_str(), &times), 0);
  }
  static qint64 Mtime(const std::wstring& path) {
    return QFileInfo(QString::fromStdWString(path)).lastModified().toSecsSinceEpoch();
  }
};

// Whether the PNG holds a tEXt chunk of key and text before its picture data.
bool HasText(const std::wstring& png, const std::string& key, const std::string& text) {
  std::ifstream in(fs::path(png), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  const std::string chunk = "tEXt" + key + '\0' + text;
  const size_t at = bytes.find(chunk);
  if (at == std::string::npos || at < 4 || at > bytes.find("IDAT")) return false;
  const size_t length = (uint32_t(uint8_t(bytes[at - 4])) << 24) | (uint32_t(uint8_t(bytes[at - 3])) << 16) |
                        (uint32_t(uint8_t(bytes[at - 2])) << 8) | uint32_t(uint8_t(bytes[at - 1]));
  return length == chunk.size() - 4;
}

// The bitmap's colours; the bitmap is deleted.
QImage ImageOf(HBITMAP bitmap) {
  QImage out = win::test::PixelsOf(bitmap);
  if (bitmap != nullptr) DeleteObject(bitmap);
  return out;
}

TEST_F(ShellThumbnails, APictureWithoutOneGetsItMadeInTheFlavourItsSizeNeeds) {
  const std::wstring picture = Picture("scan.ppm", 400, 200, "PPM");
  struct Case {
    int size;
    const wchar_t* flavour;
    int width, height;
  } cases[] = {
      {100, L"normal", 128, 64}, {244, L"large", 256, 128}, {500, L"x-large", 400, 200}, {3000, L"xx-large", 400, 200},
  };
  for (const Case& c : cases) {
    const QImage thumb = ImageOf(win::ShellThumbnailBitmap(picture, c.size));
    ASSERT_EQ(thumb.size(), QSize(c.width, c.height)) << c.size;
    EXPECT_EQ(QColor(thumb.pixel(c.width / 4, c.height / 2)), QColor(Qt::red)) << c.size;
    EXPECT_EQ(QColor(thumb.pixel(c.width * 3 / 4, c.height / 2)), QColor(Qt::blue)) << c.size;

    // Stored as the cache's readers expect: the file's URI and time, the user's alone.
    const std::wstring cached = win::ShellThumbnailCacheFile(picture, c.flavour);
    ASSERT_TRUE(fs::exists(cached)) << c.size;
    QImageReader stored(QString::fromStdWString(cached));
    EXPECT_EQ(stored.format(), "png");
    EXPECT_EQ(stored.size(), QSize(c.width, c.height));
    EXPECT_TRUE(HasText(cached, "Thumb::URI", QUrl::fromLocalFile(QString::fromStdWString(picture)).toEncoded().toStdString()));
    EXPECT_TRUE(HasText(cached, "Thumb::MTime", std::to_string(Mtime(picture))));
    EXPECT_TRUE(HasText(cached, "Thumb::Image::Width", "400"));
    EXPECT_EQ(fs::status(cached).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(fs::path(cached).parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
  }
  EXPECT_EQ(fs::status(root_ / "cache" / "thumbnails").permissions() & fs::perms::all, fs::perms::owner_all);
  // Nothing is left half written.
  for (const auto& entry : fs::recursive_directory_iterator(root_ / "cache"))
    EXPECT_EQ(entry.path().extension(), entry.is_directory() ? "" : ".png") << entry.path();
}

TEST_F(ShellThumbnails, TheStoredPictureIsTakenWhileTheFileIsUnchangedAndMadeAgainWhenItChanges) {
  const std::wstring picture = Picture("photo.jpe", 300, 100, "JPEG");
  SetMtime(picture, 1600000000);
  ASSERT_EQ(ImageOf(win::ShellThumbnailBitmap(picture, 244)).size(), QSize(256, 85));
  // The file is cut short (its end is missing, which still decodes, the rest grey), its time is
  // as before: the cache answers.
  fs::resize_file(fs::path(picture), fs::file_size(fs::path(picture)) - 50);
  SetMtime(picture, 1600000000);
  EXPECT_EQ(ImageOf(win::ShellThumbnailBitmap(picture, 244)).size(), QSize(256, 85));
  // Changed: the stored picture is stale and the file cannot be read whole, so there is none,
  // and a failure record keeps it from being tried again until it changes.
  SetMtime(picture, 1600000100);
  EXPECT_EQ(win::ShellThumbnailBitmap(picture, 244), nullptr);
  const fs::path failures = root_ / "cache" / "thumbnails" / "fail";
  ASSERT_TRUE(fs::exists(failures));
  size_t records = 0;
  for (const auto& entry : fs::recursive_directory_iterator(failures)) records += entry.is_regular_file();
  EXPECT_EQ(records, 1u);
  // The record holds for the time it names: a picture there now is not looked at...
  const std::wstring again = Picture("photo.jpe", 50, 60, "JPEG");
  SetMtime(again, 1600000100);
  EXPECT_EQ(win::ShellThumbnailBitmap(again, 244), nullptr);
  // ...until the file changes again.
  SetMtime(again, 1600000200);
  EXPECT_EQ(ImageOf(win::ShellThumbnailBitmap(again, 244)).size(), QSize(50, 60));  // never enlarged
}

TEST_F(ShellThumbnails, FilesThatAreNoPictureKeepWhatTheDesktopCachedOrHaveNone) {
  const std::wstring pdf = File("report.pdf", "%PDF-1.4");
  EXPECT_EQ(win::ShellThumbnailBitmap(pdf, 244), nullptr);
  EXPECT_FALSE(fs::exists(root_ / "cache" / "thumbnails" / "fail"));  // no picture type: not marked
  // The desktop made a "normal" one: it is the best there is for a larger size too.
  const std::wstring normal = win::ShellThumbnailCacheFile(pdf, L"normal");
  fs::create_directories(fs::path(normal).parent_path());
  QImage desktop(90, 128, QImage::Format_RGB32);
  desktop.fill(Qt::green);
  desktop.setText("Thumb::MTime", QString::number(Mtime(pdf)));
  ASSERT_TRUE(desktop.save(QString::fromStdWString(normal), "PNG"));
  EXPECT_EQ(ImageOf(win::ShellThumbnailBitmap(pdf, 244)).size(), QSize(90, 128));
  EXPECT_FALSE(fs::exists(win::ShellThumbnailCacheFile(pdf, L"large")));

  // The cache's own files get no thumbnails, and neither does a missing file.
  EXPECT_EQ(win::ShellThumbnailBitmap(win::ShellThumbnailCacheFile(pdf, L"normal"), 244), nullptr);
  EXPECT_FALSE(fs::exists(win::ShellThumbnailCacheFile(normal, L"large")));
  EXPECT_EQ(win::ShellThumbnailBitmap((root_ / "files" / "gone.ppm").wstring(), 244), nullptr);
}

}  // namespace
