// The album controller: requests out to the photo API manager, results back into the store,
// the entries, the listeners and the toasts.
#include "albums/album_controller.h"

#include "albums/album_message_box.h"

#include <cwchar>

#include "albums/album_model.h"
#include "foundation/path_util.h"
#include "foundation/posted_records.h"
#include "photo/album_cmd_mgr.h"
#include "photo/photo_io_thread.h"
#include "photo/picture_backup_link.h"
#include "win/user.h"

namespace skydesk {

namespace {

constexpr int kCopyProgressToastOver = 10;    // a copy of more ids shows "importing"
constexpr int kDeleteProgressToastOver = 20;  // a deletion of more nids shows "deleting"
constexpr int kStatPhotosDeleted = 611;
constexpr int kStatPhotosDownloaded = 610;

CPhotoAblumStore* Store() { return GetPhotoAblumModel().GetStore(); }

// Every record posted to this window is handed to PostedRecords<its type> and the message
// carries its number: a number this process did not hand out takes nothing.
template <class T>
std::unique_ptr<T> Take(WPARAM id) {
  return PostedRecords<T>::Take(static_cast<std::uintptr_t>(id));
}

// A toast the window shows when it gets to it.
struct QueuedToast {
  CString text;
};

// The picture backup adds its uploads to the same manager, which posts their records here
// while this window receives its replies: the record's number in wParam under a number the
// notifications also use (theirs come in lParam, with wParam 0).
bool IsPictureBackupUpload(UINT message, WPARAM wParam) { return message == kPictureBackupUploadMessage && wParam != 0; }

// Drops a record that will not be handled (the window is going).
void FreeResult(UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsPictureBackupUpload(message, wParam)) {
    Take<PhotoCopyItem>(wParam);
    return;
  }
  if (message >= kNotifyFirst && message <= kNotifyLast && message != kNotifyToast) {
    Take<AblumNotifyRecord>(static_cast<WPARAM>(lParam));
    return;
  }
  if (message >= kImageLoadedFirst && message <= kImageLoadedLast) {
    Take<Gdiplus::Image>(static_cast<WPARAM>(lParam));
    return;
  }
  switch (message) {
    case kResultCreate:
    case kResultDisband:
    case kResultEdit:
    case kResultQuit:
    case kResultJoin: Take<AlbumActionReply>(wParam); break;
    case kResultAlbumList:
    case kResultHotList: Take<AlbumListReply>(wParam); break;
    case kResultUpload: Take<PhotoCopyItem>(wParam); break;
    case kResultCopy: Take<PhotoCopyReply>(wParam); break;
    case kResultCover:
    case kResultEditCover: Take<CoverReply>(wParam); break;
    case kResultThumb: Take<ThumbReply>(wParam); break;
    case kResultPhotoList: Take<PhotoListReply>(wParam); break;
    case kResultOriginal:
    case kResultDownload: Take<DownloadDoneNotice>(wParam); break;
    case kResultRecycle: Take<PhotoRecycleReply>(wParam); break;
    case kResultProgress: Take<TransferProgress>(wParam); break;
    case kResultRecycleAll: Take<RecycleReply>(wParam); break;
    case kResultBgsp: Take<BgspReply>(wParam); break;
    case kResultAllGlobal:
    case kResultAllIncr: Take<AllPhotoListReply>(wParam); break;
    case kNotifyToast: Take<QueuedToast>(wParam); break;
    default: break;
  }
}

}  // namespace

void PendingBatch::Done(uint32_t sequence, int count) {
  if (!seen.count(sequence)) total += count;
  pending.erase(sequence);
  seen.insert(sequence);
}

bool RunBatchedRequest(const BatchedRequest& request, const std::vector<CString>& ids, PendingBatch& batch) {
  for (size_t at = 0; at < ids.size();) {
    const size_t n = std::min<size_t>(kBatchSize, ids.size() - at);
    const std::vector<CString> slice(ids.begin() + static_cast<std::ptrdiff_t>(at),
                                     ids.begin() + static_cast<std::ptrdiff_t>(at + n));
    if (const uint32_t serial = request(slice)) batch.Add(serial);
    at += n;
  }
  return batch.PendingCount() > 0;
}

CPhotoAblumController::CPhotoAblumController(CCloudCmdAlbumMgr& manager, const AlbumEnvironment& environment)
    : manager_(manager), env_(environment) {}

CPhotoAblumController::~CPhotoAblumController() {
  // First nothing more reaches the window (the manager lets go of it, the I/O thread ends);
  // then the results and notices already queued for it, which would never be handled, go.
  if (m_hWnd) manager_.DetachWindow(m_hWnd);
  if (ioThreadStarted_) {
    StopPhotoIoThread();
    WaitPhotoIoThread();
    ioThreadStarted_ = false;
  }
  if (m_hWnd && IsWindow(m_hWnd)) {
    MSG msg{};
    while (PeekMessageW(&msg, m_hWnd, 0, 0, PM_REMOVE)) FreeResult(msg.message, msg.wParam, msg.lParam);
    DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
  }
}

