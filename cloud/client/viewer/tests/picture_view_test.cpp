// The picture viewer without an engine: the test hands it the previews the engine would
// report (PNG files it writes), answers its message boxes and records what it asks the
// engine for through the viewer's own hook points.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "albums/thumb_strip.h"
#include "engine/sync_errors.h"
#include "ui/skin_manager.h"
#include "modal_keys.h"
#include "viewer_test_support.h"
#include "viewer/download_loading.h"
#include "ui/menu.h"
#include "viewer/picture_view.h"
#include "win/time.h"
#include "win/user.h"
#include "win/window.h"
#include "win/testing/pictures.h"
#include "win/testing/recording.h"
#include "win/testing/wait.h"

namespace fs = std::filesystem;
using viewer_test::PumpFor;
using viewer_test::PumpUntil;

namespace {

std::wstring W(const fs::path& p) { return p.wstring(); }

// A viewer whose boxes answer as told and whose deletions and requests are recorded.
class TestViewer : public CDlgPictureView {
 public:
  explicit TestViewer(bool strip = false) { m_bShowStrip = strip ? 1 : 0; }
  int ShowPictureMessageBox(const std::wstring& text, const std::wstring&, const std::vector<std::wstring>& pictures,
                            int type) override {
    boxes.push_back(text);
    boxPictures = pictures;
    return (type & 0xF) == MB_OKCANCEL ? answer : IDOK;
  }
  int DeletePicture(const std::wstring& path, int) override {
    deleted.push_back(path);
    return deleteWorks ? 1 : 0;
  }
  void RequestPreviews(int index, bool onlyThis) override {
    requests.push_back({index, onlyThis});
    CDlgPictureView::RequestPreviews(index, onlyThis);
  }
  void Open() {
    ASSERT_NE(Create(nullptr, kWindowTitle, WS_POPUP | WS_VISIBLE, 0, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                     GetSystemMetrics(SM_CYSCREEN)),
              nullptr);
    Pump();
  }
  void Key(WPARAM key) { SendMessageW(m_hWnd, WM_KEYDOWN, key, 0); }
  void Click(POINT pt) { SendMessageW(m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y)); }
  void Fire(UINT_PTR timer) { SendMessageW(m_hWnd, WM_TIMER, timer, 0); }
  bool ShowsPicture() const { return GetShownBitmap() != nullptr; }
  using CDlgPictureView::CollectNeighbourhood;
  using CDlgPictureView::GetDeleteMenu;

  int answer = IDOK;
  bool deleteWorks = true;
  std::vector<std::wstring> boxes, deleted, boxPictures;
  std::vector<std::pair<int, bool>> requests;
};

class PictureViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    viewer_test::LoadDefaultSkin();
    dir = fs::temp_directory_path() / ("picture_view_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // n pictures (paths in the "mirror") and their previews (w x h, one colour each, the top
  // left quarter red so turns show).
  std::vector<std::wstring> Pictures(int n, int w = 400, int h = 300) {
    std::vector<std::wstring> paths;
    for (int i = 0; i < n; ++i) {
      paths.push_back(W(dir / ("pic" + std::to_string(i) + ".jpg")));
      QImage image(w, h, QImage::Format_ARGB32);
      image.fill(QColor::fromHsv((i * 37) % 360, 160, 220));
      for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w / 2; ++x) image.setPixel(x, y, qRgb(255, 0, 0));
      image.save(QString::fromStdString((dir / ("preview" + std::to_string(i) + ".png")).string()), "PNG");
    }
    return paths;
  }
  std::wstring Preview(int i) { return W(dir / ("preview" + std::to_string(i) + ".png")); }
  // Every report handed to the viewer has been decoded, and what came of it is on the window.
  static bool Settled(TestViewer& v) { return v.IsLoaderIdle() && win::testing::Painted(v.GetHWND()); }
  void ReportAll(TestViewer& v, int n) {
    for (int i = 0; i < n; ++i) v.OnThumbnailReady(v.GetPictureList()[i], Preview(i));
  }
  // Opens the viewer on the list at `current`; with `report`, every preview is reported and
  // the shown picture waited for.
  void OpenAt(TestViewer& v, const std::vector<std::wstring>& paths, int current, bool report = true) {
    v.SetPictureList(paths);
    v.SetCurrentPicture(paths[current]);
    v.Open();
    if (!report) return;
    ReportAll(v, static_cast<int>(paths.size()));
    ASSERT_TRUE(PumpUntil([&] { return v.ShowsPicture(); }));
  }

  fs::path dir;
};

