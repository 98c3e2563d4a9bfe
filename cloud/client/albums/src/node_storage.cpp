// The all-photo list on disk ("all_phtot.dat" and its chunks).
#include "albums/node_storage.h"

#include <array>
#include <cstdlib>
#include <cwchar>
#include <cwctype>

#include "foundation/file_util.h"

namespace skydesk {

namespace {

// Whole-text decimal numbers; anything else (also an overflow) is 0.
int64_t ParseSigned(std::wstring_view text) {
  if (text.empty()) return 0;
  size_t i = 0;
  bool negative = false;
  if (text[0] == L'-' || text[0] == L'+') {
    negative = text[0] == L'-';
    i = 1;
  }
  if (i == text.size()) return 0;
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < L'0' || text[i] > L'9') return 0;
    const uint64_t next = value * 10 + static_cast<uint64_t>(text[i] - L'0');
    if (next / 10 != value || next > static_cast<uint64_t>(INT64_MAX)) return 0;
    value = next;
  }
  return negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
}

uint32_t ParseUnsigned32(std::wstring_view text) {
  const int64_t v = ParseSigned(text);
  return v < 0 || v > 0xffffffffLL ? 0 : static_cast<uint32_t>(v);
}

CString NumberText(int64_t value) {
  CString text;
  text.Format(L"%I64d", value);
  return text;
}

}  // namespace

int64_t NodeStorageNumber(const CString& text) { return ParseSigned(text.view()); }

int FindAnyOf(const CString& text, const wchar_t* chars) {
  if (!chars) return -1;
  for (int i = 0; i < text.GetLength(); ++i)
    if (std::wcschr(chars, text[i]) && text[i] != 0) return i;
  return -1;
}

std::wstring FormatNodeStorageLine(const PhotoInfo& r) {
  CString name = r.fname;
  if (FindAnyOf(name, L"|\n") >= 0) {
    name.Replace(L'|', L' ');
    name.Replace(L'\n', L' ');
  }
  CString line;
  line.Format(L"%s|%s|", r.nid.GetString(), r.file_hash.GetString());
  line += name;
  CString tail;
  tail.Format(L"|%s|%I64d|%u|%u|%u|%u\n", r.qid.GetString(), static_cast<int64_t>(r.fsize),
              static_cast<unsigned>(r.create_time), static_cast<unsigned>(r.modify_time),
              static_cast<unsigned>(r.ext_time), static_cast<unsigned>(r.add_time));
  line += tail;
  std::wstring out = line.str();
  if (out.size() > kNodeStorageLineChars) {
    out.resize(kNodeStorageLineChars - 1);
    out.push_back(L'\n');
  }
  return out;
}

namespace {

using NodeStorageFields = std::array<std::wstring_view, 9>;

// The nine fields of a record line; false for any other count.
bool SplitNodeStorageLine(std::wstring_view line, NodeStorageFields& fields) {
  size_t count = 0, start = 0;
  for (;;) {
    const size_t bar = line.find(L'|', start);
    if (count == fields.size()) return false;
    if (bar == std::wstring_view::npos) {
      fields[count++] = line.substr(start);
      return count == fields.size();
    }
    fields[count++] = line.substr(start, bar - start);
    start = bar + 1;
  }
}

// Sets the fields a line holds; the others are left as they are.
void FillNodeStorageRecord(const NodeStorageFields& fields, PhotoInfo& r) {
  r.nid = CString(fields[0]);
  r.file_hash = CString(fields[1]);
  r.fname = CString(fields[2]);
  r.qid = CString(fields[3]);
  r.fsize = static_cast<uint64_t>(ParseSigned(fields[4]));
  r.create_time = static_cast<int>(ParseUnsigned32(fields[5]));
  r.modify_time = static_cast<int>(ParseUnsigned32(fields[6]));
  r.ext_time = static_cast<int>(ParseUnsigned32(fields[7]));
  r.add_time = static_cast<int>(ParseUnsigned32(fields[8]));
}

}  // namespace

bool ParseNodeStorageLine(std::wstring_view line, PhotoInfo& r) {
  NodeStorageFields fields;
  if (!SplitNodeStorageLine(line, fields)) return false;
  r = PhotoInfo{};
  FillNodeStorageRecord(fields, r);
  return true;
}

bool ReadNodeStorageHead(const CString& path, RecordFileSetHeader& head) { return ReadRecordSetHeader(path, head); }

bool CheckNodeStorage(int64_t bgsp, const CString& path) {
  RecordFileSetHeader head;
  if (!ReadNodeStorageHead(path, head) || static_cast<int64_t>(head.owner) != bgsp) return false;
  for (DWORD n = 1; n <= head.chunks; ++n)
    if (!FileInfoExists(RecordSetChunkPath(path, static_cast<int>(n)))) return false;
  return true;
}

bool SaveNodeStorage(const CString& bgsp, const CString& nid, const CString& path, const std::list<PhotoInfo>& records) {
  const int64_t bgspNumber = NodeStorageNumber(bgsp), nidNumber = NodeStorageNumber(nid);
  if (CheckNodeStorage(bgspNumber, path)) return true;
  auto it = records.begin();
  return WriteRecordFileSet(path, static_cast<uint64_t>(bgspNumber), static_cast<uint64_t>(nidNumber),
                            [&](std::wstring& line) {
                              if (it == records.end()) return false;
                              line = FormatNodeStorageLine(*it++);
                              return true;
                            });
}

bool LoadNodeStorage(const CString& path, CString& bgsp, CString& nid, std::list<PhotoInfo>& records) {
  records.clear();
  RecordFileSetHeader head;
  NodeStorageFields fields;
  const bool ok = ReadRecordFileSet(path, head, [&](std::wstring_view line) {
    // Read in place into a new node; a line that is no record makes none.
    if (SplitNodeStorageLine(line, fields)) FillNodeStorageRecord(fields, records.emplace_back());
  });
  if (!ok) {
    records.clear();
    return false;
  }
  bgsp = NumberText(static_cast<int64_t>(head.owner));
  nid = NumberText(static_cast<int64_t>(head.extra));
  return true;
}

}  // namespace skydesk