void CPhotoAblumController::Log(const CString& line) {
  if (env_.log) env_.log(line);
}

size_t CPhotoAblumController::PendingThumbCountForTest(int kind) const {
  auto it = pendingThumbs_.find(kind);
  return it == pendingThumbs_.end() ? 0 : it->second.size();
}

// ---- requests ----

void CPhotoAblumController::CreatePhotoAblum(const CString& name, const CString& intro, int type, int join) {
  auto album = std::make_unique<AlbumInfo>();
  album->name = name;
  album->intro = intro;
  album->type = type;
  album->join = join;
  album->iscreater = 1;
  // One create at a time. One refused here (another still out, or no command could be made)
  // is told as a failed answer, so that whoever waits for it (a new album's tile, photos to
  // copy into it) stops waiting.
  const uint32_t sequence =
      pendingCreate_ ? 0
                     : manager_.CreateAlbum(kResultCreate, name, intro, static_cast<uint32_t>(type),
                                            static_cast<uint32_t>(join));
  if (sequence == 0) {
    Log(L"[AlbumCreate] refused before it was sent");
    auto record = Record(CString(), kCreateRefusedCode, CString());
    record->album = std::move(album);
    PostNotify(kNotifyAlbumCreated, std::move(record));
    return;
  }
  pendingCreateSequence_ = sequence;
  pendingCreate_ = std::move(album);
}

uint32_t CPhotoAblumController::EditPhotoAblum(const AlbumInfo& info) {
  const uint32_t sequence = manager_.EditAlbum(kResultEdit, info.xid, info.name, info.intro,
                                               static_cast<uint32_t>(info.type), static_cast<uint32_t>(info.join));
  if (sequence != 0) pendingEdits_[sequence] = std::make_unique<AlbumInfo>(info);
  return sequence;
}

void CPhotoAblumController::GetAblumList() {
  if (const uint32_t sequence = manager_.GetAlbumList(kResultAlbumList)) albumListsOut_.insert(sequence);
  manager_.ReqGetHots(kResultHotList);
}

uint32_t CPhotoAblumController::DisbandPhotoAblum(const CString& xid) { return manager_.DisbandAlbum(kResultDisband, xid); }
uint32_t CPhotoAblumController::QuitPhotoAblum(const CString& xid) { return manager_.ReqQuitAblum(kResultQuit, xid); }
uint32_t CPhotoAblumController::JoinPhotoAblum(const CString& xid) { return manager_.ReqApplyJoin(kResultJoin, xid); }

int CPhotoAblumController::UploadPhotosToAblum(const std::vector<CString>& paths, const CString& xid) {
  CPhotoAblumStore* store = Store();
  if (!store || !store->FindPhotoAblum(xid, kPhotoKindAlbum)) return 0;
  for (const CString& path : paths)
    if (const uint32_t sequence = manager_.AddUpload(kResultUpload, xid, path)) uploads_.Add(sequence);
  return static_cast<int>(paths.size());
}

void CPhotoAblumController::DumpFilesToAblum(const std::vector<CString>& ids, const CString& destXid,
                                             const CString& srcId) {
  // The source's album type picks the call: the empty source is the all-photo album (a copy
  // out of all photos), type 4 the album of net-disk files; a source the store does not know
  // is a kind of its own.
  PhotoAblumEntry* source = Store() ? Store()->FindPhotoAblum(srcId, kPhotoKindAlbum) : nullptr;
  const int kind = source ? source->type : kPhotoKindUnknownSource;
  const size_t before = copies_.PendingCount();
  RunBatchedRequest(
      [&](const std::vector<CString>& slice) { return manager_.CopyPhotos(kResultCopy, destXid, slice, srcId, kind); },
      ids, copies_);
  if (copies_.PendingCount() > before && ids.size() > kCopyProgressToastOver)
    PostToast(L"正在为您导入照片...", kLongToastMs);
}

void CPhotoAblumController::RecyclePhotos(const std::vector<CString>& nids, const CString& xid, bool fromAllPhoto) {
  if (env_.recordStat) env_.recordStat(kStatPhotosDeleted);
  const size_t before = deletions_.PendingCount();
  RunBatchedRequest(
      [&](const std::vector<CString>& slice) {
        return fromAllPhoto ? manager_.RecycleAllPhotos(kResultRecycleAll, slice, xid)
                            : manager_.RecyclePhotos(kResultRecycle, slice, xid);
      },
      nids, deletions_);
  if (deletions_.PendingCount() > before && nids.size() > kDeleteProgressToastOver)
    PostToast(L"正在删除照片...", kLongToastMs);
}

void CPhotoAblumController::GetAblumCover(const CString& xid, const CString& size) {
  if (xid.IsEmpty()) return;
  const uint32_t sequence = manager_.GetCover(kResultCover, xid, size);
  if (sequence == 0) return;
  pendingThumbs_[kPhotoKindCover].push_back(
      PendingThumbRequest{xid, CString(), size, static_cast<int32_t>(sequence), kPhotoKindCover});
}

