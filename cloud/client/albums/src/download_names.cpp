#include "albums/download_names.h"

#include <atomic>

#include "albums/album_model.h"
#include "dialogs/file_operate_prompt.h"
#include "foundation/file_util.h"
#include "foundation/path_util.h"
#include "photo/album_cmd_mgr.h"
#include "photo/local_names.h"

namespace skydesk {

namespace {

std::atomic<IFileOperatePrompt*> g_prompt{nullptr};

// The highest number tried before a name counts as taken for good.
constexpr int kMaxNameNumber = 1024;

CString FolderOrCache(const CString& folder) {
  return folder.IsEmpty() ? GetPhotoAblumModel().Manager().GetFileCacheFolder() : folder;
}

}  // namespace

void SetAlbumFilePrompt(IFileOperatePrompt* prompt) { g_prompt.store(prompt); }
IFileOperatePrompt* GetAlbumFilePrompt() { return g_prompt.load(); }

int AskReplaceDownloadedFile(HWND owner, const CString& folder, const CString& filePath, bool promptFlag,
                             int* applyToAll) {
  const CString target = CombinePath(FolderOrCache(folder), GetFileNameFromPath(filePath));
  if (!PathExists(target)) return -1;
  if (applyToAll != nullptr && *applyToAll != 0) return 4;
  const int choice = ShowCommonFileOperatePrompt(
      GetAlbumFilePrompt(), owner, L"发现同名文件，您要使用正在下载的文件替换它吗？", L"替换", L"跳过",
      GetFileNameFromPath(target).GetString(), GetParentPath(target).GetString(), promptFlag, applyToAll);
  if (choice == 0) return 0;
  if (choice == 1) return 1;
  return 3;
}

CString MakeUniqueFileName(const CString& folder, const CString& fileName, int& counter) {
  const CString ext = GetFileExt(fileName);  // with its dot
  CString base = fileName;
  if (!ext.IsEmpty()) {
    const int at = fileName.Find(ext);
    if (at > 0) base = fileName.Left(at);
  }
  const CString dir = FolderOrCache(folder);
  while (counter < kMaxNameNumber) {
    CString candidate;
    candidate.Format(L"%s(%d)%s", base, counter, ext);
    ++counter;
    if (!PathExists(CombinePath(dir, candidate))) return candidate;
  }
  return CString();
}

CString DownloadFileName(const CString& photoName) { return IsPlainFileName(photoName) ? photoName : CString(); }

}  // namespace skydesk
