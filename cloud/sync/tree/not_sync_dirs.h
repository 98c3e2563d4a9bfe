// Selective sync: the cloud folders the user excluded ("\a\b", no trailing "\"), in the order
// they were excluded, and the folders included again whose local content the offline delete
// must leave alone. Paths compare ignoring the case of ASCII letters. Engine thread only.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace skysync {

struct SelectSyncEntry;

class NotSyncDirs {
 public:
  // Where the two lists are kept ("notsyncdir.dat", "notofflinedel.dat"); empty: nowhere.
  void SetFiles(std::wstring notSyncFile, std::wstring notOfflineDelFile);
  // The host's include list (the folder list of SetNimbalSyncPath, each entry a cloud folder
  // below the root, "" for the root itself). While it is not empty only paths at or below one
  // of its folders sync, and the excluded folders are neither read nor asked.
  void SetIncludeList(const std::vector<std::wstring>& folders);
  bool HasIncludeList() const { return !include_.empty(); }
  // Reads both files (a missing or unreadable file gives an empty list); nothing while an
  // include list is set.
  void Load();
  void Save() const;

  void Clear() { dirs_.clear(); }
  bool Empty() const { return dirs_.empty(); }
  size_t Count() const { return dirs_.size(); }
  // The path is an excluded folder or lies below one.
  bool IsNotSyncPath(const std::wstring& serverPath) const;
  // The path is itself an excluded folder.
  bool IsNotSyncDir(const std::wstring& serverPath) const;
  // An excluded folder is the path or lies below it.
  bool HasNotSyncBelow(const std::wstring& serverPath) const;
  // Excludes the folder (folders below it go; nothing when a folder above is excluded).
  void AddNotSyncDir(const std::wstring& serverPath);
  // Excluded folders at or below `from` move to `to`; saved.
  void RenameNotSyncDir(const std::wstring& from, const std::wstring& to);
  // Excluded folders at or below the path are synced again; the path's local content is
  // kept from the offline delete until the pass ends.
  void IncludeSyncDir(const std::wstring& serverPath);
  bool IsOfflineDeleteAllowed(const std::wstring& serverPath) const;
  void ClearNotOfflineDel();
  const std::vector<std::wstring>& Dirs() const { return dirs_; }

  // The client's choices: state 0 excludes, 1 and 2 include (2 only for an excluded path),
  // -1 and empty paths carry none. Saved when there were entries.
  void Apply(const SelectSyncEntry* entries, int count);
  // The folder browser's states of a folder's children: 0 excluded, 2 partly synced, 1
  // synced; excluded direct children the service no longer lists are shown too.
  std::map<std::wstring, int32_t> ChildStates(const std::vector<std::wstring>& children, const std::wstring& folder) const;

 private:
  std::vector<std::wstring> dirs_;
  std::vector<std::wstring> include_;  // cloud form, "\" for the root
  std::set<std::wstring> notOfflineDel_;  // lower-cased
  std::wstring notSyncFile_, notOfflineDelFile_;
};

}  // namespace skysync
