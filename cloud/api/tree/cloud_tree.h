// The engine's copy of the whole cloud tree (the node storage): built once from the global
// node listing, kept current with the incremental listing, stored in "nodes_page.dat"
// between runs; and the version check that starts a refresh.
#pragma once
#include <cstdint>
#include <string>

#include "request/node_replies.h"

namespace skyapi {

class CmdMgr;
class CmdContext;

// What the tree needs of the engine around it.
class ICloudTreeHost {
 public:
  virtual ~ICloudTreeHost() = default;
  virtual CmdMgr& Commands() = 0;
  virtual int EngineState() = 0;
  virtual void ChangeState(int state) = 0;
  virtual void HandleSyncError(int kind, int code) = 0;
  // The comparison pass over the stored tree.
  virtual void CompareCloud(NodeMap& nodes) = 0;
  virtual void SetDisplayedNodeCount(size_t /*count*/) {}
  virtual void ArmVersionTimer(uint32_t /*tick*/) {}
  virtual void ArmPollTimer(uint32_t /*tick*/) {}
  virtual int CometMode() { return 0; }
  virtual uint32_t KnownServerVersion() { return 0; }
  virtual void SetKnownServerVersion(uint32_t /*ver*/) {}
  virtual void RequestUserInfo(int /*flag*/) {}
  virtual void OnServerTime(uint32_t /*serverTime*/) {}
  // A duplicate-file search waiting for the tree runs its filtering.
  virtual void OnTreeReady(NodeMap& /*nodes*/) {}
  virtual void CountStat(int /*event*/, int /*value*/, int /*state*/) {}
  // The login text for the shared-names request.
  virtual std::string LoginText() { return std::string(); }
};

class CloudTree {
 public:
  static constexpr int kStateInSync = 6;
  static constexpr int kStateLoginOk = 2;

  // pageSize: the "getallnodes_page" setting (0 or less means 2000).
  CloudTree(ICloudTreeHost& host, std::wstring nodePagePath, int pageSize = 2000);

  // NodeStorage.
  bool Load();
  void Clear();
  const NodeMap& Nodes() const { return nodes_; }
  const std::wstring& Bgsp() const { return bgsp_; }
  int StorageVersion() const { return storageVersion_; }
  bool NotSaved() const { return notSaved_; }
  // The engine's data reset and the cancelling of all transfers forget the storage.
  void Reset();

  void ReqGetAllNodes();
  void OnGetVersion(CmdContext& context);
  void OnGetBgsp(CmdContext& context);
  void OnGlobalNodesPage(CmdContext& context);
  void OnIncrGlobal(CmdContext& context);
  // Routes a finished tree command (ids 5, 15, 16, 17); false for others.
  bool OnCommand(CmdContext& context);

  // Incremental pass figures.
  int IncrementalPages() const { return pageCounter_; }
  int IncrementalEntries() const { return entryCount_; }

 private:
  uint32_t RequestCount(const CmdContext& context) const;

  ICloudTreeHost& host_;
  std::wstring path_;
  uint32_t pageSize_;
  int storageVersion_ = 0;
  NodeMap nodes_;
  std::wstring bgsp_;
  // Set until this engine has written the storage itself: the first incremental pass after
  // a start (or after a reset) saves it and runs the comparison pass even when the stored
  // tree is already at the server's version, so that what changed on the disk while the
  // engine was not running, and uploads it did not finish, are taken up again.
  bool notSaved_ = true;
  int firstVersion_ = 0;
  int pageCounter_ = 0;
  int entryCount_ = 0;
  NodeMap incremental_;
};

}  // namespace skyapi
