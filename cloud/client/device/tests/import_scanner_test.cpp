// The device picture scan over a folder-backed fake device: which roots are walked, what is
// offered (damaged pictures yes, empty and small ones no), the batches and the result, the
// device unplugged mid-scan, a stop while seeding, and the copier fed from the scan; phones
// the desktop mounts: which folders are phones, their storages walked, one pulled out.
#include "device/import_scanner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>

#include "device/gvfs_devices.h"
#include "device/monitor_thread.h"
#include "fake_device.h"
#include "foundation/path_util.h"
#include "foundation/log_writer.h"
#include "win/sync.h"

using namespace device_test;
using import_test::N;
using import_test::W;

namespace {

class RecordingEnum : public IEnumFolderCallback {
 public:
  void OnEnumItems(const std::vector<ImportPicItem>& items) override {
    batches.push_back(items.size());
    for (const ImportPicItem& i : items) listed.push_back(N(i.source).string());
  }
  void OnEnumFinished(int result) override { results.push_back(result); }
  std::vector<size_t> batches;
  std::vector<std::string> listed;
  std::vector<int> results;
};

// The import manager's part in a scan: a worker whose body resets and runs the scanner.
class ScanWorker : public CMonitorThread {
 public:
  explicit ScanWorker(CImportPicScanner& scanner) : CMonitorThread("ImportPicMgr"), scanner_(scanner) {}
  void AskStop() { SetStopEvent(); }  // what Stop does first, callable from the body
  std::atomic<int> result{-1};

 protected:
  int Run() override {
    scanner_.Reset();
    result = scanner_.Scan();
    return result;
  }

 private:
  CImportPicScanner& scanner_;
};

fs::file_time_type Minute(int n) {
  return fs::file_time_type::clock::now() - std::chrono::hours(24) + std::chrono::minutes(n);
}

class ScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::devices::UseInjectedEvents();
    data_ = roots_.Root("SUITE_DATA_HOME");
    scanner_.Configure(&engine_, W(data_), DeviceCheckSettings{});
    scanner_.SetNamespace(&device_);
    scanner_.SetLog(&log_);
    log_.Open(W(data_ / "importpic.log").GetString(), CLogWriter::kDefaultMaxSize, 1, 1, 1);
  }
  // The device as its arrival notice names it: a volume whose path is the mount point.
  DeviceInfo PlugAndHear() {
    std::vector<win::devices::Notice> heard;
    const int id = win::devices::Subscribe([&](const win::devices::Notice& n) { heard.push_back(n); });
    device_.Plug();
    win::devices::Unsubscribe(id);
    EXPECT_EQ(heard.size(), 1u);
    DeviceInfo info;
    if (heard.empty()) return info;
    EXPECT_EQ(heard[0].event, DBT_DEVICEARRIVAL);
    info.kind = DeviceInfo::kVolume;
    info.path = heard[0].mountPoint.c_str();
    info.devId = heard[0].fsUuid.c_str();
    return info;
  }
  // One picture copied to `count` files in `folder`, a minute apart.
  void AddPictures(const std::string& folder, int count) {
    const fs::path first = device_.AddPicture(folder + "/IMG_000.JPG", 520, 400, 3, Minute(0));
    for (int i = 1; i < count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/IMG_%03d.JPG", i);
      fs::copy_file(first, device_.Folder() / (folder + name));
      fs::last_write_time(device_.Folder() / (folder + name), Minute(i));
    }
  }
  // The copier's run over every picture the scan accepted: what the dialog hears of it.
  std::vector<ImportPicResult> CopyEverything(int mode) {
    CImportPicCopier copier;
    copier.Configure(&scanner_, &engine_, &log_, W(data_));
    copier.SetUploadStallMs(0);
    import_test::RecordingCallback copied;
    copier.Reset();
    std::vector<CString> chosen;
    for (const ImportPicItem& i : scanner_.Items()) chosen.push_back(i.source);
    EXPECT_TRUE(copier.Enqueue(&copied, chosen, mode, nullptr));
    copier.Run();
    copier.Cleanup();
    return copied.results;
  }
  int RunScan(CImportPicScanner& scanner) {
    ScanWorker worker(scanner);
    EXPECT_TRUE(worker.Start());
    for (int i = 0; i < 3000 && worker.IsRunning(); ++i) Sleep(5);
    EXPECT_FALSE(worker.IsRunning());
    return worker.result;
  }

  SuiteRoots roots_;
  fs::path data_;
  import_test::FakeEngine engine_{roots_.Root("SUITE_DATA_HOME") / "mirror"};
  FakeDevice device_{roots_.Root("SUITE_DATA_HOME") / "card", L"C0DE-0001"};
  CImportPicScanner scanner_;
  CLogWriter log_;
  RecordingEnum enumerated_;
};

