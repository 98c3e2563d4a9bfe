// The thumbnail maker.
#include "picbackup/thumbs_mgr.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "foundation/hash.h"
#include "foundation/process_util.h"
#include "photo/picture_files.h"
#include "picbackup/backup_log.h"
#include "win/text.h"
#include "win/time.h"

namespace picbackup {
namespace {

constexpr size_t kHashBlock = 524288;
constexpr DWORD kReportMs = 10;

bool FileExists(const std::wstring& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::exists(std::filesystem::path(win::WideToUtf8(path)), ec);
}

}  // namespace

CThumbsMgr& GetThumbsMgr() {
  static CThumbsMgr* maker = new CThumbsMgr();  // lives until the process ends
  return *maker;
}

CThumbsMgr::~CThumbsMgr() {
  Stop();
  DropWaiting(0);
}

void CThumbsMgr::Configure(const std::wstring& baseFolder, Sink sink) {
  base_ = baseFolder;
  sink_ = std::move(sink);
}

int CThumbsMgr::Start() {
  if (!started_.exchange(true)) CMyThread::Start();
  return 1;
}

int CThumbsMgr::Stop() {
  started_ = false;
  queue_.Wake();
  return CMyThread::Stop();
}

void CThumbsMgr::RequestThumb(const std::wstring& key, const std::wstring& path) {
  auto* request = new Request{key, path};
  queue_.Post({kThumbRequest, reinterpret_cast<uintptr_t>(request), 0});
}

void CThumbsMgr::CancelThumbs() {
  queue_.PostFront({kThumbCancel, queue_.Size(), 0});
}

void CThumbsMgr::DropWaiting(size_t count) {
  // count 0: everything (the queue is being torn down).
  for (size_t i = 0; count == 0 || i < count; ++i) {
    skydesk::ThreadMsg message;
    if (!queue_.TryGet(message)) break;
    if (message.id == kThumbRequest) delete reinterpret_cast<Request*>(message.data);
  }
}

std::wstring CThumbsMgr::ContentHash(const std::wstring& path) {
  FILE* file = std::fopen(win::WideToUtf8(path).c_str(), "rb");
  if (file == nullptr) return {};
  std::vector<unsigned char> block(kHashBlock);
  std::string blockHashes;
  uint64_t total = 0;
  for (;;) {
    const size_t got = std::fread(block.data(), 1, block.size(), file);
    if (got == 0) break;
    blockHashes += win::WideToUtf8(Md5Text(block.data(), got, 1).str());
    total += got;
  }
  const bool whole = std::ferror(file) == 0;
  std::fclose(file);
  std::error_code ec;
  const auto size = std::filesystem::file_size(std::filesystem::path(win::WideToUtf8(path)), ec);
  if (!whole || ec || total != size) return {};
  return Md5Text(blockHashes.data(), blockHashes.size(), 1).str();
}

std::wstring CThumbsMgr::ThumbPathFor(const std::wstring& path) const {
  // An unreadable picture gets no thumbnail path: its own path would put a file anywhere.
  const std::wstring hash = ContentHash(path);
  if (hash.size() < 2) return {};
  return base_ + L"/512_512/" + hash.substr(hash.size() - 2) + L"/" + hash + L".Vexacache.jpg";
}

void CThumbsMgr::CreateThumbFile(const Request& request) {
  const auto cached = cache_.find(request.key);
  if (cached != cache_.end()) {
    if (FileExists(cached->second.thumbPath) && cached->second.path == request.path) {
      finished_->push_back(cached->second);
      return;
    }
    cache_.erase(cached);
  }
  ThumbResult result{request.key, request.path, ThumbPathFor(request.path)};
  const auto begun = std::chrono::steady_clock::now();
  bool written = false;
  if (!result.thumbPath.empty()) {
    // Named by content: one made for another picture of the same content is this one's as
    // well, and is not written again under a view that may be reading it. A new one is
    // written beside its name and put in place whole, so no reader finds one half written.
    written = FileExists(result.thumbPath);
    if (!written) {
      const std::filesystem::path target(win::WideToUtf8(result.thumbPath));
      const std::wstring part = result.thumbPath + L".part";
      std::error_code ec;
      std::filesystem::create_directories(target.parent_path(), ec);
      written = skydesk::SaveReducedJpeg(CString(request.path), CString(part.c_str()));
      if (written) std::filesystem::rename(std::filesystem::path(win::WideToUtf8(part)), target, ec);
      if (!written || ec) {
        std::filesystem::remove(std::filesystem::path(win::WideToUtf8(part)), ec);
        written = false;
      }
    }
  }
  if (!written)
    PicLog(L"[ThumbsCreate.Mgr] CreateThumbFile failed: [%s|%s]", request.path.c_str(), result.thumbPath.c_str());
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count();
  PicLog(L"[ThumbsCreate.Mgr] CreateThumbFile [%fms]", ms);
  if (!written) result.thumbPath.clear();
  finished_->push_back(result);
  cache_[request.key] = result;
}

void CThumbsMgr::Report() {
  if (finished_->empty()) return;
  auto results = std::move(finished_);
  finished_ = std::make_unique<ThumbResults>();
  if (sink_) sink_(std::move(results));
}

int CThumbsMgr::Run() {
  SetThreadName("ThumbsCreate.Mgr");
  finished_ = std::make_unique<ThumbResults>();
  DWORD lastCheck = GetTickCount();
  while (IsRunning() && started_.load()) {
    if (GetTickCount() - lastCheck > kReportMs) {
      lastCheck = GetTickCount();
      Report();
    }
    skydesk::ThreadMsg message;
    if (!queue_.Get(message, 100)) continue;
    if (message.id == kThumbRequest) {
      std::unique_ptr<Request> request(reinterpret_cast<Request*>(message.data));
      CreateThumbFile(*request);
    } else if (message.id == kThumbCancel) {
      finished_->clear();
      // Only the requests that waited when the cancel was issued: with none waiting then,
      // the ones queued since are kept.
      if (message.data > 0) DropWaiting(message.data);
    }
  }
  Report();
  PicLog(L"ThumbsCreate.Mgr Exit");
  return 0;
}

}  // namespace picbackup
