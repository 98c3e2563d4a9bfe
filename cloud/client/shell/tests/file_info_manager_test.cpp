#include "shell/file_info_manager.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QImageWriter>
#include <QUrl>
#include <fstream>
#include <tuple>

#include "shell_fixture.h"
#include "win/shellinfo.h"
#include "win/text.h"

using shelltest::ShellTree;
using shelltest::ThumbnailReceiver;

namespace {

class FileInfoTest : public ShellTree {
 protected:
  void SetUp() override {
    ShellTree::SetUp();
    ThemeIcon("mimetypes", "text-plain", 16, Qt::red);
    ThemeIcon("mimetypes", "text-plain", 48, Qt::red);
    ThemeIcon("mimetypes", "image-png", 256, Qt::green);
    ThemeIcon("places", "folder", 32, Qt::blue);
    ThemeIcon("mimetypes", "application-x-generic", 48, Qt::gray);
  }
  FileInfoManager m;
};

int Width(Gdiplus::Image* i) { return i != nullptr ? static_cast<int>(i->GetWidth()) : -1; }
int Height(Gdiplus::Image* i) { return i != nullptr ? static_cast<int>(i->GetHeight()) : -1; }

// The extension is the last component's, from its last dot, lower-cased.
TEST(ShellExtensions, TheLastComponentsExtensionLowerCased) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"/a/b.TXT", L".txt"}, {L"/a.dir/file", L""},     {L"c:\\x.y\\z", L""}, {L"/a/b.", L"."},
      {L"/a/.Hidden", L".hidden"}, {L"noext", L""},      {L"", L""},             {L"/a/x.tar.GZ", L".gz"},
      {L"/a/文件.PDF", L".pdf"}, {L"/a/x.文档", L".文档"}, {L".", L"."},            {L"/a/b.c/", L""},
  };
  for (auto [path, ext] : cases) EXPECT_EQ(shell::LowerExtension(path), ext) << win::WideToUtf8(path);
}

TEST_F(FileInfoTest, TypeNamesAndIconIndicesComeOncePerExtension) {
  EXPECT_EQ(m.GetTypeName(L"a/b", true), L"文件夹");
  EXPECT_EQ(m.GetTypeName(L"a/README", false), L"文件");
  EXPECT_EQ(m.GetTypeName(L"x.zzqq", false), L"ZZQQ 文件");
  const std::wstring txt = m.GetTypeName(L"notes.TXT", false);
  EXPECT_FALSE(txt.empty());
  EXPECT_EQ(m.GetTypeName(L"other.txt", false), txt);

  const int t = m.GetIconIndex(L"a.txt", false);
  EXPECT_EQ(m.GetIconIndex(L"dir/B.TXT", false), t);
  EXPECT_NE(m.GetIconIndex(L"p.png", false), t);
  EXPECT_EQ(m.GetIconIndex(L"dir", true), m.GetFolderIconIndex());
  EXPECT_EQ(m.GetIconIndex(L"noext", false), 0);
}

TEST_F(FileInfoTest, AnExecutableWrittenInUpperCaseIsLookedUpByItsType) {
  const std::wstring upper = File("SETUP.EXE");
  EXPECT_EQ(m.GetIconIndex(upper, false), m.GetIconIndex(L"*.exe", false));
  // An icon file on disk is its own picture.
  const std::wstring ico = Picture("own.ico", 32, 32, "ICO");
  const int own = m.GetIconIndex(ico, false);
  EXPECT_NE(own, m.GetIconIndex(L"other.ico", false));
  EXPECT_EQ(win::ShellIconFile(own, 32), ico);
}

// A type whose theme icon is a scalable picture only shows it drawn at each size, never the
// generic icon.
TEST_F(FileInfoTest, AScalableThemeIconIsDrawnAtTheSizeAsked) {
  const std::filesystem::path dir = root_ / "data" / "icons" / "SuiteTest" / "scalable" / "mimetypes";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "application-pdf.svg")
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" viewBox=\"0 0 16 16\">"
         "<rect width=\"8\" height=\"16\" fill=\"#ff0000\"/><rect x=\"8\" width=\"8\" height=\"16\" fill=\"#0000ff\"/></svg>";
  const int pdf = m.GetIconIndex(L"report.pdf", false);
  ASSERT_NE(pdf, m.GetIconIndex(L"x.zzqq", false));
  for (int size : {16, 48, 256}) {
    auto* picture = static_cast<Gdiplus::Bitmap*>(m.GetIconImage(pdf, size));
    ASSERT_NE(picture, nullptr) << size;
    EXPECT_EQ(Width(picture), size);
    Gdiplus::Color left, right;
    ASSERT_EQ(picture->GetPixel(size / 2 - 1, size / 2, &left), Gdiplus::Ok);
    ASSERT_EQ(picture->GetPixel(size / 2, size / 2, &right), Gdiplus::Ok);
    EXPECT_EQ(std::make_tuple(left.GetR(), left.GetG(), left.GetB()), std::make_tuple(255, 0, 0)) << size;
    EXPECT_EQ(std::make_tuple(right.GetR(), right.GetG(), right.GetB()), std::make_tuple(0, 0, 255)) << size;
  }
}