uint32_t CPhotoAblumController::SetAblumCoverPhoto(const CString& xid, const CString& nid) {
  return manager_.EditCover(kResultEditCover, xid, nid);
}

void CPhotoAblumController::GetPhotoThumb(const CString& xid, const CString& nid, const CString& size, int kind,
                                          const CString& target) {
  const uint32_t sequence = manager_.GetThumb(kResultThumb, xid, nid, size, kind, target);
  if (sequence == 0) return;
  pendingThumbs_[kind].push_back(PendingThumbRequest{xid, nid, size, static_cast<int32_t>(sequence), kind});
}

void CPhotoAblumController::CancelPending(int kind) {
  auto it = pendingThumbs_.find(kind);
  if (it == pendingThumbs_.end()) return;
  std::set<uint32_t> sequences;
  for (const PendingThumbRequest& r : it->second) sequences.insert(static_cast<uint32_t>(r.sequence));
  manager_.CancelRequests(sequences);
  if (CPhotoAblumStore* store = Store()) {
    for (const PendingThumbRequest& r : it->second) {
      if (kind == kPhotoKindCover) store->ForgetPendingCover(r.xid, r.size, false);
      else store->ForgetPendingThumb(r.nid, r.size, false);
    }
  }
  it->second.clear();
}

void CPhotoAblumController::ForgetPending(int32_t sequence, int kind) {
  auto it = pendingThumbs_.find(kind);
  if (it == pendingThumbs_.end()) return;
  for (auto r = it->second.begin(); r != it->second.end(); ++r) {
    if (r->sequence == sequence) {
      it->second.erase(r);
      return;
    }
  }
}

void CPhotoAblumController::DownloadOriginal(const CString& xid, const CString& nid, const CString& fileName) {
  manager_.AddDownload(kResultOriginal, xid, nid, CString(), fileName, 1);
}

uint32_t CPhotoAblumController::DownloadPhotos(const CString& xid, const CString& nid, const CString& folder,
                                               const CString& fileName, uint64_t size) {
  if (env_.recordStat) env_.recordStat(kStatPhotosDownloaded);
  const uint32_t sequence = manager_.AddDownload(kResultDownload, xid, nid, folder, fileName, size);
  if (sequence) {
    downloads_.Add(sequence);
    return sequence;
  }
  // Refused before it was queued: it comes back as a failed answer of its own, after the rest
  // of the batch has been asked for, so that the batch's one toast tells of it.
  if (m_hWnd) {
    auto refused = std::make_unique<DownloadDoneNotice>();
    refused->xid = xid;
    refused->nid = nid;
    refused->errorCode = kDownloadRefusedCode;
    const std::uintptr_t id = PostedRecords<DownloadDoneNotice>::Hand(std::move(refused));
    if (!PostMessageW(m_hWnd, kResultDownload, static_cast<WPARAM>(id), 0)) PostedRecords<DownloadDoneNotice>::Take(id);
  }
  return 0;
}

void CPhotoAblumController::LoadAblumPhotos(PhotoAblumEntry& entry) {
  if (entry.xid.IsEmpty()) {
    LoadAllPhotoFromCache();
    return;
  }
  StartListing(entry.xid);
}

void CPhotoAblumController::StartListing(const CString& xid) {
  if (const uint32_t sequence = manager_.GetPhotoList(kResultPhotoList, xid, 0, kPhotoPageCount))
    listings_[sequence].xid = xid;
  else
    PostNotify(kNotifyPhotosLoaded, Record(xid, -1));
}

void CPhotoAblumController::NoteAdded(const CString& xid, const PhotoInfo& photo) {
  for (auto& [sequence, listing] : listings_) {
    if (listing.xid != xid) continue;
    listing.added.push_back(photo);
    listing.removed.erase(photo.nid);
  }
}

void CPhotoAblumController::NoteRemoved(const CString& xid, const std::vector<CString>& nids) {
  for (auto& [sequence, listing] : listings_) {
    if (listing.xid != xid) continue;
    for (const CString& nid : nids) {
      listing.removed.insert(nid);
      std::erase_if(listing.added, [&](const PhotoInfo& photo) { return photo.nid == nid; });
    }
  }
}

void CPhotoAblumController::FinishListing(AlbumListing& listing) {
  PhotoAblumEntry* album = Store() ? Store()->FindPhotoAblum(listing.xid, kPhotoKindAlbum) : nullptr;
  if (album == nullptr) return;
  album->ClearPhotos(true);
  for (const PhotoInfo& photo : listing.pages)
    if (listing.removed.count(photo.nid) == 0) album->AddPhoto(std::make_unique<PhotoInfo>(photo), -1);
  for (const PhotoInfo& photo : listing.added) album->AddPhoto(std::make_unique<PhotoInfo>(photo), 0);
}

void CPhotoAblumController::NoteAlbumChange(const AlbumInfo& info, bool removed) {
  if (albumListsOut_.empty()) return;
  albumChanges_[info.xid] = AlbumChange{info, removed, albumListsOut_};
}