TEST_F(PictureViewTest, NeighbourhoodIsTheShownPictureThenThreeAfterThenThreeBefore) {
  TestViewer v;
  v.SetPictureList({L"a", L"b", L"c", L"d", L"e", L"f", L"g", L"h"});
  const struct {
    int index;
    std::vector<std::wstring> expected;
  } cases[] = {
      {0, {L"a", L"b", L"c", L"d"}},
      {4, {L"e", L"f", L"g", L"h", L"d", L"c", L"b"}},
      {7, {L"h", L"g", L"f", L"e"}},
      {8, {}},
      {-1, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::wstring> got;
    v.CollectNeighbourhood(c.index, got);
    EXPECT_EQ(got, c.expected) << c.index;
  }
}

TEST_F(PictureViewTest, CurrentPathFindsItsIndexWhateverTheLetterCase) {
  TestViewer v;
  v.SetPictureList({L"/m/A.jpg", L"/m/b.JPG"});
  v.SetCurrentPicture(L"/m/B.jpg");
  EXPECT_EQ(v.GetCurrentIndex(), 1);
  v.SetCurrentPicture(L"/m/c.jpg");
  EXPECT_EQ(v.GetCurrentIndex(), -1);
}

// The paging buttons follow the shown picture, with the strip and without it.
TEST_F(PictureViewTest, ThePagingButtonsFollowTheShownPicture) {
  const auto paths = Pictures(3, 64, 48);
  for (const bool strip : {false, true}) {
    TestViewer v(strip);
    OpenAt(v, paths, 0);
    const auto buttons = [&] {
      return std::pair(v.GetControl(CDlgPictureView::kPrevious)->IsEnabled(),
                       v.GetControl(CDlgPictureView::kNext)->IsEnabled());
    };
    EXPECT_EQ(buttons(), std::pair(false, true)) << strip;
    const struct {
      UINT key;
      int index;
      std::pair<bool, bool> enabled;
    } steps[] = {{VK_RIGHT, 1, {true, true}}, {VK_RIGHT, 2, {true, false}}, {VK_LEFT, 1, {true, true}},
                 {VK_LEFT, 0, {false, true}}};
    for (const auto& step : steps) {
      v.Key(step.key);
      EXPECT_EQ(v.GetCurrentIndex(), step.index) << strip;
      EXPECT_EQ(buttons(), step.enabled) << strip << " at " << step.index;
    }
  }
}

// The paging keys pressed in the viewer's own modal run: each moves one picture (the run hands
// the key to the viewer's keys first, and the window's procedure would take it again).
TEST_F(PictureViewTest, EachPagingKeyOfTheModalRunMovesOnePicture) {
  const auto paths = Pictures(5, 64, 48);
  TestViewer v;
  v.SetPictureList(paths);
  v.SetCurrentPicture(paths[1]);
  HWND shown = nullptr;
  const auto at = [&](int index) { return [&v, index] { return v.GetCurrentIndex() == index; }; };
  uitest::ModalKeys person;
  person.Press([&] { return v.GetHWND(); },
               [&] {
                 shown = v.GetHWND();
                 return shown != nullptr && IsWindowVisible(shown) && GetFocus() == shown;
               },
               {{"Right", Qt::Key_Right, at(2)},
                {"Page Down", Qt::Key_PageDown, at(3)},
                {"Left", Qt::Key_Left, at(2)},
                {"Space", Qt::Key_Space, at(3)}},
               [&] { PostMessageW(shown, WM_CLOSE, 0, 0); });
  EXPECT_EQ(v.DoModal(), IDCANCEL);
  EXPECT_EQ(v.GetCurrentIndex(), 3);
}

TEST_F(PictureViewTest, StepsThroughTwentyPicturesHoldingAtMostSevenDecoded) {
  const auto paths = Pictures(20, 1600, 1200);
  TestViewer v;
  OpenAt(v, paths, 0, false);
  EXPECT_FALSE(v.ShowsPicture());  // still loading
  ReportAll(v, 20);
  ASSERT_TRUE(PumpUntil([&] { return v.ShowsPicture(); }));
  // Fitted into the picture area, never beyond it, aspect kept.
  const RECT area = v.GetPictureArea();
  auto* shown = v.GetShownBitmap();
  EXPECT_LE(static_cast<int>(shown->GetWidth()), area.right - area.left);
  EXPECT_LE(static_cast<int>(shown->GetHeight()), area.bottom - area.top);
  EXPECT_NEAR(static_cast<double>(shown->GetWidth()) / shown->GetHeight(), 4.0 / 3.0, 0.02);

  v.Key(VK_LEFT);  // the first picture: previous does nothing
  EXPECT_EQ(v.GetCurrentIndex(), 0);
  for (int i = 1; i < 20; ++i) {
    v.Key(i % 2 ? VK_RIGHT : VK_NEXT);
    ASSERT_EQ(v.GetCurrentIndex(), i);
    EXPECT_EQ(v.GetCurrentPicture(), paths[i]);
    ASSERT_TRUE(PumpUntil([&] { return v.HasDecodedPreview(paths[i]) && v.ShowsPicture(); })) << i;
    EXPECT_LE(v.DecodedPreviewCount(), 7u);
    // The pictures outside the neighbourhood were let go.
    if (i >= 4) EXPECT_FALSE(v.HasDecodedPreview(paths[i - 4]));
  }
  v.Key(VK_SPACE);  // the last: next does nothing
  EXPECT_EQ(v.GetCurrentIndex(), 19);
  v.Key(VK_PRIOR);
  EXPECT_EQ(v.GetCurrentIndex(), 18);
}

TEST_F(PictureViewTest, APictureFirstReportedWithoutPreviewKeepsShowingTheErrorPicture) {
  const auto paths = Pictures(2);
  TestViewer v;
  OpenAt(v, paths, 0, false);
  v.OnThumbnailReady(paths[0], L"");
  v.OnThumbnailReady(paths[0], Preview(0));  // later reports do not replace the first
  ASSERT_TRUE(PumpUntil([&] { return Settled(v); }));
  EXPECT_FALSE(v.ShowsPicture());
  EXPECT_FALSE(v.HasDecodedPreview(paths[0]));
  // A damaged preview file shows the error picture too, without hanging the loader.
  const fs::path damaged = dir / "damaged.png";
  { std::FILE* f = std::fopen(damaged.c_str(), "wb"); std::fputs("\x89PNG\r\n garbage", f); std::fclose(f); }
  v.OnThumbnailReady(paths[1], W(damaged));
  v.Key(VK_RIGHT);
  ASSERT_TRUE(PumpUntil([&] { return Settled(v); }));
  EXPECT_EQ(v.GetCurrentIndex(), 1);
  EXPECT_FALSE(v.ShowsPicture());
}

TEST_F(PictureViewTest, PreviewsOfPathsOutsideTheListAreNeitherDecodedNorKept) {
  const auto paths = Pictures(2);
  TestViewer v;
  OpenAt(v, paths, 0, false);
  for (int i = 0; i < 200; ++i) v.OnThumbnailReady(W(dir / ("elsewhere" + std::to_string(i) + ".jpg")), Preview(1));
  v.OnThumbnailReady(paths[0], Preview(0));
  ASSERT_TRUE(PumpUntil([&] { return v.ShowsPicture(); }));
  EXPECT_EQ(v.DecodedPreviewCount(), 1u);
  EXPECT_FALSE(v.HasDecodedPreview(W(dir / "elsewhere0.jpg")));
}

TEST_F(PictureViewTest, NothingArrivingWithinTheTimeOutShowsTheErrorPicture) {
  const auto paths = Pictures(1);
  TestViewer v;
  OpenAt(v, paths, 0, false);
  // The loading state: the turn buttons wait for a picture.
  EXPECT_FALSE(v.GetControl(CDlgPictureView::kTurnRight)->IsEnabled());
  v.Fire(CDlgPictureView::kLoadTimeoutTimer);
  EXPECT_FALSE(v.ShowsPicture());
  EXPECT_FALSE(v.GetControl(CDlgPictureView::kLoading)->IsVisible());
}

TEST_F(PictureViewTest, TwoClockwiseTurnsShowThePictureUpsideDownAndReopeningShowsItAsStored) {
  const auto paths = Pictures(1, 200, 100);
  auto corner = [](const Gdiplus::Bitmap* cb, bool topLeft) {
    auto* b = const_cast<Gdiplus::Bitmap*>(cb);
    Gdiplus::Color c;
    b->GetPixel(topLeft ? 2 : b->GetWidth() - 3, topLeft ? 2 : b->GetHeight() - 3, &c);
    return c.GetR() > 200 && c.GetG() < 60;
  };
  for (int round = 0; round < 2; ++round) {
    TestViewer v;
    OpenAt(v, paths, 0);
    EXPECT_TRUE(corner(v.GetShownBitmap(), true));
    if (round == 1) break;  // reopened: as stored
    TNotifyUI click;
    click.pSender = v.GetControl(CDlgPictureView::kTurnRight);
    ASSERT_NE(click.pSender, nullptr);
    v.Notify(click);
    EXPECT_EQ(v.GetShownBitmap()->GetWidth(), 100u);  // a quarter: width and height swap
    v.Notify(click);
    EXPECT_EQ(v.GetShownBitmap()->GetWidth(), 200u);
    EXPECT_FALSE(corner(v.GetShownBitmap(), true));
    EXPECT_TRUE(corner(v.GetShownBitmap(), false));
  }
}

TEST_F(PictureViewTest, DeleteAsksWithThePreviewRemovesThePictureAndClosesAfterTheLast) {
  const auto paths = Pictures(2);
  TestViewer v;
  OpenAt(v, paths, 1);

  v.answer = IDCANCEL;
  v.Key(VK_DELETE);
  EXPECT_TRUE(v.deleted.empty());
  ASSERT_EQ(v.boxes.size(), 1u);
  EXPECT_EQ(v.boxes[0], L"您确定要删除这张图片吗？");
  EXPECT_EQ(v.boxPictures, std::vector<std::wstring>{Preview(1)});

  v.answer = IDOK;
  v.deleteWorks = false;
  v.Key(VK_DELETE);
  EXPECT_EQ(v.boxes.back(), L"删除图片失败。");
  EXPECT_EQ(v.GetPictureList().size(), 2u);

  v.deleteWorks = true;
  v.Key(VK_DELETE);
  EXPECT_EQ(v.deleted.back(), paths[1]);
  EXPECT_EQ(v.GetPictureList(), std::vector<std::wstring>{paths[0]});
  EXPECT_EQ(v.GetCurrentIndex(), 0);
  EXPECT_EQ(v.GetCurrentPicture(), paths[0]);
  v.Key(VK_DELETE);
  EXPECT_TRUE(v.GetPictureList().empty());
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(v.GetHWND()); }));  // the list is empty: closed
}