TEST_F(FileInfoTest, IconPicturesAreFittedToTheirSizeAndCached) {
  const int t = m.GetIconIndex(L"a.txt", false);
  Gdiplus::Image* small = m.GetIconImage(t, 16);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(Width(small), 16);
  EXPECT_EQ(m.GetIconImage(t, 16), small);
  EXPECT_EQ(Width(m.GetIconImage(t, 48)), 48);
  // The theme has nothing larger than 48: the big sizes put it on a framed canvas.
  EXPECT_EQ(Width(m.GetIconImage(t, 96)), 96);
  EXPECT_EQ(Width(m.GetIconImage(t, 256)), 256);
  // A 256-pixel picture is scaled down for 96 and kept for 256.
  const int png = m.GetIconIndex(L"a.png", false);
  EXPECT_EQ(Width(m.GetIconImage(png, 96)), 96);
  EXPECT_EQ(Width(m.GetIconImage(png, 256)), 256);
  EXPECT_EQ(m.GetIconImage(-1, 16), nullptr);
  EXPECT_NE(m.GetIconHandle(t, 48), nullptr);
  EXPECT_EQ(m.GetIconHandle(t, 48), m.GetIconHandle(t, 48));
}

TEST_F(FileInfoTest, AThumbnailIsQueuedOnceMadeOnTheWorkerAndDeliveredToTheWindow) {
  const std::wstring source = Picture("src.png", 400, 300);
  const std::wstring cloudPath = L"/cloud/Photos/IMG_1.png";
  m.SetThumbnailSource(cloudPath, source);
  ThumbnailReceiver receiver;

  // No window and nothing cached: nothing is queued, the icon is shown.
  Gdiplus::Image* shown = m.GetFileImage(cloudPath, 96, -1, nullptr, true, false);
  EXPECT_EQ(shown, m.GetIconImage(m.GetIconIndex(cloudPath, false), 96));
  EXPECT_EQ(m.QueuedCount(), 0u);
  // Size 16 and wantThumbnail false never queue.
  m.GetFileImage(cloudPath, 16, -1, receiver.hwnd(), true, false);
  m.GetFileImage(cloudPath, 96, -1, receiver.hwnd(), false, false);
  EXPECT_EQ(m.QueuedCount(), 0u);

  m.GetFileImage(cloudPath, 96, -1, receiver.hwnd(), true, false);
  m.GetFileImage(L"/CLOUD/photos/img_1.PNG", 96, -1, receiver.hwnd(), true, false);  // pending: not again
  EXPECT_EQ(m.QueuedCount(), 1u);
  m.RunOneJob();
  auto seen = receiver.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].path, cloudPath);
  EXPECT_EQ(seen[0].size, 96);
  // 400x300 at 96 with a 6-pixel margin: 90x66 on a 96x72 canvas.
  EXPECT_EQ(seen[0].width, 96);
  EXPECT_EQ(seen[0].height, 72);
  Gdiplus::Image* cached = m.FindCachedImage(L"/Cloud/Photos/IMG_1.PNG", 96);
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(m.GetFileImage(cloudPath, 96, -1, receiver.hwnd(), true, false), cached);
  EXPECT_EQ(m.QueuedCount(), 0u);

  // Force reload: the old picture is shown while a new one is made; the window took the
  // new one, so the old one is freed at once.
  EXPECT_EQ(m.GetFileImage(cloudPath, 96, -1, receiver.hwnd(), true, true), cached);
  m.RunOneJob();
  EXPECT_NE(m.FindCachedImage(cloudPath, 96), cached);
  EXPECT_EQ(m.DeferredCount(), 0u);
}

