// Apple devices over their own link (device/afc_devices.h).
#include "device/afc_devices.h"

#include <filesystem>
#include <fstream>

#include "idevice/apple_link.h"
#include "win/text.h"

namespace skydesk {

namespace {

// No "//": the tree's path helpers collapse doubled separators.
constexpr const wchar_t* kScheme = L"afc:";
constexpr int kSchemeLength = 4;
// FILETIME counts 100 ns from 1601; the device's times count nanoseconds from 1970.
constexpr int64_t kEpochDifference = 116444736000000000LL;

FILETIME ToFileTime(int64_t ns) {
  FILETIME out{};
  if (ns <= 0) return out;
  const uint64_t ticks = static_cast<uint64_t>(ns / 100 + kEpochDifference);
  out.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
  out.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return out;
}

std::string Utf8(const CString& text) { return win::WideToUtf8(text.view()); }

}  // namespace

CString AfcDevicePath(const std::string& udid) { return CString(kScheme) + CString(win::Utf8ToWide(udid).c_str()); }

bool ParseAfcPath(const CString& path, std::string& udid, std::string& inner) {
  if (path.GetLength() <= kSchemeLength || path.Left(kSchemeLength) != kScheme) return false;
  const CString rest = path.Mid(kSchemeLength);
  const int slash = rest.Find(L'/');
  udid = Utf8(slash < 0 ? rest : rest.Left(slash));
  inner = slash < 0 ? std::string("/") : Utf8(rest.Mid(slash));
  return !udid.empty();
}

CString AppleDeviceId(const std::string& udid) {
  CString id = CString(L"afc:host=") + CString(win::Utf8ToWide(udid).c_str());
  id.MakeUpper();
  return id;
}

DeviceInfo AfcDeviceRecord(const std::string& udid, const std::string& name) {
  DeviceInfo device;
  device.kind = DeviceInfo::kShellDevice;
  device.isApple = 1;
  device.devId = AppleDeviceId(udid);
  device.shortName = SafeDeviceName(name.empty() ? CString(L"iPhone") : CString(win::Utf8ToWide(name).c_str()));
  device.path = AfcDevicePath(udid);
  return device;
}

CString SafeDeviceName(CString name) {
  // The name becomes a folder of the mirror ("来自-<name>"): no separator may lead elsewhere.
  for (int i = 0; i < name.GetLength(); ++i)
    if (name[i] == L'/' || name[i] == L'\\' || name[i] < L' ') name.SetAt(i, L'_');
  return name;
}

bool IsPlainDeviceName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

CAfcNamespace::CAfcNamespace() = default;
CAfcNamespace::~CAfcNamespace() = default;

void CAfcNamespace::Close() {
  std::lock_guard<std::mutex> hold(lock_);
  sessions_.clear();
}

idevice::AfcSession* CAfcNamespace::Session(const std::string& udid) {
  auto it = sessions_.find(udid);
  if (it != sessions_.end() && !it->second->Broken()) return it->second.get();
  std::unique_ptr<idevice::AfcSession> session;
  if (idevice::AfcSession::Open(udid, &session).access != idevice::Access::kReady || !session) {
    sessions_.erase(udid);
    return nullptr;
  }
  idevice::AfcSession* raw = session.get();
  sessions_[udid] = std::move(session);
  return raw;
}

void CAfcNamespace::Drop(const std::string& udid) {
  auto it = sessions_.find(udid);
  if (it != sessions_.end() && it->second->Broken()) sessions_.erase(it);
}

bool CAfcNamespace::StatOf(const CString& parsingName, idevice::FileStat& st) {
  std::string udid, inner;
  if (!ParseAfcPath(parsingName, udid, inner)) return false;
  std::lock_guard<std::mutex> hold(lock_);
  idevice::AfcSession* afc = Session(udid);
  const bool ok = afc && afc->Stat(inner, st);
  Drop(udid);
  return ok;
}

bool CAfcNamespace::Exists(const CString& parsingName) {
  idevice::FileStat st;
  return StatOf(parsingName, st);
}

bool CAfcNamespace::List(const CString& folder, std::vector<DeviceItem>& out) {
  std::string udid, inner;
  if (!ParseAfcPath(folder, udid, inner)) return false;
  std::lock_guard<std::mutex> hold(lock_);
  idevice::AfcSession* afc = Session(udid);
  std::vector<std::string> names;
  if (!afc || !afc->ReadDir(inner, names)) {
    Drop(udid);
    return false;
  }
  CString base = folder;
  while (base.GetLength() > kSchemeLength && base[base.GetLength() - 1] == L'/') base = base.Left(base.GetLength() - 1);
  const std::string innerBase = inner == "/" ? std::string() : inner;
  for (const std::string& name : names) {
    if (!IsPlainDeviceName(name)) continue;
    idevice::FileStat st;
    if (!afc->Stat(innerBase + "/" + name, st)) continue;
    DeviceItem item;
    item.parsingName = base + L"/" + CString(win::Utf8ToWide(name).c_str());
    item.addressName = item.parsingName;
    item.folder = st.folder && !st.link;  // links are not walked into
    out.push_back(item);
  }
  Drop(udid);
  return true;
}

bool CAfcNamespace::ReadDetails(const CString& parsingName, DeviceItemDetails& out) {
  idevice::FileStat st;
  if (!StatOf(parsingName, st)) return false;
  out.created = ToFileTime(st.createdNs ? st.createdNs : st.modifiedNs);
  out.written = ToFileTime(st.modifiedNs);
  out.accessed = out.written;
  out.size = st.size;
  return true;
}

bool CAfcNamespace::DeviceGone(const CString& devicePath) {
  std::string udid, inner;
  return !ParseAfcPath(devicePath, udid, inner) || !idevice::IsAttached(udid);
}

CString CAfcNamespace::LocalCopy(const CString& parsingName, const CString& scratchPath) {
  std::string udid, inner;
  if (!ParseAfcPath(parsingName, udid, inner) || scratchPath.IsEmpty()) return CString();
  std::ofstream out(Utf8(scratchPath), std::ios::binary | std::ios::trunc);
  if (!out) return CString();
  bool ok = false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    idevice::AfcSession* afc = Session(udid);
    ok = afc && afc->ReadFile(inner, [&](const char* data, size_t size) {
      out.write(data, static_cast<std::streamsize>(size));
      return static_cast<bool>(out);
    });
    Drop(udid);
  }
  out.close();
  if (ok && out) return scratchPath;
  std::error_code ec;
  std::filesystem::remove(std::filesystem::path(Utf8(scratchPath)), ec);
  return CString();
}

}  // namespace skydesk
