// The device monitor and the import manager over the fake device and injected notices: a
// card's arrival reported after the settling delay, identities and the same device heard
// twice, fixed volumes and garbled events, the start-up scan, the backup told of volumes;
// the manager's import from notice to copy, a second device while one is handled, the
// card unplugged mid-scan, the phone-app check and the busy mutex; phones the desktop
// mounts, from their folder appearing to the copy, and one pulled out mid-scan; Apple
// devices at the stand-in usbmux daemon (outside/idevice), read over their own link: offered,
// scanned, thumbnailed and copied byte for byte, pulled out mid-scan, offered once when the
// desktop mounts them too, refused when locked or not paired, and names that would lead out
// of a folder.
#include "device/import_manager.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>

#include "backup/commands.h"
#include "backup/message_window.h"
#include "fake_device.h"
#include "idevice_sim/apple_device_sim.h"
#include "foundation/ui_config.h"
#include "win/testing/wait.h"
#include "win/time.h"

using namespace device_test;
using import_test::W;

namespace {

void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// Handles this thread's messages until `done` holds: the watch of the desktop's mount folder
// posts to the monitor window from its own thread.
using win::testing::PumpUntil;

struct Added {
  DeviceInfo device;
  int insert = 0;
};

class Recorder : public IMonitorCallback {
 public:
  HRESULT OnAddDevice(const DeviceInfo& device, int insert) override {
    added.push_back(Added{device, insert});
    return S_OK;
  }
  void OnDeviceRefused(const DeviceInfo& device, const CString& reason) override {
    refused.emplace_back(device, reason);
  }
  std::vector<Added> added;
  std::vector<std::pair<DeviceInfo, CString>> refused;
};

class FakeComputer : public IComputerFolder {
 public:
  std::vector<ComputerItem> Items(bool includeHidden) override {
    ++reads;
    lastHidden = includeHidden;
    return items;
  }
  std::vector<ComputerItem> items;
  int reads = 0;
  bool lastHidden = false;
};

ComputerItem Phone(const wchar_t* name, const wchar_t* display, int description = ComputerItem::kMobile) {
  ComputerItem item;
  item.inFolderName = name;
  item.parsingName = CString(L";;") + name;
  item.displayName = display;
  item.descriptionId = description;
  return item;
}

win::devices::UdevProperties UsbInterface(const char* action, const char* vid, const char* pid) {
  return {{"ACTION", action},    {"SUBSYSTEM", "usb"}, {"DEVTYPE", "usb_interface"},
          {"DEVPATH", "/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0"},
          {"ID_VENDOR_ID", vid}, {"ID_MODEL_ID", pid}};
}

// The device monitor hears Apple devices from the usbmux daemon: unless a case starts its
// own stand-in, it is pointed at a socket nobody listens on, never at the machine's daemon.
void NoUsbmuxDaemon(const fs::path& folder) {
  ::setenv("USBMUXD_SOCKET_ADDRESS", ("UNIX:" + (folder / "no-usbmuxd").string()).c_str(), 0);
}

class MonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NoUsbmuxDaemon(roots_.Root("SUITE_RUNTIME_DIR"));
    win::devices::UseInjectedEvents();
    win::devices::InjectMountTable("");
    monitor_ = new CMonitorWnd;
    monitor_->SetCallback(&recorder_);
    monitor_->SetComputerFolder(&computer_);
    ASSERT_TRUE(monitor_->CreateMonitor());
  }
  void TearDown() override {
    monitor_->CloseMonitor();
    Pump();
    win::devices::InjectMountTable("");
    ::unsetenv("USBMUXD_SOCKET_ADDRESS");
  }
  // Moves the clock on and lets the window's timers fire.
  void Wait(ULONGLONG ms) {
    clock_.Advance(ms);
    Pump();
  }

  win::ManualClock clock_{1000};
  SuiteRoots roots_;
  FakeDevice card_{roots_.Root("SUITE_DATA_HOME") / "card", L"C0DE-0001"};
  Recorder recorder_;
  FakeComputer computer_;
  CMonitorWnd* monitor_ = nullptr;  // frees itself when closed
};

TEST_F(MonitorTest, ACardIsReportedFiveSecondsAfterItsArrival) {
  card_.Plug();
  Wait(CMonitorWnd::kSettleMs - 1);
  EXPECT_TRUE(recorder_.added.empty());
  EXPECT_EQ(monitor_->PendingCount(), 1u);
  Wait(1);
  ASSERT_EQ(recorder_.added.size(), 1u);
  const Added& a = recorder_.added[0];
  EXPECT_EQ(a.insert, 1);
  EXPECT_EQ(a.device.kind, DeviceInfo::kVolume);
  EXPECT_EQ(a.device.path, W(card_.Folder()));
  EXPECT_FALSE(a.device.devId.IsEmpty());
  EXPECT_TRUE(a.device.shortName.IsEmpty());
  Wait(60000);  // reported once
  EXPECT_EQ(recorder_.added.size(), 1u);
}

