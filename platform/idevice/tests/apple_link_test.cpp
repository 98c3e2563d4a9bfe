// The device link against the stand-in daemon and device (outside/idevice): the devices
// attached and their events, the name and access of a paired, an unpaired and a locked
// device, and the media folder read over AFC through lockdown's TLS session.
#include "idevice/apple_link.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>

#include "idevice_sim/apple_device_sim.h"

namespace {

namespace fs = std::filesystem;
using idevice::Access;
using idevice_sim::AppleDeviceSim;
using idevice_sim::SimDevice;

// Drives the device link against a simulated daemon listening on a socket in a fresh temporary
// folder. SetUp points the client library there through USBMUXD_SOCKET_ADDRESS, which has to
// happen before a test makes its first idevice call. Phone and Write lay out a device's media
// folder on disk, and Attach and Detach on the simulator make the device come and go. The tests
// compare what the link reports with those files and with the simulator's count of the requests it
// received.
class AppleLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this has to be a writable array, not a pointer to a
    // literal.
    char name[] = "/tmp/idevice-XXXXXX";  // a socket path must stay short
    ASSERT_TRUE(mkdtemp(name));
    folder_ = name;
    sim_ = std::make_unique<AppleDeviceSim>(folder_ / "usbmuxd");
    ASSERT_TRUE(sim_->Start());
    setenv("USBMUXD_SOCKET_ADDRESS", sim_->SocketAddress().c_str(), 1);
  }
  void TearDown() override {
    // The simulator stops before its folder, socket included, is deleted.
    sim_->Stop();
    unsetenv("USBMUXD_SOCKET_ADDRESS");
    std::error_code ec;
    // The error_code form does not throw, so a failed cleanup cannot end the test run.
    fs::remove_all(folder_, ec);
  }
  // The device is returned unattached, so a test can still change flags such as paired or locked.
  // Its folder is named after the UDID, which keeps devices apart.
  SimDevice Phone(const std::string& udid, const std::string& name) {
    SimDevice d;
    d.udid = udid;
    d.name = name;
    d.media = folder_ / udid;
    fs::create_directories(d.media / "DCIM" / "100APPLE");
    return d;
  }
  static void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the next step.
    std::ofstream(path, std::ios::binary) << bytes;
  }

  fs::path folder_;
  std::unique_ptr<AppleDeviceSim> sim_;
};

TEST_F(AppleLinkTest, APairedDeviceIsListedNamedAndItsMediaFolderReadOverAfc) {
  SimDevice phone = Phone("00008110-000A1C2E0E38801E", "Lin's iPhone");
  std::string bytes;
  // The pattern repeats every 251 bytes while a read asks for 262144 = 1044 * 251 + 100, so
  // swapped or repeated chunks would not match. The arithmetic is unsigned because the product
  // passes 32 bits from i = 542363 on and then wraps, which is well defined.
  for (int i = 0; i < 700000; ++i) bytes += static_cast<char>((static_cast<unsigned>(i) * 7919u) % 251u);  // more than one read
  Write(phone.media / "DCIM/100APPLE/IMG_0001.JPG", bytes);
  Write(phone.media / "DCIM/100APPLE/IMG_0002.HEIC", "small");
  sim_->Attach(phone);
  EXPECT_EQ(idevice::AttachedDevices(), std::vector<std::string>{phone.udid});
  EXPECT_TRUE(idevice::IsAttached(phone.udid));
  EXPECT_FALSE(idevice::IsAttached("other"));

  std::unique_ptr<idevice::AfcSession> afc;
  const idevice::DeviceAccess access = idevice::AfcSession::Open(phone.udid, &afc);
  ASSERT_EQ(access.access, Access::kReady) << access.detail;
  EXPECT_EQ(access.name, "Lin's iPhone");
  ASSERT_TRUE(afc);
  EXPECT_EQ(sim_->Count("lockdown TLS"), 1u);  // the session ran in TLS

  std::vector<std::string> names;
  ASSERT_TRUE(afc->ReadDir("/DCIM/100APPLE", names));
  EXPECT_EQ(names, (std::vector<std::string>{"IMG_0001.JPG", "IMG_0002.HEIC"}));  // no "." or ".."
  idevice::FileStat st;
  ASSERT_TRUE(afc->Stat("/DCIM", st));
  EXPECT_TRUE(st.folder);
  ASSERT_TRUE(afc->Stat("/DCIM/100APPLE/IMG_0001.JPG", st));
  EXPECT_FALSE(st.folder);
  EXPECT_EQ(st.size, bytes.size());
  // file_clock has an epoch of its own; to_sys brings the time to the 1970 epoch that modifiedNs
  // counts from.
  const auto written = std::chrono::file_clock::to_sys(fs::last_write_time(phone.media / "DCIM/100APPLE/IMG_0001.JPG"));
  EXPECT_EQ(st.modifiedNs, std::chrono::duration_cast<std::chrono::nanoseconds>(written.time_since_epoch()).count());
  std::string read;
  ASSERT_TRUE(afc->ReadFile("/DCIM/100APPLE/IMG_0001.JPG", [&](const char* p, size_t n) {
    read.append(p, n);
    return true;
  }));
  EXPECT_EQ(read, bytes);
  // Requests for missing paths fail one by one but leave the connection usable, which the Broken
  // check after them confirms.
  EXPECT_FALSE(afc->Stat("/DCIM/none.JPG", st));
  EXPECT_FALSE(afc->ReadFile("/DCIM/none.JPG", [](const char*, size_t) { return true; }));
  EXPECT_FALSE(afc->ReadDir("/nothing", names));
  EXPECT_FALSE(afc->Broken());
}

