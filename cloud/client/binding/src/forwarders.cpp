// Sharing, group, safe-box, duplicate-search and video forwarders, and the delivery of
// their answers (codes 703-706, 5005, 4001, 4501, 5001, 5002, 5003) on the engine's thread
// to whoever registered for them.
#include <cstring>

#include "binding/zeroze_impl.h"
#include "foundation/posted_records.h"
#include "front/callback.h"
#include "front/duplicate_search.h"
#include "request/byte_record.h"
#include "skyapi/group_manager.h"
#include "skyapi/safe_box.h"
#include "win/user.h"

namespace desk {

namespace {

// The play-address record of code 5001: result, value, then three UTF-16 texts.
constexpr size_t kPlayPathAt = 408, kPlayAddressAt = 8600, kPlayNameAt = 12696;
// Offsets count bytes and field lengths count UTF-16 units: the path field runs up to the address,
// (8600 - 408) / 2 = 4096 units.
constexpr size_t kPlayPathUnits = (kPlayAddressAt - kPlayPathAt) / 2;
constexpr size_t kPlayTextUnits = (kPlayNameAt - kPlayAddressAt) / 2;
// The name field is taken to be as long as the address field, 2048 units, so the record ends at
// 12696 + 4096 = 16792 bytes.
constexpr size_t kPlayRecordEnd = kPlayNameAt + kPlayTextUnits * 2;

// The pointers borrow from the strings in texts, so that vector must outlive the result and stay
// unchanged while it is in use.
std::vector<const wchar_t*> Pointers(const std::vector<std::wstring>& texts) {
  std::vector<const wchar_t*> out;
  for (const std::wstring& t : texts) out.push_back(t.c_str());
  return out;
}

}  // namespace

// ---- sharing ----

int ZErozeimpl::CreateShare(const std::vector<std::wstring>& paths) {
  ZEroze* api = engine_.load();
  // No paths and no engine both give -1 here, while most forwarders in this file answer 0 without
  // an engine.
  if (paths.empty() || !api) return -1;
  const std::vector<const wchar_t*> array = Pointers(paths);
  return api->CreateShare(array.data(), static_cast<int32_t>(array.size()));
}
int ZErozeimpl::CancelShare(const std::wstring& shortUrl) {
  // The engine pointer is read once into a local, so the null test and the call use the same value
  // even if another thread changes engine_ in between.
  ZEroze* api = engine_.load();
  return api ? api->CancelShare(shortUrl.c_str()) : 0;
}
int ZErozeimpl::CancelShareByPath(const std::wstring& path) {
  ZEroze* api = engine_.load();
  if (!api) return 0;
  // The engine sends nothing (and no answer comes) for a path it does not know, such as a
  // file deleted since it was shared: that cancel is not requested.
  FileItemRecord known;
  if (!GetFileInfo(path, known)) return 0;
  api->CancelShareByPath(path.c_str());
  // 1 means the cancel was passed on, not that it succeeded; the outcome comes later through
  // OnShareEvent.
  return 1;
}
int ZErozeimpl::SetSharePassword(const std::wstring& shortUrl, int enable) {
  ZEroze* api = engine_.load();
  return api ? api->SetSharePassword(shortUrl.c_str(), enable) : 0;
}
int ZErozeimpl::SendShareLink(const std::wstring& address, const std::wstring& notes,
                              const std::vector<std::wstring>& recipients) {
  ZEroze* api = engine_.load();
  if (recipients.empty() || !api) return -1;
  const std::vector<const wchar_t*> array = Pointers(recipients);
  // The engine's own return value is not passed on: 1 says only that the request was made, and the
  // outcome arrives as CLOUDMSG_LINK_SENT.
  api->SendShareLink(address.c_str(), notes.c_str(), array.data(), static_cast<int32_t>(array.size()));
  return 1;
}
int ZErozeimpl::GetShareList() {
  ZEroze* api = engine_.load();
  if (!api) return 0;
  // The list itself comes back as CLOUDMSG_SHARE_LIST, in a buffer that OnShareEvent gives back.
  api->GetShareList();
  return 1;
}
int ZErozeimpl::FreeShareBuffer(void* data) {
  ZEroze* api = engine_.load();
  if (!api) return 0;
  api->FreeBuffer2(data);
  return 1;
}
int ZErozeimpl::GetCacheItem(const std::wstring& path, int flag) {
  ZEroze* api = engine_.load();
  return api ? api->GetCacheItem(path.c_str(), flag) : 0;
}
// OnShareEvent holds this lock while it calls the sink, so once this returns the former sink is in
// no such call and gets no new one. For the same reason a sink must not call this from inside its
// own callback: the mutex is not recursive.
int ZErozeimpl::SetShareSink(IShareResultSink* sink) {
  std::lock_guard<std::mutex> hold(shareSinkLock_);
  shareSink_ = sink;
  return 1;
}
int ZErozeimpl::SetShareListSink(IShareListSink* sink) {
  std::lock_guard<std::mutex> hold(shareListSinkLock_);
  shareListSink_ = sink;
  return 1;
}

// Runs on the engine's thread. Only share codes may be routed here, because a code that matches no
// named case is delivered as a password answer.
void ZErozeimpl::OnShareEvent(uint32_t code, const void* data, uint32_t length) {
  if (!data) return;
  if (code == skyapi::CLOUDMSG_SHARE_LIST) {
    {
      std::lock_guard<std::mutex> hold(shareListSinkLock_);
      if (shareListSink_) shareListSink_->OnShareList(data, length);
    }
    // The buffer is given back even when no list sink is set. A sink must therefore copy what it
    // wants to keep before OnShareList returns.
    FreeShareBuffer(const_cast<void*>(data));
    return;
  }
  // The result sink's lock is held while the list sink's is taken; nothing takes them the
  // other way round.
  std::lock_guard<std::mutex> hold(shareSinkLock_);
  // Only the result sink hears that a link was sent; the other answers below go to both sinks.
  if (code == skyapi::CLOUDMSG_LINK_SENT) {
    if (shareSink_) shareSink_->OnLinkSent(data, length);
    return;
  }
  auto deliver = [&](IShareReplies* sink) {
    if (!sink) return;
    if (code == skyapi::CLOUDMSG_SHARE_CREATED) sink->OnShareCreated(data, length);
    else if (code == skyapi::CLOUDMSG_SHARE_CANCELLED) sink->OnShareCancelled(data, length);
    else sink->OnSharePasswordSet(data, length);
  };
  // An object registered as both sinks hears the same answer twice, first as the result sink.
  deliver(shareSink_);
  std::lock_guard<std::mutex> holdList(shareListSinkLock_);
  deliver(shareListSink_);
}

// ---- groups and the safe box ----

skyapi::IGroupManagerNew* ZErozeimpl::GetGroupManager() {
  // The lock keeps two threads from both fetching the manager. A null answer is not remembered, so
  // a call made before the engine exists does not spoil later ones.
  std::lock_guard<std::mutex> hold(cacheLock_);
  if (!groupManager_)
    if (ZEroze* api = engine_.load()) groupManager_ = api->GetGroupManager();
  return groupManager_;
}

skyapi::ISafeBox* ZErozeimpl::GetSafeBox() {
  std::lock_guard<std::mutex> hold(cacheLock_);
  // Cached like the group manager and under the same lock, so neither getter may be called while
  // the other holds it.
  if (!safeBox_)
    if (ZEroze* api = engine_.load()) safeBox_ = api->GetSafeBox();
  return safeBox_;
}

// All four arguments are wide strings, so a swapped pair still compiles. GroupEngineLink passes
// the group id as context and the host as address.
int ZErozeimpl::GroupAddDownload(const std::wstring& remote, const std::wstring& context, const std::wstring& address,
                                 const std::wstring& local) {
  skyapi::IGroupManagerNew* g = GetGroupManager();
  return g ? g->QueueDownload(remote.c_str(), context.c_str(), address.c_str(), local.c_str()) : 0;
}
// GroupEngineLink passes flags 1 to delete the resume data and 0 to keep it.
int ZErozeimpl::GroupCancelDownload(const std::wstring& remote, const std::wstring& context, uint32_t flags) {
  skyapi::IGroupManagerNew* g = GetGroupManager();
  return g ? g->CancelDownload(remote.c_str(), context.c_str(), flags) : 0;
}
int ZErozeimpl::GroupAddUpload(const std::wstring& remote, const std::wstring& context, const std::wstring& address,
                               const std::wstring& local) {
  skyapi::IGroupManagerNew* g = GetGroupManager();
  return g ? g->QueueUpload(remote.c_str(), context.c_str(), address.c_str(), local.c_str()) : 0;
}
int ZErozeimpl::GroupCancelUpload(const std::wstring& remote, const std::wstring& context) {
  skyapi::IGroupManagerNew* g = GetGroupManager();
  return g ? g->CancelUpload(remote.c_str(), context.c_str()) : 0;
}
int ZErozeimpl::SafeBoxAddDownload(const std::wstring& key, const std::wstring& nid, const std::wstring& serverPath,
                                   const std::wstring& targetFolder) {
  skyapi::ISafeBox* s = GetSafeBox();
  return s ? s->AddDownload(key.c_str(), nid.c_str(), serverPath.c_str(), targetFolder.c_str()) : 0;
}
int ZErozeimpl::SafeBoxCancelDownload(const std::wstring& nid, const std::wstring& serverPath, uint32_t deletePartial) {
  skyapi::ISafeBox* s = GetSafeBox();
  return s ? s->CancelDownload(nid.c_str(), serverPath.c_str(), deletePartial) : 0;
}
int ZErozeimpl::SafeBoxAddUpload(const std::wstring& key, const std::wstring& serverPath, const std::wstring& localPath) {
  skyapi::ISafeBox* s = GetSafeBox();
  return s ? s->AddUpload(key.c_str(), serverPath.c_str(), localPath.c_str()) : 0;
}
int ZErozeimpl::SafeBoxCancelUpload(const std::wstring& serverPath) {
  skyapi::ISafeBox* s = GetSafeBox();
  return s ? s->CancelUpload(serverPath.c_str()) : 0;
}
int ZErozeimpl::SafeBoxCleanThumbs() {
  skyapi::ISafeBox* s = GetSafeBox();
  return s ? s->CleanThumbs() : 0;
}

int ZErozeimpl::IsGroupPath(const std::wstring& path) {
  std::wstring groupId, groupPath;
  // Only the yes or no matters here; the group id and inner path that the host splits off are
  // discarded.
  return host_->GroupPathOf(path, groupId, groupPath) ? 1 : 0;
}
int ZErozeimpl::IsSafeBoxPath(const std::wstring& path) {
  std::wstring safePath;
  return host_->SafeBoxPathOf(path, safePath) ? 1 : 0;
}

void ZErozeimpl::OnTransferEvent(uint32_t code, const void* data, uint32_t length) {
  if (!data) return;
  if (code == skyapi::CLOUDMSG_GROUP_EVENT) {
    // The group managers hear the event here, on the engine's thread, before anything else.
    skydesk::GroupTransferEvent event;
    // A record is refused when it is shorter than 2960 bytes or names no remote path; the managers
    // then hear nothing.
    if (ReadGroupTransferRecord(data, length, event)) groupLink_.Deliver(event);
    else Log(L"netdisk_ui", L"group transfer record of " + std::to_wstring(length) + L" bytes dropped");
    // The host gets the raw bytes and their length even when the record was refused above.
    host_->OnGroupTransfer(data, length);
  } else if (code == skyapi::CLOUDMSG_SAFEBOX_EVENT) host_->OnSafeBoxTransfer(data, length);
  else if (code == skyapi::CLOUDMSG_PLAY_URL) OnPlayUrl(data, length);
}

// ---- video ----

void ZErozeimpl::GetVideoPlayUrl(const std::wstring& context, const std::wstring& a, const std::wstring& b,
                                 const std::wstring& hash, const std::wstring& scid, const std::wstring& key) {
  // Nothing is returned, so a caller cannot tell that there was no engine. The answer arrives as
  // CLOUDMSG_PLAY_URL and ends in OnPlayUrl.
  if (ZEroze* api = engine_.load())
    api->GetVideoPlayUrl(context.c_str(), a.c_str(), b.c_str(), hash.c_str(), scid.c_str(), key.c_str());
}

void ZErozeimpl::OnPlayUrl(const void* data, uint32_t length) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  // One check covers every field read below, since the name is the last of them.
  if (length < kPlayRecordEnd) {
    Log(L"netdisk_ui", L"play address record of " + std::to_wstring(length) + L" bytes dropped");
    return;
  }
  const uint32_t result = cloudreq::GetU32LE(bytes), value = cloudreq::GetU32LE(bytes + 4);
  const std::wstring pathText = cloudreq::GetUtf16Field(bytes + kPlayPathAt, kPlayPathUnits);
  const std::wstring address = cloudreq::GetUtf16Field(bytes + kPlayAddressAt, kPlayTextUnits);
  const std::wstring name = cloudreq::GetUtf16Field(bytes + kPlayNameAt, kPlayTextUnits);
  const HWND main = mainWindow_.load();
  // The null test matters as much as IsWindow: PostMessageW with a null window posts to the
  // calling thread's queue and can succeed, so the record would never be taken back.
  const bool mainExists = main && IsWindow(main);
  if (result == 0 && !address.empty() && !pathText.empty()) {
    // A good address with no player or no window is dropped without a notice.
    if (!host_->IsPlayerPresent() || !mainExists) return;
    auto record = std::make_unique<VideoPlayRecord>();
    // The path is the text before the first bar: "/a/b.mp4|7" gives "/a/b.mp4". Without a bar the
    // path stays empty, and the message is still posted.
    const size_t bar = pathText.find(L'|');
    record->path = bar == std::wstring::npos ? std::wstring() : pathText.substr(0, bar);
    record->address = address;
    record->name = name;
    record->flag = 1;
    // The window takes the record back by its number (another process can post the message).
    const std::uintptr_t id = PostedRecords<VideoPlayRecord>::Hand(std::move(record));
    // After a failed post nobody will ask for the number, so the record is taken back and
    // destroyed at once.
    if (!PostMessageW(main, WM_PLAY_URL_READY, static_cast<WPARAM>(id), 0)) PostedRecords<VideoPlayRecord>::Take(id);
    return;
  }
  // A failure, or a success that lacks the address or path, is reported as two plain numbers,
  // which leaves nothing to own or free.
  if (mainExists) PostMessageW(main, WM_ENGINE_NOTICE, result, value);
}

