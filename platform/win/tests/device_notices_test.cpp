// Device notices: udev events of USB interfaces and mount-table changes become notices and
// WM_DEVICECHANGE records; garbled events become nothing; the records' texts are read only
// within their size.
#include "win/device_notices.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using win::devices::Notice;
using win::devices::UdevProperties;

// Feeds hand-made udev properties and mount tables to the device code and checks the notices,
// broadcast records and drive types that result. The early tests compare return values directly,
// while the last two switch to injected events and work on a mount table that lives outside the
// test, so each puts back a table holding just the root. This helper supplies the well-formed
// event that the tests then alter one property at a time.
UdevProperties UsbInterface(const char* action) {
  return {{"ACTION", action},
          {"SUBSYSTEM", "usb"},
          {"DEVTYPE", "usb_interface"},
          {"DEVPATH", "/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0"},
          {"PRODUCT", "5ac/12a8/100"}};
}

TEST(DeviceNotices, AUsbInterfaceIsNamedWithItsVendorAndProductIds) {
  auto added = win::devices::NoticeFromUdev(UsbInterface("add"));
  ASSERT_TRUE(added);
  EXPECT_EQ(added->event, DBT_DEVICEARRIVAL);
  EXPECT_EQ(added->deviceType, DBT_DEVTYP_DEVICEINTERFACE);
  EXPECT_TRUE(added->classGuid == GUID_DEVINTERFACE_USB_DEVICE);
  // The ids come from PRODUCT, padded to four digits and put in upper case, so 5ac becomes 05AC;
  // the third field, 100, does not appear. The instance part is the last component of DEVPATH.
  EXPECT_EQ(added->interfaceName, L"\\\\?\\USB#VID_05AC&PID_12A8#1-2:1.0#{a5dcbf10-6530-11d2-901f-00c04fb951ed}");

  // udev's own ids win over the kernel's PRODUCT.
  UdevProperties removed = UsbInterface("remove");
  // PRODUCT still says 5ac/12a8, so finding 18D1 and 4EE7 in the name proves which source was
  // used.
  removed["ID_VENDOR_ID"] = "18d1";
  removed["ID_MODEL_ID"] = "4ee7";
  auto gone = win::devices::NoticeFromUdev(removed);
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->event, DBT_DEVICEREMOVECOMPLETE);
  EXPECT_NE(gone->interfaceName.find(L"#VID_18D1&PID_4EE7#"), std::wstring::npos);
}

// Each case spoils exactly one property of an otherwise valid event, so a notice that still
// appears points to the one check that failed. The last case leaves PRODUCT valid: a vendor id
// from udev without its model id is refused, not completed from PRODUCT.
TEST(DeviceNotices, GarbledOrForeignUdevEventsGiveNoNotice) {
  struct Case {
    const char* what;
    const char* key;
    const char* value;  // null: the property is removed
  } cases[] = {
      {"no action", "ACTION", nullptr},
      {"unknown action", "ACTION", "bind"},
      {"another subsystem", "SUBSYSTEM", "block"},
      {"the whole device", "DEVTYPE", "usb_device"},
      {"no ids", "PRODUCT", nullptr},
      {"ids not hexadecimal", "PRODUCT", "5ag/12a8/100"},
      {"ids too long", "PRODUCT", "105ac/12a8/100"},
      {"empty vendor", "PRODUCT", "/12a8/100"},
      {"two fields only", "PRODUCT", "5ac/12a8"},
      {"four fields", "PRODUCT", "5ac/12a8/100/7"},
      {"no path", "DEVPATH", nullptr},
      {"relative path", "DEVPATH", "devices/usb1/1-2:1.0"},
      {"path ends in a slash", "DEVPATH", "/devices/usb1/"},
      {"separator in the instance", "DEVPATH", "/devices/usb1/1-2#1.0"},
      {"blank in the instance", "DEVPATH", "/devices/usb1/1-2 1.0"},
      {"udev vendor alone", "ID_VENDOR_ID", "05ac"},
  };
  for (const Case& c : cases) {
    UdevProperties event = UsbInterface("add");
    if (c.value) event[c.key] = c.value;
    else event.erase(c.key);
    EXPECT_FALSE(win::devices::NoticeFromUdev(event)) << c.what;
  }
  UdevProperties embedded = UsbInterface("add");
  // The explicit length carries the NUL into the string; built from a bare literal, the path would
  // stop at 1-2 and the case would test nothing.
  embedded["DEVPATH"] = std::string("/devices/usb1/1-2\0:1.0", 23);
  EXPECT_FALSE(win::devices::NoticeFromUdev(embedded)) << "NUL in the path";
  EXPECT_FALSE(win::devices::NoticeFromUdev({})) << "empty event";
}

