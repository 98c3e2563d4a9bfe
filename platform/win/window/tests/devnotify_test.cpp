// A window registered for device notifications hears injected arrivals and removals as
// WM_DEVICECHANGE with readable records, on its own thread also when the event comes from
// another one; garbled events and unregistered windows hear nothing.
#include "win/devnotify.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "test_app.h"
#include "win/device_notices.h"
#include "win/error.h"
#include "win/sync.h"
#include "win/testing/wait.h"
#include "win/time.h"

namespace {

// What NoticeProc took from one WM_DEVICECHANGE. The texts are copies, because the record behind
// the lParam is only good while the message is being handled.
struct Heard {
  WPARAM event;
  DWORD type;
  std::wstring text;  // the root of a volume, the name of an interface
  std::wstring id;    // the identity text of a volume
  DWORD thread;
};
std::vector<Heard> g_heard;

// Notes each device change with the thread it ran on. The volume reader is tried first, and only
// when it declines is the record read as an interface; `id` therefore stays empty for interfaces.
LRESULT NoticeProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_DEVICECHANGE) {
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(l);
    Heard heard{w, header ? header->dbch_devicetype : 0, {}, {}, GetCurrentThreadId()};
    GUID g;
    if (!win::ReadVolumeNotice(header, heard.text, heard.id)) win::ReadInterfaceNotice(header, g, heard.text);
    g_heard.push_back(heard);
    return TRUE;
  }
  return DefWindowProcW(h, msg, w, l);
}

class DeviceNotify : public ::testing::Test {
 protected:
  void SetUp() override {
    win::test::EnsureApp();
    // Switches to injected events before anything registers, so the tests do not depend on the
    // machine's real devices.
    win::devices::UseInjectedEvents();
    g_heard.clear();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = NoticeProc;
    wc.lpszClassName = L"DevNotifyTest";
    RegisterClassExW(&wc);
    hwnd_ = CreateWindowExW(0, L"DevNotifyTest", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd_, nullptr);
  }
  // Unregisters while the window still exists, then destroys it. The empty mount table comes last,
  // when nobody listens: a volume that a test left mounted would otherwise still be known in the
  // next one.
  void TearDown() override {
    if (notify_) UnregisterDeviceNotification(notify_);
    DestroyWindow(hwnd_);
    win::devices::InjectMountTable("");
  }
  // Registers for interfaces of every class; with DEVICE_NOTIFY_ALL_INTERFACE_CLASSES the class in
  // the filter does not matter.
  HDEVNOTIFY RegisterAll() {
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    return RegisterDeviceNotificationW(hwnd_, &filter, DEVICE_NOTIFY_WINDOW_HANDLE | DEVICE_NOTIFY_ALL_INTERFACE_CLASSES);
  }
  // The udev properties of one USB interface, complete enough to be announced. Tests vary the
  // action or spoil a single property to see what is refused.
  static win::devices::UdevProperties Phone(const char* action) {
    return {{"ACTION", action}, {"SUBSYSTEM", "usb"}, {"DEVTYPE", "usb_interface"},
            {"DEVPATH", "/devices/usb1/1-2/1-2:1.0"}, {"ID_VENDOR_ID", "18d1"}, {"ID_MODEL_ID", "4ee7"}};
  }
  HWND hwnd_ = nullptr;
  HDEVNOTIFY notify_ = nullptr;
};

TEST_F(DeviceNotify, ARegisteredWindowHearsInterfacesAndVolumesComeAndGo) {
  notify_ = RegisterAll();
  ASSERT_NE(notify_, nullptr);
  win::devices::InjectUdevEvent(Phone("add"));
  // Each injected table replaces the one before, and the difference makes the events: a new line
  // is an arrival, a line gone is a removal. Mount tables write a space as the octal escape \040,
  // which must come out as a real space in the root.
  win::devices::InjectMountTable("/dev/sdb1 /tmp/phone\\040card vfat rw 0 0\n", {{L"/dev/sdb1", L"0A1B-2C3D"}});
  win::devices::InjectMountTable("");
  ASSERT_EQ(g_heard.size(), 3u);
  EXPECT_EQ(g_heard[0].event, DBT_DEVICEARRIVAL);
  EXPECT_EQ(g_heard[0].type, DBT_DEVTYP_DEVICEINTERFACE);
  // The interface name carries the ids in upper case, although udev gives them in lower case.
  EXPECT_NE(g_heard[0].text.find(L"USB#VID_18D1&PID_4EE7#"), std::wstring::npos);
  EXPECT_EQ(g_heard[1].event, DBT_DEVICEARRIVAL);
  EXPECT_EQ(g_heard[1].type, DBT_DEVTYP_VOLUME);
  EXPECT_EQ(g_heard[1].text, L"/tmp/phone card");
  EXPECT_EQ(g_heard[1].id, L"0A1B-2C3D");
  EXPECT_EQ(g_heard[2].event, DBT_DEVICEREMOVECOMPLETE);
  // The table is empty by now, so the root of a removed volume has to come from what was
  // remembered at its arrival.
  EXPECT_EQ(g_heard[2].text, L"/tmp/phone card");
}

