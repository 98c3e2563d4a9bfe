// The cloud tree on disk: "nodes_page.dat" holds a 28-byte header (valid mark, random
// value and tick of the save, page count, storage point) and "nodes_page.dat.N" the pages
// of node lines, each a record file whose caller values tie it to that save.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "request/node_replies.h"

namespace skyapi {

struct NodeStoreHeader {
  uint32_t valid = 1;
  uint32_t reserved = 0;
  uint32_t random = 0;
  uint32_t tick = 0;
  uint32_t pageCount = 1;
  int64_t point = 0;
};

constexpr size_t kNodeHeaderSize = 28;
constexpr size_t kNodePageUnits = 524288;
constexpr size_t kNodeLineUnits = 8192;

// One node line ("nid|pid|name|folder|size|status|ctime|mtime|attr|hash|ver|nv\n"), cut to
// 8191 characters.
std::wstring FormatNodeLine(const CloudNode& node);
bool ReadNodeStoreHeader(const std::wstring& basePath, NodeStoreHeader& header);
bool IsNodeStoreCurrent(const std::wstring& basePath, int64_t point);
// Deletes the header file, then the pages in order up to the first one that is missing.
void DeleteNodePages(const std::wstring& basePath);
bool SaveNodePages(const std::wstring& pointText, const NodeMap& nodes, const std::wstring& basePath);
bool LoadNodePages(const std::wstring& basePath, NodeMap& nodes, std::wstring& pointText);
// As LoadNodePages; a store that cannot be read is emptied and deleted.
bool LoadNodeStore(const std::wstring& basePath, NodeMap& nodes, std::wstring& pointText);

}  // namespace skyapi
