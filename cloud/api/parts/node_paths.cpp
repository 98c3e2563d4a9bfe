#include "parts/node_paths.h"

#include "engine/sync_log.h"

namespace skyapi {

bool IsUsableNodeName(const std::wstring& name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  return name.find_first_of(L"\\/") == std::wstring::npos;
}

bool BuildServerPath(NodeMap& nodes, NodeMap::iterator node) {
  CloudNode& v = node->second;
  v.serverPath = v.name;
  if (!IsUsableNodeName(v.name)) return false;
  std::wstring cur = v.pid;
  // Every step climbs to a different node, so a chain longer than the map went round a
  // cycle (A's parent B, B's parent A): the walk ends there and the node is bad.
  size_t steps = 0;
  while (!cur.empty() && cur != kRootNodeId) {
    if (++steps > nodes.size()) {
      engine::WriteSyncLog(engine::kLogAlways, L"Allnode Error, parent cycle:%s,%s\r\n", cur, v.serverPath);
      return false;
    }
    auto parent = nodes.find(cur);
    if (parent == nodes.end()) return false;
    const CloudNode& q = parent->second;
    if (q.pid == cur) {
      engine::WriteSyncLog(engine::kLogAlways, L"Allnode Error, nid = pid:%s,%s\r\n", cur, q.name + L"\\" + v.serverPath);
      return false;
    }
    if (!IsUsableNodeName(q.name)) return false;
    cur = q.pid;
    v.serverPath = q.name + L"\\" + v.serverPath;
  }
  v.serverPath = L"\\" + v.serverPath;
  return true;
}

void TransferPaths::RememberDownload(const std::wstring& requestPath, const RememberedDownload& request) {
  std::lock_guard<std::mutex> hold(rememberedLock_);
  remembered_[requestPath] = request;
}

void TransferPaths::ForgetDownload(const std::wstring& requestPath) {
  std::lock_guard<std::mutex> hold(rememberedLock_);
  remembered_.erase(requestPath);
}

std::map<std::wstring, RememberedDownload> TransferPaths::CopyRememberedDownloads() {
  std::lock_guard<std::mutex> hold(rememberedLock_);
  return remembered_;
}

}  // namespace skyapi
