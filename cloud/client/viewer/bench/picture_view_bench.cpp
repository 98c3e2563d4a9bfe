// The picture viewer's step to the next picture whose preview is decoded already: from the
// key to the picture in the image control and the window drawn (headless, full screen of
// the offscreen display, 1280 x 1280 previews; wanted: within one 16 ms frame). The
// previews are decoded by the loader before the timing starts; each step goes back and
// forth between two neighbours, so both stay in the cache. Release build.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QColor>
#include <QImage>

#include <filesystem>
#include <thread>

#include "ui/ui_app.h"
#include "viewer/picture_view.h"
#include "win/user.h"

namespace {

namespace fs = std::filesystem;

void EnsureApp() {
  if (QApplication::instance() == nullptr) {
    static int argc = 1;
    static char arg0[] = "picture_view_bench";
    static char* argv[] = {arg0, nullptr};
    new QApplication(argc, argv);
  }
  InitUIApplication(nullptr);
}

void Pump() {
  QCoreApplication::processEvents();
  PumpUIMessages();
}

void BM_NextDecodedPicture(benchmark::State& state) {
  EnsureApp();
  const fs::path dir = fs::temp_directory_path() / ("picture_view_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::vector<std::wstring> paths, previews;
  for (int i = 0; i < 4; ++i) {
    paths.push_back((dir / ("pic" + std::to_string(i) + ".jpg")).wstring());
    previews.push_back((dir / ("preview" + std::to_string(i) + ".png")).wstring());
    QImage image(1280, 1280, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(i * 80, 150, 210));
    image.save(QString::fromStdWString(previews.back()), "PNG");
  }
  CDlgPictureView viewer;
  viewer.SetPictureList(paths);
  viewer.SetCurrentPicture(paths[1]);
  viewer.Create(nullptr, CDlgPictureView::kWindowTitle, WS_POPUP | WS_VISIBLE, 0, 0, 0,
                GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  for (int i = 0; i < 4; ++i) viewer.OnThumbnailReady(paths[i], previews[i]);
  while (!viewer.HasDecodedPreview(paths[1]) || !viewer.HasDecodedPreview(paths[2]) || !viewer.GetShownBitmap()) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  bool forward = true;
  for (auto _ : state) {
    SendMessageW(viewer.GetHWND(), WM_KEYDOWN, forward ? VK_RIGHT : VK_LEFT, 0);
    Pump();  // the window paints what it shows
    forward = !forward;
  }
  DestroyWindow(viewer.GetHWND());
  fs::remove_all(dir);
}
BENCHMARK(BM_NextDecodedPicture)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
