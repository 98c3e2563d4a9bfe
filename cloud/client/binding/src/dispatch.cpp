// Engine events: what OnCloudEvent handles at once on the engine's threads, what it copies
// for the worker, the worker's general and catalogue passes, and the fan-out to the views.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string_view>

#include "binding/virtual_paths.h"
#include "binding/zeroze_impl.h"
#include "foundation/posted_records.h"
#include "front/callback.h"
#include "front/duplicate_search.h"
#include "front/thumbs.h"
#include "request/byte_record.h"
#include "win/file.h"
#include "win/shell.h"
#include "win/sync.h"
#include "win/text.h"
#include "win/user.h"

namespace desk {

using skyapi::FileItemRecord;
using skyapi::ThumbReadyRecord;
using skyapi::ViewItemRecord;

namespace {

// Engine callbacks counted over the whole process.
std::atomic<uint64_t> g_callbackCount{0};

// Thumbnails reach the views in blocks of this many entries.
constexpr uint32_t kThumbBatch = 20;

std::wstring Bounded(const wchar_t* text, size_t chars) { return std::wstring(text, wcsnlen(text, chars)); }

std::wstring ItemPath(const FileItemRecord& item) { return Bounded(item.localPath, skyapi::kPathChars); }

// A listing record (codes 200-202) that can be read: whole, and with entries when it says so.
const ViewItemRecord* ListingOf(const unsigned char* data, size_t length) {
  if (!data || length < sizeof(ViewItemRecord)) return nullptr;
  const auto* record = reinterpret_cast<const ViewItemRecord*>(data);
  if (record->count > 0 && !record->items) return nullptr;
  return record;
}

}  // namespace

std::vector<std::unique_ptr<ThumbReadyRecord>> CutThumbBatches(const std::vector<ThumbReadyRecord::Entry>& entries) {
  std::vector<std::unique_ptr<ThumbReadyRecord>> blocks;
  for (size_t at = 0; at < entries.size(); at += kThumbBatch) {
    auto block = std::unique_ptr<ThumbReadyRecord>(new (std::nothrow) ThumbReadyRecord);
    if (!block) continue;  // out of memory: that batch is skipped
    std::memset(block.get(), 0, sizeof *block);
    const size_t n = std::min<size_t>(kThumbBatch, entries.size() - at);
    block->count = static_cast<uint32_t>(n);
    std::copy(entries.begin() + at, entries.begin() + at + n, block->entries);
    blocks.push_back(std::move(block));
  }
  return blocks;
}

// ---- observers and fan-out ----

int ZErozeimpl::AddObserver(NetDiskViewHandler* observer) {
  if (!observer) return 0;
  std::lock_guard<std::mutex> hold(observerLock_);
  for (NetDiskViewHandler* o : observers_)
    if (o == observer) return 1;
  observers_.push_back(observer);
  return 1;
}

int ZErozeimpl::RemoveObserver(NetDiskViewHandler* observer) {
  std::unique_lock<std::mutex> hold(observerLock_);
  auto it = std::find(observers_.begin(), observers_.end(), observer);
  if (it == observers_.end()) return 0;
  observers_.erase(it);
  // Passes that still hold the view skip it from now on; one running on another thread may
  // be inside its call. Wait for those to end, taking messages sent to this thread
  // meanwhile (a view's notification may send to the window that is leaving). A pass on
  // this thread is the caller's own (a view leaving from its notification): not waited for.
  const DWORD self = GetCurrentThreadId();
  std::vector<uint64_t> waitFor;
  for (ObserverWalk* walk : walks_) {
    bool held = false;
    for (size_t i = 0; i < walk->count_; ++i)
      if (walk->slots_[i].load(std::memory_order_relaxed) == observer) {
        walk->slots_[i].store(nullptr, std::memory_order_release);
        held = true;
      }
    if (held && walk->thread_ != self) waitFor.push_back(walk->serial_);
  }
  auto running = [&] {
    for (ObserverWalk* walk : walks_)
      if (std::find(waitFor.begin(), waitFor.end(), walk->serial_) != waitFor.end()) return true;
    return false;
  };
  // Passes end once per entry of a listing: they signal only while a view waits here.
  ++walkWaiters_;
  while (running()) {
    ResetEvent(walkEnded_);
    hold.unlock();
    const HANDLE ended = walkEnded_;
    if (MsgWaitForMultipleObjects(1, &ended, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
      MSG msg;
      PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // delivers what other threads sent
    }
    hold.lock();
  }
  --walkWaiters_;
  return 1;
}

// A snapshot, so that an observer may add or remove observers from a notification.
ZErozeimpl::ObserverWalk ZErozeimpl::Observers() { return ObserverWalk(*this); }

ZErozeimpl::ObserverWalk::ObserverWalk(ZErozeimpl& owner) : owner_(owner), thread_(GetCurrentThreadId()) {
  std::lock_guard<std::mutex> hold(owner_.observerLock_);
  count_ = owner_.observers_.size();
  if (count_ <= std::size(inline_)) {
    slots_ = inline_;
  } else {
    heap_.reset(new std::atomic<NetDiskViewHandler*>[count_]);
    slots_ = heap_.get();
  }
  for (size_t i = 0; i < count_; ++i) slots_[i].store(owner_.observers_[i], std::memory_order_relaxed);
  serial_ = ++owner_.walkSerial_;
  owner_.walks_.push_back(this);
}

ZErozeimpl::ObserverWalk::~ObserverWalk() {
  std::lock_guard<std::mutex> hold(owner_.observerLock_);
  owner_.walks_.erase(std::find(owner_.walks_.begin(), owner_.walks_.end(), this));
  if (owner_.walkWaiters_ > 0 && owner_.walkEnded_) SetEvent(owner_.walkEnded_);
}

int ZErozeimpl::OnEngineReady() {
  for (NetDiskViewHandler* o : Observers())
    if (o && !o->IsViewIdle()) o->OnEngineReady();
  return 1;
}
int ZErozeimpl::OnViewEvent1() {
  for (NetDiskViewHandler* o : Observers())
    if (o && !o->IsViewIdle()) o->OnViewEvent1();
  return 1;
}
void ZErozeimpl::OnItemUpdateBegin(uint32_t count, const std::wstring& folder, uint32_t total) {
  if (updateDone_) ResetEvent(updateDone_);
  for (NetDiskViewHandler* o : Observers())
    if (o && !o->IsViewIdle()) o->OnItemUpdateBegin(count, folder, total);
}
void ZErozeimpl::OnItemUpdateEnd(uint32_t count, const std::wstring& folder, uint32_t total) {
  navigationPending_.store(0);
  for (NetDiskViewHandler* o : Observers())
    if (o && !o->IsViewIdle()) o->OnItemUpdateEnd(count, folder, total);
  if (updateDone_) SetEvent(updateDone_);
}
int ZErozeimpl::OnDirEntry(const FileItemRecord& item, uint32_t flags) {
  for (NetDiskViewHandler* o : Observers())
    if (o && !o->IsViewIdle()) o->OnDirEntry(item, flags);
  return 1;
}
// Removals reach every view, shown or not.
int ZErozeimpl::OnDirEntryRemoved(const FileItemRecord& item) {
  for (NetDiskViewHandler* o : Observers())
    if (o) o->OnDirEntryRemoved(item);
  return 1;
}
void ZErozeimpl::OnDirReset() {
  for (NetDiskViewHandler* o : Observers())
    if (o && !o->IsViewIdle()) o->OnDirReset();
}
void ZErozeimpl::SelectAllItems(int flag) {
  for (NetDiskViewHandler* o : Observers())
    if (o && !o->IsViewIdle()) o->SelectAllItems(flag);
}
int ZErozeimpl::GetAllItemNames(std::vector<std::wstring>& paths) {
  paths.clear();
  int answer = 0;
  for (NetDiskViewHandler* o : Observers())
    if (o && !o->IsViewIdle()) answer = o->GetAllItemNames(paths);
  return answer;
}
// Asks the views in order while they answer 1.
int ZErozeimpl::OnViewEvent9(int value) {
  int answer = 1;
  for (NetDiskViewHandler* o : Observers()) {
    if (!o) continue;
    answer = o->OnViewEvent9(value);
    if (answer != 1) break;
  }
  return answer;
}
void ZErozeimpl::OnTaskProgress(uint32_t code, const SyncStatusRecord& status) {
  for (NetDiskViewHandler* o : Observers())
    if (o && !o->IsViewIdle()) o->OnTaskProgress(code, status);
}
void ZErozeimpl::OnThumbnailReady(const std::wstring& path, const std::wstring& thumbnail) {
  for (NetDiskViewHandler* o : Observers())
    if (o && !o->IsViewIdle()) o->OnThumbnailReady(path, thumbnail);
}
void ZErozeimpl::OnViewEvent15(int state) {
  for (NetDiskViewHandler* o : Observers())
    if (o) o->OnViewEvent15(state);
}
void ZErozeimpl::OnViewEvent16(uint32_t low, uint32_t high) {
  for (NetDiskViewHandler* o : Observers())
    if (o) o->OnViewEvent16(low, high);
}

// ---- sinks ----

int ZErozeimpl::SetStatusSink(IStatusSink* sink) {
  std::lock_guard<std::mutex> hold(statusSinkLock_);
  statusSink_ = sink;
  return 1;
}
int ZErozeimpl::SetDiskCheckSink(IDiskCheckSink* sink) {
  std::lock_guard<std::mutex> hold(diskCheckSinkLock_);
  diskCheckSink_ = sink;
  return 1;
}
bool ZErozeimpl::GetDiskCheckRecord(skyapi::FastUploadStatsRecord& out) {
  std::lock_guard<std::mutex> hold(diskCheckSinkLock_);
  out = diskCheck_;
  return true;
}

void ZErozeimpl::AbortUpdates() {
  std::lock_guard<std::mutex> hold(abortLock_);
  abortUpdates_ = 1;
}
bool ZErozeimpl::IsUpdateAborted() {
  std::lock_guard<std::mutex> hold(abortLock_);
  return abortUpdates_ != 0;
}
bool ZErozeimpl::WaitUpdateDone(DWORD milliseconds) {
  return updateDone_ && WaitForSingleObject(updateDone_, milliseconds) == WAIT_OBJECT_0;
}

std::wstring ZErozeimpl::GetSearchKey() {
  std::lock_guard<std::mutex> hold(queueLock_);
  return searchKey_;
}

// ---- the engine's callback ----

int ZErozeimpl::OnCloudEvent(void* context, uint32_t code, uint32_t length, const void* data) {
  ++g_callbackCount;
  auto* self = static_cast<ZErozeimpl*>(context);
  if (!self) return 0;
  if (self->stopped_.load()) {
    self->Log(L"netdisk_ui", L"engine event " + std::to_wstring(code) + L" after Stop dropped");
    return 1;
  }
  switch (code) {
    case skyapi::CLOUDMSG_VIEW_DONE: self->OnViewDone(data, length); return 1;
    case skyapi::CLOUDMSG_DISK_CHECK: self->OnDiskCheck(data, length); return 1;
    case skyapi::CLOUDMSG_SHARE_CREATED:
    case skyapi::CLOUDMSG_SHARE_CANCELLED:
    case skyapi::CLOUDMSG_SHARE_PASSWORD:
    case skyapi::CLOUDMSG_LINK_SENT:
    case skyapi::CLOUDMSG_SHARE_LIST: self->OnShareEvent(code, data, length); return 1;
    case skyapi::CLOUDMSG_GROUP_EVENT:
    case skyapi::CLOUDMSG_SAFEBOX_EVENT:
    case skyapi::CLOUDMSG_PLAY_URL: self->OnTransferEvent(code, data, length); return 1;
    case skyapi::CLOUDMSG_DUP_RESULT:
    case skyapi::CLOUDMSG_DUP_PROGRESS: self->OnDuplicateSearch(code, data, length); return 1;
    case 2000:
    case 2001: self->OnFileOpResult(code, data, length); return 1;
    default: break;
  }
  // Everything else waits for the worker, but only while the main window exists.
  const HWND main = self->mainWindow_.load();
  if (!main || !IsWindow(main)) {
    if (code == skyapi::CLOUDMSG_VIEW_UPDATE || code == skyapi::CLOUDMSG_VIEW_DELETE) {
      // The entries are the engine's: give them back even when the event is dropped.
      if (const ViewItemRecord* r = ListingOf(static_cast<const unsigned char*>(data), length))
        if (r->items) self->FreeBuffer(r->items);
    }
    return 1;
  }
  QueueEntry entry;
  entry.code = code;
  if (data && length) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    entry.data.assign(bytes, bytes + length);
  }
  {
    std::lock_guard<std::mutex> hold(self->queueLock_);
    if (code == skyapi::CLOUDMSG_VIEW_UPDATE || code == skyapi::CLOUDMSG_VIEW_DELETE ||
        code == skyapi::CLOUDMSG_THUMB_READY)
      self->catalogueQueue_.push_back(std::move(entry));
    else
      self->generalQueue_.push_back(std::move(entry));
  }
  if (self->messageEvent_) SetEvent(self->messageEvent_);
  return 1;
}

void ZErozeimpl::FreeQueuedMessages() { DropQueued(false); }

void ZErozeimpl::DropQueuedListings() { DropQueued(true); }

void ZErozeimpl::DropQueued(bool listingsOnly) {
  std::vector<QueueEntry> catalogue;
  {
    std::lock_guard<std::mutex> hold(queueLock_);
    catalogue.swap(catalogueQueue_);
    if (listingsOnly) {
      // A new listing makes the queued ones and the queued re-listings stale; the engine's
      // status, idle and account notices still reach the views and the host. A stored picture
      // is not stale: the engine tells of it once, and the group logos, the group folders' and
      // the safe box's pictures wait for that notice, so it stays queued in its place.
      generalQueue_.erase(std::remove_if(generalQueue_.begin(), generalQueue_.end(),
                                         [](const QueueEntry& e) { return e.code == skyapi::CLOUDMSG_FLUSH_VIEW; }),
                          generalQueue_.end());
      const auto pictures = std::stable_partition(catalogue.begin(), catalogue.end(), [](const QueueEntry& e) {
        return e.code == skyapi::CLOUDMSG_THUMB_READY;
      });
      catalogueQueue_.assign(std::make_move_iterator(catalogue.begin()), std::make_move_iterator(pictures));
      catalogue.erase(catalogue.begin(), pictures);
    } else {
      generalQueue_.clear();
    }
  }
  for (const QueueEntry& e : catalogue) {
    if (e.code != skyapi::CLOUDMSG_VIEW_UPDATE && e.code != skyapi::CLOUDMSG_VIEW_DELETE) continue;
    if (const ViewItemRecord* r = ListingOf(e.data.data(), e.data.size()))
      if (r->items && engine_.load()) FreeBuffer(r->items);
  }
}

// ---- the worker ----

DWORD ZErozeimpl::WorkerMain(void* self) {
  static_cast<ZErozeimpl*>(self)->RunWorker();
  return 0;
}

void ZErozeimpl::RunWorker() {
  const HANDLE stop = stopEvent_, message = messageEvent_;
  for (;;) {
    const HANDLE handles[2] = {message, stop};
    if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) != WAIT_OBJECT_0) return;
    std::vector<QueueEntry> general;
    {
      std::lock_guard<std::mutex> hold(queueLock_);
      general.swap(generalQueue_);
    }
    for (const QueueEntry& e : general) OnCloudCallback(e.code, e.data.empty() ? nullptr : e.data.data(), e.data.size());
    // The pause lets listing events gather into one batch.
    if (WaitForSingleObject(stop, 100) == WAIT_OBJECT_0) return;
    CataloguePass();
  }
}

