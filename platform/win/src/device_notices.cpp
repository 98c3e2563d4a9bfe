// Device notices: USB interfaces from libudev, volumes from the mount table, the records
// of WM_DEVICECHANGE and the test seam (win/device_notices.h, win/dbt.h).
#include "win/device_notices.h"

#include <fcntl.h>
#include <libudev.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "win/text.h"

namespace win {

namespace {
// The length of a text that must end within `count` characters; npos when it does not.
size_t BoundedLength(const wchar_t* text, size_t count) {
  // Looks at no more than count characters, so an array without a terminator is not read past its
  // end.
  for (size_t i = 0; i < count; ++i)
    if (text[i] == L'\0') return i;
  return std::wstring::npos;
}
}  // namespace

// Both outputs stay untouched unless the whole record passes.
bool ReadVolumeNotice(const DEV_BROADCAST_HDR* header, std::wstring& root, std::wstring& identity) {
  // Type and claimed size are checked before the cast, so the fixed fields read below lie within
  // the record.
  if (!header || header->dbch_devicetype != DBT_DEVTYP_VOLUME || header->dbch_size < sizeof(DEV_BROADCAST_VOLUME))
    return false;
  const auto* v = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(header);
  const size_t rootLength = BoundedLength(v->dbcv_root, MAX_PATH);
  const size_t idLength = BoundedLength(v->dbcv_fsid, sizeof v->dbcv_fsid / sizeof(wchar_t));
  // An empty identity is accepted, as BroadcastRecord leaves it empty for a volume without a
  // usable UUID; an empty root is not.
  if (rootLength == std::wstring::npos || idLength == std::wstring::npos || rootLength == 0) return false;
  root.assign(v->dbcv_root, rootLength);
  identity.assign(v->dbcv_fsid, idLength);
  return true;
}

bool ReadInterfaceNotice(const DEV_BROADCAST_HDR* header, GUID& classGuid, std::wstring& name) {
  // The name is the variable tail of the record. Requiring room for one character beyond this
  // offset also keeps the subtraction below from wrapping.
  constexpr size_t nameOffset = offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name);
  if (!header || header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE ||
      header->dbch_size < nameOffset + sizeof(wchar_t))
    return false;
  const auto* d = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(header);
  // The record's own size sets the bound: with 40 bytes after the offset and a 4-byte wchar_t, 10
  // characters are searched for the terminator.
  const size_t length = BoundedLength(d->dbcc_name, (header->dbch_size - nameOffset) / sizeof(wchar_t));
  if (length == std::wstring::npos) return false;
  classGuid = d->dbcc_classguid;
  name.assign(d->dbcc_name, length);
  return true;
}

namespace devices {

// A notice of another type, or a volume whose mount point is empty or too long, leaves storage_
// empty, and Header then gives null.
BroadcastRecord::BroadcastRecord(const Notice& notice) {
  auto reserve = [&](size_t bytes) {
    // Rounded up to whole 8-byte units, which also align the record: 45 bytes take 6 units, 48
    // bytes. The zero fill supplies the terminators, since the copies below leave them out.
    storage_.assign((bytes + sizeof(unsigned long long) - 1) / sizeof(unsigned long long), 0);
    return static_cast<void*>(storage_.data());
  };
  if (notice.deviceType == DBT_DEVTYP_VOLUME) {
    if (notice.mountPoint.empty() || notice.mountPoint.size() >= MAX_PATH) return;
    auto* v = static_cast<DEV_BROADCAST_VOLUME*>(reserve(sizeof(DEV_BROADCAST_VOLUME)));
    v->dbcv_size = sizeof(DEV_BROADCAST_VOLUME);
    v->dbcv_devicetype = DBT_DEVTYP_VOLUME;
    std::wmemcpy(v->dbcv_root, notice.mountPoint.c_str(), notice.mountPoint.size());
    // A UUID that does not fit is no identity at all rather than a cut one.
    if (notice.fsUuid.size() < sizeof v->dbcv_fsid / sizeof(wchar_t))
      std::wmemcpy(v->dbcv_fsid, notice.fsUuid.c_str(), notice.fsUuid.size());
  } else if (notice.deviceType == DBT_DEVTYP_DEVICEINTERFACE) {
    const size_t size = offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name) +
                        (notice.interfaceName.size() + 1) * sizeof(wchar_t);
    auto* d = static_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(reserve(size));
    // The exact size, not the rounded one, because ReadInterfaceNotice derives its bound for the
    // name from it.
    d->dbcc_size = static_cast<DWORD>(size);
    d->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    d->dbcc_classguid = notice.classGuid;
    std::wmemcpy(d->dbcc_name, notice.interfaceName.c_str(), notice.interfaceName.size());
  }
}

