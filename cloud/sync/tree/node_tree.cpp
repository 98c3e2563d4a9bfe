/*
 * Holds the cloud tree as a flat map by node id, loads and saves it through the node page store,
 * and turns it into records with full paths. Nodes know only their parent's id, so ConvertNodeTree
 * builds each path by walking up to the root. baseGsp travels with the nodes through Load and
 * Save, and it is emptied whenever Load fails.
 */
#include "sync/tree/node_tree.h"

#include <set>

#include "engine/file_system.h"
#include "engine/sync_log.h"
#include "win/time.h"

namespace skysync {

namespace {

// A name that cannot be one step of a path below the sync folder.
bool IsBadName(const std::wstring& name) {
  return name.empty() || name == L"." || name == L".." || name.find_first_of(L"\\/") != std::wstring::npos;
}

std::wstring FoldAscii(std::wstring text) {
  for (wchar_t& c : text)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 32);
  return text;
}

// Expects a path with a leading backslash. The separator added to the prefix keeps a sibling such
// as "\.vexasyslib2" from matching.
bool IsUnderSystemLibrary(const std::wstring& path) {
  static const std::wstring kLibrary = L"\\.vexasyslib";
  const std::wstring folded = FoldAscii(path);
  return folded == kLibrary || folded.rfind(kLibrary + L"\\", 0) == 0;
}

}  // namespace

// serverPath is not written, since ConvertNodeTree derives it from names and parent ids. A field
// added here needs its counterpart in FromLine.
void SyncNodeLineFields::ToLine(const SyncFileRecord& node, engine::NodeLine& line) {
  line.nid = node.nodeId;
  line.pid = node.parentNodeId;
  line.name = node.name;
  line.folder = node.type;
  line.size = node.size;
  line.status = node.status;
  line.ctime = node.createTime;
  line.mtime = node.modifyTime;
  line.attr = node.attributes;
  line.hash = node.contentHash;
  line.ver = node.version;
  line.nv = node.nodeVersion;
}

void SyncNodeLineFields::FromLine(engine::NodeLine&& line, SyncFileRecord& node) {
  node.nodeId = std::move(line.nid);
  node.parentNodeId = std::move(line.pid);
  node.name = std::move(line.name);
  node.type = line.folder;
  node.size = line.size;
  node.status = line.status;
  node.createTime = line.ctime;
  node.modifyTime = line.mtime;
  node.attributes = line.attr;
  node.contentHash = std::move(line.hash);
  node.version = line.ver;
  node.nodeVersion = line.nv;
}

// Drops the paging progress and the collected changes but keeps nodes and baseGsp.
void NodeStorage::ClearIncremental() {
  firstPageVersion = 0;
  pages = 0;
  retnumSum = 0;
  changes.clear();
}

void NodeStorage::Reset() {
  version = 0;
  ClearIncremental();
  nodes.clear();
}

bool NodeStorage::Load() {
  if (path.empty() || !engine::PathExists(path)) {
    baseGsp.clear();
    return false;
  }
  const uint32_t start = GetTickCount();
  nodes.clear();
  if (SyncNodePages::LoadStore(path, nodes, baseGsp)) {
    engine::WriteSyncLog(0, L"[NodeStorage] load gsp:%s count:%d cost:%dms", baseGsp.c_str(),
                         static_cast<int>(nodes.size()), static_cast<int>(GetTickCount() - start));
    return true;
  }
  engine::WriteSyncLog(0, L"[NodeStorage] load FAILED cost:%dms", static_cast<int>(GetTickCount() - start));
  baseGsp.clear();
  return false;
}

bool NodeStorage::Save() {
  return !path.empty() && SyncNodePages::Save(baseGsp, nodes, path, engine::NodeSaveOptions{.storeEmptyTree = false});
}

NodeTreeList ConvertNodeTree(const SyncNodeMap& nodes) {
  NodeTreeList list;
  list.files.reserve(nodes.size());
  std::set<std::wstring> seen;
  for (const auto& [nid, node] : nodes) {
    std::wstring path = node.name;
    bool rooted = !IsBadName(node.name);
    std::wstring parent = node.parentNodeId;
    // A chain longer than the tree has nodes runs in a circle.
    for (size_t steps = 0; rooted && !parent.empty() && parent != L"0"; ++steps) {
      auto it = nodes.find(parent);
      // With two nodes naming each other as parent, steps 0 and 1 pass and step 2 equals the map
      // size, which ends the walk.
      if (it == nodes.end() || steps >= nodes.size() || IsBadName(it->second.name)) {
        rooted = false;
        break;
      }
      path = it->second.name + L"\\" + path;
      parent = it->second.parentNodeId;
    }
    if (!rooted) {
      list.missingParent = true;
      continue;
    }
    path = L"\\" + path;
    if (IsUnderSystemLibrary(path)) continue;
    // The flag only reports the clash: both records stay in the list. The comparison is
    // case-sensitive, so "\A" and "\a" do not count as duplicates.
    if (!seen.insert(path).second) list.duplicatePath = true;
    SyncFileRecord file = node;
    file.serverPath = path;
    list.files.push_back(std::move(file));
  }
  return list;
}

}  // namespace skysync