TEST_F(ScanTest, ACardWithoutCameraFoldersIsWalkedFromItsRootAndOnlyPicturesThatMayBeImportedAreListed) {
  const fs::path deep = device_.AddPicture("Trip/Day 1/Beach/P1.jpg", 520, 400, 1, Minute(1));
  const fs::path top = device_.AddPicture("P0.JPG", 520, 400, 2, Minute(2));
  const fs::path damaged = device_.AddBytes("Trip/broken.jpg", 200 * 1024, '\x5a');  // not decodable
  device_.AddBytes("Trip/empty.jpg", 0, 0);
  device_.AddBytes("Trip/tiny.jpg", 1000, 1);
  device_.AddBytes("Trip/notes.txt", 200 * 1024, 'n');
  device_.AddBytes("Trip/huge.jpg", 31457280, 0);  // at the upper limit
  fs::create_directory_symlink(device_.Folder(), device_.Folder() / "Trip" / "loop");  // never walked into

  const DeviceInfo card = PlugAndHear();
  EXPECT_EQ(card.path, W(device_.Folder()));
  EXPECT_EQ(card.devId, CString(L"C0DE-0001"));
  ASSERT_TRUE(scanner_.Setup(card, &enumerated_, nullptr, 10, CImportPicScanner::kShellWalk));
  EXPECT_EQ(scanner_.GetScanRoots(), std::vector<CString>{W(device_.Folder())});
  EXPECT_EQ(RunScan(scanner_), 1);

  ASSERT_EQ(enumerated_.results, std::vector<int>{IEnumFolderCallback::kCompleted});
  const std::set<std::string> listed(enumerated_.listed.begin(), enumerated_.listed.end());
  EXPECT_EQ(listed, (std::set<std::string>{deep.string(), top.string(), damaged.string()}));
  ASSERT_EQ(scanner_.Items().size(), 3u);
  // Breadth first: the root's picture before the folders' ones, depth counted from the root.
  EXPECT_EQ(N(scanner_.Items()[0].source), top);
  EXPECT_EQ(scanner_.Items()[0].extra, 1u);
  EXPECT_EQ(N(scanner_.Items()[2].source), deep);
  EXPECT_EQ(scanner_.Items()[2].extra, 4u);
  EXPECT_EQ(scanner_.Items()[2].namePath, scanner_.Items()[2].source);
  EXPECT_EQ(scanner_.Items()[2].size, fs::file_size(deep));
  EXPECT_NE(scanner_.Items()[2].written.dwHighDateTime, 0u);
}

TEST_F(ScanTest, ACameraFolderLimitsTheWalkToDcim) {
  for (const char* camera : {"DCIM/Camera", "DCIM/100MEDIA", "DCIM/100ANDRO"}) {
    SCOPED_TRACE(camera);
    FakeDevice phone(data_ / (std::string("phone-") + fs::path(camera).filename().string()), L"");
    const fs::path inside = phone.AddPicture(std::string(camera) + "/IMG_1.JPG", 520, 400, 4, Minute(4));
    const fs::path other = phone.AddPicture("DCIM/Other/IMG_2.JPG", 520, 400, 5, Minute(5));
    phone.AddPicture("Pictures/IMG_3.JPG", 520, 400, 6, Minute(6));
    phone.Plug();
    CImportPicScanner scanner;
    scanner.Configure(&engine_, W(data_), DeviceCheckSettings{});
    DeviceInfo info;
    info.path = W(phone.Folder());
    ASSERT_TRUE(scanner.Setup(info, nullptr, nullptr, 10, CImportPicScanner::kShellWalk));
    EXPECT_EQ(scanner.GetScanRoots(), std::vector<CString>{W(phone.Folder() / "DCIM")});
    EXPECT_EQ(RunScan(scanner), 1);
    std::set<std::string> found;
    for (const ImportPicItem& i : scanner.Items()) found.insert(N(i.source).string());
    EXPECT_EQ(found, (std::set<std::string>{inside.string(), other.string()}));
  }
}