// The pointer leads into storage_ and is good only as long as the record lives unchanged.
const DEV_BROADCAST_HDR* BroadcastRecord::Header() const {
  return storage_.empty() ? nullptr : reinterpret_cast<const DEV_BROADCAST_HDR*>(storage_.data());
}

namespace {

// A missing key and an empty value look the same to the callers.
std::string Property(const UdevProperties& event, const char* key) {
  auto found = event.find(key);
  return found == event.end() ? std::string() : found->second;
}

// 1 to 4 hexadecimal digits, as udev writes USB ids (with or without leading zeros).
bool ParseUsbId(const std::string& text, unsigned& value) {
  // Four digits keep the value within 0xFFFF, which fits the %04X fields of the interface name.
  if (text.empty() || text.size() > 4) return false;
  value = 0;
  for (char c : text) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return false;
    // For "1a2" the value goes 1, 26, 418, which is 0x1A2.
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return true;
}

// The ids from ID_VENDOR_ID / ID_MODEL_ID, else from the kernel's PRODUCT "vid/pid/bcd".
bool UsbIds(const UdevProperties& event, unsigned& vid, unsigned& pid) {
  const std::string v = Property(event, "ID_VENDOR_ID"), p = Property(event, "ID_MODEL_ID");
  // If either property is there, both must parse; ids are not mixed with those from PRODUCT.
  if (!v.empty() || !p.empty()) return ParseUsbId(v, vid) && ParseUsbId(p, pid);
  const std::string product = Property(event, "PRODUCT");
  const size_t first = product.find('/');
  if (first == std::string::npos) return false;
  const size_t second = product.find('/', first + 1);
  // Exactly two slashes are accepted. "1a2/3/100" gives vendor 0x1A2 and product 3; the third part
  // is parsed only to check its form.
  if (second == std::string::npos || product.find('/', second + 1) != std::string::npos) return false;
  unsigned bcd = 0;
  return ParseUsbId(product.substr(0, first), vid) && ParseUsbId(product.substr(first + 1, second - first - 1), pid) &&
         ParseUsbId(product.substr(second + 1), bcd);
}

// The instance part of the name: the interface's place in the device tree ("1-2:1.0"), the
// last component of its DEVPATH, in the characters such a component has.
bool InterfaceInstance(const std::string& devpath, std::string& instance) {
  if (devpath.empty() || devpath[0] != '/' || devpath.size() > 1024) return false;
  // The leading slash was checked above, so rfind finds one. "/devices/usb1/1-2/1-2:1.0" gives
  // "1-2:1.0".
  instance = devpath.substr(devpath.rfind('/') + 1);
  if (instance.empty() || instance.size() > 64) return false;
  // This set keeps out '#' and the backslash, which separate the parts of the interface name.
  return std::all_of(instance.begin(), instance.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.' || c == ':' || c == '_';
  });
}

