// Item identifier lists of one item: kind byte and UTF-8 path (see win/pidl.h).
#include "win/pidl.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "win/folders.h"
#include "win/text.h"

namespace {
constexpr size_t kMaxItem = 65000;  // an item's cb is 16 bits
}  // namespace

// For kind 'P' and path "/a", cb is 5 (2 for itself, 1 for the kind, 2 for the path) and 7 bytes
// are allocated. The size check comes before the cast, so cb can't be cut off.
LPITEMIDLIST win::MakePidl(char kind, const std::wstring& path) {
  const std::string bytes = WideToUtf8(path);
  if (bytes.size() + 3 > kMaxItem) return nullptr;
  const USHORT cb = static_cast<USHORT>(2 + 1 + bytes.size());
  // Comes from malloc because ILFree hands it to free.
  auto* p = static_cast<unsigned char*>(std::malloc(cb + 2));
  if (p == nullptr) return nullptr;
  std::memcpy(p, &cb, 2);
  p[2] = static_cast<unsigned char>(kind);
  std::memcpy(p + 3, bytes.data(), bytes.size());
  // A cb of zero ends the list; ILGetSize walks until it finds it.
  const USHORT end = 0;
  std::memcpy(p + cb, &end, 2);
  return reinterpret_cast<LPITEMIDLIST>(p);
}

// Returns 0 for null, for an item too short to hold a kind byte, and for unknown kinds.
char win::PidlKind(LPCITEMIDLIST pidl) {
  if (pidl == nullptr || pidl->mkid.cb < 3) return 0;
  const char kind = static_cast<char>(pidl->mkid.abID[0]);
  return kind == 'P' || kind == 'D' ? kind : 0;
}

std::wstring win::PidlPath(LPCITEMIDLIST pidl) {
  if (PidlKind(pidl) != 'P') return {};
  const auto* bytes = reinterpret_cast<const char*>(pidl->mkid.abID) + 1;
  // The stored path has no null of its own, so its length comes from cb less the 3 bytes before
  // it.
  return Utf8ToWide(std::string(bytes, pidl->mkid.cb - 3u));
}

LPITEMIDLIST ILCreateFromPathW(LPCWSTR path) {
  if (path == nullptr || path[0] != L'/') return nullptr;
  return win::MakePidl('P', path);
}

// Counts the closing zero: with one item of cb 5 the size goes 2, 5, 7.
UINT ILGetSize(LPCITEMIDLIST pidl) {
  if (pidl == nullptr) return 0;
  UINT size = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(pidl);
  for (;;) {
    USHORT cb = 0;
    std::memcpy(&cb, p + size, 2);
    size += 2;
    if (cb == 0) return size;
    size += cb - 2u;
  }
}

LPITEMIDLIST ILClone(LPCITEMIDLIST pidl) {
  if (pidl == nullptr) return nullptr;
  const UINT size = ILGetSize(pidl);
  void* copy = std::malloc(size);
  if (copy != nullptr) std::memcpy(copy, pidl, size);
  return static_cast<LPITEMIDLIST>(copy);
}

void ILFree(LPITEMIDLIST pidl) { std::free(pidl); }

BOOL ILIsEqual(LPCITEMIDLIST a, LPCITEMIDLIST b) {
  if (a == nullptr || b == nullptr) return FALSE;
  const UINT size = ILGetSize(a);
  // Sizes are compared first so that memcmp can't read past the shorter list.
  return size == ILGetSize(b) && std::memcmp(a, b, size) == 0 ? TRUE : FALSE;
}

// The buffer must hold MAX_PATH characters, null included. It is emptied first, so on failure the
// caller finds an empty string.
BOOL SHGetPathFromIDListW(LPCITEMIDLIST pidl, LPWSTR path) {
  if (path == nullptr) return FALSE;
  path[0] = 0;
  const std::wstring p = win::PidlPath(pidl);
  if (p.empty() || p.size() >= MAX_PATH) return FALSE;
  std::wmemcpy(path, p.c_str(), p.size() + 1);
  return TRUE;
}

// On success the caller owns the list and frees it with ILFree; on failure *pidl is null.
HRESULT SHGetSpecialFolderLocation(HWND, int csidl, LPITEMIDLIST* pidl) {
  if (pidl == nullptr) return E_INVALIDARG;
  *pidl = nullptr;
  // The mask drops the CSIDL flag bits above the low byte, leaving the folder number.
  if ((csidl & 0xFF) == CSIDL_DRIVES) {
    *pidl = win::MakePidl('D', L"");
  } else {
    const std::wstring folder = win::SpecialFolder(csidl & 0xFF);
    if (folder.empty()) return E_INVALIDARG;
    *pidl = win::MakePidl('P', folder);
  }
  return *pidl != nullptr ? S_OK : E_OUTOFMEMORY;
}