void ZErozeimpl::OnCloudCallback(uint32_t code, const unsigned char* data, size_t length) {
  switch (code) {
    case skyapi::CLOUDMSG_STATUS:
    case skyapi::CLOUDMSG_TASK_INFO: OnStatus(code, data, length); return;
    case skyapi::CLOUDMSG_ERROR_TEXT: {
      // UTF-16 with its terminating zero.
      if (data == nullptr || length < 2) return;
      std::wstring text = win::Utf16LeToWide(std::string_view(reinterpret_cast<const char*>(data), length & ~size_t{1}));
      text.resize(wcsnlen(text.c_str(), text.size()));
      if (!text.empty()) host_->OnEngineErrorText(text);
      return;
    }
    case skyapi::CLOUDMSG_FLUSH_VIEW: ViewPath(0); return;
    case skyapi::CLOUDMSG_THUMB_READY: OnThumbUpdateEvent(data, length); return;
    case skyapi::CLOUDMSG_USER_TASK: {
      const bool ok = data && length >= 8 && cloudreq::GetU32LE(data) == 0;
      const uint32_t lottery = ok ? cloudreq::GetU32LE(data + 4) : 0;
      if (ok && lottery != 0) SetUserInt(L"LastLottery", 0);
      const int state = !ok ? -1 : (lottery != 0 ? 1 : 0);
      lotteryState_.store(state);
      OnViewEvent15(state);
      return;
    }
    case skyapi::CLOUDMSG_SIGN_RESULT: {
      if (data && length >= 12 && cloudreq::GetU32LE(data) == 0) {
        const uint64_t award = cloudreq::GetU64LE(data + 4);
        // Whole MiB rounded half up; a positive award is at least 1.
        uint64_t mib = static_cast<uint64_t>(static_cast<double>(award) / 1024.0 / 1024.0 + 0.5);
        if (award > 0 && mib == 0) mib = 1;
        SetUserInt(L"LastLottery", static_cast<int>(mib));
        SetUserString(L"LastLotteryTime", std::to_wstring(static_cast<long long>(std::time(nullptr))));
        OnViewEvent16(static_cast<uint32_t>(award), static_cast<uint32_t>(award >> 32));
        OnViewEvent15(0);
      } else {
        OnViewEvent16(0xFFFFFFFFu, 0xFFFFFFFFu);
      }
      return;
    }
    case skyapi::CLOUDMSG_IDLE: host_->PostSyncState(1); return;
    case skyapi::CLOUDMSG_FINISH_COUNT: {
      // The finished-task count went back to 0: the task views hear it with the status
      // they hold, so that their finished count follows.
      SyncStatusRecord status;
      {
        std::lock_guard<std::mutex> hold(statusLock_);
        status = status_;
      }
      OnTaskProgress(code, status);
      return;
    }
    default: return;
  }
}

