// The album feature's one go-between with the photo API manager: a hidden message-only
// window ("photo_msg", title "Photo_msg") that the model owns. The model and the store hand
// it every album request; it makes one manager call with its own window as report window
// and a message number of its own (1281..1312), and handles the result record on the
// user-interface thread: it updates the store and the entries, keeps its batches and
// pending requests, notifies the listeners (album_notify.h) and shows the toasts of what
// the user started. It also runs the all-photo time line (allphoto_timeline.cpp): the list
// of every photo, kept from getBgsp, full pages and incremental pages, cached in
// "all_phtot.dat" (node_storage.h) so that the next session shows it at once and asks only
// for the changes.
//
//   time line: LoadAllPhotoFromCache --no sync point--> getBgsp(1310) --> full pages (1311)
//              --isnext 0--> incremental pages (1312) --isnext 0--> saved, idle
//              --sync point known--> cached list shown (5134, kind 9) --> incremental pages
#pragma once
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "albums/album_entry.h"
#include "albums/album_environment.h"
#include "albums/album_notify.h"
#include "photo/album_records.h"
#include "ui/window_wnd.h"

namespace skydesk {

class CCloudCmdAlbumMgr;

// Result messages of the controller's requests.
enum AlbumResultMessage : UINT {
  kResultCreate = 1281,
  kResultAlbumList = 1282,
  kResultDisband = 1283,
  kResultUpload = 1284,
  kResultCopy = 1285,
  kResultCover = 1286,
  kResultThumb = 1287,
  kResultPhotoList = 1289,
  kResultOriginal = 1291,
  kResultRecycle = 1292,
  kResultEdit = 1293,
  kResultDownload = 1294,
  kResultEditCover = 1296,
  kResultProgress = 1305,
  kResultRecycleAll = 1306,
  kResultQuit = 1307,
  kResultJoin = 1308,
  kResultHotList = 1309,
  kResultBgsp = 1310,
  kResultAllGlobal = 1311,
  kResultAllIncr = 1312,
};

constexpr int kToastMs = 3000;
constexpr int kLongToastMs = 120000;     // a batch the user waits for
constexpr int kBatchSize = 500;          // ids per copy or deletion request
constexpr int kAllPhotoPageSize = 1000;  // photos per all-photo page (set by the service)
constexpr uint32_t kPhotoPageCount = 1000;
constexpr int kErrJoinedAlready = 80011;  // a join of an album the user is in already
constexpr int kCreateRefusedCode = -2;    // a create refused before it was sent (another still out)
constexpr int kDownloadRefusedCode = -3;  // a download the manager would not queue (its name)
constexpr const wchar_t* kCoverSize = L"250_250";
constexpr const wchar_t* kAllPhotoCacheName = L"all_phtot.dat";

// Requests of which the user hears once, when the last of them is answered.
struct PendingBatch {
  int total = 0;
  std::set<uint32_t> pending;
  std::set<uint32_t> seen;
  // Whether any answer of the batch failed, and the newest failure's text: the one toast at
  // the end tells of a failure even when a later answer went well.
  bool failed = false;
  CString error;
  void Add(uint32_t sequence) { pending.insert(sequence); }
  // An answer already seen adds nothing to the total.
  void Done(uint32_t sequence, int count);
  void Fail(const CString& text) {
    failed = true;
    error = text;
  }
  size_t PendingCount() const { return pending.size(); }
  void Reset() {
    seen.clear();
    total = 0;
    failed = false;
    error.Empty();
  }
};

struct PendingThumbRequest {
  CString xid;   // the album of a cover, or the xid of the thumbnail request
  CString nid;   // empty for a cover
  CString size;
  int32_t sequence = -1;
  int kind = 0;  // 4: a cover
};

// The batched request helper: `request` sends one slice of ids and answers its serial.
using BatchedRequest = std::function<uint32_t(const std::vector<CString>& ids)>;
// Slices of 500 (the rest last); each non-zero serial joins the batch. True when the batch
// has pending serials afterwards (also ones from before).
bool RunBatchedRequest(const BatchedRequest& request, const std::vector<CString>& ids, PendingBatch& batch);

class CPhotoAblumController : public CWindowWnd {
 public:
  CPhotoAblumController(CCloudCmdAlbumMgr& manager, const AlbumEnvironment& environment);
  // Destroys the window, drops the pending record and stops the photo I/O thread.
  ~CPhotoAblumController() override;

