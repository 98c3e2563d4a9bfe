// The album picture viewer over an album of 300 photos whose large thumbnails ("800_600",
// 800 x 600 JPEG) and strip thumbnails ("128_128") lie in the manager's thumbnail cache on
// disk (headless, full screen of the offscreen display, the default skin):
// - NextCachedPicture: the right-arrow key until the next photo's picture is in the image
//   control and the window painted; each step goes on to a photo not shown before, so the
//   viewer's own look-ahead decodes (three pictures on each side) race the steps as they do
//   when the user holds the key. Wanted: within 150 ms.
// - NextPictureAfterOpening: the same key right after the viewer opened on a photo, before
//   the look-ahead had time to decode the next one.
// - StripPageFrame: one page of the thumbnail strip forward or back (alternately, between
//   two pages whose thumbnails are decoded) and the window painted. Wanted: at most 16 ms.
// The manager has no HTTP library, so no request leaves. Release build.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QColor>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "albums/album_model.h"
#include "albums/album_store.h"
#include "albums/thumb_strip.h"
#include "albums_viewer/album_picture_view.h"
#include "bench_session.h"
#include "photo/album_cmd_mgr.h"
#include "suite_roots.h"
#include "ui/skin_manager.h"
#include "ui/ui_app.h"
#include "ui_test_support.h"
#include "win/text.h"
#include "win/user.h"
#include "win/testing/wait.h"

namespace {

using namespace skydesk;
namespace fs = std::filesystem;

constexpr int kPhotos = 300;
constexpr const wchar_t* kAlbum = L"bench_album";
// Looks again every 200 µs, at most 10 s.
constexpr win::testing::Pace kPace{.limit = std::chrono::seconds(10), .step = std::chrono::microseconds(200)};

// The window layer's posted messages and Qt's events (the paints).
void PumpAll() {
  QCoreApplication::processEvents();
  PumpUIMessages();
}

// A picture with detail in it (a hue with noise), so that its JPEG decodes as a photo's does.
void SaveJpeg(const CString& path, int width, int height, int hue) {
  fs::create_directories(fs::path(path.GetString()).parent_path());
  QImage image(width, height, QImage::Format_RGB32);
  const QColor base = QColor::fromHsv(hue % 360, 140, 200);
  uint32_t seed = static_cast<uint32_t>(hue) * 2654435761u + 1;
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int n = static_cast<int>(seed >> 26) - 32;
      line[x] = qRgb(std::clamp(base.red() + n + x / 16, 0, 255), std::clamp(base.green() + n, 0, 255),
                     std::clamp(base.blue() + n + y / 16, 0, 255));
    }
  }
  image.save(QString::fromStdWString(path.GetString()), "JPG", 85);
}