TEST_F(MonitorTest, ArrivalsSettleAndTheSameDeviceHeardTwiceIsReportedOnce) {
  computer_.items = {Phone(L"USB#VID_18D1&PID_4EE1#0123", L"Pixel 7"), Phone(L"USB#VID_05AC&PID_12A8#77", L"Apple iPhone")};
  win::devices::InjectUdevEvent(UsbInterface("add", "18d1", "4ee1"));
  Pump();
  Wait(3000);
  win::devices::InjectUdevEvent(UsbInterface("add", "18d1", "4ee1"));  // the same phone again
  Pump();
  Wait(3000);
  win::devices::InjectUdevEvent(UsbInterface("add", "05ac", "12a8"));
  Pump();
  Wait(CMonitorWnd::kSettleMs - 1);  // each arrival restarts the delay
  EXPECT_TRUE(recorder_.added.empty());
  Wait(1);
  ASSERT_EQ(recorder_.added.size(), 2u);
  // In devId order: "\\?\USB#VID_05AC..." before "\\?\USB#VID_18D1...".
  const DeviceInfo& apple = recorder_.added[0].device;
  const DeviceInfo& pixel = recorder_.added[1].device;
  EXPECT_EQ(apple.isApple, 1);
  EXPECT_EQ(apple.shortName, CString(L"iPhone"));
  EXPECT_EQ(pixel.kind, DeviceInfo::kShellDevice);
  EXPECT_EQ(pixel.isApple, 0);
  EXPECT_EQ(pixel.shortName, CString(L"Pixel 7"));
  EXPECT_EQ(pixel.vid, CString(L"18D1"));
  EXPECT_EQ(pixel.pid, CString(L"4EE1"));
  EXPECT_EQ(pixel.devId.Find(L"\\\\?\\USB#VID_18D1&PID_4EE1#"), 0);
  EXPECT_EQ(pixel.path.Find(L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{21EC2020-3AEA-1069-A2DD-08002B30309D}\\::USB#"), 0);
}

TEST_F(MonitorTest, GarbledEventsFixedVolumesAndUnknownInterfacesAreNeverReported) {
  computer_.items = {Phone(L"USB#VID_18D1&PID_4EE1#0123", L"Pixel 7", ComputerItem::kRemovableDrive)};
  for (const auto& garbled : std::vector<win::devices::UdevProperties>{
           {}, {{"ACTION", "add"}}, UsbInterface("bind", "18d1", "4ee1"), UsbInterface("add", "zz", "4ee1"),
           UsbInterface("add", "18d1", "123456"), {{"ACTION", "add"}, {"SUBSYSTEM", "usb"}, {"DEVTYPE", "usb_interface"}}})
    win::devices::InjectUdevEvent(garbled);
  // A well-formed interface that matches no portable device of the Computer folder (the
  // only item with its ids is a drive, which interface arrivals do not consider).
  win::devices::InjectUdevEvent(UsbInterface("add", "18d1", "4ee1"));
  // A volume on a fixed disk.
  const fs::path disk = roots_.Root("SUITE_DATA_HOME") / "disk";
  fs::create_directories(disk);
  win::devices::InjectMountTable("/dev/sdy1 " + disk.string() + " ext4 rw 0 0\n");
  EXPECT_EQ(monitor_->HandleVolumeArrival(W(disk), L""), E_NOTIMPL);
  EXPECT_EQ(monitor_->HandleVolumeArrival(L"", L""), E_INVALIDARG);
  // A record cut short or naming nothing.
  DEV_BROADCAST_HDR shortRecord{sizeof(DEV_BROADCAST_HDR), DBT_DEVTYP_VOLUME, 0};
  ::SendMessageW(monitor_->GetSafeHwnd(), WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&shortRecord));
  ::SendMessageW(monitor_->GetSafeHwnd(), WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0);
  // A posted WM_USER+20 from anyone carries nothing the window would read.
  ::PostMessageW(monitor_->GetSafeHwnd(), CMonitorWnd::WM_INTERFACE_ARRIVED, 0x1234, 0x5678);
  Wait(CMonitorWnd::kSettleMs + 1000);
  EXPECT_TRUE(recorder_.added.empty());
  EXPECT_EQ(monitor_->PendingCount(), 0u);
}

TEST_F(MonitorTest, TheStartUpScanReportsOneDeviceAlreadyThereWithInsertZero) {
  computer_.items = {Phone(L"USB#VID_18D1&PID_4EE1#0123", L"Pixel 7"), Phone(L"E:\\", L"CARD", ComputerItem::kRemovableDrive),
                     Phone(L"USB#VID_1234&PID_0001#9", L"Tablet")};
  // The Pixel arrived while the client ran: the scan skips it.
  win::devices::InjectUdevEvent(UsbInterface("add", "18d1", "4ee1"));
  Pump();
  Wait(CMonitorWnd::kSettleMs);
  ASSERT_EQ(recorder_.added.size(), 1u);
  Wait(CMonitorWnd::kStartupScanMs - CMonitorWnd::kSettleMs);  // 30 s after creation
  Wait(CMonitorWnd::kSettleMs);
  ASSERT_EQ(recorder_.added.size(), 2u);
  EXPECT_TRUE(computer_.lastHidden);
  const Added& present = recorder_.added[1];
  EXPECT_EQ(present.insert, 0);
  EXPECT_EQ(present.device.devId, CString(L"E:\\"));
  EXPECT_EQ(present.device.kind, DeviceInfo::kShellDevice);
  Wait(120000);  // once only
  EXPECT_EQ(recorder_.added.size(), 2u);
}

TEST_F(MonitorTest, APhoneFolderOfTheDesktopIsAnArrivalAndOneGoneBeforeItsReportIsForgotten) {
  FakeDevice phone = PhoneFolder("mtp:host=SAMSUNG_Galaxy_S10_R58M123");
  ASSERT_TRUE(PumpUntil([&] { return monitor_->PendingCount() == 1; }));
  Wait(CMonitorWnd::kSettleMs);
  ASSERT_EQ(recorder_.added.size(), 1u);
  const Added& a = recorder_.added[0];
  EXPECT_EQ(a.insert, 1);
  EXPECT_EQ(a.device.kind, DeviceInfo::kShellDevice);
  EXPECT_EQ(a.device.path, W(phone.Folder()));
  EXPECT_EQ(a.device.shortName, CString(L"SAMSUNG Galaxy S10 R58M123"));
  EXPECT_EQ(a.device.isApple, 0);

  // Pulled out and put back: a new arrival; pulled out again before the delay: nothing.
  phone.Unplug();
  ASSERT_TRUE(PumpUntil([&] { return monitor_->PhoneCount() == 0; }));
  phone.Plug();
  ASSERT_TRUE(PumpUntil([&] { return monitor_->PendingCount() == 1; }));
  phone.Unplug();
  ASSERT_TRUE(PumpUntil([&] { return monitor_->PendingCount() == 0 && monitor_->PhoneCount() == 0; }));
  Wait(CMonitorWnd::kSettleMs);
  EXPECT_EQ(recorder_.added.size(), 1u);
  phone.Plug();
  ASSERT_TRUE(PumpUntil([&] { return monitor_->PendingCount() == 1; }));
  Wait(CMonitorWnd::kSettleMs);
  EXPECT_EQ(recorder_.added.size(), 2u);
}

TEST_F(MonitorTest, APhoneMountedBeforeTheWindowWaitsForTheStartUpScanAndALateMountIsFoundOnUsbNotices) {
  FakeDevice apple = PhoneFolder("afc:host=00008030-001A2B3C0E22802E");
  Recorder heard;
  auto* own = new CMonitorWnd;
  own->SetCallback(&heard);
  own->SetComputerFolder(&computer_);
  ASSERT_TRUE(own->CreateMonitor());
  Wait(CMonitorWnd::kStartupScanMs - 1);
  EXPECT_TRUE(heard.added.empty());
  Wait(1);
  Wait(CMonitorWnd::kSettleMs);
  ASSERT_EQ(heard.added.size(), 1u);
  EXPECT_EQ(heard.added[0].insert, 0);
  EXPECT_EQ(heard.added[0].device.isApple, 1);
  EXPECT_EQ(heard.added[0].device.path, W(apple.Folder()));
  own->CloseMonitor();
  Pump();

  // No mount folder yet when the window is made (nothing to watch): a phone plugged in is
  // mounted a moment after its USB notice, and the folder is read again each second.
  const fs::path late = roots_.Root("SUITE_DATA_HOME") / "gvfs-later";
  const char* saved = std::getenv("SUITE_GVFS_DIR");
  const std::string before = saved ? saved : "";
  ::setenv("SUITE_GVFS_DIR", late.c_str(), 1);
  Recorder later;
  own = new CMonitorWnd;
  own->SetCallback(&later);
  own->SetComputerFolder(&computer_);
  const bool made = own->CreateMonitor();
  ::setenv("SUITE_GVFS_DIR", before.c_str(), 1);
  ASSERT_TRUE(made);
  win::devices::InjectUdevEvent(UsbInterface("add", "04e8", "6860"));
  Pump();
  Wait(CMonitorWnd::kGvfsRecheckMs);
  EXPECT_EQ(own->PendingCount(), 0u);
  fs::create_directories(late / "mtp:host=SAMSUNG_Galaxy_A52" / "Phone" / "DCIM" / "Camera");
  Wait(CMonitorWnd::kGvfsRecheckMs);
  EXPECT_EQ(own->PendingCount(), 1u);
  Wait(CMonitorWnd::kSettleMs);
  ASSERT_EQ(later.added.size(), 1u);
  EXPECT_EQ(later.added[0].device.shortName, CString(L"SAMSUNG Galaxy A52"));
  own->CloseMonitor();
  Pump();
}

class BackupWindow : public backup::CMessageWindow {
 public:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
    std::wstring root;
    if ((message == backup::WM_AUTOBACKUP_VOLUME_ARRIVED || message == backup::WM_AUTOBACKUP_VOLUME_REMOVED) &&
        backup::TakeOwnString(wParam, root)) {
      heard.emplace_back(message, root);
      return 0;
    }
    return CMessageWindow::HandleMessage(message, wParam, lParam);
  }
  std::vector<std::pair<UINT, std::wstring>> heard;
};

