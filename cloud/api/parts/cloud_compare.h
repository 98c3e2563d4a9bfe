// The cloud compare: brings the cloud's complete node list onto the sync folder.
//
// For every cloud node three views of one path meet: the node, the local entry under the
// sync root and the journal row of the last synced state. The pass decides the path's
// status-cache state from them, queues a download where only the cloud changed, moves a
// local file aside (conflict backup) where both changed, and at the end erases the journal
// rows whose cloud nodes are gone, deleting their local files and folders only where that
// is safe. New local files are not uploaded here: the offline compare finds them.
//
//   node + journal + local  ->  state (synced 2, checking 7, wait down 9, not down 10, err 4)
//   wait down               ->  the host queues a download; it starts at the end-of-check step
//   journal rows left over  ->  orphans: row erased; unchanged local file erased too when the
//                              service's version moved past the journal's
//
// A pass whose node walk met a broken parent chain erases no local file or folder: a node
// that could not be placed leaves its row among the orphans although the cloud still holds
// it, and deleting its local copy would lose the user's file.
//
// Example: a.txt synced at (size 3, mtime 100, ver 1); the cloud now has (size 5, mtime 200,
// ver 2) and the disk still (3, 100): state wait down and one download queued.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "request/cloud_node.h"
#include "request/node_replies.h"

namespace skyapi {

class CSyncDB;

// States of the status cache that the pass gives.
enum CompareState : int {
  kCompareSynced = 2,
  kCompareError = 4,
  kCompareChecking = 7,
  kCompareWaitDown = 9,
  kCompareNotDown = 10,
};

// Statistics events of the pass.
inline constexpr int kStatCompareStatusChanged = 39;
inline constexpr int kStatCompareBadNodes = 38;
// The engine state the pass leaves the engine in (CheckCloud).
inline constexpr int kCompareEngineState = 3;

// Maps keyed by the lower-case server path ("\" separators).
using PathMap = std::map<std::wstring, CloudNode>;

// The lower-case key of a server path; "/" separators become "\".
std::wstring ComparePathKey(const std::wstring& serverPath);

// What the pass needs of the engine around it (engine thread).
class ICloudCompareHost {
 public:
  virtual ~ICloudCompareHost() = default;
  virtual CSyncDB& Journal() = 0;
  virtual std::wstring LocalPathOf(const std::wstring& serverPath) = 0;
  // Every file and folder under the sync root; serverPath relative to the root.
  virtual void ScanLocalTree(std::map<std::wstring, CloudNode>& entries) = 0;
  // The same entries in no particular order, each with its serverPath; the cloud compare
  // needs no order and takes them so. By default from ScanLocalTree.
  virtual void ScanLocalEntries(std::vector<CloudNode>& entries);
  virtual bool IsStopEvent() = 0;
  virtual bool IsFat32() = 0;
  // The client type given at initialisation ("UI" for the desktop client).
  virtual std::wstring ClientType() = 0;
  virtual bool IsTempOrReservedName(const std::wstring& path) = 0;
  // Moves the local path aside; false when the move failed.
  virtual bool RenameConflictCopy(const std::wstring& localPath) = 0;
  // Status cache and views.
  virtual void CacheClearAll() = 0;
  virtual bool CacheUpdate(const std::wstring& localPath, const CloudNode& node, int state, bool notify, bool exclude,
                           bool insert) = 0;
  virtual void CacheRemove(const std::wstring& localPath) = 0;
  // The views learn that the item (local path, journal row) is gone.
  virtual void NotifyGone(const std::wstring& localPath, const CloudNode& row) = 0;
  virtual void FlushView() = 0;
  // Engine values.
  virtual void SetNodeCount(size_t count) = 0;
  virtual void ResetTransferProgress() = 0;
  virtual void SetCompareDone(bool done) = 0;
  virtual void SetWorkPending(bool pending) = 0;
  // The service's tree version as the engine last learned it.
  virtual uint32_t ServerVersion() = 0;
  virtual int EngineState() = 0;
  virtual void ChangeState(int state) = 0;
  virtual void CountStat(int event, int state) = 0;
  // A download of the node to the local path, started by the end-of-check step.
  virtual void QueueCompareDownload(const CloudNode& node, const std::wstring& localPath) = 0;
  // After the pass: the remembered manual downloads go again, the download pass runs, and
  // the end-of-check step records what finished.
  virtual void AfterCompare() = 0;
};

class CloudCompare {
 public:
  explicit CloudCompare(ICloudCompareHost& host) : host_(host) {}

  // The pass; empties the node map when it runs to its end (not when stopped).
  void Run(NodeMap& nodes);

  // The decisions for one node; each appends its reason to `reason`.
  int CompareFile(CloudNode& node, std::wstring& reason, PathMap& local, PathMap& journal);
  int CompareFolder(CloudNode& node, std::wstring& reason, PathMap& local, PathMap& journal);
  // The decision for a file the client asked to download: like the compare, but nothing is
  // journaled, and a file the journal does not know or that was moved aside is fetched.
  int DecideManualDownload(const CloudNode& node, std::wstring& reason);
  // The journal rows left without a cloud node. Local entries are deleted only when
  // `deleteLocal` is set.
  void EraseOrphans(PathMap& orphans, bool deleteLocal);
  // True when the folder holds an entry (at any depth) that is not a temporary or reserved name.
  bool HasSubItem(const std::wstring& folder);

 private:
  bool TimesEqual(uint32_t a, uint32_t b);
  // The rows shared by the compare and the manual download: journal row and local entry
  // both present. `manual` marks the manual download's differences.
  int DecideJournaled(const CloudNode& node, const CloudNode& disk, const CloudNode& row, const std::wstring& path,
                      std::wstring& reason, bool manual);
  // The decisions for a node at its local path, from its local entry and its journal row
  // (either may be null). A file's local entry is taken: a second node of the same key
  // finds none.
  int DecideFile(CloudNode& node, const std::wstring& path, CloudNode* disk, const CloudNode* row,
                 std::wstring& reason);
  int DecideFolder(CloudNode& node, const std::wstring& path, const CloudNode* disk);
  int ConflictState(const std::wstring& localPath);
  void SaveRow(const CloudNode& node);

  ICloudCompareHost& host_;
  bool workPending_ = false;
};

}  // namespace skyapi