// A model session with one album whose thumbnails are all cached.
struct Session {
  Session() {
    EnsureUiTestApp();
    const fs::path bin = fs::canonical("/proc/self/exe").parent_path().parent_path() / "bin";
    GetSkinManager()->LoadSkin(bin.wstring().c_str(), L"");
    const CString data(win::Utf8ToWide(roots.Root("SUITE_DATA_HOME").string()).c_str());
    album_bench::ConfigureSession(manager, data);
    CPhotoAblumModel& model = GetPhotoAblumModel();
    model.Init();
    AlbumInfo info;
    info.xid = kAlbum;
    info.name = L"相册";
    info.type = 2;
    info.iscreater = 1;
    info.photo_count = kPhotos;
    PhotoAblumEntry* album = model.GetStore()->AddAblum(info, false, kPhotoKindAlbum);
    album->EnsureLoaded();
    std::vector<std::unique_ptr<PhotoInfo>> photos;
    for (int i = 0; i < kPhotos; ++i) {
      auto p = std::make_unique<PhotoInfo>();
      p->nid.Format(L"N%04d", i);
      p->file_hash.Format(L"%040d", i);
      p->fname.Format(L"IMG_%04d.JPG", i);
      p->qid = L"10001";
      p->create_time = p->ext_time = 1700000000 - i * 3600;
      keys.push_back(p->nid.GetString());
      SaveJpeg(manager.GetThumbPath(p->file_hash, CDlgPictureViewEx::LargeSizeFor(GetSystemMetrics(SM_CXSCREEN))),
               800, 600, i * 37);
      SaveJpeg(manager.GetThumbPath(p->file_hash, CDlgPictureViewEx::kStripSize), 128, 128, i * 37);
      photos.push_back(std::move(p));
    }
    album->AddPhotos(std::move(photos), -1);
  }
  ~Session() {
    GetPhotoAblumModel().Uninit();
    PumpAll();
  }
  std::unique_ptr<CDlgPictureViewEx> Open(int first) {
    auto viewer = std::make_unique<CDlgPictureViewEx>();
    viewer->SetAlbum(kAlbum);
    viewer->SetPictureList(keys);
    viewer->SetCurrentPicture(keys[static_cast<size_t>(first)]);
    viewer->Create(nullptr, CDlgPictureView::kWindowTitle, WS_POPUP | WS_VISIBLE, 0, 0, 0,
                   GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    return viewer;
  }

  SuiteRoots roots;
  CCloudCmdAlbumMgr manager;
  std::vector<std::wstring> keys;
};

void NextCachedPicture(benchmark::State& state) {
  Session session;
  auto viewer = session.Open(0);
  if (!win::testing::PumpUntil([&] { return viewer->GetShownBitmap() != nullptr; }, kPace, PumpAll)) {
    state.SkipWithError("the first picture never showed");
    return;
  }
  for (auto _ : state) {
    if (viewer->GetCurrentIndex() + 1 >= kPhotos) {
      state.PauseTiming();
      viewer.reset();
      viewer = session.Open(0);
      win::testing::PumpUntil([&] { return viewer->GetShownBitmap() != nullptr; }, kPace, PumpAll);
      state.ResumeTiming();
    }
    const Gdiplus::Bitmap* before = viewer->GetShownBitmap();
    SendMessageW(viewer->GetHWND(), WM_KEYDOWN, VK_RIGHT, 0);
    // A new picture is a new copy in the image control; the loop pumps the paint after it.
    if (!win::testing::PumpUntil([&] { return viewer->GetShownBitmap() != before; }, kPace, PumpAll)) {
      state.SkipWithError("the next picture never showed");
      break;
    }
    PumpAll();
  }
  viewer.reset();
}
BENCHMARK(NextCachedPicture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(250)->Repetitions(3);

// The step right after the viewer opened: the next picture's decode has at most begun (the
// look-ahead starts with the picture shown), so it is read from the cache file and decoded
// within the step.
void NextPictureAfterOpening(benchmark::State& state) {
  Session session;
  int first = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto viewer = session.Open(first);
    first = (first + 7) % (kPhotos - 1);
    const bool opened = win::testing::PumpUntil([&] { return viewer->GetShownBitmap() != nullptr; }, kPace, PumpAll);
    const Gdiplus::Bitmap* before = viewer->GetShownBitmap();
    state.ResumeTiming();
    if (!opened) {
      state.SkipWithError("the first picture never showed");
      break;
    }
    SendMessageW(viewer->GetHWND(), WM_KEYDOWN, VK_RIGHT, 0);
    if (!win::testing::PumpUntil([&] { return viewer->GetShownBitmap() != before; }, kPace, PumpAll)) {
      state.SkipWithError("the next picture never showed");
      break;
    }
    PumpAll();
    state.PauseTiming();
    viewer.reset();
    PumpAll();
    state.ResumeTiming();
  }
}
BENCHMARK(NextPictureAfterOpening)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40)->Repetitions(3);

void StripPageFrame(benchmark::State& state) {
  Session session;
  auto viewer = session.Open(0);
  CImageThumbList* strip = viewer->GetThumbStrip();
  if (strip == nullptr || !win::testing::PumpUntil([&] { return strip->GetVisibleCount() > 0; }, kPace, PumpAll)) {
    state.SkipWithError("no strip");
    return;
  }
  // The first two pages' thumbnails decoded before the timing starts.
  const int cells = std::min(kPhotos, 2 * strip->GetVisibleCount());
  strip->ScrollPage(false);
  PumpAll();
  strip->ScrollPage(true);
  if (!win::testing::PumpUntil([&] {
        for (int i = 0; i < cells; ++i)
          if (!viewer->HasStripImage(session.keys[static_cast<size_t>(i)])) return false;
        return true;
      }, kPace, PumpAll)) {
    state.SkipWithError("the strip's thumbnails never decoded");
    return;
  }
  bool forward = true;
  for (auto _ : state) {
    strip->ScrollPage(!forward);
    RedrawWindow(viewer->GetHWND(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    PumpAll();
    forward = !forward;
  }
  state.counters["cells"] = strip->GetVisibleCount();
  viewer.reset();
}
BENCHMARK(StripPageFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