TEST_F(DeviceNotify, GarbledEventsAndUnregisteredWindowsChangeNothing) {
  notify_ = RegisterAll();
  ASSERT_NE(notify_, nullptr);
  auto garbled = Phone("add");
  // Right but for a trailing newline, which must not find its way into an interface name.
  garbled["ID_MODEL_ID"] = "4ee7\n";
  win::devices::InjectUdevEvent(garbled);
  // A valid device, but its action is neither an arrival nor a removal.
  garbled = Phone("change");
  win::devices::InjectUdevEvent(garbled);
  // An arrival without the device type, path and ids that a name is made of.
  win::devices::InjectUdevEvent({{"ACTION", "add"}, {"SUBSYSTEM", "usb"}});
  win::devices::InjectMountTable("not a mount table\n\\\\\\ \n");
  EXPECT_TRUE(g_heard.empty());

  ASSERT_TRUE(UnregisterDeviceNotification(notify_));
  // Cleared so that TearDown does not unregister the same handle twice.
  notify_ = nullptr;
  win::devices::InjectUdevEvent(Phone("add"));
  EXPECT_TRUE(g_heard.empty());
}

TEST_F(DeviceNotify, AnInterfaceFilterOfAnotherClassHearsOnlyVolumes) {
  DEV_BROADCAST_DEVICEINTERFACE_W filter{};
  filter.dbcc_size = sizeof filter;
  filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  // A class the phone's interface does not belong to, and no flag for all classes, so the filter
  // applies.
  filter.dbcc_classguid = GUID{0x6AC27878, 0xA6FA, 0x4155, {0xBA, 0x85, 0xF9, 0x8F, 0x49, 0x1D, 0x4F, 0x33}};
  notify_ = RegisterDeviceNotificationW(hwnd_, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
  ASSERT_NE(notify_, nullptr);
  win::devices::InjectUdevEvent(Phone("add"));
  win::devices::InjectMountTable("/dev/sdb1 /tmp/card vfat rw 0 0\n");
  // The class filter holds back the interface only; volume events reach a registered window
  // whatever class it asked for.
  ASSERT_EQ(g_heard.size(), 1u);
  EXPECT_EQ(g_heard[0].type, DBT_DEVTYP_VOLUME);
}

TEST_F(DeviceNotify, BadRegistrationsAreRefused) {
  DEV_BROADCAST_DEVICEINTERFACE_W filter{};
  filter.dbcc_size = sizeof filter;
  filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  EXPECT_EQ(RegisterDeviceNotificationW(nullptr, &filter, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(RegisterDeviceNotificationW(hwnd_, nullptr, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Shorter than the structure it claims to describe.
  filter.dbcc_size = 8;
  EXPECT_EQ(RegisterDeviceNotificationW(hwnd_, &filter, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The size is put right again, so the next refusal can only come from the device type.
  filter.dbcc_size = sizeof filter;
  filter.dbcc_devicetype = DBT_DEVTYP_VOLUME;
  EXPECT_EQ(RegisterDeviceNotificationW(hwnd_, &filter, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(UnregisterDeviceNotification(nullptr));
}

TEST_F(DeviceNotify, AnEventFromAnotherThreadIsHandledOnTheWindowsThread) {
  notify_ = RegisterAll();
  ASSERT_NE(notify_, nullptr);
  // Written by the source thread and read by this one while it pumps, hence atomic.
  std::atomic<bool> done{false};
  std::thread source([&] {
    win::devices::InjectUdevEvent(Phone("add"));
    done = true;
  });
  // The source waits in a send to the window until this thread answers it: answer until it
  // is through, and only then join it.
  EXPECT_TRUE(win::testing::PumpUntil([&] { return done.load(); }, std::chrono::seconds(60), win::test::Pump))
      << "the event never came through";
  source.join();
  ASSERT_EQ(g_heard.size(), 1u);
  // The event was injected on the other thread, but the window procedure ran on the thread that
  // made the window.
  EXPECT_EQ(g_heard[0].thread, GetCurrentThreadId());
}

}  // namespace
