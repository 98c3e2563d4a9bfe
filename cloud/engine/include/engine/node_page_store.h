// The cloud tree on disk, as both engines keep it: "nodes_page.dat" holds a 28-byte header
// (valid mark, random value and tick of the save, page count, storage point) and
// "nodes_page.dat.N" the pages of node lines, each a record file whose caller values tie it to
// that save, so that a page of another save is recognised and the store is not used.
//
// The engines keep their own node records; `NodePages<Map, Fields>` stores a map of them
// through `NodeLine`, the twelve fields of a line, and `Fields` only copies fields.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace engine {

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

// One line: "nid|pid|name|folder|size|status|ctime|mtime|attr|hash|ver|nv".
struct NodeLine {
  std::wstring nid, pid, name;
  int32_t folder = 0;
  int64_t size = 0;
  int32_t status = 0;
  uint32_t ctime = 0, mtime = 0, attr = 0;
  std::wstring hash;
  uint32_t ver = 0;
  int64_t nv = 0;
};

// The line with its line feed, cut to 8191 characters; "|" and line feeds in the name become
// spaces.
std::wstring FormatNodeLine(const NodeLine& node);
bool ReadNodeStoreHeader(const std::wstring& basePath, NodeStoreHeader& header);
bool IsNodeStoreCurrent(const std::wstring& basePath, int64_t point);
// Deletes the header file, then the pages in order up to the first one that is missing.
void DeleteNodePages(const std::wstring& basePath);

struct NodeSaveOptions {
  // An empty tree is stored as one page of two zero units (skyapi); otherwise the save of an
  // empty tree fails and nothing is stored (skysync), so the next cycle lists in full.
  bool storeEmptyTree = true;
};
// Writes the lines that `next` gives (false: no more), pages of at most about 512 Ki
// characters, then the header. Nothing is written when the store already holds this point.
bool SaveNodeLines(const std::wstring& pointText, const std::function<bool(NodeLine&)>& next,
                   const std::wstring& basePath, NodeSaveOptions options = {});
// Every line of exactly twelve fields of every page; false (some lines given already) when
// the header or a page is missing, damaged or of another save.
bool LoadNodeLines(const std::wstring& basePath, const std::function<void(NodeLine&&)>& add, std::wstring& pointText);

// Fields provides
//   static void ToLine(const Node&, NodeLine&);
//   static void FromLine(NodeLine&&, Node&);
template <class Map, class Fields>
struct NodePages {
  static bool Save(const std::wstring& pointText, const Map& nodes, const std::wstring& basePath,
                   NodeSaveOptions options = {}) {
    auto it = nodes.begin();
    return SaveNodeLines(
        pointText,
        [&](NodeLine& line) {
          if (it == nodes.end()) return false;
          line = NodeLine{};
          Fields::ToLine(it->second, line);
          ++it;
          return true;
        },
        basePath, options);
  }
  static bool Load(const std::wstring& basePath, Map& nodes, std::wstring& pointText) {
    return LoadNodeLines(
        basePath,
        [&](NodeLine&& line) {
          typename Map::mapped_type node{};
          const std::wstring nid = line.nid;
          Fields::FromLine(std::move(line), node);
          nodes[nid] = std::move(node);
        },
        pointText);
  }
  // As Load; a store that cannot be read is emptied and deleted.
  static bool LoadStore(const std::wstring& basePath, Map& nodes, std::wstring& pointText) {
    const bool ok = Load(basePath, nodes, pointText);
    if (!ok) {
      nodes.clear();
      DeleteNodePages(basePath);
    }
    return ok;
  }
};

}  // namespace engine
