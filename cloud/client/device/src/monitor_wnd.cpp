// The device monitor window (device/monitor_wnd.h).
#include "device/monitor_wnd.h"

#include <algorithm>

#include "backup/commands.h"
#include "backup/message_window.h"
#include "device/afc_devices.h"
#include "device/gvfs_devices.h"
#include "foundation/dir_watcher.h"
#include "idevice/apple_link.h"
#include "win/devnotify.h"
#include "win/error.h"
#include "win/device_notices.h"
#include "win/file.h"
#include "win/shell.h"
#include "win/text.h"
#include "win/volumes.h"

namespace skydesk {

namespace {

// Watches for phones and drives through a hidden window and reports them to an IMonitorCallback.
// Volume notices, interface notices, changes of the desktop's mount folder and usbmux events are
// turned into DeviceInfo records for AddPendingDevice, which restarts a settle timer;
// ReportPendingDevices then delivers the collected list in one go. The two watcher classes just
// post messages, so the device lists are worked on by the window's own handlers. Devices present
// at creation are held apart until ScanPresentDevices, which reports at most one. Sync status
// messages take a separate path to the tray icon through host_.
CString Upper(CString text) {
  text.MakeUpper();
  return text;
}

bool Contains(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// A portable device's parsing name as the shell gives it may start with ";;", which stands
// for the way through Computer and the control panel.
CString ExpandParsingName(CString path) {
  // The test looks at the start alone, but the replacement covers each ";;" in the path. ";;{id}"
  // becomes the two folder ids followed by "\::{id}".
  if (path.GetLength() >= 2 && path.Left(2) == L";;")
    path.Replace(L";;", L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{21EC2020-3AEA-1069-A2DD-08002B30309D}\\::");
  return path;
}

}  // namespace

// ---- helpers ----

int TrayValueFor(int taskStatus, WPARAM code) {
  // Task status 3 wins over any code. Status 2 or 6 gives 2, unless the code is 3 or 4, which
  // gives 0: status 6 with code 1 is 2, and with code 4 it is 0. Other statuses pass through
  // unchanged, again unless the code is 3 or 4.
  const bool idleCode = code == 3 || code == 4;
  if (taskStatus == 3) return 3;
  if (taskStatus == 2 || taskStatus == 6) return idleCode ? 0 : 2;
  if (taskStatus == 0) return 0;
  return idleCode ? 0 : taskStatus;
}

int TrayIconStateFor(int value) { return value == 3 ? 6 : value == 2 ? 1 : 0; }

bool GetVidPid(const CString& name, CString& vid, CString& pid) {
  // The search is case-sensitive, so the markers must be in upper case. Both must be found before
  // either output is written. "VID_1234&PID_ABCD" gives "1234" and "ABCD": four characters after
  // each four-character marker.
  const int v = name.Find(L"VID_"), p = name.Find(L"PID_");
  if (v < 0 || p < 0) return false;
  vid = name.Mid(v + 4, 4);
  pid = name.Mid(p + 4, 4);
  return true;
}

bool IsSameDevice(const CString& a, const CString& b) {
  if (a == b) return true;
  // A first argument of the form "DEVID:x:" equals a plain "x". Failing that, vendor and product
  // ids decide, and the rest of the name is not compared, so two units of one model count as the
  // same device.
  if (a.GetLength() >= 6 && a.Left(6) == L"DEVID:" && a == CString(L"DEVID:") + b + L":") return true;
  CString va, pa, vb, pb;
  if (!GetVidPid(a, va, pa) || !GetVidPid(b, vb, pb)) return false;
  return va == vb && pa == pb;
}

void ApplyAppleRule(DeviceInfo& device, const CString& displayName) {
  device.shortName = displayName;
  // The tests run on an upper-case copy, and a later match overrides an earlier one. "Apple iPad"
  // sets isApple and the short name "iPad"; a name that matches nothing stays whole and leaves
  // isApple as it was.
  const CString upper = Upper(displayName);
  if (upper.Find(L"IPHONE") >= 0) {
    device.isApple = 1;
    device.shortName = L"iPhone";
  }
  if (upper.Find(L"APPLE IPAD") >= 0) {
    device.isApple = 1;
    device.shortName = L"iPad";
  }
  if (upper.Find(L"APPLE IPOD") >= 0 || upper.Find(L"APPLE ITOUCH") >= 0) {
    device.isApple = 1;
    device.shortName = L"iPod";
  }
}

std::vector<ComputerItem> CVolumeComputerFolder::Items(bool) {
  std::vector<ComputerItem> out;
  for (const win::VolumeEntry& v : win::ListMountedVolumes()) {
    if (!v.removable) continue;
    ComputerItem item;
    item.inFolderName = v.mountPoint.c_str();
    item.parsingName = v.mountPoint.c_str();
    item.displayName = v.label.empty() ? CString(v.mountPoint.c_str()) : CString(v.label.c_str());
    // ScanPresentDevices accepts this kind but OnInterfaceArrived does not, so these items matter
    // to the start-up scan; drives plugged in later come through volume notices.
    item.descriptionId = ComputerItem::kRemovableDrive;
    out.push_back(item);
  }
  return out;
}

// ---- the window ----

// Tells the window that the desktop's mount folder changed; what changed is read there.
class CMonitorWnd::GvfsWatch : public CDirectoryChangeHandler {
 public:
  explicit GvfsWatch(HWND window) : window_(window) {}
  // The watcher calls back into this object, so the watching ends before the members are
  // destroyed.
  ~GvfsWatch() override { watcher_.UnwatchAllDirectories(); }
  bool Start(const CString& root) {
    return watcher_.WatchDirectory(1, root, FILE_NOTIFY_CHANGE_DIR_NAME, this, false) == ERROR_SUCCESS;
  }
  bool Watching(const CString& root) { return watcher_.IsWatchingDirectory(root); }

  void OnFileAdded(DWORD, const CString&) override { Changed(); }
  void OnFileRemoved(DWORD, const CString&) override { Changed(); }
  void OnFileRenamed(DWORD, const CString&, const CString&) override { Changed(); }
  // Lost changes and watch errors count as a change too: the window re-reads the folder and
  // compares, so it needs no exact list of events.
  void OnChangesLost(DWORD, const CString&) override { Changed(); }
  void OnWatchError(DWORD, DWORD, const CString&) override { Changed(); }

 private:
  void Changed() { PostMessageW(window_, WM_GVFS_CHANGED, 0, 0); }

  HWND window_;
  CDirectoryChangeWatcher watcher_;
};

// Hears the usbmux daemon's arrivals and removals on the library's thread and keeps them
// for the window, which it only tells to look (WM_APPLE_CHANGED carries nothing).
class CMonitorWnd::AppleWatch {
 public:
  explicit AppleWatch(HWND window) : window_(window) {}
  ~AppleWatch() { watch_.Stop(); }  // returns once no event is being handed in
  bool Start() {
    return watch_.Start([this](const idevice::DeviceEvent& e) {
      {
        // The event is stored before the message is posted, so the handler finds it. The lock is
        // released first, and so the window is not kept waiting in Take.
        std::lock_guard<std::mutex> hold(lock_);
        events_.push_back(e);
      }
      PostMessageW(window_, WM_APPLE_CHANGED, 0, 0);
    });
  }
  std::vector<idevice::DeviceEvent> Take() {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<idevice::DeviceEvent> out;
    // One Take may collect the events of several posted messages; the later messages then find an
    // empty list, which does no harm.
    out.swap(events_);
    return out;
  }

 private:
  HWND window_;
  std::mutex lock_;
  std::vector<idevice::DeviceEvent> events_;
  idevice::DeviceWatch watch_;
};

CMonitorWnd::CMonitorWnd() = default;
CMonitorWnd::~CMonitorWnd() = default;

bool CMonitorWnd::SetCallback(IMonitorCallback* callback) {
  // The same lock is held while the callback runs, so once this returns on another thread the
  // former callback is no longer in use. Being recursive, it also lets a callback call SetCallback
  // or PendingCount from its own thread.
  std::lock_guard<std::recursive_mutex> hold(lock_);
  callback_ = callback;
  return true;
}

size_t CMonitorWnd::PendingCount() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return pending_.size();
}

BOOL CMonitorWnd::CreateMonitor() {
  // Never shown: a pop-up of no size at 0,0.
  const RECT none{0, 0, 0, 0};
  if (!CreateEx(0, nullptr, nullptr, WS_POPUP, none, nullptr, 0)) return FALSE;
  ownedByWindow_ = true;
  SetTimer(m_hWnd, kStartupScan, kStartupScanMs, nullptr);
  return TRUE;
}

bool CMonitorWnd::CloseMonitor() {
  // SendMessage returns after the window has handled WM_CLOSE, unlike a posted message.
  if (m_hWnd) ::SendMessageW(m_hWnd, WM_CLOSE, 0, 0);
  return true;
}

LRESULT CMonitorWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      OnCreate();
      return 0;
    case WM_DESTROY:
      if (notify_) UnregisterDeviceNotification(notify_);
      notify_ = nullptr;
      gvfsWatch_.reset();  // no change is posted once it is gone
      appleWatch_.reset();
      for (UINT_PTR id : {kRetryVolumes, kReportPending, kStartupScan, kGvfsRecheck}) KillTimer(m_hWnd, id);
      break;
    case WM_DEVICECHANGE:
      OnDeviceChange(wParam, reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam));
      return TRUE;
    case WM_TIMER:
      if (wParam == kRetryVolumes) RetryQueuedVolumes();
      else if (wParam == kReportPending) ReportPendingDevices();
      else if (wParam == kGvfsRecheck) {
        // The timer repeats by itself, so the count ends it. The folder is read on the last tick
        // too.
        if (--gvfsRechecksLeft_ <= 0) KillTimer(m_hWnd, kGvfsRecheck);
        OnGvfsChanged();
      }
      else if (wParam == kStartupScan) {
        // Stopping the repeating timer on its first tick makes the start-up scan run once.
        KillTimer(m_hWnd, kStartupScan);
        PostMessageW(m_hWnd, WM_SCAN_PRESENT, 0, 0);
      }
      return 0;
    case WM_INTERFACE_ARRIVED:
      OnInterfaceArrived();
      return 0;
    case WM_SCAN_PRESENT:
      ScanPresentDevices();
      return 0;
    case WM_GVFS_CHANGED:
      OnGvfsChanged();
      return 0;
    case WM_APPLE_CHANGED:
      OnAppleChanged();
      return 0;
    case WM_SYNC_FOLDERS_READY:
      if (host_) host_->OnSyncFoldersReady();
      return 0;
    case WM_SYNC_STATE:
      if (host_) host_->PostSyncState(0);
      return 0;
    case WM_SYNC_STATUS:
      OnSyncStatus(wParam);
      return 0;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void CMonitorWnd::OnCreate() {
  if (host_) host_->SetMonitorHwnd(m_hWnd);
  if (notify_) UnregisterDeviceNotification(notify_);
  DEV_BROADCAST_DEVICEINTERFACE_W filter{};
  filter.dbcc_size = sizeof filter;
  filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  notify_ = RegisterDeviceNotificationW(m_hWnd, &filter, DEVICE_NOTIFY_WINDOW_HANDLE | DEVICE_NOTIFY_ALL_INTERFACE_CLASSES);
  gvfsRoot_ = GvfsRoot();
  gvfsAtStart_ = ListGvfsDevices(gvfsRoot_);
  // Phones already mounted are marked as known, so a later folder change does not offer them as
  // new arrivals; they wait in gvfsAtStart_ for the start-up scan.
  for (const DeviceInfo& device : gvfsAtStart_) gvfsKnown_.push_back(device.path);
  StartGvfsWatch();
  // Taken before the watch starts, so that OnAppleChanged can tell a device that was already
  // attached from one plugged in afterwards.
  appleAtStart_ = idevice::AttachedDevices();
  appleWatch_ = std::make_unique<AppleWatch>(m_hWnd);
  if (!appleWatch_->Start()) appleWatch_.reset();
}

bool CMonitorWnd::AppleKnown(const CString& devId) const {
  return std::find(appleKnown_.begin(), appleKnown_.end(), devId) != appleKnown_.end();
}

void CMonitorWnd::OnAppleChanged() {
  if (!appleWatch_) return;
  for (const idevice::DeviceEvent& event : appleWatch_->Take()) {
    const CString devId = AppleDeviceId(event.udid);
    const auto atStart = std::find(appleAtStart_.begin(), appleAtStart_.end(), event.udid);
    const bool present = atStart != appleAtStart_.end();
    // The first event uses up the start-up entry, so a device that is unplugged and plugged in
    // again counts as a new arrival.
    if (present) appleAtStart_.erase(atStart);
    if (event.kind == idevice::DeviceEvent::kDetached) {
      appleKnown_.erase(std::remove(appleKnown_.begin(), appleKnown_.end(), devId), appleKnown_.end());
      // Only records that use the Apple link are dropped here. A desktop mount of the same device
      // is dropped when the mount folder is read again.
      ForgetDevices([&](const DeviceInfo& d) { return IsAfcDevicePath(d.path) && d.devId == devId; });
      continue;
    }
    // Mounted by the desktop already: that record stands for it.
    const bool mounted = std::any_of(gvfsKnown_.begin(), gvfsKnown_.end(), [&](const CString& path) {
      DeviceInfo d;
      const int slash = path.ReverseFind(L'/');
      // The folder name after the last slash is turned into a record again to compare device ids:
      // for "/a/b" the slash is at 2 and Mid(3) gives "b". With no slash the position is -1, and
      // the whole path is used.
      return GvfsDeviceRecord(gvfsRoot_, path.Mid(slash + 1), d) && d.devId == devId;
    });
    if (AppleKnown(devId) || mounted) continue;
    const idevice::DeviceAccess access = idevice::AfcSession::Open(event.udid, nullptr);
    DeviceInfo device = AfcDeviceRecord(event.udid, access.name);
    if (access.access == idevice::Access::kReady) {
      appleKnown_.push_back(devId);
      if (present) gvfsAtStart_.push_back(device);  // waits for the start-up scan
      else AddPendingDevice(device, 1);
      continue;
    }
    // The device was unplugged between the event and the connection, so there is nothing to
    // refuse.
    if (access.access == idevice::Access::kGone) continue;
    const CString reason = access.access == idevice::Access::kNotPaired
                               ? CString(L"it does not trust this computer (unlock it, tap Trust, plug it in again)")
                           : access.access == idevice::Access::kLocked
                               ? CString(L"it is locked (unlock it and plug it in again)")
                               : CString(L"it refused the connection: ") + CString(win::Utf8ToWide(access.detail).c_str());
    // A refused device is not added to appleKnown_, so its next arrival opens a new session, and a
    // desktop mount of it can still be offered.
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (callback_) callback_->OnDeviceRefused(device, reason);
  }
}

void CMonitorWnd::ForgetDevices(const std::function<bool(const DeviceInfo&)>& gone) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // Both waiting lists are cleaned, so a device unplugged before the settle timer fires is not
  // reported at all.
  gvfsAtStart_.erase(std::remove_if(gvfsAtStart_.begin(), gvfsAtStart_.end(), gone), gvfsAtStart_.end());
  pending_.erase(std::remove_if(pending_.begin(), pending_.end(), [&](const Pending& p) { return gone(p.device); }),
                 pending_.end());
}

