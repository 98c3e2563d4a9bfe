// 256-pixel thumbnails of camera pictures, one after another as the thumbnail worker makes
// them:
// - OwnThumbnails: the shell helpers' picture thumbnail (check, decode, fit) of each file;
// - PixbufThumbnailer: `gdk-pixbuf-thumbnailer -s 256` on the same files, timed in the same
//   run. Target: ours no slower.
// The pictures (500 of 4000 x 3000, as a phone takes them) are made once into
// $SUITE_BENCH_DATA/camera_jpegs (default: bench/data beside this program) and kept.
// Wall time counts, since the thumbnailer runs as a child process; run with
// --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shell/thumbnail_common.h"
#include "win/text.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
constexpr int kPictures = 500;

void EnsureApp() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (QGuiApplication::instance() == nullptr) {
    static int argc = 1;
    static char arg0[] = "client_shell_bench";
    static char* argv[] = {arg0, nullptr};
    new QGuiApplication(argc, argv);
  }
}

fs::path DataFolder() {
  const char* base = std::getenv("SUITE_BENCH_DATA");
  fs::path root = base != nullptr && *base != '\0' ? fs::path(base) : fs::read_symlink("/proc/self/exe").parent_path() / "data";
  return root / "camera_jpegs";
}

// A photo-like picture: soft light, a few shapes and fine texture, so that the file is as
// large and as costly to decode as a camera's.
QImage Photo(int i) {
  QImage image(4000, 3000, QImage::Format_RGB32);
  QPainter p(&image);
  QRadialGradient sky(QPointF(1000 + i * 7 % 2000, 800), 3000);
  sky.setColorAt(0, QColor::fromHsv(i * 37 % 360, 90, 250));
  sky.setColorAt(1, QColor::fromHsv((i * 37 + 120) % 360, 200, 60));
  p.fillRect(image.rect(), sky);
  for (int s = 0; s < 40; ++s) {
    p.setBrush(QColor::fromHsv((i * 13 + s * 29) % 360, 160, 80 + s * 4, 160));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF((s * 997 + i * 31) % 4000, (s * 613 + i * 17) % 3000), 80 + s * 9, 60 + s * 7);
  }
  p.end();
  for (int y = 0; y < image.height(); y += 2) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = (y / 2) % 3; x < image.width(); x += 3) row[x] ^= 0x00070307u * static_cast<unsigned>((x * y + i) & 3);
  }
  return image;
}

const std::vector<fs::path>& Pictures() {
  static std::vector<fs::path> files = [] {
    EnsureApp();
    const fs::path folder = DataFolder();
    fs::create_directories(folder);
    std::vector<fs::path> out;
    for (int i = 0; i < kPictures; ++i) {
      const fs::path file = folder / ("IMG_" + std::to_string(1000 + i) + ".jpg");
      if (!fs::exists(file)) Photo(i).save(QString::fromStdString(file.string()), "JPEG", 92);
      out.push_back(file);
    }
    return out;
  }();
  return files;
}

void OwnThumbnails(benchmark::State& state) {
  EnsureApp();
  const auto& files = Pictures();
  for (auto _ : state) {
    for (const fs::path& file : files) {
      std::unique_ptr<Gdiplus::Image> thumb(shell::MakePictureThumbnail(win::Utf8ToWide(file.string()), 256, 0, nullptr));
      if (!thumb || thumb->GetWidth() != 256) state.SkipWithError("no thumbnail");
      benchmark::DoNotOptimize(thumb.get());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files.size()));
}

void PixbufThumbnailer(benchmark::State& state) {
  const auto& files = Pictures();
  const fs::path out = fs::temp_directory_path() / ("thumb_bench_" + std::to_string(getpid()) + ".png");
  for (auto _ : state) {
    for (const fs::path& file : files) {
      std::string in = file.string(), target = out.string();
      char arg0[] = "gdk-pixbuf-thumbnailer", size[] = "-s", edge[] = "256";
      char* argv[] = {arg0, size, edge, in.data(), target.data(), nullptr};
      pid_t pid = 0;
      int status = 0;
      if (posix_spawnp(&pid, arg0, nullptr, nullptr, argv, environ) != 0 || waitpid(pid, &status, 0) != pid ||
          !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        state.SkipWithError("gdk-pixbuf-thumbnailer failed");
        break;
      }
    }
  }
  fs::remove(out);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files.size()));
}

}  // namespace

BENCHMARK(OwnThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(PixbufThumbnailer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_MAIN();
