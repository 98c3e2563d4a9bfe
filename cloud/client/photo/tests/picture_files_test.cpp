// Picture files: which names are pictures, the folder walk, reduced JPEG copies (upright by
// their Exif tag first) and quarter turns.
#include "photo/picture_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/file_util.h"
#include "suite_roots.h"
#include "win/file.h"
#include "win/text.h"

using namespace skydesk;

namespace {

CString Wide(const std::filesystem::path& path) { return CString(win::Utf8ToWide(path.string()).c_str()); }

// A picture of w x h saved with the encoder of the MIME type.
bool MakePicture(const std::filesystem::path& path, int w, int h, const wchar_t* mime = L"image/png") {
  Gdiplus::Bitmap bitmap(w, h, Gdiplus::PixelFormat32bppARGB);
  // Marks a few pixels down the left edge: a height of 768 gives steps of 96 and eight marks. The
  // lower bound of 1 keeps the loop moving when the height is below 8.
  for (int y = 0; y < h; y += std::max(1, h / 8)) bitmap.SetPixel(0, y, Gdiplus::Color(255, 200, 10, 10));
  CLSID encoder{};
  // A negative result means no encoder was found; the short circuit then skips Save, which would
  // get an empty CLSID.
  return GetEncoderClsid(mime, &encoder) >= 0 && bitmap.Save(Wide(path).GetString(), &encoder) == Gdiplus::Ok;
}

// The JPEG with an Exif segment whose only tag is the orientation.
void AddExifOrientation(const std::filesystem::path& path, int orientation) {
  std::ifstream in(path, std::ios::binary);
  std::string jpeg((std::istreambuf_iterator<char>(in)), {});
  // Closed before the same path is opened again for writing.
  in.close();
  // The lengths are spelled out because the literals contain zero bytes, at which a plain
  // conversion to std::string would stop. "MM" selects big-endian order, so the orientation goes
  // into the second byte of its 16-bit value.
  const std::string tiff = std::string("MM\0*\0\0\0\x08", 8) + std::string("\0\x01", 2) +  // one entry
                           std::string("\x01\x12\0\x03\0\0\0\x01\0", 9) + static_cast<char>(orientation) +
                           std::string("\0\0", 2) + std::string("\0\0\0\0", 4);
  const std::string payload = std::string("Exif\0\0", 6) + tiff;
  // A JPEG segment's length counts its own two bytes but not the marker: 6 + 26 + 2 = 34, stored
  // high byte first as 0 and 34.
  const size_t length = payload.size() + 2;
  const std::string segment = std::string("\xff\xe1", 2) + static_cast<char>(length >> 8) +
                              static_cast<char>(length & 0xff) + payload;
  jpeg.insert(2, segment);  // right after the start-of-image marker
  std::ofstream(path, std::ios::binary | std::ios::trunc) << jpeg;
}

// Gives {0, 0} for a file that does not load. FromFile may return an object with a failed status,
// so the pointer alone proves nothing. The bitmap is released on return, before the next case
// rewrites the path.
std::pair<UINT, UINT> SizeOf(const std::filesystem::path& path) {
  std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromFile(Wide(path).GetString()));
  if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok) return {0, 0};
  return {bitmap->GetWidth(), bitmap->GetHeight()};
}

}  // namespace

// Case does not matter and only the last extension of the file name counts: "a.jpg.txt" is no
// picture, nor is "readme" inside a folder called "x.jpg".
TEST(PictureFiles, PicturesAreToldByTheirExtension) {
  for (const wchar_t* yes : {L"a.jpg", L"b.JPEG", L"c.Png", L"/x.y/d.gif", L"e.bmp"}) EXPECT_TRUE(IsPictureFile(yes)) << yes;
  for (const wchar_t* no : {L"a", L"a.tif", L"/x.jpg/readme", L"a.jpg.txt", L""}) EXPECT_FALSE(IsPictureFile(no)) << no;
}