void ZErozeimpl::OnThumbUpdateEvent(const unsigned char* data, size_t length) {
  if (!data || length < sizeof(ThumbReadyRecord)) return;
  const auto* record = reinterpret_cast<const ThumbReadyRecord*>(data);
  if (record->count > kThumbBatch) {
    Log(L"netdisk_ui", L"thumbnail record with " + std::to_wstring(record->count) + L" entries dropped");
    return;
  }
  for (uint32_t i = 0; i < record->count; ++i) {
    const auto& e = record->entries[i];
    OnThumbnailReady(Bounded(e.localPath, std::size(e.localPath)), Bounded(e.thumbPath, std::size(e.thumbPath)));
  }
}

void ZErozeimpl::CataloguePass() {
  std::vector<QueueEntry> catalogue;
  {
    std::lock_guard<std::mutex> hold(queueLock_);
    catalogue.swap(catalogueQueue_);
  }
  if (catalogue.empty()) return;
  // The entries stay in the engine's arrays until the pass is over; the maps point into
  // them, keyed by lower-case path, so a later update or delete of a path replaces an
  // earlier one.
  std::map<std::wstring, const FileItemRecord*> updates, deletes;
  std::vector<ThumbReadyRecord::Entry> thumbs;
  std::vector<void*> arrays;
  uint32_t updateTotal = 0, deleteTotal = 0;
  bool matched = false;
  const std::wstring viewFolder = GetViewPath();
  const std::wstring key = GetCategoryFilter(&viewFolder);
  for (const QueueEntry& e : catalogue) {
    if (e.code == skyapi::CLOUDMSG_THUMB_READY) {
      if (e.data.size() < sizeof(ThumbReadyRecord)) continue;
      const auto* r = reinterpret_cast<const ThumbReadyRecord*>(e.data.data());
      const std::wstring size = Bounded(r->sizeText, std::size(r->sizeText));
      if (!size.empty() && size != GetThumbSize()) continue;
      if (r->count > kThumbBatch) {
        Log(L"netdisk_ui", L"thumbnail record with " + std::to_wstring(r->count) + L" entries dropped");
        continue;
      }
      thumbs.insert(thumbs.end(), r->entries, r->entries + r->count);
      continue;
    }
    const ViewItemRecord* r = ListingOf(e.data.data(), e.data.size());
    if (!r) {
      Log(L"netdisk_ui", L"listing record of " + std::to_wstring(e.data.size()) + L" bytes dropped");
      continue;
    }
    if (r->items) arrays.push_back(r->items);
    const std::wstring folder = Bounded(r->viewPath, std::size(r->viewPath));
    if (e.code == skyapi::CLOUDMSG_VIEW_UPDATE) {
      {
        std::lock_guard<std::mutex> hold(queueLock_);
        updateFolder_ = folder;
      }
      if (key != folder) {
        Log(L"netdisk_ui", L"ZErozeimpl::CatelogCacheMsg() " + key + L" != " + folder + L"\n");
        continue;
      }
      matched = true;
      {
        std::lock_guard<std::mutex> hold(queueLock_);
        searchKey_ = IsSearchResultPath(viewFolder) ? Bounded(r->matchedWords, std::size(r->matchedWords)) : L"";
      }
      updateTotal += r->total;
      for (uint32_t i = 0; i < r->count && !IsUpdateAborted(); ++i) {
        std::wstring path = ItemPath(r->items[i]);
        if (path.empty()) continue;
        std::wstring lower = LowerCasePath(std::move(path));
        if (!deletes.empty()) deletes.erase(lower);
        updates.insert_or_assign(std::move(lower), &r->items[i]);
      }
    } else {
      if (key != folder && !IsFromBrowserPath(key)) continue;
      deleteTotal += r->total;
      for (uint32_t i = 0; i < r->count; ++i) {
        const std::wstring lower = LowerCasePath(ItemPath(r->items[i]));
        deletes[lower] = &r->items[i];
        updates.erase(lower);
      }
    }
  }
  if (!updates.empty() || matched) OnUpdateEvent(updates, updateTotal);
  if (!deletes.empty()) {
    const uint32_t n = static_cast<uint32_t>(deletes.size());
    OnItemUpdateBegin(n, L"", deleteTotal);
    for (const auto& [path, item] : deletes) DeleteItem(*item);
    OnItemUpdateEnd(n, L"", deleteTotal);
  }
  for (void* array : arrays) FreeBuffer(array);
  for (const auto& block : CutThumbBatches(thumbs))
    OnCloudCallback(skyapi::CLOUDMSG_THUMB_READY, reinterpret_cast<const unsigned char*>(block.get()), sizeof *block);
}

