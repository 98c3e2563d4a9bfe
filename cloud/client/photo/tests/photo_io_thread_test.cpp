// The photo I/O thread: one per process, thumbnails answered like the service's (and a
// failed one as a failure), pictures loaded in request order.
#include "photo/photo_io_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "foundation/posted_records.h"
#include "photo/album_records.h"
#include "photo/picture_files.h"
#include "photo_test_support.h"
#include "win/gdiplus.h"

using namespace skydesk;
using photo_test::MessageWindow;

TEST(PhotoIoThread, ThumbnailsAndPicturesAreAnsweredToTheFirstReportWindow) {
  SuiteRoots roots;
  const auto folder = roots.Root("SUITE_DOCUMENTS_DIR");
  MessageWindow report, other;
  ASSERT_TRUE(StartPhotoIoThread(report.hwnd));
  EXPECT_FALSE(StartPhotoIoThread(other.hwnd));  // the first report window stays
  CPhotoIoThread* thread = GetPhotoIoThread();
  ASSERT_TRUE(thread);

  Gdiplus::Bitmap bitmap(800, 600, Gdiplus::PixelFormat32bppARGB);
  CLSID png{};
  ASSERT_GE(GetEncoderClsid(L"image/png", &png), 0);
  const CString source = CString(win::Utf8ToWide((folder / "a.png").string()).c_str());
  ASSERT_EQ(bitmap.Save(source.GetString(), &png), Gdiplus::Ok);
  std::ofstream(folder / "broken.jpg") << "no picture";

  const CString thumb = CString(win::Utf8ToWide((folder / "a.Vexacache").string()).c_str());
  thread->PostMakeThumb(L"9", L"n1", source, thumb, L"250_250", 1);
  auto made = photo_test::TakeRecord<ThumbReply>(report, kPhotoIoThumbMade);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->errNo, 0);
  EXPECT_EQ(std::wstring(made->path), std::wstring(thumb.GetString()));
  EXPECT_EQ(std::wstring(made->nid), L"n1");
  EXPECT_EQ(made->type, 1);
  EXPECT_TRUE(std::filesystem::exists(folder / "a.Vexacache"));

  thread->PostMakeThumb(L"9", L"n2", CString(win::Utf8ToWide((folder / "broken.jpg").string()).c_str()),
                        CString(win::Utf8ToWide((folder / "b.Vexacache").string()).c_str()), L"250_250", 1);
  auto failed = photo_test::TakeRecord<ThumbReply>(report, kPhotoIoThumbMade);
  ASSERT_TRUE(failed);
  EXPECT_NE(failed->errNo, 0);
  EXPECT_EQ(failed->path[0], 0);

  EXPECT_EQ(thread->PostLoadImage(source), 1u);
  EXPECT_EQ(thread->PostLoadImage(L"/nonexistent/x.jpg"), 2u);
  for (WPARAM id : {1u, 2u}) {
    MSG msg{};
    ASSERT_TRUE(report.WaitFor(kPhotoIoImageLoaded, &msg));
    EXPECT_EQ(msg.wParam, id);
    std::unique_ptr<Gdiplus::Image> image = PostedRecords<Gdiplus::Image>::Take(msg.lParam);
    ASSERT_TRUE(image);  // a failed load is an image in a failed state
    EXPECT_EQ(image->GetLastStatus() == Gdiplus::Ok, id == 1);
  }

  // Jobs in the old form, a real address of this process, or a made-up number, posted by
  // anyone who can reach the window: nothing is loaded or answered, nothing freed.
  const std::wstring path = source.GetString();
  auto heapPath = std::make_unique<wchar_t[]>(path.size() + 1);
  std::copy(path.c_str(), path.c_str() + path.size() + 1, heapPath.get());
  for (LPARAM forged : {reinterpret_cast<LPARAM>(heapPath.get()), static_cast<LPARAM>(0x5eed1234), LPARAM{1}}) {
    ASSERT_TRUE(PostMessageW(thread->Window(), kPhotoIoLoadImage, 7, forged));
    ASSERT_TRUE(PostMessageW(thread->Window(), kPhotoIoMakeThumb, 0, forged));
  }
  // A real load behind them is the first answer the window gets: nothing came of the forged
  // ones (the thread handles its queue in order).
  EXPECT_EQ(thread->PostLoadImage(source), 3u);
  MSG next{};
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (next.message == 0 && std::chrono::steady_clock::now() < end) {
    MSG msg{};
    while (next.message == 0 && PeekMessageW(&msg, report.hwnd, 0, 0, PM_REMOVE))
      if (msg.message == kPhotoIoImageLoaded || msg.message == kPhotoIoThumbMade) next = msg;
    if (next.message == 0) MsgWaitForMultipleObjects(0, nullptr, FALSE, 200, QS_ALLINPUT);
  }
  EXPECT_EQ(next.message, kPhotoIoImageLoaded);
  EXPECT_EQ(next.wParam, 3u);
  EXPECT_TRUE(PostedRecords<Gdiplus::Image>::Take(next.lParam));
  EXPECT_EQ(std::wstring(heapPath.get()), path);

  StopPhotoIoThread();
  WaitPhotoIoThread();
  EXPECT_EQ(GetPhotoIoThread(), nullptr);
}
