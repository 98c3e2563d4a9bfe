// The download pass: files that live only in the cloud (not down) reach the disk when the
// client asks for them. The client's requests wait in two queues (downloads and cancels)
// that its threads fill; each engine step takes them here.
//
//   request (file or folder, to the mirror or copied out to a folder)
//     -> remembered until its download ends or is cancelled (queued again after a compare)
//     -> every file the status cache holds at or under the path: decision, then a task
//   cancel -> the running downloads at or under the path end, their rows go not down
//
// A copy out keeps the requested item's name under the output folder; a name that would
// leave that folder ("..", a separator) is skipped, so a copy never writes outside it.
#pragma once
#include <string>
#include <vector>

#include "parts/cloud_compare.h"

namespace skyapi {

struct DownloadRequest {
  std::wstring path;     // local path of the requested item in the mirror
  std::wstring outPath;  // output folder of a copy out
  bool toMirror = true;  // the target is the item's own path in the mirror
  bool dropPartial = false;  // cancels: the task deletes its partial data
};

// A status-cache row as the pass reads it.
struct CachedItem {
  std::wstring localPath;
  CloudNode node;  // serverPath, times, size, hash, version, folder flag
  int state = 0;
};

// A running download that a cancel ended.
struct CancelledDownload {
  std::wstring localPath;
  CloudNode node;
  bool journaled = false;  // its target lay in the mirror
};

// Engine states the pass reads.
inline constexpr int kDownloadStateMonitor = 5;
inline constexpr int kDownloadStateOk = 6;
inline constexpr int kDownloadStateDowning = 5;  // status-cache state of a running download
inline constexpr int kDownloadStateUploading = 3;
inline constexpr int kDownloadStateWaitUp = 8;

class IDownloadPassHost : public virtual ICloudCompareHost {
 public:
  virtual bool HasQueuedRequests() = 0;
  virtual bool PopDownloadRequest(DownloadRequest& request) = 0;
  virtual bool PopCancelRequest(DownloadRequest& request) = 0;
  // The change queue holds a rename or a delete that must reach the service first.
  virtual bool ChangeQueueHoldsRenameOrDelete() = 0;
  virtual void CancelAllTasks() = 0;
  // The requests taken in one step, remembered together; on return they survive a kill.
  virtual void RememberDownloads(const std::vector<DownloadRequest>& requests) = 0;
  virtual void ForgetDownload(const std::wstring& localPath) = 0;
  // The request of the local path is done when nothing under it is left to download (it
  // started nothing, or what it started has ended): it is not asked for again.
  virtual void ForgetDownloadIfDone(const std::wstring& localPath) = 0;
  // The server path of a local path in the mirror; "" outside it.
  virtual std::wstring ServerPathOf(const std::wstring& localPath) = 0;
  // The cache's item at the path, and for a folder every item under it (the folder first).
  virtual std::vector<CachedItem> CollectItems(const std::wstring& localPath) = 0;
  virtual bool IsTransferringPath(const std::wstring& serverPath) = 0;
  virtual void StartDownload(const CloudNode& node, const std::wstring& target) = 0;
  virtual std::vector<CancelledDownload> CancelDownloadsUnder(const std::wstring& serverPath, bool dropPartial) = 0;
  // The cache row of the path goes to the folder views (with the state given, when not 0).
  virtual void ShowInViews(const std::wstring& localPath, int state) = 0;
  // The engine's cancelling-downloads mark, set while the cancels of one pass end their tasks.
  virtual void SetCancellingDownloads(bool on) = 0;
  virtual void RecalculateProgress() = 0;
  // The end-of-check step: records finished downloads, moves on when none is left.
  virtual void FinishCloudCheck() = 0;
};

class DownloadPass {
 public:
  explicit DownloadPass(IDownloadPassHost& host) : host_(host), compare_(host) {}

  void Run();
  void ManualDownload(const std::vector<DownloadRequest>& requests);

  // The target of a copied-out item: the output folder joined with the item's server path
  // past `base`; "" when a name on the way would leave the output folder.
  static std::wstring CopyOutTarget(const std::wstring& outPath, const std::wstring& serverPath,
                                    const std::wstring& base);

 private:
  void Cancel(const std::vector<DownloadRequest>& cancels);

  IDownloadPassHost& host_;
  CloudCompare compare_;
  bool workPending_ = false;
};

}  // namespace skyapi