TEST(DeviceNotices, MountingAndUnmountingAreArrivalsAndRemovalsWithTheFileSystemUuid) {
  // Mount table text has no file system UUIDs, so they are filled in by hand for everything except
  // the root.
  auto volumes = [](const std::string& table, const std::wstring& uuid) {
    auto v = win::ParseMountTable(table);
    for (auto& e : v)
      if (e.mountPoint != L"/") e.uuid = uuid;
    return v;
  };
  // These lines stand in both tables and must therefore produce no notice.
  const std::string base = "/dev/vda1 / ext4 rw 0 0\nproc /proc proc rw 0 0\n";
  const auto before = volumes(base, L"");
  // The table writes a blank as the octal escape \040, so the mount point is expected back as
  // "CARD A".
  const auto after = volumes(base + "/dev/sdb1 /media/u/CARD\\040A vfat rw 0 0\n", L"1234-ABCD");
  auto arrived = win::devices::NoticesFromMountChange(before, after);
  ASSERT_EQ(arrived.size(), 1u);
  EXPECT_EQ(arrived[0].event, DBT_DEVICEARRIVAL);
  EXPECT_EQ(arrived[0].deviceType, DBT_DEVTYP_VOLUME);
  EXPECT_EQ(arrived[0].mountPoint, L"/media/u/CARD A");
  EXPECT_EQ(arrived[0].fsUuid, L"1234-ABCD");
  EXPECT_TRUE(win::devices::NoticesFromMountChange(after, after).empty());

  auto removed = win::devices::NoticesFromMountChange(after, before);
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0].event, DBT_DEVICEREMOVECOMPLETE);
  EXPECT_EQ(removed[0].mountPoint, L"/media/u/CARD A");
  // The new table no longer knows the card, so its UUID has to come from the old one.
  EXPECT_EQ(removed[0].fsUuid, L"1234-ABCD");

  // Another card at the same place is a removal and an arrival.
  const auto other = volumes(base + "/dev/sdc1 /media/u/CARD\\040A vfat rw 0 0\n", L"99-99");
  auto swapped = win::devices::NoticesFromMountChange(after, other);
  ASSERT_EQ(swapped.size(), 2u);
  EXPECT_EQ(swapped[0].event, DBT_DEVICEREMOVECOMPLETE);
  EXPECT_EQ(swapped[1].event, DBT_DEVICEARRIVAL);
  EXPECT_EQ(swapped[1].fsUuid, L"99-99");
}

TEST(DeviceNotices, RecordsCarryTheirTextsAndAreReadOnlyWithinTheirSize) {
  Notice volume;
  volume.event = DBT_DEVICEARRIVAL;
  volume.deviceType = DBT_DEVTYP_VOLUME;
  volume.mountPoint = L"/media/u/CARD";
  volume.fsUuid = L"1234-ABCD";
  win::devices::BroadcastRecord record(volume);
  ASSERT_NE(record.Header(), nullptr);
  std::wstring root, id;
  ASSERT_TRUE(win::ReadVolumeNotice(record.Header(), root, id));
  EXPECT_EQ(root, L"/media/u/CARD");
  EXPECT_EQ(id, L"1234-ABCD");

  // A record that claims less than a volume record, or whose root has no end, is refused.
  DEV_BROADCAST_VOLUME copy;
  std::memcpy(&copy, record.Header(), sizeof copy);
  // The claimed size now ends where the root begins, so the reader must refuse although the memory
  // behind it is really there.
  copy.dbcv_size = offsetof(DEV_BROADCAST_VOLUME, dbcv_root);
  EXPECT_FALSE(win::ReadVolumeNotice(reinterpret_cast<DEV_BROADCAST_HDR*>(&copy), root, id));
  copy.dbcv_size = sizeof copy;
  // Fills the root to its last character, leaving no terminator; the size is right again, so this
  // tests the text check by itself.
  std::wmemset(copy.dbcv_root, L'x', MAX_PATH);
  EXPECT_FALSE(win::ReadVolumeNotice(reinterpret_cast<DEV_BROADCAST_HDR*>(&copy), root, id));
  GUID g;
  std::wstring name;
  EXPECT_FALSE(win::ReadInterfaceNotice(record.Header(), g, name)) << "a volume is no interface";

  // MAX_PATH characters leave no room for the terminator. The record then has a null header
  // instead of a shortened path.
  volume.mountPoint.assign(MAX_PATH, L'a');
  EXPECT_EQ(win::devices::BroadcastRecord(volume).Header(), nullptr) << "a mount point too long for the record";

  auto iface = win::devices::NoticeFromUdev(UsbInterface("add"));
  ASSERT_TRUE(iface);
  win::devices::BroadcastRecord irecord(*iface);
  ASSERT_TRUE(win::ReadInterfaceNotice(irecord.Header(), g, name));
  EXPECT_EQ(name, iface->interfaceName);
  EXPECT_TRUE(g == GUID_DEVINTERFACE_USB_DEVICE);
  // Its name must end inside the size it gives.
  std::vector<unsigned long long> cut(irecord.Header()->dbch_size / 8 + 1);
  std::memcpy(cut.data(), irecord.Header(), irecord.Header()->dbch_size);
  // Takes one wide character off the claimed size, which puts the name's terminator just outside
  // the record.
  reinterpret_cast<DEV_BROADCAST_HDR*>(cut.data())->dbch_size -= sizeof(wchar_t);
  EXPECT_FALSE(win::ReadInterfaceNotice(reinterpret_cast<DEV_BROADCAST_HDR*>(cut.data()), g, name));
}