void CPhotoAblumController::LayAlbumChangesOverList(uint32_t list, bool apply) {
  CPhotoAblumStore* store = Store();
  for (auto it = albumChanges_.begin(); it != albumChanges_.end();) {
    AlbumChange& change = it->second;
    if (change.lists.erase(list) != 0 && apply && store != nullptr) {
      PhotoAblumEntry* album = store->FindPhotoAblum(change.info.xid, kPhotoKindAlbum);
      if (change.removed) {
        if (album != nullptr) store->RemoveAblum(change.info.xid);
      } else if (album == nullptr) {
        store->AddAblum(change.info, false, kPhotoKindAlbum);
      } else {
        // What a create or an edit set; the rest (counts, creator, cover) is the list's.
        store->DropTypeList(album->type);
        album->name = change.info.name;
        album->intro = change.info.intro;
        album->type = change.info.type;
        store->DropTypeList(album->type);
      }
    }
    it = change.lists.empty() ? albumChanges_.erase(it) : std::next(it);
  }
}

void CPhotoAblumController::PostToast(const CString& text, int ms) {
  if (ms <= 0 || !m_hWnd) return;
  const std::uintptr_t id = PostedRecords<QueuedToast>::Hand(std::make_unique<QueuedToast>(QueuedToast{text}));
  if (!PostMessageW(m_hWnd, kNotifyToast, static_cast<WPARAM>(id), ms)) PostedRecords<QueuedToast>::Take(id);
}

uint32_t CPhotoAblumController::LoadImageAsync(const CString& path) {
  CPhotoIoThread* io = GetPhotoIoThread();
  return io ? io->PostLoadImage(path) : 0;
}

void CPhotoAblumController::ClearTransfers(bool keep) {
  if (!keep) manager_.ResetTransfers();
}

void CPhotoAblumController::RefreshModelLists() { GetPhotoAblumModel().RefreshAblumList(); }

// ---- the window ----

void CPhotoAblumController::OnCreate() {
  const CString data = env_.appDataDir.IsEmpty() ? GetAppDataDir(false) : env_.appDataDir;
  cachePath_ = JoinPath(JoinPath(data, env_.accountId), kAllPhotoCacheName);
  manager_.Start(m_hWnd, kResultProgress);
  ioThreadStarted_ = StartPhotoIoThread(m_hWnd);
  GetPhotoAblumModel().GetAblumList(5);
  if (CPhotoAblumStore* store = Store()) store->FindPhotoAblum(CString(), kPhotoKindAlbum)->EnsureLoaded();
}

void CPhotoAblumController::ShowToastNow(const CString& text, int ms) {
  HWND owner = GetForegroundWindow();
  if (!owner || GetWindowThreadProcessId(owner, nullptr) != GetCurrentThreadId()) owner = env_.mainWindow;
  if (owner) {
    wchar_t cls[64] = {}, title[64] = {};
    GetClassNameW(owner, cls, 64);
    GetWindowTextW(owner, title, 64);
    // Never over the file-operation prompt.
    if (std::wcscmp(cls, L"OPERATE_FILE_PROMPT") == 0 && std::wcscmp(title, L"Vexa云盘") == 0) owner = env_.mainWindow;
  }
  if (owner && !IsWindow(owner)) owner = nullptr;
  for (HWND child = owner ? GetWindow(owner, GW_CHILD) : nullptr; child; child = GetWindow(child, GW_CHILD))
    owner = child;
  if (env_.showToast) env_.showToast(owner, text, ms);
  else ShowToast(owner, text, ms);
}

void CPhotoAblumController::PostNotify(UINT message, std::unique_ptr<AblumNotifyRecord> record) {
  if (!m_hWnd || !IsWindow(m_hWnd)) return;  // nobody hears of it; the record goes
  // An addition names photos the album owns, and until it is delivered the album may drop or
  // reload them (a page of its photos, a deletion), which frees them: it keeps their ids and
  // finds them again when it is delivered.
  if ((message == kNotifyPhotosAdded || message == kNotifyAllPhotosAdded) && record->photos && !record->nids) {
    record->nids = std::make_unique<std::vector<CString>>();
    record->nids->reserve(record->photos->size());
    for (const PhotoInfo* photo : *record->photos) record->nids->push_back(photo->nid);
  }
  const std::uintptr_t id = PostedRecords<AblumNotifyRecord>::Hand(std::move(record));
  if (!PostMessageW(m_hWnd, message, 0, static_cast<LPARAM>(id))) PostedRecords<AblumNotifyRecord>::Take(id);
}

void CPhotoAblumController::ResolveQueuedPhotos(AblumNotifyRecord& record) {
  if (!record.photos || !record.nids) return;
  record.photos->clear();
  PhotoAblumEntry* album = Store() ? Store()->FindPhotoAblum(record.id, kPhotoKindAlbum) : nullptr;
  if (album != nullptr)
    for (const CString& nid : *record.nids)
      if (PhotoInfo* photo = album->HeldPhoto(nid)) record.photos->push_back(photo);
  record.nids.reset();
}

