// ThumbnailManager: the thumbnail cache of the shared-group and safe-box views. One
// picture per path at each of 48, 96 and 256 pixels, every picture reference-counted (one
// reference for the cache, one per row that shows it), drop shadows from frames the views
// set. It never falls back to icons (the views take those from FileInfoManager).
//
// A view calls Start when its dialog opens and StopWorker when it closes; HoldWork and
// ContinueWork bracket a reload of its rows.
#pragma once
#include <map>
#include <mutex>
#include <string>

#include "shell/thumbnail_common.h"
#include "ui/ui_image.h"
#include "win/gdiplus.h"

class ThumbnailManager {
 public:
  ThumbnailManager();
  ~ThumbnailManager();
  ThumbnailManager(const ThumbnailManager&) = delete;
  ThumbnailManager& operator=(const ThumbnailManager&) = delete;

  bool Start();  // ends a worker that still runs, then starts a new one
  void StopWorker();
  void ContinueWork();
  void HoldWork();

  void SetFrameImage(const TUIImageInfo& info);
  void SetFrameImage96(const TUIImageInfo& info);
  void SetShadowImage(const TUIImageInfo& info);

  Gdiplus::Image* GetImage(const std::wstring& path, int size, HWND window, bool force);
  Gdiplus::Image* GetThumbnail(const std::wstring& path, int size);
  Gdiplus::Image* FindCached(const std::wstring& path, int size);
  int SetSource(const std::wstring& path, const std::wstring& file);
  void ClearSources();
  void CancelRequest(const std::wstring& path);
  void RenamePath(const std::wstring& oldPath, const std::wstring& newPath);
  bool CanMakeThumbnail(const std::wstring& path);

  int AddRef(Gdiplus::Image* picture);
  int ReleaseImage(Gdiplus::Image* picture);
  int GetRefCount(Gdiplus::Image* picture);
  void DropCachedImage(const std::wstring& path, int size);
  void Purge();

  static int GetMargin(int size);

  // Test use: queued jobs, and one round of the worker on the calling thread.
  size_t QueuedCount() { return queue_.Size(); }
  void RunOneJob() { WorkOne(); }

 private:
  std::map<std::wstring, Gdiplus::Image*>* MapOf(int size);
  bool GetShadowFrame(int size, TUIImageInfo& frame);
  Gdiplus::Image* LoadThumbnail(const std::wstring& path, int size);
  Gdiplus::Image* StoreImage(const std::wstring& path, Gdiplus::Image* picture, int size);
  void WorkOne();

  std::map<std::wstring, Gdiplus::Image*> thumbnails48_, thumbnails96_, thumbnails256_;
  TUIImageInfo shadow48_, shadow96_, shadow256_;
  std::mutex frameLock_;
  shell::ThumbnailQueue queue_;
  std::map<Gdiplus::Image*, int> refCounts_;
  std::recursive_mutex imageLock_;  // ReleaseImage runs inside Purge and DropCachedImage
  bool shellThumbnails_ = false;
  shell::ThumbnailWorker worker_;
};

// The two instances of the session (made on first use) and their end.
ThumbnailManager* GetGroupThumbnailManager();
ThumbnailManager* GetSafeBoxThumbnailManager();
void DestroyThumbnailManagers();