TEST_F(AppleLinkTest, UnpairedLockedAndMissingDevicesAreNotOpenedAndNeverAskedToPair) {
  SimDevice unpaired = Phone("UNPAIRED-0001", "Unpaired iPad");
  unpaired.paired = false;
  SimDevice locked = Phone("LOCKED-0002", "Locked iPhone");
  locked.locked = true;
  sim_->Attach(unpaired);
  sim_->Attach(locked);
  struct Case {
    std::string udid;
    Access access;
    std::string name;
  };
  // The third UDID is never attached, so it has no name; the other two have one because Open reads
  // it before it looks for a pair record.
  for (const Case& c : {Case{unpaired.udid, Access::kNotPaired, "Unpaired iPad"},
                        Case{locked.udid, Access::kLocked, "Locked iPhone"}, Case{"GONE-0003", Access::kGone, ""}}) {
    std::unique_ptr<idevice::AfcSession> afc;
    const idevice::DeviceAccess access = idevice::AfcSession::Open(c.udid, &afc);
    EXPECT_EQ(access.access, c.access) << c.udid << " " << access.detail;
    EXPECT_EQ(access.name, c.name) << c.udid;
    EXPECT_FALSE(afc) << c.udid;
  }
  EXPECT_EQ(sim_->Count("lockdown Pair"), 0u);
  // Open gives up before it requests the AFC service in all three cases.
  EXPECT_EQ(sim_->Count("lockdown StartService"), 0u);
}

TEST_F(AppleLinkTest, TheWatchHearsArrivalsAndRemovalsAndAPulledDeviceBreaksItsSession) {
  // The library's thread writes these while the test reads them, hence the lock. They are declared
  // before the watch so that they are destroyed after it.
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::pair<idevice::DeviceEvent::Kind, std::string>> events;
  SimDevice early = Phone("EARLY-0001", "Early");
  // Attached before Start, so its arrival has to come from the daemon's first report.
  sim_->Attach(early);
  idevice::DeviceWatch watch;
  ASSERT_TRUE(watch.Start([&](const idevice::DeviceEvent& e) {
    std::lock_guard<std::mutex> hold(lock);
    events.emplace_back(e.kind, e.udid);
    changed.notify_all();
  }));
  auto waitFor = [&](size_t n) {
    std::unique_lock<std::mutex> hold(lock);
    // The predicate is tested before waiting, so an event that came early is not missed; the 20
    // seconds merely bound a failing run.
    return changed.wait_for(hold, std::chrono::seconds(20), [&] { return events.size() >= n; });
  };
  ASSERT_TRUE(waitFor(1));  // the device already there
  SimDevice late = Phone("LATE-0002", "Late");
  Write(late.media / "DCIM/100APPLE/IMG_1.JPG", "x");
  sim_->Attach(late);
  // Waiting after each step fixes the order of the events that are compared below.
  ASSERT_TRUE(waitFor(2));
  std::unique_ptr<idevice::AfcSession> afc;
  ASSERT_EQ(idevice::AfcSession::Open(late.udid, &afc).access, Access::kReady);
  sim_->Detach(late.udid);
  ASSERT_TRUE(waitFor(3));
  {
    std::lock_guard<std::mutex> hold(lock);
    using K = idevice::DeviceEvent::Kind;
    EXPECT_EQ(events, (std::vector<std::pair<K, std::string>>{
                          {K::kAttached, early.udid}, {K::kAttached, late.udid}, {K::kDetached, late.udid}}));
  }
  std::vector<std::string> names;
  // The session was opened before the device was pulled; this first request afterwards is what
  // discovers the break and sets Broken.
  EXPECT_FALSE(afc->ReadDir("/DCIM/100APPLE", names));
  EXPECT_TRUE(afc->Broken());
  EXPECT_FALSE(idevice::IsAttached(late.udid));
  // A second watch keeps the library's thread going past the first one's Stop: the device
  // plugged in afterwards reaches the second (which is what is waited for), never the first.
  bool afterHeard = false;
  idevice::DeviceWatch other;
  ASSERT_TRUE(other.Start([&](const idevice::DeviceEvent& e) {
    std::lock_guard<std::mutex> hold(lock);
    // The filter is needed because the second watch is first told of the device that is still
    // attached.
    if (e.kind == idevice::DeviceEvent::kAttached && e.udid == "AFTER-0003") afterHeard = true;
    changed.notify_all();
  }));
  watch.Stop();
  sim_->Attach(Phone("AFTER-0003", "After"));
  // Declared last, so it unlocks before the watches are destroyed. Otherwise the destructor of
  // `other` could wait for a callback that is itself waiting for this lock.
  std::unique_lock<std::mutex> hold(lock);
  ASSERT_TRUE(changed.wait_for(hold, std::chrono::seconds(20), [&] { return afterHeard; }));
  EXPECT_EQ(events.size(), 3u);  // nothing after Stop
}

}  // namespace