TEST_F(PictureViewTest, ClicksOnTheHalvesPageOnlyOnceTheLayoutIsReady) {
  const auto paths = Pictures(3);
  TestViewer v;
  OpenAt(v, paths, 1);
  const RECT left = v.GetLeftZone(), right = v.GetRightZone();
  const POINT inLeft{left.left + 10, (left.top + left.bottom) / 2}, inRight{right.right - 10, (right.top + right.bottom) / 2};
  v.Click(inLeft);
  EXPECT_EQ(v.GetCurrentIndex(), 1);  // within the first 500 ms
  v.Fire(CDlgPictureView::kLayoutReadyTimer);
  v.Click(inLeft);
  EXPECT_EQ(v.GetCurrentIndex(), 0);
  EXPECT_EQ(v.GetHoverCursor(), 210);  // the first picture: nothing before it
  v.Click(inRight);
  v.Click(inRight);
  EXPECT_EQ(v.GetCurrentIndex(), 2);
  EXPECT_EQ(v.GetHoverCursor(), 209);
  SendMessageW(v.GetHWND(), WM_MOUSEMOVE, 0, MAKELPARAM(inLeft.x, inLeft.y));
  EXPECT_EQ(v.GetHoverCursor(), 208);
}

TEST_F(PictureViewTest, TheInstallOfferIsAskedOnceASecondAfterOpeningWithTheViewerAsOwner) {
  std::vector<HWND> asked;
  CDlgPictureView::SetInstallPrompt([&](HWND viewer) { asked.push_back(viewer); });
  const auto paths = Pictures(2);
  TestViewer v;
  win::ManualClock clock(100000);
  OpenAt(v, paths, 0);
  ASSERT_TRUE(PumpUntil([&] { return v.IsLoaderIdle(); }));  // no send of the loader's left to time out
  clock.Advance(CDlgPictureView::kInstallPromptMs - 1);
  viewer_test::PumpAll();
  EXPECT_TRUE(asked.empty()) << "asked before its second";
  clock.Advance(1);
  ASSERT_TRUE(PumpUntil([&] { return !asked.empty(); }));
  EXPECT_EQ(asked, std::vector<HWND>{v.GetHWND()});
  // The timer went with its expiry: once a timer of the test's own, due after the offer's
  // next expiry, has fired, a timer left running would have asked again.
  win::testing::RecordingWindow watch({.style = WS_POPUP, .keeps = [](UINT m) { return m == WM_TIMER; }});
  ASSERT_NE(SetTimer(watch.hwnd, 1, CDlgPictureView::kInstallPromptMs + 10, nullptr), 0u);
  clock.Advance(CDlgPictureView::kInstallPromptMs + 10);
  ASSERT_TRUE(PumpUntil([&] { return watch.Saw(WM_TIMER); }));
  KillTimer(watch.hwnd, 1);
  EXPECT_EQ(asked.size(), 1u);
  CDlgPictureView::SetInstallPrompt(nullptr);
}