TEST_F(MonitorTest, TheAutomaticBackupHearsOfVolumesOnlyWhenItsWindowExists) {
  card_.Plug();
  card_.Unplug();
  Pump();
  {
    BackupWindow backup;
    ASSERT_TRUE(backup.Create(CMonitorWnd::kAutoBackupWindow));
    card_.Plug();
    card_.Unplug();
    Pump();
    ASSERT_EQ(backup.heard.size(), 2u);
    EXPECT_EQ(backup.heard[0].first, static_cast<UINT>(backup::WM_AUTOBACKUP_VOLUME_ARRIVED));
    EXPECT_EQ(backup.heard[1].first, static_cast<UINT>(backup::WM_AUTOBACKUP_VOLUME_REMOVED));
    EXPECT_EQ(backup.heard[1].second, card_.Folder().wstring());
    backup.Destroy();
  }
}

class FakeMonitorHost : public IMonitorHost {
 public:
  void SetMonitorHwnd(HWND hwnd) override { monitor = hwnd; }
  void OnSyncFoldersReady() override { calls.push_back("ready"); }
  void PostSyncState(int state) override { calls.push_back("state " + std::to_string(state)); }
  int TaskStatus() override { return status; }
  void StartTrayAnimation() override { calls.push_back("animate"); }
  void StopTrayAnimation() override { calls.push_back("still"); }
  void SetTrayIconState(int state) override { calls.push_back("icon " + std::to_string(state)); }
  HWND monitor = nullptr;
  int status = 0;
  std::vector<std::string> calls;
};

TEST_F(MonitorTest, TheSyncFolderCompanionsMessagesReachTheApplication) {
  FakeMonitorHost host;
  auto* own = new CMonitorWnd;
  own->SetHost(&host);
  ASSERT_TRUE(own->CreateMonitor());
  ASSERT_EQ(host.monitor, own->GetSafeHwnd());
  PostMessageW(host.monitor, CMonitorWnd::WM_SYNC_FOLDERS_READY, 0, 0);
  PostMessageW(host.monitor, CMonitorWnd::WM_SYNC_STATE, 0, 0);
  PostMessageW(host.monitor, CMonitorWnd::WM_SYNC_STATUS, 1, 0);  // status 0: busy
  Pump();
  host.status = 3;
  PostMessageW(host.monitor, CMonitorWnd::WM_SYNC_STATUS, 5, 0);  // the companion stops
  Pump();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"ready", "state 0", "animate", "still", "icon 6"}));
  own->CloseMonitor();
  Pump();
}

