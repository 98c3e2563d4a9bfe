/*
 * Stores a list of nodes as numbered page files beside a header file at the base path. Saving
 * turns nodes into lines of fields split by bars, fills pages with them and writes the header
 * last; loading reads the header first and then its pages in order. A random number, a tick and
 * the sync point are stamped on each page and repeated in the header, which ties the pages to one
 * save.
 */
#include "engine/node_page_store.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/file_system.h"
#include "engine/record_file.h"
#include "engine/record_text.h"
#include "win/text.h"
#include "win/time.h"

namespace engine {

namespace {

std::wstring PagePath(const std::wstring& base, uint32_t page) { return base + L"." + std::to_wstring(page); }

// Stores the lowest byte first whatever the machine's own order, so 0x01020304 becomes 04 03 02
// 01; GetU32 reverses it.
void PutU32(unsigned char* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}
uint32_t GetU32(const unsigned char* at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | at[i];
  return v;
}

}  // namespace

std::wstring FormatNodeLine(const NodeLine& node) {
  std::wstring name = node.name;
  // A bar or line feed in a name would add a field or a line, and the loader would then drop the
  // node, so both become spaces. The name therefore may not read back exactly as it was.
  for (wchar_t& c : name)
    if (c == L'|' || c == L'\n') c = L' ';
  std::wstring line = node.nid + L"|" + node.pid + L"|" + name +
                      FormatText(L"|%d|%I64d|%d|%u|%u|%u|%s|%u|%I64d\n", node.folder, static_cast<long long>(node.size),
                          node.status, node.ctime, node.mtime, node.attr, node.hash.c_str(), node.ver,
                          static_cast<long long>(node.nv));
  if (line.size() > kNodeLineUnits - 1) line.resize(kNodeLineUnits - 1);
  return line;
}

bool ReadNodeStoreHeader(const std::wstring& basePath, NodeStoreHeader& header) {
  std::string payload;
  uint32_t values[4];
  if (!ReadRecordPayload(basePath, payload, values) || payload.size() != kNodeHeaderSize) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(payload.data());
  header.valid = GetU32(p);
  if (header.valid != 1) return false;
  header.reserved = GetU32(p + 4);
  header.random = GetU32(p + 8);
  header.tick = GetU32(p + 12);
  header.pageCount = GetU32(p + 16);
  header.point = static_cast<int64_t>(static_cast<uint64_t>(GetU32(p + 20)) | static_cast<uint64_t>(GetU32(p + 24)) << 32);
  return true;
}

// Checks just the point and that each page exists. Pages are not opened here, so damaged ones or
// ones from another save are found only by LoadNodeLines.
bool IsNodeStoreCurrent(const std::wstring& basePath, int64_t point) {
  NodeStoreHeader header;
  if (!ReadNodeStoreHeader(basePath, header) || header.point != point) return false;
  for (uint32_t page = 1; page <= header.pageCount; ++page)
    if (!PathExists(PagePath(basePath, page))) return false;
  return true;
}

void DeleteNodePages(const std::wstring& basePath) {
  // The header goes first, so a deletion that is cut short leaves no store that looks complete.
  // The pages are then removed from 1 up to the first missing number.
  RemoveFile(basePath);
  for (uint32_t page = 1; PathExists(PagePath(basePath, page)); ++page) RemoveFile(PagePath(basePath, page));
}

bool SaveNodeLines(const std::wstring& pointText, const std::function<bool(NodeLine&)>& next,
                   const std::wstring& basePath, NodeSaveOptions options) {
  const int64_t point = pointText.empty() ? 0 : std::wcstoll(pointText.c_str(), nullptr, 10);
  const uint32_t random = static_cast<uint32_t>(std::rand());
  const uint32_t tick = GetTickCount();
  // A store already at this point is kept as it is, and next is never called.
  if (IsNodeStoreCurrent(basePath, point)) return true;
  const DWORD low = static_cast<DWORD>(static_cast<uint64_t>(point));
  const DWORD high = static_cast<DWORD>(static_cast<uint64_t>(point) >> 32);
  uint32_t page = 0;
  std::wstring text;
  text.reserve(532480);
  NodeLine line;
  bool more = next(line);
  for (;;) {
    // The size is tested before a line is added, so a page may run past kNodePageUnits by up to
    // one line, but a line is never split between pages.
    while (more && text.size() <= kNodePageUnits) {
      text += FormatNodeLine(line);
      more = next(line);
    }
    ++page;
    const std::string bytes = win::WideToUtf16Le(text);
    // The record writer takes no empty payload: an empty page holds two zero units, which
    // reads back as a line without fields.
    if (bytes.empty() && !options.storeEmptyTree) {
      // Only the first page can be empty, since later ones start with a line in hand. Unless the
      // options allow an empty tree, no nodes at all counts as a failure and the old store is
      // removed too.
      DeleteNodePages(basePath);
      return false;
    }
    const std::string payload = bytes.empty() ? std::string(4, '\0') : bytes;
    if (WriteArchiveFile(PagePath(basePath, page).c_str(), payload.data(), static_cast<int>(payload.size()),
                                 random, tick, low, high) != 1) {
      DeleteNodePages(basePath);
      return false;
    }
    text.clear();
    // Tested after the write, so an allowed empty tree still gets its one page.
    if (!more) break;
  }
  unsigned char header[kNodeHeaderSize] = {};
  // The word at offset 4 stays zero; the reader hands it out as reserved. The point is split into
  // low and high halves at 20 and 24.
  PutU32(header, 1);
  PutU32(header + 8, random);
  PutU32(header + 12, tick);
  PutU32(header + 16, page);
  PutU32(header + 20, low);
  PutU32(header + 24, high);
  // Written only after all the pages, because a valid header tells the reader that pages 1 to the
  // page count are there.
  if (WriteArchiveFile(basePath.c_str(), header, static_cast<int>(kNodeHeaderSize), 0, 0, 0, 0) != 1) {
    DeleteNodePages(basePath);
    return false;
  }
  return true;
}

// Nodes are handed to add as each page is read, so when a later page fails and the result is
// false, the caller has already received some and must discard them. The point text is set only on
// success.
bool LoadNodeLines(const std::wstring& basePath, const std::function<void(NodeLine&&)>& add, std::wstring& pointText) {
  NodeStoreHeader header;
  if (!ReadNodeStoreHeader(basePath, header)) return false;
  const DWORD low = static_cast<DWORD>(static_cast<uint64_t>(header.point));
  const DWORD high = static_cast<DWORD>(static_cast<uint64_t>(header.point) >> 32);
  for (uint32_t page = 1; page <= header.pageCount; ++page) {
    std::string payload;
    uint32_t values[4];
    if (!ReadRecordPayload(PagePath(basePath, page), payload, values)) return false;
    // A page left over from another save carries a different stamp, which makes the whole load
    // fail instead of mixing two trees.
    if (values[0] != header.random || values[1] != header.tick || values[2] != low || values[3] != high) return false;
    const std::wstring text = win::Utf16LeToWide(payload);
    for (const std::wstring& line : SplitFields(text, L'\n', SIZE_MAX)) {
      const std::vector<std::wstring> f = SplitFields(line, L'|', 16);
      // FormatNodeLine writes twelve fields. Anything else, such as the placeholder of an empty
      // page, is passed over without failing the load.
      if (f.size() != 12) continue;
      NodeLine node;
      node.nid = f[0];
      node.pid = f[1];
      node.name = f[2];
      node.folder = static_cast<int32_t>(std::wcstol(f[3].c_str(), nullptr, 10));
      node.size = std::wcstoll(f[4].c_str(), nullptr, 10);
      node.status = static_cast<int>(std::wcstol(f[5].c_str(), nullptr, 10));
      node.ctime = static_cast<uint32_t>(std::wcstoul(f[6].c_str(), nullptr, 10));
      node.mtime = static_cast<uint32_t>(std::wcstoul(f[7].c_str(), nullptr, 10));
      node.attr = static_cast<uint32_t>(std::wcstoul(f[8].c_str(), nullptr, 10));
      node.hash = f[9];
      node.ver = static_cast<uint32_t>(std::wcstoul(f[10].c_str(), nullptr, 10));
      node.nv = std::wcstoll(f[11].c_str(), nullptr, 10);
      add(std::move(node));
    }
  }
  pointText = std::to_wstring(header.point);
  return true;
}

}  // namespace engine