void CMonitorWnd::StartGvfsWatch() {
  // Called again on each folder change: it does nothing while the watch holds, and makes a new one
  // when the folder has just appeared or the old watch has ended.
  if (gvfsRoot_.IsEmpty() || (gvfsWatch_ && gvfsWatch_->Watching(gvfsRoot_))) return;
  gvfsWatch_ = std::make_unique<GvfsWatch>(m_hWnd);
  if (!gvfsWatch_->Start(gvfsRoot_)) gvfsWatch_.reset();  // no folder yet: read again on USB notices
}

void CMonitorWnd::RecheckGvfsSoon() {
  if (gvfsRoot_.IsEmpty()) return;
  // The USB notice can come before the desktop has made or removed its mount, so the folder is
  // read several times. Another notice restores the full count, and SetTimer with the same id
  // restarts the interval.
  gvfsRechecksLeft_ = kGvfsRechecks;
  SetTimer(m_hWnd, kGvfsRecheck, kGvfsRecheckMs, nullptr);
}

void CMonitorWnd::OnGvfsChanged() {
  // The watch is set up before the listing, so a mount that appears after the listing still raises
  // a change.
  StartGvfsWatch();
  const std::vector<DeviceInfo> present = ListGvfsDevices(gvfsRoot_);
  auto isPresent = [&](const CString& path) {
    return std::any_of(present.begin(), present.end(), [&](const DeviceInfo& d) { return d.path == path; });
  };
  std::vector<CString> gone;
  for (const CString& path : gvfsKnown_)
    if (!isPresent(path)) gone.push_back(path);
  if (!gone.empty()) {
    auto isGone = [&](const CString& path) { return std::find(gone.begin(), gone.end(), path) != gone.end(); };
    gvfsKnown_.erase(std::remove_if(gvfsKnown_.begin(), gvfsKnown_.end(), isGone), gvfsKnown_.end());
    // The kind is checked so that a volume record is not dropped here.
    ForgetDevices([&](const DeviceInfo& d) { return d.kind == DeviceInfo::kShellDevice && isGone(d.path); });
  }
  for (const DeviceInfo& device : present) {
    if (std::find(gvfsKnown_.begin(), gvfsKnown_.end(), device.path) != gvfsKnown_.end()) continue;
    // The mount is not marked as known here, so once the Apple link has been forgotten a later
    // read can offer it if it is still there.
    if (AppleKnown(device.devId)) continue;  // offered over its own link already
    gvfsKnown_.push_back(device.path);
    AddPendingDevice(device, 1);
  }
}