TEST_F(PictureViewTest, TheDeleteMenuOfDerivedViewersIsMadeOnceWithTheViewersMenuLook) {
  const auto paths = Pictures(1);
  TestViewer v;
  OpenAt(v, paths, 0);
  EXPECT_EQ(v.GetControl(CDlgPictureView::kDeleteMenu), nullptr);  // not before it is asked for
  CUIMenuButton* menu = v.GetDeleteMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(v.GetControl(CDlgPictureView::kDeleteMenu), menu);
  EXPECT_EQ(v.GetDeleteMenu(), menu);
  EXPECT_EQ(menu->GetItemHeight(), 62);
  ASSERT_NE(menu->AddMenuItem(1, L"删除"), nullptr);
  EXPECT_EQ(menu->LevelItems(-1).size(), 1u);
}

TEST_F(PictureViewTest, TheStripSelectsAndCountsThePictures) {
  const auto paths = Pictures(12);
  TestViewer v(true);
  OpenAt(v, paths, 2);
  auto* strip = v.GetThumbStrip();
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->GetCurSel(), 2);
  EXPECT_EQ(std::wstring(v.GetControl(CDlgPictureView::kCounter)->GetText()), L"第 3/12 张");
  ASSERT_TRUE(strip->SetCurSel(7));  // a click on a thumbnail
  EXPECT_EQ(v.GetCurrentIndex(), 7);
  EXPECT_EQ(std::wstring(v.GetControl(CDlgPictureView::kCounter)->GetText()), L"第 8/12 张");
  v.Key(VK_RIGHT);
  EXPECT_EQ(strip->GetCurSel(), 8);
  EXPECT_EQ(v.GetCurrentIndex(), 8);
}

