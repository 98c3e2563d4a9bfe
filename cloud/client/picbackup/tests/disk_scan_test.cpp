// The disk scan on a tree the test makes: which files are pictures to back up, black-listed
// and hidden folders, roots from "scan_config.ini", batches, and what the walk survives.
#include "picbackup/disk_scan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "picture_fixtures.h"
#include "temp_folder.h"
#include "win/time.h"

using namespace picbackup;
using namespace picbackup_test;

namespace {

class ScanHost : public IDiskScanHost {
 public:
  PicPtr FindPicture(const std::wstring& key) override {
    auto it = index.find(key);
    return it == index.end() ? nullptr : it->second.lock();
  }
  void IndexPicture(const PicPtr& info) override { index[info->key] = info; }
  bool IsPictureHidden(const std::wstring& key) override { return hiddenPictures.count(key) != 0; }
  bool IsInHiddenFolder(const std::wstring& folder) override { return hiddenFolders.count(folder) != 0; }
  void OnScanBatch(std::unique_ptr<PicList> pictures, std::unique_ptr<FolderGroups> groups) override {
    batches.push_back(pictures->size());
    for (auto& [key, list] : *groups) folderCounts[key] += static_cast<int>(list.size());
  }
  void OnScanProgress(const std::wstring& folder) override { progress.push_back(folder); }

  std::map<std::wstring, PicWeak> index;
  std::set<std::wstring> hiddenPictures, hiddenFolders;
  std::vector<size_t> batches;
  std::map<std::wstring, int> folderCounts;
  std::vector<std::wstring> progress;
};

// A machine in a temporary folder: desktop, documents, one fixed volume and the program's
// folder.
struct Machine {
  TempFolder dir;
  ScanPlaces places;
  Machine() {
    places.desktop = Wide(dir.Path("Desktop"));
    places.documents = Wide(dir.Path("Documents"));
    places.fixedVolumes = {Wide(dir.Path("data"))};
    places.volumeRoots = places.fixedVolumes;
    places.programDir = Wide(dir.Path("program"));
    places.cacheRoot = Wide(dir.Path("cache"));
    for (const char* folder : {"Desktop", "Documents", "data", "program", "cache"})
      std::filesystem::create_directories(dir.Path(folder));
  }
  std::filesystem::path operator/(const std::string& name) const { return dir.Path(name); }
};

std::set<std::wstring> Scan(DiskScan& scan, const std::vector<std::wstring>& roots, PicList& pictures) {
  std::set<std::wstring> seen;
  for (const std::wstring& root : roots) {
    scan.ResetCounters();
    scan.ScanFolder(pictures, seen, root, root);
  }
  scan.FlushBatch();
  std::set<std::wstring> names;
  for (const PicPtr& info : pictures) names.insert(info->path);
  return names;
}

}  // namespace

TEST(DiskScan, FindsExactlyTheLargeJpgsOutsideBlackListedAndHiddenPlaces) {
  win::ManualClock clock(100000);
  Machine m;
  const JpegShape big = Jpeg(600, 600);
  WriteJpeg(m / "Desktop/Trip/Day1/camera.jpg", Jpeg(900, 600).Make("Nikon"));
  WriteJpeg(m / "Desktop/Trip/Day1/UPPER.JPG", Jpeg(900, 600));
  WriteJpeg(m / "Desktop/Trip/phone.jpg", Jpeg(600, 800).Software("Phone Camera"));
  WriteJpeg(m / "Desktop/Trip/small.jpg", Jpeg(499, 2000));
  WriteJpeg(m / "Desktop/Trip/wide-but-low.jpg", Jpeg(640, 480).Make("Canon"));
  WriteJpeg(m / "Desktop/Trip/long.jpeg", big);
  WriteJpeg(m / "Desktop/exact-min.jpg", Jpeg(600, 600).Pad(81920));
  WriteJpeg(m / "Desktop/just-over.jpg", Jpeg(600, 600).Pad(81921));
  WriteJpeg(m / "Desktop/.dotfile.jpg", big);
  WriteJpeg(m / "Desktop/.hidden-folder/in.jpg", big);
  WriteJpeg(m / "Desktop/x.Vexacache/in.jpg", big);
  WriteJpeg(m / "data/$RECYCLE.BIN/in.jpg", big);
  WriteJpeg(m / "data/Vexa云盘/in.jpg", big);
  WriteJpeg(m / "data/vexacloudui/in.jpg", big);
  WriteJpeg(m / "data/photos/keep.jpg", big);
  WriteJpeg(m / "data/photos/user-hidden.jpg", big);
  WriteJpeg(m / "data/ignored/in.jpg", big);
  WriteJpeg(m / "Documents/Tencent Files/in.jpg", big);
  WriteJpeg(m / "Documents/Fetion/in.jpg", big);
  WriteJpeg(m / "Documents/My Fetion file/in.jpg", big);
  WriteJpeg(m / "Documents/doc.jpg", big);
  WriteJpeg(m / "cache/in.jpg", big);
  std::filesystem::create_directories(m / "Documents/My Fetion file");
  std::filesystem::create_directory_symlink(m / "Desktop", m / "Desktop/Trip/loop");

  ScanHost host;
  host.hiddenFolders.insert(Wide(m / "data/ignored"));
  host.hiddenPictures.insert(MakePictureKey(Wide(m / "data/photos/user-hidden.jpg")));
  DiskScan scan(host, m.places);
  scan.SetBatchPause([](unsigned) {});
  scan.Reset();
  const auto roots = scan.LoadScanRoots();
  EXPECT_EQ(roots, (std::vector<std::wstring>{m.places.desktop, m.places.documents, Wide(m / "data")}));
  PicList pictures;
  const auto found = Scan(scan, roots, pictures);
  EXPECT_EQ(found, (std::set<std::wstring>{
                       Wide(m / "Desktop/Trip/Day1/camera.jpg"), Wide(m / "Desktop/Trip/Day1/UPPER.JPG"),
                       Wide(m / "Desktop/Trip/phone.jpg"), Wide(m / "Desktop/just-over.jpg"),
                       Wide(m / "data/photos/keep.jpg"), Wide(m / "Documents/doc.jpg")}));
  for (const PicPtr& info : pictures) {
    SCOPED_TRACE(info->path);
    EXPECT_EQ(info->flags.load(), kPicWaiting);
    EXPECT_EQ(info->camera, info->path.find(L"camera.jpg") != std::wstring::npos ||
                                    info->path.find(L"phone.jpg") != std::wstring::npos
                                ? 1
                                : 0);
    EXPECT_EQ(host.FindPicture(info->key), info);
  }
  EXPECT_EQ(host.folderCounts, (std::map<std::wstring, int>{{L"A0:", 1}, {L"A0:/Trip", 1}, {L"A0:/Trip/Day1", 2},
                                                             {L"A1:", 1}, {Wide(m / "data/photos"), 1}}));
  size_t total = 0;
  for (size_t n : host.batches) total += n;
  EXPECT_EQ(total, 6u);
}