std::unique_ptr<AblumNotifyRecord> CPhotoAblumController::Record(const CString& id, int code, const CString& text) {
  auto r = std::make_unique<AblumNotifyRecord>();
  r->id = id;
  r->errorCode = code;
  r->errorText = text;
  return r;
}

LRESULT CPhotoAblumController::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!m_hWnd) return 0;
  if (msg == kNotifyToast) {
    if (const std::unique_ptr<QueuedToast> toast = Take<QueuedToast>(wParam)) ShowToastNow(toast->text, static_cast<int>(lParam));
    return 0;
  }
  if (IsPictureBackupUpload(msg, wParam)) {
    // The backup hears of its uploads through its link; nothing here uses the record.
    Take<PhotoCopyItem>(wParam);
    return 0;
  }
  if (msg >= kNotifyFirst && msg <= kNotifyLast) {
    std::unique_ptr<AblumNotifyRecord> record = Take<AblumNotifyRecord>(static_cast<WPARAM>(lParam));
    if (!record) return 0;  // a number of no notice of this window
    if (msg == kNotifyPhotosAdded || msg == kNotifyAllPhotosAdded) ResolveQueuedPhotos(*record);
    listeners_.Dispatch(msg, std::move(record));
    return 0;
  }
  if (msg >= kImageLoadedFirst && msg <= kImageLoadedLast) {
    // The decoded picture (null when it did not decode) goes to the listener that asked for
    // it; a number the I/O thread did not hand out reaches nobody.
    std::unique_ptr<Gdiplus::Image> image;
    if (lParam != 0 && !(image = Take<Gdiplus::Image>(static_cast<WPARAM>(lParam)))) return 0;
    listeners_.DispatchImage(msg, wParam, reinterpret_cast<LPARAM>(image.release()));
    return 0;
  }
  if (msg == WM_CREATE) {
    OnCreate();
    return 0;
  }
  if (msg >= kResultCreate && msg <= kResultAllIncr && wParam == 0) return 0;
  // Each answer is taken by its number; a number of no record of this process is dropped.
  const auto handle = [&](auto taken, auto&& use) {
    if (taken) use(std::move(taken));
    return 0;
  };
  switch (msg) {
    case kResultCreate: return handle(Take<AlbumActionReply>(wParam), [&](auto r) { OnCreated(std::move(r)); });
    case kResultAlbumList: return handle(Take<AlbumListReply>(wParam), [&](auto r) { OnAlbumList(std::move(r), kPhotoKindAlbum); });
    case kResultHotList: return handle(Take<AlbumListReply>(wParam), [&](auto r) { OnAlbumList(std::move(r), kPhotoKindHot); });
    case kResultDisband: return handle(Take<AlbumActionReply>(wParam), [&](auto r) { OnDisbanded(std::move(r)); });
    case kResultUpload: return handle(Take<PhotoCopyItem>(wParam), [&](auto r) { OnUploaded(std::move(r)); });
    case kResultCopy: return handle(Take<PhotoCopyReply>(wParam), [&](auto r) { OnCopied(std::move(r)); });
    case kResultCover: return handle(Take<CoverReply>(wParam), [&](auto r) { OnCover(std::move(r)); });
    case kResultThumb: return handle(Take<ThumbReply>(wParam), [&](auto r) { OnThumb(std::move(r)); });
    case kResultPhotoList: return handle(Take<PhotoListReply>(wParam), [&](auto r) { OnPhotoPage(std::move(r)); });
    case kResultOriginal: return handle(Take<DownloadDoneNotice>(wParam), [&](auto r) { OnOriginal(std::move(r)); });
    case kResultRecycle: return handle(Take<PhotoRecycleReply>(wParam), [&](auto r) { OnRecycled(std::move(r)); });
    case kResultEdit: return handle(Take<AlbumActionReply>(wParam), [&](auto r) { OnEdited(std::move(r)); });
    case kResultDownload: return handle(Take<DownloadDoneNotice>(wParam), [&](auto r) { OnDownloaded(std::move(r)); });
    case kResultEditCover: return handle(Take<CoverReply>(wParam), [&](auto r) { OnCoverSet(std::move(r)); });
    case kResultProgress: return handle(Take<TransferProgress>(wParam), [&](auto r) { OnProgress(std::move(r)); });
    case kResultRecycleAll: return handle(Take<RecycleReply>(wParam), [&](auto r) { OnRecycledAll(std::move(r)); });
    case kResultQuit: return handle(Take<AlbumActionReply>(wParam), [&](auto r) { OnQuit(std::move(r)); });
    case kResultJoin: return handle(Take<AlbumActionReply>(wParam), [&](auto r) { OnJoined(std::move(r)); });
    case kResultBgsp: return handle(Take<BgspReply>(wParam), [&](auto r) { OnBgsp(std::move(r)); });
    case kResultAllGlobal: return handle(Take<AllPhotoListReply>(wParam), [&](auto r) { OnAllPhotoPage(std::move(r), false); });
    case kResultAllIncr: return handle(Take<AllPhotoListReply>(wParam), [&](auto r) { OnAllPhotoPage(std::move(r), true); });
    default: break;
  }
  return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