TEST_F(FileInfoTest, ThirtyTwoPixelThumbnailsAreDeliveredButNeverCached) {
  m.SetThumbnailSource(L"/c/a.jpg", Picture("a.jpg", 64, 64, "JPEG"));
  ThumbnailReceiver receiver;
  m.GetFileImage(L"/c/a.jpg", 32, -1, receiver.hwnd(), true, false);
  m.RunOneJob();
  ASSERT_EQ(receiver.Seen().size(), 1u);
  EXPECT_EQ(m.FindCachedImage(L"/c/a.jpg", 32), nullptr);
  m.GetFileImage(L"/c/a.jpg", 32, -1, receiver.hwnd(), true, false);
  EXPECT_EQ(m.QueuedCount(), 1u);
}

TEST_F(FileInfoTest, APictureReplacedWhilePausedOrNotTakenWaitsForTheCacheToBeCleared) {
  m.SetThumbnailSource(L"/c/a.png", Picture("a.png", 100, 100));
  ThumbnailReceiver refusing(1);
  m.GetFileImage(L"/c/a.png", 48, -1, refusing.hwnd(), true, false);
  m.RunOneJob();
  ASSERT_NE(m.FindCachedImage(L"/c/a.png", 48), nullptr);
  m.GetFileImage(L"/c/a.png", 48, -1, refusing.hwnd(), true, true);
  m.RunOneJob();  // delivered but refused: the old picture may still be on screen
  EXPECT_EQ(m.DeferredCount(), 1u);

  m.GetFileImage(L"/c/a.png", 48, -1, refusing.hwnd(), true, true);
  m.Pause();
  m.RunOneJob();  // made while paused: stored, not sent
  EXPECT_EQ(refusing.Seen().size(), 2u);
  EXPECT_EQ(m.DeferredCount(), 2u);
  m.ClearImageCache();
  EXPECT_EQ(m.DeferredCount(), 0u);
  EXPECT_EQ(m.FindCachedImage(L"/c/a.png", 48), nullptr);
}

TEST_F(FileInfoTest, RenameMarkDirtyRemoveAndCancelWorkOnLowerCaseKeys) {
  m.SetThumbnailSource(L"/c/A.png", Picture("a.png", 50, 50));
  EXPECT_NE(m.GetImageOrIcon(L"/c/A.png", 48, -1), nullptr);
  ASSERT_NE(m.FindCachedImage(L"/c/a.png", 48), nullptr);
  m.RenameImage(L"/C/a.PNG", L"/c/B.png");
  EXPECT_EQ(m.FindCachedImage(L"/c/a.png", 48), nullptr);
  EXPECT_NE(m.FindCachedImage(L"/c/b.png", 48), nullptr);
  m.MarkImageDirty(L"/c/b.png");
  EXPECT_EQ(m.FindCachedImage(L"/c/b.png", 48), nullptr);
  EXPECT_NE(m.FindCachedImage(L"/c/b.png_dirty", 48), nullptr);
  // A removed picture may still be on a row's screen: it waits for the cache to be cleared.
  const size_t waiting = m.DeferredCount();
  m.RemoveImage(L"/c/b.png_dirty");
  EXPECT_EQ(m.FindCachedImage(L"/c/b.png_dirty", 48), nullptr);
  EXPECT_EQ(m.DeferredCount(), waiting + 1);

  ThumbnailReceiver receiver;
  m.SetThumbnailSource(L"/c/x.png", Picture("x.png", 50, 50));
  m.GetFileImage(L"/c/x.png", 48, -1, receiver.hwnd(), true, false);
  // Pending goes by lower case, the queued request only by the exact path.
  m.CancelRequest(L"/c/X.png");
  EXPECT_EQ(m.QueuedCount(), 1u);
  m.GetFileImage(L"/c/x.png", 48, -1, receiver.hwnd(), true, false);
  EXPECT_EQ(m.QueuedCount(), 2u);
  m.CancelRequest(L"/c/x.png");
  EXPECT_EQ(m.QueuedCount(), 1u);

  // A copy is the caller's, whichever way it was made.
  std::unique_ptr<Gdiplus::Image> copy(m.GetImageCopy(L"/c/x.png", 96, -1));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(m.FindCachedImage(L"/c/x.png", 96), nullptr);
}

