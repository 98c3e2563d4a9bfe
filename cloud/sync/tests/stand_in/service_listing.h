// What the cloud service stand-in holds for an account, read by a client of its own on a
// thread of its own (the calling thread's message queue stays untouched).
#pragma once
#include <algorithm>
#include <future>
#include <string>
#include <vector>

#include "engine/node_tree.h"
#include "sync/tree/node_tree.h"
#include "transfer_harness.h"
#include "win/folders.h"

namespace skysync::testing {

// The account's files and folders as the service lists them now, sorted by server path;
// empty when the service cannot be read. `db` and `folder` are the reader's own.
inline std::vector<SyncFileRecord> ServiceFiles(const std::string& loginText, const std::wstring& db,
                                                const std::wstring& folder) {
  return std::async(std::launch::async, [&] {
           std::vector<SyncFileRecord> files;
           SyncTransferHarness checker;
           if (!checker.Start(win::ProgramDir() + L"/..", loginText, db, folder)) return files;
           auto bgsp = checker.Run(catalogue::GetBgsp());
           auto* base = bgsp ? dynamic_cast<BgspRecord*>(bgsp->reply.get()) : nullptr;
           if (!base) return files;
           SyncNodeMap nodes, changes;
           std::wstring gsp = base->bgsp, spnid;
           for (int page = 0; page < 100; ++page) {
             auto reply = checker.Run(catalogue::GetGlobalNodes(base->bgsp, gsp, spnid, 1000));
             auto* r = reply ? dynamic_cast<NodesRecord*>(reply->reply.get()) : nullptr;
             if (!r) return files;
             for (const auto& [nid, node] : r->nodes) nodes[nid] = node;
             if (r->nodes.size() < 1000 || r->gsp.empty()) break;
             gsp = r->gsp;
             spnid = r->spnid;
           }
           gsp = base->bgsp;
           spnid.clear();
           for (int page = 0; page < 100; ++page) {
             auto reply = checker.Run(catalogue::GetIncrGlobal(gsp, spnid, 1000));
             auto* r = reply ? dynamic_cast<NodesRecord*>(reply->reply.get()) : nullptr;
             if (!r) break;
             engine::MergeNewerNodes(changes, r->nodes, [](const SyncFileRecord& n) { return n.nodeVersion; });
             if (r->retnum < 1000 || r->gsp.empty()) break;
             gsp = r->gsp;
             spnid = r->spnid;
           }
           engine::ApplyNodeChanges(
               nodes, changes, [](const SyncFileRecord& n) { return n.status; },
               [](const SyncFileRecord& n) -> const std::wstring& { return n.name; });
           files = ConvertNodeTree(nodes).files;
           std::sort(files.begin(), files.end(),
                     [](const SyncFileRecord& a, const SyncFileRecord& b) { return a.serverPath < b.serverPath; });
           return files;
         })
      .get();
}

// The same as paths ("\a\b"; folders end in "\").
inline std::vector<std::wstring> ServicePaths(const std::string& loginText, const std::wstring& db,
                                              const std::wstring& folder) {
  std::vector<std::wstring> paths;
  for (const SyncFileRecord& f : ServiceFiles(loginText, db, folder))
    paths.push_back(f.serverPath + (f.IsFolder() ? L"\\" : L""));
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace skysync::testing
