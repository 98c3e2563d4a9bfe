// What the group manager and the engine binding say to each other, below both: the binding
// implements IGroupEngineBinding for the manager, and the manager implements
// IGroupEngineObserver for the binding's way back (transfer events, stored pictures, the
// signed-in user leaving).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "groups/group_records.h"
#include "win/types.h"

namespace skydesk {

// One picture the engine is asked to fetch: a thumbnail of a group file or a group logo.
struct GroupThumbItem {
  FILETIME ctime{}, atime{};
  int64_t size = 0;
  std::wstring hash;    // at most 40 characters
  std::wstring target;  // local file to write (at most 1279 characters)
  std::wstring source;  // address to fetch (at most 1279 characters)
  bool logo = false;    // a group logo: fetched as it is, its size not known
};

// What the binding calls on an attached manager.
class IGroupEngineObserver {
 public:
  // From the engine binding's callback thread, for every event 4001.
  virtual void OnGroupTransferEvent(const GroupTransferEvent& event) = 0;
  // From the engine binding's worker thread: a requested picture is stored at `localFile`.
  virtual void OnThumbnailReady(const std::wstring& requestedPath, const std::wstring& localFile) = 0;
  // Account switch or logout.
  virtual void Reset() = 0;

 protected:
  ~IGroupEngineObserver() = default;
};

// What the manager takes from the engine binding (skyapi's binding object adapts itself).
// The binding calls the manager's OnThumbnailReady from its worker thread once a requested
// picture is stored.
class IGroupEngineBinding {
 public:
  virtual ~IGroupEngineBinding() = default;
  // The mirror root under which ".Vexacache" lives.
  virtual std::wstring GetDiskRoot() = 0;
  // `handler` is the attaching manager as its IGroupEngineObserver.
  virtual void AddObserver(void* handler) = 0;
  virtual void RemoveObserver(void* handler) = 0;
  // A local path of the sync folder as its personal-space cloud path.
  virtual std::wstring ToCloudPath(const std::wstring& localPath) = 0;
  virtual void SetThumbSize(const std::wstring& sizeText) = 0;
  virtual void AddThumbItems(const std::vector<GroupThumbItem>& items) = 0;
  // The engine's group transfer queue; its events come back through OnGroupTransferEvent.
  virtual void GroupAddDownload(const std::wstring& remotePath, const std::wstring& gid, const std::wstring& host,
                                const std::wstring& localFolder) = 0;
  virtual void GroupQueueUpload(const std::wstring& localPath, const std::wstring& host, const std::wstring& gid,
                                const std::wstring& remotePath) = 0;
  virtual void GroupCancelUpload(const std::wstring& remotePath, const std::wstring& gid) = 0;
  virtual void GroupCancelDownload(const std::wstring& remotePath, const std::wstring& gid, int deleteResume) = 0;
  // 1 for a folder of the sync folder, 0 for a file, -1 when the engine does not know it.
  virtual int GetFolderFlag(const std::wstring& localPath) = 0;
};

}  // namespace skydesk
