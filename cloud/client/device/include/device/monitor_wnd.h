// CMonitorWnd: the hidden window that hears device notices (WM_DEVICECHANGE), works out
// which device arrived and, once the arrivals have settled, hands each device record to its
// callback (the import manager). It also tells the automatic folder backup about volumes
// arriving and leaving, and is the user-interface thread's sink of the sync-folder
// companion's three messages.
//
//   volume arrival --> root there? HandleVolumeArrival : queued, retried by timer 1 (1 s)
//   HandleVolumeArrival: backup told; fixed, CD-ROM and network volumes dropped; devId from
//                        serial, label, else "space-<size>" or the file system's UUID
//   interface arrival --> name kept, WM_USER+20 --> matched against the Computer folder
//   timer 3 (30 s after creation) --> WM_USER+21: the start-up scan reports one device
//                                     already present (insert 0)
//   AddPendingDevice: the same device (IsSameDevice) replaces its entry; timer 2 restarts
//   timer 2 (5 s after the last arrival of any device) --> OnAddDevice for each, devId order
//   the desktop's mount folder (device/gvfs_devices.h) watched --> WM_USER+22: a phone folder
//                        that appeared is an arrival (kind 0), one that went is forgotten (and
//                        not reported when still waiting); USB interface notices re-read the
//                        folder each second for 10 s (timer 4), as the desktop mounts a phone a
//                        moment after it is plugged and its own mount need not tell watchers;
//                        phones there at creation wait for the start-up scan
//   Apple devices over the usbmux daemon (device/afc_devices.h): its arrivals and removals,
//                        heard on the library's thread, wait in the window's own list and
//                        WM_USER+23 (carrying nothing) has the window read them: a device that
//                        lets this computer in is an arrival (kind 0, lockdown's name), one
//                        that is locked or does not trust it is refused (OnDeviceRefused), one
//                        that went is forgotten; a device the desktop mounted as well is
//                        reported once, by whichever record came first
//
// Interface arrivals wait in the window's own list rather than in pointers carried by the
// message: WM_USER+20 only says "look at the list", so a message posted by anyone else
// cannot make the window read or free memory that is not its own.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "device/device_info.h"
#include "mfc/wnd.h"
#include "win/dbt.h"

namespace skydesk {

// Slot 0 of the import manager: a device, and whether it arrived while the client runs (1)
// or was found by the start-up scan (0).
class IMonitorCallback {
 public:
  virtual ~IMonitorCallback() = default;
  virtual HRESULT OnAddDevice(const DeviceInfo& device, int insert) = 0;
  // A device that is not offered, with why (an Apple device locked or not trusting this
  // computer), for the import log.
  virtual void OnDeviceRefused(const DeviceInfo& device, const CString& reason) = 0;
};

// One item of the shell's Computer folder as the monitor reads it.
struct ComputerItem {
  enum Description : int { kRemovableDrive = 7, kOther = 12, kImaging = 18, kAudio = 19, kMobile = 21 };
  CString inFolderName;  // SHGDN_INFOLDER | SHGDN_FORPARSING
  CString parsingName;   // SHGDN_FORPARSING
  CString displayName;   // SHGDN_INFOLDER
  int descriptionId = 0;
};

class IComputerFolder {
 public:
  virtual ~IComputerFolder() = default;
  virtual std::vector<ComputerItem> Items(bool includeHidden) = 0;
};

// This machine's Computer folder: its removable volumes (description 7), named by their
// mount points. Portable devices without a mount point are not listed in this build.
class CVolumeComputerFolder : public IComputerFolder {
 public:
  std::vector<ComputerItem> Items(bool includeHidden) override;
};

// What the window asks of the application and the sync-folder companion.
class IMonitorHost {
 public:
  virtual ~IMonitorHost() = default;
  virtual void SetMonitorHwnd(HWND hwnd) = 0;  // the companion posts its messages there
  virtual void OnSyncFoldersReady() = 0;
  virtual void PostSyncState(int state) = 0;
  virtual int TaskStatus() = 0;
  virtual void StartTrayAnimation() = 0;
  virtual void StopTrayAnimation() = 0;
  virtual void SetTrayIconState(int state) = 0;
};

// The tray value of the companion's status message: S the application's task status, W
// the message's code. 0 animates the tray icon.
int TrayValueFor(int taskStatus, WPARAM code);
// The icon state for a tray value other than 0: 6 for 3, 1 for 2, else 0.
int TrayIconStateFor(int value);

// The 4 characters after "VID_" and after "PID_"; false when either is missing.
bool GetVidPid(const CString& name, CString& vid, CString& pid);
// Equal texts; "DEVID:" + B + ":" for A; or the same vendor and product ids.
bool IsSameDevice(const CString& a, const CString& b);
// The short name of an Apple device ("iPhone", "iPad", "iPod") and its mark; other names
// are kept as they are.
void ApplyAppleRule(DeviceInfo& device, const CString& displayName);

class CMonitorWnd : public CWnd {
 public:
  enum Timer : UINT_PTR { kRetryVolumes = 1, kReportPending = 2, kStartupScan = 3, kGvfsRecheck = 4 };
  static constexpr UINT kRetryMs = 1000;
  static constexpr UINT kSettleMs = 5000;       // arrivals settle: report 5 s after the last one
  static constexpr UINT kStartupScanMs = 30000;
  static constexpr UINT kGvfsRecheckMs = 1000;
  static constexpr int kGvfsRechecks = 10;
  static constexpr UINT WM_INTERFACE_ARRIVED = WM_USER + 20;
  static constexpr UINT WM_SCAN_PRESENT = WM_USER + 21;
  static constexpr UINT WM_GVFS_CHANGED = WM_USER + 22;
  static constexpr UINT WM_APPLE_CHANGED = WM_USER + 23;
  static constexpr UINT WM_SYNC_FOLDERS_READY = WM_USER + 0x201;
  static constexpr UINT WM_SYNC_STATUS = WM_USER + 0x202;
  static constexpr UINT WM_SYNC_STATE = WM_USER + 0x208;
  static constexpr const wchar_t* kAutoBackupWindow = L"{2CCACFA4-9876-4a26-86D8-FC074CDEBD7C}";