std::wstring GuidText(const GUID& g) {
  // The text is 38 characters: 32 digits, 4 hyphens and 2 braces; with the terminator it fits in
  // 40.
  wchar_t text[40];
  std::swprintf(text, 40, L"{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", g.Data1, g.Data2, g.Data3, g.Data4[0],
                g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

}  // namespace

// Shared by the real monitor and InjectUdevEvent, so both follow the same rules. Any action but
// add and remove, any other kind of device and any malformed id or path gives no notice.
std::optional<Notice> NoticeFromUdev(const UdevProperties& event) {
  const std::string action = Property(event, "ACTION");
  Notice n;
  if (action == "add") n.event = DBT_DEVICEARRIVAL;
  else if (action == "remove") n.event = DBT_DEVICEREMOVECOMPLETE;
  else return std::nullopt;
  if (Property(event, "SUBSYSTEM") != "usb" || Property(event, "DEVTYPE") != "usb_interface") return std::nullopt;
  unsigned vid = 0, pid = 0;
  std::string instance;
  if (!UsbIds(event, vid, pid) || !InterfaceInstance(Property(event, "DEVPATH"), instance)) return std::nullopt;
  wchar_t ids[32];
  std::swprintf(ids, 32, L"VID_%04X&PID_%04X", vid, pid);
  n.deviceType = DBT_DEVTYP_DEVICEINTERFACE;
  n.classGuid = GUID_DEVINTERFACE_USB_DEVICE;
  // For ids 1a2 and 3 at 1-2:1.0 the name starts \\?\USB#VID_01A2&PID_0003#1-2:1.0# and ends with
  // the class GUID in braces. The instance part tells two interfaces of one device apart.
  n.interfaceName = std::wstring(L"\\\\?\\USB#") + ids + L"#" + Utf8ToWide(instance) + L"#" + GuidText(n.classGuid);
  return n;
}

std::vector<Notice> NoticesFromMountChange(const std::vector<VolumeEntry>& before, const std::vector<VolumeEntry>& after) {
  auto find = [](const std::vector<VolumeEntry>& in, const VolumeEntry& e) {
    return std::find_if(in.begin(), in.end(), [&](const VolumeEntry& o) {
      // Mount point and device together identify a volume. Another device at the same place
      // therefore gives a removal and an arrival, while a change of UUID alone gives nothing.
      return o.mountPoint == e.mountPoint && o.device == e.device;
    }) != in.end();
  };
  auto notice = [](WPARAM event, const VolumeEntry& e) {
    Notice n;
    n.event = event;
    n.deviceType = DBT_DEVTYP_VOLUME;
    n.mountPoint = e.mountPoint;
    n.fsUuid = e.uuid;
    return n;
  };
  std::vector<Notice> out;
  // Removals come first, so a listener sees the old volume leave a mount point before a new one
  // arrives there. The root file system is not reported in either direction.
  for (const VolumeEntry& e : before)
    if (e.mountPoint != L"/" && !find(after, e)) out.push_back(notice(DBT_DEVICEREMOVECOMPLETE, e));
  for (const VolumeEntry& e : after)
    if (e.mountPoint != L"/" && !find(before, e)) out.push_back(notice(DBT_DEVICEARRIVAL, e));
  return out;
}

namespace {

// The listeners and the sources. Never destroyed: the source thread may outlive main.
struct Hub {
  // Guards the fields below. It is not recursive and must not be held while Deliver is called.
  std::mutex lock;
  // Shared pointers, so that a listener erased during a delivery lives until Deliver drops its
  // copy.
  std::map<int, std::shared_ptr<Listener>> listeners;
  int nextId = 1;
  // Once set it stays set for the life of the process.
  bool injected = false;
  bool sourcesStarted = false;
  std::vector<VolumeEntry> injectedMounts;  // the last injected reading

  // What the machine's sources saw; dropped once a test has switched to injected events.
  void DeliverFromSources(const std::vector<Notice>& notices) {
    {
      std::lock_guard<std::mutex> hold(lock);
      if (injected) return;
    }
    Deliver(notices);
  }

  void Deliver(const std::vector<Notice>& notices) {
    if (notices.empty()) return;
    // Listeners are called from this copy with the lock released, so they may subscribe or
    // unsubscribe themselves without a deadlock. In return, a call may still be under way when
    // Unsubscribe returns on another thread, so what a listener uses must outlive that call.
    std::vector<std::shared_ptr<Listener>> targets;
    {
      std::lock_guard<std::mutex> hold(lock);
      for (auto& [id, listener] : listeners) targets.push_back(listener);
    }
    // Each notice reaches the listeners in order of their ids before the next notice is sent.
    for (const Notice& n : notices)
      for (auto& listener : targets) (*listener)(n);
  }
};

Hub& TheHub() {
  static Hub* hub = new Hub;
  return *hub;
}

// Names and values belong to the device, so they are copied and the caller may release it straight
// away.
UdevProperties PropertiesOf(udev_device* device) {
  UdevProperties out;
  for (udev_list_entry* e = udev_device_get_properties_list_entry(device); e; e = udev_list_entry_get_next(e)) {
    const char* name = udev_list_entry_get_name(e);
    const char* value = udev_list_entry_get_value(e);
    if (name && value) out[name] = value;
  }
  // NoticeFromUdev decides by ACTION, so it is set from the device's own action as well.
  if (const char* action = udev_device_get_action(device)) out["ACTION"] = action;
  return out;
}

// The machine's sources: the udev monitor of USB interfaces and the mount table, polled on
// one thread for the life of the process. Either may be missing (no udev in a container);
// then only the other one reports.
void RunSources() {
  udev* context = udev_new();
  // The "udev" source sends events after the udev rules have run, when properties such as
  // ID_VENDOR_ID can be present.
  udev_monitor* monitor = context ? udev_monitor_new_from_netlink(context, "udev") : nullptr;
  if (monitor && (udev_monitor_filter_add_match_subsystem_devtype(monitor, "usb", "usb_interface") < 0 ||
                  udev_monitor_enable_receiving(monitor) < 0)) {
    udev_monitor_unref(monitor);
    monitor = nullptr;
  }
  // Opened before the first reading, so a mount made between the two still wakes poll instead of
  // being missed.
  const int mounts = open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
  std::vector<VolumeEntry> known = ListMountedVolumes();
  Hub& hub = TheHub();
  for (;;) {
    // poll skips a negative descriptor, which is how a missing source is left out. The kernel
    // reports a changed mount table as POLLPRI with POLLERR, not as POLLIN.
    pollfd fds[2] = {{monitor ? udev_monitor_get_fd(monitor) : -1, POLLIN, 0}, {mounts, POLLPRI, 0}};
    // With neither source left, poll would wait forever, so the thread ends.
    if (fds[0].fd < 0 && fds[1].fd < 0) return;
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents & POLLIN) {
      if (udev_device* device = udev_monitor_receive_device(monitor)) {
        const UdevProperties properties = PropertiesOf(device);
        udev_device_unref(device);
        if (auto notice = NoticeFromUdev(properties)) hub.DeliverFromSources({*notice});
      }
    }
    if (fds[1].revents & (POLLPRI | POLLERR)) {
      // Nothing is read from the descriptor itself: the event says only that something changed,
      // and comparing two full readings tells what.
      std::vector<VolumeEntry> now = ListMountedVolumes();
      const std::vector<Notice> changes = NoticesFromMountChange(known, now);
      known = std::move(now);
      hub.DeliverFromSources(changes);
    }
  }
}

// A mount point as the mount table writes it: no trailing separator except for the root.
std::wstring MountKey(std::wstring path) {
  while (path.size() > 1 && path.back() == L'/') path.pop_back();
  // "/media/stick/" becomes "/media/stick", while "/" stays.
  return path;
}

}  // namespace

