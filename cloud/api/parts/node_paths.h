// The cloud's node list as a map keyed by node id, the server path of each node built from
// its parent chain, and the engine's path-keyed lookups of running transfers.
//
// Server paths begin with "\" and put "\" between names ("\" alone is the root). The node
// map and the transfer lookups compare paths exactly, in their own case; the compare passes
// key their maps by the lower-case path instead.
#pragma once
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "request/cloud_node.h"
#include "request/node_replies.h"

namespace skyapi {

// The root's node id; a node whose parent id is this or empty lies directly in the root.
inline constexpr const wchar_t* kRootNodeId = L"0";

// A name that may stand as one component of a local path: not empty, not "." or "..", and
// without a separator. A node whose own name or an ancestor's name fails this is bad: its
// path would leave the folder it claims to be in.
bool IsUsableNodeName(const std::wstring& name);

// Sets node->second.serverPath from the node's parent chain. False when the chain is broken:
// an ancestor is missing, a node names itself as its parent ("Allnode Error" in the log), the
// walk goes round a longer cycle, or a name on the way is not usable. The path then holds
// the part built so far and the compare passes treat the node as bad.
bool BuildServerPath(NodeMap& nodes, NodeMap::iterator node);

// What a manual download asked for, remembered under its local path until it is done.
struct RememberedDownload {
  CloudNode item;
  std::wstring localPath;
  int priority = 0;
};

// The engine's path-keyed transfer bookkeeping. The two path maps belong to the engine
// thread; the remembered downloads carry their own lock because the client's thread adds
// to them.
class TransferPaths {
 public:
  // One entry per download made by the compare or a manual download.
  void AddDownloadingPath(const std::wstring& serverPath) { downloading_[serverPath] = 0; }
  void RemoveDownloadingPath(const std::wstring& serverPath) { downloading_.erase(serverPath); }
  bool IsDownloadingPath(const std::wstring& serverPath) const { return downloading_.count(serverPath) != 0; }
  // The request number of the upload running for the path.
  void AddUploadingPath(const std::wstring& serverPath, uint32_t task) { uploading_[serverPath] = task; }
  void RemoveUploadingPath(const std::wstring& serverPath) { uploading_.erase(serverPath); }
  bool IsUploadingPath(const std::wstring& serverPath) const { return uploading_.count(serverPath) != 0; }
  uint32_t UploadTaskOf(const std::wstring& serverPath) const {
    auto it = uploading_.find(serverPath);
    return it == uploading_.end() ? 0 : it->second;
  }

  // Keeps the remembered downloads in the file at `path` from now on, taking the ones it holds
  // in place of those in memory: a download asked for and not ended goes on in the next run.
  // An empty path keeps them in memory only.
  void KeepRememberedDownloadsIn(const std::wstring& path);
  // The user signed out, or the data folder of the user whose file is `path` was cleared (an
  // empty path: whichever file): the remembered downloads leave memory and nothing more is
  // written to their file, which stays as it is.
  void LeaveRememberedDownloads(const std::wstring& path = std::wstring());
  // Remembers each request under its local path (replacing an earlier request of the same
  // path) and writes the file once, also while writes are held (with the changes held so
  // far): on return the requests survive a kill.
  void RememberDownloads(const std::vector<RememberedDownload>& requests);
  void ForgetDownload(const std::wstring& requestPath);
  // A request whose downloads have all ended: it leaves memory at once and the file at its
  // next write, at the latest with the first one kDoneWriteMs after the write before (a step's
  // end, a sign-out). One download ending after another in steps of their own would otherwise
  // rewrite the file, every request left in it, for each; a kill before that write only asks
  // again for files that the next compare finds there.
  void ForgetDoneDownload(const std::wstring& requestPath);
  static constexpr uint64_t kDoneWriteMs = 5000;
  // A copy, so that the caller iterates without the lock.
  std::map<std::wstring, RememberedDownload> CopyRememberedDownloads();
  // Counts every change of the remembered downloads, so that what a caller built from them
  // can tell whether it still holds.
  uint64_t RememberedRevision();
  // The request paths, and the count of changes they stand at.
  std::vector<std::wstring> RememberedPaths(uint64_t& revision);

  // Every forget rewrites the whole file, so that one engine step that takes many (a cancel
  // of 10,000 files, their downloads ending) would rewrite it as often. While a hold is
  // open, forgets change memory only; the end of the outermost hold writes the file once
  // when something changed (a kill inside the step loses only that step's forgets).
  class WriteHold {
   public:
    explicit WriteHold(TransferPaths& paths);
    ~WriteHold();
    WriteHold(const WriteHold&) = delete;
    WriteHold& operator=(const WriteHold&) = delete;

   private:
    TransferPaths& paths_;
  };

 private:
  void HoldRememberedWrites();
  void ReleaseRememberedWrites();

  std::map<std::wstring, int> downloading_;
  std::map<std::wstring, uint32_t> uploading_;
  // Under the lock: writes the remembered downloads to their file, or with a hold open marks
  // them to be written at its end.
  void SaveRemembered();
  // Under the lock: writes them now.
  void WriteRemembered();
  // Under the lock: writes the done requests' going once they waited long enough.
  void WriteDoneIfDue();

  std::mutex rememberedLock_;
  std::map<std::wstring, RememberedDownload> remembered_;
  std::wstring rememberedFile_;
  uint64_t rememberedRevision_ = 0;
  int writeHolds_ = 0;
  bool unwritten_ = false;  // changed under a hold since the last write
  bool doneUnwritten_ = false;  // done requests forgotten since the last write
  uint64_t lastWriteTick_ = 0;
};

}  // namespace skyapi