TEST(DiskScan, ScanConfigRootsAPictureReachedTwiceCountsOnceAndKnownRecordsKeepTheirState) {
  win::ManualClock clock(100000);
  Machine m;
  WriteJpeg(m / "data/photos/a.jpg", Jpeg(800, 800));
  TempFolder::WriteBytes(m / "program/scan_config.ini",
                         "  " + (m / "data/photos").string() + "  \r\n\r\n" + (m / "data").string() + "\n");
  ScanHost host;
  const PicPtr known = std::make_shared<PIC_INFO>();
  known->key = MakePictureKey(Wide(m / "data/photos/a.jpg"));
  known->path = Wide(m / "data/photos/a.jpg");
  // As an earlier scan recorded the file.
  known->size = static_cast<int64_t>(std::filesystem::file_size(m / "data/photos/a.jpg"));
  known->written = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::file_clock::to_sys(std::filesystem::last_write_time(m / "data/photos/a.jpg")).time_since_epoch())
                                             .count());
  known->flags = kPicBackedUp;
  known->progress = 100;
  host.IndexPicture(known);

  DiskScan scan(host, m.places);
  scan.Reset();
  const auto roots = scan.LoadScanRoots();
  ASSERT_EQ(roots, (std::vector<std::wstring>{Wide(m / "data/photos"), Wide(m / "data")}));
  PicList pictures;
  Scan(scan, roots, pictures);
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0], known);
  EXPECT_EQ(pictures[0]->flags.load(), kPicBackedUp);
  // A record of another file under that path (its size differs) is not this picture's.
  known->size += 1;
  scan.Reset();
  pictures.clear();
  Scan(scan, {Wide(m / "data/photos")}, pictures);
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_NE(pictures[0], known);
  EXPECT_EQ(pictures[0]->flags.load(), kPicWaiting);

  TempFolder::WriteBytes(m / "program/scan_config.ini", "   \n\n");
  EXPECT_EQ(scan.LoadScanRoots(), std::vector<std::wstring>{m.places.desktop});
}

