// The desktop's mounted phones (device/gvfs_devices.h).
#include "device/gvfs_devices.h"

#include <cstdlib>

#include "device/afc_devices.h"
#include "foundation/path_util.h"
#include "win/text.h"

namespace skydesk {

namespace {

constexpr const wchar_t* kMtpPrefix = L"mtp:host=";
constexpr const wchar_t* kAfcPrefix = L"afc:host=";

CString EnvPath(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? CString(win::Utf8ToWide(value).c_str()) : CString();
}

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// The host part as the desktop escapes it ("%20" for a blank), its underscores shown as blanks.
CString HostName(const CString& host) {
  std::string bytes;
  for (int i = 0; i < host.GetLength(); ++i) {
    const wchar_t c = host[i];
    if (c == L'%' && i + 2 < host.GetLength() && HexValue(host[i + 1]) >= 0 && HexValue(host[i + 2]) >= 0) {
      bytes += static_cast<char>(HexValue(host[i + 1]) * 16 + HexValue(host[i + 2]));
      i += 2;
    } else {
      bytes += win::WideToUtf8(std::wstring(1, c == L'_' ? L' ' : c));
    }
  }
  return CString(win::Utf8ToWide(bytes).c_str());
}

CString StripSeparators(CString path) {
  while (path.GetLength() > 1 && path[path.GetLength() - 1] == L'/') path = path.Left(path.GetLength() - 1);
  return path;
}

}  // namespace

CString GvfsRoot() {
  const CString own = EnvPath("SUITE_GVFS_DIR");
  if (!own.IsEmpty()) return StripSeparators(own);
  const CString runtime = EnvPath("XDG_RUNTIME_DIR");
  return runtime.IsEmpty() ? CString() : CombinePath(StripSeparators(runtime), L"gvfs");
}

bool GvfsDeviceRecord(const CString& root, const CString& name, DeviceInfo& out) {
  const bool mtp = name.Find(kMtpPrefix) == 0, afc = name.Find(kAfcPrefix) == 0;
  const int prefix = 9;  // both prefixes
  if ((!mtp && !afc) || name.GetLength() <= prefix || name.Find(L'/') >= 0) return false;
  out = DeviceInfo{};
  out.kind = DeviceInfo::kShellDevice;
  out.isApple = afc ? 1 : 0;
  out.devId = name;
  out.devId.MakeUpper();
  out.shortName = SafeDeviceName(HostName(name.Mid(prefix)));  // "%2F" would be a separator
  out.path = CombinePath(root, name);
  return true;
}

std::vector<DeviceInfo> ListGvfsDevices(const CString& root) {
  std::vector<DeviceInfo> out;
  std::vector<DeviceItem> items;
  CVolumeNamespace folders;
  if (root.IsEmpty() || !folders.List(root, items)) return out;
  for (const DeviceItem& item : items) {
    DeviceInfo device;
    const int slash = item.parsingName.ReverseFind(L'/');
    if (item.folder && GvfsDeviceRecord(root, item.parsingName.Mid(slash + 1), device)) out.push_back(device);
  }
  return out;
}

bool IsGvfsDevicePath(const CString& path) {
  const CString root = GvfsRoot();
  const int slash = path.ReverseFind(L'/');
  DeviceInfo device;
  return !root.IsEmpty() && slash > 0 && path.Left(slash) == root && GvfsDeviceRecord(root, path.Mid(slash + 1), device);
}

std::vector<CString> GvfsStorages(IDeviceNamespace& ns, const CString& devicePath) {
  if (ns.Exists(CombinePath(devicePath, L"DCIM"))) return {devicePath};
  std::vector<DeviceItem> items;
  std::vector<CString> out;
  if (!ns.List(devicePath, items)) return out;
  for (const DeviceItem& item : items)
    if (item.folder) out.push_back(item.parsingName);
  return out;
}

}  // namespace skydesk
