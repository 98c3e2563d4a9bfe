// skysync's copy of the whole cloud tree (the node storage): the node map by node id, the
// paging state of a listing, the store "nodes_page.dat" (the engines' shared node page store)
// and the conversion of the tree into a list of files with full cloud paths.
//
// A listing cycle: with no stored tree "Incr.getBgsp", then "Incr.getGlobalNodes" pages;
// then "Incr.getIncrGlobal" pages from the base gsp; the changes are applied, the tree is
// saved and converted. A stored base gsp skips the full listing. The replies are handled by
// the engine (engine_tree.cpp).
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/node_page_store.h"
#include "sync/tree/file_record.h"

namespace skysync {

using SyncNodeMap = std::map<std::wstring, SyncFileRecord>;  // by node id

struct SyncNodeLineFields {
  static void ToLine(const SyncFileRecord& node, engine::NodeLine& line);
  static void FromLine(engine::NodeLine&& line, SyncFileRecord& node);
};
using SyncNodePages = engine::NodePages<SyncNodeMap, SyncNodeLineFields>;

struct NodeStorage {
  SyncNodeMap nodes;
  int32_t version = 0;  // "ver" of the last "Incr.getBgsp"
  std::wstring baseGsp;  // where the next incremental listing starts; empty: no tree known
  // The incremental listing in progress.
  int32_t firstPageVersion = 0;
  int32_t pages = 0;      // pages asked so far (also the extra pages of a full listing)
  int32_t retnumSum = 0;
  SyncNodeMap changes;
  // 1 after a session reset and after a failed save: the next cycle saves and converts
  // even when nothing changed.
  bool saveDue = true;
  std::wstring path;  // nodes_page.dat in the user's folder

  void ClearIncremental();
  // Forgets the tree (a full listing follows).
  void Reset();
  // LoadNodeStorage: false (tree and base gsp empty, store deleted) when it cannot be used.
  bool Load();
  // SaveNodeStorage of the tree at the base gsp; an empty tree is never stored.
  bool Save();
};

// The list a tree converts to, and what went wrong on the way.
struct NodeTreeList {
  std::vector<SyncFileRecord> files;  // server paths filled, node-id order
  bool missingParent = false;  // a node whose walk did not reach the root (left out)
  bool duplicatePath = false;
};
// Gives every node its full path "\a\b". A node whose parent chain does not reach the root
// (a missing parent, a cycle, or a name on the way that is empty, "." or ".." or holds a
// separator) is left out, so that no path can point outside the sync folder; nodes under
// "\.Vexasyslib" are left out too.
NodeTreeList ConvertNodeTree(const SyncNodeMap& nodes);

}  // namespace skysync
