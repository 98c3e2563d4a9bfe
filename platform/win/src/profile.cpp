// INI profile files with the Windows rules: names compared without regard to case, values
// trimmed and unquoted, lists double-null-terminated, FF FE files kept in UTF-16LE.
// The file is read on every call (no cache) and rewritten atomically under a lock.
#include "win/profile.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "config_file.h"
#include "win/error.h"
#include "win/text.h"

namespace {

using win::cfg::EqualNoCase;
using win::cfg::FoldCase;

enum class Encoding { Utf8, Utf8Bom, Utf16Le };
enum class Load { Ok, Missing, Failed };

struct IniFile {
  Encoding encoding = Encoding::Utf8;
  std::wstring eol = L"\r\n";
  std::vector<std::wstring> lines;
};

constexpr const wchar_t* kBlanks = L" \t";

std::wstring Trim(std::wstring_view s) {
  std::size_t b = s.find_first_not_of(kBlanks);
  if (b == std::wstring_view::npos) return {};
  std::size_t e = s.find_last_not_of(kBlanks);
  return std::wstring(s.substr(b, e - b + 1));
}

std::wstring TrimRight(std::wstring_view s) {
  std::size_t e = s.find_last_not_of(kBlanks);
  return e == std::wstring_view::npos ? std::wstring() : std::wstring(s.substr(0, e + 1));
}

// One line of the file as the lookups see it.
struct Parsed {
  enum Kind { Blank, Comment, Section, Entry } kind = Blank;
  std::wstring name;   // section name or key
  std::wstring value;  // trimmed value of an entry (quotes kept)
  bool hasEquals = false;
  // A line without "=" belongs to its section (the section text lists it) but is no key.
  bool IsKey() const { return kind == Entry && hasEquals; }
};

Parsed ParseLine(const std::wstring& line) {
  Parsed p;
  std::wstring t = Trim(line);
  if (t.empty()) return p;
  std::size_t close = t[0] == L'[' ? t.find(L']') : std::wstring::npos;
  if (t[0] == L';') {
    p.kind = Parsed::Comment;
  } else if (close != std::wstring::npos) {
    p.kind = Parsed::Section;
    p.name = Trim(t.substr(1, close - 1));
  } else {
    // Everything else, "[name" without its bracket too, is an entry line; only one with
    // "=" is a key (see Parsed::IsKey).
    p.kind = Parsed::Entry;
    std::size_t eq = t.find(L'=');
    p.hasEquals = eq != std::wstring::npos;
    p.name = p.hasEquals ? TrimRight(t.substr(0, eq)) : t;
    if (p.hasEquals) p.value = Trim(t.substr(eq + 1));
  }
  return p;
}

bool ValidUtf16Le(std::string_view bytes) {
  if (bytes.size() % 2 != 0) return false;
  bool wantLow = false;
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    unsigned u = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    bool high = u >= 0xD800 && u <= 0xDBFF;
    bool low = u >= 0xDC00 && u <= 0xDFFF;
    if (wantLow != low) return false;
    wantLow = high;
  }
  return !wantLow;
}

void SplitLines(const std::wstring& text, IniFile& ini) {
  bool eolSeen = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    if (c != L'\r' && c != L'\n') continue;
    std::size_t len = (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ? 2 : 1;
    if (!eolSeen) {
      ini.eol = text.substr(i, len);
      eolSeen = true;
    }
    ini.lines.push_back(text.substr(start, i - start));
    i += len - 1;
    start = i + 1;
  }
  if (start < text.size()) ini.lines.push_back(text.substr(start));
}

std::string PathOf(LPCWSTR file) { return win::WideToUtf8(file); }