  LPCWSTR GetWindowClassName() const override { return L"photo_msg"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  void AddNotify(CPhotoAblumNotify* listener) { listeners_.Add(listener); }
  void RemoveNotify(CPhotoAblumNotify* listener) { listeners_.Remove(listener); }

  void CreatePhotoAblum(const CString& name, const CString& intro, int type, int join);
  uint32_t EditPhotoAblum(const AlbumInfo& info);
  void GetAblumList();
  uint32_t DisbandPhotoAblum(const CString& xid);
  uint32_t QuitPhotoAblum(const CString& xid);
  uint32_t JoinPhotoAblum(const CString& xid);
  int UploadPhotosToAblum(const std::vector<CString>& paths, const CString& xid);
  void DumpFilesToAblum(const std::vector<CString>& ids, const CString& destXid, const CString& srcId);
  void RecyclePhotos(const std::vector<CString>& nids, const CString& xid, bool fromAllPhoto);
  void GetAblumCover(const CString& xid, const CString& size);
  uint32_t SetAblumCoverPhoto(const CString& xid, const CString& nid);
  void GetPhotoThumb(const CString& xid, const CString& nid, const CString& size, int kind, const CString& target);
  void CancelCoverRequests() { CancelPending(kPhotoKindCover); }
  void CancelThumbRequests(int kind) { CancelPending(kind); }
  void DownloadOriginal(const CString& xid, const CString& nid, const CString& fileName);
  // The download's tag (0: not queued; it is then answered as a failed download).
  uint32_t DownloadPhotos(const CString& xid, const CString& nid, const CString& folder, const CString& fileName,
                          uint64_t size);
  void LoadAblumPhotos(PhotoAblumEntry& entry);
  void PostToast(const CString& text, int ms);
  uint32_t LoadImageAsync(const CString& path);
  void ClearTransfers(bool keep);

  // ---- read-outs for tests ----
  const std::list<PhotoInfo>& AllPhotoListForTest() const { return allPhotos_; }
  uint32_t OutstandingAllPhotoRequestForTest() const { return allPhotoRequest_; }
  CString SavedBgspForTest() const { return savedBgsp_; }
  CString SavedNidForTest() const { return savedNid_; }
  CString AllPhotoCachePath() const { return cachePath_; }
  const AlbumInfo* PendingCreateForTest() const { return pendingCreate_.get(); }
  size_t PendingEditCountForTest() const { return pendingEdits_.size(); }
  size_t PendingThumbCountForTest(int kind) const;

 private:
  void OnCreate();
  void ShowToastNow(const CString& text, int ms);
  void PostNotify(UINT message, std::unique_ptr<AblumNotifyRecord> record);
  // The photos a queued addition names, looked up again in their album as it is delivered.
  void ResolveQueuedPhotos(AblumNotifyRecord& record);
  static std::unique_ptr<AblumNotifyRecord> Record(const CString& id, int code = 0, const CString& text = {});
  void Log(const CString& line);
  void Toast(const CString& text) { PostToast(text, kToastMs); }
  void CancelPending(int kind);
  void ForgetPending(int32_t sequence, int kind);
  void RefreshModelLists();

  // Result handlers (the record passes to them).
  void OnCreated(std::unique_ptr<AlbumActionReply> r);
  void OnAlbumList(std::unique_ptr<AlbumListReply> r, int kind);
  void OnDisbanded(std::unique_ptr<AlbumActionReply> r);
  void OnUploaded(std::unique_ptr<PhotoCopyItem> r);
  void OnCopied(std::unique_ptr<PhotoCopyReply> r);
  void OnCover(std::unique_ptr<CoverReply> r);
  void OnThumb(std::unique_ptr<ThumbReply> r);
  void OnPhotoPage(std::unique_ptr<PhotoListReply> r);
  void OnOriginal(std::unique_ptr<DownloadDoneNotice> r);
  void OnRecycled(std::unique_ptr<PhotoRecycleReply> r);
  void OnEdited(std::unique_ptr<AlbumActionReply> r);
  void OnDownloaded(std::unique_ptr<DownloadDoneNotice> r);
  void OnCoverSet(std::unique_ptr<CoverReply> r);
  void OnProgress(std::unique_ptr<TransferProgress> r);
  void OnRecycledAll(std::unique_ptr<RecycleReply> r);
  void OnQuit(std::unique_ptr<AlbumActionReply> r);
  void OnJoined(std::unique_ptr<AlbumActionReply> r);

  // ---- all-photo time line (allphoto_timeline.cpp) ----
  void LoadAllPhotoFromCache();
  void LoadCachedAllPhotos();
  void ShowCachedAllPhotos();
  void OnBgsp(std::unique_ptr<BgspReply> r);
  void OnAllPhotoPage(std::unique_ptr<AllPhotoListReply> r, bool incremental);
  void ApplyAllPhotoPage(AllPhotoListReply& page, bool incremental);
  void MergeAllPhotoPage(AllPhotoListReply& page, bool incremental);
  void SaveCachedAllPhotos();

  CCloudCmdAlbumMgr& manager_;
  AlbumEnvironment env_;
  AlbumListenerList listeners_;
  // The album of the one outstanding create, and of each outstanding edit, by the
  // sequence number of its request: an edit never takes over a create's record.
  std::unique_ptr<AlbumInfo> pendingCreate_;
  uint32_t pendingCreateSequence_ = 0;
  std::map<uint32_t, std::unique_ptr<AlbumInfo>> pendingEdits_;
  PendingBatch uploads_, downloads_, copies_, deletions_;
  // A listing of an album's photos, by the sequence number of its page out. A copy or upload
  // answered, or a deletion made, while it is out may or may not be in it (the service may
  // have made the listing first): they are kept and laid over the listing when its last page
  // comes, so a listing never takes back what the album heard of since it was asked for.
  struct AlbumListing {
    CString xid;
    std::vector<PhotoInfo> pages;
    std::vector<PhotoInfo> added;  // in the order the album took them, each at the front
    std::set<CString> removed;
  };
  void StartListing(const CString& xid);
  void FinishListing(AlbumListing& listing);
  void NoteAdded(const CString& xid, const PhotoInfo& photo);
  void NoteRemoved(const CString& xid, const std::vector<CString>& nids);
  std::map<uint32_t, AlbumListing> listings_;
  // The same for the list of the user's albums: an album created, edited, disbanded or left
  // while lists are out is kept (its info after the change, or its removal) with the lists
  // that were out then, and laid over each of them when it comes, so a list never takes back
  // a change the user heard of since it was asked for. A list asked for later is taken as
  // it comes.
  struct AlbumChange {
    AlbumInfo info;
    bool removed = false;
    std::set<uint32_t> lists;
  };
  void NoteAlbumChange(const AlbumInfo& info, bool removed);
  void LayAlbumChangesOverList(uint32_t list, bool apply);
  std::set<uint32_t> albumListsOut_;
  std::map<CString, AlbumChange> albumChanges_;
  std::list<PhotoInfo> allPhotos_;
  uint32_t allPhotoRequest_ = 0;
  CString savedBgsp_, savedNid_;
  CString cachePath_;
  std::map<int, std::list<PendingThumbRequest>> pendingThumbs_;
  bool ioThreadStarted_ = false;
};

}  // namespace skydesk
