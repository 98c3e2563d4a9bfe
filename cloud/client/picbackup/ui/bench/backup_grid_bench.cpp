// The picture backup grid of 20,000 scanned pictures with thumbnails in a shown window
// (headless): one scroll step laid out and drawn as the drawing thread has the window do it
// (wanted: at most 16 ms a frame), and a scan batch of 2,000 new rows added, grouped, laid
// out and drawn (wanted: at most 50 ms). Release build.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <vector>

#include "picbackup_ui/backup_list_ctrl.h"
#include "win/time.h"

namespace {

using namespace picbackup_ui;

constexpr int kPictures = 20000;
constexpr int kBatch = 2000;

void EnsureApp() {
  if (QApplication::instance() == nullptr) {
    static int argc = 1;
    static char arg0[] = "backup_grid_bench";
    static char* argv[] = {arg0, nullptr};
    new QApplication(argc, argv);
  }
}

class BenchGrid : public CPictureBackupListCtrl {
 public:
  void Frame(const RECT& all) {
    Relayout(0, -1);
    DrawReality(all);
  }
};

struct Fixture {
  Fixture() {
    EnsureApp();
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"BackupGridBenchFrame";
    RegisterClassW(&wc);
    frame = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 1000, 700, nullptr, nullptr, nullptr, nullptr);
    grid = std::make_unique<BenchGrid>();
    grid->SetIconSize(161, 161);
    grid->Create(WS_VISIBLE, RECT{0, 0, 1000, 700}, frame, 1);
    ShowWindow(frame, SW_SHOWNOACTIVATE);
    grid->InsertColumn(0, L"名称", 200, 0);
    grid->SetSpacing(1, 1);
    grid->SetDrawEnabled(FALSE, FALSE, FALSE);  // the benchmark runs the steps itself
    for (int i = 0; i < 4; ++i) thumbs.push_back(std::make_unique<Gdiplus::Bitmap>(161, 120));
    Add(0, kPictures);
    grid->BuildGroups();
    grid->Frame(all);
  }
  ~Fixture() {
    grid->DeleteAllItems();
    grid->DestroyWindow();
    DestroyWindow(frame);
  }
  // Rows [first, first + count) with their data, times and group.
  void Add(int first, int count) {
    std::vector<ItemInsertInfo> records(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      records[static_cast<size_t>(i)].key.Format(L"%032d", first + i);
      records[static_cast<size_t>(i)].text = records[static_cast<size_t>(i)].key;
      records[static_cast<size_t>(i)].image = thumbs[static_cast<size_t>(i % 4)].get();
    }
    const std::vector<int> rows = grid->InsertItems(records);
    for (int i = 0; i < count; ++i) {
      auto item = std::make_unique<FileListItem>();
      item->name.Format(L"/home/u/Pictures/%d/IMG_%06d.jpg", (first + i) / 100, first + i);
      SetRowKind(*item, (first + i) % 3 ? kKindOther : kKindCamera);
      const int row = rows[static_cast<size_t>(i)];
      grid->SetItemData(row, reinterpret_cast<DWORD_PTR>(item.get()));
      const FILETIME ft = win::UnixSecondsToFileTime(1600000000 + (first + i) * 60);
      grid->SetItemTime(row, (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
      grid->SetRowGroupKey(row, kPictureGroupKey);
      if ((first + i) % 7 == 0) grid->SetRowUploadState(row, true, (first + i) % 100);
      data.push_back(std::move(item));
    }
  }
  RECT all{0, 0, 1000, 700};
  HWND frame = nullptr;
  std::unique_ptr<BenchGrid> grid;
  std::vector<std::unique_ptr<Gdiplus::Bitmap>> thumbs;
  std::vector<std::unique_ptr<FileListItem>> data;
};

void ScrollFrame(benchmark::State& state) {
  Fixture f;
  int step = 0;
  for (auto _ : state) {
    f.grid->ScrollVertBy((step++ % 200) < 100 ? 60 : -60);
    f.grid->Frame(f.all);
  }
}
BENCHMARK(ScrollFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

void AddBatchAndRedraw(benchmark::State& state) {
  Fixture f;
  int next = kPictures;
  for (auto _ : state) {
    f.Add(next, kBatch);
    next += kBatch;
    f.grid->BuildGroups();
    f.grid->Frame(f.all);
  }
  state.counters["rows"] = f.grid->GetItemCount(1, 1);
}
BENCHMARK(AddBatchAndRedraw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
