// The history rows' file pictures from the icon and thumbnail cache.
#include "shell/activity_icons.h"

Gdiplus::Image* FileInfoActivityIcons::GetImageOrIcon(const std::wstring& path, int size) {
  return manager_ != nullptr ? manager_->GetImageCopy(path, size, -1) : nullptr;
}

Gdiplus::Image* FileInfoActivityIcons::GetFileImage(const std::wstring& name, int size) {
  if (manager_ == nullptr) return nullptr;
  Gdiplus::Image* icon = manager_->GetIconImage(manager_->GetIconIndex(name, false), size);
  return icon != nullptr ? icon->Clone() : nullptr;
}
