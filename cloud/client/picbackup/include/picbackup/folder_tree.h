// The picture backup's folder tree: folder keys, the root folders and the tree of
// PIC_DIR_INFO nodes whose counts cover the pictures below them.
//
// Folder keys. A picture's folder is known by its path, except below the two root folders:
// the desktop is written "A0:" and the documents folder "A1:" (A0:/Trip/Day1). Where the
// Windows client had a drive "D:" a volume's mount point stands, and it is one component of
// the key (/mnt/data/Trip splits into /mnt/data, /mnt/data/Trip); a folder on no listed
// volume starts at "/".
//
//   tree root ("所有图片")
//     A0: ("桌面")           count = every picture below
//       A0:/Trip
//         A0:/Trip/Day1     picture keys of the pictures directly in it
//     /mnt/data
//
// The tree lives on the user-interface thread; a node pointer stays valid until the next
// change of the tree.
#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "picbackup/picture_record.h"

namespace picbackup {

struct PictureRootInfo {
  std::wstring path;
  std::wstring key;          // "A0:" or "A1:"
  std::wstring displayName;  // "桌面" or "我的文档"
  int type = 0;              // 2 desktop, 3 documents
};

// Folder keys of one machine: the two root folders and the volumes that stand for drives.
class FolderKeys {
 public:
  FolderKeys() = default;
  FolderKeys(const std::wstring& desktop, const std::wstring& documents, std::vector<std::wstring> volumes);

  std::wstring GetFolderKey(const std::wstring& picturePath) const;
  // The chain of keys from the first component to the whole key; false for an empty key.
  bool SplitFolderKey(const std::wstring& key, std::vector<std::wstring>& chain) const;
  std::wstring ResolveFolderKey(const std::wstring& key) const;
  std::wstring GetFolderDisplayName(const std::wstring& key) const;
  // 2 or 3 for the root keys, 5 and up (at most 31) for a listed volume, else 0.
  int GetRootType(const std::wstring& key) const;
  const std::map<std::wstring, PictureRootInfo>& Roots() const { return roots_; }
  const std::vector<std::wstring>& Volumes() const { return volumes_; }

 private:
  std::map<std::wstring, PictureRootInfo> roots_;  // by key
  std::vector<std::wstring> volumes_;
};

using FolderGroups = std::map<std::wstring, PicList>;  // folder key -> pictures, by key

// Groups the live records by folder key, in list order within each folder.
void GroupByFolder(const FolderKeys& keys, const PicList& pictures, FolderGroups& groups);

struct PIC_DIR_INFO {
  std::wstring name;         // the folder key; empty for the tree root
  std::wstring displayName;
  int count = 0;             // pictures in this folder and below
  int cameraCount = 0;       // of them, category 1
  int otherCount = 0;        // of them, category 2
  // Ordered by name lowered A-Z (then by the exact name, so that folders whose names differ
  // only in letter case, which this file system keeps apart, both have a node).
  std::map<std::pair<std::string, std::wstring>, std::unique_ptr<PIC_DIR_INFO>> children;
  std::vector<std::wstring> pictureKeys;  // pictures directly in this folder
  PIC_DIR_INFO* parent = nullptr;
};

class CPictureFolderTree {
 public:
  explicit CPictureFolderTree(const FolderKeys& keys) : keys_(keys) {}

  bool EnsureTreeRoot();
  PIC_DIR_INFO* Root() { return root_.get(); }
  // Null for an empty tree; the root for an empty key.
  PIC_DIR_INFO* FindFolderNode(const std::wstring& key);
  // Adds the groups; answers the highest nodes whose children or counts changed (the root
  // alone when it was just made).
  std::set<PIC_DIR_INFO*> AddPictureGroups(const FolderGroups& groups);
  void RemovePictureGroups(const FolderGroups& groups);
  // Removes, below the root, every node whose count is 0.
  void PruneEmptyFolders();
  // Keys of the pictures of the node and every node below it.
  static void CollectKeys(const PIC_DIR_INFO& node, std::vector<std::wstring>& keys);
  // Takes the node and its subtree out; the ancestors' counts fall by the node's counts.
  void RemoveNode(PIC_DIR_INFO* node);
  void Clear();
  // Every picture added and not removed since the last Clear.
  const std::vector<PicWeak>& TreePictures() const { return treePictures_; }

 private:
  struct Counts {
    int n = 0, camera = 0, other = 0;
  };
  static Counts CountOf(const PicList& records);
  static void Add(PIC_DIR_INFO& node, const Counts& c, int sign);
  static std::pair<std::string, std::wstring> OrderOf(const std::wstring& name);
  void AddPicturesToFolder(const std::wstring& key, const PicList& records, std::set<PIC_DIR_INFO*>& changed);

  const FolderKeys& keys_;
  std::unique_ptr<PIC_DIR_INFO> root_;
  std::vector<PicWeak> treePictures_;
};

}  // namespace picbackup
