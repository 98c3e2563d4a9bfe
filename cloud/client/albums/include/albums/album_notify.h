// The album listeners: every view, pane and viewer that shows albums hears of what the album
// controller did through CPhotoAblumNotify. The controller never calls a listener from a
// request or a result: it posts itself a notification record (5121 to 5146) and calls the
// listeners when that message comes back, so every call runs on the user-interface thread,
// outside any result handling, in the order the results came.
//
//   result 1281..1312 --handler--> PostNotify(5121..5146, record) --dispatch--> listeners
//                                                                   record and payload freed
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "mfc/cstring.h"
#include "photo/album_records.h"
#include "win/types.h"

namespace Gdiplus {
class Image;
}

namespace skydesk {

// The controller's own notification messages (posted to itself, lParam the record).
enum AlbumNotifyMessage : UINT {
  kNotifyAlbumCreated = 5121,
  kNotifyAlbumDeleted = 5122,
  kNotifyAlbumList = 5123,        // the user's albums
  kNotifyAlbumInfo = 5124,
  kNotifyPhotosAdded = 5125,      // kind 6: into an album, at the front
  kNotifyPhotosDeleted = 5126,
  kNotifyThumb = 5128,
  kNotifyOriginalReady = 5129,
  kNotifyPhotosLoaded = 5130,
  kNotifyCoverFetched = 5131,
  kNotifyPhotoDownloaded = 5132,
  kNotifyCoverSet = 5133,
  kNotifyAllPhotosAdded = 5134,   // kind 9 (full list, cache) or 5 (incremental page)
  kNotifyProgress = 5139,
  kNotifyToast = 5143,            // not a notification: the controller's toast
  kNotifyAlbumQuit = 5144,
  kNotifyHotJoined = 5145,
  kNotifyHotList = 5146,          // the popular albums
};
constexpr UINT kNotifyFirst = 5121, kNotifyLast = 6118;
constexpr UINT kImageLoadedFirst = 9217, kImageLoadedLast = 10214;

// Kinds of photos in OnPhotoAblumAddItem (PHOTOTYPE).
enum PhotoKind : int {
  kPhotoKindUnknownSource = 3,  // a copy source the store does not know
  kPhotoKindCover = 4,          // a cover request; as a copy source: the net disk
  kPhotoKindIncremental = 5,    // an incremental all-photo page, at the front
  kPhotoKindAlbum = 6,          // the user's albums, album photos, the all-photo album
  kPhotoKindHot = 7,            // popular albums
  kPhotoKindAllPhoto = 9,       // the all-photo full list or cache, appended
};

// One notification. The payload that a message carries is owned here and freed with the
// record after every listener was called; photos in `photos` belong to the album entries.
struct AblumNotifyRecord {
  CString id;       // the album xid (of a thumbnail: its record's xid)
  CString subId;    // the nid where one photo is meant
  int incremental = 0;  // 5134 only
  int errorCode = 0;
  CString errorText;
  std::unique_ptr<AlbumInfo> album;                  // 5121
  std::unique_ptr<std::vector<PhotoInfo*>> photos;   // 5125, 5134
  std::unique_ptr<std::vector<CString>> nids;        // 5126
  std::unique_ptr<ThumbReply, void (*)(ThumbReply*)> thumb{nullptr, [](ThumbReply* t) { delete t; }};  // 5128
  std::unique_ptr<TransferProgress> progress;        // 5139
};

// Override what you need; every body is empty. A listener removes itself before it goes.
class CPhotoAblumNotify {
 public:
  virtual ~CPhotoAblumNotify() = default;
  virtual void OnCreatePhotoAblum(const AlbumInfo&, const CString& /*name*/, int /*type*/, int /*code*/,
                                  const CString& /*text*/) {}
  virtual void OnDeletePhotoAblum(const AblumNotifyRecord&, int, const CString&) {}
  virtual void OnPhotoAblumInfoChange(const AblumNotifyRecord&, int, const CString&) {}
  // 5123: the user's albums; 5146: the popular albums.
  virtual void OnPhotoAblumListUpdate(UINT /*listMessage*/, int, const CString&) {}
  virtual void OnPhotoAblumCoverChange(const AblumNotifyRecord&, int, const CString&) {}
  virtual void OnAllPhotoCountChange() {}
  virtual void OnQuitPhotoAblum(const AblumNotifyRecord&, int, const CString&) {}
  virtual void OnJoinHotsAblum(const AblumNotifyRecord&, int, const CString&) {}
  virtual void OnPhotoAblumAddItem(const AblumNotifyRecord&, const std::vector<PhotoInfo*>&, int /*kind*/, int,
                                   const CString&) {}
  virtual void OnPhotoAblumDeleteItem(const AblumNotifyRecord&, const std::vector<CString>& /*nids*/, int,
                                      const CString&) {}
  virtual void OnPhotoFileReady(const AblumNotifyRecord&, const CString& /*nid*/, const CString& /*path*/) {}
  virtual void OnPhotoDownloaded(const AblumNotifyRecord&, const CString& /*nid*/) {}
  virtual void OnPhotoAblumItemsLoaded(const AblumNotifyRecord&, int, const CString&) {}
  // The listener whose request id it is takes the image (null when the request had no path).
  virtual void OnPhotoImageLoaded(uint32_t /*requestId*/, Gdiplus::Image* /*image*/) {}
  virtual void OnPhotoAblumSpare1() {}
  virtual void OnPhotoAblumSpare2() {}
  virtual void OnPhotoAblumCoverUpdate(const AblumNotifyRecord&) {}
  virtual void OnPhotoThumbUpdate(const AblumNotifyRecord&, const CString& /*nid*/, const CString& /*size*/,
                                  int /*kind*/, int, const CString&) {}
  virtual void OnPhotoTransferProgress(const TransferProgress&) {}
  virtual void OnPhotoAblumSpare3(void*, int, const CString&) {}
  virtual void OnPhotoAblumSpare4(void*, int, const CString&) {}
};

// The controller's ordered listener list (not owning). Dispatch calls the listeners in
// order, reading the size again before each call, so one added during a dispatch is called
// too; one removed is not called afterwards, and its removal does not make the dispatch
// skip the listener that followed it.
class AlbumListenerList {
 public:
  void Add(CPhotoAblumNotify* listener);
  void Remove(CPhotoAblumNotify* listener);
  size_t Size() const { return listeners_.size(); }
  // Calls the listeners for `message`; the record (and its payload) goes afterwards.
  void Dispatch(UINT message, std::unique_ptr<AblumNotifyRecord> record);
  // 9218: every listener hears of the image; nothing is freed here.
  void DispatchImage(UINT message, WPARAM requestId, LPARAM image);

 private:
  template <class F>
  void Each(F call);
  std::vector<CPhotoAblumNotify*> listeners_;
  size_t* cursor_ = nullptr;  // during a dispatch: the index of the next listener to call
};

}  // namespace skydesk
