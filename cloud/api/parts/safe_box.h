// Safe-box transfers: single uploads and downloads of files in the user's password-protected
// area, outside the ordinary sync. The client queues requests and cancellations through
// ISafeBox from any thread; each engine step (SafeBoxTransfers::Step) turns them into block
// transfer tasks of kind 2, cancels tasks, and drops the ones that ended:
//
//   AddDownload --> download requests --Step--> task (own safe key, API host) --state 7--> gone
//   AddUpload   --> upload requests   --Step--> task --stopped: 4501 kind 10--> gone
//                                                     --finished (notice sent)--> gone
//
// Every task keeps the safe key of the request that made it, so a later request with another
// key does not change what running transfers send. Progress and ends reach the client as
// callback 4501 records through the task host.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_queue.h"
#include "skyapi/safe_box.h"
#include "transfer/block_download.h"
#include "transfer/block_upload.h"

namespace skyapi {

// One queued request.
struct SafeBoxRequest {
  std::wstring nid;    // downloads: the file's node id; empty for uploads
  std::wstring path;   // the file's server path in the safe box
  std::wstring local;  // download: target folder (empty: the cache); upload: the local file
  std::wstring key;    // the safe key of the opened safe box
  uint32_t flag = 0;   // download cancellation: not 0 deletes the partial data too
};

class SafeBoxTransfers : public ISafeBox {
 public:
  // `wake` posts a step to the engine; `cacheFolder` answers the safe-box cache folder;
  // `cleanThumbs` drops the queued and stored safe-box thumbnails. The tasks report to `host`.
  SafeBoxTransfers(ITransferHost& host, std::function<void()> wake, std::function<std::wstring()> cacheFolder,
                   std::function<void()> cleanThumbs = {})
      : host_(host), wake_(std::move(wake)), cacheFolder_(std::move(cacheFolder)),
        cleanThumbs_(std::move(cleanThumbs)) {}

  int32_t AddDownload(const wchar_t* key, const wchar_t* nid, const wchar_t* serverPath,
                      const wchar_t* targetFolder) override;
  int32_t CancelDownload(const wchar_t* nid, const wchar_t* serverPath, uint32_t deletePartial) override;
  int32_t AddUpload(const wchar_t* key, const wchar_t* serverPath, const wchar_t* localPath) override;
  int32_t CancelUpload(const wchar_t* serverPath) override;
  int32_t CleanThumbs() override;

  // Engine thread: one pass over the queues and the tasks. `apiHost` is the current API
  // host; `ownerThread` and `nextTaskNumber` come from the engine.
  void Step(const std::wstring& apiHost, uint32_t ownerThread, const std::function<uint32_t()>& nextTaskNumber);
  // Engine thread.
  bool Idle() const { return downloads_.empty() && uploads_.empty(); }
  size_t DownloadCount() const { return downloads_.size(); }
  size_t UploadCount() const { return uploads_.size(); }
  const std::vector<std::unique_ptr<CSyncDownloadFile>>& Downloads() const { return downloads_; }

  // Where a download lands: the cache folder mirrors the safe-box tree when the target folder
  // is empty, else the folder joined with the file's name. Empty when the server path has
  // an empty, "." or ".." part.
  static std::wstring DownloadTarget(const std::wstring& cacheFolder, const SafeBoxRequest& request);

 private:
  int32_t Push(EventList<SafeBoxRequest>& queue, SafeBoxRequest request);

  ITransferHost& host_;
  std::function<void()> wake_;
  std::function<std::wstring()> cacheFolder_;
  std::function<void()> cleanThumbs_;
  EventList<SafeBoxRequest> downloadRequests_, downloadCancels_, uploadRequests_, uploadCancels_;
  std::vector<std::unique_ptr<CSyncDownloadFile>> downloads_;
  std::vector<std::unique_ptr<CSyncUploadFile>> uploads_;
};

}  // namespace skyapi
