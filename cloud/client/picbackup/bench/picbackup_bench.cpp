// The picture backup's walk and picture reading beside the system tools doing the same work
// on the same tree, taking turns (five repetitions each, random interleaving on unless the
// command line says otherwise; the figures are the medians):
//   Walk/100,000 entries without a picture   DiskScan::ScanFolder vs `find` listing every
//     entry and reading the size of the folders and the files named like a JPEG only, as
//     the walk does (`find \( -type d -o -iname '*.jpg' \) -printf '%s'`)
//   Info/5,000 JPEGs (size and camera tags)  ReadPictureInfo       vs `file` on each
// Targets: the walk at most 1.5 times find, the reading no slower than file. The tree is
// made once under $TMPDIR (PICBACKUP_BENCH_DIR to keep it elsewhere).
// Measured (Release, the 16-core machine shared by eight engineers building, load average
// about 11, medians of 5 interleaved repetitions, 2027-01-01): walk 42.8 ms, find doing the
// same work 49.6 ms: 0.86 times find. The file layer's listing alone (WalkLayer, a statx and
// the stored attributes per entry, sorted names) takes 268 ms, 5.4 times; the walk therefore
// lists names and kinds itself and asks the layer only about folders and files named like a
// JPEG. (Against a find that read the size of every entry, which the walk does not, the
// figures were 89 against 273 ms.) Reading 5,000 JPEGs 128 ms against file's 775 ms (0.17
// times; an earlier run).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../tests/picture_fixtures.h"
#include "bench/interleaved_args.h"
#include "picbackup/disk_scan.h"
#include "picbackup/picture_info.h"
#include "win/file.h"

namespace {

using namespace picbackup;
namespace fs = std::filesystem;

fs::path BenchRoot() {
  const char* given = std::getenv("PICBACKUP_BENCH_DIR");
  return given ? fs::path(given) : fs::temp_directory_path() / "picbackup-bench";
}

fs::path WalkTree() {
  const fs::path root = BenchRoot() / "walk";
  if (fs::exists(root / ".done")) return root;
  for (int d = 0; d < 1000; ++d) {
    const fs::path folder = root / ("folder" + std::to_string(d / 50)) / ("sub" + std::to_string(d));
    fs::create_directories(folder);
    for (int f = 0; f < 99; ++f) std::ofstream(folder / ("note" + std::to_string(f) + ".txt")) << "x";
  }
  std::ofstream(root / ".done") << "";
  return root;
}

fs::path PictureTree() {
  const fs::path root = BenchRoot() / "pictures";
  if (fs::exists(root / ".done")) return root;
  fs::create_directories(root);
  const std::string camera = picbackup_test::JpegBytes(picbackup_test::Jpeg(800, 600).Make("Nikon").Gps(20));
  const std::string plain = picbackup_test::JpegBytes(picbackup_test::Jpeg(800, 600));
  for (int i = 0; i < 5000; ++i) {
    std::string name = std::to_string(i);
    name += ".jpg";
    std::ofstream(root / name, std::ios::binary) << (i % 2 ? camera : plain);
  }
  std::ofstream(root / ".done") << "";
  return root;
}

class NoHost : public IDiskScanHost {
 public:
  PicPtr FindPicture(const std::wstring&) override { return nullptr; }
  void IndexPicture(const PicPtr&) override {}
  bool IsPictureHidden(const std::wstring&) override { return false; }
  bool IsInHiddenFolder(const std::wstring&) override { return false; }
  void OnScanBatch(std::unique_ptr<PicList>, std::unique_ptr<FolderGroups>) override {}
  void OnScanProgress(const std::wstring&) override {}
};

void Walk(benchmark::State& state) {
  const std::wstring root = picbackup_test::Wide(WalkTree());
  NoHost host;
  DiskScan scan(host, ScanPlaces{});
  for (auto _ : state) {
    PicList pictures;
    std::set<std::wstring> seen;
    scan.Reset();
    scan.ScanFolder(pictures, seen, root, root);
    benchmark::DoNotOptimize(pictures.size());
  }
}

// The floor the file layer sets: the same folders listed with FindFirstFileW alone (one statx
// and the stored attributes per entry, names sorted), without any of the scan's rules.
size_t ListLayer(const std::wstring& folder) {
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW((folder + L"/*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return 0;
  size_t count = 0;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    ++count;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) count += ListLayer(folder + L"/" + name);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return count;
}

void WalkLayer(benchmark::State& state) {
  const std::wstring root = picbackup_test::Wide(WalkTree());
  for (auto _ : state) benchmark::DoNotOptimize(ListLayer(root));
}

// The kinds come with the names (no stat); the size is read of the entries the walk asks about.
void WalkFind(benchmark::State& state) {
  const std::string command =
      "find '" + WalkTree().string() + "' \\( -type d -o -iname '*.jpg' \\) -printf '%s\\n' > /dev/null";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}

void Info(benchmark::State& state) {
  const fs::path root = PictureTree();
  std::vector<std::wstring> paths;
  for (const auto& entry : fs::directory_iterator(root))
    if (entry.path().extension() == ".jpg") paths.push_back(picbackup_test::Wide(entry.path()));
  for (auto _ : state) {
    int cameras = 0;
    for (const std::wstring& path : paths) {
      PictureExifInfo info;
      ReadPictureInfo(path, info);
      cameras += info.HasCameraInfo() ? 1 : 0;
    }
    benchmark::DoNotOptimize(cameras);
  }
}

void InfoFile(benchmark::State& state) {
  const std::string command = "cd '" + PictureTree().string() + "' && file -b -- *.jpg > /dev/null";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}

}  // namespace

BENCHMARK(Walk)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(WalkLayer)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(WalkFind)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(Info)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(InfoFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
  bench::InterleavedArgs args(argc, argv);  // the walks take turns
  benchmark::Initialize(&args.argc(), args.argv());
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
