// The simple list with 100,000 rows in a shown window (headless):
// - ScrollStep/detail and ScrollStep/tiles: one scroll step, i.e. the layout of every
//   row and the composition of a frame, as the drawing thread has the window do it.
//   Target: under 8 ms in a Release build.
// - FillAndNameSort: adding the rows (with their GBK sort keys) and one name sort,
//   against SortVersionOfTheSameNames: `sort -V` of the same names from a file, timed
//   in the same run. Target: the list is no slower. Run with
//   --benchmark_enable_random_interleaving=true: the medians of interleaved repetitions
//   of wall time are compared (the sort runs as a child process, so CPU time of this
//   process would not count it).
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/text_format.h"
#include "lists/file_list.h"

namespace {

constexpr int kRows = 100000;

void EnsureApp() {
  if (QApplication::instance() == nullptr) {
    static int argc = 1;
    static char arg0[] = "client_lists_bench";
    static char* argv[] = {arg0, nullptr};
    new QApplication(argc, argv);
  }
}

// Names like a download folder: mixed ASCII, numbers and Chinese.
std::vector<CString> Names() {
  static const wchar_t* stems[] = {L"report", L"照片", L"合同", L"IMG_", L"第三章", L"Backup", L"视频", L"notes"};
  std::vector<CString> names;
  names.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    CString name;
    name.Format(L"%ls%d.txt", stems[(i * 7) % 8], (i * 7919) % 100003);
    names.push_back(name);
  }
  return names;
}

struct Fixture {
  HWND parent = nullptr;
  std::unique_ptr<CFileListCtrlEx> list;
  std::vector<std::unique_ptr<FileListItem>> items;

  explicit Fixture(bool detail) {
    EnsureApp();
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"ListBenchParent";
    RegisterClassW(&wc);
    parent = CreateWindowExW(0, L"ListBenchParent", L"", WS_POPUP, 0, 0, 1000, 700, nullptr, nullptr, nullptr, nullptr);
    list = std::make_unique<CFileListCtrlEx>();
    list->Create(WS_VISIBLE, RECT{0, 0, 1000, 700}, parent, 1);
    for (const wchar_t* t : {L"名称", L"位置", L"修改日期", L"类型", L"大小"}) list->InsertColumn(0, t, 180, 0);
    list->SetColumnSortKeyText(0, true);
    list->SetColumnSort(0, 1, CFileListCtrlEx::CompareByName, 0);
    list->SetDrawEnabled(false, false, false, false);
    list->SetDisplayMode(detail ? 1 : 0);
    if (!detail) list->SetIconSize(96, 96);
    ShowWindow(parent, SW_SHOWNOACTIVATE);
  }
  ~Fixture() {
    list->DestroyWindow();
    DestroyWindow(parent);
  }
  void Fill(const std::vector<CString>& names) {
    for (const CString& name : names) {
      int row = list->AddItem(list->GetItemCount(1), name, CString(L"/disk/") + name, false, nullptr);
      auto item = std::make_unique<FileListItem>();
      list->SetItemData(row, item.get());
      items.push_back(std::move(item));
    }
  }
};

void ScrollStep(benchmark::State& state) {
  Fixture f(state.range(0) == 1);
  f.Fill(Names());
  f.list->Layout(0, -1);
  RECT all{0, 0, 1000, 700};
  int step = 0;
  for (auto _ : state) {
    f.list->ScrollBy((step++ % 200) < 100 ? 60 : -60);
    f.list->Layout(0, -1);
    f.list->Draw(all);
  }
}
BENCHMARK(ScrollStep)->Arg(1)->Arg(0)->ArgName("detail")->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

// Times what `timed` does to a list filled (or not) outside the timing, each iteration
// on a fresh list; teardown is never timed.
template <typename Timed>
void OnFreshList(benchmark::State& state, bool fillFirst, Timed timed) {
  const std::vector<CString> names = Names();
  for (auto _ : state) {
    state.PauseTiming();
    {
      Fixture f(true);
      if (fillFirst) f.Fill(names);
      state.ResumeTiming();
      timed(f, names);
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}

void FillAndNameSort(benchmark::State& state) {
  OnFreshList(state, false, [](Fixture& f, const std::vector<CString>& names) {
    f.Fill(names);
    f.list->SortItem(0, false);
  });
}
BENCHMARK(FillAndNameSort)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

// The two halves of the above apart, to show where the time goes.
void FillOnly(benchmark::State& state) {
  OnFreshList(state, false, [](Fixture& f, const std::vector<CString>& names) { f.Fill(names); });
}
BENCHMARK(FillOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

void NameSortOnly(benchmark::State& state) {
  OnFreshList(state, true, [](Fixture& f, const std::vector<CString>&) { f.list->SortItem(0, false); });
}
BENCHMARK(NameSortOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

void SortVersionOfTheSameNames(benchmark::State& state) {
  const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/list_bench_names.txt";
  {
    std::ofstream out(path, std::ios::binary);
    for (const CString& name : Names()) {
      CStringA utf8 = WideToUtf8A(name.GetString());
      out << utf8.GetString() << '\n';
    }
  }
  const std::string command = "sort -V " + path + " > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("sort -V failed");
  }
  std::remove(path.c_str());
}
BENCHMARK(SortVersionOfTheSameNames)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
