// The group file page with a folder of 10,000 files, in a shown window (headless):
// - FirstListing: a folder opened afresh, its listing merged into an empty list (types, icons,
//   sizes, times and sort keys of every row, the folder's view state), as the UI thread does it.
// - QuietRefresh: the same folder listed again with a hundred files changed since the last
//   listing, merged into the rows shown.
// - PlainFill: the fair floor of both, the same six texts of 10,000 rows added to a bare file
//   list with their records (no listing to read, no icons, no merge).
//   Target: FirstListing and QuietRefresh each hold the UI thread at most 300 ms.
// - ScrollStep/detail and ScrollStep/icons96: one scroll step of the page's list (the layout
//   and the composition of a frame, as the drawing thread has the window do it).
//   Target: at most 16 ms a frame.
//
//   bench/client_groups_ui_listing_bench
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

#include "foundation/text_format.h"
#include "groups_ui/group_file_list.h"
#include "shell/file_info_manager.h"

namespace {

constexpr int kFiles = 10000;

void EnsureApp() {
  if (QApplication::instance() == nullptr) {
    static int argc = 1;
    static char arg0[] = "client_groups_ui_listing_bench";
    static char* argv[] = {arg0, nullptr};
    new QApplication(argc, argv);
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"GroupListingBenchParent";
    RegisterClassW(&wc);
  }
}

// The folder first, then its files: names of a shared folder's mix, sizes, times and sharers.
std::vector<skydesk::CloudFileInfo> Listing(int changed) {
  static const wchar_t* stems[] = {L"report", L"照片", L"合同", L"IMG_", L"第三章", L"Backup", L"视频", L"notes"};
  static const wchar_t* exts[] = {L".txt", L".jpg", L".docx", L".pdf", L".mp4", L".zip"};
  std::vector<skydesk::CloudFileInfo> listing(kFiles + 1);
  listing[0].path = L"/";
  listing[0].folder = true;
  for (int i = 0; i < kFiles; ++i) {
    skydesk::CloudFileInfo& file = listing[static_cast<size_t>(i) + 1];
    file.name = std::wstring(stems[(i * 7) % 8]) + std::to_wstring((i * 7919) % 100003) + exts[i % 6];
    file.path = L"/" + file.name;
    file.size = 1000 + i * 37 + (i < changed ? 1 : 0);
    file.mtime = 1767225600 + i * 60;
    file.ownerName = i % 3 == 0 ? L"设计师" : L"member" + std::to_wstring(i % 17);
    file.ddcnt = i % 13;
    file.dpcnt = i % 5;
  }
  return listing;
}

struct Rig {
  HWND parent = nullptr;
  std::unique_ptr<skydesk::CGroupFileListView> page;

  Rig() {
    EnsureApp();
    parent = CreateWindowExW(0, L"GroupListingBenchParent", L"", WS_POPUP, 0, 0, 896, 460, nullptr, nullptr, nullptr,
                             nullptr);
    page = std::make_unique<skydesk::CGroupFileListView>(L"/tmp/group_listing_bench");
    page->Create(parent, RECT{0, 0, 656, 391});
    ShowWindow(parent, SW_SHOWNOACTIVATE);
  }
  ~Rig() {
    page.reset();
    DestroyWindow(parent);
  }
  void Show(const std::vector<skydesk::CloudFileInfo>& listing) {
    page->OpenFolder(L"101", L"20001", L"/");
    page->ShowListing(L"101", listing, L"");
  }
};

void FirstListing(benchmark::State& state) {
  const auto listing = Listing(0);
  for (auto _ : state) {
    state.PauseTiming();
    {
      Rig rig;
      state.ResumeTiming();
      rig.Show(listing);
      state.PauseTiming();
      if (rig.page->List().GetItemCount(1) != kFiles) state.SkipWithError("rows missing");
    }
    state.ResumeTiming();
  }
}
BENCHMARK(FirstListing)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void QuietRefresh(benchmark::State& state) {
  Rig rig;
  rig.Show(Listing(0));
  // The two listings by turns: every refresh finds a hundred files changed since the last one.
  const std::vector<skydesk::CloudFileInfo> listings[] = {Listing(100), Listing(0)};
  size_t next = 0;
  for (auto _ : state) rig.Show(listings[next++ % 2]);
  if (rig.page->List().GetItemCount(1) != kFiles) state.SkipWithError("rows missing");
}
BENCHMARK(QuietRefresh)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void PlainFill(benchmark::State& state) {
  const auto listing = Listing(0);
  for (auto _ : state) {
    state.PauseTiming();
    {
      EnsureApp();
      CFileListCtrlEx list;
      HWND parent = CreateWindowExW(0, L"GroupListingBenchParent", L"", WS_POPUP, 0, 0, 896, 460, nullptr, nullptr, nullptr, nullptr);
      list.Create(WS_CHILD, RECT{0, 0, 656, 391}, parent, 1);
      for (int c = 0; c < 6; ++c) list.InsertColumn(c, L"c", 100, 0);
      for (int c : {0, 4, 5}) list.SetColumnSortKeyText(c, true);
      std::vector<std::unique_ptr<FileListItem>> records;
      state.ResumeTiming();
      list.SetDrawEnabled(false, false, false, false);
      for (size_t i = 1; i < listing.size(); ++i) {
        const auto& file = listing[i];
        const int row = list.AddItem(list.GetItemCount(1), file.name.c_str(), (L"/tmp/g/101" + file.path).c_str(), false,
                                     nullptr);
        auto record = std::make_unique<FileListItem>();
        record->size = static_cast<uint64_t>(file.size);
        list.SetItemData(row, record.get());
        records.push_back(std::move(record));
        list.SetItemText(row, 1, std::to_wstring(file.ddcnt + file.dpcnt).c_str(), nullptr, false);
        list.SetItemText(row, 2, FormatFileSize(file.size).GetString(), nullptr, false);
        list.SetItemText(row, 3, FormatRelativeTime(file.mtime).c_str(), nullptr, false);
        list.SetItemText(row, 4, file.ownerName.c_str(), nullptr, false);
        list.SetItemText(row, 5, L"文本文档", nullptr, false);
      }
      list.SetDrawEnabled(true, true, true, true);
      state.PauseTiming();
      list.DeleteAllItems();
      DestroyWindow(list.GetSafeHwnd());
      DestroyWindow(parent);
    }
    state.ResumeTiming();
  }
}
BENCHMARK(PlainFill)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void ScrollStep(benchmark::State& state, int iconSize) {
  Rig rig;
  rig.Show(Listing(0));
  rig.page->ApplyIconSize(iconSize, false);
  auto& list = rig.page->List();
  list.Layout(0, -1);
  RECT all{0, 0, 656, 391};
  int step = 0;
  for (auto _ : state) {
    list.ScrollBy((step++ % 200) < 100 ? 60 : -60);
    list.Layout(0, -1);
    list.Draw(all);
  }
}
BENCHMARK_CAPTURE(ScrollStep, detail, 16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ScrollStep, icons96, 96)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