// ---- results ----

void CPhotoAblumController::OnCreated(std::unique_ptr<AlbumActionReply> r) {
  // The create's own record, found by its sequence number: an edit sent meanwhile keeps
  // its record apart.
  if (!pendingCreate_ || pendingCreateSequence_ != static_cast<uint32_t>(r->sequence)) {
    Log(L"[AlbumCreate] answer for no pending create");
    return;
  }
  std::unique_ptr<AlbumInfo> album = std::move(pendingCreate_);
  pendingCreateSequence_ = 0;
  int code = r->errNo;
  if (code == 0) {
    album->xid = r->xid;
    if (album->xid.IsEmpty()) code = -1;
    else if (CPhotoAblumStore* store = Store()) {
      store->AddAblum(*album, false, kPhotoKindAlbum);
      NoteAlbumChange(*album, false);
    }
  }
  auto record = Record(album->xid, code, r->errmsg);
  record->album = std::move(album);
  PostNotify(kNotifyAlbumCreated, std::move(record));
}

void CPhotoAblumController::OnAlbumList(std::unique_ptr<AlbumListReply> r, int kind) {
  CPhotoAblumStore* store = Store();
  if (store) {
    store->ClearAblums(kind);
    if (r->errNo == 0)
      for (const AlbumInfo& info : r->albums) store->AddAblum(info, false, kind);
  }
  if (kind == kPhotoKindAlbum) {
    const auto list = static_cast<uint32_t>(r->sequence);
    albumListsOut_.erase(list);
    LayAlbumChangesOverList(list, r->errNo == 0);
  }
  PostNotify(kind == kPhotoKindHot ? kNotifyHotList : kNotifyAlbumList, Record(CString(), r->errNo, r->errmsg));
}

void CPhotoAblumController::OnDisbanded(std::unique_ptr<AlbumActionReply> r) {
  CPhotoAblumStore* store = Store();
  PhotoAblumEntry* album = store ? store->FindPhotoAblum(r->xid, kPhotoKindAlbum) : nullptr;
  const bool shared = album && (album->type == 2 || album->type == 3 || album->type == 4);
  const CString verb = r->errNo == 0 && album && !shared ? L"解散" : L"删除";
  if (r->errNo == 0 && store) {
    store->RemoveAblum(r->xid);
    NoteAlbumChange(AlbumInfo{.xid = r->xid}, true);
  }
  PostNotify(kNotifyAlbumDeleted, Record(r->xid, r->errNo, r->errmsg));
  if (r->errNo == 0) RefreshModelLists();
  CString text;
  if (r->errNo != 0) text.Format(L"%s相册失败，请稍后尝试（%s）", verb.GetString(), r->errmsg.GetString());
  else text.Format(L"%s相册成功！", verb.GetString());
  Toast(text);
}

void CPhotoAblumController::OnUploaded(std::unique_ptr<PhotoCopyItem> r) {
  const uint32_t sequence = static_cast<uint32_t>(r->sequence);
  auto record = Record(r->xid, r->errNo, r->errmsg);
  record->photos = std::make_unique<std::vector<PhotoInfo*>>();
  if (r->errNo != 0) {
    uploads_.Fail(r->errmsg);
    uploads_.Done(sequence, 0);
  } else {
    uploads_.Done(sequence, 1);
    if (r->photo) record->subId = r->photo->nid;
    PhotoAblumEntry* album = Store() ? Store()->FindPhotoAblum(r->xid, kPhotoKindAlbum) : nullptr;
    PhotoInfo* photo = r->photo.get();
    // Only a photo the album kept goes to the listeners: one it refused is freed here.
    if (album && album->AddPhoto(std::move(r->photo), 0)) {
      NoteAdded(r->xid, *photo);
      record->photos->push_back(photo);
      if (album->photo_count == 1) GetAblumCover(r->xid, kCoverSize);
    }
  }
  PostNotify(kNotifyPhotosAdded, std::move(record));
  if (uploads_.PendingCount() == 0) {
    if (uploads_.failed) {
      CString text;
      text.Format(L"照片上传失败（%s）", uploads_.error.GetString());
      Toast(text);
    }
    uploads_.Reset();
  }
}

