// Icons of the icon theme: PNG files by size, and scalable SVG pictures drawn at the size asked for.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "shell_case.h"
#include "win/file.h"
#include "win/gdiplus.h"
#include "win/shellinfo.h"

namespace {

namespace fs = std::filesystem;

// A 16-unit square: red on its left half, blue on its right.
const char kHalves[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" viewBox=\"0 0 16 16\">"
    "<rect x=\"0\" y=\"0\" width=\"8\" height=\"16\" fill=\"#ff0000\"/>"
    "<rect x=\"8\" y=\"0\" width=\"8\" height=\"16\" fill=\"#0000ff\"/></svg>";

// A theme of the case's own ("SuiteIcons") in a private data folder.
class ThemeIcons : public win::test::PrivateFolderTest {
 protected:
  void SetUp() override {
    PrivateFolderTest::SetUp();
    Keep("XDG_DATA_HOME", (root_ / "data").string());
    Keep("SUITE_ICON_THEME", "SuiteIcons");
  }
  fs::path Theme() const { return root_ / "data" / "icons" / "SuiteIcons"; }
  void Svg(const std::string& name, const std::string& text) {
    const fs::path dir = Theme() / "scalable" / "mimetypes";
    fs::create_directories(dir);
    std::ofstream(dir / (name + ".svg")) << text;
  }
  void Png(const std::string& name, int size, QColor colour) {
    const fs::path dir = Theme() / (std::to_string(size) + "x" + std::to_string(size)) / "mimetypes";
    fs::create_directories(dir);
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString((dir / (name + ".png")).string())));
  }
  // The icon index of a type, and the picture of its icon in a system image list.
  static int IndexOf(const wchar_t* pattern) {
    SHFILEINFOW info{};
    if (SHGetFileInfoW(pattern, FILE_ATTRIBUTE_NORMAL, &info, sizeof info, SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX) == 0)
      return -1;
    return info.iIcon;
  }
  static QImage IconPicture(int list, int index) {
    IImageList* images = nullptr;
    if (FAILED(SHGetImageList(list, IID_IImageList, reinterpret_cast<void**>(&images)))) return {};
    HICON icon = nullptr;
    if (FAILED(images->GetIcon(index, ILD_NORMAL, &icon)) || icon == nullptr) return {};
    ICONINFO info{};
    QImage out;
    if (GetIconInfo(icon, &info) && info.hbmColor != nullptr) {
      out = win::test::PixelsOf(info.hbmColor);
      DeleteObject(info.hbmColor);
      if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
    }
    DestroyIcon(icon);
    return out;
  }
};

TEST_F(ThemeIcons, AScalableIconIsDrawnSharpAtEverySize) {
  Svg("text-plain", kHalves);
  const int index = IndexOf(L"*.txt");
  ASSERT_GE(index, 0);
  EXPECT_EQ(fs::path(win::ShellIconFile(index, 256)).extension(), ".svg");
  struct Case {
    int list, size;
  } cases[] = {{SHIL_SMALL, 16}, {SHIL_EXTRALARGE, 48}, {SHIL_JUMBO, 256}};
  for (const Case& c : cases) {
    const QImage icon = IconPicture(c.list, index);
    ASSERT_EQ(icon.size(), QSize(c.size, c.size)) << c.size;
    // Drawn at the size, not a small picture stretched: the halves meet at the middle column.
    EXPECT_EQ(QColor(icon.pixel(c.size / 2 - 1, c.size / 2)), QColor(Qt::red)) << c.size;
    EXPECT_EQ(QColor(icon.pixel(c.size / 2, c.size / 2)), QColor(Qt::blue)) << c.size;
  }
  // The file reads as a picture where the programs load icon files themselves.
  std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromFile(win::ShellIconFile(index, 16).c_str()));
  ASSERT_EQ(bitmap->GetLastStatus(), Gdiplus::Ok);
  EXPECT_EQ(bitmap->GetWidth(), 16u);
}

TEST_F(ThemeIcons, APngLargeEnoughComesBeforeTheScalablePictureAndABrokenOneGivesNoIcon) {
  Svg("text-plain", kHalves);
  Png("text-plain", 48, Qt::green);
  const int index = IndexOf(L"*.txt");
  ASSERT_GE(index, 0);
  EXPECT_EQ(fs::path(win::ShellIconFile(index, 32)).extension(), ".png");
  EXPECT_EQ(QColor(IconPicture(SHIL_LARGE, index).pixel(16, 16)), QColor(Qt::green));
  EXPECT_EQ(fs::path(win::ShellIconFile(index, 256)).extension(), ".svg");
  EXPECT_EQ(QColor(IconPicture(SHIL_JUMBO, index).pixel(200, 128)), QColor(Qt::blue));

  fs::remove_all(Theme());
  Svg("text-plain", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect");
  EXPECT_TRUE(IconPicture(SHIL_JUMBO, index).isNull());
  std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromFile(win::ShellIconFile(index, 16).c_str()));
  EXPECT_NE(bitmap->GetLastStatus(), Gdiplus::Ok);
}

}  // namespace