TEST(DiskScan, BatchesFlushEveryTwoSecondsAndAStopEndsEveryRoot) {
  win::ManualClock clock(100000);
  Machine m;
  for (int i = 0; i < 12; ++i) WriteJpeg(m / ("Desktop/p" + std::to_string(i) + ".jpg"), Jpeg(600, 600));
  ScanHost host;
  DiskScan scan(host, m.places);
  std::vector<unsigned> pauses;
  scan.SetBatchPause([&](unsigned ms) { pauses.push_back(ms); });
  scan.Reset();
  // Each picture moves the clock on by 300 ms: the batch goes out once 2 s passed after the
  // first second of the scan, and the pause after a batch of more than 8 follows.
  class TickHost : public ScanHost {
   public:
    explicit TickHost(win::ManualClock& c) : clock_(c) {}
    void IndexPicture(const PicPtr& info) override {
      ScanHost::IndexPicture(info);
      clock_.Advance(300);
    }
    win::ManualClock& clock_;
  } ticking(clock);
  DiskScan timed(ticking, m.places);
  timed.SetBatchPause([&](unsigned ms) { pauses.push_back(ms); });
  timed.Reset();
  PicList pictures;
  Scan(timed, {m.places.desktop}, pictures);
  EXPECT_EQ(pictures.size(), 12u);
  ASSERT_GE(ticking.batches.size(), 2u);
  EXPECT_EQ(ticking.batches[0], 10u);  // 1000 + 2000 ms after Reset: the tenth picture
  EXPECT_EQ(pauses, std::vector<unsigned>{400});

  // A stop set before the walk: every root returns at once, with one progress report each.
  scan.Cancel();
  PicList none;
  Scan(scan, {m.places.desktop, m.places.documents}, none);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(host.progress, (std::vector<std::wstring>{m.places.desktop, m.places.documents}));
}

TEST(DiskScan, FilesVanishingMidScanDamagedPicturesAndMissingRootsAreSkipped) {
  win::ManualClock clock(100000);
  Machine m;
  WriteJpeg(m / "Desktop/a.jpg", Jpeg(600, 600));
  WriteJpeg(m / "Desktop/b.jpg", Jpeg(600, 600));
  WriteJpeg(m / "Desktop/c/in.jpg", Jpeg(600, 600));
  WriteFile(m / "Desktop/broken.jpg", std::string(90000, 'x'));
  WriteFile(m / "Desktop/cut.jpg", EncodeJpeg(600, 600).substr(0, 300) + std::string(90000, '\0'));
  // The first picture found takes the next one and the folder after it away.
  class VanishingHost : public ScanHost {
   public:
    explicit VanishingHost(const Machine& m) : m_(m) {}
    void IndexPicture(const PicPtr& info) override {
      ScanHost::IndexPicture(info);
      std::filesystem::remove(m_ / "Desktop/b.jpg");
      std::filesystem::remove_all(m_ / "Desktop/c");
    }
    const Machine& m_;
  } host(m);
  DiskScan scan(host, m.places);
  scan.Reset();
  PicList pictures;
  const auto found = Scan(scan, {m.places.desktop, Wide(m / "nowhere"), L""}, pictures);
  EXPECT_EQ(found, std::set<std::wstring>{Wide(m / "Desktop/a.jpg")});
}

TEST(DiskScan, AnUnreadableFolderIsSkippedAndItsSiblingsWalked) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  win::ManualClock clock(100000);
  Machine m;
  WriteJpeg(m / "Desktop/locked/in.jpg", Jpeg(600, 600));
  WriteJpeg(m / "Desktop/open/in.jpg", Jpeg(600, 600));
  chmod((m / "Desktop/locked").c_str(), 0);
  ScanHost host;
  DiskScan scan(host, m.places);
  scan.Reset();
  PicList pictures;
  const auto found = Scan(scan, {m.places.desktop}, pictures);
  chmod((m / "Desktop/locked").c_str(), 0700);
  EXPECT_EQ(found, std::set<std::wstring>{Wide(m / "Desktop/open/in.jpg")});
}

TEST(DiskScan, GetJpegInfoAppliesTheSizeRulesToOneFile) {
  win::ManualClock clock(100000);
  Machine m;
  WriteJpeg(m / "Desktop/ok.jpg", Jpeg(600, 600));
  WriteJpeg(m / "Desktop/small.jpg", Jpeg(400, 400));
  WriteJpeg(m / "Desktop/ok.jpeg", Jpeg(600, 600));
  ScanHost host;
  DiskScan scan(host, m.places);
  scan.Reset();
  EXPECT_TRUE(scan.GetJpegInfo(Wide(m / "Desktop/ok.jpg")));
  EXPECT_FALSE(scan.GetJpegInfo(Wide(m / "Desktop/small.jpg")));
  EXPECT_FALSE(scan.GetJpegInfo(Wide(m / "Desktop/ok.jpeg")));
  EXPECT_FALSE(scan.GetJpegInfo(Wide(m / "Desktop/gone.jpg")));
  host.hiddenPictures.insert(MakePictureKey(Wide(m / "Desktop/ok.jpg")));
  EXPECT_FALSE(scan.GetJpegInfo(Wide(m / "Desktop/ok.jpg")));
}

TEST(DiskScan, FixedVolumesLeaveOutTheRootAndRemovableMedia) {
  std::vector<win::VolumeEntry> volumes(4);
  volumes[0].mountPoint = L"/";
  volumes[1].mountPoint = L"/mnt/data";
  volumes[2].mountPoint = L"/media/usb";
  volumes[2].removable = true;
  volumes[3].mountPoint = L"/home";
  EXPECT_EQ(FixedVolumesOf(volumes), (std::vector<std::wstring>{L"/mnt/data", L"/home"}));
}