void ZErozeimpl::OnUpdateEvent(std::map<std::wstring, const FileItemRecord*>& updates, uint32_t total) {
  if (!signedIn_.load()) return;
  std::wstring folder;
  {
    std::lock_guard<std::mutex> hold(queueLock_);
    folder = updateFolder_;
  }
  const uint32_t n = static_cast<uint32_t>(updates.size());
  OnItemUpdateBegin(n, folder, total);
  std::set<std::wstring> seen;
  for (const auto& [path, item] : updates) {
    if (IsUpdateAborted()) {
      pruneAfterUpdate_.store(0);
      break;
    }
    if (item->state == skyapi::kItemIgnore) continue;
    UpdateItem(*item);
    if (pruneAfterUpdate_.load()) seen.insert(path);
  }
  if (pruneAfterUpdate_.load()) {
    // Rows the views still show that the new listing no longer holds.
    std::vector<std::wstring> rows;
    GetAllItemNames(rows);
    for (const std::wstring& row : rows) {
      const std::wstring lower = LowerCasePath(row);
      if (seen.count(lower)) continue;
      FileItemRecord gone;
      skyapi::Zero(gone);
      skyapi::CopyText(gone.localPath, row);
      DeleteItem(gone);
    }
    pruneAfterUpdate_.store(0);
  }
  OnItemUpdateEnd(n, folder, total);
  sessionJustStarted_.store(0);
  if (GetSyncStatus(0).U32(SyncStatusRecord::kDisplayStatus) == 5) firstUpdate_.store(0);
}

