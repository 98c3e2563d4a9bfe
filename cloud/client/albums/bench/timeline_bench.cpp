// Restoring the all-photo time line of 100,000 photos from "all_phtot.dat" at the start of
// a session and handing it to the listeners: the time the user-interface thread is held
// from Init until the listeners have the photos. Target: at most 500 ms in a Release build.
// The manager has no HTTP library, so no request leaves; the cache is written once.
// Measured (Release, the shared 16-core machine at a load of 21 to 30, medians of 7 runs of
// 3 x 5 alternating with the earlier build): 462 ms wall, 438 ms CPU (682 ms and 650 ms with
// the byte-by-byte record-file read). Where it goes (perf): copying the records into the
// album with its index about 47 %, parsing the lines about 20 %, ordering them about 16 %,
// reading the record files about 13 %.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "albums/album_model.h"
#include "bench_session.h"
#include "albums/node_storage.h"
#include "photo/album_cmd_mgr.h"
#include "suite_roots.h"
#include "win/message.h"
#include "win/text.h"
#include "win/user.h"

namespace {

using namespace skydesk;

constexpr int kPhotos = 100000;

class Counter : public CPhotoAblumNotify {
 public:
  void OnPhotoAblumAddItem(const AblumNotifyRecord&, const std::vector<PhotoInfo*>& photos, int, int,
                           const CString&) override {
    received += photos.size();
  }
  size_t received = 0;
};

void RestoreTimeline(benchmark::State& state) {
  SuiteRoots roots;
  const CString data(win::Utf8ToWide(roots.Root("SUITE_DATA_HOME").string()).c_str());
  std::list<PhotoInfo> photos;
  for (int i = 0; i < kPhotos; ++i) {
    PhotoInfo p;
    p.nid.Format(L"%d", 1000000 + i);
    p.file_hash.Format(L"%040d", i);
    p.fname.Format(L"IMG_%06d.JPG", i);
    p.qid = L"10001";
    p.fsize = 2000000 + static_cast<uint64_t>(i);
    p.create_time = p.modify_time = p.ext_time = 1400000000 + i;
    p.add_time = 1500000000 + (i * 7919) % kPhotos;
    photos.push_back(p);
  }
  std::filesystem::create_directories(roots.Root("SUITE_DATA_HOME") / "10001");
  if (!SaveNodeStorage(L"42", L"7", data + L"/10001/all_phtot.dat", photos)) {
    state.SkipWithError("cache not written");
    return;
  }
  CCloudCmdAlbumMgr manager;
  album_bench::ConfigureSession(manager, data);
  CPhotoAblumModel& model = GetPhotoAblumModel();
  Counter counter;
  for (auto _ : state) {
    counter.received = 0;
    model.Init();
    model.AddNotify(&counter);
    MSG msg{};
    while (counter.received < static_cast<size_t>(kPhotos) && GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    state.PauseTiming();
    model.RemoveNotify(&counter);
    model.Uninit();
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    state.ResumeTiming();
  }
  state.counters["photos"] = static_cast<double>(counter.received);
}

}  // namespace

BENCHMARK(RestoreTimeline)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK_MAIN();