// Reads and decodes the file. A missing file is an empty profile; a file that cannot be read
// or decoded is reported with the last error set (ERROR_INVALID_DATA when it is malformed).
Load LoadIni(const std::string& path, IniFile& ini) {
  ini = IniFile{};
  std::string bytes;
  int err = win::cfg::ReadWholeFile(path, bytes);
  if (err == ENOENT) return Load::Missing;
  if (err != 0) {
    SetLastErrorFromErrno(err);
    return Load::Failed;
  }
  std::wstring text;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
    ini.encoding = Encoding::Utf16Le;
    std::string_view body = std::string_view(bytes).substr(2);
    if (!ValidUtf16Le(body)) {
      SetLastError(ERROR_INVALID_DATA);
      return Load::Failed;
    }
    text = win::Utf16LeToWide(body);
  } else {
    std::string_view body = bytes;
    if (body.size() >= 3 && body.substr(0, 3) == "\xEF\xBB\xBF") {
      ini.encoding = Encoding::Utf8Bom;
      body.remove_prefix(3);
    }
    if (!win::Utf8ToWideStrict(body, text)) {
      SetLastError(ERROR_INVALID_DATA);
      return Load::Failed;
    }
  }
  if (text.find(L'\0') != std::wstring::npos) {
    SetLastError(ERROR_INVALID_DATA);
    return Load::Failed;
  }
  SplitLines(text, ini);
  return Load::Ok;
}

std::string Encode(const IniFile& ini) {
  std::wstring text;
  for (const auto& line : ini.lines) text += line + ini.eol;
  switch (ini.encoding) {
    case Encoding::Utf16Le: return std::string("\xFF\xFE", 2) + win::WideToUtf16Le(text);
    case Encoding::Utf8Bom: return "\xEF\xBB\xBF" + win::WideToUtf8(text);
    case Encoding::Utf8: break;
  }
  return win::WideToUtf8(text);
}

// ---- queries over the lines ----

struct Range {
  std::size_t header;  // index of the "[name]" line
  std::size_t end;     // one past the section's last line
};

// Every section of this name, in file order; the name asked for is trimmed like the headers.
std::vector<Range> SectionsNamed(const IniFile& ini, std::wstring_view name) {
  std::vector<Range> out;
  std::wstring folded = FoldCase(Trim(name));
  for (std::size_t i = 0; i < ini.lines.size(); ++i) {
    Parsed p = ParseLine(ini.lines[i]);
    if (p.kind != Parsed::Section) continue;
    if (!out.empty() && out.back().end == SIZE_MAX) out.back().end = i;
    if (FoldCase(p.name) == folded) out.push_back({i, SIZE_MAX});
  }
  if (!out.empty() && out.back().end == SIZE_MAX) out.back().end = ini.lines.size();
  return out;
}

// Every section header in file order, a name that appears twice listed twice.
std::vector<std::wstring> SectionNames(const IniFile& ini) {
  std::vector<std::wstring> names;
  for (const auto& line : ini.lines) {
    Parsed p = ParseLine(line);
    if (p.kind == Parsed::Section) names.push_back(p.name);
  }
  return names;
}

// Calls fn(index, parsed) for every entry line of the section with this name, in file order.
// Of two sections with the same name only the first is read and written; a later one is
// only listed (and goes when the section is deleted or written whole).
template <typename Fn>
void ForEachEntry(const IniFile& ini, std::wstring_view section, Fn fn) {
  auto ranges = SectionsNamed(ini, section);
  if (ranges.empty()) return;
  const Range& r = ranges.front();
  for (std::size_t i = r.header + 1; i < r.end; ++i) {
    Parsed p = ParseLine(ini.lines[i]);
    if (p.kind == Parsed::Entry && !fn(i, p)) return;
  }
}

std::optional<std::wstring> FindValue(const IniFile& ini, std::wstring_view section, std::wstring_view key) {
  std::optional<std::wstring> found;
  std::wstring folded = FoldCase(key);
  ForEachEntry(ini, section, [&](std::size_t, const Parsed& p) {
    if (!p.IsKey() || FoldCase(p.name) != folded) return true;
    found = p.value;
    return false;
  });
  return found;
}

