// The duplicate-file check with 100,000 rows (50,000 groups of two) in a shown window
// (headless):
// - ScrollAndRepaint: the list scrolls by one wheel step (three rows) and the window
//   repaints. Target: within 8 ms a frame in a Release build.
// - FillResult: the worker turns the engine's array of 100,000 entries into rows and the
//   window lists them (one whole pass, for reference).
// - PageTurnFrame: one frame of the guide's page turn at 900 x 600, each frame of the
//   animation in turn. Target: within 15 ms a frame.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "binding/zeroze_impl.h"
#include "extras/check_duplicate_dlg.h"
#include "extras/page_turn.h"
#include "front/file_item.h"
#include "front/status_cache.h"
#include "ui/list_control.h"
#include "ui/skin_manager.h"
#include "ui/ui_app.h"
#include "win/text.h"
#include "win/time.h"

namespace {

using namespace extras;

// Even, so that i / 2 in Post gives every row a partner. SearchAndFill also takes this number as
// the sign that a fill is complete.
constexpr int kRows = 100000;

// Plays the engine and its catalogue in one object. A search finds nothing by itself: the result
// reaches the window when the benchmark calls Post. The catalogue part answers false to each
// question.
class ArrayEngine : public IDuplicateEngine, private IMirrorCatalogue {
 public:
  int SyncState() override { return kEngineStateMonitor; }
  // Keeps the window that Post sends to, so a search has to come before the first Post.
  int FindDuplicateFiles(const std::wstring&, HWND window) override {
    window_ = window;
    return 1;
  }
  void StopFindDuplicate() override {}
  // Counts the call and frees nothing: block_ owns the array and Post sends the same one again, so
  // releasing it here would leave the next fill with a dead pointer.
  void FreePathInfoList(skyapi::PathInfoEntry*) override { ++freed; }
  std::wstring GetDiskRoot() override { return L"/tmp/none"; }
  void RequestRefresh() override {}
  IMirrorCatalogue& Catalogue() override { return *this; }
  bool ListFolder(const std::wstring&, std::vector<CatalogueEntry>*) override { return false; }
  bool FolderRecord(const std::wstring&, uint64_t*) override { return false; }
  bool FileStamp(const std::wstring&, CopyStamp*) override { return false; }
  // The benchmark deletes nothing.
  bool FilesOnService(const std::vector<std::wstring>&, const std::atomic<bool>&,
                      std::map<std::wstring, std::wstring>*) override {
    return false;
  }
  bool FolderOnService(const std::wstring&, const std::atomic<bool>&, std::vector<CatalogueEntry>*) override {
    return false;
  }

  // One array, packed as the engine packs it, posted again for each fill.
  void Post() {
    // Packed on the first call only; later fills repost the same memory.
    if (block_ == nullptr) {
      std::vector<std::pair<skyapi::FileItemRecord, std::wstring>> items(kRows);
      for (int i = 0; i < kRows; ++i) {
        skyapi::FileItemRecord& r = items[static_cast<size_t>(i)].first;
        skyapi::Zero(r);
        // Size and hash both come from i / 2, so rows 0 and 1 share 1024 bytes and "hash0", and
        // rows 2 and 3 share 2048 and "hash1". Time and path differ within a pair.
        r.size = 1024 * (i / 2 + 1);
        r.modified = 133000000000000000ull + static_cast<uint64_t>(i) * 10000000ull;
        skyapi::CopyText(r.hash, L"hash" + std::to_wstring(i / 2));
        items[static_cast<size_t>(i)].second = L"/folder" + std::to_wstring(i % 97) + L"/文件_" + std::to_wstring(i) + L".dat";
      }
      block_.reset(skyapi::PackPathInfoList(items));
    }
    // The posted record only borrows the array, so the engine must outlive the window's handling
    // of the message.
    PostMessageW(window_, desk::WM_DUP_RESULT,
                 static_cast<WPARAM>(PostedRecords<desk::DuplicateResultCopy>::Hand(
                     std::make_unique<desk::DuplicateResultCopy>(desk::DuplicateResultCopy{block_.get(), kRows, kRows, L""}))),
                 0);
  }
  int freed = 0;