// A strip picture other than the shown one is decoded later. Nothing else draws the strip,
// so its cell shows the picture only when the decode itself asks for the cell: once the
// window has painted, the cell is what a repaint of the whole window draws there.
TEST_F(PictureViewTest, AStripCellShowsItsPictureOnceItsDecodeFinishes) {
  const auto paths = Pictures(6);
  TestViewer v(true);
  OpenAt(v, paths, 0, false);
  v.OnThumbnailReady(paths[0], Preview(0));
  ASSERT_TRUE(PumpUntil([&] { return v.ShowsPicture() && Settled(v); }));
  auto* strip = v.GetThumbStrip();
  ASSERT_NE(strip, nullptr);
  const RECT cell = strip->GetCellRect(2);
  ASSERT_GT(cell.right, cell.left) << "the third picture is on the strip's page";
  // Inside the cell, off the preview's red quarter.
  const POINT at{(cell.left + 3 * cell.right) / 4, (cell.top + 3 * cell.bottom) / 4};
  HDC shown = v.GetPaintManager().GetBackDC();
  ASSERT_NE(shown, nullptr);
  const COLORREF empty = GetPixel(shown, at.x, at.y);

  v.OnThumbnailReady(paths[2], Preview(2));
  ASSERT_TRUE(PumpUntil([&] { return v.HasDecodedPreview(paths[2]) && Settled(v); }));
  const COLORREF afterDecode = GetPixel(shown, at.x, at.y);
  InvalidateRect(v.GetHWND(), nullptr, FALSE);
  ASSERT_TRUE(PumpUntil([&] { return Settled(v); }));
  const COLORREF repainted = GetPixel(shown, at.x, at.y);
  EXPECT_NE(repainted, empty) << "the picture differs from the empty cell";
  EXPECT_EQ(afterDecode, repainted) << "the cell kept its empty frame after the decode";
}

// The window's thread is held while the loader decodes the shown picture, until the loader
// has handed it over (a send with a time-out gave up after 500 ms of this and the picture
// was never shown); once the thread is free the picture shows.
TEST_F(PictureViewTest, APictureDecodedWhileTheWindowIsBusyShowsOnceTheWindowIsFree) {
  const auto paths = Pictures(3, 1600, 1200);
  TestViewer v;
  OpenAt(v, paths, 0, false);
  ASSERT_TRUE(PumpUntil([&] { return Settled(v); }));
  ASSERT_FALSE(v.ShowsPicture());
  v.OnThumbnailReady(paths[0], Preview(0));
  // This is the window's thread: nothing is handled while it waits.
  ASSERT_TRUE(win::testing::WaitFor([&] { return v.HasDecodedPreview(paths[0]) && v.IsLoaderIdle(); },
                                    std::chrono::seconds(30)));
  EXPECT_FALSE(v.ShowsPicture());
  ASSERT_TRUE(PumpUntil([&] { return v.ShowsPicture(); })) << "the picture was lost while the window was busy";
  EXPECT_FALSE(v.GetControl(CDlgPictureView::kLoading)->IsVisible());
}