std::vector<std::wstring> KeyNames(const IniFile& ini, std::wstring_view section) {
  std::vector<std::wstring> names;
  std::vector<std::wstring> folded;
  ForEachEntry(ini, section, [&](std::size_t, const Parsed& p) {
    if (!p.IsKey()) return true;
    std::wstring f = FoldCase(p.name);
    for (const auto& s : folded)
      if (s == f) return true;
    folded.push_back(f);
    names.push_back(p.name);
    return true;
  });
  return names;
}

std::wstring Unquote(const std::wstring& v) {
  if (v.size() >= 2 && (v.front() == L'"' || v.front() == L'\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// ---- copying into the caller's buffer ----

DWORD CopyString(const std::wstring& s, LPWSTR out, DWORD size) {
  if (!out || size == 0) return 0;
  if (s.size() >= size) {
    std::wmemcpy(out, s.data(), size - 1);
    out[size - 1] = L'\0';
    SetLastError(ERROR_MORE_DATA);
    return size - 1;
  }
  std::wmemcpy(out, s.data(), s.size());
  out[s.size()] = L'\0';
  return static_cast<DWORD>(s.size());
}

// Writes "a\0b\0\0". When it does not fit, as much as fits followed by two nulls, and size - 2.
DWORD CopyList(const std::vector<std::wstring>& items, LPWSTR out, DWORD size) {
  if (!out || size == 0) return 0;
  std::wstring all;
  for (const auto& s : items) {
    all += s;
    all += L'\0';
  }
  if (all.size() + 1 <= size) {
    std::wmemcpy(out, all.data(), all.size());
    out[all.size()] = L'\0';
    return static_cast<DWORD>(all.size());
  }
  SetLastError(ERROR_MORE_DATA);
  if (size < 2) {
    out[0] = L'\0';
    return 0;
  }
  std::wmemcpy(out, all.data(), size - 2);
  out[size - 2] = L'\0';
  out[size - 1] = L'\0';
  return size - 2;
}

// ---- read-modify-write ----

// Loads the file under its write lock, lets edit change the lines and writes the result back
// when edit returns true. A file that cannot be read or decoded is left alone.
template <typename Edit>
BOOL Modify(LPCWSTR file, Edit edit) {
  if (!file || !*file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string path = win::cfg::ResolvePath(PathOf(file));
  win::cfg::FileLock lock(win::cfg::LockPathFor(path));
  IniFile ini;
  Load state = LoadIni(path, ini);
  if (state == Load::Failed) return FALSE;
  // A read-only file stays as it is, although the folder would allow replacing it.
  if (state == Load::Ok && ::access(path.c_str(), W_OK) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  std::vector<std::wstring> before = ini.lines;
  if (!edit(ini, state == Load::Missing)) return TRUE;
  if (state == Load::Ok && ini.lines == before) return TRUE;
  int err = win::cfg::WriteFileAtomic(path, Encode(ini), 0644);
  if (err != 0) {
    // The temporary file cannot be made when the folder is missing.
    if (err == ENOENT)
      SetLastError(ERROR_PATH_NOT_FOUND);
    else
      SetLastErrorFromErrno(err);
    return FALSE;
  }
  return TRUE;
}

void EraseSections(IniFile& ini, std::wstring_view section) {
  auto ranges = SectionsNamed(ini, section);
  for (auto it = ranges.rbegin(); it != ranges.rend(); ++it)
    ini.lines.erase(ini.lines.begin() + static_cast<long>(it->header), ini.lines.begin() + static_cast<long>(it->end));
}

void EraseKey(IniFile& ini, std::wstring_view section, std::wstring_view key) {
  std::vector<std::size_t> doomed;
  std::wstring folded = FoldCase(key);
  ForEachEntry(ini, section, [&](std::size_t i, const Parsed& p) {
    if (p.IsKey() && FoldCase(p.name) == folded) doomed.push_back(i);
    return true;
  });
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) ini.lines.erase(ini.lines.begin() + static_cast<long>(*it));
}

// Index after the last non-blank line of the section (comments and entries count).
std::size_t EndOfContent(const IniFile& ini, const Range& r) {
  std::size_t at = r.header + 1;
  for (std::size_t i = r.header + 1; i < r.end; ++i)
    if (!Trim(ini.lines[i]).empty()) at = i + 1;
  return at;
}

void SetKey(IniFile& ini, std::wstring_view section, std::wstring_view key, std::wstring_view value) {
  std::optional<std::size_t> line;
  std::wstring keyName(key);
  std::wstring folded = FoldCase(key);
  ForEachEntry(ini, section, [&](std::size_t i, const Parsed& p) {
    if (!p.IsKey() || FoldCase(p.name) != folded) return true;
    line = i;
    keyName = p.name;
    return false;
  });
  std::wstring text = keyName + L"=" + std::wstring(value);
  if (line) {
    ini.lines[*line] = text;
    return;
  }
  auto ranges = SectionsNamed(ini, section);
  if (!ranges.empty()) {
    ini.lines.insert(ini.lines.begin() + static_cast<long>(EndOfContent(ini, ranges.front())), text);
    return;
  }
  ini.lines.push_back(L"[" + Trim(section) + L"]");
  ini.lines.push_back(text);
}

}  // namespace

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR def, LPWSTR out, DWORD size,
                               LPCWSTR file) {
  if (!out || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  out[0] = L'\0';
  if (!file || !*file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  IniFile ini;
  Load state = LoadIni(PathOf(file), ini);
  DWORD failure = state == Load::Failed ? GetLastError() : ERROR_SUCCESS;
  DWORD result;
  if (!section) {
    result = CopyList(SectionNames(ini), out, size);
  } else if (!key) {
    result = CopyList(KeyNames(ini, section), out, size);
  } else if (auto value = FindValue(ini, section, key)) {
    result = CopyString(Unquote(*value), out, size);
  } else {
    result = CopyString(TrimRight(def ? def : L""), out, size);
    SetLastError(ERROR_FILE_NOT_FOUND);
  }
  if (state == Load::Missing) SetLastError(ERROR_FILE_NOT_FOUND);
  if (failure != ERROR_SUCCESS) SetLastError(failure);
  return result;
}

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT def, LPCWSTR file) {
  if (!section || !key) return static_cast<UINT>(def);
  std::vector<wchar_t> buf(64);
  GetPrivateProfileStringW(section, key, L"", buf.data(), static_cast<DWORD>(buf.size()), file);
  const wchar_t* p = buf.data();
  if (!*p) return static_cast<UINT>(def);
  // Optional sign and leading decimal digits; anything else ends the number ("0x10" is 0).
  bool negative = false;
  if (*p == L'-' || *p == L'+') negative = *p++ == L'-';
  long long v = 0;
  for (; *p >= L'0' && *p <= L'9'; ++p) {
    v = v * 10 + (*p - L'0');
    if (v > 0xFFFFFFFFLL) v = 0xFFFFFFFFLL;
  }
  return static_cast<UINT>(negative ? -v : v);
}

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file) {
  if (!section) {
    // All null flushes the cache on Windows; there is no cache here.
    if (!key && !value) return TRUE;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Modify(file, [&](IniFile& ini, bool missing) {
    if (!key) {
      if (missing) return false;
      EraseSections(ini, section);
    } else if (!value) {
      if (missing) return false;
      EraseKey(ini, section, key);
    } else {
      SetKey(ini, section, key, value);
    }
    return true;
  });
}

DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR out, DWORD size, LPCWSTR file) {
  if (!out || size == 0 || !section || !file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  IniFile ini;
  Load state = LoadIni(PathOf(file), ini);
  DWORD failure = state == Load::Failed ? GetLastError() : ERROR_SUCCESS;
  std::vector<std::wstring> lines;
  ForEachEntry(ini, section, [&](std::size_t, const Parsed& p) {
    lines.push_back(p.hasEquals ? p.name + L"=" + p.value : p.name);
    return true;
  });
  DWORD result = CopyList(lines, out, size);
  if (state == Load::Missing) SetLastError(ERROR_FILE_NOT_FOUND);
  if (failure != ERROR_SUCCESS) SetLastError(failure);
  return result;
}

BOOL WritePrivateProfileSectionW(LPCWSTR section, LPCWSTR data, LPCWSTR file) {
  if (!section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<std::wstring> lines;
  for (const wchar_t* p = data; p && *p; p += std::wcslen(p) + 1) lines.emplace_back(p);
  return Modify(file, [&](IniFile& ini, bool missing) {
    if (!data && missing) return false;
    auto ranges = SectionsNamed(ini, section);
    if (!data) {
      EraseSections(ini, section);
      return true;
    }
    std::size_t at = ini.lines.size();
    std::wstring header = L"[" + Trim(section) + L"]";
    if (!ranges.empty()) {
      // Content of the first section is replaced; later sections of the same name go.
      at = ranges.front().header;
      header = ini.lines[at];
      for (auto it = ranges.rbegin(); it != ranges.rend(); ++it)
        ini.lines.erase(ini.lines.begin() + static_cast<long>(it->header),
                        ini.lines.begin() + static_cast<long>(it->end));
    }
    std::vector<std::wstring> block{header};
    block.insert(block.end(), lines.begin(), lines.end());
    ini.lines.insert(ini.lines.begin() + static_cast<long>(at), block.begin(), block.end());
    return true;
  });
}

DWORD GetPrivateProfileSectionNamesW(LPWSTR out, DWORD size, LPCWSTR file) {
  return GetPrivateProfileStringW(nullptr, nullptr, nullptr, out, size, file);
}

// Structures are stored as upper-case hexadecimal, two digits per byte, followed by the
// two digits of a checksum byte (sum of the bytes modulo 256).
BOOL GetPrivateProfileStructW(LPCWSTR section, LPCWSTR key, LPVOID data, UINT size, LPCWSTR file) {
  if (!section || !key || (!data && size)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<wchar_t> buf(2 * static_cast<std::size_t>(size) + 4);
  SetLastError(ERROR_SUCCESS);
  DWORD len = GetPrivateProfileStringW(section, key, L"", buf.data(), static_cast<DWORD>(buf.size()), file);
  if (len == 0) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (len != 2 * static_cast<DWORD>(size) + 2) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  auto nibble = [](wchar_t c) -> int {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    return -1;
  };
  std::vector<BYTE> bytes(size + 1);
  for (UINT i = 0; i <= size; ++i) {
    int hi = nibble(buf[2 * i]);
    int lo = nibble(buf[2 * i + 1]);
    if (hi < 0 || lo < 0) {
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    bytes[i] = static_cast<BYTE>(hi << 4 | lo);
  }
  BYTE sum = 0;
  for (UINT i = 0; i < size; ++i) sum = static_cast<BYTE>(sum + bytes[i]);
  if (sum != bytes[size]) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  if (size) std::memcpy(data, bytes.data(), size);
  return TRUE;
}

BOOL WritePrivateProfileStructW(LPCWSTR section, LPCWSTR key, LPCVOID data, UINT size, LPCWSTR file) {
  if (!data) return WritePrivateProfileStringW(section, key, nullptr, file);
  const auto* bytes = static_cast<const BYTE*>(data);
  std::wstring hex;
  BYTE sum = 0;
  wchar_t two[3];
  for (UINT i = 0; i <= size; ++i) {
    BYTE b = i < size ? bytes[i] : sum;
    if (i < size) sum = static_cast<BYTE>(sum + b);
    std::swprintf(two, 3, L"%02X", b);
    hex += two;
  }
  return WritePrivateProfileStringW(section, key, hex.c_str(), file);
}