TEST(TrayValueTest, TheCompanionsStatusMapsToTheTrayAsTheTableSays) {
  struct Case {
    int status;
    WPARAM code;
    int value, icon;
  } cases[] = {{3, 3, 3, 6}, {2, 3, 0, 0}, {6, 4, 0, 0}, {2, 5, 2, 1}, {0, 7, 0, 0}, {1, 4, 0, 0}, {1, 1, 1, 0}, {5, 5, 5, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(TrayValueFor(c.status, c.code), c.value) << c.status << "/" << c.code;
    EXPECT_EQ(TrayIconStateFor(c.value), c.icon) << c.value;
  }
}

TEST(IsSameDeviceTest, EqualTextsDevIdFormsAndMatchingIdsAreOneDevice) {
  EXPECT_TRUE(IsSameDevice(L"ABC", L"ABC"));
  EXPECT_FALSE(IsSameDevice(L"ABC", L"abc"));
  EXPECT_TRUE(IsSameDevice(L"DEVID:XYZ:", L"XYZ"));
  EXPECT_TRUE(IsSameDevice(L"USB#VID_18D1&PID_4EE1#A", L"\\\\?\\USB#VID_18D1&PID_4EE1#B#{GUID}"));
  EXPECT_FALSE(IsSameDevice(L"USB#VID_18D1&PID_4EE2#A", L"USB#VID_18D1&PID_4EE1#A"));
  EXPECT_FALSE(IsSameDevice(L"USB#VID_18D1", L"USB#VID_18D1&PID_4EE1"));
  EXPECT_FALSE(IsSameDevice(L"VID_", L"PID_"));  // markers at the very end: nothing after them
  CString vid, pid;
  EXPECT_FALSE(GetVidPid(L"X#VID_12", vid, pid));
}

// ---- the manager ----

class RecordingDialog : public IImportDialog, public IEnumFolderCallback, public IThumbCallback {
 public:
  bool HasWindow() override { return windowOpen; }
  IEnumFolderCallback* EnumCallback() override { return this; }
  IThumbCallback* ThumbCallback() override { return this; }
  void CreateFloatWindow() override { ++floatWindows; }
  void SetImportInterface(IImportPicInterface* i) override { import = i; }
  void SetSourceName(const CString& name) override { sourceName = name; }

  void OnEnumItems(const std::vector<ImportPicItem>& items) override {
    std::lock_guard<std::mutex> hold(lock);
    for (const ImportPicItem& i : items) listed.push_back(i.source);
  }
  void OnEnumFinished(int result) override {
    std::lock_guard<std::mutex> hold(lock);
    results.push_back(result);
    changed.notify_all();
  }
  HRESULT OnThumbReady(const ImportThumbItem& item) override {
    std::lock_guard<std::mutex> hold(lock);
    thumbs.push_back(item);
    changed.notify_all();
    return S_OK;
  }
  // Waits (bounded, against a hang) for the scan's result, handling this thread's messages
  // meanwhile: a card unplugged on the worker sends its notice to the monitor window here.
  bool WaitForScan() {
    for (int i = 0; i < 3000; ++i) {
      Pump();
      std::unique_lock<std::mutex> hold(lock);
      if (changed.wait_for(hold, std::chrono::milliseconds(10), [&] { return !results.empty(); })) return true;
    }
    return false;
  }

  bool windowOpen = false;
  int floatWindows = 0;
  IImportPicInterface* import = nullptr;
  CString sourceName;
  std::mutex lock;
  std::condition_variable changed;
  std::vector<CString> listed;
  std::vector<int> results;
  std::vector<ImportThumbItem> thumbs;
};

class FakeHost : public IImportPicHost {
 public:
  std::unique_ptr<IImportDialog> NewDialog() override {
    auto d = std::make_unique<RecordingDialog>();
    dialog = d.get();
    ++dialogs;
    return d;
  }
  bool IsLocked() override { return locked; }
  bool IsForegroundFullScreen() override { return false; }
  void WritePhoneAppLog(const CString& line) override { log.push_back(line); }
  bool EnablePhoneApp() override { return true; }
  void UpdatePhoneApp(const CString& key) override { updates.push_back(key); }
  void DisablePhoneApp() override { ++disables; }

  RecordingDialog* dialog = nullptr;
  int dialogs = 0;
  bool locked = false;
  std::vector<CString> log;
  std::vector<CString> updates;
  int disables = 0;
};

class ManagerTest : public ::testing::Test, protected ImportRig {
 protected:
  void SetUp() override {
    NoUsbmuxDaemon(roots_.Root("SUITE_RUNTIME_DIR"));
    win::devices::UseInjectedEvents();
    win::devices::InjectMountTable("");
    config_.SetUser(L"tester");
    config_.SetBackupRemindAlways(1);
    manager_.Configure(&host_, &engine_, &config_, W(data_), DeviceCheckSettings{});
    manager_.Scanner().SetNamespace(&card_);
    manager_.Copier().SetUploadStallMs(0);
    ASSERT_TRUE(manager_.Init());
    ASSERT_TRUE(manager_.Monitor());
  }
  void TearDown() override {
    manager_.Uninit();
    Pump();
    win::devices::InjectMountTable("");
    ::unsetenv("USBMUXD_SOCKET_ADDRESS");
  }
  void Wait(ULONGLONG ms) {
    clock_.Advance(ms);
    Pump();
  }
  void AddPictures(FakeDevice& device, int count) { device.AddCameraPictures(count); }
  // Imports the chosen pictures and checks that `count` of them were copied.
  void CopyChosen(const std::vector<CString>& chosen, int count) {
    import_test::RecordingCallback copied;
    engine_.uploadAll = true;
    EXPECT_EQ(manager_.BeginImport(&copied, chosen, CImportPicCopier::kModeReencode, nullptr), S_OK);
    ASSERT_TRUE(WaitForWorker());
    ASSERT_FALSE(copied.results.empty());
    EXPECT_EQ(copied.results[0].CopyToLocalRet, ImportPicResult::kCopied);
    EXPECT_EQ(copied.results[0].nCopyToLocalPicCount, count);
  }
  // The one dialog's scan ended with the device gone, its partial batch dropped.
  void ExpectTheScanEndedWithTheDeviceGone() {
    ASSERT_EQ(host_.dialogs, 1);
    ASSERT_TRUE(host_.dialog->WaitForScan());
    ASSERT_TRUE(WaitForWorker());
    std::lock_guard<std::mutex> hold(host_.dialog->lock);
    EXPECT_EQ(host_.dialog->results, std::vector<int>{IEnumFolderCallback::kDeviceGone});
    EXPECT_TRUE(host_.dialog->listed.empty());
  }
  // The dialog asks for the picture's thumbnail and gets it (520 x 400 with its shorter side 100).
  void ExpectAThumbnail(RecordingDialog& dialog, const CString& picture) {
    ImportThumbItem ask;
    ask.path = picture;
    EXPECT_EQ(manager_.RequestThumbs({ask}), S_OK);
    std::unique_lock<std::mutex> hold(dialog.lock);
    ASSERT_TRUE(dialog.changed.wait_for(hold, std::chrono::seconds(30), [&] { return !dialog.thumbs.empty(); }));
    ASSERT_TRUE(dialog.thumbs[0].image);
    EXPECT_EQ(dialog.thumbs[0].image->GetWidth(), 130u);
  }
  std::wstring ImportLog() {
    std::ifstream in(data_ / "importpic.log", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    return bytes.size() < 2 ? std::wstring() : win::Utf16LeToWide(bytes.substr(2));
  }
  bool WaitForWorker() {
    for (int i = 0; i < 6000 && manager_.IsRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return !manager_.IsRunning();
  }

  FakeHost host_;
  CImportPicMgr manager_;
};

TEST_F(ManagerTest, APluggedCardIsOfferedAfterTheDelayScannedAndItsChoiceCopied) {
  AddPictures(card_, 3);
  card_.Plug();
  Wait(CMonitorWnd::kSettleMs - 1);
  EXPECT_EQ(host_.dialogs, 0);
  Wait(1);
  ASSERT_EQ(host_.dialogs, 1);
  RecordingDialog& dialog = *host_.dialog;
  EXPECT_EQ(dialog.floatWindows, 1);
  EXPECT_EQ(dialog.import, static_cast<IImportPicInterface*>(&manager_));
  ASSERT_TRUE(dialog.WaitForScan());
  std::vector<CString> chosen;
  {
    std::lock_guard<std::mutex> hold(dialog.lock);
    EXPECT_EQ(dialog.results, std::vector<int>{IEnumFolderCallback::kCompleted});
    ASSERT_EQ(dialog.listed.size(), 3u);
    chosen = dialog.listed;
  }
  // Thumbnails through the manager, to the dialog.
  ExpectAThumbnail(dialog, chosen[0]);
  CopyChosen(chosen, 3);
  // The log names the device.
  EXPECT_NE(ImportLog().find(std::wstring(L"开始导入设备 ") + card_.Folder().wstring()), std::wstring::npos);
}

TEST_F(ManagerTest, ASecondDeviceWhileOneIsHandledIsNotImported) {
  AddPictures(card_, 1);
  card_.Plug();
  Wait(CMonitorWnd::kSettleMs);
  ASSERT_EQ(host_.dialogs, 1);
  RecordingDialog& dialog = *host_.dialog;
  ASSERT_TRUE(dialog.WaitForScan());
  // The worker waits for the choice: a second card is not imported.
  FakeDevice second(data_ / "second", L"BEEF-0002", "/dev/sdy1");
  second.AddPicture("DCIM/Camera/A.JPG", 520, 400, 9, fs::file_time_type::clock::now() - std::chrono::hours(30));
  second.Plug();
  Wait(CMonitorWnd::kSettleMs);
  EXPECT_EQ(dialog.floatWindows, 1);
  // Nor while the dialog's window is open, after the first import was cancelled.
  EXPECT_EQ(manager_.CancelImport(), S_OK);
  EXPECT_FALSE(manager_.IsRunning());
  dialog.windowOpen = true;
  second.Unplug();
  second.Plug();
  Wait(CMonitorWnd::kSettleMs);
  EXPECT_EQ(dialog.floatWindows, 1);
  EXPECT_FALSE(manager_.IsRunning());
  EXPECT_EQ(host_.dialogs, 1);
  EXPECT_EQ(host_.log.size(), 3u);  // each device still got its phone-app check
  second.Unplug();
}

TEST_F(ManagerTest, ACardUnpluggedMidScanEndsTheScanWithTheDeviceGone) {
  AddPictures(card_, 4);
  card_.AddBytes("DCIM/Camera/empty.jpg", 0, 0);
  card_.AddBytes("DCIM/Camera/damaged.jpg", 200 * 1024, '\x33');
  card_.onDetails = [&](int n) {
    if (n == 3) card_.Unplug();
  };
  card_.Plug();
  Wait(CMonitorWnd::kSettleMs);
  ExpectTheScanEndedWithTheDeviceGone();
}

TEST_F(ManagerTest, ThePhoneAppCheckSkipsAppleDevicesAndRunsWithoutReminders) {
  config_.SetBackupRemindAlways(0);
  DeviceInfo android;
  android.kind = DeviceInfo::kShellDevice;
  android.devId = L"\\\\?\\USB#VID_18D1&PID_4EE1#1-2:1.0";
  android.vid = L"18D1";
  android.pid = L"4EE1";
  android.path = W(card_.Folder());
  DeviceInfo apple = android;
  apple.isApple = 1;
  apple.shortName = L"iPhone";
  EXPECT_EQ(manager_.OnAddDevice(android, 1), S_OK);
  EXPECT_EQ(manager_.OnAddDevice(apple, 1), S_OK);
  EXPECT_EQ(host_.dialogs, 0);  // no reminders: no dialog
  ASSERT_EQ(host_.updates.size(), 1u);
  EXPECT_EQ(host_.updates[0], Md5TextHex(L"18D14EE1"));
  EXPECT_EQ(host_.updates[0].GetLength(), 32);
  ASSERT_EQ(host_.log.size(), 2u);
  EXPECT_EQ(host_.log[1], CString(L"OnAddDevice -DevId=\\\\?\\USB#VID_18D1&PID_4EE1#1-2:1.0, ShortName=iPhone, "
                                  L"Insert=1, Config=1, Installed=0"));
  // A card found by the start-up scan (insert 0) is not offered even with reminders on.
  config_.SetBackupRemindAlways(1);
  DeviceInfo present;
  present.path = W(card_.Folder());
  present.devId = L"/TMP/CARD";
  EXPECT_EQ(manager_.OnAddDevice(present, 0), S_OK);
  EXPECT_EQ(host_.dialogs, 0);
  EXPECT_EQ(host_.log.size(), 3u);
  ASSERT_EQ(host_.updates.size(), 2u);  // every device that is no Apple device is checked
  EXPECT_EQ(host_.updates[1], Md5TextHex(L""));
  // Installed already: no update.
  config_.SetHasInstallAndroidPellor(Md5TextHex(L"18D14EE1"));
  EXPECT_EQ(manager_.OnAddDevice(android, 1), S_OK);
  EXPECT_EQ(host_.updates.size(), 2u);
}

TEST_F(ManagerTest, NothingIsHandledWhileTheSyncFolderHoldsItsMutexOrTheClientIsLocked) {
  AddPictures(card_, 1);
  DeviceInfo info;
  info.path = W(card_.Folder());
  info.devId = L"c0de0001";
  HANDLE held = CreateMutexW(nullptr, TRUE, CImportPicMgr::kBusyMutex);
  ASSERT_TRUE(held);
  EXPECT_EQ(manager_.OnAddDevice(info, 1), S_OK);
  EXPECT_TRUE(host_.log.empty());
  EXPECT_EQ(host_.dialogs, 0);
  CloseHandle(held);
  host_.locked = true;
  EXPECT_EQ(manager_.OnAddDevice(info, 1), E_FAIL);
  EXPECT_EQ(host_.dialogs, 0);
}

TEST_F(ManagerTest, UninitWhileTheWorkerWaitsForTheChoiceStopsItBeforeTheDialogGoes) {
  AddPictures(card_, 2);
  card_.Plug();
  Wait(CMonitorWnd::kSettleMs);
  ASSERT_EQ(host_.dialogs, 1);
  ASSERT_TRUE(host_.dialog->WaitForScan());
  EXPECT_TRUE(manager_.IsRunning());
  EXPECT_TRUE(manager_.Uninit());
  EXPECT_FALSE(manager_.IsRunning());
  EXPECT_EQ(manager_.Dialog(), nullptr);
  EXPECT_EQ(host_.disables, 1);
  EXPECT_FALSE(manager_.Started());
}

// A phone in media-transfer mode as the desktop mounts it: two storages, pictures in both.
FakeDevice PhoneWithPictures(const std::string& name, std::vector<std::wstring>& pictures) {
  FakeDevice phone = PhoneFolder(name);
  const auto written = fs::file_time_type::clock::now() - std::chrono::hours(30);
  for (const char* relative : {"Internal shared storage/DCIM/Camera/IMG_1.JPG",
                               "Internal shared storage/DCIM/Camera/IMG_2.JPG", "SD card/Pictures/P_3.JPG"})
    pictures.push_back(phone.AddPicture(relative, 520, 400, static_cast<unsigned>(pictures.size()), written).wstring());
  return phone;
}

TEST_F(ManagerTest, APhoneTheDesktopMountsIsOfferedScannedAndItsPicturesCopied) {
  std::vector<std::wstring> pictures;
  FakeDevice phone = PhoneWithPictures("mtp:host=Google_Pixel_7_2A111FDH2000", pictures);
  manager_.Scanner().SetNamespace(&phone);
  ASSERT_TRUE(PumpUntil([&] { return manager_.Monitor()->PendingCount() == 1; }));
  Wait(CMonitorWnd::kSettleMs);
  ASSERT_EQ(host_.dialogs, 1);
  RecordingDialog& dialog = *host_.dialog;
  EXPECT_EQ(dialog.floatWindows, 1);
  ASSERT_TRUE(dialog.WaitForScan());
  std::vector<CString> chosen;
  std::set<std::wstring> listed;
  {
    std::lock_guard<std::mutex> hold(dialog.lock);
    EXPECT_EQ(dialog.results, std::vector<int>{IEnumFolderCallback::kCompleted});
    chosen = dialog.listed;
    for (const CString& path : chosen) listed.insert(path.GetString());
  }
  EXPECT_EQ(listed, std::set<std::wstring>(pictures.begin(), pictures.end()));
  CopyChosen(chosen, 3);
  // The log names the phone by its name.
  EXPECT_NE(ImportLog().find(L"开始导入设备 Google Pixel 7 2A111FDH2000"), std::wstring::npos);
}

TEST_F(ManagerTest, APhonePulledOutMidScanEndsTheScanWithTheDeviceGone) {
  std::vector<std::wstring> pictures;
  FakeDevice phone = PhoneWithPictures("mtp:host=SAMSUNG_Galaxy_S10_R58M123", pictures);
  phone.onDetails = [&](int n) {
    if (n == 2) phone.Unplug();
  };
  manager_.Scanner().SetNamespace(&phone);
  ASSERT_TRUE(PumpUntil([&] { return manager_.Monitor()->PendingCount() == 1; }));
  Wait(CMonitorWnd::kSettleMs);
  ExpectTheScanEndedWithTheDeviceGone();
}

// ---- Apple devices over their own link ----

// The manager over the stand-in usbmux daemon, on a socket of the case's own folder; the
// scan reads devices as the program does (no namespace named).
class AppleImportTest : public ManagerTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim_.Start());
    ::setenv("USBMUXD_SOCKET_ADDRESS", sim_.SocketAddress().c_str(), 1);
    BeforeTheMonitor();
    ManagerTest::SetUp();
    manager_.Scanner().SetNamespace(nullptr);
  }
  void TearDown() override {
    ManagerTest::TearDown();
    sim_.Stop();
  }
  virtual void BeforeTheMonitor() {}
  idevice_sim::SimDevice Phone(const std::string& udid, const std::string& name) {
    idevice_sim::SimDevice d;
    d.udid = udid;
    d.name = name;
    d.media = data_ / ("phone-" + udid);
    fs::create_directories(d.media / "DCIM");
    return d;
  }
  // A picture of the device (large enough for the filter), written 30 hours ago.
  fs::path AddPicture(const idevice_sim::SimDevice& d, const std::string& relative, unsigned seed) {
    const fs::path path = d.media / relative;
    EXPECT_TRUE(import_test::WriteJpeg(path, 520, 400, seed)) << relative;
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(30));
    return path;
  }
  static CString ItemOf(const idevice_sim::SimDevice& d, const std::string& relative) {
    return AfcDevicePath(d.udid) + L"/" + CString(win::Utf8ToWide(relative).c_str());
  }
  static std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  // A file's bytes as a short text to compare by: their size and hash.
  static std::string Digest(const std::string& bytes) {
    return std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>{}(bytes));
  }
  // The files under a folder, by their bytes.
  static std::multiset<std::string> Contents(const fs::path& folder) {
    std::multiset<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(folder, ec))
      if (e.is_regular_file()) out.insert(Digest(Bytes(e.path())));
    return out;
  }
  // The device was offered and scanned to the end: `listed` is what the dialog was given.
  void ScanToTheEnd(std::vector<CString>& listed) {
    Report();
    ASSERT_EQ(host_.dialogs, 1);
    ASSERT_TRUE(host_.dialog->WaitForScan());
    std::lock_guard<std::mutex> hold(host_.dialog->lock);
    EXPECT_EQ(host_.dialog->results, std::vector<int>{IEnumFolderCallback::kCompleted});
    listed = host_.dialog->listed;
  }
  // The device's arrival was reported (the settling delay passed).
  void Report() {
    ASSERT_TRUE(PumpUntil([&] { return manager_.Monitor()->PendingCount() >= 1; }));
    Wait(CMonitorWnd::kSettleMs);
  }
  size_t OfferLines(const CString& devId) {
    return static_cast<size_t>(std::count_if(host_.log.begin(), host_.log.end(), [&](const CString& line) {
      return line.Find(CString(L"DevId=") + devId + L",") >= 0;
    }));
  }
  // The files of the case's folders, outside the device's media folder, that `match`.
  std::vector<fs::path> FilesBesideTheDevice(const idevice_sim::SimDevice& d,
                                             const std::function<bool(const fs::path&)>& match) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(data_.parent_path(), ec)) {
      const fs::path& path = e.path();
      const bool ofTheDevice = std::mismatch(d.media.begin(), d.media.end(), path.begin(), path.end()).first == d.media.end();
      if (e.is_regular_file() && !ofTheDevice && match(path)) out.push_back(path);
    }
    return out;
  }
  // A copy of a device's picture fetched to be read as a file.
  static bool Fetched(const fs::path& path) { return path.filename().string().find(".fetching") != std::string::npos; }
  // A picture or its first part: it starts as a JPEG does.
  static bool APicture(const fs::path& path) { return Bytes(path).rfind("\xFF\xD8", 0) == 0; }

  idevice_sim::AppleDeviceSim sim_{roots_.Root("SUITE_RUNTIME_DIR") / "usbmuxd"};
};

