// The group manager's engine binding over ZErozeimpl (see group_link.h).
#include "binding/group_link.h"

#include <algorithm>
#include <set>

#include "binding/zeroze_impl.h"
#include "front/thumbs.h"
#include "request/byte_record.h"
#include "win/time.h"

namespace desk {

namespace {

// The 4001 record (the engine's transfer record; engine/client_api.h).
constexpr uint32_t kRecordSize = 2960;
constexpr size_t kPathAt = 0, kPathUnits = 1280;
constexpr size_t kGroupAt = 2560, kGroupUnits = 64;
constexpr size_t kPercentAt = 2688, kDoneAt = 2692, kCategoryAt = 2696, kCodeAt = 2700;

template <size_t N>
void CopyBounded(wchar_t (&to)[N], const std::wstring& text) {
  const size_t n = std::min(text.size(), N - 1);
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), to);
  to[n] = 0;
}

}  // namespace

bool ReadGroupTransferRecord(const void* data, uint32_t length, skydesk::GroupTransferEvent& out) {
  if (!data || length < kRecordSize) return false;
  const auto* bytes = static_cast<const unsigned char*>(data);
  out.remotePath = cloudreq::GetUtf16Field(bytes + kPathAt, kPathUnits);
  out.gid = cloudreq::GetUtf16Field(bytes + kGroupAt, kGroupUnits);
  // Figures beyond int (a damaged record) must not turn into negative percents or codes
  // that look like "no error".
  auto figure = [&](size_t at) {
    const uint32_t v = cloudreq::GetU32LE(bytes + at);
    return v > 0x7fffffffu ? 0x7fffffff : static_cast<int>(v);
  };
  out.percent = std::min(figure(kPercentAt), 100);
  out.done = figure(kDoneAt) != 0 ? 1 : 0;
  out.errorCategory = figure(kCategoryAt);
  out.errorCode = figure(kCodeAt);
  return !out.remotePath.empty();
}

GroupEngineLink::GroupEngineLink(ZErozeimpl& binding) : binding_(binding) {}

GroupEngineLink::~GroupEngineLink() { binding_.RemoveObserver(&relay_); }

// ---- what the manager asks of the engine ----

std::wstring GroupEngineLink::GetDiskRoot() { return binding_.GetDiskRoot(); }

std::wstring GroupEngineLink::ToCloudPath(const std::wstring& localPath) { return binding_.ToCloudPath(localPath); }

void GroupEngineLink::SetThumbSize(const std::wstring& sizeText) { binding_.SetThumbSize(sizeText); }

void GroupEngineLink::AddThumbItems(const std::vector<skydesk::GroupThumbItem>& items) {
  AddThumbItems(PictureRequester::kGroups, items);
}

void GroupEngineLink::AddThumbItems(PictureRequester who, const std::vector<skydesk::GroupThumbItem>& items) {
  std::vector<skyapi::ThumbRequestRecord> records;
  records.reserve(items.size());
  for (const skydesk::GroupThumbItem& item : items) {
    skyapi::ThumbRequestRecord record{};
    // The engine keeps a picture as long as the file's time and size are the same.
    record.lastWrite = win::FileTimeToU64(item.ctime);
    // The engine takes size 0 for an empty file, which has no picture; a logo's size is not
    // known, and it has a picture.
    record.size = static_cast<uint64_t>(std::max<int64_t>(item.logo ? 1 : 0, item.size));
    CopyBounded(record.localPath, item.target);
    CopyBounded(record.source, item.source);
    records.push_back(record);
  }
  RequestPictures(who, records);
}

void GroupEngineLink::RequestPictures(PictureRequester who, const std::vector<skyapi::ThumbRequestRecord>& records) {
  const std::wstring size = binding_.GetThumbSize();
  bool awaiting = false;
  {
    std::lock_guard<std::mutex> hold(pictureLock_);
    auto& mine = awaited_[static_cast<size_t>(who)];
    std::map<std::wstring, skyapi::ThumbRequestRecord> asked;
    for (const skyapi::ThumbRequestRecord& record : records)
      if (record.localPath[0] != 0) asked[record.localPath] = record;
    // A new request replaces the requester's earlier one of the same size; its pictures of
    // other sizes keep waiting for their turn.
    if (asked.empty()) mine.erase(size);
    else mine[size] = std::move(asked);
    if (!mine.empty()) sinceBySize_.try_emplace(size, ++requestCount_);
    askedSize_ = size;
    awaiting = AwaitingLocked();
  }
  if (awaiting) WatchPictures();
  if (!AskForSize(size, records)) NextSize();
}

bool GroupEngineLink::AwaitingLocked() const {
  for (const auto& bySize : awaited_)
    for (const auto& [size, byPath] : bySize)
      if (!byPath.empty()) return true;
  return false;
}

bool GroupEngineLink::AskForSize(const std::wstring& size, const std::vector<skyapi::ThumbRequestRecord>& first) {
  std::vector<skyapi::ThumbRequestRecord> all = first;
  {
    std::lock_guard<std::mutex> hold(pictureLock_);
    std::set<std::wstring> named;
    for (const skyapi::ThumbRequestRecord& record : first) named.insert(record.localPath);
    // Everybody's pictures of this size still on their way, which this request would
    // otherwise drop: the engine fetches what its latest request names.
    for (const auto& bySize : awaited_) {
      auto pictures = bySize.find(size);
      if (pictures == bySize.end()) continue;
      for (const auto& [path, record] : pictures->second)
        if (named.insert(path).second) all.push_back(record);
    }
    if (all.empty()) sinceBySize_.erase(size);
  }
  binding_.AddThumbItems(all);
  return !all.empty();
}

