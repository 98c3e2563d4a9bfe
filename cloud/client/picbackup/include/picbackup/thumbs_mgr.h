// CThumbsMgr: the worker "ThumbsCreate.Mgr" that makes the 512 x 512 JPEG thumbnails the
// picture backup list shows. Requests (key, path) queue up; the worker names each thumbnail
// by the content of its picture, writes it when it is not there yet and hands the results,
// batched at most every 10 ms, to the sink (the manager, which posts them to its window).
//
//   RequestThumb --5121--> CreateThumbFile --> finished list --(10 ms)--> sink(results)
//   CancelThumbs --5122 at the front, carrying the number waiting--> those requests dropped
//
// The thumbnail of a picture is "<base>/512_512/<last two of hash>/<hash>.Vexacache.jpg",
// the hash being ContentHash of the picture file.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/thread.h"
#include "photo/thread_msg_queue.h"

namespace picbackup {

constexpr uint32_t kThumbRequest = 5121;
constexpr uint32_t kThumbCancel = 5122;

struct ThumbResult {
  std::wstring key;
  std::wstring path;       // the picture
  std::wstring thumbPath;  // empty when the picture could not be read
};
using ThumbResults = std::vector<ThumbResult>;

class CThumbsMgr : public CMyThread {
 public:
  using Sink = std::function<void(std::unique_ptr<ThumbResults>)>;

  CThumbsMgr() = default;
  ~CThumbsMgr() override;

  // Set before Start: where thumbnails go, and who hears of them.
  void Configure(const std::wstring& baseFolder, Sink sink);
  int Start() override;
  int Stop() override;
  bool IsStarted() const { return started_.load(); }

  void RequestThumb(const std::wstring& key, const std::wstring& path);
  // Drops the requests waiting now (none when none wait) and the results not yet reported.
  void CancelThumbs();
  size_t WaitingForTest() const { return queue_.Size(); }

  // SHA-1 of the text made of the SHA-1 of every 512 KiB block, lower-case hexadecimal;
  // empty when the file cannot be read whole.
  static std::wstring ContentHash(const std::wstring& path);
  // "<base>/512_512/<last two>/<hash>.Vexacache.jpg"; empty when the picture cannot be hashed.
  std::wstring ThumbPathFor(const std::wstring& path) const;

 private:
  struct Request {
    std::wstring key, path;
  };
  int Run() override;
  void CreateThumbFile(const Request& request);
  void Report();
  void DropWaiting(size_t count);

  std::atomic<bool> started_{false};
  skydesk::CThreadMsgQueue queue_;
  std::wstring base_;
  Sink sink_;
  // Worker only.
  std::unique_ptr<ThumbResults> finished_;
  std::map<std::wstring, ThumbResult> cache_;
};

// The process-wide maker.
CThumbsMgr& GetThumbsMgr();

}  // namespace picbackup
