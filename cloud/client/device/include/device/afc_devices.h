// Apple devices read over their own link (idevice/apple_link.h), without the desktop's mount:
// a device's record names it "afc:<udid>", and its items are "afc:<udid>/<path of its
// media folder>". CAfcNamespace is how the scan, the thumbnails and the copier read them.
//
// Names a device lists are outside input: one that is empty, ".", "..", or holds "/" or "\"
// would name another item than the one listed (or a place outside the folder being read)
// and is dropped.
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "device/device_info.h"
#include "device/device_namespace.h"
#include "mfc/cstring.h"

namespace idevice {
class AfcSession;
struct FileStat;
}

namespace skydesk {

CString AfcDevicePath(const std::string& udid);
// The device's UDID and the path inside its media folder ("/" for the device itself);
// false for a path that is no such device's.
bool ParseAfcPath(const CString& path, std::string& udid, std::string& inner);
inline bool IsAfcDevicePath(const CString& path) {
  std::string udid, inner;
  return ParseAfcPath(path, udid, inner);
}
// The identity an Apple device has whichever way it is read: the desktop's mount names it
// "afc:host=<udid>" too (device/gvfs_devices.h), so both records of one device are the same.
CString AppleDeviceId(const std::string& udid);
// The record of a device read over its own link: kind 0, Apple, named by lockdown.
DeviceInfo AfcDeviceRecord(const std::string& udid, const std::string& name);
// A device's own name as the import shows it and names its folder by: separators and control
// characters become "_" (the name is the device's to choose).
CString SafeDeviceName(CString name);
// A listed name that can stand as an item of its folder.
bool IsPlainDeviceName(const std::string& name);

// Thread-safe: the scan, the thumbnails and the copier read through one object from their
// own threads, one request at a time. A session is opened on first use and again after it
// broke; a device that is gone fails every read.
class CAfcNamespace : public IDeviceNamespace {
 public:
  CAfcNamespace();
  ~CAfcNamespace() override;
  bool Exists(const CString& parsingName) override;
  bool List(const CString& folder, std::vector<DeviceItem>& out) override;
  bool ReadDetails(const CString& parsingName, DeviceItemDetails& out) override;
  bool DeviceGone(const CString& devicePath) override;
  CString LocalCopy(const CString& parsingName, const CString& scratchPath) override;
  // Closes every session (the next read opens one again).
  void Close();

 private:
  idevice::AfcSession* Session(const std::string& udid);
  bool StatOf(const CString& parsingName, idevice::FileStat& st);
  void Drop(const std::string& udid);

  std::mutex lock_;
  std::map<std::string, std::unique_ptr<idevice::AfcSession>> sessions_;
};

}  // namespace skydesk