 private:
  struct FreeBlock {
    void operator()(skyapi::PathInfoEntry* block) const { skyapi::FreeCacheBuffer(block); }
  };
  HWND window_ = nullptr;
  std::unique_ptr<skyapi::PathInfoEntry, FreeBlock> block_;
};

// Answers at once and opens nothing, so no box or picker can hold up a measurement.
class QuietHost : public IDuplicateHost {
 public:
  bool PickCloudFolder(HWND, std::wstring*) override { return false; }
  void ConfirmRecycle(const std::vector<std::wstring>&, std::vector<std::wstring>*, HWND) override {}
  void OpenCloudFolder(const std::wstring&, HWND) override {}
  void ShowMainWindow() override {}
  int MessageBox(HWND, const std::wstring&, const std::wstring&, UINT) override { return 2; }
  void RunModal(CWindowWnd&) override {}
  void RecordStatEvent(int) override {}
};

// Each benchmark calls this first. The application object and the skin are made once per process
// and shared by later calls.
void Setup() {
  if (QApplication::instance() == nullptr) {
    // QApplication keeps referring to argc and argv for its whole life, so they must outlast this
    // call.
    static int argc = 1;
    static char arg0[] = "client_extras_bench";
    static char* argv[] = {arg0, nullptr};
    new QApplication(argc, argv);
  }
  InitUIApplication(nullptr);
  static bool loaded = [] {
    const char* build = std::getenv("SUITE_BINARY_DIR");
    GetSkinManager()->LoadSkin(win::Utf8ToWide(std::string(build != nullptr ? build : "..") + "/bin").c_str(), L"");
    return true;
  }();
  (void)loaded;
}

// Searches and waits until the list holds every row.
bool SearchAndFill(CCheckDuplicateFileDlg& dlg, ArrayEngine& engine) {
  // The scan request is pumped before Post, so that the engine has its window by the time the
  // result is sent.
  PostMessageW(dlg.GetHWND(), WM_DUP_SCAN_ALL, 0, 0);
  PumpUIMessages();
  engine.Post();
  // Gives up after 20,000 rounds, each sleeping at least about a millisecond, so a fill that never
  // completes ends in false and not in a hang.
  for (int i = 0; i < 20000; ++i) {
    PumpUIMessages();
    // The row count alone is not enough: the worker and the scan must have ended too, so the
    // caller goes on with a window at rest.
    if (dlg.List() != nullptr && dlg.List()->GetCount() == kRows && !dlg.IsWorkerRunning() && !dlg.IsScanning())
      return true;
    Sleep(1);
  }
  return false;
}

void ScrollAndRepaint(benchmark::State& state) {
  Setup();
  ArrayEngine engine;
  QuietHost host;
  // Declared after the engine and the host, so it is destroyed before the objects it points to.
  CCheckDuplicateFileDlg dlg(&engine, &host, nullptr);
  if (dlg.Create(nullptr) == nullptr || !SearchAndFill(dlg, engine)) {
    state.SkipWithError("the window did not list the rows");
    return;
  }
  CUIList* list = dlg.List();
  int direction = 1, steps = 0;
  for (auto _ : state) {
    // The list invalidates what it shows; the frame is the paint that follows.
    list->ScrollBy(0, direction * 90);
    // Paints right away instead of leaving it to the message loop, which keeps the cost of the
    // frame inside the iteration.
    UpdateWindow(dlg.GetHWND());
    // Turns round after 2000 steps. At 90 pixels for three rows that is 180,000 pixels, or 6000 of
    // the 100,000 rows, so the scrolling stays well clear of the list's end.
    if (++steps == 2000) {
      steps = 0;
      direction = -direction;
    }
  }
  state.counters["rows"] = static_cast<double>(list->GetCount());
  DestroyWindow(dlg.GetHWND());
}
BENCHMARK(ScrollAndRepaint)->Unit(benchmark::kMillisecond);

void FillResult(benchmark::State& state) {
  Setup();
  ArrayEngine engine;
  QuietHost host;
  CCheckDuplicateFileDlg dlg(&engine, &host, nullptr);
  if (dlg.Create(nullptr) == nullptr) {
    state.SkipWithError("no window");
    return;
  }
  for (auto _ : state) {
    if (!SearchAndFill(dlg, engine)) state.SkipWithError("the window did not list the rows");
  }
  DestroyWindow(dlg.GetHWND());
}
// Two passes are set by hand because each one is a full search and fill.
BENCHMARK(FillResult)->Unit(benchmark::kMillisecond)->Iterations(2);

void PageTurnFrame(benchmark::State& state) {
  Setup();
  auto page = [](Gdiplus::Color color) {
    auto b = std::make_unique<Gdiplus::Bitmap>(900, 600, Gdiplus::PixelFormat32bppPARGB);
    Gdiplus::Graphics g(b.get());
    g.Clear(color);
    return b;
  };
  auto turning = page(Gdiplus::Color(255, 236, 240, 245));
  auto beneath = page(Gdiplus::Color(255, 47, 128, 209));
  const TurnPictures pictures = TurnPictures::FromSkin();
  // The length of the animation is found by asking for frames until one is not valid.
  int frames = 0;
  while (ComputeTurnFrame(frames, 900, 600, pictures.Sizes()).valid) ++frames;
  // Must leave here on zero, since the loop below takes i modulo frames.
  if (frames == 0) {
    state.SkipWithError("the skin has no page-turn pictures");
    return;
  }
  int i = 0;
  for (auto _ : state) {
    auto frame = RenderTurnFrame(i, 900, 600, turning.get(), beneath.get(), pictures);
    // Keeps the compiler from dropping a picture that nobody reads.
    benchmark::DoNotOptimize(frame.get());
    // Wraps to the first frame after the last, so the average covers the whole turn and not one
    // cheap or costly frame.
    i = (i + 1) % frames;
  }
  state.counters["frames"] = frames;
}
BENCHMARK(PageTurnFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
