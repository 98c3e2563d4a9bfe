// Global memory blocks, storage media and the CF_HDROP block (DROPFILES) in memory and
// between processes.
#include "win/ole.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <unordered_set>

#include "win/error.h"
#include "win/text.h"

// ---- global memory ---------------------------------------------------------------------------

namespace {

// A handle is the address of its block record; the set of live records tells a block
// from a stray pointer, so freeing twice or freeing garbage fails instead of crashing.
struct Block {
  // The size of this vector is the exact size GlobalSize reports.
  std::vector<BYTE> bytes;
  LONG locks = 0;
};

// Guards the set and the records in it. It isn't recursive, so no Global function may be called
// while it is held.
std::mutex g_blocksMu;
std::unordered_set<Block*>& Blocks() {
  // Allocated once and never deleted, so blocks can still be freed while other statics are being
  // destroyed at exit.
  static auto* s = new std::unordered_set<Block*>();
  return *s;
}

// Only the address is compared; mem is not dereferenced until it is known to be live. Null is
// never in the set and gives null.
Block* AsBlock(HGLOBAL mem) {  // g_blocksMu held
  auto* b = static_cast<Block*>(mem);
  return Blocks().count(b) != 0 ? b : nullptr;
}

// Largest block handed out: beyond this a request is taken as a corrupt size.
constexpr SIZE_T kMaxBlock = SIZE_T{1} << 31;

}  // namespace

// The flags are ignored. Zero bytes is a valid request and gives a real handle to an empty block;
// 2147483648 bytes is the largest size accepted.
HGLOBAL GlobalAlloc(UINT, SIZE_T bytes) {
  if (bytes > kMaxBlock) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* b = new Block();
  b->bytes.assign(bytes, 0);  // always zeroed: no stale heap bytes travel to other programs
  std::lock_guard<std::mutex> lock(g_blocksMu);
  Blocks().insert(b);
  return b;
}