void CPhotoAblumController::OnCopied(std::unique_ptr<PhotoCopyReply> r) {
  bool ok = r->errNo == 0;
  CString errorText = r->errmsg;
  PhotoAblumEntry* album = Store() ? Store()->FindPhotoAblum(r->xid, kPhotoKindAlbum) : nullptr;
  auto record = Record(r->xid, r->errNo, r->errmsg);
  record->photos = std::make_unique<std::vector<PhotoInfo*>>();
  for (auto& item : r->items) {
    if (item->errNo != 0 && item->errNo != kErrCopyAlreadyThere) {
      ok = false;
      errorText = item->errmsg;
      continue;
    }
    PhotoInfo* photo = item->photo.get();
    if (album && album->AddPhoto(std::move(item->photo), 0)) {
      NoteAdded(r->xid, *photo);
      record->photos->push_back(photo);
      if (album->photo_count == 1) GetAblumCover(item->xid, kCoverSize);
    }
  }
  const int items = static_cast<int>(r->items.size());
  r->items.clear();
  PostNotify(kNotifyPhotosAdded, std::move(record));
  if (!ok) copies_.Fail(errorText);
  copies_.Done(static_cast<uint32_t>(r->sequence), items);
  if (copies_.PendingCount() == 0) {
    CString text;
    if (!copies_.failed) {
      if (PhotoAblumEntry* dest = Store() ? Store()->FindPhotoAblum(r->xid, kPhotoKindAlbum) : nullptr) {
        text.Format(L"成功添加 %d 张照片到 %s", copies_.total, dest->name.GetString());
        Toast(text);
      }
    } else {
      text.Format(L"照片添加失败（%s）", copies_.error.GetString());
      Toast(text);
    }
    copies_.Reset();
  }
}

void CPhotoAblumController::OnCover(std::unique_ptr<CoverReply> r) {
  if (CPhotoAblumStore* store = Store()) {
    // A cover that did not come is not stored, so the next look asks for it again.
    if (r->errNo == 0 && !r->path.IsEmpty()) store->SetAblumCover(r->xid, r->path, kCoverSize);
    else store->ForgetPendingCover(r->xid, kCoverSize, false);
  }
  ForgetPending(r->sequence, kPhotoKindCover);
  PostNotify(kNotifyCoverFetched, Record(r->xid));
}

void CPhotoAblumController::OnThumb(std::unique_ptr<ThumbReply> raw) {
  auto record = Record(CString(raw->xid), raw->errNo, CString(raw->errmsg));
  record->thumb.reset(raw.release());
  const ThumbReply& r = *record->thumb;
  record->subId = r.nid;
  if (CPhotoAblumStore* store = Store()) {
    // A thumbnail that failed is forgotten (not left "in flight"), so it is asked again.
    if (r.errNo == 0) store->SetPhotoThumb(r.nid, r.path, r.size);
    else store->ForgetPendingThumb(r.nid, r.size, false);
  }
  ForgetPending(r.sequence, r.type);
  PostNotify(kNotifyThumb, std::move(record));
}

void CPhotoAblumController::OnPhotoPage(std::unique_ptr<PhotoListReply> r) {
  auto out = listings_.find(static_cast<uint32_t>(r->sequence));
  if (out == listings_.end() || out->second.xid != r->xid) return;  // a page of no listing
  AlbumListing listing = std::move(out->second);
  listings_.erase(out);
  if (r->errNo == 0) {
    listing.pages.insert(listing.pages.end(), r->photos.begin(), r->photos.end());
    if (r->isnext != 0 && !r->photos.empty()) {
      const auto next = static_cast<uint32_t>(r->start + r->count);
      if (const uint32_t sequence = manager_.GetPhotoList(kResultPhotoList, r->xid, next, kPhotoPageCount)) {
        listings_[sequence] = std::move(listing);
        return;
      }
      r->errNo = -1;  // the next page could not be asked for: the listing failed
    }
  }
  // A failed page leaves the album's photos as they were; the pages of this listing go.
  if (r->errNo == 0) FinishListing(listing);
  PostNotify(kNotifyPhotosLoaded, Record(r->xid, r->errNo, r->errmsg));
}

void CPhotoAblumController::OnOriginal(std::unique_ptr<DownloadDoneNotice> r) {
  if (r->errorCode == 0)
    if (CPhotoAblumStore* store = Store()) store->SetOriginalPath(r->nid, r->localPath);
  // A failed download tells its listeners why (the viewer's wait ends as failed with it).
  auto record = Record(r->xid, r->errorCode, r->errmsg);
  record->subId = r->nid;
  PostNotify(kNotifyOriginalReady, std::move(record));
}

void CPhotoAblumController::OnRecycled(std::unique_ptr<PhotoRecycleReply> r) {
  if (CPhotoAblumStore* store = Store())
    if (store->FindPhotoAblum(r->xid, kPhotoKindAlbum))
      for (const CString& nid : r->nids) store->RemovePhotoFromAblum(r->xid, nid);
  NoteRemoved(r->xid, r->nids);
  auto record = Record(r->xid, r->errNo, r->errmsg);
  record->nids = std::make_unique<std::vector<CString>>(r->nids);
  PostNotify(kNotifyPhotosDeleted, std::move(record));
  if (r->errNo != 0) deletions_.Fail(r->errmsg);
  deletions_.Done(static_cast<uint32_t>(r->sequence), 1);
  if (deletions_.PendingCount() == 0) {
    CString text = L"删除照片成功！";
    if (deletions_.failed) text.Format(L"删除照片失败，请稍后尝试（%s）", deletions_.error.GetString());
    Toast(text);
    deletions_.Reset();
  }
}

