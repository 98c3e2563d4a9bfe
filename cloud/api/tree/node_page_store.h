// skyapi's node pages: the shared store "nodes_page.dat" (engine/node_page_store.h) written
// and read through the engine's CloudNode.
#pragma once
#include "engine/node_page_store.h"
#include "request/node_replies.h"

namespace skyapi {

using engine::DeleteNodePages;
using engine::IsNodeStoreCurrent;
using engine::kNodeHeaderSize;
using engine::kNodeLineUnits;
using engine::kNodePageUnits;
using engine::NodeStoreHeader;
using engine::ReadNodeStoreHeader;

// The field mapping handed to engine::NodePages as its second template argument. The two functions
// mirror each other over the same twelve fields, so a field added to CloudNode has to go into
// both, or it is lost between a save and the next load.
struct CloudNodeLineFields {
  static void ToLine(const CloudNode& node, engine::NodeLine& line) {
    line.nid = node.nid;
    line.pid = node.pid;
    line.name = node.name;
    line.folder = node.isFolder;
    // Unsigned in the node, signed in the line; FromLine casts back, so 5000000000 returns
    // unchanged.
    line.size = static_cast<int64_t>(node.size);
    line.status = node.status;
    line.ctime = node.ctime;
    line.mtime = node.mtime;
    line.attr = node.attr;
    line.hash = node.hash;
    line.ver = node.ver;
    line.nv = node.nv;
  }
  // Moves the texts out of the line, whose nid, pid, name and hash must not be read afterwards.
  static void FromLine(engine::NodeLine&& line, CloudNode& node) {
    node.nid = std::move(line.nid);
    node.pid = std::move(line.pid);
    node.name = std::move(line.name);
    node.isFolder = line.folder;
    node.size = static_cast<uint64_t>(line.size);
    node.status = line.status;
    node.ctime = line.ctime;
    node.mtime = line.mtime;
    node.attr = line.attr;
    node.hash = std::move(line.hash);
    node.ver = line.ver;
    node.nv = line.nv;
  }
};
using CloudNodePages = engine::NodePages<NodeMap, CloudNodeLineFields>;

// Works on a temporary copy, so the node keeps its texts.
inline std::wstring FormatNodeLine(const CloudNode& node) {
  engine::NodeLine line;
  CloudNodeLineFields::ToLine(node, line);
  return engine::FormatNodeLine(line);
}
// The point text comes first here but last in the loaders; both are const wstrings, so swapped
// arguments would still compile.
inline bool SaveNodePages(const std::wstring& pointText, const NodeMap& nodes, const std::wstring& basePath) {
  return CloudNodePages::Save(pointText, nodes, basePath);
}
inline bool LoadNodePages(const std::wstring& basePath, NodeMap& nodes, std::wstring& pointText) {
  return CloudNodePages::Load(basePath, nodes, pointText);
}
inline bool LoadNodeStore(const std::wstring& basePath, NodeMap& nodes, std::wstring& pointText) {
  return CloudNodePages::LoadStore(basePath, nodes, pointText);
}

}  // namespace skyapi
