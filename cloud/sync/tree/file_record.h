// The engine's record of one file or folder, whether it comes from the disk, the journal or
// the service's node lists, and the scans that fill it from the disk. Server paths are
// relative to the scan root, begin with "\" and use "\" between names.
#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <string>

namespace skysync {

struct SyncFileRecord {
  std::wstring serverPath;
  int64_t size = 0;          // 0 for folders
  uint32_t createTime = 0;   // Unix seconds
  uint32_t modifyTime = 0;   // Unix seconds
  uint32_t attributes = 0;   // Windows attribute bits
  uint32_t version = 0;
  std::wstring contentHash;
  std::wstring name;
  int32_t type = 0;          // nonzero: a folder
  int32_t further = 0;
  std::wstring nodeId, parentNodeId;
  int64_t nodeVersion = 0;
  int32_t status = 0;        // 0 the node exists, else it was deleted

  bool IsFolder() const { return type != 0; }
};

// Fills size, times, attributes and the folder flag when the path's attributes can be read;
// false (record unchanged) otherwise.
bool FillItemFromFile(const std::wstring& path, SyncFileRecord& item);
// Every file and folder below folder, a folder before its contents; cache folders (of this
// and other clients) are neither listed nor entered. The folders directly in `folder` are
// listed on up to four threads; the order is that of one.
void ScanLocalFolderToList(std::list<SyncFileRecord>& list, const std::wstring& folder, const std::wstring& root);
// The same keyed by the relative path lower-cased (A to Z); a later record of the same key
// replaces the earlier.
void ScanLocalFolderToMap(std::map<std::wstring, SyncFileRecord>& map, const std::wstring& folder,
                          const std::wstring& root);

}  // namespace skysync