// The threads of this process now, but for the image library's pooled workers (they come
// and go on their own).
std::set<std::string> ProcessThreads() {
  std::set<std::string> ids;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/self/task", ec)) {
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    if (name != "Thread (pooled)") ids.insert(task.path().filename().string());
  }
  return ids;
}

TEST_F(PictureViewTest, ReportsFloodingWhileTheViewerClosesEndWithTheLoaderJoined) {
  const auto paths = Pictures(8, 800, 600);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const std::set<std::string> before = ProcessThreads();
    std::atomic<bool> stop{false};
    std::atomic<int> reports{0};
    auto* v = new TestViewer;
    OpenAt(*v, paths, 0, false);
    // The engine reports the first seven pictures over and over.
    std::thread engine([&] {
      for (int i = 0; !stop; i = (i + 1) % 7, ++reports) v->OnThumbnailReady(paths[i], Preview(i));
    });
    // The loader keeps up with the flood while the viewer is open.
    ASSERT_TRUE(PumpUntil([&] { return v->ShowsPicture() && v->DecodedPreviewCount() >= 3; }));
    DestroyWindow(v->GetHWND());
    const int atClose = reports.load();
    ASSERT_TRUE(PumpUntil([&] { return reports.load() > atClose + 100; })) << "reports go on after the close";
    v->OnThumbnailReady(paths[7], Preview(7));  // first reported once the window is gone
    stop = true;
    engine.join();
    // The loader ends with the window, before the viewer (and its cache) goes.
    EXPECT_TRUE(PumpUntil([&] {
      const std::set<std::string> now = ProcessThreads();
      return std::includes(before.begin(), before.end(), now.begin(), now.end());
    })) << "the loader still runs after the window went";
    EXPECT_FALSE(v->HasDecodedPreview(paths[7])) << "a report after the close was decoded";
    EXPECT_TRUE(v->HasDecodedPreview(paths[0]));
    delete v;  // joins the loader before the cache goes
  }
}

TEST_F(PictureViewTest, EmptyListSaysThereIsNothingToShow) {
  TestViewer v(true);
  v.Open();
  EXPECT_EQ(std::wstring(v.GetControl(CDlgPictureView::kCounter)->GetText()), L"没有图片可以预览");
  EXPECT_FALSE(v.GetControl(CDlgPictureView::kDelete)->IsEnabled());
  EXPECT_FALSE(v.GetControl(CDlgPictureView::kDownload)->IsEnabled());
  v.Key(VK_DELETE);
  EXPECT_TRUE(v.boxes.empty());
}

// ---- the wait for a full-size picture ----

// A viewer open at one picture, and waits for that picture with the viewer as their owner.
class DownloadWaitTest : public PictureViewTest {
 protected:
  void SetUp() override {
    PictureViewTest::SetUp();
    paths = Pictures(1);
    OpenAt(v, paths, 0, false);
  }
  bool InitWait(CDownloadLoadingWnd& wait) {
    return wait.Init(v.GetHWND(), kDownloadLoadingSkin, L"图片预览-查看原图", v.GetHWND()) != nullptr;
  }
  // The engine's error report: a status record in the error state, with the error's kind
  // and code (the text and the file it is about are the test's).
  static desk::SyncStatusRecord ErrorReport() {
    desk::SyncStatusRecord error;
    error.PutU32(desk::SyncStatusRecord::kDisplayStatus, 7);
    error.PutU32(desk::SyncStatusRecord::kErrorKind, skyapi::kErrDiskFull);
    error.PutU32(desk::SyncStatusRecord::kErrorCode, 31);
    return error;
  }
  std::vector<std::wstring> paths;
  TestViewer v;
};