void CMonitorWnd::OnDeviceChange(WPARAM event, const DEV_BROADCAST_HDR* header) {
  if (!header) return;
  std::wstring root, identity, name;
  GUID classGuid{};
  if (event == DBT_DEVICEARRIVAL && win::ReadVolumeNotice(header, root, identity)) {
    // The identity text is the file system's UUID the notice carries (nothing read past it).
    if (GetFileAttributesW(root.c_str()) != INVALID_FILE_ATTRIBUTES) {
      HandleVolumeArrival(root.c_str(), identity.c_str());
    } else {
      // A volume can be announced before its root can be read. Such a root waits for the retry
      // timer, together with its identity text.
      queuedVolumes_.emplace_back(root.c_str(), identity.c_str());
      SetTimer(m_hWnd, kRetryVolumes, kRetryMs, nullptr);
    }
  } else if (event == DBT_DEVICEARRIVAL && win::ReadInterfaceNotice(header, classGuid, name)) {
    const CString upper = Upper(name.c_str());
    // The name goes into two lists with different lives: arrivedInterfaces_ is used up by
    // OnInterfaceArrived, while notifiedNames_ stays until the start-up scan, which skips the
    // devices it names.
    notifiedNames_.push_back(upper);
    arrivedInterfaces_.push_back(upper);
    PostMessageW(m_hWnd, WM_INTERFACE_ARRIVED, 0, 0);
    RecheckGvfsSoon();
  } else if (event == DBT_DEVICEREMOVECOMPLETE && win::ReadInterfaceNotice(header, classGuid, name)) {
    RecheckGvfsSoon();
  } else if (event == DBT_DEVICEREMOVECOMPLETE && win::ReadVolumeNotice(header, root, identity)) {
    if (HWND backup = backup::FindMessageWindow(kAutoBackupWindow))
      backup::PostOwnString(backup, backup::WM_AUTOBACKUP_VOLUME_REMOVED, root);
  }
}

