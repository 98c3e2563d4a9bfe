// 200 pictures of 3 MiB uploaded into an album through the album manager and downloaded back,
// against the stand-in on loopback, beside curl doing the same work on the same kind of server:
//
//   upload    ours: the manager's whole upload (address, block list, blocks, commit, album
//                   entry), five pictures at a time, into a fresh stand-in.
//             curl: every picture posted whole to "Upload.uploadFile" of another fresh stand-in,
//                   one after another over one connection, so that the service cuts, hashes
//                   and stores its blocks as for any upload. The upload tickets are asked for
//                   before the clock starts; afterwards every picture is checked to be stored.
//   download  ours: the manager's whole download of the album's pictures, five at a time.
//             curl: every block of every picture fetched with "Download.downloadBlock" as the
//                   manager asks for it (encrypted), one after another over one connection;
//                   the addresses and block lists are asked for before the clock starts.
//
// Each repetition runs both sides of the upload and then both sides of the download, curl
// first in even repetitions and ours first in odd ones; the figures are medians over the
// repetitions. Counters: MiB/s of each side and ours as a share of curl's (at least 0.6
// wanted). The figures mean something only in a Release build.
//
// PHOTO_BENCH_REPS sets the repetitions (default 5).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "../../../engine/bench/transfer_bench_util.h"
#include "api_client.h"
#include "photo/album_cmd_mgr.h"
#include "photo_test_support.h"

namespace {

using namespace skydesk;
namespace cs = cloudservice::testing;
namespace fs = std::filesystem;
using enginebench::Clock;
using enginebench::Median;
using enginebench::Seconds;

constexpr int kPictures = 200;
constexpr size_t kPictureBytes = 3 << 20;
constexpr double kMiB = static_cast<double>(kPictures) * kPictureBytes / (1 << 20);
constexpr UINT kReply = 1290, kUploaded = 1300, kDownloaded = 1301, kProgress = 1305;

CString Wide(const fs::path& path) { return CString(win::Utf8ToWide(path.string()).c_str()); }

// curl on a config file of requests; false when curl failed (a refused request among them).
bool RunCurl(const cs::CloudServer& server, const fs::path& config) {
  std::vector<std::string> args{"curl", "-s", "-S", "--fail", "-K", config.string()};
  if (!server.certificatePath().empty()) {
    args.push_back("--cacert");
    args.push_back(server.certificatePath());
  }
  return enginebench::RunProgram(args);
}

// The manager signed in to a fresh stand-in, with an album to upload into.
struct OurSide {
  explicit OurSide(const SuiteRoots& roots) : standIn("90001") {
    if (!standIn.signedIn) return;
    AlbumMgrSettings settings = photo_test::TestSettings(roots, CString(win::Utf8ToWide(standIn.server.hostPort()).c_str()));
    settings.accountId = CString(win::Utf8ToWide(standIn.client->qid).c_str());
    settings.transferKey = standIn.client->key;
    settings.transferIv = standIn.client->iv;
    manager.Configure(settings);
    manager.AttachHttpLibrary(standIn.library->get());
    manager.Start(window.hwnd, kProgress);
    manager.CreateAlbum(kReply, L"bench", L"", 2, 0);
    auto album = photo_test::TakeRecord<AlbumActionReply>(window, kReply);
    if (album && album->errNo == 0) xid = album->xid;
  }
  ~OurSide() {
    manager.Stop();
    photo_test::DrainRecords(window);
  }
  bool ready() const { return standIn.signedIn && !xid.IsEmpty(); }

  // Seconds of the upload of all pictures; -1 when one failed.
  double Upload(const std::vector<fs::path>& files) {
    const auto start = Clock::now();
    for (const auto& file : files) manager.AddUpload(kUploaded, xid, Wide(file));
    int uploaded = 0, failed = 0;
    while (uploaded + failed < kPictures) {
      auto item = photo_test::TakeRecord<PhotoCopyItem>(window, kUploaded, 300);
      if (!item) return -1;
      if (item->xid.IsEmpty()) continue;  // the all-photos notice of the same upload
      (item->errNo == 0 ? uploaded : failed) += 1;
    }
    const double seconds = Seconds(start);
    manager.GetPhotoList(kReply, xid, 0, 1000);
    auto list = photo_test::TakeRecord<PhotoListReply>(window, kReply);
    if (failed || !list || static_cast<int>(list->photos.size()) != kPictures) return -1;
    photos = list->photos;
    return seconds;
  }

