// The directory views: one worker thread "Api.View" serves folder, category, search and
// browser-folder listings from the status cache, keeps the client's current view and
// forwards changes of single entries while they concern it.
#pragma once
#include <cstdint>
#include <set>
#include <string>

#include "engine/engine_queue.h"
#include "engine/thread.h"
#include "front/file_item.h"
#include "front/pinyin.h"

namespace skyapi {

class CCache;

enum class ViewKind : uint32_t {
  Directory = 1,
  ItemUpdate = 2,
  ItemDelete = 3,
  ClearView = 4,
  Category = 7,
  NotifyParent = 8,
  BrowserFolder = 9,
};

struct ViewRequest {
  uint32_t kind = 0;
  wchar_t path[kPathChars] = {};
  FileItemRecord record{};
  int32_t limit = 9999;
  uint32_t reserved = 0;
  uint32_t clearFlag = 0;
};

class IViewHost {
 public:
  virtual ~IViewHost() = default;
  virtual std::wstring Root() = 0;
  virtual uint32_t PublicStatus() = 0;
  // Whether a download of exactly this path is under way.
  virtual bool IsDownloading(const std::wstring& path) = 0;
  virtual void Notify(uint32_t code, uint32_t size, const void* data) = 0;
  virtual CCache& Cache() = 0;
  // The cloud path of a local path, for the log.
  virtual std::wstring CloudPath(const std::wstring& path) = 0;
};

// Frees the item arrays of view messages.
void FreeViewArray(FileItemRecord* items);

class CViewInterface : public engine::CMyThread {
 public:
  static constexpr const wchar_t* kBrowserFolder = L"来自-浏览器";

  explicit CViewInterface(IViewHost& host) : host_(host) {}
  ~CViewInterface() override;

  int Stop() override;
  int Run() override;

  bool ViewDirectory(const wchar_t* path, int32_t limit);
  bool ViewCategory(const wchar_t* text, int32_t limit);
  bool ViewBrowserFolder(const wchar_t* path, int32_t limit);
  bool PostItemChange(const FileItemRecord& record, uint32_t kind);
  bool PostNotifyParent(const std::wstring& path);
  void PostClearView(uint32_t flag);
  void FlushView();

  // Serves one request as the thread does (tests drive it directly).
  void Handle(const ViewRequest& request);
  void FlushPendingParents();
  const std::wstring& CurrentView() const { return current_; }
  const ViewFilter& Filter() const { return filter_; }
  size_t QueueLength() { return queue_.Size(); }

 private:
  bool Queue(ViewRequest request);
  bool Gate();
  void SendBatch(uint32_t code, const std::wstring& viewPath, FileItemRecord* items, uint32_t count, uint32_t total,
                 const std::wstring& words);
  void Refresh(FileItemRecord& record);
  void ListDirectory(const ViewRequest& r);
  void OneBatch(std::vector<FileItemRecord>& found, int32_t limit, const std::wstring& viewPath);
  void ParentCheck(const std::wstring& parent);
  void NotifyParentOfChild(const std::wstring& viewPath, const FileItemRecord& record);
  bool IsInView(const std::wstring& path);

  IViewHost& host_;
  EventList<ViewRequest> queue_;
  std::mutex pendingLock_;
  std::set<std::wstring> pending_;
  std::wstring current_;
  ViewFilter filter_;
  uint32_t lastFlush_ = 0;
};

}  // namespace skyapi