void ZErozeimpl::UpdateItem(const FileItemRecord& item) {
  if (!signedIn_.load() || !sessionWanted_.load()) return;
  const std::wstring path = ItemPath(item);
  const bool local = item.state == skyapi::kItemSynced || item.state == skyapi::kItemNotDown;
  if (IsInCurrentView(item) != 0) {
    if (item.state == skyapi::kItemSynced) RemoveRequested(path, 0);
    return;
  }
  uint32_t flags = kDirEntryShown;
  if (local) {
    flags |= kDirEntryLocal;
    ConfirmNewItem(path);
  }
  if (IsPending(path)) flags |= kDirEntryPending;
  OnDirEntry(item, flags);
  if (item.state != skyapi::kItemSynced && item.downloadDone == 0) return;
  // The key of the after-download maps, made only when one of them holds anything.
  std::wstring key;
  const auto keyOf = [&]() -> const std::wstring& {
    if (key.empty()) key = TrimTrailingSlashes(LowerCasePath(path));
    return key;
  };
  std::wstring copyTo;
  {
    std::lock_guard<std::mutex> hold(copyMapLock_);
    auto it = copyAfterDownload_.empty() ? copyAfterDownload_.end() : copyAfterDownload_.find(keyOf());
    if (it != copyAfterDownload_.end() && PathFileExistsW(path.c_str())) {
      copyTo = it->second;
      copyAfterDownload_.erase(it);
    }
  }
  if (!copyTo.empty()) {
    copyingIn_.store(1);
    std::wstring from = path + L'\0', to = copyTo + L'\0';
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_COPY;
    op.pFrom = from.c_str();
    op.pTo = to.c_str();
    op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    SHFileOperationW(&op);
    copyingIn_.store(0);
  }
  RemoveRequested(path, 0);
  if (item.isFolder) return;
  std::wstring verb;
  bool open = false;
  {
    std::lock_guard<std::mutex> hold(openMapLock_);
    auto it = openAfterDownload_.empty() ? openAfterDownload_.end() : openAfterDownload_.find(keyOf());
    if (it != openAfterDownload_.end()) {
      verb = it->second;
      openAfterDownload_.erase(it);
      open = true;
    }
  }
  if (!open) return;
  // This is the worker's thread: the file opens on the main window's, where the open-with
  // chooser can show.
  const HWND main = mainWindow_.load();
  if (main != nullptr && IsWindow(main)) {
    const std::uintptr_t id = PostedRecords<OpenDownloadedRecord>::Hand(std::make_unique<OpenDownloadedRecord>(
        OpenDownloadedRecord{path, verb}));
    if (PostMessageW(main, WM_OPEN_DOWNLOADED, static_cast<WPARAM>(id), 0)) return;
    PostedRecords<OpenDownloadedRecord>::Take(id);
  }
  OpenRequestedFile(path, verb);
}