TEST_F(DownloadWaitTest, OnlyAnUpdateOrErrorForTheWaitedPathEndsTheWait) {
  CDownloadLoadingWnd wait(paths[0]);
  ASSERT_TRUE(InitWait(wait));
  ::ShowWindow(wait.GetHWND(), SW_SHOW);
  Pump();
  auto item = [](const std::wstring& path, uint32_t state) {
    desk::FileItemRecord r;
    skyapi::Zero(r);
    r.state = state;
    skyapi::CopyText(r.localPath, path);
    return r;
  };
  std::wstring upper = paths[0];
  for (auto& c : upper) c = static_cast<wchar_t>(std::towupper(c));
  EXPECT_EQ(v.OnDirEntry(item(W(dir / "other.jpg"), skyapi::kItemSynced), 0), 0);
  EXPECT_EQ(v.OnDirEntry(item(upper, skyapi::kItemSynced), 0), 0);  // letter case differs
  EXPECT_EQ(v.OnDirEntry(item(paths[0], skyapi::kItemDownloading), 0), 0);  // not final
  desk::SyncStatusRecord error = ErrorReport();
  error.PutText(desk::SyncStatusRecord::kErrorText, desk::SyncStatusRecord::kErrorTextUnits, L"空间不足");
  error.PutText(desk::SyncStatusRecord::kErrorDetail, desk::SyncStatusRecord::kErrorDetailUnits, W(dir / "other.jpg"));
  v.OnTaskProgress(100, error);  // about another file
  ASSERT_TRUE(PumpUntil([&] { return win::testing::Painted(wait.GetHWND()); }));  // what it posted is handled
  EXPECT_EQ(wait.GetResult(), CDownloadLoadingWnd::kWaiting);
  error.PutText(desk::SyncStatusRecord::kErrorDetail, desk::SyncStatusRecord::kErrorDetailUnits, paths[0]);
  v.OnTaskProgress(100, error);
  ASSERT_TRUE(PumpUntil([&] { return wait.GetResult() != CDownloadLoadingWnd::kWaiting; }));
  EXPECT_EQ(wait.GetResult(), CDownloadLoadingWnd::kFailed);
  EXPECT_EQ(wait.GetErrorCode(), 31);
  EXPECT_EQ(wait.GetErrorText(), L"空间不足");
}

// Errors posted to the wait and not read when it goes (closed, its viewer going) are freed with
// it: the sanitizer's leak check is the assertion.
TEST_F(DownloadWaitTest, ErrorTextsStillQueuedWhenTheWaitGoesAreFreedWithIt) {
  CDownloadLoadingWnd wait(paths[0]);
  ASSERT_TRUE(InitWait(wait));
  ::ShowWindow(wait.GetHWND(), SW_SHOW);
  Pump();
  const HWND hwnd = wait.GetHWND();
  desk::SyncStatusRecord error = ErrorReport();
  error.PutText(desk::SyncStatusRecord::kErrorText, desk::SyncStatusRecord::kErrorTextUnits, L"空间不足");
  error.PutText(desk::SyncStatusRecord::kErrorDetail, desk::SyncStatusRecord::kErrorDetailUnits, paths[0]);
  v.OnTaskProgress(100, error);
  v.OnTaskProgress(100, error);
  MSG m{};
  ASSERT_TRUE(PeekMessageW(&m, hwnd, WM_DOWNLOADLOADING_DONE, WM_DOWNLOADLOADING_DONE, PM_NOREMOVE));
  DestroyWindow(hwnd);
  EXPECT_FALSE(PeekMessageW(&m, hwnd, WM_DOWNLOADLOADING_DONE, WM_DOWNLOADLOADING_DONE, PM_NOREMOVE));
  EXPECT_EQ(wait.GetResult(), CDownloadLoadingWnd::kWaiting);
}