TEST_F(AppleImportTest, ADevicePluggedInIsOfferedScannedThumbnailedAndItsPicturesCopiedByteForByte) {
  idevice_sim::SimDevice phone = Phone("00008110-000A1C2E0E38801E", "Lin's iPhone");
  std::vector<std::string> relatives = {"DCIM/100APPLE/IMG_0001.JPG", "DCIM/100APPLE/IMG_0002.JPG",
                                        "DCIM/101APPLE/IMG_0100.JPG"};
  std::multiset<std::string> originals;
  for (size_t i = 0; i < relatives.size(); ++i) originals.insert(Digest(Bytes(AddPicture(phone, relatives[i], 40 + i))));
  std::ofstream(phone.media / "DCIM/100APPLE/notes.txt") << std::string(300 * 1024, 'n');
  AddPicture(phone, "PhotoData/Thumbnails/IMG_0001.JPG", 90);  // the library's own, outside "DCIM"
  sim_.Attach(phone);
  std::vector<CString> chosen;
  ASSERT_NO_FATAL_FAILURE(ScanToTheEnd(chosen));
  RecordingDialog& dialog = *host_.dialog;
  EXPECT_EQ(dialog.floatWindows, 1);
  EXPECT_EQ(dialog.sourceName, CString(L"Lin's iPhone"));
  std::set<std::wstring> listed, expected;
  for (const CString& c : chosen) listed.insert(c.GetString());
  for (const std::string& r : relatives) expected.insert(ItemOf(phone, r).GetString());
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(sim_.Count("lockdown TLS"), sim_.Count("lockdown StartSession"));  // every session in TLS

  // The dialog's thumbnails are read over the link too.
  ExpectAThumbnail(dialog, chosen[0]);
  EXPECT_EQ(FilesBesideTheDevice(phone, Fetched), std::vector<fs::path>{});  // the picture fetched for it is gone

  // Copied as they are: the mirror holds the device's bytes (nothing uploads them, so the
  // wait ends at once and leaves them there).
  import_test::RecordingCallback copied;
  EXPECT_EQ(manager_.BeginImport(&copied, chosen, CImportPicCopier::kModeCopy, nullptr), S_OK);
  ASSERT_TRUE(WaitForWorker());
  ASSERT_FALSE(copied.results.empty());
  EXPECT_EQ(copied.results[0].CopyToLocalRet, ImportPicResult::kCopied);
  EXPECT_EQ(copied.results[0].nCopyToLocalPicCount, 3);
  EXPECT_EQ(Contents(data_ / "mirror"), originals);
  EXPECT_EQ(FilesBesideTheDevice(phone, Fetched), std::vector<fs::path>{});
  EXPECT_NE(ImportLog().find(L"开始导入设备 Lin's iPhone"), std::wstring::npos);
}

