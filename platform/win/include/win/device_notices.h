// Where the device notices of WM_DEVICECHANGE come from: the machine's sources, libudev
// (USB interfaces arriving and leaving) and the mount table (a volume arrives when it is
// mounted and leaves when it is unmounted), turned into notices and handed to the listeners
// (the window layer's RegisterDeviceNotificationW is one, win/devnotify.h).
//
// The sources start with the first listener, on one thread of the layer that lives as long
// as the process; listeners are called on that thread. Tests switch the sources off with
// UseInjectedEvents and feed events through InjectUdevEvent and InjectMountTable, which
// take the same way from raw event to notice and call the listeners on the caller's thread.
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "win/dbt.h"
#include "win/volumes.h"

namespace win::devices {

// One change, before it becomes the record of a WM_DEVICECHANGE.
struct Notice {
  WPARAM event = 0;       // DBT_DEVICEARRIVAL or DBT_DEVICEREMOVECOMPLETE
  DWORD deviceType = 0;   // DBT_DEVTYP_VOLUME or DBT_DEVTYP_DEVICEINTERFACE
  std::wstring mountPoint;     // volume: where it is mounted
  std::wstring fsUuid;         // volume: its file system's UUID, may be empty
  GUID classGuid{};            // interface: its class
  std::wstring interfaceName;  // interface: "\\?\USB#VID_xxxx&PID_yyyy#<instance>#{class}"
};

// The record of a notice as a window gets it (DEV_BROADCAST_VOLUME or
// DEV_BROADCAST_DEVICEINTERFACE_W), kept for as long as this object lives. Null for a
// notice that does not fit a record (a mount point of MAX_PATH characters or more).
class BroadcastRecord {
 public:
  explicit BroadcastRecord(const Notice& notice);
  const DEV_BROADCAST_HDR* Header() const;

 private:
  std::vector<unsigned long long> storage_;  // aligned for every record
};

// A udev event as its properties ("ACTION", "SUBSYSTEM", "DEVTYPE", "DEVPATH", "PRODUCT",
// "ID_VENDOR_ID", "ID_MODEL_ID", ...).
using UdevProperties = std::map<std::string, std::string>;

// The notice of a USB interface that was added or removed; nothing for any other event or
// for one whose action, ids or path are missing or not of their form.
std::optional<Notice> NoticeFromUdev(const UdevProperties& event);
// What changed between two readings of the mount table: a mount point that appeared is an
// arrival, one that went (or is now another device) a removal. The root is never reported.
std::vector<Notice> NoticesFromMountChange(const std::vector<VolumeEntry>& before,
                                           const std::vector<VolumeEntry>& after);

using Listener = std::function<void(const Notice&)>;
// A listener of every notice; the first one starts the machine's sources (unless injected).
int Subscribe(Listener listener);
// After it returns the listener is not called again, except by a delivery that had begun.
void Unsubscribe(int id);

// Whether a volume is mounted at this mount point now: in the machine's mount table, or
// with injected events in the last injected one. A mount point's folder may outlive the
// mount, so its existence alone does not say the volume is there.
bool IsVolumeMounted(const std::wstring& mountPoint);

// The test seam. The machine's sources are switched off (and never start); the mount table
// read so far counts as empty.
void UseInjectedEvents();
// One udev event, as if the monitor had received it.
void InjectUdevEvent(const UdevProperties& event);
// A new reading of the mount table (the form of /proc/self/mounts) with the UUIDs of its
// devices ("/dev/sdb1" -> "1234-ABCD") and the devices on removable media; changes from the
// last injected table are noticed.
void InjectMountTable(const std::string& table, const std::map<std::wstring, std::wstring>& uuidByDevice = {},
                      const std::vector<std::wstring>& removableDevices = {});

}  // namespace win::devices