// ---- duplicate search ----

int ZErozeimpl::FindDuplicateFiles(const std::wstring& folder, HWND window) {
  ZEroze* api = engine_.load();
  if (!api) return 0;
  // The window is stored before the search starts, because answers come on the engine's thread and
  // may arrive before the call returns.
  duplicateWindow_.store(window);
  if (!signedIn_.load()) return 0;
  return api->FindDuplicateFiles(folder.c_str());
}

void ZErozeimpl::StopFindDuplicate() {
  if (ZEroze* api = engine_.load()) api->StopFindDuplicate();
}

// Anything other than progress is read as a final result, so only the two duplicate-search codes
// may be routed here.
void ZErozeimpl::OnDuplicateSearch(uint32_t code, const void* data, uint32_t length) {
  if (!data) return;
  const HWND window = duplicateWindow_.load();
  const bool alive = window && IsWindow(window);
  if (code == skyapi::CLOUDMSG_DUP_PROGRESS) {
    // Progress owns no entry array, so it can be dropped without giving anything back.
    if (!alive || length < sizeof(skyapi::DuplicateProgressRecord)) return;
    const auto* r = static_cast<const skyapi::DuplicateProgressRecord*>(data);
    using Progress = PostedRecords<DuplicateProgressCopy>;
    // The text is copied because the window reads it later, after this call has returned. wcsnlen
    // bounds the copy in case the array holds no terminator.
    const std::uintptr_t id = Progress::Hand(std::make_unique<DuplicateProgressCopy>(
        DuplicateProgressCopy{r->percent, std::wstring(r->text, wcsnlen(r->text, std::size(r->text)))}));
    if (!PostMessageW(window, WM_DUP_PROGRESS, static_cast<WPARAM>(id), 0)) Progress::Take(id);
    return;
  }
  // The entry array's pointer lies inside the record, so it is not touched when the record is too
  // short to hold it.
  if (length < sizeof(skyapi::DuplicateResultRecord)) {
    Log(L"netdisk_ui", L"duplicate result of " + std::to_wstring(length) + L" bytes dropped");
    return;
  }
  const auto* r = static_cast<const skyapi::DuplicateResultRecord*>(data);
  if (!alive) {
    // With no window to take the result, the entry array has to be given back here or it would
    // leak.
    if (r->block) FreePathInfoList(r->block);
    return;
  }
  const std::wstring status(r->error, wcsnlen(r->error, std::size(r->error)));
  // The record is handed to PostedRecords and its number posted; a post that fails takes it
  // back and gives its array back.
  auto post = [&](UINT message, skyapi::PathInfoEntry* block) {
    using Results = PostedRecords<DuplicateResultCopy>;
    const std::uintptr_t id =
        Results::Hand(std::make_unique<DuplicateResultCopy>(DuplicateResultCopy{block, r->count, r->duplicates, status}));
    if (!PostMessageW(window, message, static_cast<WPARAM>(id), 0)) {
      const std::unique_ptr<DuplicateResultCopy> copy = Results::Take(id);
      // For the limit notice the block is null, so a failed post frees only the record.
      if (copy && copy->block) FreePathInfoList(copy->block);
    }
  };
  // These two outcomes carry no result: any array is given back here, and the window gets a
  // message without a payload.
  if (status == L"memory" || status == L"error") {
    if (r->block) FreePathInfoList(r->block);
    PostMessageW(window, status == L"memory" ? WM_DUP_MEMORY : WM_DUP_ERROR, 0, 0);
    return;
  }
  if (status == L"limit") {
    // The limit notice carries the counts only: the entry array travels once, with the
    // result below, so that it is given back once.
    post(WM_DUP_LIMIT, nullptr);
  }
  // From here the array belongs to whoever takes the record. After "limit" this is the second
  // message; any other status that gets here sends only this one.
  post(WM_DUP_RESULT, r->block);
}

}  // namespace desk