HRESULT CMonitorWnd::HandleVolumeArrival(const CString& root, const CString& identity) {
  DeviceInfo device;
  device.kind = DeviceInfo::kVolume;
  device.isApple = 0;
  device.path = root;
  if (root.IsEmpty()) return E_INVALIDARG;
  wchar_t label[261] = {};
  DWORD serial = 0;
  const BOOL known = GetVolumeInformationW(root.GetString(), label, 261, &serial, nullptr, nullptr, nullptr, 0);
  // The backup window is told before the drive type is tested, so it hears of fixed and network
  // drives that are refused as devices below.
  if (HWND backup = backup::FindMessageWindow(kAutoBackupWindow);
      backup && known && GetFileAttributesW(root.GetString()) != INVALID_FILE_ATTRIBUTES)
    backup::PostOwnString(backup, backup::WM_AUTOBACKUP_VOLUME_ARRIVED, std::wstring(root.GetString()));
  const UINT type = GetDriveTypeW(root.GetString());
  if (type == DRIVE_FIXED || type == DRIVE_CDROM || type == DRIVE_REMOTE) return E_NOTIMPL;
  // The device id is the first of these that is present: serial number, label, the notice's
  // identity text, total size. Serial 0x1A2B3C4D gives "1a2b3c4d"; a blank volume of 8000000000
  // bytes gives "space-8000000000". When GetVolumeInformationW fails, serial and label keep their
  // empty start values and the later choices apply.
  if (serial != 0) {
    device.devId.Format(L"%lx", static_cast<unsigned long>(serial));
  } else if (label[0] != L'\0') {
    device.devId = label;
  } else if (identity.IsEmpty()) {
    ULARGE_INTEGER total{};
    GetDiskFreeSpaceExW(root.GetString(), nullptr, &total, nullptr);
    device.devId.Format(L"space-%I64d", static_cast<long long>(total.QuadPart));
  } else {
    device.devId = identity;
  }
  device.shortName.Empty();
  AddPendingDevice(device, 1);
  return S_OK;
}

