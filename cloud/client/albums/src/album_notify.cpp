// The listener list and the dispatch of the controller's notification messages.
#include "albums/album_notify.h"

#include <algorithm>

namespace skydesk {

void AlbumListenerList::Add(CPhotoAblumNotify* listener) {
  if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
    listeners_.push_back(listener);
}

void AlbumListenerList::Remove(CPhotoAblumNotify* listener) {
  auto it = std::find(listeners_.begin(), listeners_.end(), listener);
  if (it == listeners_.end()) return;
  // Removing one before the next to call (the one being called, too) moves that next one
  // down by one place.
  if (cursor_ && static_cast<size_t>(it - listeners_.begin()) < *cursor_) --*cursor_;
  listeners_.erase(it);
}

template <class F>
void AlbumListenerList::Each(F call) {
  // By index, with the size read before every call: a listener may add or remove
  // listeners (itself too) while it is called. `next` is the index of the next to call.
  size_t next = 0;
  size_t* outer = cursor_;
  cursor_ = &next;
  while (next < listeners_.size()) {
    CPhotoAblumNotify* listener = listeners_[next++];
    call(*listener);
  }
  cursor_ = outer;
}

void AlbumListenerList::Dispatch(UINT message, std::unique_ptr<AblumNotifyRecord> record) {
  if (!record) return;
  const AblumNotifyRecord& r = *record;
  const int code = r.errorCode;
  const CString& text = r.errorText;
  switch (message) {
    case kNotifyAlbumCreated:
      if (r.album) Each([&](CPhotoAblumNotify& l) { l.OnCreatePhotoAblum(*r.album, r.album->name, r.album->type, code, text); });
      break;
    case kNotifyAlbumDeleted: Each([&](CPhotoAblumNotify& l) { l.OnDeletePhotoAblum(r, code, text); }); break;
    case kNotifyAlbumList:
    case kNotifyHotList: Each([&](CPhotoAblumNotify& l) { l.OnPhotoAblumListUpdate(message, code, text); }); break;
    case kNotifyAlbumInfo: Each([&](CPhotoAblumNotify& l) { l.OnPhotoAblumInfoChange(r, code, text); }); break;
    case kNotifyPhotosAdded:
      if (r.photos) Each([&](CPhotoAblumNotify& l) { l.OnPhotoAblumAddItem(r, *r.photos, kPhotoKindAlbum, code, text); });
      break;
    case kNotifyAllPhotosAdded:
      if (r.photos) {
        const int kind = r.incremental ? kPhotoKindIncremental : kPhotoKindAllPhoto;
        Each([&](CPhotoAblumNotify& l) { l.OnPhotoAblumAddItem(r, *r.photos, kind, code, text); });
      }
      break;
    case kNotifyPhotosDeleted: {
      static const std::vector<CString> none;
      const std::vector<CString>& nids = r.nids ? *r.nids : none;
      Each([&](CPhotoAblumNotify& l) { l.OnPhotoAblumDeleteItem(r, nids, code, text); });
      break;
    }
    case kNotifyThumb: {
      const CString size = r.thumb ? CString(r.thumb->size) : CString(L"250_250");
      const int kind = r.thumb ? r.thumb->type : 0;
      Each([&](CPhotoAblumNotify& l) { l.OnPhotoThumbUpdate(r, r.subId, size, kind, code, text); });
      break;
    }
    case kNotifyOriginalReady:
    case kNotifyPhotoDownloaded: Each([&](CPhotoAblumNotify& l) { l.OnPhotoDownloaded(r, r.subId); }); break;
    case kNotifyPhotosLoaded: Each([&](CPhotoAblumNotify& l) { l.OnPhotoAblumItemsLoaded(r, code, text); }); break;
    case kNotifyCoverFetched: Each([&](CPhotoAblumNotify& l) { l.OnPhotoAblumCoverUpdate(r); }); break;
    case kNotifyCoverSet: Each([&](CPhotoAblumNotify& l) { l.OnPhotoAblumCoverChange(r, code, text); }); break;
    case kNotifyProgress:
      if (r.progress) Each([&](CPhotoAblumNotify& l) { l.OnPhotoTransferProgress(*r.progress); });
      break;
    case kNotifyAlbumQuit: Each([&](CPhotoAblumNotify& l) { l.OnQuitPhotoAblum(r, code, text); }); break;
    case kNotifyHotJoined: Each([&](CPhotoAblumNotify& l) { l.OnJoinHotsAblum(r, code, text); }); break;
    default: break;
  }
  // The record and its payload go here, after the last listener.
}

void AlbumListenerList::DispatchImage(UINT message, WPARAM requestId, LPARAM image) {
  if (message != 9218) return;
  Each([&](CPhotoAblumNotify& l) {
    l.OnPhotoImageLoaded(static_cast<uint32_t>(requestId), reinterpret_cast<Gdiplus::Image*>(image));
  });
}

}  // namespace skydesk
