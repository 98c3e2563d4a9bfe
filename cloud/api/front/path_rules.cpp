/*
 * Compares, splits, keys and classifies "/" paths, and turns times and file records into the forms
 * other code takes. The functions share no state. GetFileName feeds both temporary-name tests and
 * the record conversion, and the case-blind helpers rest on FindNoCase, which gives the position
 * of a match, so 0 means a match at the start.
 */
#include "front/path_rules.h"

#include <cstdio>

#include "engine/file_system.h"
#include "front/file_item.h"
#include "front/time_util.h"
#include "front/util.h"
#include "engine/hash.h"
#include "win/file.h"
#include "win/folders.h"
#include "win/text.h"
#include "win/time.h"

namespace skyapi {
namespace {

void TrimTrailing(std::wstring& s, wchar_t c) {
  while (!s.empty() && s.back() == c) s.pop_back();
}

bool EndsWithNoCase(const std::wstring& s, const std::wstring& suffix) {
  return s.size() >= suffix.size() && FindNoCase(s.c_str() + s.size() - suffix.size(), suffix.c_str()) == 0;
}

// Cutting the text to the prefix's length first keeps FindNoCase from searching further: for
// "~TMP12" and "~tmp" it compares just "~TMP".
bool StartsWithNoCase(const std::wstring& s, const std::wstring& prefix) {
  return s.size() >= prefix.size() && FindNoCase(s.substr(0, prefix.size()).c_str(), prefix.c_str()) == 0;
}

bool EqualsNoCase(const std::wstring& a, const std::wstring& b) { return a.size() == b.size() && StartsWithNoCase(a, b); }

bool IsHex(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'); }
bool IsAsciiAlnum(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

}  // namespace

// Takes copies because it trims them: "/a/b//" equals "/a/b", while "/a/B" does not.
bool PathsEqual(std::wstring a, std::wstring b) {
  TrimTrailing(a, L'/');
  TrimTrailing(b, L'/');
  return a == b;
}

std::wstring GetParentDir(const std::wstring& path) {
  const size_t at = path.rfind(L'/');
  return at == std::wstring::npos ? std::wstring() : path.substr(0, at);
}

std::wstring GetFileName(const std::wstring& path) {
  const size_t at = path.rfind(L'/');
  return at == std::wstring::npos ? path : path.substr(at + 1);
}

void MakeLowerAscii(std::wstring& text) {
  for (wchar_t& c : text)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 32);
}

void MakeLowerAsciiA(std::string& text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
}

// Folds A to Z before hashing, so "/Docs/a" and "/docs/A" share a key although PathsEqual tells
// them apart. A trailing slash is not trimmed and gives a different key.
std::wstring PathKey(const std::wstring& path) {
  std::wstring lower = path;
  MakeLowerAscii(lower);
  const std::string bytes = win::WideToUtf8(lower);
  return engine::HashBuffer(bytes.data(), bytes.size(), engine::kHashMd5);
}

std::wstring Utf8ToWide(const std::string& text) { return win::Utf8ToWide(text); }
std::string WideToUtf8(const std::wstring& text) { return win::WideToUtf8(text); }

std::wstring FileTimeToText(uint64_t fileTime, bool local) {
  FILETIME ft = win::U64ToFileTime(fileTime);
  if (local) {
    FILETIME lt;
    if (FileTimeToLocalFileTime(&ft, &lt)) ft = lt;
  }
  SYSTEMTIME st{};
  FileTimeToSystemTime(&ft, &st);
  wchar_t text[64];
  std::swprintf(text, 64, L"%04u-%02u-%02u %02u:%02u:%02u:%03u", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
                st.wSecond, st.wMilliseconds);
  return text;
}

std::wstring TimeToText(int32_t unixSeconds, bool local) { return FileTimeToText(UnixToFileTime(unixSeconds), local); }

std::wstring GetSpecialFolder(int csidl) { return win::SpecialFolder(csidl); }

HANDLE OpenFileForWrite(const std::wstring& path) {
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN;
  HANDLE h = engine::CreateFileLongPath(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                        flags, nullptr);
  if (h != INVALID_HANDLE_VALUE) return h;
  // CREATE_ALWAYS can be refused when the existing file is read-only or hidden, so its attributes
  // are reset and the same open is tried once more. The caller owns the handle and must still test
  // for INVALID_HANDLE_VALUE.
  engine::SetPathAttributes(path, FILE_ATTRIBUTE_NORMAL);
  return engine::CreateFileLongPath(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, flags,
                                    nullptr);
}

bool IsRandomTempName(const std::wstring& path) {
  std::wstring name = GetFileName(path);
  if (EndsWithNoCase(name, L".tmp")) name.resize(name.size() - 4);
  // The test goes by shape alone: "a1B2c3D4.tmp" passes, but so does "document", which has eight
  // letters. A dot left in the name fails the loop below.
  if (name.size() != 7 && name.size() != 8) return false;
  for (wchar_t c : name)
    if (!IsAsciiAlnum(c)) return false;
  return true;
}

bool IsTempOrReservedName(const std::wstring& path) {
  const std::wstring name = GetFileName(path);
  if (name.compare(0, 2, L"~$") == 0 && name.size() >= 2) return true;
  if (StartsWithNoCase(name, L"~tmp")) return true;
  if (EqualsNoCase(name, L"Desktop.ini") || EqualsNoCase(name, L"Thumbs.db") || EqualsNoCase(name, L".VexaSysLib"))
    return true;
  if (EndsWithNoCase(name, L".tmp")) {
    if (name[0] == L'~') return true;
    if (name.find(L"~RF") != std::wstring::npos) return true;
    if (StartsWithNoCase(name, L"nzp") || StartsWithNoCase(name, L"ppt")) return true;
    const size_t tilde = name.rfind(L'~');
    const size_t end = name.size() - 4;
    // Needs at least one character before the tilde and one between it and ".tmp". In
    // "budget~1F3A.tmp" the tilde is at 6 and end is 11, so positions 7 to 10 are tested and all
    // are hex digits; "a~.tmp" is left out.
    if (tilde != std::wstring::npos && tilde >= 1 && tilde + 1 < end) {
      bool hex = true;
      for (size_t k = tilde + 1; k < end; ++k) hex = hex && IsHex(name[k]);
      if (hex) return true;
    }
  }
  const size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos && EqualsNoCase(name.substr(dot), L".laccdb")) return true;
  if (FindNoCase(path.c_str(), L"/com1/") >= 0 || FindNoCase(path.c_str(), L"/com1.") >= 0) return true;
  return false;
}

std::wstring GetTextAfterMarker(const std::wstring& text, const std::wstring& marker) {
  const size_t i = text.find(marker);
  if (i == std::wstring::npos) return {};
  const size_t d = text.find(L'.', i);
  if (d == std::wstring::npos || d <= i + 3) return {};
  // The fixed 3 is the marker's length, so this suits three-character markers. With "a_x-12.txt"
  // and "_x-", i is 1 and d is 6, which gives the 2 characters from position 4, "12".
  return text.substr(i + 3, d - i - 3);
}

void SyncItemFromFileItem(CloudNode& item, const FileItemRecord& record) {
  // Starting from a fresh node drops what the item held before; fields not assigned below keep
  // CloudNode's defaults.
  item = CloudNode{};
  item.serverPath = record.localPath;
  item.name = GetFileName(std::wstring(record.localPath).substr(0, 1023));
  item.hash = record.hash;
  item.mtime = FileTimeToUnix(record.modified);
  item.ctime = FileTimeToUnix(record.created);
  item.attr = record.attributes;
  item.isFolder = record.isFolder;
  item.ver = static_cast<uint32_t>(record.version);
  item.size = static_cast<uint64_t>(record.size);
}

}  // namespace skyapi