TEST_F(ScanTest, TwentyFivePicturesComeInBatchesOfTenAndTheLastFiveThenTheResultIsLogged) {
  AddPictures("DCIM/Camera", 25);
  ASSERT_TRUE(scanner_.Setup(PlugAndHear(), &enumerated_, nullptr, 10, CImportPicScanner::kShellWalk));
  EXPECT_EQ(RunScan(scanner_), 1);
  EXPECT_EQ(enumerated_.batches, (std::vector<size_t>{10, 10, 5}));
  EXPECT_EQ(enumerated_.results, std::vector<int>{IEnumFolderCallback::kCompleted});
  EXPECT_EQ(scanner_.Items().size(), 25u);
  std::ifstream in(data_ / "importpic.log", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  const std::wstring text = win::Utf16LeToWide(bytes.substr(2));
  EXPECT_NE(text.find(L"\r\nScanRet = 1, ScanSize = 25\r\n\r\n"), std::wstring::npos);
}

TEST_F(ScanTest, UnpluggedAfterTwelvePicturesTheScanReportsTheDeviceGoneAndKeepsWhatItListed) {
  AddPictures("DCIM/Camera", 25);
  ASSERT_TRUE(scanner_.Setup(PlugAndHear(), &enumerated_, nullptr, 10, CImportPicScanner::kShellWalk));
  std::vector<win::devices::Notice> heard;
  const int id = win::devices::Subscribe([&](const win::devices::Notice& n) { heard.push_back(n); });
  device_.onDetails = [&](int n) {
    if (n == 13) device_.Unplug();
  };
  EXPECT_EQ(RunScan(scanner_), 0);
  win::devices::Unsubscribe(id);
  EXPECT_EQ(enumerated_.batches, std::vector<size_t>{10});
  EXPECT_EQ(enumerated_.results, std::vector<int>{IEnumFolderCallback::kDeviceGone});
  EXPECT_EQ(scanner_.Items().size(), 12u);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].event, DBT_DEVICEREMOVECOMPLETE);

  // The copy that follows finds the device gone.
  const auto results = CopyEverything(CImportPicCopier::kModeCopy);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].CopyToLocalRet, ImportPicResult::kDeviceGone);
}

TEST_F(ScanTest, ACardUnmountedWhoseMountPointStaysIsGoneAndItsRestIsNotListed) {
  AddPictures("DCIM/Camera", 5);
  ASSERT_TRUE(scanner_.Setup(PlugAndHear(), &enumerated_, nullptr, 10, CImportPicScanner::kShellWalk));
  device_.onDetails = [&](int n) {
    if (n == 3) device_.Unplug(/*keepFolder=*/true);
  };
  EXPECT_EQ(RunScan(scanner_), 0);
  EXPECT_EQ(enumerated_.results, std::vector<int>{IEnumFolderCallback::kDeviceGone});
  EXPECT_TRUE(enumerated_.batches.empty());
  EXPECT_TRUE(scanner_.DeviceGone());
}

TEST_F(ScanTest, AStopWhileSeedingReportsStoppedAndWalksNothing) {
  AddPictures("Pictures", 3);
  device_.AddPicture("Pictures/Sub/IMG_9.JPG", 520, 400, 9, Minute(9));
  ScanWorker worker(scanner_);  // the stop source is the worker itself, as the manager is
  ASSERT_TRUE(scanner_.Setup(PlugAndHear(), &enumerated_, &worker, 10, CImportPicScanner::kShellWalk));
  device_.onList = [&](int) { worker.AskStop(); };
  ASSERT_TRUE(worker.Start());
  for (int i = 0; i < 3000 && worker.result == -1; ++i) Sleep(5);
  EXPECT_EQ(worker.result, 0);
  worker.Stop();  // the body asked for the stop itself: the handles are left to Stop
  EXPECT_EQ(device_.lists, 1);
  EXPECT_EQ(device_.detailReads, 0);
  EXPECT_TRUE(enumerated_.batches.empty());
  EXPECT_EQ(enumerated_.results, std::vector<int>{IEnumFolderCallback::kStopped});
}

TEST_F(ScanTest, ACancelDuringTheWalkEndsItBetweenTwoEntriesAndDropsThePartialBatch) {
  AddPictures("DCIM/Camera", 25);
  ScanWorker worker(scanner_);
  ASSERT_TRUE(scanner_.Setup(PlugAndHear(), &enumerated_, &worker, 10, CImportPicScanner::kShellWalk));
  std::atomic<bool> reached{false};
  device_.onDetails = [&](int n) {
    if (n != 15) return;
    reached = true;
    for (int i = 0; i < 2000 && !worker.IsStopRequested(); ++i) Sleep(5);  // the owner's Stop
  };
  ASSERT_TRUE(worker.Start());
  for (int i = 0; i < 2000 && !reached; ++i) Sleep(5);
  ASSERT_TRUE(reached.load());
  EXPECT_EQ(worker.Stop(), 0);
  EXPECT_EQ(worker.result, 0);
  EXPECT_EQ(device_.detailReads, 15) << "no entry read after the stop";
  EXPECT_EQ(enumerated_.batches, std::vector<size_t>{10});
  EXPECT_EQ(enumerated_.results, std::vector<int>{IEnumFolderCallback::kStopped});
}

