// The album model's memory of one login session: the entries of the user's albums (kind 6),
// of the popular albums (kind 7) and of the all-photo album (empty xid), lists of the user's
// albums by album type, and the caches that spare requests: thumbnail paths by nid and
// size, downloaded originals by nid and covers by xid and size. Only the cover cache goes
// to disk ("cover_cache.cfg": UTF-16LE with FF FE, "xid|size|path" lines ending in CR LF, in
// key order, empty paths never written). What a cache lacks is asked of the controller and
// answered with the empty text; the controller stores the result and notifies the views,
// which ask again. User-interface thread only.
//
//   thumbnail: absent --GetPhotoThumb--> requested ("" stored) --SetPhotoThumb--> present
//              requested --ForgetPendingThumb (result failed, request cancelled)--> absent
#pragma once
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "albums/album_entry.h"
#include "albums/album_notify.h"
#include "mfc/cstring.h"

namespace skydesk {

class CPhotoAblumStore {
 public:
  using EntryList = std::list<std::unique_ptr<PhotoAblumEntry>>;
  using EntryRefs = std::vector<PhotoAblumEntry*>;

  CPhotoAblumStore();
  // Drops every album and deletes the local thumbnail folder.
  ~CPhotoAblumStore();
  CPhotoAblumStore(const CPhotoAblumStore&) = delete;
  CPhotoAblumStore& operator=(const CPhotoAblumStore&) = delete;

  PhotoAblumEntry* AddAblum(const AlbumInfo& info, bool atFront, int kind);
  // The empty xid is the all-photo album whatever the kind.
  PhotoAblumEntry* FindPhotoAblum(const CString& xid, int kind);
  void RemoveAblum(const CString& xid);
  void ClearAblums(int kind);
  void RemovePhotoFromAblum(const CString& xid, const CString& nid);
  // Types 0 to 4: the user's albums of that type (a list kept until they change); 5: all
  // the user's albums; 7: the popular albums; anything else null.
  const EntryRefs* GetAblumsByType(int type);
  bool HasAblumNamed(const CString& name, int type) const;
  void DropTypeList(int type);

  void GetAblumCovers(const std::vector<CString>& xids, std::vector<CString>& out, const CString& size);
  bool GetCachedCover(const CString& xid, const CString& size, CString& path) const;
  void SetAblumCover(const CString& xid, const CString& path, const CString& size);
  void ForgetPendingCover(const CString& xid, const CString& size, bool force);
  void CancelCoverRequests(const CString& size);

  void GetPhotoThumbs(const CString& xid, const std::vector<CString>& nids, std::vector<CString>& out,
                      const CString& size, int kind);
  CString GetPhotoThumb(const CString& xid, const CString& nid, const CString& size, int kind);
  void SetPhotoThumb(const CString& nid, const CString& path, const CString& size);
  void ForgetPendingThumb(const CString& nid, const CString& size, bool force);
  void CancelThumbRequests(const CString& xid, const CString& size, int kind);

  CString GetOriginalPhoto(const CString& xid, const CString& nid, const CString& fileName);
  void SetOriginalPath(const CString& nid, const CString& path);
  // The known original of a nid, without asking for one.
  CString KnownOriginal(const CString& nid) const;

  void LoadCoverCache();
  void SaveCoverCache();
  CString CoverCacheFile() const { return coverFile_; }
  CString LocalThumbFolder() const { return localThumbFolder_; }

  PhotoAblumEntry& AllPhotoEntry() { return allPhoto_; }
  const EntryList& UserAblums() const { return user_; }
  const EntryList& HotAblums() const { return hot_; }

 private:
  void PrepareLocalThumbFolder();
  // The refs that stand in for the owning lists as the answers of types 5 and 7.
  EntryRefs userRefs_, hotRefs_;
  void RefreshRefs();

  EntryList user_, hot_;
  std::map<int, EntryRefs> typeLists_;
  std::map<CString, std::map<CString, CString>> thumbs_;
  std::map<CString, CString> originals_;
  std::map<CString, std::map<CString, CString>> covers_;
  CString coverFile_;
  CString localThumbFolder_;
  PhotoAblumEntry allPhoto_;
};

}  // namespace skydesk
