// Registry hives kept as text files under <ConfigRoot>/registry. Each process caches the
// parsed tree of a hive and re-reads it when the file's identity changes; every write takes
// the hive's lock, re-reads, applies the change and replaces the file.
//
// Hive file (UTF-8, '\n' line ends):
//   suite-registry-hive 1
//   key <last write, 100-ns units since 1601> "<path below the root, '\' separated>"
//   value "<name>" sz "<text>"          (also: expand "<text>", multi "<a>" "<b>" ...,
//   value "<name>" dword 0000002a        dword/qword as fixed-width hexadecimal,
//   value "<name>" binary 01ff           binary as hexadecimal ("-" when empty),
//   value "<name>" raw <type> <hex>      any other type or size)
//   end
// Quoted text escapes control characters, '"' and '%' as %XX (bytes of the UTF-8 form).
#include "win/registry.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "config_file.h"
#include "win/error.h"
#include "win/folders.h"
#include "win/text.h"
#include "win/time.h"

namespace {

using Bytes = std::vector<BYTE>;
using win::cfg::FoldCase;

// Names within a key are unique without regard to case: RegSetValueExW looks a name up before
// adding it and Parse refuses a second one. The empty name is the key's default value, which
// callers reach with a null name.
struct Value {
  std::wstring name;
  DWORD type = REG_NONE;
  Bytes data;  // as RegQueryValueExW hands it out
};

// The values vector keeps insertion order, which is the index order of RegEnumValueW. The subkeys
// map is sorted by folded name, which gives the order of RegEnumKeyExW and of the hive file. The
// name field keeps the case used when the key was made, so the map key alone is not fit for
// display.
struct Key {
  std::wstring name;
  ULONGLONG lastWrite = 0;
  std::vector<Value> values;
  std::map<std::wstring, std::unique_ptr<Key>> subkeys;  // by folded name

  // Returns a pointer into the vector, so a push_back or erase on values makes it invalid.
  Value* FindValue(std::wstring_view n) {
    std::wstring f = FoldCase(n);
    for (auto& v : values)
      if (FoldCase(v.name) == f) return &v;
    return nullptr;
  }
  Key* FindSub(std::wstring_view n) {
    auto it = subkeys.find(FoldCase(n));
    return it == subkeys.end() ? nullptr : it->second.get();
  }
};

// Ok also covers a hive whose file does not exist; that is an empty tree. Damaged means the file
// was read but Parse refused it: the tree is empty, lookups report corruption, and the next
// successful change sets the file aside. Unreadable means reading failed; reads and writes then
// return the error kept in readError.
enum class State { Ok, Damaged, Unreadable };

// The root is replaced whenever Refresh parses the file again, so a Key pointer must not be kept
// after g_mutex is released.
struct Hive {
  std::string path;
  std::string lockPath;
  // Setting this back to false discards the cached tree: the next Refresh then reads the file
  // whatever its stamp says.
  bool loaded = false;
  win::cfg::FileStamp stamp;
  State state = State::Ok;
  int readError = 0;
  std::string text;  // the file as last read or written
  std::unique_ptr<Key> root = std::make_unique<Key>();
};

std::mutex g_mutex;  // guards the hive cache and the handle table
// References to map elements survive later insertions, which is why Target can hold a plain
// pointer to a Hive.
std::map<std::string, Hive> g_hives;

using Path = std::vector<std::wstring>;

// A handle stores the path and no Key pointer, because the tree may be rebuilt between two calls.
// Each call walks the path again, so a deleted key is noticed, and a handle works again once a key
// of that path has been recreated.
struct KeyHandle {
  std::string hive;
  Path path;
  REGSAM sam;
};
// Holds the handles now open. A caller's HKEY is looked up here by pointer value before anything
// behind it is read.
std::set<KeyHandle*> g_handles;

ULONGLONG Now() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return win::FileTimeToU64(ft);
}

// ---- data forms ----

Bytes TextBytes(const std::wstring& units) {
  Bytes b(units.size() * sizeof(wchar_t));
  if (!units.empty()) std::memcpy(b.data(), units.data(), b.size());
  return b;
}

std::wstring Units(const Bytes& b) {
  // The division drops trailing bytes that do not fill a whole wchar_t, so data of odd length set
  // by a caller cannot cause a read past the end.
  std::wstring s(b.size() / sizeof(wchar_t), L'\0');
  if (!s.empty()) std::memcpy(s.data(), b.data(), s.size() * sizeof(wchar_t));
  return s;
}

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// The units "a\0b\0\0" give "a" (start 0, end 1) and "b" (start 2, end 3); at start 4 the null is
// found at once and the loop ends. A last item without a terminator runs to the end of the data.
std::vector<std::wstring> SplitMulti(const std::wstring& units) {
  std::vector<std::wstring> items;
  std::size_t start = 0;
  while (start < units.size()) {
    std::size_t end = units.find(L'\0', start);
    if (end == std::wstring::npos) end = units.size();
    if (end == start) break;  // the empty string ends the list
    items.push_back(units.substr(start, end - start));
    start = end + 1;
  }
  return items;
}

// Inverse of SplitMulti for non-empty items. An empty list becomes a single null.
Bytes MultiBytes(const std::vector<std::wstring>& items) {
  std::wstring units;
  for (const auto& s : items) units += s + L'\0';
  units += L'\0';
  return TextBytes(units);
}

// Stored form of string data: one terminator for REG_SZ/REG_EXPAND_SZ, the list form for
// REG_MULTI_SZ, whatever the caller passed (with or without terminators).
Bytes Normalize(DWORD type, const BYTE* data, DWORD size) {
  // A null data pointer is fine here with size 0, which RegSetValueExW ensures.
  Bytes raw(data, data + size);
  if (!IsStringType(type)) return raw;
  std::wstring units = Units(raw);
  if (type == REG_MULTI_SZ) return MultiBytes(SplitMulti(units));
  // Text is cut at its first null and then gets exactly one, so "ab", "ab\0" and "ab\0cd" are
  // stored alike. RegSetValueExW relies on this when it compares new data with old.
  std::size_t nul = units.find(L'\0');
  if (nul != std::wstring::npos) units.resize(nul);
  return TextBytes(units + L'\0');
}

