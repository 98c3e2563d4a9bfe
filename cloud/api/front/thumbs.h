// Thumbnails: small JPEG pictures of the picture and video files the client shows, taken
// from the cache on disk, made locally from a local copy, or fetched from the service, and
// reported with callback 401. One manager per process with its worker "Api.Thumbs".
#pragma once
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "front/file_item.h"
#include "front/util.h"
#include "netul/netul.h"
#include "request/cloud_node.h"
#include "skyapi/client_api.h"
#include "win/sync.h"

namespace skyapi {




enum ThumbKind : uint32_t { kThumbNormal = 1, kThumbSafeBox = 2, kThumbCached = 4 };
uint32_t ClassifyThumbPath(const std::wstring& localPath);
bool IsLocalImageType(const std::wstring& path);
bool IsThumbTypePath(const std::wstring& path);
bool IsImageTypePath(const std::wstring& path);

// The size a picture of w x h gets inside the maximum (never enlarged, each side >= 1).
void ScaleIntoBox(int w, int h, int maxWidth, int maxHeight, int* outWidth, int* outHeight);
// Decodes, turns by the EXIF orientation, scales into the box on white and writes a JPEG.
bool CreateThumbnailJpeg(const std::wstring& source, const std::wstring& destination, int maxWidth, int maxHeight);

// What the client passes to RequestThumb for one item.
struct ThumbRequestRecord {
  uint64_t lastWrite;  // FILETIME
  uint64_t size;
  wchar_t localPath[1280];
  wchar_t source[1281];
};

class IThumbHost {
 public:
  virtual ~IThumbHost() = default;
  virtual std::wstring CloudPathOf(const std::wstring& localPath) = 0;  // "\"-separated, "" outside the root
  virtual std::wstring LocalPathOf(const std::wstring& relative) = 0;
  virtual bool CacheFileInfo(const std::wstring& path, FileItemRecord& out) = 0;
  virtual std::wstring CheckCopyCache(const std::wstring& localPath, uint32_t mtime, uint64_t size) = 0;
  virtual void Notify(uint32_t code, uint32_t size, const void* data) = 0;
  virtual IHttpLibrary* HttpLibrary() = 0;
  // Composes and starts a service command on a given task.
  virtual bool SendOnTask(IHttpTask* task, int command, const std::wstring& filePath, const std::wstring& size) = 0;
  virtual std::string UserAgent() = 0;
  virtual std::string Token() = 0;
};

class ThumbsMgr : public thread, public IHttpTaskCallback {
 public:
  struct Task {
    uint32_t state = 2;  // 0 pull list, 1 download, 2 create locally
    uint32_t kind = kThumbNormal;
    uint32_t created = 0;
    std::wstring relativePath, localPath, sizeText, source;
    int httpId = 0;
    IHttpTask* http = nullptr;
    uint32_t mtime = 0;
    uint64_t size = 0;
  };

  explicit ThumbsMgr(IThumbHost& host);
  ~ThumbsMgr() override;

  // "W_H"; empty disables thumbnails; a malformed text enables them and keeps the size.
  void SetSize(const std::wstring& text);
  std::wstring SizeText();
  bool Enabled() const { return enabled_; }
  int SetThumbDir(const std::wstring& folder);
  void PullThumbs(const wchar_t* list);
  void RequestThumbs(const ThumbRequestRecord* records, int count);
  void CancelQueued(const std::wstring& folder, uint32_t mask);
  void CancelAllQueued(uint32_t mask) { CancelQueued(std::wstring(), mask); }
  int CleanThumbs();
  int CleanSafeBoxThumbs();
  std::wstring GetCachePath(const std::wstring& localPath, const std::wstring& sizeText);
  std::wstring FindValidThumb(const std::wstring& localPath, uint32_t mtime, const std::wstring& sizeText);
  // One round of the worker (tests drive it directly).
  void Step();
  size_t QueueLength();
  bool Running() const { return running_; }
  void Start();
  void Stop();
  // Gives back every library task it holds, in flight or finished; a download in flight is
  // started again by a later step. Called before the library goes.
  void ReleaseTasks();

  void OnHttpTaskEvent(IHttpTask* task, const HttpTaskResult* result) override;

 protected:
  void Run() override;

 private:
  void ApplyWantedSet(const std::wstring& list);
  void ProcessPull(const Task& task);
  bool TryQueueLocalCreate(const FileItemRecord& record);
  void AddDownload(const CloudNode& item, const std::wstring& localPath);
  bool StartDownload(Task& task);
  void OnDownloadDone(int id, const char* data, size_t length, const std::wstring& note);
  bool SaveDownloaded(const Task& task, const char* data, size_t length);
  void LocalCreate(const Task& task);
  void NotifyReady(const std::wstring& localPath, const std::wstring& thumbPath, const std::wstring& sizeText);
  static void Release(Task& task);
  // Releases tasks taken out under the lock. Never called with the lock held: releasing a
  // task waits for a callback of the library's thread that may be waiting for the lock.
  static void ReleaseAll(const std::vector<IHttpTask*>& tasks);

  IThumbHost& host_;
  std::recursive_mutex lock_;
  HANDLE wake_;
  std::list<Task> queue_;
  std::vector<IHttpTask*> finished_;
  std::wstring folder_, safeBoxFolder_;
  std::mutex sizeLock_;
  int width_ = 58, height_ = 58;
  std::wstring sizeText_ = L"58_58";
  std::atomic<bool> enabled_{false};
  std::atomic<bool> running_{false};
};

}  // namespace skyapi