int Subscribe(Listener listener) {
  Hub& hub = TheHub();
  std::lock_guard<std::mutex> hold(hub.lock);
  // Ids count up from 1 and are not handed out again, so a stale id cannot remove a later
  // listener.
  const int id = hub.nextId++;
  hub.listeners[id] = std::make_shared<Listener>(std::move(listener));
  // Checked and set under the lock, so two first subscribers start one thread between them. In
  // injected mode no thread is started.
  if (!hub.injected && !hub.sourcesStarted) {
    hub.sourcesStarted = true;
    std::thread(RunSources).detach();
  }
  return id;
}

// An unknown or already removed id does nothing.
void Unsubscribe(int id) {
  Hub& hub = TheHub();
  std::lock_guard<std::mutex> hold(hub.lock);
  hub.listeners.erase(id);
}

bool IsVolumeMounted(const std::wstring& mountPoint) {
  std::vector<VolumeEntry> volumes;
  Hub& hub = TheHub();
  bool injected = false;
  {
    // Flag and table are copied together under the lock; the real table is read after it is
    // released.
    std::lock_guard<std::mutex> hold(hub.lock);
    injected = hub.injected;
    if (injected) volumes = hub.injectedMounts;
  }
  if (!injected) {
    std::ifstream in("/proc/self/mounts");
    std::stringstream text;
    text << in.rdbuf();
    volumes = ParseMountTable(text.str());
  }
  const std::wstring key = MountKey(mountPoint);
  return std::any_of(volumes.begin(), volumes.end(), [&](const VolumeEntry& v) { return v.mountPoint == key; });
}

