// The thumbnail list with 100,000 pictures in 2,000 groups in a shown window (headless):
// one scroll step, i.e. the grouped layout at the new position (the rows keep their
// places; captions coming near the view are measured) and the composition of a frame
// with the pictures drawn, as the drawing thread has the window do it. Target: under
// 8 ms in a Release build.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <vector>

#include "lists/base_list.h"

namespace {

constexpr int kRows = 100000;
constexpr int kGroups = 2000;

void EnsureApp() {
  if (QApplication::instance() == nullptr) {
    static int argc = 1;
    static char arg0[] = "base_list_bench";
    static char* argv[] = {arg0, nullptr};
    new QApplication(argc, argv);
  }
}

// Reaches the window-thread steps the drawing thread sends the window.
class BenchList : public CBaseListCtrl {
 public:
  void Frame(const RECT& all) {
    Relayout(0, -1);
    DrawReality(all);
  }
};

void ScrollStep(benchmark::State& state) {
  EnsureApp();
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = L"BaseListBenchFrame";
  RegisterClassW(&wc);
  HWND frame = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 1000, 700, nullptr, nullptr, nullptr, nullptr);
  auto list = std::make_unique<BenchList>();
  list->SetScrollBarSize(12, 12);
  list->Create(WS_VISIBLE, RECT{0, 0, 1000, 700}, frame, 1);
  ShowWindow(frame, SW_SHOWNOACTIVATE);
  list->InsertColumn(0, L"名称", 120, 0);
  list->SetShowLabels(state.range(0) == 1);
  list->SetDrawEnabled(FALSE, FALSE, FALSE);
  // Thumbnails as the cache holds them: small bitmaps already at the cell size.
  std::vector<std::unique_ptr<Gdiplus::Bitmap>> thumbs;
  for (int i = 0; i < 4; ++i) thumbs.push_back(std::make_unique<Gdiplus::Bitmap>(128, 96 + 8 * i));
  std::vector<ItemInsertInfo> records(kRows);
  for (int i = 0; i < kRows; ++i) {
    records[static_cast<size_t>(i)].text.Format(L"IMG_%06d.jpg", i);
    records[static_cast<size_t>(i)].key.Format(L"/p/%06d", i);
    records[static_cast<size_t>(i)].image = thumbs[static_cast<size_t>(i % 4)].get();
  }
  list->InsertItems(records);
  for (int g = 0; g < kGroups; ++g) {
    CString key;
    key.Format(L"g%04d", g);
    list->AddGroup(key, key);
    for (int i = 0; i < kRows / kGroups; ++i) list->AddToGroup(g * (kRows / kGroups) + i, key);
  }
  RECT all{0, 0, 1000, 700};
  list->Frame(all);
  int step = 0;
  for (auto _ : state) {
    list->ScrollVertBy((step++ % 200) < 100 ? 60 : -60);
    list->Frame(all);
  }
  list->DestroyWindow();
  DestroyWindow(frame);
}
BENCHMARK(ScrollStep)->Arg(1)->Arg(0)->ArgName("labels")->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
