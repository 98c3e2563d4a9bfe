#include "foundation/install_info.h"

#include <algorithm>
#include <cwchar>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/hash.h"
#include "foundation/path_util.h"
#include "foundation/text_format.h"
#include "public/machine_id.h"
#include "public/public_util.h"
#include "win/error.h"
#include "win/file.h"
#include "win/link_entry.h"
#include "win/process.h"
#include "win/sync.h"
#include "win/registry.h"
#include "win/text.h"
#include "win/time.h"

namespace {

constexpr const wchar_t* kRunKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kRunValue = L"Vexacloud";
constexpr const wchar_t* kUninstallKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vexa云盘（网盘版）";

std::mutex g_cacheLock;
CString g_partnerId;

CString AutoStartCommand() {
  CString command;
  command.Format(L"\"%s\" /autostart", GetModuleFilePath());
  return command;
}

// Reads a string value of the uninstall key into a buffer of 520 bytes.
CString ReadUninstallValue(const wchar_t* name) {
  wchar_t buffer[520 / sizeof(wchar_t)] = {};
  DWORD size = sizeof(buffer);
  DWORD type = 0;
  if (SHGetValueW(HKEY_LOCAL_MACHINE, kUninstallKey, name, &type, buffer, &size) != ERROR_SUCCESS) return CString();
  buffer[std::size(buffer) - 1] = 0;
  return CString(buffer);
}

template <typename Compute>
CString Cached(CString& slot, bool& done, Compute compute) {
  std::lock_guard<std::mutex> hold(g_cacheLock);
  if (!done) {
    slot = compute();
    done = true;
  }
  return slot;
}

CString VersionOf(const CString& file) {
  std::vector<wchar_t> buffer(2048);
  if (!GetFileVersionText(file, buffer.data(), static_cast<DWORD>(buffer.size()))) return CString();
  return CString(buffer.data());
}

}  // namespace

bool SetAutoStart(bool enable) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS) {
    if (!enable || RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
                       ERROR_SUCCESS)
      return false;
  }
  LSTATUS status;
  if (enable) {
    CString command = AutoStartCommand();
    status = RegSetValueExW(key, kRunValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.GetString()),
                            static_cast<DWORD>((command.GetLength() + 1) * sizeof(wchar_t)));
  } else {
    status = RegDeleteValueW(key, kRunValue);
  }
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

bool IsAutoStartSet() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  wchar_t value[MAX_PATH + 1] = {};
  DWORD size = MAX_PATH * sizeof(wchar_t);
  DWORD type = 0;
  LSTATUS status = RegQueryValueExW(key, kRunValue, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ) return false;
  return AutoStartCommand().CompareNoCase(value) == 0;
}

CString GetInstallChannelId() {
  static CString channel;
  static bool done = false;
  return Cached(channel, done, [] { return ReadUninstallValue(L"pid").Left(32); });
}

bool HasInstallLocation() { return !ReadUninstallValue(L"InstallLocation").IsEmpty(); }

bool GetFileVersionText(const wchar_t* file, wchar_t* buffer, DWORD length) {
  if (file == nullptr || buffer == nullptr || length < 2048) return false;
  return pub::GetFileVersionText(file, buffer, length);
}

CString GetExeVersionCached() {
  static CString version;
  static bool done = false;
  return Cached(version, done, [] { return VersionOf(GetModuleFilePath()); });
}

CString GetModuleVersionCached() {
  // The code of this library lives in the program itself.
  static CString version;
  static bool done = false;
  return Cached(version, done, [] { return VersionOf(GetModuleFilePath()); });
}

void SetPartnerId(const CString& partnerId) {
  std::lock_guard<std::mutex> hold(g_cacheLock);
  g_partnerId = partnerId;
}

CString GetMachineIdCached() {
  static CString id;
  static bool done = false;
  return Cached(id, done, [] {
    std::vector<wchar_t> buffer(512);
    pub::GetMachineId(buffer.data(), 512);
    return CString(buffer.data());
  });
}

bool GetMachineIdText(wchar_t* buffer, int length) { return pub::GetMachineId(buffer, length) != 0; }

CString GetTickCountText() {
  CString text;
  text.Format(L"%d", static_cast<int>(GetTickCount()));
  return text;
}

bool FillStatUrl(CString& url) {
  if (url.IsEmpty()) return false;
  CString filled = url;
  filled.MakeLower();
  CString partner;
  {
    std::lock_guard<std::mutex> hold(g_cacheLock);
    partner = g_partnerId;
  }
  if (partner.IsEmpty()) partner = GetInstallChannelId();
  filled.Replace(L"{mid}", GetMachineIdCached());
  filled.Replace(L"{pid}", partner);
  filled.Replace(L"{zt}", GetTickCountText());
  filled.Replace(L"{ver}", GetExeVersionCached());
  filled.Replace(L"{modulever}", GetModuleVersionCached());
  url = filled;
  return true;
}

bool ReportUserClick(const CString&) { return false; }

CString BuildStatQuery() {
  std::vector<wchar_t> id(1024);
  pub::GetMachineId(id.data(), 1024);
  return CString(L"mid=") + CString(id.data()) + L"&modulever=" + VersionOf(GetModuleFilePath());
}

const BYTE* SignQuery(const CString& query, BYTE digest[16], const CString& secret) {
  const std::string text = win::WideToAnsi(query.view());
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    size_t amp = text.find('&', start);
    pieces.push_back(UrlDecode(std::string_view(text).substr(start, amp == std::string::npos ? amp : amp - start)));
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  std::sort(pieces.begin(), pieces.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
  });
  Md5Context md5;
  for (const std::string& piece : pieces) md5.Update(piece.data(), piece.size());
  const std::string key = win::WideToAnsi(secret.view());
  md5.Update(key.data(), key.size());
  md5.Final(digest);
  return digest;
}

HRESULT CreateShortcut(const CString& target, const CString& workingFolder, const CString& shortcutFile,
                       const CString& description) {
  if (target.IsEmpty() || shortcutFile.IsEmpty()) return E_INVALIDARG;
  // Every value is one line of the entry: a line break would start a key of its own
  // (another Exec=, say), so such a value is refused.
  for (const CString* value : {&target, &workingFolder, &description})
    if (value->FindOneOf(L"\r\n") >= 0) return E_INVALIDARG;
  win::LinkEntry entry;
  entry.target = target.GetString();
  entry.workingFolder = workingFolder.GetString();
  entry.comment = description.GetString();
  SetLastError(0);
  if (win::WriteLinkEntry(shortcutFile.GetString(), entry)) return S_OK;
  const DWORD error = GetLastError();
  return error != 0 ? static_cast<HRESULT>(0x80070000u | (error & 0xFFFF)) : E_FAIL;
}

bool ReadShortcutTarget(const CString& shortcutFile, wchar_t* buffer, int size) {
  std::wstring program, arguments;
  if (buffer == nullptr || size <= 0 || !win::ReadLinkEntry(shortcutFile.GetString(), program, arguments)) return false;
  if (program.size() >= static_cast<size_t>(size)) return false;
  std::wcscpy(buffer, program.c_str());
  return true;
}

bool ResolveShortcut(const wchar_t* shortcutFile, wchar_t* path, wchar_t* arguments) {
  std::wstring program, args;
  if (shortcutFile == nullptr || path == nullptr || arguments == nullptr ||
      !win::ReadLinkEntry(shortcutFile, program, args))
    return false;
  if (program.size() >= MAX_PATH || args.size() >= MAX_PATH) return false;
  std::wcscpy(path, program.c_str());
  std::wcscpy(arguments, args.c_str());
  return true;
}