TEST_F(AppleImportTest, ADevicePulledOutMidScanEndsTheScanWithTheDeviceGone) {
  idevice_sim::SimDevice phone = Phone("00008030-001A2B3C4D5E6F70", "iPhone");
  for (unsigned i = 0; i < 4; ++i) AddPicture(phone, "DCIM/100APPLE/IMG_000" + std::to_string(i) + ".JPG", i);
  std::atomic<bool> pulled{false};
  sim_.SetAfcHook([&](const std::string& udid, const std::string& op, const std::string& path) {
    if (op == "FileInfo" && path.find("IMG_0002") != std::string::npos && !pulled.exchange(true)) sim_.Detach(udid);
  });
  sim_.Attach(phone);
  Report();
  ExpectTheScanEndedWithTheDeviceGone();
  EXPECT_TRUE(pulled);
  // The monitor forgets it: plugged in again, it is offered again.
  ASSERT_TRUE(PumpUntil([&] { return manager_.Monitor()->AppleCount() == 0; }));
  EXPECT_EQ(OfferLines(AppleDeviceId(phone.udid)), 1u);
  sim_.SetAfcHook(nullptr);
  sim_.Attach(phone);
  Report();
  EXPECT_EQ(OfferLines(AppleDeviceId(phone.udid)), 2u);
}