// Five injections are made while subscribed, but three notices are expected: the interface, the
// card's arrival and its removal. The garbled event and the repeated table must stay silent. The
// count is checked without waiting, so the test relies on listeners having been called by the time
// an injection returns.
TEST(DeviceNotices, InjectedEventsReachTheListenersUntilTheyLeave) {
  win::devices::UseInjectedEvents();
  std::vector<Notice> heard;
  const int id = win::devices::Subscribe([&](const Notice& n) { heard.push_back(n); });
  win::devices::InjectUdevEvent(UsbInterface("add"));
  UdevProperties garbled = UsbInterface("add");
  garbled["PRODUCT"] = "zz/zz/zz";
  win::devices::InjectUdevEvent(garbled);
  const std::string root = "/dev/vda1 / ext4 rw 0 0\n";
  const std::string card = root + "/dev/sdb1 /tmp/card vfat rw 0 0\n";
  // The second argument gives the UUID for each device, which the table text cannot carry.
  win::devices::InjectMountTable(card, {{L"/dev/sdb1", L"C0DE-0001"}});
  // Lines that are not mount entries are skipped without spoiling the valid ones after them.
  win::devices::InjectMountTable("garbage\n\n  \n" + card, {{L"/dev/sdb1", L"C0DE-0001"}});  // the same volumes
  EXPECT_TRUE(win::devices::IsVolumeMounted(L"/tmp/card"));
  EXPECT_TRUE(win::devices::IsVolumeMounted(L"/tmp/card/"));
  // A mere prefix of a mount point does not count as mounted, whereas a trailing slash is ignored.
  EXPECT_FALSE(win::devices::IsVolumeMounted(L"/tmp/car"));
  win::devices::InjectMountTable(root);
  EXPECT_FALSE(win::devices::IsVolumeMounted(L"/tmp/card"));
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[0].deviceType, DBT_DEVTYP_DEVICEINTERFACE);
  EXPECT_EQ(heard[1].event, DBT_DEVICEARRIVAL);
  EXPECT_EQ(heard[1].mountPoint, L"/tmp/card");
  EXPECT_EQ(heard[1].fsUuid, L"C0DE-0001");
  EXPECT_EQ(heard[2].event, DBT_DEVICEREMOVECOMPLETE);
  EXPECT_EQ(heard[2].fsUuid, L"C0DE-0001");

  win::devices::Unsubscribe(id);
  // The card is mounted again, so a listener still subscribed would raise the count to four.
  win::devices::InjectMountTable(card);
  EXPECT_EQ(heard.size(), 3u);
  win::devices::InjectMountTable(root);
}

TEST(DeviceNotices, TheDriveTypeOfAMountPointComesFromTheMountTable) {
  win::devices::UseInjectedEvents();
  // The last argument lists the removable devices. That is what separates sdb1 from sdc1, since
  // the table text does not say which disk can be taken out.
  win::devices::InjectMountTable(
      "/dev/vda1 / ext4 rw 0 0\n/dev/sdb1 /media/card vfat rw 0 0\n/dev/sdc1 /media/disk ext4 rw 0 0\n"
      "/dev/sr0 /media/cd iso9660 ro 0 0\n",
      {}, {L"/dev/sdb1"});
  EXPECT_EQ(GetDriveTypeW(L"/media/card"), DRIVE_REMOVABLE);
  EXPECT_EQ(GetDriveTypeW(L"/media/card/"), DRIVE_REMOVABLE);
  EXPECT_EQ(GetDriveTypeW(L"/media/disk"), DRIVE_FIXED);
  EXPECT_EQ(GetDriveTypeW(L"/"), DRIVE_FIXED);
  EXPECT_EQ(GetDriveTypeW(L"/media/cd"), DRIVE_CDROM);
  EXPECT_EQ(GetDriveTypeW(L"/media/card/DCIM"), DRIVE_NO_ROOT_DIR);  // no volume's root
  EXPECT_EQ(GetDriveTypeW(L""), DRIVE_NO_ROOT_DIR);
  EXPECT_EQ(GetDriveTypeW(nullptr), DRIVE_NO_ROOT_DIR);
  // With the card gone from the table, the same path must lose its type, so an earlier answer may
  // not be kept.
  win::devices::InjectMountTable("/dev/vda1 / ext4 rw 0 0\n");
  EXPECT_EQ(GetDriveTypeW(L"/media/card"), DRIVE_NO_ROOT_DIR);
}

}  // namespace