// Call it before the first Subscribe to keep the source thread from starting at all; a thread
// already running goes on, but its notices are dropped. With the table cleared, the first
// InjectMountTable reports each of its volumes except the root as an arrival.
void UseInjectedEvents() {
  Hub& hub = TheHub();
  std::lock_guard<std::mutex> hold(hub.lock);
  hub.injected = true;
  hub.injectedMounts.clear();
}

void InjectUdevEvent(const UdevProperties& event) {
  // Uses Deliver directly, because DeliverFromSources drops everything in injected mode.
  if (auto notice = NoticeFromUdev(event)) TheHub().Deliver({*notice});
}

void InjectMountTable(const std::string& table, const std::map<std::wstring, std::wstring>& uuidByDevice,
                      const std::vector<std::wstring>& removableDevices) {
  std::vector<VolumeEntry> now = ParseMountTable(table);
  for (VolumeEntry& v : now) {
    // A device without an entry keeps the UUID that ParseMountTable gave it.
    if (auto found = uuidByDevice.find(v.device); found != uuidByDevice.end()) v.uuid = found->second;
    v.removable = std::find(removableDevices.begin(), removableDevices.end(), v.device) != removableDevices.end();
  }
  Hub& hub = TheHub();
  std::vector<Notice> changes;
  {
    std::lock_guard<std::mutex> hold(hub.lock);
    // Comparing and replacing under one hold makes each injection compare with the one just before
    // it. Delivery waits until the lock is free, since Deliver takes the same one.
    changes = NoticesFromMountChange(hub.injectedMounts, now);
    hub.injectedMounts = std::move(now);
  }
  hub.Deliver(changes);
}

}  // namespace devices
}  // namespace win

UINT GetDriveTypeW(LPCWSTR root) {
  using namespace win;
  if (!root || !*root) return DRIVE_NO_ROOT_DIR;
  devices::Hub& hub = devices::TheHub();
  std::vector<VolumeEntry> volumes;
  bool injected = false;
  {
    std::lock_guard<std::mutex> hold(hub.lock);
    injected = hub.injected;
    if (injected) volumes = hub.injectedMounts;
  }
  if (!injected) volumes = ListMountedVolumes();
  // Lets a root with a trailing separator, as Windows callers write it, match the mount table's
  // form.
  const std::wstring key = devices::MountKey(root);
  auto found = std::find_if(volumes.begin(), volumes.end(), [&](const VolumeEntry& v) { return v.mountPoint == key; });
  // The path must be a mount point itself; a folder inside a mounted volume also ends here.
  if (found == volumes.end()) return DRIVE_NO_ROOT_DIR;
  const std::wstring& fs = found->fileSystem;
  // The file system is judged before the removable flag, so a disc in a removable drive is still a
  // CD-ROM and a network share is remote.
  if (fs == L"iso9660" || fs == L"udf") return DRIVE_CDROM;
  if (fs == L"nfs" || fs == L"nfs4" || fs == L"cifs" || fs == L"smb3" || fs == L"smbfs" || fs == L"fuse.sshfs")
    return DRIVE_REMOTE;
  return found->removable ? DRIVE_REMOVABLE : DRIVE_FIXED;
}
