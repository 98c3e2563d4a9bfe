// The history rows' file pictures (IActivityFileIcons) served by FileInfoManager.
#pragma once
#include <string>

#include "lists/activity_row.h"
#include "shell/file_info_manager.h"

class FileInfoActivityIcons : public IActivityFileIcons {
 public:
  FileInfoActivityIcons(FileInfoManager* manager, std::wstring diskRoot)
      : manager_(manager), diskRoot_(std::move(diskRoot)) {}
  std::wstring GetDiskRoot() override { return diskRoot_; }
  // A copy the caller owns: the thumbnail when one can be made, else the type's icon.
  Gdiplus::Image* GetImageOrIcon(const std::wstring& path, int size) override;
  // A copy of the icon of the name's type.
  Gdiplus::Image* GetFileImage(const std::wstring& name, int size) override;

 private:
  FileInfoManager* manager_;
  std::wstring diskRoot_;
};