  CMonitorWnd();
  ~CMonitorWnd() override;

  bool SetCallback(IMonitorCallback* callback);
  // Not owned; null puts back this machine's folder.
  void SetComputerFolder(IComputerFolder* folder) { computer_ = folder ? folder : &volumes_; }
  void SetHost(IMonitorHost* host) { host_ = host; }

  // The hidden window, with the start-up scan's timer; FALSE when it cannot be made (the
  // object is then the caller's to delete). Once made, the object frees itself when its
  // window is destroyed.
  BOOL CreateMonitor();
  // Closes the window, and with it the object.
  bool CloseMonitor();

  HRESULT HandleVolumeArrival(const CString& root, const CString& identity);

  // For tests: devices waiting for timer 2.
  size_t PendingCount();
  // For tests: phones seen in the desktop's mount folder.
  size_t PhoneCount() const { return gvfsKnown_.size(); }
  // For tests: Apple devices offered over their own link.
  size_t AppleCount() const { return appleKnown_.size(); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override {
    if (ownedByWindow_) delete this;
  }

 private:
  class GvfsWatch;
  class AppleWatch;
  struct Pending {
    DeviceInfo device;
    int32_t insert = 0;
  };
  void OnCreate();
  void OnDeviceChange(WPARAM event, const DEV_BROADCAST_HDR* header);
  void OnInterfaceArrived();
  void ScanPresentDevices();
  void RetryQueuedVolumes();
  void ReportPendingDevices();
  void AddPendingDevice(const DeviceInfo& device, int insert);
  void OnSyncStatus(WPARAM code);
  void StartGvfsWatch();
  void OnGvfsChanged();
  void RecheckGvfsSoon();
  void OnAppleChanged();
  bool AppleKnown(const CString& devId) const;
  // A device that went: not waiting for the start-up scan nor for its report any more.
  void ForgetDevices(const std::function<bool(const DeviceInfo&)>& gone);
  // The record of a Computer item whose devId is `devId`.
  DeviceInfo ShellDeviceRecord(const ComputerItem& item, const CString& devId, const CString& idSource);

  std::recursive_mutex lock_;  // guards callback_ and pending_
  IMonitorCallback* callback_ = nullptr;
  HDEVNOTIFY notify_ = nullptr;
  std::vector<std::pair<CString, CString>> queuedVolumes_;  // root, identity
  std::vector<CString> notifiedNames_;
  std::vector<CString> arrivedInterfaces_;  // waiting for WM_INTERFACE_ARRIVED
  std::vector<Pending> pending_;
  CVolumeComputerFolder volumes_;
  IComputerFolder* computer_ = &volumes_;
  IMonitorHost* host_ = nullptr;
  bool ownedByWindow_ = false;  // set once the window exists
  CString gvfsRoot_;
  std::unique_ptr<GvfsWatch> gvfsWatch_;
  std::vector<CString> gvfsKnown_;       // device folders seen, by path
  std::vector<DeviceInfo> gvfsAtStart_;  // there when the window was made
  int gvfsRechecksLeft_ = 0;
  std::unique_ptr<AppleWatch> appleWatch_;
  std::vector<CString> appleKnown_;    // devIds of Apple devices offered over their own link
  std::vector<std::string> appleAtStart_;  // attached when the window was made
};

}  // namespace skydesk
