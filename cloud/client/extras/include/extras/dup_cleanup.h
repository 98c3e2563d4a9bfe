// The two clean-up jobs of the duplicate-file check, over the mirror catalogue:
//
// - the delete plan: the checked files (paths relative to the mirror root) turned into the
//   shortest list of local paths, a folder whose every catalogue entry is checked standing as
//   one item instead of its files;
// - the empty-folder scan: the topmost folders of every subtree that holds nothing but
//   empty folders.
//
// A folder is taken whole (deleted, or listed as empty) only when its folder on disk holds
// nothing that the catalogue does not list, so a local file the engine has not taken up yet
// never goes to the recycle bin with it.
//
// Both walks test a stop flag between catalogue entries and end early when it is set.
#pragma once
#include <atomic>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace extras {

struct CatalogueEntry {
  std::wstring path;  // local path
  bool folder = false;
};

// The engine's catalogue of the local mirror.
class IMirrorCatalogue {
 public:
  virtual ~IMirrorCatalogue() = default;
  // The folder's entries; false when the request failed.
  virtual bool ListFolder(const std::wstring& folder, std::vector<CatalogueEntry>* entries) = 0;
  // The folder's time (FILETIME) when the engine has a file record for it; false otherwise.
  virtual bool FolderRecord(const std::wstring& folder, uint64_t* filetime) = 0;
  // The file's record as the engine holds it now; false when it knows no such file.
  virtual bool FileStamp(const std::wstring& file, struct CopyStamp* stamp) = 0;
};

// What tells one version of a cloud file from another: a new upload changes it.
struct CopyStamp {
  int64_t size = 0;
  uint64_t modified = 0;  // FILETIME
  int32_t version = 0;
  bool operator==(const CopyStamp& o) const { return size == o.size && modified == o.modified && version == o.version; }
};

// Whether every name in the disk folder is one of the catalogue's entries. A folder that is
// not on disk holds nothing local.
bool DiskFolderHoldsOnlyListed(const std::wstring& folder, const std::vector<CatalogueEntry>& entries);

struct DeleteTreeNode {
  int count = 0;  // catalogue entries of this folder found checked (files, or whole folders)
  std::wstring name;
  int selected = 0;  // 1: deleted as one item (a checked file, or a folder found whole)
  bool file = false;  // a checked file; every other node is a folder on the way to one
  DeleteTreeNode* parent = nullptr;
  std::map<std::wstring, std::unique_ptr<DeleteTreeNode>> children;
};

// A folder is whole when every entry the catalogue lists in it is a checked file or a whole
// folder. Deleting it as one item deletes whatever the cloud holds in it, so it is right only
// while the catalogue is as current as the engine can make it: with the engine still taking
// up changes, or cut off from the service, the cloud may hold files there the catalogue has
// not listed yet. The plan therefore keeps both lists: whole folders as one item, and every
// checked file by itself.
class CDeletePlan {
 public:
  // A checked file, relative to the mirror root (separated by "\" or "/").
  void AddPath(const std::wstring& relative);
  // Finds the whole folders, from the mirror root down; a stopped walk leaves the marks
  // it made so far, which no caller uses.
  void MarkWholeFolders(const std::wstring& mirrorRoot, IMirrorCatalogue& catalogue, const std::atomic<bool>& stop);
  // The local paths to delete, in name order: with `wholeFolders` a whole folder stands as
  // one item instead of its files, else every checked file stands by itself. `folders`,
  // when given, gets the number of topmost whole folders. Empty when stopped.
  std::vector<std::wstring> Collect(const std::wstring& mirrorRoot, bool wholeFolders, size_t* folders,
                                    const std::atomic<bool>& stop) const;
  const DeleteTreeNode& Root() const { return root_; }

 private:
  int MarkFolder(const std::wstring& folder, DeleteTreeNode& node, IMirrorCatalogue& catalogue,
                 const std::atomic<bool>& stop);
  void CollectDeletePaths(const std::wstring& parent, const DeleteTreeNode& node, bool wholeFolders,
                          std::vector<std::wstring>* out, size_t* folders, const std::atomic<bool>& stop) const;

  DeleteTreeNode root_;
};

// A copy as the duplicate list showed it: its path relative to the mirror root, its content
// hash and the record the search found.
struct ListedCopy {
  std::wstring relative;
  std::wstring hash;
  CopyStamp stamp;
  // For a kept copy: false when the service itself no longer holds it (asked just before a
  // deletion), though the catalogue may still list it.
  bool onService = true;
};

// The checked copies that may still go, as the catalogue stands now: a copy that is gone or
// whose content changed since the search is left out, and so is every checked copy of a
// content whose unchecked copies (`kept`) are all gone, changed or no longer on the service,
// as deleting them would remove its last copy. A content without unchecked copies was checked whole by the user.
// `skipped` counts the copies left out; empty when stopped.
std::vector<std::wstring> CopiesStillDuplicated(const std::vector<ListedCopy>& checked,
                                                const std::vector<ListedCopy>& kept, const std::wstring& mirrorRoot,
                                                IMirrorCatalogue& catalogue, const std::atomic<bool>& stop,
                                                size_t* skipped);

// Whether a row's file (relative to the mirror root) went with the local paths the recycle
// step reports removed: the path itself or a folder above it.
std::function<bool(const std::wstring& relative)> RecycledTest(const std::wstring& mirrorRoot,
                                                               std::vector<std::wstring> removed);

struct EmptyFolderEntry {
  std::wstring relativePath;  // the mirror root cut from the front of the local path
  uint64_t time = 0;          // FILETIME of the folder's record
};

// Whether the folder holds nothing but empty folders; the topmost such folders that have a
// file record are appended to `found`.
bool FindEmptyFolders(const std::wstring& folder, size_t rootLength, IMirrorCatalogue& catalogue,
                      const std::atomic<bool>& stop, std::vector<EmptyFolderEntry>* found);

// The whole scan from the mirror root.
std::vector<EmptyFolderEntry> ScanEmptyFolders(const std::wstring& mirrorRoot, IMirrorCatalogue& catalogue,
                                               const std::atomic<bool>& stop);

// Whether a folder found empty still holds nothing but empty folders, in the catalogue and on
// disk; a folder that is gone or cannot be listed is not.
bool FolderStillEmpty(const std::wstring& folder, IMirrorCatalogue& catalogue);

}  // namespace extras