TEST_F(AppleImportTest, ADevicePulledOutWhileItsPicturesAreCopiedEndsTheCopyWithTheDeviceGone) {
  idevice_sim::SimDevice phone = Phone("00008030-00C0FFEE0000", "iPhone");
  for (unsigned i = 0; i < 3; ++i) AddPicture(phone, "DCIM/100APPLE/IMG_000" + std::to_string(i) + ".JPG", i);
  sim_.Attach(phone);
  std::vector<CString> chosen;
  ASSERT_NO_FATAL_FAILURE(ScanToTheEnd(chosen));
  ASSERT_EQ(chosen.size(), 3u);
  // The first picture's read pulls the device out: nothing is half copied into the mirror.
  std::atomic<bool> pulled{false};
  sim_.SetAfcHook([&](const std::string& udid, const std::string& op, const std::string&) {
    if (op == "Read" && !pulled.exchange(true)) sim_.Detach(udid);
  });
  import_test::RecordingCallback copied;
  EXPECT_EQ(manager_.BeginImport(&copied, chosen, CImportPicCopier::kModeCopy, nullptr), S_OK);
  ASSERT_TRUE(WaitForWorker());
  EXPECT_TRUE(pulled);
  ASSERT_EQ(copied.results.size(), 1u);
  EXPECT_EQ(copied.results[0].CopyToLocalRet, ImportPicResult::kDeviceGone);
  EXPECT_EQ(copied.results[0].nCopyToLocalPicCount, 0);
  EXPECT_TRUE(Contents(data_ / "mirror").empty());
  // Nor anywhere else: no fetched copy, whole or in part, is left in the case's folders.
  EXPECT_EQ(FilesBesideTheDevice(phone, [](const fs::path& p) { return Fetched(p) || APicture(p); }),
            std::vector<fs::path>{});
}