// On failure the block is unchanged and still belongs to the caller. On success the handle stays
// the same, but resizing may move the bytes, so an address from an earlier GlobalLock must be
// fetched again. Added bytes are zero.
HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT) {
  std::lock_guard<std::mutex> lock(g_blocksMu);
  Block* b = AsBlock(mem);
  if (b == nullptr || bytes > kMaxBlock) {
    SetLastError(b == nullptr ? ERROR_INVALID_HANDLE : ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  b->bytes.resize(bytes, 0);
  return b;
}

LPVOID GlobalLock(HGLOBAL mem) {
  std::lock_guard<std::mutex> lock(g_blocksMu);
  Block* b = AsBlock(mem);
  if (b == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  ++b->locks;
  // A zero-byte block still gives a usable (empty) address.
  return b->bytes.empty() ? static_cast<void*>(b) : b->bytes.data();
}

// TRUE means still locked, so FALSE is the normal answer to the last unlock. After two locks the
// calls return TRUE, then FALSE; a further one returns FALSE and leaves the count at 0.
BOOL GlobalUnlock(HGLOBAL mem) {
  std::lock_guard<std::mutex> lock(g_blocksMu);
  Block* b = AsBlock(mem);
  if (b == nullptr || b->locks == 0) return FALSE;
  return --b->locks > 0 ? TRUE : FALSE;
}

// 0 stands for an empty block as well as for an unknown handle.
SIZE_T GlobalSize(HGLOBAL mem) {
  std::lock_guard<std::mutex> lock(g_blocksMu);
  Block* b = AsBlock(mem);
  return b != nullptr ? b->bytes.size() : 0;
}

// Null means success, also for a null mem; getting the handle back means it was not freed.
HGLOBAL GlobalFree(HGLOBAL mem) {
  if (mem == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(g_blocksMu);
  Block* b = AsBlock(mem);
  if (b == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return mem;
  }
  Blocks().erase(b);
  delete b;
  return nullptr;
}

void ReleaseStgMedium(LPSTGMEDIUM medium) {
  if (medium == nullptr) return;
  // When pUnkForRelease is set, that object is responsible for the data, so freeing hGlobal here
  // as well would release it twice.
  if (medium->pUnkForRelease != nullptr) {
    medium->pUnkForRelease->Release();
  } else if (medium->tymed == TYMED_HGLOBAL && medium->hGlobal != nullptr) {
    GlobalFree(medium->hGlobal);
  }
  // The medium is reset so that a second call finds nothing to release.
  medium->tymed = TYMED_NULL;
  medium->hGlobal = nullptr;
  medium->pUnkForRelease = nullptr;
}

// ---- byte helpers ---------------------------------------------------------------------------

std::vector<BYTE> win::GlobalBytes(HGLOBAL mem) {
  // Hands out a copy made under the lock, so callers can parse it while other threads resize or
  // free the block. An unknown handle gives no bytes.
  std::lock_guard<std::mutex> lock(g_blocksMu);
  Block* b = AsBlock(mem);
  return b != nullptr ? b->bytes : std::vector<BYTE>();
}

HGLOBAL win::MakeGlobalBytes(const BYTE* bytes, size_t size) {
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, size);
  if (mem == nullptr) return nullptr;
  // With size 0 the copy is skipped, so bytes may then be null.
  if (size > 0) {
    std::memcpy(GlobalLock(mem), bytes, size);
    GlobalUnlock(mem);
  }
  return mem;
}

HGLOBAL win::MakeGlobalText(const std::wstring& text) {
  // One more character for the closing null: "ab" takes 12 bytes where wchar_t has 4.
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (mem == nullptr) return nullptr;
  std::memcpy(GlobalLock(mem), text.c_str(), bytes);
  GlobalUnlock(mem);
  return mem;
}

// The text ends at the first null, or at the end of the block if there is none. Bytes that don't
// fill a whole wchar_t are dropped.
std::wstring win::GlobalText(HGLOBAL mem) {
  const std::vector<BYTE> bytes = GlobalBytes(mem);
  const size_t units = bytes.size() / sizeof(wchar_t);
  std::wstring text(units, L'\0');
  if (units > 0) std::memcpy(text.data(), bytes.data(), units * sizeof(wchar_t));
  const size_t end = text.find(L'\0');
  if (end != std::wstring::npos) text.resize(end);
  return text;
}

// ---- CF_HDROP ---------------------------------------------------------------------------------

namespace {

// Little-endian whatever the host's order: the bytes 14 00 00 00 give 20. PutDword is the inverse.
DWORD ReadDword(const BYTE* p) { return DWORD{p[0]} | DWORD{p[1]} << 8 | DWORD{p[2]} << 16 | DWORD{p[3]} << 24; }
void PutDword(std::vector<BYTE>& out, DWORD v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

struct DropList {
  DROPFILES head{};
  std::vector<std::wstring> names;
};

// Splits a null-separated list of `unit`-byte characters that must end with an empty
// name inside [begin, end). decode turns one name's bytes into text.
template <class Decode>
std::optional<std::vector<std::wstring>> SplitNames(const BYTE* begin, const BYTE* end, size_t unit, Decode decode) {
  std::vector<std::wstring> names;
  const BYTE* p = begin;
  // With unit 1, the bytes of "a", 0, "bc", 0, 0 give the names "a" and "bc"; the last 0 is an
  // empty name and ends the list.
  for (;;) {
    const BYTE* q = p;
    // A null is a whole unit of zero bytes. Testing single bytes would end a UTF-16 "a" (61 00) in
    // its middle.
    auto isNull = [&](const BYTE* c) { return std::all_of(c, c + unit, [](BYTE b) { return b == 0; }); };
    while (q + unit <= end && !isNull(q)) q += unit;
    if (q + unit > end) return std::nullopt;  // no terminator inside the block
    if (q == p) return names;                 // the empty name ends the list
    names.push_back(decode(p, static_cast<size_t>(q - p)));
    p = q + unit;
  }
}

// Reads a block in this process's layout (wide names are wchar_t).
std::optional<DropList> ParseLocal(const std::vector<BYTE>& bytes) {
  if (bytes.size() < sizeof(DROPFILES)) return std::nullopt;
  DropList out;
  std::memcpy(&out.head, bytes.data(), sizeof(DROPFILES));
  // Names may start after a gap but not inside the header. An offset equal to the size passes
  // here, and SplitNames then fails for want of a terminator.
  if (out.head.pFiles < sizeof(DROPFILES) || out.head.pFiles > bytes.size()) return std::nullopt;
  const BYTE* begin = bytes.data() + out.head.pFiles;
  const BYTE* end = bytes.data() + bytes.size();
  std::optional<std::vector<std::wstring>> names;
  if (out.head.fWide) {
    names = SplitNames(begin, end, sizeof(wchar_t), [](const BYTE* p, size_t n) {
      std::wstring s(n / sizeof(wchar_t), L'\0');
      std::memcpy(s.data(), p, n);
      return s;
    });
  } else {
    names = SplitNames(begin, end, 1, [](const BYTE* p, size_t n) {
      return win::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(p), n));
    });
  }
  if (!names) return std::nullopt;
  out.names = std::move(*names);
  return out;
}

HGLOBAL BuildLocal(const std::vector<std::wstring>& paths, POINT pt, bool nonClient) {
  // Starts at 1 for the empty name that ends the list. For "/a" and "/bc" that makes 1 + 3 + 4 = 8
  // characters.
  size_t units = 1;
  for (const auto& p : paths) units += p.size() + 1;
  HGLOBAL mem = GlobalAlloc(GHND, sizeof(DROPFILES) + units * sizeof(wchar_t));
  if (mem == nullptr) return nullptr;
  auto* base = static_cast<BYTE*>(GlobalLock(mem));
  DROPFILES head{sizeof(DROPFILES), pt, nonClient ? TRUE : FALSE, TRUE};
  std::memcpy(base, &head, sizeof head);
  auto* out = reinterpret_cast<wchar_t*>(base + sizeof(DROPFILES));
  for (const auto& p : paths) {
    std::wmemcpy(out, p.data(), p.size());
    out += p.size() + 1;  // the block is zeroed: the null is already there
  }
  GlobalUnlock(mem);
  return mem;
}

}  // namespace

// An empty path is refused too, since readers take an empty name as the end of the list and would
// lose those after it. An empty list is accepted.
HGLOBAL win::MakeDropFiles(const std::vector<std::wstring>& paths, POINT pt, bool nonClient) {
  for (const auto& p : paths) {
    // A name with a null inside would split into two on the receiving side.
    if (p.empty() || p.find(L'\0') != std::wstring::npos) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  return BuildLocal(paths, pt, nonClient);
}

// No value means the block is malformed; an empty vector means a valid block without names.
std::optional<std::vector<std::wstring>> win::DropFilePaths(HGLOBAL drop) {
  auto list = ParseLocal(GlobalBytes(drop));
  if (!list) return std::nullopt;
  return list->names;
}

// Writes the layout that DecodeDropFiles reads: little-endian fields and UTF-16 names, independent
// of this process's wchar_t.
std::optional<std::vector<BYTE>> win::EncodeDropFiles(HGLOBAL drop) {
  auto list = ParseLocal(GlobalBytes(drop));
  if (!list) return std::nullopt;
  std::vector<BYTE> out;
  // The names start right after the five fields written here, 20 bytes in all, so
  // sizeof(DROPFILES) has to be 20 as well.
  PutDword(out, sizeof(DROPFILES));
  PutDword(out, static_cast<DWORD>(list->head.pt.x));
  PutDword(out, static_cast<DWORD>(list->head.pt.y));
  PutDword(out, list->head.fNC ? 1 : 0);
  PutDword(out, 1);
  for (const auto& name : list->names) {
    const std::string u16 = WideToUtf16Le(name);
    out.insert(out.end(), u16.begin(), u16.end());
    out.push_back(0);
    out.push_back(0);
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

// Checks the header size before reading the fields at offsets 0 to 16. Malformed input gives null
// without setting an error; otherwise the caller owns the new block, rebuilt in the local layout.
HGLOBAL win::DecodeDropFiles(const BYTE* bytes, size_t size) {
  if (bytes == nullptr || size < sizeof(DROPFILES)) return nullptr;
  const DWORD pFiles = ReadDword(bytes);
  if (pFiles < sizeof(DROPFILES) || pFiles > size) return nullptr;
  const POINT pt{static_cast<LONG>(ReadDword(bytes + 4)), static_cast<LONG>(ReadDword(bytes + 8))};
  const bool nonClient = ReadDword(bytes + 12) != 0;
  const bool wide = ReadDword(bytes + 16) != 0;
  std::optional<std::vector<std::wstring>> names;
  if (wide) {
    names = SplitNames(bytes + pFiles, bytes + size, 2, [](const BYTE* p, size_t n) {
      return Utf16LeToWide(std::string_view(reinterpret_cast<const char*>(p), n));
    });
  } else {
    names = SplitNames(bytes + pFiles, bytes + size, 1, [](const BYTE* p, size_t n) {
      return Utf8ToWide(std::string_view(reinterpret_cast<const char*>(p), n));
    });
  }
  if (!names) return nullptr;
  return BuildLocal(*names, pt, nonClient);
}

// Lengths don't count the null. For "/abc" a null file returns 4, so the buffer needs 5; with
// capacity 3 the result is "/a" and 2.
UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR file, UINT capacity) {
  auto names = win::DropFilePaths(drop);
  if (!names) return 0;
  if (index == 0xFFFFFFFFu) return static_cast<UINT>(names->size());
  if (index >= names->size()) return 0;
  const std::wstring& n = (*names)[index];
  if (file == nullptr) return static_cast<UINT>(n.size());
  // Without this check capacity - 1 would wrap around and the copy would overrun the buffer.
  if (capacity == 0) return 0;
  const UINT len = std::min<UINT>(static_cast<UINT>(n.size()), capacity - 1);
  std::wmemcpy(file, n.data(), len);
  file[len] = 0;
  return len;
}

// The point is filled in for drops outside the client area too, although the result is then FALSE.
BOOL DragQueryPoint(HDROP drop, POINT* pt) {
  auto list = ParseLocal(win::GlobalBytes(drop));
  if (!list || pt == nullptr) return FALSE;
  *pt = list->head.pt;
  return list->head.fNC ? FALSE : TRUE;  // TRUE when the drop landed in the client area
}

void DragFinish(HDROP drop) { GlobalFree(drop); }