TEST(PictureFiles, FolderWalkSkipsHiddenSystemEntries) {
  SuiteRoots roots;
  const auto root = roots.Root("SUITE_DOCUMENTS_DIR");
  std::filesystem::create_directories(root / "sub");
  // The files hold just "x", so the walk has to choose by name and attributes without decoding
  // anything.
  for (const char* name : {"a.jpg", "b.txt", "sub/c.PNG", "sub/d.gif"}) std::ofstream(root / name) << "x";
  SetFileAttributesLong(Wide(root / "sub/d.gif"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  std::vector<CString> found;
  CollectFolderPictures(found, Wide(root));
  std::vector<std::string> names;
  for (const CString& path : found) names.push_back(std::filesystem::path(win::WideToUtf8(path.view())).filename());
  // Sorted because the walk promises no order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.jpg", "c.PNG"}));
  found.clear();
  // An empty folder path must yield nothing, not a walk of some default folder.
  CollectFolderPictures(found, L"");
  EXPECT_TRUE(found.empty());
}

TEST(PictureFiles, ReducedCopiesFitTheBoxUprightAndNeverGrow) {
  SuiteRoots roots;
  const auto root = roots.Root("SUITE_DOCUMENTS_DIR");
  // ow and oh are the expected size in a box of 512 by 512. For 300x2000 the scale is 512 / 2000 =
  // 0.256, and the width of 76.8 is cut to 76. 400x300 already fits and keeps its size. 1024x600
  // with orientation 6 is 600x1024 upright, hence 300x512.
  struct Case {
    int w, h, orientation;
    UINT ow, oh;
  } cases[] = {{1024, 768, 1, 512, 384}, {300, 2000, 1, 76, 512}, {400, 300, 1, 400, 300},
               {1024, 600, 6, 300, 512},  // stored lying on its side: the box applies upright
               {1024, 600, 3, 512, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " orientation " + std::to_string(c.orientation));
    const auto source = root / "source.jpg";
    ASSERT_TRUE(MakePicture(source, c.w, c.h, L"image/jpeg"));
    // Orientation 1 is left untagged, so those cases also check that a JPEG without the tag reads
    // as 1.
    if (c.orientation != 1) AddExifOrientation(source, c.orientation);
    EXPECT_EQ(ReadExifOrientation(Wide(source)), c.orientation);
    ASSERT_TRUE(SaveReducedJpeg(Wide(source), Wide(root / "reduced.jpg")));
    EXPECT_EQ(SizeOf(root / "reduced.jpg"), std::make_pair(c.ow, c.oh));
  }
  std::ofstream(root / "broken.jpg") << "not a picture";
  // A source that cannot be decoded must fail without leaving a target file behind, and its
  // orientation falls back to 1.
  EXPECT_FALSE(SaveReducedJpeg(Wide(root / "broken.jpg"), Wide(root / "none.jpg")));
  EXPECT_FALSE(std::filesystem::exists(root / "none.jpg"));
  EXPECT_EQ(ReadExifOrientation(Wide(root / "broken.jpg")), 1);
}

TEST(PictureFiles, OrientationsMoveEveryPixelWhereTheTagSays) {
  // Two pixels side by side: red on the left, blue on the right.
  Gdiplus::Bitmap pair(2, 1, Gdiplus::PixelFormat32bppARGB);
  const Gdiplus::Color red(255, 255, 0, 0), blue(255, 0, 0, 255);
  pair.SetPixel(0, 0, red);
  pair.SetPixel(1, 0, blue);
  // Orientations 5 to 8 swap the sides, so 2x1 becomes 1x2. With two pixels, the one at (0, 0)
  // settles the other: 6 turns clockwise and brings the left pixel, red, to the top, while 8 turns
  // the other way and brings blue.
  struct Case {
    int orientation;
    int w, h;
    Gdiplus::ARGB first;  // the pixel at (0, 0)
  } cases[] = {{2, 2, 1, blue.GetValue()}, {3, 2, 1, blue.GetValue()}, {4, 2, 1, red.GetValue()},
               {5, 1, 2, red.GetValue()},  {6, 1, 2, red.GetValue()},  {7, 1, 2, blue.GetValue()},
               {8, 1, 2, blue.GetValue()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    // The caller owns the returned bitmap. The same pair feeds every case, so the source has to
    // stay unturned.
    std::unique_ptr<Gdiplus::Bitmap> turned(OrientBitmap(&pair, c.orientation));
    ASSERT_TRUE(turned);
    EXPECT_EQ(static_cast<int>(turned->GetWidth()), c.w);
    EXPECT_EQ(static_cast<int>(turned->GetHeight()), c.h);
    Gdiplus::Color first;
    turned->GetPixel(0, 0, &first);
    EXPECT_EQ(first.GetValue(), c.first);
  }
  // Null here means there is nothing to turn, and the caller goes on with its own bitmap.
  EXPECT_EQ(OrientBitmap(&pair, 1), nullptr);
  std::unique_ptr<Gdiplus::Bitmap> quarter(RotateQuarterTurn(true, &pair));
  ASSERT_TRUE(quarter);
  Gdiplus::Color top;
  quarter->GetPixel(0, 0, &top);
  EXPECT_EQ(top.GetValue(), blue.GetValue());  // counter-clockwise: the right side goes up
  EXPECT_EQ(RotateQuarterTurn(false, nullptr), nullptr);
}