TEST_F(AppleImportTest, ADeviceTheDesktopMountsAsWellIsOfferedOnce) {
  // Whichever record comes first stands for the device; a second device (a phone the desktop
  // mounts, plugged after it) shows that the other record was read and passed over.
  for (const bool mountFirst : {true, false}) {
    SCOPED_TRACE(mountFirst ? "mounted first" : "attached first");
    const std::string udid = mountFirst ? "00008101-0001" : "00008101-0002";
    idevice_sim::SimDevice phone = Phone(udid, "Shared iPhone");
    AddPicture(phone, "DCIM/100APPLE/IMG_0001.JPG", 7);
    std::vector<std::wstring> pictures;
    const size_t before = host_.log.size();
    const size_t phones = manager_.Monitor()->PhoneCount(), apples = manager_.Monitor()->AppleCount();
    if (mountFirst) {
      FakeDevice mounted = PhoneFolder("afc:host=" + udid);
      mounted.AddPicture("DCIM/100APPLE/IMG_0001.JPG", 520, 400, 7, fs::file_time_type::clock::now() - std::chrono::hours(30));
      ASSERT_TRUE(PumpUntil([&] { return manager_.Monitor()->PhoneCount() == phones + 1; }));
      sim_.Attach(phone);
      idevice_sim::SimDevice marker = Phone("MARKER-0001", "Marker");
      sim_.Attach(marker);
      ASSERT_TRUE(PumpUntil([&] { return manager_.Monitor()->AppleCount() == apples + 1; }));  // the marker alone
    } else {
      sim_.Attach(phone);
      ASSERT_TRUE(PumpUntil([&] { return manager_.Monitor()->AppleCount() == apples + 1; }));
      FakeDevice mounted = PhoneFolder("afc:host=" + udid);
      mounted.AddPicture("DCIM/100APPLE/IMG_0001.JPG", 520, 400, 7, fs::file_time_type::clock::now() - std::chrono::hours(30));
      FakeDevice marker = PhoneWithPictures("mtp:host=Marker_Phone", pictures);
      ASSERT_TRUE(PumpUntil([&] { return manager_.Monitor()->PhoneCount() == phones + 1; }));  // the marker alone
    }
    Wait(CMonitorWnd::kSettleMs);
    EXPECT_EQ(OfferLines(AppleDeviceId(udid)), 1u);
    EXPECT_EQ(host_.log.size(), before + 2);
    manager_.CancelImport();
  }
}

// One device plugged in before the client started.
class AppleAtStartTest : public AppleImportTest {
 protected:
  void BeforeTheMonitor() override {
    phone_ = Phone("00008110-0000START", "Early iPhone");
    AddPicture(phone_, "DCIM/100APPLE/IMG_0001.JPG", 5);
    sim_.Attach(phone_);
  }
  idevice_sim::SimDevice phone_;
};

TEST_F(AppleAtStartTest, ADeviceThereBeforeTheMonitorWaitsForTheStartUpScanAndIsNotOffered) {
  ASSERT_TRUE(PumpUntil([&] { return manager_.Monitor()->AppleCount() == 1; }));  // heard of it
  Wait(CMonitorWnd::kSettleMs);
  EXPECT_TRUE(host_.log.empty());
  EXPECT_EQ(manager_.Monitor()->PendingCount(), 0u);
  Wait(CMonitorWnd::kStartupScanMs);
  ASSERT_TRUE(PumpUntil([&] { return manager_.Monitor()->PendingCount() == 1; }));
  Wait(CMonitorWnd::kSettleMs);
  ASSERT_EQ(host_.log.size(), 1u);
  EXPECT_NE(host_.log[0].Find(CString(L"DevId=") + AppleDeviceId(phone_.udid) + L", ShortName=Early iPhone, Insert=0"), -1)
      << host_.log[0].GetString();
  EXPECT_EQ(host_.dialogs, 0);  // found by the start-up scan: not offered
}

TEST_F(AppleImportTest, ALockedOrUnpairedDeviceIsNotOfferedAndTheImportLogSaysWhy) {
  struct Case {
    bool paired, locked;
    const wchar_t* why;
  } cases[] = {{false, false, L"it does not trust this computer"}, {true, true, L"it is locked"}};
  int n = 0;
  for (const Case& c : cases) {
    idevice_sim::SimDevice phone = Phone("REFUSED-000" + std::to_string(++n), "Kept iPhone");
    phone.paired = c.paired;
    phone.locked = c.locked;
    AddPicture(phone, "DCIM/100APPLE/IMG_0001.JPG", 3);
    sim_.Attach(phone);
    const std::wstring line = std::wstring(L"设备 Kept iPhone 未导入 (") + AppleDeviceId(phone.udid).GetString() + L"): " + c.why;
    ASSERT_TRUE(PumpUntil([&] { return ImportLog().find(line) != std::wstring::npos; })) << ImportLog();
    Wait(CMonitorWnd::kSettleMs);
    EXPECT_EQ(manager_.Monitor()->PendingCount(), 0u);
  }
  EXPECT_EQ(host_.dialogs, 0);
  EXPECT_TRUE(host_.log.empty());  // not even the phone-app check heard of them
  EXPECT_EQ(sim_.Count("lockdown Pair"), 0u);  // this computer never asks a device to pair
  EXPECT_EQ(sim_.Count("lockdown StartService"), 0u);
}

TEST_F(AppleImportTest, NamesThatWouldLeadOutOfAFolderAreNotListedNorCopiedOutsideTheTarget) {
  // The device's own name makes the target folder ("来自-<name>/图片"); its listing names the items.
  idevice_sim::SimDevice phone = Phone("00008120-00BADBADBAD", "x/../../../escaped");
  const std::string kept = Bytes(AddPicture(phone, "DCIM/100APPLE/IMG_0001.JPG", 11));
  AddPicture(phone, "DCIM/away.bin", 12);  // a picture, but not by its name
  sim_.Attach(phone);
  for (const char* name : {"../../../../../escape1.JPG", "../escape2.JPG", "sub/../../escape3.JPG", "..\\escape4.JPG",
                           "sub/IMG_0009.JPG", ".", "..", ""})
    sim_.AddListedName(phone.udid, "/DCIM/100APPLE", name, "DCIM/away.bin");
  std::vector<CString> chosen;
  ASSERT_NO_FATAL_FAILURE(ScanToTheEnd(chosen));
  EXPECT_EQ(chosen, std::vector<CString>{ItemOf(phone, "DCIM/100APPLE/IMG_0001.JPG")});
  import_test::RecordingCallback copied;
  EXPECT_EQ(manager_.BeginImport(&copied, chosen, CImportPicCopier::kModeCopy, nullptr), S_OK);
  ASSERT_TRUE(WaitForWorker());
  ASSERT_FALSE(copied.results.empty());
  EXPECT_EQ(copied.results[0].nCopyToLocalPicCount, 1);
  // The copy is in the device's folder of the mirror, under its name with the separators
  // replaced, and nowhere else in the case's folders.
  const fs::path target = data_ / "mirror" / win::WideToUtf8(L"来自-x_.._.._.._escaped") / win::WideToUtf8(L"图片");
  EXPECT_EQ(Contents(target), std::multiset<std::string>{Digest(kept)});
  std::error_code ec;
  size_t copies = 0;
  for (const auto& e : fs::recursive_directory_iterator(data_.parent_path(), ec)) {
    if (!e.is_regular_file() || Bytes(e.path()) != kept || e.path().parent_path() == phone.media / "DCIM/100APPLE") continue;
    ++copies;
    EXPECT_EQ(e.path().parent_path(), target);
  }
  EXPECT_EQ(copies, 1u);
}

}  // namespace
