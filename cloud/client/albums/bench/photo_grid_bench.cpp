// The all-pictures grid of 20,000 photos grouped by day (40 a day) in a shown window
// (headless): regrouping after a change (the groups built again, ordered, the "more" cells
// placed; wanted: at most 100 ms), and one scroll step of the grouped grid with the
// thumbnails drawn, as the drawing thread has the window do it (wanted: at most 16 ms a
// frame). Release build.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <vector>

#include "albums/photo_lists.h"
#include "foundation/file_util.h"

namespace {

using namespace skydesk;

constexpr int kPhotos = 20000;
constexpr int kPerDay = 40;

void EnsureApp() {
  if (QApplication::instance() == nullptr) {
    static int argc = 1;
    static char arg0[] = "photo_grid_bench";
    static char* argv[] = {arg0, nullptr};
    new QApplication(argc, argv);
  }
}

class BenchGrid : public CAllPictureListCtrl {
 public:
  void Frame(const RECT& all) {
    Relayout(0, -1);
    DrawReality(all);
  }
  void Regroup() {
    RequestRegroup();
    RegroupIfNeeded();
    ApplyShownLines();
  }
};

struct Fixture {
  Fixture() {
    EnsureApp();
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"PhotoGridBenchFrame";
    RegisterClassW(&wc);
    frame = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 1000, 700, nullptr, nullptr, nullptr, nullptr);
    grid = std::make_unique<BenchGrid>();
    grid->Create(WS_VISIBLE, RECT{0, 0, 1000, 700}, frame, 1);
    ShowWindow(frame, SW_SHOWNOACTIVATE);
    grid->InsertColumn(0, L"名称", 120, 0);
    grid->SetIconSize(120, 120);
    grid->SetDrawEnabled(FALSE, FALSE, FALSE);  // the benchmark runs the steps itself
    for (int i = 0; i < 4; ++i) thumbs.push_back(std::make_unique<Gdiplus::Bitmap>(120, 120));
    std::vector<ItemInsertInfo> records(kPhotos);
    for (int i = 0; i < kPhotos; ++i) {
      records[static_cast<size_t>(i)].text.Format(L"IMG_%06d.jpg", i);
      records[static_cast<size_t>(i)].key.Format(L"%06d", i);
      records[static_cast<size_t>(i)].image = thumbs[static_cast<size_t>(i % 4)].get();
    }
    grid->InsertItems(records);
    for (int i = 0; i < kPhotos; ++i) {
      const FILETIME ft = UnixSecondsToFileTime(1600000000 + (i / kPerDay) * 86400 + (i % kPerDay) * 60);
      grid->SetItemTime(i, (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    }
    grid->SetGroupGranularity(CAllPictureListCtrl::kByDay);
    grid->Regroup();
    grid->Frame(all);
  }
  ~Fixture() {
    grid->DestroyWindow();
    DestroyWindow(frame);
  }
  RECT all{0, 0, 1000, 700};
  HWND frame = nullptr;
  std::unique_ptr<BenchGrid> grid;
  std::vector<std::unique_ptr<Gdiplus::Bitmap>> thumbs;
};

void RegroupAfterAChange(benchmark::State& state) {
  Fixture f;
  int i = 0;
  for (auto _ : state) {
    // One photo's time changes, which asks for the groups anew.
    const FILETIME ft = UnixSecondsToFileTime(1600000000 + (i++ % 500) * 86400);
    f.grid->SetItemTime(7, (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    f.grid->Regroup();
  }
  state.counters["groups"] = f.grid->GetGroupCount();
}
BENCHMARK(RegroupAfterAChange)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

void ScrollFrame(benchmark::State& state) {
  Fixture f;
  int step = 0;
  for (auto _ : state) {
    f.grid->ScrollVertBy((step++ % 200) < 100 ? 60 : -60);
    f.grid->Frame(f.all);
  }
}
BENCHMARK(ScrollFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