TEST_F(ScanTest, ADeviceWithoutAPathOrWithoutAMountPointIsNotTaken) {
  DeviceInfo none;
  EXPECT_FALSE(scanner_.Setup(none, &enumerated_, nullptr, 10, CImportPicScanner::kShellWalk));
  DeviceInfo phone;
  phone.kind = DeviceInfo::kShellDevice;
  phone.path = L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\\\?\\usb#vid_18d1&pid_4ee7";
  EXPECT_FALSE(scanner_.Setup(phone, &enumerated_, nullptr, 10, CImportPicScanner::kShellWalk));
  EXPECT_TRUE(scanner_.Device().path.IsEmpty());
}

TEST_F(ScanTest, TheCopierTakesTheScansPicturesAndDropsTheDamagedOne) {
  AddPictures("DCIM/Camera", 3);
  device_.AddBytes("DCIM/Camera/IMG_BAD.JPG", 150 * 1024, '\x11');
  ASSERT_TRUE(scanner_.Setup(PlugAndHear(), &enumerated_, nullptr, 10, CImportPicScanner::kShellWalk));
  EXPECT_EQ(RunScan(scanner_), 1);
  ASSERT_EQ(scanner_.Items().size(), 4u);

  engine_.uploadAll = true;
  const auto results = CopyEverything(CImportPicCopier::kModeReencode);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].CopyToLocalRet, ImportPicResult::kCopied);
  EXPECT_EQ(results[0].nCopyToLocalPicCount, 3);
}

}  // namespace

// ---- phones the desktop mounts ----