  // Seconds of the download of all pictures into the folder; -1 when one failed.
  double Download(const fs::path& target) {
    fs::create_directories(target);
    const auto start = Clock::now();
    for (const PhotoInfo& photo : photos) manager.AddDownload(kDownloaded, xid, photo.nid, Wide(target), photo.fname, photo.fsize);
    int downloaded = 0;
    for (int i = 0; i < kPictures; ++i) {
      auto notice = photo_test::TakeRecord<DownloadDoneNotice>(window, kDownloaded, 300);
      if (!notice) return -1;
      if (notice->errorCode == 0) ++downloaded;
    }
    const double seconds = Seconds(start);
    std::error_code ec;
    fs::remove_all(target, ec);
    return downloaded == kPictures ? seconds : -1;
  }

  photo_test::MessageWindow window;
  commands_test::SignedInStandIn standIn;
  CCloudCmdAlbumMgr manager;
  CString xid;
  std::vector<PhotoInfo> photos;
};

// The requests curl makes to fetch every block of the album's pictures from our side's server.
bool WriteDownloadConfig(OurSide& ours, const fs::path& config) {
  cs::ApiClient& api = *ours.standIn.client;
  std::ofstream cfg(config);
  const std::regex dtPattern(R"re("dt"\s*:\s*"([^"]+)")re"), hashPattern(R"re(bhash\W+([0-9a-f]{40}))re");
  size_t blocks = 0;
  for (const PhotoInfo& photo : ours.photos) {
    auto info = api.Call("Sync.getDownloadAddr",
                         {{"nids", win::WideToUtf8(photo.nid.view())}, {"xid", win::WideToUtf8(ours.xid.view())}});
    std::smatch dt;
    if (!std::regex_search(info.body, dt, dtPattern)) return false;
    auto meta = api.Call("Download.getMetaInfo", {{"fhash", win::WideToUtf8(photo.file_hash.view())}, {"dt", dt[1].str()}});
    for (std::sregex_iterator it(meta.body.begin(), meta.body.end(), hashPattern), end; it != end; ++it) {
      if (blocks++ > 0) cfg << "next\n";
      cfg << "url = \"" << ours.standIn.server.baseUrl() << "/intf.php?"
          << cs::ApiQuery("Download.downloadBlock", api.qid, ours.standIn.server.signSecret())
          << "\"\nheader = \"Cookie: bhash=" << (*it)[1].str() << "; dt=" << dt[1].str() << "; token=" << api.token
          << "; encrypt=2\"\noutput = \"/dev/null\"\n";
    }
  }
  return blocks == kPictures * ((kPictureBytes + 524287) / 524288) && cfg.good();
}

// curl's upload: a fresh stand-in and an account, and a ticket for every picture.
struct CurlUpload {
  CurlUpload(const std::vector<fs::path>& files, const std::vector<std::string>& hashes, const fs::path& config)
      : files_(files), hashes_(hashes) {
    if (!server.running()) return;
    api = std::make_unique<cs::ApiClient>(server);
    if (!api->Login(server.CreateAccount("90002"))) return;
    std::ofstream cfg(config);
    for (int i = 0; i < kPictures; ++i) {
      const cs::ApiResult r = Ask(i);
      const std::string tk = r.Attr("tk");
      if (r.Errno() != "0" || tk.empty() || r.Attr("autoCommit") != "0") return;
      if (i > 0) cfg << "next\n";
      cfg << "url = \"" << server.baseUrl() << "/intf.php?" << cs::ApiQuery("Upload.uploadFile", api->qid, server.signSecret())
          << "\"\nheader = \"Cookie: tk=" << tk << "; token=" << api->token << "\"\n"
          << "form = \"file=@" << files_[i].string() << "\"\noutput = \"/dev/null\"\n";
    }
    ready = cfg.good();
  }
  // The service's address answer for a picture; once its content is stored, an instant upload.
  cs::ApiResult Ask(int i) {
    const std::string name = "/bench/" + files_[i].filename().string(), size = std::to_string(kPictureBytes);
    return api->Call("Sync.getAddrV4", {{"fname", name},
                                        {"fsize", size},
                                        {"fhash", hashes_[i]},
                                        {"fctime", "1600000000"},
                                        {"fmtime", "1600000001"},
                                        {"fattr", "32"},
                                        {"is_createdir", "1"},
                                        {"fsum", cs::FileSum(api->qid, hashes_[i], name, size, server.signSecret())}});
  }
  // True when the service holds every picture's content.
  bool AllStored() {
    for (int i = 0; i < kPictures; ++i)
      if (Ask(i).Attr("autoCommit") != "1") return false;
    return true;
  }

  cs::CloudServer server;
  std::unique_ptr<cs::ApiClient> api;
  bool ready = false;

 private:
  const std::vector<fs::path>& files_;
  const std::vector<std::string>& hashes_;
};

void PicturesUpAndDownThroughTheManager(benchmark::State& state) {
  const char* reps = std::getenv("PHOTO_BENCH_REPS");
  const int repetitions = reps ? std::max(1, std::atoi(reps)) : 5;
  SuiteRoots roots;
  const fs::path folder = roots.Root("SUITE_DOCUMENTS_DIR");
  std::vector<fs::path> files;
  std::vector<std::string> hashes;
  for (int i = 0; i < kPictures; ++i) {
    files.push_back(folder / ("p" + std::to_string(i) + ".jpg"));
    const std::string bytes = photo_test::Noise(kPictureBytes, static_cast<unsigned>(i));
    std::ofstream(files.back(), std::ios::binary) << bytes;
    hashes.push_back(cs::ContentHash(bytes));
  }

  std::vector<double> ourUp, curlUp, ourDown, curlDown;
  for (auto _ : state) {
    for (int r = 0; r < repetitions; ++r) {
      const bool curlFirst = r % 2 == 0;
      OurSide ours(roots);
      if (!ours.ready()) return state.SkipWithError("our side not signed in or no album");
      double up = 0, peerUp = 0;
      {
        CurlUpload peer(files, hashes, folder / "upload.cfg");
        if (!peer.ready) return state.SkipWithError("curl side not signed in or no tickets");
        auto curlSide = [&] {
          const auto start = Clock::now();
          if (!RunCurl(peer.server, folder / "upload.cfg")) return -1.0;
          const double seconds = Seconds(start);
          return peer.AllStored() ? seconds : -1.0;
        };
        if (curlFirst) peerUp = curlSide();
        up = ours.Upload(files);
        if (!curlFirst) peerUp = curlSide();
      }
      if (up <= 0) return state.SkipWithError("an upload through the manager failed");
      if (peerUp <= 0) return state.SkipWithError("an upload by curl failed");

      if (!WriteDownloadConfig(ours, folder / "download.cfg")) return state.SkipWithError("no block list for curl");
      auto curlSide = [&] {
        const auto start = Clock::now();
        return RunCurl(ours.standIn.server, folder / "download.cfg") ? Seconds(start) : -1.0;
      };
      double down = 0, peerDown = 0;
      if (curlFirst) peerDown = curlSide();
      down = ours.Download(folder / ("down" + std::to_string(r)));
      if (!curlFirst) peerDown = curlSide();
      if (down <= 0) return state.SkipWithError("a download through the manager failed");
      if (peerDown <= 0) return state.SkipWithError("a download by curl failed");

      ourUp.push_back(up);
      curlUp.push_back(peerUp);
      ourDown.push_back(down);
      curlDown.push_back(peerDown);
      std::fprintf(stderr, "repetition %d: up ours %.2f s, curl %.2f s; down ours %.2f s, curl %.2f s\n", r + 1, up,
                   peerUp, down, peerDown);
    }
    state.SetIterationTime(Median(ourUp) + Median(ourDown));
  }
  std::vector<double> upShares, downShares;
  for (size_t i = 0; i < ourUp.size(); ++i) {
    upShares.push_back(curlUp[i] / ourUp[i]);
    downShares.push_back(curlDown[i] / ourDown[i]);
  }
  state.counters["upload_MiBps"] = kMiB / Median(ourUp);
  state.counters["curl_upload_MiBps"] = kMiB / Median(curlUp);
  state.counters["upload_share"] = Median(upShares);
  state.counters["download_MiBps"] = kMiB / Median(ourDown);
  state.counters["curl_download_MiBps"] = kMiB / Median(curlDown);
  state.counters["download_share"] = Median(downShares);
}
BENCHMARK(PicturesUpAndDownThroughTheManager)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
