// FileInfoManager: the process-wide cache of what the file views draw for a file: the
// system icon at 16, 32, 48, 96 or 256 pixels, the type name, thumbnails with a drop
// shadow made on a worker of its own and handed to the asking window with
// WM_THUMBNAIL_READY, and the texts of file times.
//
// Icons are asked of the shell once per extension (files with an icon of their own, ".exe",
// ".ico" and ".cur" on disk, once per call) and made once per index and size; thumbnails
// are made once per path and size, off the window thread. Pictures returned stay the
// cache's unless an operation says otherwise.
#pragma once
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "shell/thumbnail_common.h"
#include "ui/ui_image.h"
#include "win/gdiplus.h"
#include "win/time.h"

class FileInfoManager {
 public:
  static constexpr int kOwnFolderIndex = 9999;  // the picture of the views' folders
  // Slots of an ImageSet, largest first.
  struct ImageSet {
    Gdiplus::Image* images[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};  // 256, 96, 48, 32, 16
  };

  FileInfoManager();
  ~FileInfoManager();
  FileInfoManager(const FileInfoManager&) = delete;
  FileInfoManager& operator=(const FileInfoManager&) = delete;

  bool Init();
  void Pause();
  void Resume();
  void PauseAndClear();
  void Stop();

  int GetIconIndex(const std::wstring& path, bool isFolder);
  int GetFolderIconIndex() const { return folderIconIndex_; }
  int GetFolderIconIndexForView() const;
  Gdiplus::Image* GetIconImage(int index, int size);
  HICON GetIconHandle(int index, int size);
  Gdiplus::Image* GetIconImageForPath(const std::wstring& path, int size, bool isFolder, bool resolve);
  std::wstring GetTypeName(const std::wstring& path, bool isFolder);
  void SetShadowImage(const TUIImageInfo& info) { iconFrame_ = info; }

  Gdiplus::Image* GetFileImage(const std::wstring& path, int size, int iconIndex, HWND window, bool wantThumbnail,
                               bool forceReload);
  Gdiplus::Image* GetImageOrIcon(const std::wstring& path, int size, int iconIndex);
  // The caller owns and deletes the result.
  Gdiplus::Image* GetImageCopy(const std::wstring& path, int size, int iconIndex);
  void SetThumbnailSource(const std::wstring& path, const std::wstring& sourceFile);
  void ClearSources();
  void CancelRequest(const std::wstring& path);
  void RenameImage(const std::wstring& oldPath, const std::wstring& newPath);
  void RemoveImage(const std::wstring& path);
  void MarkImageDirty(const std::wstring& path);
  void ClearImageCache();

  static std::wstring FormatTime(long long time64);
  static FILETIME UnixTimeToFileTime(long long time64);

  // Whether the cloud side knows a path that is not on disk as a folder (the application
  // sets it; without it such paths are files).
  static void SetKnownCloudFolderCheck(std::function<bool(const std::wstring&)> check);

  // Test use: the cached thumbnail, the number of queued jobs, the deferred pictures and
  // one round of the worker run on the calling thread.
  Gdiplus::Image* FindCachedImage(const std::wstring& path, int size);
  size_t QueuedCount() { return queue_.Size(); }
  size_t DeferredCount();
  bool IsPaused() { return worker_.IsPaused(); }
  void RunOneJob() { WorkOne(); }
  int GetFrameSize() const { return frameSize_; }

 private:
  static int SlotOf(int size);  // 0..4 for 256, 96, 48, 32, 16; -1 otherwise
  bool HasOwnIcon(const std::wstring& path) const;
  bool AskShell(const std::wstring& key, const std::wstring& query, bool cacheIndex, int& index);
  Gdiplus::Image* MakeIconImage(int index, int size);
  Gdiplus::Image* LoadThumbnail(const std::wstring& path, int size);
  void StoreImage(const std::wstring& path, Gdiplus::Image* picture, int size, HWND window);
  void WorkOne();

  std::mutex iconLock_;
  std::map<int, ImageSet> iconImages_;
  std::mutex handleLock_;
  std::map<int, std::vector<HICON>> iconHandles_;
  std::mutex imageLock_;
  std::map<std::wstring, ImageSet> thumbnails_;
  std::vector<Gdiplus::Image*> deferred_;
  std::mutex typeLock_;
  std::map<std::wstring, int> iconIndexByType_;
  std::map<std::wstring, std::wstring> typeNames_;
  TUIImageInfo iconFrame_;
  shell::ThumbnailQueue queue_;
  bool shellThumbnails_ = false;
  shell::ThumbnailWorker worker_;
  int folderIconIndex_ = 1;
  int unknownFileIconIndex_ = 0;
  int exeIconIndex_ = 0;
  int batIconIndex_ = 0;
  int frameSize_ = 48;
};

// The session's one instance, made on first use; DestroyFileInfoManager stops and frees it.
FileInfoManager* GetFileInfoManager();
void DestroyFileInfoManager();

std::wstring FormatFileTime(const FILETIME& time);
// How long ago t was, in Chinese ("刚刚", "6分钟前", "1周前", ...); now is the current time
// unless given.
std::wstring FormatRelativeTime(long long t, long long now = -1);
