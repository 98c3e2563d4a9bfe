// The cloud compare and the download pass as the library runs them: their host over the
// engine, the transfer parts, the status cache, the views and the client's download queues.
#pragma once
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/engine_queue.h"
#include "parts/download_pass.h"
#include "parts/offline_compare.h"
#include "win/file.h"

namespace skyapi {

class CCache;
class CLocalStoreMgr;
class CViewInterface;
class FrontParts;

class FrontCompareHost : public IDownloadPassHost, public IOfflineCompareHost {
 public:
  FrontCompareHost(CLocalStoreMgr& engine, FrontParts& parts, CCache& cache, CViewInterface& view)
      : engine_(engine), parts_(parts), cache_(cache), view_(view) {}

  // The client type the library was initialised with ("UI", "Desk", ...).
  void SetClientType(const std::wstring& type) { clientType_ = type; }
  // The queues the interface's download and cancel operations fill (local path, output
  // folder or ""; local path).
  using DownloadQueue = EventList<std::pair<std::wstring, std::wstring>>;
  using CancelQueue = EventList<std::wstring>;
  void SetDownloadQueues(DownloadQueue* downloads, CancelQueue* cancels) {
    downloads_ = downloads;
    cancels_ = cancels;
  }
  // Queues a download of this sync-folder file as the client's download operation does.
  void AskDownloadAgain(const std::wstring& localPath) {
    if (downloads_) downloads_->Push({localPath, std::wstring()});
  }
  // Engine values of the last pass.
  bool CompareDone() const { return compareDone_; }
  bool WorkPending() const { return workPending_; }

  CSyncDB& Journal() override;
  std::wstring LocalPathOf(const std::wstring& serverPath) override;
  void ScanLocalTree(std::map<std::wstring, CloudNode>& entries) override;
  void ScanLocalEntries(std::vector<CloudNode>& entries) override;
  bool IsStopEvent() override;
  bool IsFat32() override;
  std::wstring ClientType() override { return clientType_; }
  bool IsTempOrReservedName(const std::wstring& path) override;
  bool RenameConflictCopy(const std::wstring& localPath) override;
  void CacheClearAll() override;
  bool CacheUpdate(const std::wstring& localPath, const CloudNode& node, int state, bool notify, bool exclude,
                   bool insert) override;
  void CacheRemove(const std::wstring& localPath) override;
  void NotifyGone(const std::wstring& localPath, const CloudNode& row) override;
  void FlushView() override;
  void SetNodeCount(size_t count) override;
  void ResetTransferProgress() override;
  void SetCompareDone(bool done) override { compareDone_ = done; }
  void SetWorkPending(bool pending) override { workPending_ = pending; }
  uint32_t ServerVersion() override;
  int EngineState() override;
  void ChangeState(int state) override;
  void CountStat(int event, int state) override;
  void QueueCompareDownload(const CloudNode& node, const std::wstring& localPath) override;
  void AfterCompare() override;

  bool HasQueuedRequests() override;
  bool PopDownloadRequest(DownloadRequest& request) override;
  bool PopCancelRequest(DownloadRequest& request) override;
  bool ChangeQueueHoldsRenameOrDelete() override;
  void CancelAllTasks() override;
  void RememberDownloads(const std::vector<DownloadRequest>& requests) override;
  void ForgetDownload(const std::wstring& localPath) override;
  void ForgetDownloadIfDone(const std::wstring& localPath) override;
  // A download of the server path ended well: the requests it belonged to that have nothing
  // else left to download are done.
  void ForgetEndedDownloadRequests(const std::wstring& serverPath);
  std::wstring ServerPathOf(const std::wstring& localPath) override;
  std::vector<CachedItem> CollectItems(const std::wstring& localPath) override;
  bool IsTransferringPath(const std::wstring& serverPath) override;
  void StartDownload(const CloudNode& node, const std::wstring& target) override;
  std::vector<CancelledDownload> CancelDownloadsUnder(const std::wstring& serverPath, bool dropPartial) override;
  void ShowInViews(const std::wstring& localPath, int state) override;
  void SetCancellingDownloads(bool on) override;
  void RecalculateProgress() override;
  void FinishCloudCheck() override;

  uint64_t MaxFileSize() override;
  void ReportTooBig(const std::wstring& localPath) override;
  bool CacheState(const std::wstring& localPath, int& state) override;
  uint32_t QueueModEvent(const std::wstring& localPath, const CloudNode& entry) override;

 private:
  CLocalStoreMgr& engine_;
  FrontParts& parts_;
  DownloadQueue* downloads_ = nullptr;
  CancelQueue* cancels_ = nullptr;
  CCache& cache_;
  CViewInterface& view_;
  std::wstring clientType_ = L"UI";
  bool compareDone_ = false;
  bool workPending_ = false;
  // Records of the sync folder's entries from the scan before: unchanged files are not read again.
  win::FindRecordMemo scanMemo_;
  // The remembered download requests by their server path (ASCII letters folded, backslashes
  // between names), as of a revision of them: a download's end looks up the requests of its own path
  // and its folders instead of going through every request.
  std::unordered_map<std::wstring, std::vector<std::wstring>> rememberedByServer_;
  uint64_t rememberedRevision_ = UINT64_MAX;
};

}  // namespace skyapi
