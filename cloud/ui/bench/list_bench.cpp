// Scrolling a list of 10,000 text rows (three columns: text, progress, size) in a
// shown window: each iteration moves the scroll position by a few rows, which lays
// the rows out again, and repaints the window's root into the back buffer. The
// target is under 6 ms of wall time per scroll and repaint in a Release build.
#include <benchmark/benchmark.h>

#include <string>

#include "demo_images.h"
#include "demo_lists.h"
#include "ui/list_control.h"
#include "ui/paint_manager.h"
#include "ui/ui_app.h"
#include "ui/window_wnd.h"
#include "ui_bench_support.h"

namespace {

constexpr int kRows = 10000;

class ListBenchWindow : public UiBenchWindow {
 public:
  DemoImages images = MakeDemoImages();
  DemoListImages listImages = MakeDemoListImages();
  CUIList* list = nullptr;

 protected:
  CUIControl* BuildRoot() override {
    list = MakeDemoTransferList(listImages, images.Progress(), 0);
    list->SetRedraw(false);
    for (int i = 0; i < kRows; ++i) {
      const int row = list->InsertTextItem(i, (L"文件 file_" + std::to_wstring(i) + L".jpg").c_str());
      list->SetItemText(row, 2, (std::to_wstring(i % 977) + L" KB").c_str());
      list->SetItemValue(row, i % 101);
    }
    list->SetRedraw(true, false);
    return list;
  }
};

void BM_ScrollAndRepaintListOf10000Rows(benchmark::State& state) {
  ListBenchWindow window;
  HDC back = OpenBenchWindow(window, 640, 480);
  const RECT client{0, 0, 640, 480};
  if (back == nullptr || window.list == nullptr || window.list->GetCount() != kRows) {
    state.SkipWithError("no back buffer or list");
    return;
  }
  int minimum = 0, maximum = 0;
  window.list->GetScrollRange(&minimum, &maximum);
  int pos = 0;
  for (auto _ : state) {
    pos += 3 * window.list->GetItemHeight();
    if (pos > maximum) pos = 0;
    window.list->SetScrollPos(pos);
    PaintInto(back, window.list, client);
  }
  benchmark::DoNotOptimize(window.pm.GetBackBitmap());
}
// Wall time, the median of interleaved repetitions: Qt's raster engine hands parts of
// image and text drawing to a thread pool, so the main thread's CPU time understates a frame.
BENCHMARK(BM_ScrollAndRepaintListOf10000Rows)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) { return RunUiBenchmarks(argc, argv); }
