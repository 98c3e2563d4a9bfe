// The records of the group manager: a group, a file or folder of a group, and the request
// records its commands carry as payloads of their result messages.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "win/types.h"

namespace skydesk {

// One shared group. Two records are the same group when their gids are equal.
struct CloudGroupInfo {
  std::wstring gid;
  std::wstring code;      // sent with GroupInfo.applyJoin (hot groups)
  std::wstring cqid;      // account id of the creator
  std::wstring uname;     // name of the creator
  std::wstring name;      // '/', '\', '<', '>' replaced by their full-width forms
  std::wstring logo;      // address of the logo picture
  std::wstring remark;
  std::wstring logoFile;  // local file of the cached logo
  FILETIME ctime{};       // creation time (wall clock); orders the user's groups
  FILETIME mtime{};
  int cid = 0;            // cluster id: selects the numbered group host
  int categoryId = 0;     // hot groups
  int userCount = 0;
  int role = 0;           // kRole* of the user in the group
  int64_t addGroupTime = 0;
  uint64_t totalSize = 0, usedSize = 0;  // group space (Group.getGroups)
  int fileCount = 0;      // files of a hot group (PublicGroup.getGroups)
  int last = -1;          // the views' own value (the tree item of the group)

  bool operator==(const CloudGroupInfo& other) const { return gid == other.gid; }
};

// One file or folder of a group as a listing gives it.
struct CloudFileInfo {
  std::wstring path;  // remote path, folders without the trailing '/'
  std::wstring name;
  int64_t ctime = 0, atime = 0, mtime = 0;  // seconds since 1970
  uint32_t attributes = 0;
  int64_t size = 0;
  int64_t version = 0;
  bool folder = false;
  std::wstring hash;
  int ddcnt = 0, dpcnt = 0;
  int64_t nid = 0, pid = 0;
  std::wstring ownerId, ownerName;
  // Folders: one entry per thumbnail size text whose listing was fetched (empty value).
  // Files: the thumbnail address of each size the service gave.
  std::map<std::wstring, std::wstring> texts;
};

// A listing or thumbnail query and the payload of its result messages.
struct GroupFolderRequest {
  std::wstring gid;
  std::wstring path;    // remote folder as the caller gave it
  int callerValue = 0;  // handed back with the result of a plain listing
  int sizeCode = 0;     // thumbnail size code, 0 for listings
};

struct GroupRecycleRequest {
  std::wstring gid;
  std::vector<std::wstring> allPaths;   // every path the caller passed
  std::vector<std::wstring> sentPaths;  // the paths the user may delete, sent
  int result = 0;
};

struct GroupRenameRequest {
  std::wstring gid, oldPath, newPath;
  int result = 0;
};

struct GroupKickRequest {
  std::wstring gid, memberId, memberName;
  int clean = 0;
  int result = 0;
};

// One file of a transfer batch. Two items are the same item when group id and remote path
// (file.path) are equal.
struct GroupTransferItem {
  std::wstring gid;
  CloudFileInfo file;     // path: the remote path; size: the byte count
  std::wstring localPath;  // download: the local folder to write into; upload: the local file
  int errorCategory = 0;
  int errorCode = 0;
  int percent = 0;
  int done = 0;
};

// The engine's group transfer event (callback 4001).
struct GroupTransferEvent {
  std::wstring remotePath;
  std::wstring gid;
  int percent = 0;
  int done = 0;
  int errorCategory = 0;
  int errorCode = 0;
};

// The questions a caller answers during an upload: 0 upload the entry, 1 skip it, 4 abort;
// any other value skips it.
class IPreUploadCallback {
 public:
  virtual ~IPreUploadCallback() = default;
  virtual int OnExistingFile(int own, const std::wstring& localPath, const std::wstring& cachePath) = 0;
  virtual int OnSystemFile(int folder, const std::wstring& localPath, const std::wstring& remoteFolder) = 0;
  virtual int OnMissingFile(const std::wstring& localPath) = 0;
};

// One file or folder of a copy between a group and the personal space ("Pan").
struct GroupDumpItem {
  std::wstring path;      // group path (to Pan) or personal cloud path, folders ending in '/' (to group)
  std::wstring nid;       // node id of the source in its space
  std::wstring ownerQid;  // owner of the node of that name in the target group folder
  int folder = 0;
  int errorCode = 0;
  int exists = 0;   // the target group folder holds that name
  int replace = 0;  // replace the file / merge into the folder
};

// The questions of an import into a group. Reasons: 0 the existing node is a folder or one's
// own file, 1 a file of another member. Decisions: 1 skip, 2 replace or merge, 3 copy under a
// new name, 4 cancel the whole copy.
class IPreImportCallback {
 public:
  virtual ~IPreImportCallback() = default;
  virtual int OnNameClash(int reason, const GroupDumpItem& item, const std::wstring& target, int folder) = 0;
};

// The payload of one copy command.
struct GroupDumpRequest {
  std::wstring gid;
  std::vector<GroupDumpItem> items;
  std::wstring target;
  IPreImportCallback* callback = nullptr;
  int generation = 0;  // the copy it belongs to
};

// The result of a copy (handed out under WM_GROUP_DUMP_TO_PAN_DONE / _TO_GROUP_DONE; the
// receiver takes it with TakeGroupDumpResult).
struct GroupDumpResult {
  int copied = 0;
  int failed = 0;
  int lastError = 0;
  std::wstring target;
};

// The thumbnail sizes: "58_58" 1, "128_128" 2, "256_256" 3, "800_600" 4, "1280_1280" 5;
// any other text is code 0, and code 0 has the empty text.
int ThumbSizeCode(const std::wstring& text);
std::wstring ThumbSizeText(int code);

}  // namespace skydesk
