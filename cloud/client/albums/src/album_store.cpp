// The session's albums and the caches of thumbnails, originals and covers.
#include "albums/album_store.h"

#include "albums/album_model.h"
#include "foundation/file_util.h"
#include "foundation/path_util.h"
#include "foundation/text_file.h"
#include "photo/album_cmd_mgr.h"
#include "photo/photo_io_thread.h"

namespace skydesk {

namespace {

CPhotoAblumController* Controller() { return GetPhotoAblumModel().GetController(); }

void Log(const CString& line) {
  const auto& log = GetPhotoAblumModel().Environment().log;
  if (log) log(line);
}

// Uses the folder set in the environment first and the application's default data folder only when
// that one is empty, then adds the account id, so two accounts get separate subfolders.
CString UserFolder() {
  const AlbumEnvironment& env = GetPhotoAblumModel().Environment();
  const CString data = env.appDataDir.IsEmpty() ? GetAppDataDir(false) : env.appDataDir;
  return JoinPath(data, env.accountId);
}

}  // namespace

// allPhoto_ keeps an empty xid on purpose: FindPhotoAblum answers an empty xid with this entry,
// which is in neither user_ nor hot_.
CPhotoAblumStore::CPhotoAblumStore() { allPhoto_.iscreater = 1; allPhoto_.xid.Empty(); }

// The folder of generated thumbnails lives no longer than the store. It is deleted only if
// PrepareLocalThumbFolder has set its path, so a store that made no local thumbnails leaves the
// disk alone.
CPhotoAblumStore::~CPhotoAblumStore() {
  ClearAblums(kPhotoKindAlbum);
  ClearAblums(kPhotoKindHot);
  if (!localThumbFolder_.IsEmpty() && IsDirectory(localThumbFolder_)) DeleteDirectoryTree(localThumbFolder_);
}

// userRefs_ and hotRefs_ are plain pointer views of the entries that user_ and hot_ own. Any
// change to either list must be followed by this call, or GetAblumsByType hands out pointers to
// freed entries.
void CPhotoAblumStore::RefreshRefs() {
  userRefs_.clear();
  for (auto& e : user_) userRefs_.push_back(e.get());
  hotRefs_.clear();
  for (auto& e : hot_) hotRefs_.push_back(e.get());
}

// The list owns the new entry. The returned pointer stays good until the entry is removed or its
// list is cleared.
PhotoAblumEntry* CPhotoAblumStore::AddAblum(const AlbumInfo& info, bool atFront, int kind) {
  auto entry = std::make_unique<PhotoAblumEntry>();
  entry->CopyInfo(info);
  PhotoAblumEntry* raw = entry.get();
  EntryList& list = kind == kPhotoKindHot ? hot_ : user_;
  if (atFront) list.push_front(std::move(entry));
  else list.push_back(std::move(entry));
  // The cached list for this type was built without the new album; dropping it makes
  // GetAblumsByType build it again on the next request.
  if (kind != kPhotoKindHot) DropTypeList(raw->type);
  RefreshRefs();
  return raw;
}

// An empty xid gives the all-photos entry whatever the kind, so the result is null only for a
// non-empty xid that is not in the chosen list.
PhotoAblumEntry* CPhotoAblumStore::FindPhotoAblum(const CString& xid, int kind) {
  if (xid.IsEmpty()) return &allPhoto_;
  for (auto& e : kind == kPhotoKindHot ? hot_ : user_)
    if (e->xid == xid) return e.get();
  return nullptr;
}

void CPhotoAblumStore::RemoveAblum(const CString& xid) {
  for (auto it = user_.begin(); it != user_.end(); ++it) {
    if ((*it)->xid == xid) {
      // Must come before the erase: the type is read from the entry, and the cached list for that
      // type holds a pointer to it.
      DropTypeList((*it)->type);
      user_.erase(it);
      RefreshRefs();
      break;
    }
  }
  // Found or not, the album's view settings go with it.
  GetPhotoAblumModel().SetPhotoViewType(xid, -1);
  GetPhotoAblumModel().SetMultiSelect(xid, -1);
}

void CPhotoAblumStore::ClearAblums(int kind) {
  if (kind == kPhotoKindHot) {
    hot_.clear();
  } else {
    user_.clear();
    // The per-type lists point into user_, so they cannot outlive its entries. Popular albums have
    // no such lists, which is why the other branch has nothing more to clear.
    typeLists_.clear();
  }
  RefreshRefs();
}

void CPhotoAblumStore::RemovePhotoFromAblum(const CString& xid, const CString& nid) {
  if (PhotoAblumEntry* entry = FindPhotoAblum(xid, kPhotoKindAlbum)) entry->RemovePhoto(nid);
}

// Types 0 to 4 are filtered from user_ on first request and then kept; 5 gives all user albums,
// kPhotoKindHot the popular ones, anything else null. The lists belong to the store, so a caller
// should not hold the pointer across an add, a removal or a clear.
const CPhotoAblumStore::EntryRefs* CPhotoAblumStore::GetAblumsByType(int type) {
  if (user_.empty()) typeLists_.clear();
  if (type >= 0 && type <= 4) {
    auto it = typeLists_.find(type);
    if (it != typeLists_.end()) return &it->second;
    EntryRefs& list = typeLists_[type];
    for (auto& e : user_)
      if (e->type == type) list.push_back(e.get());
    return &list;
  }
  if (type == 5) return &userRefs_;
  if (type == kPhotoKindHot) return &hotRefs_;
  return nullptr;
}

bool CPhotoAblumStore::HasAblumNamed(const CString& name, int type) const {
  for (auto& e : user_)
    if (e->type == type && e->name == name) return true;
  return false;
}

void CPhotoAblumStore::DropTypeList(int type) { typeLists_.erase(type); }

// ---- covers ----

void CPhotoAblumStore::GetAblumCovers(const std::vector<CString>& xids, std::vector<CString>& out, const CString& size) {
  // Appends exactly one path per xid, in order, so callers can pair both vectors by index. An
  // empty string holds the place of a cover that has just been requested. For example, with only
  // the second of three covers cached, out gains empty, path, empty.
  for (const CString& xid : xids) {
    CString path;
    if (GetCachedCover(xid, size, path)) {
      out.push_back(path);
    } else {
      out.push_back(CString());
      if (CPhotoAblumController* c = Controller()) c->GetAblumCover(xid, size);
    }
  }
}

// True means that an entry exists for this album and size, not that it has a file: the path may
// still be empty, so callers that show it must test it.
bool CPhotoAblumStore::GetCachedCover(const CString& xid, const CString& size, CString& path) const {
  auto it = covers_.find(xid);
  if (it == covers_.end()) return false;
  auto s = it->second.find(size);
  if (s == it->second.end()) return false;
  path = s->second;
  return true;
}

void CPhotoAblumStore::SetAblumCover(const CString& xid, const CString& path, const CString& size) {
  // Replaces the whole size map, so an album keeps one size at a time: setting a second size drops
  // the path stored for the first.
  covers_[xid] = {{size, path}};
  SaveCoverCache();
}

// Without force, a cover that already has a path for this size is kept. Otherwise the album's
// whole entry goes, with every size in it, and the next GetAblumCovers call requests the cover
// again.
void CPhotoAblumStore::ForgetPendingCover(const CString& xid, const CString& size, bool force) {
  auto it = covers_.find(xid);
  if (it == covers_.end()) return;
  auto s = it->second.find(size);
  // The order of the tests matters: s may be dereferenced only after it is known not to be the
  // end.
  if (force || s == it->second.end() || s->second.IsEmpty()) {
    covers_.erase(it);
    SaveCoverCache();
  }
}

void CPhotoAblumStore::CancelCoverRequests(const CString&) {
  if (CPhotoAblumController* c = Controller()) c->CancelCoverRequests();
}

// Also sets coverFile_, without which SaveCoverCache writes nothing, so covers set before this
// call are not put on disk by that call.
void CPhotoAblumStore::LoadCoverCache() {
  coverFile_ = JoinPath(GetPhotoAblumModel().Manager().GetThumbFolder(), L"cover_cache.cfg");
  std::vector<CString> lines;
  ReadLinesFromFile(coverFile_.GetString(), lines);
  for (const CString& line : lines) {
    std::vector<CString> fields;
    int start = 0;
    // Splits at each bar and keeps empty fields: "a|250_250|p.jpg" gives three fields,
    // "a|250_250|" gives three with the last empty, and an empty line gives one.
    for (;;) {
      const int bar = line.Find(L'|', start);
      if (bar < 0) {
        fields.push_back(line.Mid(start));
        break;
      }
      fields.push_back(line.Mid(start, bar - start));
      start = bar + 1;
    }
    // A line of one field has no size: it names no cover and is skipped.
    if (fields.size() < 2) continue;
    // If an album has several lines, the last one wins, because each assignment replaces the
    // album's size map.
    covers_[fields[0]] = {{fields[1], fields.size() > 2 ? fields[2] : CString()}};
  }
}

void CPhotoAblumStore::SaveCoverCache() {
  if (coverFile_.IsEmpty()) return;
  std::vector<CString> lines;
  for (const auto& [xid, sizes] : covers_) {
    for (const auto& [size, path] : sizes) {
      // Entries without a path have nothing worth finding again in a later session, so they are
      // not written.
      if (path.IsEmpty()) continue;
      CString line;
      line.Format(L"%s|%s|%s", xid.GetString(), size.GetString(), path.GetString());
      lines.push_back(line);
    }
  }
  EnsureFolderOfPath(coverFile_, false);
  WriteUnicodeTextFile(coverFile_.GetString(), lines);
}

// ---- thumbnails and originals ----

void CPhotoAblumStore::GetPhotoThumbs(const CString& xid, const std::vector<CString>& nids, std::vector<CString>& out,
                                      const CString& size, int kind) {
  out.clear();
  for (const CString& nid : nids) out.push_back(GetPhotoThumb(xid, nid, size, kind));
}

CString CPhotoAblumStore::GetPhotoThumb(const CString& xid, const CString& nid, const CString& size, int kind) {
  PhotoAblumEntry* album = FindPhotoAblum(xid, kPhotoKindAlbum);
  PhotoInfo* photo = album ? album->FindPhoto(nid) : nullptr;
  // The file hash is preferred as the key, so photos with the same content share one thumbnail
  // file; the nid serves only while there is no hash.
  const CString key = photo ? (photo->file_hash.IsEmpty() ? photo->nid : photo->file_hash) : CString();
  const CString target = GetPhotoAblumModel().Manager().GetThumbPath(key, size);
  if (!key.IsEmpty() && !target.IsEmpty() && FileInfoExists(target)) {
    Log(L"cache thumb:" + target);
    return target;
  }
  // The disk was checked first, so a finished file is found even if this map still marks the
  // request as pending.
  auto known = thumbs_.find(nid);
  if (known != thumbs_.end()) {
    auto s = known->second.find(size);
    if (s != known->second.end()) return s->second;  // empty: a request is in flight
  }
  if (photo && photo->local) {
    // A local photo is served from its own file and is not requested through the controller. Size
    // 256_256 is made on the I/O thread, and the caller gets an empty path for now; any other
    // size, or no I/O thread, gives the full local file.
    if (GetPhotoIoThread() && size == L"256_256") {
      PrepareLocalThumbFolder();
      GetPhotoIoThread()->PostMakeThumb(xid, nid, photo->localPath, JoinPath(localThumbFolder_, photo->nid), size, kind);
      return CString();
    }
    return photo->localPath;
  }
  if (CPhotoAblumController* c = Controller()) c->GetPhotoThumb(xid, nid, size, kind, target);
  // The empty path marks the request as in flight, so further calls for this nid and size return
  // at the lookup above without asking again. ForgetPendingThumb removes the mark.
  SetPhotoThumb(nid, CString(), size);
  return CString();
}

void CPhotoAblumStore::PrepareLocalThumbFolder() {
  if (localThumbFolder_.IsEmpty()) {
    // The path is set once, so the deletion of leftovers runs only on the first call and cannot
    // remove thumbnails made later in this session.
    localThumbFolder_ = JoinPath(UserFolder(), L"uplocal");
    // Left over from an earlier session.
    if (!localThumbFolder_.IsEmpty() && IsDirectory(localThumbFolder_)) DeleteDirectoryTree(localThumbFolder_);
  }
  if (!IsDirectory(localThumbFolder_)) EnsureFolderOfPath(localThumbFolder_, true);
}

void CPhotoAblumStore::SetPhotoThumb(const CString& nid, const CString& path, const CString& size) {
  thumbs_[nid][size] = path;
}

// Works like ForgetPendingCover: a finished path survives unless force is set, and erasing drops
// all sizes of the photo.
void CPhotoAblumStore::ForgetPendingThumb(const CString& nid, const CString& size, bool force) {
  auto it = thumbs_.find(nid);
  if (it == thumbs_.end()) return;
  auto s = it->second.find(size);
  if (force || s == it->second.end() || s->second.IsEmpty()) thumbs_.erase(it);
}

void CPhotoAblumStore::CancelThumbRequests(const CString&, const CString&, int kind) {
  if (CPhotoAblumController* c = Controller()) c->CancelThumbRequests(kind);
}

// Returns the known path, or starts a download and returns an empty string. KnownOriginal is the
// lookup that starts nothing.
CString CPhotoAblumStore::GetOriginalPhoto(const CString& xid, const CString& nid, const CString& fileName) {
  auto it = originals_.find(nid);
  if (it != originals_.end()) return it->second;
  if (CPhotoAblumController* c = Controller()) c->DownloadOriginal(xid, nid, fileName);
  return CString();
}

void CPhotoAblumStore::SetOriginalPath(const CString& nid, const CString& path) { originals_[nid] = path; }

CString CPhotoAblumStore::KnownOriginal(const CString& nid) const {
  auto it = originals_.find(nid);
  return it == originals_.end() ? CString() : it->second;
}

}  // namespace skydesk