void GroupEngineLink::NextSize() {
  std::wstring next;
  {
    std::lock_guard<std::mutex> hold(pictureLock_);
    // Only while the engine still has the size the link asked for last: a view that set
    // another size for its own pictures is not overridden.
    if (askedSize_ != binding_.GetThumbSize()) return;
    for (const auto& bySize : awaited_) {
      auto pictures = bySize.find(askedSize_);
      if (pictures != bySize.end() && !pictures->second.empty()) return;  // this size is not done
    }
    uint64_t oldest = 0;
    for (const auto& bySize : awaited_)
      for (const auto& [size, byPath] : bySize) {
        if (byPath.empty() || size == askedSize_) continue;
        auto since = sinceBySize_.find(size);
        const uint64_t at = since == sinceBySize_.end() ? 0 : since->second;
        if (next.empty() || at < oldest) {
          next = size;
          oldest = at;
        }
      }
    if (next.empty()) return;
    askedSize_ = next;
  }
  binding_.SetThumbSize(next);
  AskForSize(next, {});
}

size_t GroupEngineLink::AwaitedPictureCount() {
  std::lock_guard<std::mutex> hold(pictureLock_);
  size_t n = 0;
  for (const auto& bySize : awaited_)
    for (const auto& [size, byPath] : bySize) n += byPath.size();
  return n;
}

void GroupEngineLink::PictureStored(const std::wstring& localPath) {
  {
    std::lock_guard<std::mutex> hold(pictureLock_);
    // The engine reports pictures of its current size only.
    const std::wstring size = binding_.GetThumbSize();
    for (auto& bySize : awaited_) {
      auto pictures = bySize.find(size);
      if (pictures == bySize.end()) continue;
      pictures->second.erase(localPath);
      if (pictures->second.empty()) bySize.erase(pictures);
    }
    bool left = false;
    for (const auto& bySize : awaited_) left = left || bySize.count(size) != 0;
    if (!left) sinceBySize_.erase(size);
  }
  // The last picture of this size is in: the pictures of the size asked for longest ago go next.
  NextSize();
}

// The relay hears the engine's stored pictures while any are awaited, manager or not.
void GroupEngineLink::WatchPictures() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (relayAdded_) return;
    relayAdded_ = true;
  }
  binding_.AddObserver(&relay_);
}

void GroupEngineLink::GroupAddDownload(const std::wstring& remotePath, const std::wstring& gid,
                                       const std::wstring& host, const std::wstring& localFolder) {
  binding_.GroupAddDownload(remotePath, gid, host, localFolder);
}

void GroupEngineLink::GroupQueueUpload(const std::wstring& localPath, const std::wstring& host,
                                       const std::wstring& gid, const std::wstring& remotePath) {
  binding_.GroupAddUpload(remotePath, gid, host, localPath);
}

void GroupEngineLink::GroupCancelUpload(const std::wstring& remotePath, const std::wstring& gid) {
  binding_.GroupCancelUpload(remotePath, gid);
}

void GroupEngineLink::GroupCancelDownload(const std::wstring& remotePath, const std::wstring& gid, int deleteResume) {
  binding_.GroupCancelDownload(remotePath, gid, deleteResume != 0 ? 1u : 0u);
}

int GroupEngineLink::GetFolderFlag(const std::wstring& localPath) { return binding_.IsFolderPath(localPath); }

// ---- managers ----

void GroupEngineLink::AddObserver(void* manager) {
  if (!manager) return;
  bool add;
  {
    std::lock_guard<std::mutex> hold(lock_);
    auto* m = static_cast<skydesk::IGroupEngineObserver*>(manager);
    if (std::find(managers_.begin(), managers_.end(), m) != managers_.end()) return;
    managers_.push_back(m);
    add = !relayAdded_;
    relayAdded_ = true;
  }
  if (add) binding_.AddObserver(&relay_);
}

void GroupEngineLink::RemoveObserver(void* manager) {
  const bool awaiting = AwaitedPictureCount() != 0;
  bool remove;
  {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = std::find(managers_.begin(), managers_.end(), static_cast<skydesk::IGroupEngineObserver*>(manager));
    if (it == managers_.end()) return;
    managers_.erase(it);
    remove = managers_.empty() && !awaiting && relayAdded_;
    if (remove) relayAdded_ = false;
  }
  if (remove) binding_.RemoveObserver(&relay_);
}

std::vector<skydesk::IGroupEngineObserver*> GroupEngineLink::Attached() {
  std::lock_guard<std::mutex> hold(lock_);
  return managers_;
}

size_t GroupEngineLink::AttachedCount() {
  std::lock_guard<std::mutex> hold(lock_);
  return managers_.size();
}

void GroupEngineLink::Deliver(const skydesk::GroupTransferEvent& event) {
  for (skydesk::IGroupEngineObserver* manager : Attached()) manager->OnGroupTransferEvent(event);
}

void GroupEngineLink::OnSignOut() {
  {
    std::lock_guard<std::mutex> hold(pictureLock_);
    for (auto& bySize : awaited_) bySize.clear();
    sinceBySize_.clear();
  }
  for (skydesk::IGroupEngineObserver* manager : Attached()) manager->Reset();
}

void GroupEngineLink::ThumbRelay::OnThumbnailReady(const std::wstring& path, const std::wstring& picture) {
  link_.PictureStored(path);
  for (skydesk::IGroupEngineObserver* manager : link_.Attached()) manager->OnThumbnailReady(path, picture);
}

}  // namespace desk
