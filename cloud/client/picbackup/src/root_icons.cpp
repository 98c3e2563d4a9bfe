// Icons of the root folders and volumes.
#include "picbackup/root_icons.h"

#include "win/file.h"
#include "win/shellinfo.h"
#include "win/user.h"

namespace picbackup {

namespace {

TUIImageInfo SystemFolderIcon(const std::wstring& path, UINT flags) {
  TUIImageInfo image;
  SHFILEINFOW info{};
  if (!SHGetFileInfoW(path.c_str(), FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info, SHGFI_SYSICONINDEX | flags))
    return image;
  IImageList* list = nullptr;
  if (FAILED(SHGetImageList(SHIL_SMALL, IID_IImageList, reinterpret_cast<void**>(&list))) || list == nullptr)
    return image;
  HICON icon = nullptr;
  if (FAILED(list->GetIcon(info.iIcon, ILD_NORMAL, &icon)) || icon == nullptr) return image;
  Gdiplus::Bitmap* bitmap = Gdiplus::Bitmap::FromHICON(icon);
  DestroyIcon(icon);
  if (bitmap == nullptr) return image;
  image.pImage = bitmap;
  image.rcSource = {0, 0, static_cast<LONG>(bitmap->GetWidth()), static_cast<LONG>(bitmap->GetHeight())};
  return image;
}

}  // namespace

TUIImageInfo GetFolderIcon(const std::wstring& path) { return SystemFolderIcon(path, 0); }

const TUIImageInfo* CPictureRootIcons::GetPlainFolderIcon() {
  if (!plainFolderMade_) {
    plainFolderMade_ = true;
    // The system's icon of any folder, whatever a given path holds.
    plainFolder_.info = SystemFolderIcon(L"folder", SHGFI_USEFILEATTRIBUTES);
    plainFolder_.image.reset(plainFolder_.info.pImage);
  }
  return plainFolder_.image ? &plainFolder_.info : nullptr;
}

const TUIImageInfo* CPictureRootIcons::GetRootIcon(int type) {
  const auto known = icons_.find(type);
  if (known != icons_.end()) return known->second.image ? &known->second.info : nullptr;
  std::wstring path;
  for (const auto& [key, root] : keys_.Roots())
    if (root.type == type) path = root.path;
  if (path.empty() && type >= 5 && type <= 31)
    for (const std::wstring& volume : keys_.Volumes())
      if (keys_.GetRootType(volume) == type) path = volume;
  Icon& icon = icons_[type];
  if (path.empty()) return nullptr;
  icon.info = GetFolderIcon(path);
  icon.image.reset(icon.info.pImage);
  return icon.image ? &icon.info : nullptr;
}

}  // namespace picbackup