TEST(GvfsDeviceTest, OnlyPhoneFoldersOfTheDesktopsMountFolderAreDevices) {
  SuiteRoots roots;
  const CString root = W(roots.Root("SUITE_GVFS_DIR"));
  ASSERT_EQ(GvfsRoot(), root);
  struct Case {
    const wchar_t* name;
    bool phone;
    int apple;
    const wchar_t* shortName;
  } cases[] = {
      {L"mtp:host=SAMSUNG_Galaxy_S10_R58M123", true, 0, L"SAMSUNG Galaxy S10 R58M123"},
      {L"mtp:host=Google%20Pixel%207", true, 0, L"Google Pixel 7"},
      {L"mtp:host=%E5%B0%8F%E7%B1%B3", true, 0, L"小米"},
      {L"afc:host=00008030-001A2B3C0E22802E", true, 1, L"00008030-001A2B3C0E22802E"},
      {L"mtp:host=", false, 0, L""},
      {L"afc:host", false, 0, L""},
      {L"smb-share:server=nas,share=photos", false, 0, L""},
      {L"sftp:host=box", false, 0, L""},
      {L".mtp:host=X.unplugged", false, 0, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(N(c.name).string());
    DeviceInfo device;
    ASSERT_EQ(GvfsDeviceRecord(root, c.name, device), c.phone);
    const CString path = CombinePath(root, c.name);
    EXPECT_EQ(IsGvfsDevicePath(path), c.phone);
    if (!c.phone) continue;
    EXPECT_EQ(device.kind, DeviceInfo::kShellDevice);
    EXPECT_EQ(device.isApple, c.apple);
    EXPECT_EQ(device.shortName, CString(c.shortName));
    EXPECT_EQ(device.path, path);
    EXPECT_FALSE(IsGvfsDevicePath(CombinePath(path, L"Internal shared storage")));  // a storage is no device
  }
  // Listed: phone folders only, not a file named as one nor another share of the desktop.
  fs::create_directories(roots.Root("SUITE_GVFS_DIR") / "mtp:host=Phone_B");
  fs::create_directories(roots.Root("SUITE_GVFS_DIR") / "afc:host=A1");
  fs::create_directories(roots.Root("SUITE_GVFS_DIR") / "smb-share:server=nas,share=photos");
  std::ofstream(roots.Root("SUITE_GVFS_DIR") / "mtp:host=NotAFolder") << "x";
  std::vector<CString> listed;
  for (const DeviceInfo& d : ListGvfsDevices(root)) listed.push_back(d.path);
  EXPECT_EQ(listed, (std::vector<CString>{CombinePath(root, L"afc:host=A1"), CombinePath(root, L"mtp:host=Phone_B")}));
  EXPECT_TRUE(ListGvfsDevices(CombinePath(root, L"missing")).empty());
}

TEST_F(ScanTest, APhoneTheDesktopMountedIsWalkedStorageByStorageAndItsUnplugEndsTheScanAsGone) {
  FakeDevice phone = PhoneFolder("mtp:host=SAMSUNG_Galaxy_S10_R58M123");
  const fs::path camera = phone.AddPicture("Internal shared storage/DCIM/Camera/IMG_1.JPG", 520, 400, 1, Minute(1));
  const fs::path shot = phone.AddPicture("Internal shared storage/DCIM/Screenshots/S_2.JPG", 520, 400, 2, Minute(2));
  phone.AddPicture("Internal shared storage/Android/data/app/cache.JPG", 520, 400, 3, Minute(3));  // outside DCIM
  const fs::path card = phone.AddPicture("SD card/Pictures/P_4.JPG", 520, 400, 4, Minute(4));
  const std::vector<DeviceInfo> devices = ListGvfsDevices(GvfsRoot());
  ASSERT_EQ(devices.size(), 1u);
  const DeviceInfo& device = devices[0];

  scanner_.SetNamespace(&phone);
  ASSERT_TRUE(scanner_.Setup(device, &enumerated_, nullptr, 10, CImportPicScanner::kShellWalk));
  EXPECT_EQ(scanner_.GetScanRoots(), (std::vector<CString>{W(phone.Folder() / "Internal shared storage" / "DCIM"),
                                                           W(phone.Folder() / "SD card")}));
  EXPECT_EQ(RunScan(scanner_), 1);
  ASSERT_EQ(enumerated_.results, std::vector<int>{IEnumFolderCallback::kCompleted});
  const std::set<std::string> listed(enumerated_.listed.begin(), enumerated_.listed.end());
  EXPECT_EQ(listed, (std::set<std::string>{camera.string(), shot.string(), card.string()}));
  EXPECT_EQ(CopyEverything(CImportPicCopier::kModeReencode).at(0).nCopyToLocalPicCount, 3);

  // Pulled out as a second scan reads its first picture: the device is gone, nothing is listed.
  enumerated_ = RecordingEnum{};
  phone.onDetails = [&](int n) {
    if (n == 4) phone.Unplug();
  };
  EXPECT_EQ(RunScan(scanner_), 0);
  EXPECT_EQ(enumerated_.results, std::vector<int>{IEnumFolderCallback::kDeviceGone});
  EXPECT_TRUE(enumerated_.listed.empty());
  EXPECT_TRUE(ListGvfsDevices(GvfsRoot()).empty());
}

TEST_F(ScanTest, AnAppleDeviceIsItsOwnStorageAndOtherFoldersAreNoPhones) {
  FakeDevice apple = PhoneFolder("afc:host=00008030-001A2B3C0E22802E");
  const fs::path picture = apple.AddPicture("DCIM/100APPLE/IMG_0001.JPG", 520, 400, 7, Minute(7));
  const std::vector<DeviceInfo> devices = ListGvfsDevices(GvfsRoot());
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].isApple, 1);
  EXPECT_EQ(ToImportDevice(devices[0]).apple, true);
  scanner_.SetNamespace(nullptr);
  ASSERT_TRUE(scanner_.Setup(devices[0], &enumerated_, nullptr, 10, CImportPicScanner::kShellWalk));
  EXPECT_EQ(scanner_.GetScanRoots(), std::vector<CString>{W(apple.Folder())});
  EXPECT_EQ(RunScan(scanner_), 1);
  EXPECT_EQ(enumerated_.listed, std::vector<std::string>{picture.string()});

  // A portable-device record naming a folder elsewhere, or a share of the desktop that is
  // not a phone, is not taken.
  CImportPicScanner other;
  for (const fs::path& folder : {data_ / "mtp:host=Elsewhere", roots_.Root("SUITE_GVFS_DIR") / "sftp:host=box"}) {
    SCOPED_TRACE(folder.string());
    fs::create_directories(folder / "DCIM" / "Camera");
    DeviceInfo record;
    record.kind = DeviceInfo::kShellDevice;
    record.path = W(folder);
    EXPECT_FALSE(other.Setup(record, &enumerated_, nullptr, 10, CImportPicScanner::kShellWalk));
  }
}