TEST_F(FileInfoTest, BrokenPicturesGiveNoThumbnail) {
  const std::wstring jpeg = Picture("cut.jpg", 300, 200, "JPEG");
  std::filesystem::resize_file(std::filesystem::path(jpeg), std::filesystem::file_size(jpeg) / 2);
  m.SetThumbnailSource(L"/c/cut.jpg", jpeg);
  m.SetThumbnailSource(L"/c/junk.png", File("junk.png", "not a picture"));
  const int icon48 = m.GetIconIndex(L"/c/cut.jpg", false);
  EXPECT_EQ(m.GetImageOrIcon(L"/c/cut.jpg", 48, -1), m.GetIconImage(icon48, 48));
  EXPECT_EQ(m.FindCachedImage(L"/c/cut.jpg", 48), nullptr);
  EXPECT_EQ(m.FindCachedImage(L"/c/junk.png", 48), nullptr);
  std::unique_ptr<Gdiplus::Image> copy(m.GetImageCopy(L"/c/junk.png", 48, -1));
  ASSERT_NE(copy, nullptr);  // the icon, as a copy
  EXPECT_EQ(Width(copy.get()), Width(m.GetIconImage(m.GetIconIndex(L"x.png", false), 48)));
}

TEST_F(FileInfoTest, FilesOnDiskTakeTheDesktopsCachedThumbnailWhileItIsCurrent) {
  ASSERT_TRUE(m.Init());
  const std::wstring pdf = File("report.pdf", "%PDF-1.4");
  const qint64 mtime = QFileInfo(QString::fromStdWString(pdf)).lastModified().toSecsSinceEpoch();
  auto writeCache = [&](qint64 stamp) {
    const std::wstring target = win::ShellThumbnailCacheFile(pdf, L"large");
    std::filesystem::create_directories(std::filesystem::path(target).parent_path());
    QImage picture(181, 256, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    ASSERT_TRUE(picture.save(QString::fromStdWString(target), "PNG"));
    shelltest::AddPngText(target, "Thumb::MTime", std::to_string(stamp));
  };
  writeCache(mtime - 10);  // made for an older version of the file
  const int icon = m.GetIconIndex(pdf, false);
  EXPECT_EQ(m.GetImageOrIcon(pdf, 256, -1), m.GetIconImage(icon, 256));
  writeCache(mtime);
  Gdiplus::Image* thumb = m.GetImageOrIcon(pdf, 256, -1);
  ASSERT_NE(thumb, m.GetIconImage(icon, 256));
  // Fitted into 256 - 12 with the shadow margin: 173x244 on a 185x256 canvas.
  EXPECT_EQ(Height(thumb), 256);
  EXPECT_EQ(Width(thumb), 185);
  // Common picture types never ask the desktop's cache.
  const std::wstring png = Picture("shot.png", 64, 64);
  EXPECT_EQ(m.GetImageOrIcon(png, 96, -1), m.GetIconImage(m.GetIconIndex(png, false), 96));
}

// A picture the desktop has not thumbnailed gets its thumbnail made here, into the desktop's
// cache, where the next look finds it.
TEST_F(FileInfoTest, PicturesOnDiskWithoutACachedThumbnailGetOneMadeAndCached) {
  ASSERT_TRUE(m.Init());
  const std::wstring scan = Picture("scan.ppm", 400, 300, "PPM");
  const std::wstring cached = win::ShellThumbnailCacheFile(scan, L"large");
  ASSERT_FALSE(std::filesystem::exists(cached));
  Gdiplus::Image* thumb = m.GetImageOrIcon(scan, 256, -1);
  ASSERT_NE(thumb, m.GetIconImage(m.GetIconIndex(scan, false), 256));
  // Fitted into 256 - 12 with the shadow margin: 244x183 on a 256x195 canvas.
  EXPECT_EQ(Width(thumb), 256);
  EXPECT_EQ(Height(thumb), 195);
  EXPECT_TRUE(std::filesystem::exists(cached));
  // A file that is no picture has none and keeps its icon.
  const std::wstring fake = File("fake.ppm", "P6 not really");
  EXPECT_EQ(m.GetImageOrIcon(fake, 256, -1), m.GetIconImage(m.GetIconIndex(fake, false), 256));
}

TEST_F(FileInfoTest, ARecordIsNeverSentForAPathTheRecordCannotHold) {
  ThumbnailReceiver receiver;
  auto picture = std::make_unique<Gdiplus::Bitmap>(4, 4);
  EXPECT_FALSE(shell::SendThumbnailReady(receiver.hwnd(), 48, std::wstring(1280, L'a'), picture.get()));
  EXPECT_TRUE(shell::SendThumbnailReady(receiver.hwnd(), 48, std::wstring(1279, L'a'), picture.get()));
  ASSERT_EQ(receiver.Seen().size(), 1u);
  EXPECT_EQ(receiver.Seen()[0].path.size(), 1279u);
}

// The views ask for folders that hold items by the own folder index. Before Init made the
// own picture (or at a size it did not make) that is the shell's folder icon, not nothing.
TEST_F(FileInfoTest, TheOwnFolderPictureIsTheFolderIconUntilInitMakesIt) {
  for (int size : {16, 32, 48, 96, 256}) {
    Gdiplus::Image* own = m.GetIconImage(FileInfoManager::kOwnFolderIndex, size);
    EXPECT_NE(own, nullptr) << size;
    EXPECT_EQ(own, m.GetIconImage(m.GetFolderIconIndex(), size)) << size;
  }
}

TEST_F(FileInfoTest, InitFindsTheIndicesAndStartsAWorkerThatDelivers) {
  ASSERT_TRUE(m.Init());
  EXPECT_EQ(m.GetFolderIconIndex(), 1);
  EXPECT_NE(m.GetIconImage(FileInfoManager::kOwnFolderIndex, 48), nullptr);
  EXPECT_EQ(m.GetFolderIconIndexForView(), FileInfoManager::kOwnFolderIndex);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::temp_directory_path() / "cn1"));
  m.SetThumbnailSource(L"/c/w.png", Picture("w.png", 80, 40));
  ThumbnailReceiver receiver;
  m.GetFileImage(L"/c/w.png", 256, -1, receiver.hwnd(), true, false);
  for (int i = 0; i < 500 && receiver.Seen().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(receiver.Seen().size(), 1u);
  EXPECT_EQ(receiver.Seen()[0].width, 80 + 12);  // never enlarged; margin added
  m.Stop();
}