TEST_F(DownloadWaitTest, TheWaitedPathEndsItDownloadedOrFailedAndEscCancels) {
  const struct {
    uint32_t state;
    int32_t failure;
    int result;
  } cases[] = {
      {skyapi::kItemSynced, 0, CDownloadLoadingWnd::kDownloaded},
      {skyapi::kItemError, 5, CDownloadLoadingWnd::kFailed},
  };
  for (const auto& c : cases) {
    CDownloadLoadingWnd wait(paths[0]);
    ASSERT_TRUE(InitWait(wait));
    desk::FileItemRecord r;
    skyapi::Zero(r);
    r.state = c.state;
    r.errorType = c.failure;
    skyapi::CopyText(r.localPath, paths[0]);
    EXPECT_EQ(v.OnDirEntry(r, 0), 1);
    ASSERT_TRUE(PumpUntil([&] { return wait.GetResult() != CDownloadLoadingWnd::kWaiting; }));
    EXPECT_EQ(wait.GetResult(), c.result);
  }
  CDownloadLoadingWnd wait(paths[0]);
  ASSERT_TRUE(InitWait(wait));
  SendMessageW(wait.GetHWND(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(wait.GetResult(), CDownloadLoadingWnd::kCancelled);
}

// The wait is found by its class, so any process of the user can send it these messages:
// made-up numbers, or the address of a real text of this process, claim nothing and end
// nothing; the texts the senders hand out still do.
TEST_F(DownloadWaitTest, NumbersNoSenderHandedOutClaimAndEndNothing) {
  CDownloadLoadingWnd wait(paths[0]);
  ASSERT_TRUE(InitWait(wait));
  const DownloadWaitText real{paths[0]};
  for (std::uintptr_t forged : {std::uintptr_t{0}, std::uintptr_t{0x5eed1234}, reinterpret_cast<std::uintptr_t>(&real)}) {
    EXPECT_EQ(SendMessageW(wait.GetHWND(), WM_DOWNLOADLOADING_QUERY, forged, 0), 0);
    SendMessageW(wait.GetHWND(), WM_DOWNLOADLOADING_DONE, 31, static_cast<LPARAM>(forged));
  }
  EXPECT_EQ(wait.GetResult(), CDownloadLoadingWnd::kWaiting);
  EXPECT_EQ(wait.GetErrorCode(), 0);
  const std::uintptr_t asked = HandDownloadWaitText(paths[0]);
  EXPECT_EQ(SendMessageW(wait.GetHWND(), WM_DOWNLOADLOADING_QUERY, asked, 0), 1);
  EXPECT_FALSE(TakeDownloadWaitText(asked)) << "the wait took the path";
  SendMessageW(wait.GetHWND(), WM_DOWNLOADLOADING_DONE, 31, static_cast<LPARAM>(HandDownloadWaitText(L"空间不足")));
  EXPECT_EQ(wait.GetResult(), CDownloadLoadingWnd::kFailed);
  EXPECT_EQ(wait.GetErrorText(), L"空间不足");
}

// The key as the user presses it: through the modal run, whose skin translation turns Esc
// into a click of the window's cancel control (and would keep it from a window without one).
TEST_F(DownloadWaitTest, EscPressedDuringTheModalRunCancelsIt) {
  CDownloadLoadingWnd wait(paths[0]);
  ASSERT_TRUE(InitWait(wait));
  ASSERT_TRUE(PostMessageW(wait.GetHWND(), WM_KEYDOWN, VK_ESCAPE, 0));
  // Read after the key: ends the run (unanswered) should the key be lost.
  ASSERT_TRUE(PostMessageW(wait.GetHWND(), WM_CLOSE, 0, 0));
  wait.ShowModal();
  EXPECT_EQ(wait.GetResult(), CDownloadLoadingWnd::kCancelled);
  EXPECT_FALSE(IsWindow(wait.GetHWND()));
}

}  // namespace

// Pictures of the viewer to look at, when asked: with VIEWER_PICTURES naming a folder, the
// viewer with its strip is saved there after showing, paging and turning. Under a display
// (Xvfb) the window stays up for VIEWER_HOLD_MS so that it can be grabbed from outside.
namespace {

// Once the shown picture is decoded and on the window.
bool SaveSurface(TestViewer& v, const fs::path& file) {
  if (!PumpUntil([&] { return v.ShowsPicture() && v.IsLoaderIdle() && win::testing::Painted(v.GetHWND()); }, 60000))
    return false;
  const QImage surface = win::SurfaceOf(v.GetHWND());
  return !surface.isNull() && surface.save(QString::fromStdString(file.string()), "PNG");
}

PICTURE_F(PictureViewTest, PictureWhenAsked) {
  const char* where = std::getenv("VIEWER_PICTURES");
  if (where == nullptr) GTEST_SKIP() << "set VIEWER_PICTURES to a folder to get the pictures";
  const fs::path out(where);
  fs::create_directories(out);
  const auto paths = Pictures(20, 1200, 800);
  TestViewer v(true);
  OpenAt(v, paths, 3);
  EXPECT_TRUE(SaveSurface(v, out / "viewer_first.png"));
  v.Key(VK_RIGHT);
  v.Key(VK_RIGHT);
  ASSERT_TRUE(PumpUntil([&] { return v.HasDecodedPreview(paths[5]) && v.ShowsPicture(); }));
  TNotifyUI click;
  click.pSender = v.GetControl(CDlgPictureView::kTurnRight);
  v.Notify(click);
  EXPECT_TRUE(SaveSurface(v, out / "viewer_turned.png"));
  if (const char* hold = std::getenv("VIEWER_HOLD_MS")) PumpFor(static_cast<DWORD>(std::atoi(hold)));
}

}  // namespace
