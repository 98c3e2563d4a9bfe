// Scrolling a list of text rows (three columns: text, progress, size) in a shown
// window: each iteration moves the scroll position by a few rows, which moves the
// rows in view, and repaints the window's root into the back buffer. Run at 10,000
// and 100,000 rows: a step touches only the rows in view, so its time must not grow
// with the row count; the ratio of the two medians is printed after the table. The
// repetitions of the two row counts take turns (random interleaving is on by default).
// The target is under 6 ms of wall time per scroll and repaint in a Release build.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "bench/interleaved_args.h"
#include "demo_images.h"
#include "demo_lists.h"
#include "ui/list_control.h"
#include "ui/paint_manager.h"
#include "ui/ui_app.h"
#include "ui/window_wnd.h"
#include "ui_bench_support.h"

namespace {

class ListBenchWindow : public UiBenchWindow {
 public:
  explicit ListBenchWindow(int rows) : m_rows(rows) {}
  DemoImages images = MakeDemoImages();
  DemoListImages listImages = MakeDemoListImages();
  CUIList* list = nullptr;

 protected:
  CUIControl* BuildRoot() override {
    list = MakeDemoTransferList(listImages, images.Progress(), 0);
    list->SetRedraw(false);
    for (int i = 0; i < m_rows; ++i) {
      const int row = list->InsertTextItem(i, (L"文件 file_" + std::to_wstring(i) + L".jpg").c_str());
      list->SetItemText(row, 2, (std::to_wstring(i % 977) + L" KB").c_str());
      list->SetItemValue(row, i % 101);
    }
    list->SetRedraw(true, false);
    return list;
  }

 private:
  int m_rows;
};

void BM_ScrollAndRepaintList(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  ListBenchWindow window(rows);
  HDC back = OpenBenchWindow(window, 640, 480);
  const RECT client{0, 0, 640, 480};
  if (back == nullptr || window.list == nullptr || window.list->GetCount() != rows) {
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
BENCHMARK(BM_ScrollAndRepaintList)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// The console table, and the median wall time per step of each row count kept for the ratio.
class StepReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" && !run.error_occurred)
        medians[run.run_name.args] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> medians;  // by row count, in ms
};

}  // namespace

int main(int argc, char** argv) {
  bench::InterleavedArgs args(argc, argv);  // the repetitions of both row counts take turns
  StepReporter reporter;
  const int rc = RunUiBenchmarks(args.argc(), args.argv(), &reporter);
  const auto small = reporter.medians.find("10000"), large = reporter.medians.find("100000");
  if (small != reporter.medians.end() && large != reporter.medians.end() && small->second > 0) {
    std::printf("scroll step: %.3f ms at 10,000 rows, %.3f ms at 100,000 rows, ratio 100k/10k %.2f\n", small->second,
                large->second, large->second / small->second);
  }
  return rc;
}