TEST(FileTimes, RelativeTimesFollowTheirBands) {
  const long long now = 2'000'000'000;
  struct Case {
    long long ago;
    const wchar_t* text;
  } cases[] = {
      {5 * 60, L"刚刚"},          {6 * 60, L"6分钟前"},        {3 * 3600, L"3小时前"},
      {7 * 86400, L"7天前"},      {8 * 86400, L"1周前"},       {15 * 86400, L"2周前"},
      {29 * 86400, L"3周前"},     {30 * 86400, L"1月前"},      {180 * 86400, L"半年前"},
      {365 * 86400, L"1年前"},    {11 * 365 * 86400LL, L"10年前"}, {-20 * 60, L"刚刚"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatRelativeTime(now - c.ago, now), c.text) << c.ago;
  EXPECT_EQ(FormatRelativeTime(now + 31 * 60, now), FileInfoManager::FormatTime(now + 31 * 60));
  EXPECT_EQ(FileInfoManager::FormatTime(-1), L"");
  EXPECT_EQ(FormatFileTime(FileInfoManager::UnixTimeToFileTime(0)), L"1970-01-01 00:00:00");
  EXPECT_EQ(FormatFileTime(FileInfoManager::UnixTimeToFileTime(-1)), L"1970-01-01 00:00:00");
  EXPECT_EQ(FormatFileTime(FileInfoManager::UnixTimeToFileTime(86400 + 61)), L"1970-01-02 00:01:01");
  // Every field padded; a year past four digits keeps all of them.
  const struct {
    long long time;
    const wchar_t* text;
  } dates[] = {{1798761599, L"2026-12-31 23:59:59"}, {1000000000, L"2001-09-09 01:46:40"},
               {253402300799, L"9999-12-31 23:59:59"}, {253402300800, L"10000-01-01 00:00:00"}};
  for (const auto& d : dates) EXPECT_EQ(FormatFileTime(FileInfoManager::UnixTimeToFileTime(d.time)), d.text) << d.time;
}

}  // namespace

#include "shell/activity_icons.h"

namespace {

TEST_F(FileInfoTest, HistoryRowsTakeCopiesOfThumbnailsAndIcons) {
  FileInfoActivityIcons icons(&m, L"/disk");
  EXPECT_EQ(icons.GetDiskRoot(), L"/disk");
  m.SetThumbnailSource(L"/disk/p.png", Picture("p.png", 40, 40));
  std::unique_ptr<Gdiplus::Image> thumb(icons.GetImageOrIcon(L"/disk/p.png", 48));
  ASSERT_NE(thumb, nullptr);
  EXPECT_EQ(Width(thumb.get()), 40 + 4);  // not enlarged, with the 48-pixel margin
  std::unique_ptr<Gdiplus::Image> icon(icons.GetFileImage(L"notes.txt", 16));
  ASSERT_NE(icon, nullptr);
  EXPECT_NE(icon.get(), m.GetIconImage(m.GetIconIndex(L"a.txt", false), 16));
  EXPECT_EQ(Width(icon.get()), 16);
}

}  // namespace
