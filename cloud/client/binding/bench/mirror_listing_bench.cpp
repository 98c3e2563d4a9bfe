// The file view's listing of a mirror folder of 100,000 files through the binding: from
// RefreshView to the views' last OnItemUpdateEnd. The engine's view thread is stood in for
// by a lister that reads the folder the way skyapi's view does (one stat per entry, pages of
// the 1,000 entries the binding asks for) and hands each page to the binding's callback; the
// binding merges the pages, decides for each item whether it belongs to the view and fans it
// out to an observer that keeps the rows.
//
// The yardstick is `find` listing the same folder with sizes and times. Each repetition runs
// both, one after the other, so that the page cache and the machine's load treat them alike;
// the figures are the medians of the repetitions.
//
//   bench/client_binding_bench   (SUITE_LISTING_ROUNDS=n sets the repetitions, default 5)
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "../tests/fake_engine.h"
#include "binding/zeroze_impl.h"
#include "front/callback.h"
#include "win/text.h"
#include "win/user.h"

namespace desk {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing::FakeEngine;

constexpr int kFiles = 100000;

// Lists a folder on a thread of its own, as the engine's view thread does.
class ListingEngine : public FakeEngine {
 public:
  ~ListingEngine() { Join(); }
  int32_t ViewDirectory(const wchar_t* folder, int32_t limit) override {
    Join();
    const std::wstring path = folder;
    const size_t page = limit > 0 ? static_cast<size_t>(limit) : 1000;
    lister_ = std::thread([this, path, page] {
      const std::string dir = win::WideToUtf8(path);
      std::vector<FileItemRecord> items;
      auto send = [&] {
        if (items.empty()) return;
        skyapi::ViewItemRecord record;
        std::memset(&record, 0, sizeof record);
        record.items = static_cast<FileItemRecord*>(std::malloc(items.size() * sizeof(FileItemRecord)));
        std::memcpy(record.items, items.data(), items.size() * sizeof(FileItemRecord));
        record.count = static_cast<uint32_t>(items.size());
        skyapi::CopyText(record.viewPath, path);
        Deliver(skyapi::CLOUDMSG_VIEW_UPDATE, sizeof record, &record);
        items.clear();
      };
      for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        struct stat st;
        if (stat(entry.path().c_str(), &st) != 0) continue;
        FileItemRecord r;
        std::memset(static_cast<void*>(&r), 0, skyapi::kLocalPathOffset);
        r.state = skyapi::kItemSynced;
        r.isFolder = S_ISDIR(st.st_mode) ? 1 : 0;
        r.size = st.st_size;
        r.modified = static_cast<uint64_t>(st.st_mtime) * 10000000ull + 116444736000000000ull;
        skyapi::CopyText(r.localPath, win::Utf8ToWide(entry.path().string()));
        items.push_back(r);
        if (items.size() == page) send();
      }
      send();
    });
    return 1;
  }
  void Join() {
    if (lister_.joinable()) lister_.join();
  }

 private:
  std::thread lister_;
};

// Keeps the rows; tells when the last update of a full listing ended.
class Rows : public NetDiskViewHandler {
 public:
  int OnDirEntry(const FileItemRecord& item, uint32_t) override {
    rows_.emplace_back(item.localPath);
    return 1;
  }
  void OnDirReset() override { rows_.clear(); }
  void OnItemUpdateEnd(uint32_t, const std::wstring&, uint32_t) override {
    std::lock_guard<std::mutex> hold(lock_);
    if (rows_.size() >= kFiles) {
      done_ = true;
      changed_.notify_all();
    }
  }
  void Arm() {
    std::lock_guard<std::mutex> hold(lock_);
    done_ = false;
  }
  bool Wait() {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, std::chrono::seconds(120), [&] { return done_; });
  }
  size_t Count() const { return rows_.size(); }

 private:
  std::vector<std::wstring> rows_;
  std::mutex lock_;
  std::condition_variable changed_;
  bool done_ = false;
};

class Ready : public NetDiskViewHandler {
 public:
  int OnEngineReady() override {
    std::lock_guard<std::mutex> hold(lock_);
    ready_ = true;
    changed_.notify_all();
    return 1;
  }
  bool Wait() {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, std::chrono::seconds(30), [&] { return ready_; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool ready_ = false;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

void BM_MirrorListingAgainstFind(benchmark::State& state) {
  std::string pattern = (fs::temp_directory_path() / "binding-bench-XXXXXX").string();
  const fs::path base = mkdtemp(pattern.data());
  const fs::path root = base / "Cache" / "bob";
  fs::create_directories(root);
  for (int i = 0; i < kFiles; ++i) std::ofstream(root / ("file-" + std::to_string(i) + ".txt")) << i;

  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"binding_bench_window";
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  const HWND main = CreateWindowExW(0, L"binding_bench_window", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ListingEngine engine;
  engine.dataDir = win::Utf8ToWide(base.string());
  Rows rows;
  Ready ready;
  {
    ZErozeimpl binding;
    binding.InitWith(&engine, L"");
    binding.AddObserver(&ready);
    binding.AddObserver(&rows);
    binding.SetMainWindow(main);
    binding.StartSession(L"bob", L"pw");
    SyncStatusRecord signedIn;
    signedIn.PutU32(SyncStatusRecord::kDisplayStatus, 1);
    engine.Deliver(skyapi::CLOUDMSG_STATUS, SyncStatusRecord::kSize, signedIn.bytes);
    if (!ready.Wait()) return state.SkipWithError("never signed in");

    const char* roundsText = std::getenv("SUITE_LISTING_ROUNDS");
    const int rounds = roundsText ? std::max(1, std::atoi(roundsText)) : 5;
    const std::string find = "find '" + root.string() + "' -printf '%s %T@ %p\\n' > /dev/null";
    std::vector<double> listing, finds;
    for (auto _ : state) {
      for (int round = 0; round < rounds; ++round) {
        rows.Arm();
        const auto start = Clock::now();
        binding.RefreshView(win::Utf8ToWide(root.string()), 0);
        if (!rows.Wait()) return state.SkipWithError("the listing never ended");
        listing.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        engine.Join();
        const auto findStart = Clock::now();
        if (std::system(find.c_str()) != 0) return state.SkipWithError("find failed");
        finds.push_back(std::chrono::duration<double>(Clock::now() - findStart).count());
      }
    }
    state.counters["rows"] = static_cast<double>(rows.Count());
    state.counters["binding_s"] = Median(listing);
    state.counters["find_s"] = Median(finds);
    state.counters["ratio"] = Median(listing) / Median(finds);
    binding.Stop();
  }
  DestroyWindow(main);
  std::error_code ec;
  fs::remove_all(base, ec);
}
BENCHMARK(BM_MirrorListingAgainstFind)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace desk

BENCHMARK_MAIN();