void CPhotoAblumController::OnEdited(std::unique_ptr<AlbumActionReply> r) {
  auto it = pendingEdits_.find(static_cast<uint32_t>(r->sequence));
  std::unique_ptr<AlbumInfo> edit;
  if (it != pendingEdits_.end()) {
    edit = std::move(it->second);
    pendingEdits_.erase(it);
  }
  if (r->errNo == 0 && edit)
    if (PhotoAblumEntry* album = Store() ? Store()->FindPhotoAblum(r->xid, kPhotoKindAlbum) : nullptr) {
      AlbumInfo info = *edit;
      info.xid = album->xid;
      info.photo_count = album->photo_count;  // the count follows the photos held
      // The album may change its type: both type lists are stale.
      Store()->DropTypeList(album->type);
      album->CopyInfo(info);
      Store()->DropTypeList(info.type);
      NoteAlbumChange(info, false);
    }
  PostNotify(kNotifyAlbumInfo, Record(r->xid, r->errNo, r->errmsg));
}

void CPhotoAblumController::OnDownloaded(std::unique_ptr<DownloadDoneNotice> r) {
  auto record = Record(r->xid, r->errorCode, r->errmsg);
  record->subId = r->nid;
  PostNotify(kNotifyPhotoDownloaded, std::move(record));
  if (r->errorCode != 0) downloads_.Fail(r->errmsg);
  downloads_.Done(static_cast<uint32_t>(r->tag), 1);
  if (downloads_.PendingCount() == 0) {
    CString text = L"照片下载完成！";
    if (downloads_.failed) {
      if (downloads_.error.IsEmpty()) text = L"照片下载失败，请稍后尝试";
      else text.Format(L"照片下载失败（%s）", downloads_.error.GetString());
    }
    downloads_.Reset();
    Toast(text);
  }
}

void CPhotoAblumController::OnCoverSet(std::unique_ptr<CoverReply> r) {
  if (r->errNo == 0)
    if (CPhotoAblumStore* store = Store()) {
      if (PhotoAblumEntry* album = store->FindPhotoAblum(r->xid, kPhotoKindAlbum)) album->recover = r->nid;
      store->ForgetPendingCover(r->xid, kCoverSize, true);
    }
  PostNotify(kNotifyCoverSet, Record(r->xid, r->errNo, r->errmsg));
  CString text = L"封面设置成功！";
  if (r->errNo != 0) text.Format(L"封面设置失败（%s）", r->errmsg.GetString());
  Toast(text);
}

void CPhotoAblumController::OnProgress(std::unique_ptr<TransferProgress> r) {
  auto record = Record(CString());
  record->progress = std::move(r);
  PostNotify(kNotifyProgress, std::move(record));
}

void CPhotoAblumController::OnRecycledAll(std::unique_ptr<RecycleReply> r) {
  bool ok = !r->groups.empty();
  CString lastError;
  CPhotoAblumStore* store = Store();
  for (const RecycleGroup& group : r->groups) {
    if (group.errNo != 0) {
      ok = false;
      lastError = group.errmsg;
    }
    if (store)
      for (const CString& nid : group.nids) store->RemovePhotoFromAblum(group.xid, nid);
    NoteRemoved(group.xid, group.nids);
    auto record = Record(group.xid, group.errNo, group.errmsg);
    record->nids = std::make_unique<std::vector<CString>>(group.nids);
    PostNotify(kNotifyPhotosDeleted, std::move(record));
  }
  if (!ok) deletions_.Fail(lastError);
  deletions_.Done(static_cast<uint32_t>(r->sequence), static_cast<int>(r->groups.size()));
  if (deletions_.PendingCount() == 0) {
    CString text = L"删除照片成功！";
    if (deletions_.failed) {
      if (deletions_.error.IsEmpty()) text = L"删除照片失败，请稍后尝试";
      else text.Format(L"删除照片失败，请稍后尝试（%s）", deletions_.error.GetString());
    }
    Toast(text);
    deletions_.Reset();
  }
}

void CPhotoAblumController::OnQuit(std::unique_ptr<AlbumActionReply> r) {
  if (r->errNo == 0)
    if (CPhotoAblumStore* store = Store()) {
      store->RemoveAblum(r->xid);
      NoteAlbumChange(AlbumInfo{.xid = r->xid}, true);
    }
  PostNotify(kNotifyAlbumQuit, Record(r->xid, r->errNo, r->errmsg));
  if (r->errNo == 0) RefreshModelLists();
  CString text = L"退出共享相册成功！";
  if (r->errNo != 0) text.Format(L"退出共享相册失败（%s）", r->errmsg.GetString());
  Toast(text);
}

void CPhotoAblumController::OnJoined(std::unique_ptr<AlbumActionReply> r) {
  PostNotify(kNotifyHotJoined, Record(r->xid, r->errNo, r->errmsg));
  if (r->errNo == 0 || r->errNo == kErrJoinedAlready) {
    RefreshModelLists();
    Toast(L"加入热门相册成功！");
  } else {
    CString text;
    text.Format(L"加入热门相册失败（%s）", r->errmsg.GetString());
    Toast(text);
  }
}

}  // namespace skydesk