std::wstring StringOf(const Bytes& b) {
  std::wstring s = Units(b);
  std::size_t nul = s.find(L'\0');
  if (nul != std::wstring::npos) s.resize(nul);
  return s;
}

// ---- hive text ----

std::string Quote(const std::wstring& text) {
  // Works on UTF-8 bytes: 50% becomes "50%25", while bytes from 0x80 up pass unchanged. Escaping
  // the line feed keeps a record on one line, and escaping the quote lets Tokenize find the end of
  // the text.
  std::string utf8 = win::WideToUtf8(text);
  std::string out = "\"";
  // Room for '%', two digits and the terminating null.
  char esc[4];
  for (unsigned char c : utf8) {
    if (c < 0x20 || c == '"' || c == '%' || c == 0x7F) {
      std::snprintf(esc, sizeof(esc), "%%%02X", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string Hex(const Bytes& b) {
  // Empty data needs a visible mark, since Tokenize would see no word at all and the argument
  // count in Parse would be wrong.
  if (b.empty()) return "-";
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (BYTE x : b) {
    out += digits[x >> 4];
    out += digits[x & 15];
  }
  return out;
}

std::string FixedHex(const Bytes& b) {  // little-endian number, most significant digit first
  // The bytes 2A 00 00 00 are reversed to 00 00 00 2A and written as 0000002a. ParseFixedHex turns
  // them round again.
  Bytes rev(b.rbegin(), b.rend());
  return Hex(rev);
}

void WriteKey(const Key& key, const std::wstring& path, bool isRoot, std::string& out) {
  // The root gets a key line just when it has values, with "" as its path; Parse needs a current
  // key before the first value line.
  if (!isRoot || !key.values.empty()) {
    out += "key " + std::to_string(key.lastWrite) + " " + Quote(path) + "\n";
    for (const auto& v : key.values) {
      out += "value " + Quote(v.name) + " ";
      if (v.type == REG_SZ || v.type == REG_EXPAND_SZ) {
        out += (v.type == REG_SZ ? "sz " : "expand ") + Quote(StringOf(v.data));
      } else if (v.type == REG_MULTI_SZ) {
        out += "multi";
        // Appended in two steps: " " + Quote(s) trips GCC 12's -Wrestrict false alarm.
        for (const auto& s : SplitMulti(Units(v.data))) {
          out += ' ';
          out += Quote(s);
        }
      } else if (v.type == REG_DWORD && v.data.size() == 4) {
        // The size test above matters: a REG_DWORD of three bytes 01 02 03 falls through to the
        // raw form as "raw 4 010203", so its odd length survives the round trip.
        out += "dword " + FixedHex(v.data);
      } else if (v.type == REG_QWORD && v.data.size() == 8) {
        out += "qword " + FixedHex(v.data);
      } else if (v.type == REG_BINARY) {
        out += "binary " + Hex(v.data);
      } else {
        out += "raw " + std::to_string(v.type) + " " + Hex(v.data);
      }
      out += "\n";
    }
  }
  // Parents are written before their children. The map order makes the text depend on the tree's
  // content and not on the order in which subkeys were added.
  for (const auto& [folded, sub] : key.subkeys)
    WriteKey(*sub, isRoot ? sub->name : path + L"\\" + sub->name, false, out);
}

// The closing "end" line lets Parse tell a complete file from one that was cut off at a line
// boundary.
std::string Serialize(const Key& root) {
  std::string out = "suite-registry-hive 1\n";
  WriteKey(root, L"", true, out);
  return out + "end\n";
}

// On failure out may hold the bytes decoded so far, so callers must not use it then. Both digit
// cases are accepted, although Hex writes lower case.
bool ParseHex(const std::string& s, Bytes& out) {
  out.clear();
  if (s == "-") return true;
  if (s.size() % 2) return false;
  for (std::size_t i = 0; i < s.size(); i += 2) {
    int v = 0;
    for (int k = 0; k < 2; ++k) {
      char c = s[i + k];
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) return false;
      v = v * 16 + d;
    }
    out.push_back(static_cast<BYTE>(v));
  }
  return true;
}

// Splits a line into bare words and quoted strings (unescaped, UTF-8 checked).
bool Tokenize(const std::string& line, std::vector<std::string>& words, std::vector<bool>& quoted) {
  // The two vectors run in parallel: quoted[i] tells how words[i] was written, so Parse can tell a
  // keyword from text that looks like one. They are appended to and not cleared, so the caller
  // passes empty ones.
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    if (line[i] != '"') {
      std::size_t end = line.find(' ', i);
      if (end == std::string::npos) end = line.size();
      words.push_back(line.substr(i, end - i));
      quoted.push_back(false);
      i = end;
      continue;
    }
    std::string text;
    ++i;
    for (;; ++i) {
      if (i >= line.size()) return false;
      char c = line[i];
      if (c == '"') break;
      if (c == '%') {
        // Both digits must lie within the line: with '%' at index i the last one is at i + 2.
        if (i + 2 >= line.size()) return false;
        Bytes byte;
        if (!ParseHex(line.substr(i + 1, 2), byte)) return false;
        text += static_cast<char>(byte[0]);
        // Skips the two digits; the loop's own increment then steps over the '%' position.
        i += 2;
      } else {
        text += c;
      }
    }
    ++i;
    // The converted text is thrown away; the call just checks the bytes. The check comes after
    // unescaping because %XX can produce any byte, and Parse later converts the words with no
    // error path.
    std::wstring check;
    if (!win::Utf8ToWideStrict(text, check)) return false;
    words.push_back(text);
    quoted.push_back(true);
  }
  return true;
}

bool ParseFixedHex(const std::string& s, std::size_t width, Bytes& out) {
  // The width counts bytes, so a dword needs 8 digits and a qword 16. The length test also refuses
  // "-", which ParseHex alone would take as empty data.
  if (s.size() != 2 * width || !ParseHex(s, out)) return false;
  Bytes le(out.rbegin(), out.rend());
  out = le;
  return true;
}

Key* Descend(Key& root, const Path& path, bool create, ULONGLONG now, bool* created = nullptr);

// Empty parts are dropped, so "a\\\\b\\" (doubled and trailing separators) gives the same path as
// "a\\b".
Path SplitPath(const std::wstring& p) {
  Path parts;
  std::size_t start = 0;
  while (start <= p.size()) {
    std::size_t end = p.find(L'\\', start);
    if (end == std::wstring::npos) end = p.size();
    if (end > start) parts.push_back(p.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Strict on purpose of the State logic: one line that does not fit makes the whole file invalid.
// On failure root may be partly filled, and Refresh replaces it with an empty one.
bool Parse(const std::string& text, Key& root) {
  std::size_t pos = 0;
  std::vector<std::string> lines;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) return false;  // every line ends with '\n', the last one too
    lines.push_back(text.substr(pos, nl - pos));
    pos = nl + 1;
  }
  if (lines.size() < 2 || lines.front() != "suite-registry-hive 1" || lines.back() != "end") return false;
  Key* current = nullptr;
  // Starts after the header line and stops before the "end" line, both checked above.
  for (std::size_t n = 1; n + 1 < lines.size(); ++n) {
    std::vector<std::string> w;
    std::vector<bool> q;
    if (!Tokenize(lines[n], w, q) || w.empty() || q[0]) return false;
    if (w[0] == "key") {
      if (w.size() != 3 || q[1] || !q[2]) return false;
      char* end = nullptr;
      ULONGLONG stamp = std::strtoull(w[1].c_str(), &end, 10);
      // A character left at end means the number was followed by something that is not a digit.
      if (w[1].empty() || *end) return false;
      current = Descend(root, SplitPath(win::Utf8ToWide(w[2])), true, 0);
      current->lastWrite = stamp;
      continue;
    }
    // A value belongs to the latest key line, so one that comes before any key is refused. The
    // name must be quoted and the kind bare.
    if (w[0] != "value" || !current || w.size() < 3 || !q[1] || q[2]) return false;
    Value v;
    v.name = win::Utf8ToWide(w[1]);
    const std::string& kind = w[2];
    std::size_t args = w.size() - 3;
    if (kind == "sz" || kind == "expand") {
      if (args != 1 || !q[3]) return false;
      v.type = kind == "sz" ? REG_SZ : REG_EXPAND_SZ;
      // The file holds the text without its terminator; it is put back here so that the data
      // equals what Normalize would have stored.
      v.data = TextBytes(win::Utf8ToWide(w[3]) + L'\0');
    } else if (kind == "multi") {
      std::vector<std::wstring> items;
      for (std::size_t i = 3; i < w.size(); ++i) {
        // An empty item would read as the end of the list in SplitMulti and hide the items after
        // it.
        if (!q[i] || w[i].empty()) return false;
        items.push_back(win::Utf8ToWide(w[i]));
      }
      v.type = REG_MULTI_SZ;
      v.data = MultiBytes(items);
    } else if (kind == "dword" || kind == "qword") {
      v.type = kind == "dword" ? REG_DWORD : REG_QWORD;
      if (args != 1 || q[3] || !ParseFixedHex(w[3], kind == "dword" ? 4 : 8, v.data)) return false;
    } else if (kind == "binary") {
      v.type = REG_BINARY;
      if (args != 1 || q[3] || !ParseHex(w[3], v.data)) return false;
    } else if (kind == "raw") {
      char* end = nullptr;
      if (args != 2 || q[3] || q[4]) return false;
      unsigned long type = std::strtoul(w[3].c_str(), &end, 10);
      if (w[3].empty() || *end || type > 0xFFFFFFFFul || !ParseHex(w[4], v.data)) return false;
      v.type = static_cast<DWORD>(type);
    } else {
      return false;
    }
    // Two names that differ just in case count as duplicates and make the file damaged.
    if (current->FindValue(v.name)) return false;
    current->values.push_back(std::move(v));
  }
  return true;
}

// ---- tree access ----

Key* Descend(Key& root, const Path& path, bool create, ULONGLONG now, bool* created) {
  // An empty path returns the root itself. Without create the tree is left untouched and a missing
  // part gives null. With create, missing parts are added along the way and *created tells whether
  // there was at least one.
  Key* k = &root;
  if (created) *created = false;
  for (const auto& part : path) {
    Key* next = k->FindSub(part);
    if (!next) {
      if (!create) return nullptr;
      auto fresh = std::make_unique<Key>();
      fresh->name = part;
      fresh->lastWrite = now;
      // The raw pointer is taken before the move into the map, which leaves fresh empty. The Key
      // object itself does not move.
      next = fresh.get();
      k->subkeys[FoldCase(part)] = std::move(fresh);
      k->lastWrite = now;
      if (created) *created = true;
    }
    k = next;
  }
  return k;
}

// ---- hives ----

const char* RootName(HKEY root) {
  // The predefined roots are fixed numbers and not pointers to a KeyHandle. A null result tells
  // the caller to treat the key as an opened handle.
  switch (reinterpret_cast<ULONG_PTR>(root)) {
    case 0x80000000u: return "HKCR";
    case 0x80000001u: return "HKCU";
    case 0x80000002u: return "HKLM";
    case 0x80000003u: return "HKU";
    default: return nullptr;
  }
}

std::string RegistryFolder() {
  // On later calls the folder already exists and mkdir simply fails, which is why its result is
  // not looked at.
  std::string dir = win::WideToUtf8(win::ConfigRoot()) + "/registry";
  ::mkdir(dir.c_str(), 0700);
  return dir;
}

// The caller must hold g_mutex. The lookup creates an entry for a new path; an empty h.path marks
// it as not yet set up.
Hive& HiveAt(const std::string& path) {
  Hive& h = g_hives[path];
  if (h.path.empty()) {
    h.path = path;
    // The 5 is the length of ".hive", so each path passed in must end that way.
    h.lockPath = path.substr(0, path.size() - 5) + ".lock";  // "X.hive" -> "X.lock"
  }
  return h;
}

// A file changed twice within the file system's timestamp granularity can look unchanged to
// stat (same size, a reused inode), so a recently modified hive is compared by content.
bool RecentlyModified(const win::cfg::FileStamp& stamp) {
  // With the 3 s limit, a file changed 2 s ago is read again even if its stamp matches, and one
  // changed 10 s ago is trusted by stamp. A time in the future gives a negative difference and
  // counts as recent.
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  long long nowNs = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
  return stamp.exists && nowNs - stamp.mtimeNs < 3000000000LL;
}

// Brings the cached tree up to date; the caller must hold g_mutex. The stamp is taken before the
// read: if the file is replaced in between, the cache holds new text with an old stamp, and the
// next call reads again instead of missing the change.
void Refresh(Hive& h) {
  win::cfg::FileStamp stamp = win::cfg::StampOf(h.path);
  if (h.loaded && stamp == h.stamp && !RecentlyModified(stamp)) return;
  std::string text;
  int err = win::cfg::ReadWholeFile(h.path, text);
  // Same content as before, so the parsed tree is kept and just the stamp moves on. A hive that is
  // not Ok is parsed again.
  if (h.loaded && err == 0 && h.state == State::Ok && stamp.exists && text == h.text) {
    h.stamp = stamp;
    return;
  }
  // From here the cache is rebuilt from nothing, and pointers into the old tree become invalid.
  h.loaded = true;
  h.stamp = stamp;
  h.text.clear();
  h.root = std::make_unique<Key>();
  h.state = State::Ok;
  h.readError = 0;
  // No file yet is an empty, valid hive; the first successful change creates it.
  if (err == ENOENT) return;
  if (err != 0) {
    h.state = State::Unreadable;
    h.readError = err;
    return;
  }
  h.text = text;
  if (!Parse(text, *h.root)) {
    // Parse may have added keys before it failed; an empty tree keeps a half-read hive from being
    // served.
    h.root = std::make_unique<Key>();
    h.state = State::Damaged;
  }
}

// Used where a key or value was not found: in a damaged hive the lookup proves nothing, so
// corruption is reported instead of absence.
LSTATUS Missing(const Hive& h) {
  return h.state == State::Damaged ? ERROR_REGISTRY_CORRUPT : ERROR_FILE_NOT_FOUND;
}

// Parses a caller's subkey text: null or empty means the key itself, a leading '\' is refused.
bool ParseSubKey(LPCWSTR subKey, Path& out) {
  out.clear();
  if (!subKey || !*subKey) return true;
  if (subKey[0] == L'\\') return false;
  out = SplitPath(subKey);
  return true;
}

// What a pair of HKEY and subkey text stands for: the hive and the full path from its root. The
// rights in sam are those of the HKEY passed in.
struct Target {
  Hive* hive = nullptr;
  Path path;
  REGSAM sam = KEY_ALL_ACCESS;
  bool predefined = false;
};

// The caller must hold g_mutex, and the result is valid while it does. The tree is not consulted,
// so success does not mean that the key exists.
LSTATUS Resolve(HKEY key, LPCWSTR subKey, Target& t) {
  if (const char* name = RootName(key)) {
    t.hive = &HiveAt(RegistryFolder() + "/" + name + ".hive");
    t.path.clear();
    t.sam = KEY_ALL_ACCESS;
    t.predefined = true;
  } else {
    auto* handle = static_cast<KeyHandle*>(key);
    // Looking up the pointer value first means that a closed or made-up handle is not
    // dereferenced.
    if (!key || !g_handles.count(handle)) return ERROR_INVALID_HANDLE;
    t.hive = &HiveAt(handle->hive);
    t.path = handle->path;
    t.sam = handle->sam;
    t.predefined = false;
  }
  Path extra;
  if (!ParseSubKey(subKey, extra)) return ERROR_BAD_PATHNAME;
  if (!extra.empty()) t.predefined = false;
  t.path.insert(t.path.end(), extra.begin(), extra.end());
  return ERROR_SUCCESS;
}

// Runs fn(key) on the current tree. A handle whose key is gone gives ERROR_KEY_DELETED.
template <typename Fn>
LSTATUS ReadKey(HKEY key, LPCWSTR subKey, REGSAM need, Fn fn) {
  // The mutex is held while fn runs and is not recursive, so fn must not call a Reg function or
  // WriteHive. The hive's file lock is not taken: writers replace the file, so a reader gets the
  // old or the new text.
  std::lock_guard<std::mutex> guard(g_mutex);
  Target t;
  LSTATUS rc = Resolve(key, subKey, t);
  if (rc != ERROR_SUCCESS) return rc;
  // The needed bits must be present together; a need of 0 passes with any handle, as in
  // SHGetValueW.
  if ((t.sam & need) != need) return ERROR_ACCESS_DENIED;
  Refresh(*t.hive);
  if (t.hive->state == State::Unreadable) return static_cast<LSTATUS>(ErrnoToWin32(t.hive->readError));
  Key* k = Descend(*t.hive->root, t.path, false, 0);
  // With a subkey the caller named something that is not there; without one, the key behind the
  // handle itself has gone since it was opened.
  if (!k) return subKey && *subKey ? Missing(*t.hive) : ERROR_KEY_DELETED;
  return fn(*k, *t.hive);
}

// Keeps a damaged hive file as "<hive>.bad" (or ".bad.N" when that exists) before it is replaced.
void SetAsideDamaged(const Hive& h) {
  std::string bad = h.path + ".bad";
  struct stat st {};
  // Tries "X.hive.bad", then "X.hive.bad.1", "X.hive.bad.2" and so on until a name is free. With
  // lstat a dangling symbolic link counts as taken too.
  for (int n = 1; ::lstat(bad.c_str(), &st) == 0; ++n) bad = h.path + ".bad." + std::to_string(n);
  std::rename(h.path.c_str(), bad.c_str());
}

// ---- the Run keys and the desktop's autostart entries ----
// The values of the Run key of HKCU and of HKLM (both the user's own here) are programs to
// start at login: each is kept as a desktop entry "dealercloud-<hkcu|hklm>-<name>.desktop"
// in the autostart folder, written when the value is, removed when it goes.

// No static container: a module that carries this layer is unloaded with its statics.
constexpr const wchar_t* kRunKeyParts[] = {L"SOFTWARE", L"Microsoft", L"Windows", L"CurrentVersion", L"Run"};

Path RunKeyPath() { return Path(std::begin(kRunKeyParts), std::end(kRunKeyParts)); }

// Whether a change at `path` of the hive may change its Run key: the key itself, one
// below it or one above it (a whole branch deleted).
bool MayTouchRun(const Path& path) {
  // Comparing just the shared length covers both directions: {"Software"} matches on one part
  // because deleting it would take Run along, {"Software", "Other"} fails on the second, and an
  // empty path compares nothing and counts as a match.
  const size_t n = std::min(path.size(), std::size(kRunKeyParts));
  for (size_t i = 0; i < n; ++i)
    if (FoldCase(path[i]) != FoldCase(kRunKeyParts[i])) return false;
  return true;
}

// A copy of the Run values made while the locks are held, so that MirrorRunKey needs no access to
// the tree.
struct RunMirror {
  std::string prefix;                                       // "dealercloud-hkcu-"
  std::vector<std::pair<std::wstring, std::wstring>> values;  // name, command line
};

// The arguments of a Run value's command line (white space separates, double quotes group)
// as an Exec line holds them: each in double quotes with '"', '`', '$' and '\' escaped and
// '%' doubled. Kept here rather than shared with the process and link code: modules that
// carry this layer would otherwise carry those too.
std::wstring ExecLineOf(const std::wstring& command) {
  // The command "C:\a b" /x, with its first part quoted, gives the arguments C:\a b and /x, and
  // the result "C:\\a b" "/x".
  std::vector<std::wstring> args;
  std::wstring current;
  bool inQuotes = false, any = false;
  for (wchar_t c : command) {
    if (c == L'"') {
      inQuotes = !inQuotes;
      // Marks that an argument has begun, so an empty pair of quotes still yields an empty
      // argument, while a run of blanks yields none.
      any = true;
    } else if (!inQuotes && (c == L' ' || c == L'\t')) {
      if (any) args.push_back(current);
      current.clear();
      any = false;
    } else {
      current += c;
      any = true;
    }
  }
  if (any) args.push_back(current);
  // Without a program name there is nothing to start; MirrorRunKey skips a value whose line is
  // empty.
  if (args.empty() || args[0].empty()) return {};
  std::wstring exec;
  for (const std::wstring& a : args) {
    if (!exec.empty()) exec += L' ';
    exec += L'"';
    for (wchar_t c : a) {
      if (c == L'"' || c == L'\\' || c == L'`' || c == L'$') exec += L'\\';
      if (c == L'%') exec += L'%';
      exec += c;
    }
    exec += L'"';
  }
  return exec;
}

std::string AutostartFileName(const std::wstring& name) {
  // Replaces characters that are not plain file name characters, '/' among them, so the result
  // stays one path component: "My App" becomes "My_App".
  std::string out;
  for (char c : win::WideToUtf8(name))
    out += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-') ? c : '_';
  return out;
}

// Makes the folder match the snapshot in two passes: write the entries that are wanted, then
// remove those with the same prefix that are not. With an empty snapshot the second pass removes
// the entries of that hive.
void MirrorRunKey(const RunMirror& m) {
  const std::string folder = win::WideToUtf8(win::AutostartFolder());
  std::set<std::string> wanted;
  for (const auto& [name, command] : m.values) {
    const std::wstring exec = ExecLineOf(command);
    // The desktop entry format is line based, so a line break in the name or command would end the
    // line early. A skipped value is not added to wanted, and an entry left from its earlier
    // content is removed below.
    if (exec.empty() || name.find_first_of(L"\r\n") != std::wstring::npos || command.find_first_of(L"\r\n") != std::wstring::npos)
      continue;
    const std::string text = "[Desktop Entry]\nType=Application\nName=" + win::WideToUtf8(name.empty() ? L"program" : name) +
                             "\nExec=" + win::WideToUtf8(exec) + "\nX-GNOME-Autostart-enabled=true\n";
    const std::string file = folder + "/" + m.prefix + AutostartFileName(name) + ".desktop";
    // Must come before the check for unchanged text, otherwise an entry that is already up to date
    // would be removed by the second pass.
    wanted.insert(file);
    std::string now;
    if (win::cfg::ReadWholeFile(file, now) == 0 && now == text) continue;
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    win::cfg::WriteFileAtomic(file, text, 0600);
  }
  std::error_code ec;
  // If the folder does not exist, the error_code form yields an end iterator and the loop does
  // nothing instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    // The prefix test spares entries of other programs and of the other hive's Run key. The last
    // test compares path strings, so the paths in wanted must be built the way the iterator builds
    // them: folder, slash, file name.
    if (name.rfind(m.prefix, 0) != 0 || !name.ends_with(".desktop") || wanted.count(entry.path().string())) continue;
    std::filesystem::remove(entry.path(), ec);
  }
}

// Runs fn(hive root, target, now) under the hive's lock on a fresh view of the file and
// writes the hive back when fn succeeds and changed something (fn returns ERROR_SUCCESS
// and sets *changed). A change that may reach a Run key is then carried to the desktop's
// autostart entries.
template <typename Fn>
LSTATUS WriteHiveLocked(HKEY key, LPCWSTR subKey, Fn fn, std::optional<RunMirror>& mirror) {
  // The order matters: g_mutex guards this process's cache, the file lock keeps other processes'
  // writers out, and Refresh comes after both. A read made before the file lock could miss another
  // process's change, and writing the tree back would then undo it.
  std::lock_guard<std::mutex> guard(g_mutex);
  Target t;
  LSTATUS rc = Resolve(key, subKey, t);
  if (rc != ERROR_SUCCESS) return rc;
  Hive& h = *t.hive;
  win::cfg::FileLock lock(h.lockPath);
  Refresh(h);
  if (h.state == State::Unreadable) return static_cast<LSTATUS>(ErrnoToWin32(h.readError));
  bool changed = false;
  rc = fn(*h.root, t, Now(), changed);
  if (rc != ERROR_SUCCESS || !changed) {
    // The tree in memory no longer matches the file, so the next call has to read it again.
    if (changed) h.loaded = false;  // drop a half-made change
    return rc;
  }
  // Must run before the write, which would replace the damaged file. The tree was empty when fn
  // ran, so the new file holds just what fn added.
  if (h.state == State::Damaged) SetAsideDamaged(h);
  std::string text = Serialize(*h.root);
  int err = win::cfg::WriteFileAtomic(h.path, text, 0600);
  if (err != 0) {
    // The change is in the cached tree but not on disk; dropping the cache keeps later reads from
    // showing a value that was not saved.
    h.loaded = false;
    return static_cast<LSTATUS>(ErrnoToWin32(err));
  }
  // Text and stamp are updated while the lock is still held, so the next Refresh recognises this
  // process's own write and does not parse it again.
  h.text = std::move(text);
  h.state = State::Ok;
  h.stamp = win::cfg::StampOf(h.path);
  const bool user = h.path.ends_with("/HKCU.hive"), machine = h.path.ends_with("/HKLM.hive");
  if ((user || machine) && MayTouchRun(t.path)) {
    // Set even if the Run key is gone: the empty snapshot is what makes MirrorRunKey remove the
    // entries that remain.
    mirror.emplace();
    mirror->prefix = user ? "dealercloud-hkcu-" : "dealercloud-hklm-";
    if (Key* run = Descend(*h.root, RunKeyPath(), false, 0))
      for (const Value& v : run->values)
        if (v.type == REG_SZ || v.type == REG_EXPAND_SZ) {
          std::wstring command = Units(v.data);
          if (const size_t end = command.find(L'\0'); end != std::wstring::npos) command.resize(end);
          mirror->values.emplace_back(v.name, command);
        }
  }
  return ERROR_SUCCESS;
}

template <typename Fn>
LSTATUS WriteHive(HKEY key, LPCWSTR subKey, Fn fn) {
  // By the time MirrorRunKey works on the desktop folder, both locks have been released. The
  // mirror is filled after a successful write, so a failed or empty change leaves the autostart
  // entries alone.
  std::optional<RunMirror> mirror;
  const LSTATUS rc = WriteHiveLocked(key, subKey, fn, mirror);
  if (mirror) MirrorRunKey(*mirror);
  return rc;
}

HKEY NewHandle(const std::string& hive, const Path& path, REGSAM sam) {
  // The two WOW64 bits choose a registry view on Windows; here there is one tree, so they are
  // dropped. The caller must hold g_mutex, and the handle lives until RegCloseKey deletes it.
  auto* handle = new KeyHandle{hive, path, sam & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY)};
  g_handles.insert(handle);
  return handle;
}

LSTATUS CopyData(const Bytes& data, LPBYTE out, LPDWORD size) {
  DWORD need = static_cast<DWORD>(data.size());
  // Without a size pointer the call can just confirm that the value exists. With size but no
  // buffer it reports the length needed.
  if (!size) return out ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  if (!out) {
    *size = need;
    return ERROR_SUCCESS;
  }
  // For 8 bytes of data and a buffer of 4, *size becomes 8 and nothing is copied, so the caller
  // can allocate and call again.
  if (*size < need) {
    *size = need;
    return ERROR_MORE_DATA;
  }
  if (need) std::memcpy(out, data.data(), need);
  *size = need;
  return ERROR_SUCCESS;
}

// On entry *len counts characters with room for the null, on success it excludes the null: "Run"
// needs 4 and returns 3. When the buffer is too small, *len is left as it was.
LSTATUS CopyName(const std::wstring& name, LPWSTR out, LPDWORD len) {
  if (!out || !len) return ERROR_INVALID_PARAMETER;
  if (name.size() + 1 > *len) return ERROR_MORE_DATA;
  std::wmemcpy(out, name.c_str(), name.size() + 1);
  *len = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

void EraseValue(Key& k, std::wstring_view name) {
  std::wstring f = FoldCase(name);
  for (auto it = k.values.begin(); it != k.values.end(); ++it) {
    if (FoldCase(it->name) == f) {
      // The erase invalidates the iterator, so the loop must end here; names are unique, so there
      // is no second match.
      k.values.erase(it);
      return;
    }
  }
}

// Deletes path (not the root) from the tree; withChildren allows a key that has subkeys.
LSTATUS EraseKey(Key& root, const Path& path, bool withChildren, ULONGLONG now, bool& changed) {
  // The root has no parent to be removed from, and the end() - 1 below needs at least one part.
  if (path.empty()) return ERROR_ACCESS_DENIED;
  Path parentPath(path.begin(), path.end() - 1);
  Key* parent = Descend(root, parentPath, false, 0);
  Key* k = parent ? parent->FindSub(path.back()) : nullptr;
  if (!k) return ERROR_FILE_NOT_FOUND;
  if (!withChildren && !k->subkeys.empty()) return ERROR_ACCESS_DENIED;
  parent->subkeys.erase(FoldCase(path.back()));
  parent->lastWrite = now;
  changed = true;
  return ERROR_SUCCESS;
}

std::wstring ExpandEnvironment(const std::wstring& s) {
  std::wstring out;
  std::size_t i = 0;
  while (i < s.size()) {
    // With HOME set to /u, "100% %HOME%" first pairs the '%' at 3 with the one at 5; the name
    // between them is a blank and unknown, so "% " is copied and the scan goes on at 5, where
    // %HOME% is found. The result is "100% /u".
    std::size_t open = s.find(L'%', i);
    std::size_t close = open == std::wstring::npos ? open : s.find(L'%', open + 1);
    if (close == std::wstring::npos) {
      out += s.substr(i);
      break;
    }
    out += s.substr(i, open - i);
    std::wstring name = s.substr(open + 1, close - open - 1);
    const char* v = name.empty() ? nullptr : std::getenv(win::WideToUtf8(name).c_str());
    if (v) {
      out += win::Utf8ToWide(v);
      i = close + 1;
    } else {
      out += s.substr(open, close - open);  // unknown names stay; the closing '%' may open the next
      i = close;
    }
  }
  return out;
}

}  // namespace

LSTATUS RegOpenKeyExW(HKEY root, LPCWSTR subKey, DWORD, REGSAM sam, PHKEY out) {
  // The out handle is nulled before anything can fail, so a caller does not keep an old value
  // after an error.
  if (!out) return ERROR_INVALID_PARAMETER;
  *out = nullptr;
  std::lock_guard<std::mutex> guard(g_mutex);
  Target t;
  LSTATUS rc = Resolve(root, subKey, t);
  if (rc != ERROR_SUCCESS) return rc;
  Refresh(*t.hive);
  if (t.hive->state == State::Unreadable) return static_cast<LSTATUS>(ErrnoToWin32(t.hive->readError));
  // The key must exist now, although the handle stores just its path. The rights asked for are
  // recorded in the handle and tested by later calls that use it.
  if (!Descend(*t.hive->root, t.path, false, 0)) return Missing(*t.hive);
  *out = NewHandle(t.hive->path, t.path, sam);
  return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyExW(HKEY root, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM sam, void*, PHKEY out,
                        LPDWORD disposition) {
  if (!out) return ERROR_INVALID_PARAMETER;
  *out = nullptr;
  // Copied out of the callback, because Target and the locks are gone when WriteHive returns.
  Path path;
  std::string hive;
  bool created = false;
  LSTATUS rc = WriteHive(root, subKey, [&](Key& tree, const Target& t, ULONGLONG now, bool& changed) {
    path = t.path;
    hive = t.hive->path;
    // An existing key is opened without asking for KEY_CREATE_SUB_KEY, and since changed stays
    // false the hive file is not rewritten.
    if (Descend(tree, t.path, false, 0)) return static_cast<LSTATUS>(ERROR_SUCCESS);
    if ((t.sam & KEY_CREATE_SUB_KEY) == 0) return static_cast<LSTATUS>(ERROR_ACCESS_DENIED);
    Descend(tree, t.path, true, now, &created);
    changed = created;
    return static_cast<LSTATUS>(ERROR_SUCCESS);
  });
  if (rc != ERROR_SUCCESS) return rc;
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  // WriteHive has released the mutex, so it is taken again for the handle table. If another thread
  // deletes the key in between, the new handle reports ERROR_KEY_DELETED on use.
  std::lock_guard<std::mutex> guard(g_mutex);
  *out = NewHandle(hive, path, sam);
  return ERROR_SUCCESS;
}

LSTATUS RegOpenKeyW(HKEY root, LPCWSTR subKey, PHKEY out) {
  return RegOpenKeyExW(root, subKey, 0, KEY_ALL_ACCESS, out);
}

LSTATUS RegCreateKeyW(HKEY root, LPCWSTR subKey, PHKEY out) {
  return RegCreateKeyExW(root, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, out, nullptr);
}

LSTATUS RegCloseKey(HKEY key) {
  // Predefined roots are not in g_handles, and closing one has no effect.
  if (RootName(key)) return ERROR_SUCCESS;
  std::lock_guard<std::mutex> guard(g_mutex);
  auto* handle = static_cast<KeyHandle*>(key);
  if (!g_handles.erase(handle)) return ERROR_INVALID_HANDLE;
  delete handle;
  return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
  if (data && !size) return ERROR_INVALID_PARAMETER;
  return ReadKey(key, nullptr, KEY_QUERY_VALUE, [&](Key& k, Hive& h) -> LSTATUS {
    Value* v = k.FindValue(name ? name : L"");
    if (!v) return Missing(h);
    // Set before the data is copied, so the type is known to the caller even when the buffer turns
    // out too small.
    if (type) *type = v->type;
    return CopyData(v->data, data, size);
  });
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  if (!data && size) return ERROR_INVALID_PARAMETER;
  // Normalized before the comparison below, so setting the same text with or without its
  // terminator counts as no change.
  Bytes stored = Normalize(type, data, data ? size : 0);
  return WriteHive(key, nullptr, [&](Key& tree, const Target& t, ULONGLONG now, bool& changed) -> LSTATUS {
    if ((t.sam & KEY_SET_VALUE) == 0) return ERROR_ACCESS_DENIED;
    Key* k = Descend(tree, t.path, false, 0);
    if (!k) return ERROR_KEY_DELETED;
    std::wstring n = name ? name : L"";
    Value* v = k->FindValue(n);
    // Nothing to do: the hive is not written and the key keeps its last write time.
    if (v && v->type == type && v->data == stored) return ERROR_SUCCESS;
    if (!v) {
      k->values.push_back(Value{n, type, {}});
      // The pointer is taken after push_back, which may move the vector's elements. An existing
      // value keeps the case of its old name.
      v = &k->values.back();
    }
    v->type = type;
    v->data = stored;
    k->lastWrite = now;
    changed = true;
    return ERROR_SUCCESS;
  });
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR name) {
  return WriteHive(key, nullptr, [&](Key& tree, const Target& t, ULONGLONG now, bool& changed) -> LSTATUS {
    if ((t.sam & KEY_SET_VALUE) == 0) return ERROR_ACCESS_DENIED;
    Key* k = Descend(tree, t.path, false, 0);
    if (!k) return ERROR_KEY_DELETED;
    if (!k->FindValue(name ? name : L"")) return ERROR_FILE_NOT_FOUND;
    EraseValue(*k, name ? name : L"");
    k->lastWrite = now;
    changed = true;
    return ERROR_SUCCESS;
  });
}

LSTATUS RegDeleteKeyW(HKEY root, LPCWSTR subKey) {
  // Null is refused, but an empty text passes and names the key behind the handle itself. For a
  // predefined root that path is empty and EraseKey denies it.
  if (!subKey) return ERROR_INVALID_PARAMETER;
  return WriteHive(root, subKey, [&](Key& tree, const Target& t, ULONGLONG now, bool& changed) {
    return EraseKey(tree, t.path, false, now, changed);
  });
}

LSTATUS RegDeleteTreeW(HKEY root, LPCWSTR subKey) {
  return WriteHive(root, subKey, [&](Key& tree, const Target& t, ULONGLONG now, bool& changed) -> LSTATUS {
    // With a subkey, that key goes together with everything below it.
    if (subKey && *subKey) return EraseKey(tree, t.path, true, now, changed);
    // No subkey: empty the key itself and keep it.
    Key* k = Descend(tree, t.path, false, 0);
    if (!k) return ERROR_KEY_DELETED;
    if (k->values.empty() && k->subkeys.empty()) return ERROR_SUCCESS;
    k->values.clear();
    k->subkeys.clear();
    k->lastWrite = now;
    changed = true;
    return ERROR_SUCCESS;
  });
}

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLen, LPDWORD, LPWSTR cls, LPDWORD clsLen,
                      LPFILETIME lastWrite) {
  return ReadKey(key, nullptr, KEY_ENUMERATE_SUB_KEYS, [&](Key& k, Hive& h) -> LSTATUS {
    // A damaged hive shows an empty tree; index 0 reports that as corruption so that it is not
    // taken for a key without subkeys.
    if (index >= k.subkeys.size()) return k.subkeys.empty() && index == 0 && h.state == State::Damaged
                                              ? ERROR_REGISTRY_CORRUPT
                                              : ERROR_NO_MORE_ITEMS;
    // The index is a position in folded name order, counted afresh on each call, so adding or
    // deleting subkeys between calls shifts the later ones.
    auto it = k.subkeys.begin();
    std::advance(it, index);
    LSTATUS rc = CopyName(it->second->name, name, nameLen);
    if (rc != ERROR_SUCCESS) return rc;
    // Keys carry no class here, so the class is returned as empty text of length 0.
    if (cls && clsLen && *clsLen > 0) cls[0] = L'\0';
    if (clsLen) *clsLen = 0;
    if (lastWrite) *lastWrite = win::U64ToFileTime(it->second->lastWrite);
    return ERROR_SUCCESS;
  });
}

LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLen, LPDWORD, LPDWORD type, LPBYTE data,
                      LPDWORD dataLen) {
  if (data && !dataLen) return ERROR_INVALID_PARAMETER;
  return ReadKey(key, nullptr, KEY_QUERY_VALUE, [&](Key& k, Hive& h) -> LSTATUS {
    if (index >= k.values.size()) return k.values.empty() && index == 0 && h.state == State::Damaged
                                            ? ERROR_REGISTRY_CORRUPT
                                            : ERROR_NO_MORE_ITEMS;
    const Value& v = k.values[index];
    LSTATUS rc = CopyName(v.name, name, nameLen);
    if (rc != ERROR_SUCCESS) return rc;
    if (type) *type = v.type;
    return CopyData(v.data, data, dataLen);
  });
}

