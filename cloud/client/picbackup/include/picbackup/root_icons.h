// The small icons of the folder tree's first level: the desktop and documents folders
// (root types 2 and 3) and the volumes (5 and up), each made once from the system's folder
// icon of its path, and the ordinary folders' icon; kept until Clear. User-interface thread.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "picbackup/folder_tree.h"
#include "ui/ui_image.h"

namespace picbackup {

// The small system icon of a folder as an image description (rcSource the whole icon); an
// empty description when there is none. The caller owns pImage.
TUIImageInfo GetFolderIcon(const std::wstring& path);

class CPictureRootIcons {
 public:
  explicit CPictureRootIcons(const FolderKeys& keys) : keys_(keys) {}
  // Null for a type that names no root or volume, or when the system has no icon for it.
  const TUIImageInfo* GetRootIcon(int type);
  // The small system icon of an ordinary folder (the tree's folder nodes below the roots),
  // made once; null when the system has none.
  const TUIImageInfo* GetPlainFolderIcon();
  void Clear() {
    icons_.clear();
    plainFolder_ = {};
    plainFolderMade_ = false;
  }

 private:
  struct Icon {
    TUIImageInfo info;
    std::unique_ptr<Gdiplus::Image> image;
  };
  const FolderKeys& keys_;
  std::map<int, Icon> icons_;
  Icon plainFolder_;
  bool plainFolderMade_ = false;
};

}  // namespace picbackup