void CMonitorWnd::RetryQueuedVolumes() {
  std::vector<std::pair<CString, CString>> queued;
  // The queue is emptied first and HandleVolumeArrival does not put a root back, so a queued
  // volume gets one retry, readable or not, and the timer then ends.
  queued.swap(queuedVolumes_);
  for (const auto& [root, identity] : queued) HandleVolumeArrival(root, identity);
  if (queuedVolumes_.empty()) KillTimer(m_hWnd, kRetryVolumes);
}

DeviceInfo CMonitorWnd::ShellDeviceRecord(const ComputerItem& item, const CString& devId, const CString& idSource) {
  DeviceInfo device;
  device.kind = DeviceInfo::kShellDevice;
  // The length is cut before the expansion, so the stored path can be longer than 520 characters.
  device.path = ExpandParsingName(item.parsingName.Left(520));
  ApplyAppleRule(device, item.displayName.Left(260));
  device.devId = devId;
  GetVidPid(idSource, device.vid, device.pid);
  return device;
}

void CMonitorWnd::OnInterfaceArrived() {
  std::vector<CString> arrived;
  arrived.swap(arrivedInterfaces_);
  // Removable drives are left out because their volume notices already report them.
  static const std::vector<int> kinds = {ComputerItem::kMobile, ComputerItem::kOther, ComputerItem::kImaging,
                                         ComputerItem::kAudio};
  for (const CString& name : arrived) {
    // Computer's items are listed afresh for each arrived name, and the first match ends the
    // search, so one notice adds at most one device.
    for (const ComputerItem& item : computer_->Items(false)) {
      if (!Contains(kinds, item.descriptionId)) continue;
      if (!IsSameDevice(Upper(item.inFolderName), name)) continue;
      AddPendingDevice(ShellDeviceRecord(item, name, name), 1);
      break;
    }
  }
}

