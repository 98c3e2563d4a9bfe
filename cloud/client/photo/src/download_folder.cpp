// The download folder of album photos: the folder dialog, the last selected folder, and no
// downloads into the cloud mirror.
#include "binding/zeroze_impl.h"
#include "foundation/path_util.h"
#include "foundation/ui_config.h"
#include "photo/picture_files.h"
#include "shell/folder_dialog.h"
#include "ui/message_box.h"

namespace skydesk {

bool PickDownloadFolder(HWND owner, CString& folder, CUIConfig& config, desk::ZErozeimpl& binding) {
  return PickDownloadFolder(owner, folder, config, CString(binding.GetDiskRoot().c_str()));
}

bool PickDownloadFolder(HWND owner, CString& folder, CUIConfig& config, const CString& diskRoot) {
  const CString start = config.GetLastSelectFolder();
  CFolderDialog dialog(L"请选择想要下载的目标文件夹:", start.GetString(), owner, BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE);
  if (dialog.DoModal() == IDCANCEL) return false;
  folder = CString(dialog.GetFolderPath().c_str());
  // A folder without a path (nothing to store) leaves the last selected one as it was.
  if (folder.IsEmpty()) return false;
  config.SetLastSelectFolder(folder);
  if (!diskRoot.IsEmpty() && IsSubPath(diskRoot, folder)) {
    UIMessageBox(nullptr, L"为了防止误操作，不支持下载相册至云盘缓存目录。", L"Vexa云盘", MB_OK | MB_ICONINFORMATION);
    return false;
  }
  return true;
}

}  // namespace skydesk