void ZErozeimpl::DeleteItem(const FileItemRecord& item) {
  if (!signedIn_.load() || !sessionWanted_.load()) return;
  const std::wstring path = ItemPath(item);
  if (EqualsNoCase(TrimTrailingSlashes(path), TrimTrailingSlashes(GetViewPath()))) {
    ViewPath(1);
    return;
  }
  if (IsInCurrentView(item) != 0) return;
  const std::wstring key = TrimTrailingSlashes(LowerCasePath(path));
  {
    std::lock_guard<std::mutex> hold(copyMapLock_);
    copyAfterDownload_.erase(key);
  }
  {
    std::lock_guard<std::mutex> hold(openMapLock_);
    openAfterDownload_.erase(key);
  }
  lastChange_.store(RemoveRequested(path, 0) ? 1 : 0);
  // A local file changed since the listing keeps its row.
  WIN32_FILE_ATTRIBUTE_DATA facts{};
  const bool readable = GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &facts) != 0;
  const uint64_t written =
      (static_cast<uint64_t>(facts.ftLastWriteTime.dwHighDateTime) << 32) | facts.ftLastWriteTime.dwLowDateTime;
  if (!readable || written == item.modified) {
    OnDirEntryRemoved(item);
    ClearPendingPaths();
  }
}