void CMonitorWnd::ScanPresentDevices() {
  static const std::vector<int> kinds = {ComputerItem::kMobile, ComputerItem::kOther, ComputerItem::kImaging,
                                         ComputerItem::kAudio, ComputerItem::kRemovableDrive};
  // The phones the desktop had mounted before the window was made and still has (the
  // folder's re-reads drop the ones that went): the first is reported when no Computer item is.
  std::vector<DeviceInfo> phones;
  phones.swap(gvfsAtStart_);
  std::vector<CString> notified;
  notified.swap(notifiedNames_);
  for (const ComputerItem& item : computer_->Items(true)) {
    if (!Contains(kinds, item.descriptionId)) continue;
    const CString a = Upper(item.inFolderName);
    // A device that already sent a notice was left to OnInterfaceArrived; taking it here as well
    // would replace its insert value of 1 with 0.
    if (std::any_of(notified.begin(), notified.end(), [&](const CString& n) { return IsSameDevice(a, n); }))
      continue;
    // The 0 marks a device found at start-up, where arrivals pass 1. The return keeps the scan to
    // a single device.
    AddPendingDevice(ShellDeviceRecord(item, a, a), 0);
    return;
  }
  if (!phones.empty()) AddPendingDevice(phones.front(), 0);
}

void CMonitorWnd::AddPendingDevice(const DeviceInfo& device, int insert) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // Each addition restarts the wait, so a burst is reported together: with a second device halfway
  // through kSettleMs, both go out one and a half periods after the first.
  KillTimer(m_hWnd, kReportPending);
  auto same = std::find_if(pending_.begin(), pending_.end(),
                           [&](const Pending& p) { return IsSameDevice(p.device.devId, device.devId); });
  // A newer record of the same device takes the old one's place, so a phone announced several
  // times is reported once, with its latest path and insert value.
  if (same != pending_.end()) *same = Pending{device, insert};
  else pending_.push_back(Pending{device, insert});
  SetTimer(m_hWnd, kReportPending, kSettleMs, nullptr);
}

void CMonitorWnd::ReportPendingDevices() {
  KillTimer(m_hWnd, kReportPending);
  std::lock_guard<std::recursive_mutex> hold(lock_);
  std::vector<Pending> due;
  // The list is swapped out before the callbacks run, so a device added by a callback goes into a
  // fresh list with its own timer and does not disturb this loop. Without a callback the collected
  // devices are dropped.
  due.swap(pending_);
  // The order is by id text, not arrival, so "10" comes before "9"; equal ids keep their order of
  // arrival.
  std::stable_sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) { return a.device.devId < b.device.devId; });
  if (!callback_) return;
  for (const Pending& p : due) callback_->OnAddDevice(p.device, p.insert);
}

void CMonitorWnd::OnSyncStatus(WPARAM code) {
  if (!host_) return;
  const int value = TrayValueFor(host_->TaskStatus(), code);
  // Zero means animation, and other values stop it before setting a fixed icon. Status 2 with code
  // 1 gives value 2 and icon state 1; status 3 gives icon state 6.
  if (value == 0) {
    host_->StartTrayAnimation();
    return;
  }
  host_->StopTrayAnimation();
  host_->SetTrayIconState(TrayIconStateFor(value));
}

}  // namespace skydesk