LSTATUS SHGetValueW(HKEY root, LPCWSTR subKey, LPCWSTR value, LPDWORD type, LPVOID data, LPDWORD size) {
  if (data && !size) return ERROR_INVALID_PARAMETER;
  return ReadKey(root, subKey, 0, [&](Key& k, Hive& h) -> LSTATUS {
    Value* v = k.FindValue(value ? value : L"");
    if (!v) return Missing(h);
    if (v->type != REG_EXPAND_SZ) {
      if (type) *type = v->type;
      return CopyData(v->data, static_cast<LPBYTE>(data), size);
    }
    // The caller receives the text already expanded, so the type is given as REG_SZ. The size
    // reported is that of the expanded text and can differ from what RegQueryValueExW gives for
    // the same value.
    if (type) *type = REG_SZ;
    return CopyData(TextBytes(ExpandEnvironment(StringOf(v->data)) + L'\0'), static_cast<LPBYTE>(data), size);
  });
}

LSTATUS SHSetValueW(HKEY root, LPCWSTR subKey, LPCWSTR value, DWORD type, LPCVOID data, DWORD size) {
  HKEY key = nullptr;
  // Creates the key if it is missing. Creating and setting are two separate writes of the hive, so
  // a failure of the second can leave the new key without the value.
  LSTATUS rc = RegCreateKeyExW(root, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegSetValueExW(key, value, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
  return rc;
}

LSTATUS SHDeleteValueW(HKEY root, LPCWSTR subKey, LPCWSTR value) {
  HKEY key = nullptr;
  LSTATUS rc = RegOpenKeyExW(root, subKey, 0, KEY_SET_VALUE, &key);
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegDeleteValueW(key, value);
  RegCloseKey(key);
  return rc;
}

LSTATUS SHDeleteKeyW(HKEY root, LPCWSTR subKey) {
  // RegDeleteTreeW would take an empty subkey as a request to clear the root key itself.
  if (!subKey || !*subKey) return ERROR_INVALID_PARAMETER;
  return RegDeleteTreeW(root, subKey);
}