void ZErozeimpl::ViewPath(int mode) {
  ZEroze* api = engine_.load();
  if (!api || !signedIn_.load()) return;
  int flags;
  if (mode == 1) {
    ClearPendingPaths();
    OnDirReset();
    pruneAfterUpdate_.store(0);
    flags = 1000;
  } else {
    pruneAfterUpdate_.store(1);
    flags = -1;
  }
  DropQueuedListings();
  const std::wstring view = GetViewPath();
  if (IsCategoryOrVirtualPath(view) || IsSearchResultPath(view) || IsPhotosFolderName(view))
    api->ViewCategory(GetCategoryFilter(&view).c_str(), -1);
  else if (IsFromBrowserPath(view))
    api->ViewBrowserFolder(view.c_str(), -1);
  else
    api->ViewDirectory(view.c_str(), flags);
}

// ---- immediate handlers (engine threads) ----

void ZErozeimpl::OnViewDone(const void* data, uint32_t length) {
  const ViewItemRecord* r = ListingOf(static_cast<const unsigned char*>(data), length);
  if (!r) return;
  std::lock_guard<std::mutex> hold(downloadSetsLock_);
  const bool waiting = !requested_.empty();
  for (uint32_t i = 0; i < r->count; ++i) {
    const std::wstring path = ItemPath(r->items[i]);
    if (path.empty()) continue;
    const std::wstring lower = LowerCasePath(path);
    requested_.erase(lower);
    finishedViews_.insert(lower);
  }
  // The last requested download done here releases a waiting request as an arrival would.
  if (waiting && requested_.empty()) {
    requestedFolders_.clear();
    if (downloadsDrained_) SetEvent(downloadsDrained_);
  }
}

void ZErozeimpl::OnDiskCheck(const void* data, uint32_t length) {
  std::lock_guard<std::mutex> hold(diskCheckSinkLock_);
  diskCheck_.Zero();
  if (data) std::memcpy(diskCheck_.bytes, data, std::min<size_t>(length, skyapi::FastUploadStatsRecord::kSize));
  if (diskCheckSink_) diskCheckSink_->OnDiskCheck();
}

}  // namespace desk
