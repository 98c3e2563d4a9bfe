// The paging rules of the cloud tree that both engines share: how the pages of one
// incremental listing are merged, and how the merged changes are applied to the tree.
#pragma once
#include <string>

#include "engine/sync_log.h"

namespace engine {

// Puts a page's nodes into the changes of the listing: a node replaces the entry of its node
// id unless that entry's node version is greater (equal versions: the later page wins).
// nodeVersion(node) gives the "nv" of a node.
template <class Map, class NodeVersion>
void MergeNewerNodes(Map& changes, const Map& page, NodeVersion nodeVersion) {
  for (const auto& [nid, node] : page) {
    auto it = changes.find(nid);
    if (it == changes.end() || nodeVersion(it->second) <= nodeVersion(node)) changes[nid] = node;
  }
}

// Applies the changes of a listing in node-id order: a node with status 0 is put into the
// tree, any other status removes it ("Incr delete:%d name:%s"); a deleted node the tree does
// not hold is ignored. status(node) and name(node) read the node.
template <class Map, class Status, class Name>
void ApplyNodeChanges(Map& nodes, const Map& changes, Status status, Name name) {
  for (const auto& [nid, node] : changes) {
    if (status(node) == 0) {
      nodes[nid] = node;
    } else if (nodes.erase(nid)) {
      WriteSyncLog(0, L"Incr delete:%d name:%s", static_cast<int>(status(node)), name(node).c_str());
    }
  }
}

}  // namespace engine
