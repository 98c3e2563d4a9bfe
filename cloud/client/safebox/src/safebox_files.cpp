// The safe box's file commands and its listing cache: listings (for the file list, for a
// folder download, folders only for the picker), thumbnail addresses, recycle, new folders,
// renames, moves inside the safe box and transports between it and the user's own space.
#include <algorithm>

#include "commands/cloud_api_link.h"
#include "foundation/text_format.h"
#include "groups/reply_helpers.h"
#include "safebox/safebox_manager.h"
#include "win/text.h"

namespace skydesk {

namespace {

std::wstring NoTrailingSlash(std::wstring path) {
  while (path.size() > 1 && path.back() == L'/') path.pop_back();
  return path;
}

// True for `folder` itself and what lies below it ("/a" and "/a/b", not "/ab"); both are
// cache keys (lower case, '/' between the parts, no trailing '/').
bool AtOrUnder(const std::wstring& key, const std::wstring& folder) {
  if (!key.starts_with(folder)) return false;
  return key.size() == folder.size() || folder == L"/" || key[folder.size()] == L'/';
}

// The entry of `map` (keyed by cache keys of folders) nearest above `key` or at it: the
// longest key that `key` is at or under; end() when none is.
template <class Map>
auto NearestFolderEntry(const Map& map, const std::wstring& key) {
  auto best = map.end();
  for (auto it = map.begin(); it != map.end(); ++it)
    if (AtOrUnder(key, it->first) && (best == map.end() || it->first.size() > best->first.size())) best = it;
  return best;
}

// Moves the entries of `map` at or below `oldKey` to the keys `rekey` gives them, their
// values passed through `revalue`; an entry already at such a key stays as it is.
template <class Map, class Rekey, class Revalue>
void MoveEntriesUnder(Map& map, const std::wstring& oldKey, Rekey rekey, Revalue revalue) {
  Map moved;
  for (auto it = map.begin(); it != map.end();) {
    if (!AtOrUnder(it->first, oldKey)) {
      ++it;
      continue;
    }
    moved.emplace(rekey(it->first), revalue(std::move(it->second)));
    it = map.erase(it);
  }
  map.merge(moved);
}

std::wstring Joined(const std::vector<std::wstring>& parts) {
  std::wstring out;
  for (const auto& part : parts) {
    if (!out.empty()) out += L'|';
    out += part;
  }
  return out;
}

CloudFileInfo ReadListingEntry(const XmlNode* e) {
  CloudFileInfo info;
  info.path = NoTrailingSlash(ReadAttr(e, "name"));
  info.name = CCloudCmdGroup::GetFileNameFromPath(info.path);
  info.ctime = info.atime = info.mtime = cloudreq::GetAttrInt64(e, "modify_time", 0);
  info.attributes = static_cast<uint32_t>(cloudreq::GetAttrInt64(e, "attribute", 0));
  info.size = cloudreq::GetAttrInt64(e, "count_size", 0);
  info.version = cloudreq::GetAttrInt64(e, "version", 0);
  info.folder = cloudreq::GetAttrInt64(e, "type", 0) != 0;
  info.hash = ReadAttr(e, "file_hash");
  info.nid = cloudreq::GetAttrInt64(e, "nid", 0);
  info.pid = cloudreq::GetAttrInt64(e, "pid", 0);
  info.ownerId = ReadAttr(e, "scid");
  return info;
}

std::wstring UrlEncoded(const std::wstring& text) {
  return std::wstring(UrlEncodeUtf8(CString(text.c_str())).GetString());
}

}  // namespace

const CloudFileInfo* CCloudSafeBoxMgr::Cached(const std::wstring& path) const {
  auto it = files_.find(CacheKey(path));
  return it == files_.end() ? nullptr : &it->second;
}

// ---- listings ----

bool CCloudSafeBoxMgr::ListFolder(const std::wstring& path, bool force) {
  // A locked box is not shown from the cache either.
  if (!ReplyWindowAlive() || path.empty() || !KeyHeldFor(L"ListFolder")) return false;
  const CloudFileInfo* folder = Cached(path);
  if (!folder) {
    // A folder moved away is shown at its new place (Back and Forward keep the old path).
    const std::wstring moved = MovedTo(path);
    return !moved.empty() && ListFolder(moved, force);
  }
  const std::wstring key = CacheKey(path);
  if (!force && !refreshMarks_.count(key) && children_.count(key)) {
    auto* copy = new std::wstring(path);
    PostRecord(WM_SAFEBOX_LISTING, 0, copy);
    return true;
  }
  return SendOwning({.method = L"SFile.getNodeListByNid",
                     .kind = kSafeListing,
                     .params = {{"nid", std::to_wstring(folder->nid)}},
                     .logText = L", strAskPath = " + path},
                    std::make_unique<std::wstring>(path));
}

const CloudFileInfo* CCloudSafeBoxMgr::CachedFolderAt(std::wstring& path) {
  if (const CloudFileInfo* folder = Cached(path)) return folder;
  const std::wstring moved = MovedTo(path);
  if (moved.empty()) return nullptr;
  path = moved;
  return Cached(moved);
}

bool CCloudSafeBoxMgr::ListFolderForUpload(const std::wstring& asked) {
  if (!ReplyWindowAlive() || asked.empty()) return false;
  std::wstring path = asked;
  const CloudFileInfo* folder = CachedFolderAt(path);
  if (!folder || !folder->folder) return false;
  return SendOwning({.method = L"SFile.getNodeListByNid",
                     .kind = kSafeUploadListing,
                     .params = {{"nid", std::to_wstring(folder->nid)}},
                     .logText = L", strAskPath = " + path + L", up = true"},
                    std::make_unique<std::wstring>(path));
}

bool CCloudSafeBoxMgr::ListFolderForDownload(const std::wstring& asked) {
  if (!ReplyWindowAlive() || asked.empty()) return false;
  std::wstring path = asked;
  const CloudFileInfo* folder = CachedFolderAt(path);
  if (!folder) return false;
  intptr_t walk = 0;
  {
    std::lock_guard<std::recursive_mutex> hold(walkLock_);
    walk = walkId_;
    if (path != asked) walkMoved_[CacheKey(path)] = WalkPathOf(asked);
  }
  return SendOwning({.method = L"SFile.getNodeListByNid",
                     .kind = kSafeDownloadListing,
                     .value = walk,
                     .params = {{"nid", std::to_wstring(folder->nid)}},
                     .logText = L", strAskPath = " + path + L", down = true"},
                    std::make_unique<std::wstring>(path));
}

std::vector<CloudFileInfo> CCloudSafeBoxMgr::ReadFolderEntries(const XmlNode* root, const std::wstring& folder) {
  std::vector<CloudFileInfo> entries;
  const std::wstring folderKey = CacheKey(NoTrailingSlash(folder));
  for (const XmlNode* e = root->first_node("node_list"); e; e = e->next_sibling("node_list")) {
    CloudFileInfo info = ReadListingEntry(e);
    // An entry that is not a plain child of the folder could name a place outside it.
    if (!SafeRemotePath(info.path) || CacheKey(GetRemoteParentPath(info.path)) != folderKey) continue;
    entries.push_back(std::move(info));
  }
  return entries;
}

void CCloudSafeBoxMgr::ReadFolderList(CmdState& state, UINT listed, UINT failed) {
  CloudCmd& command = *state.command;
  auto* folder = static_cast<std::wstring*>(state.data);
  std::vector<CloudFileInfo> entries;
  int code = 0;
  const XmlNode* root = replyStale_ ? nullptr : command.ParseResponse();
  if (replyStale_) code = SAFEBOX_ERR_KEY_INVALID;
  if (root) {
    TakeKeyFrom(command);
    // The folder is shown (or uploaded into) at the place the service lists it.
    FollowListing(root, *folder);
    entries = ReadFolderEntries(root, *folder);
    ListingReceived(*folder, entries, state.marksAt);
  } else if (!replyStale_) {
    code = ReplyFailure(command);
  }
  CloudCmdLog(L"[resp] %s %s [%d items]\n", command.Method().GetString(), command.Error().Format().GetString(),
              static_cast<int>(entries.size()));
  state.data = nullptr;
  PostRecord(root ? listed : failed, static_cast<WPARAM>(code), folder);
}

bool CCloudSafeBoxMgr::FollowListing(const XmlNode* root, std::wstring& folder) {
  // The service lists a folder by its id: its entries sit where the folder is now.
  const std::wstring now = ListedAt(root);
  if (now.empty() || CacheKey(now) == CacheKey(NoTrailingSlash(folder))) return false;
  Relocate(folder, now);
  folder = now;
  return true;
}

std::wstring CCloudSafeBoxMgr::WalkPathOf(const std::wstring& path) const {
  const auto best = NearestFolderEntry(walkMoved_, CacheKey(path));
  // Keys and paths keep their length when lower-cased.
  return best == walkMoved_.end() ? path : best->second + path.substr(best->first.size());
}

std::wstring CCloudSafeBoxMgr::ListedAt(const XmlNode* root) {
  const XmlNode* first = root->first_node("node_list");
  if (first == nullptr) return L"";
  const std::wstring parent = GetRemoteParentPath(NoTrailingSlash(ReadAttr(first, "name")));
  return parent == L"/" || SafeRemotePath(parent) ? parent : L"";
}

void CCloudSafeBoxMgr::UpdateListingCache(const std::wstring& folderPath, const std::vector<CloudFileInfo>& entries) {
  const std::wstring folder = CacheKey(folderPath);
  std::vector<std::wstring> purge;
  auto listed = children_.find(folder);
  if (listed != children_.end()) {
    purge = listed->second;
    std::set<std::wstring> kept;
    for (const auto& entry : entries) kept.insert(CacheKey(entry.path));
    for (const auto& old : listed->second) {
      if (kept.count(old)) continue;
      // The listings below a child that is gone go with it.
      for (auto it = children_.begin(); it != children_.end();) {
        if (it->first != folder && AtOrUnder(it->first, old)) {
          purge.insert(purge.end(), it->second.begin(), it->second.end());
          it = children_.erase(it);
        } else {
          ++it;
        }
      }
    }
    children_.erase(folder);
  }
  for (const auto& path : purge) files_.erase(path);
  std::vector<std::wstring> keys;
  for (const auto& entry : entries) {
    const std::wstring key = CacheKey(entry.path);
    files_[key] = entry;
    keys.push_back(key);
  }
  children_[folder] = std::move(keys);
  auto self = files_.find(folder);
  if (self != files_.end()) self->second.texts.clear();
}

bool CCloudSafeBoxMgr::ListSubfolders(int value, const std::wstring& path) {
  if (!ReplyWindowAlive() || value == 0 || path.empty()) return false;
  int64_t nid = 0;
  if (const CloudFileInfo* folder = Cached(path)) {
    nid = folder->nid;
  } else {
    auto it = subfolderNids_.find(CacheKey(path));
    if (it == subfolderNids_.end()) return false;
    nid = it->second;
  }
  return SendCommand({.method = L"SFile.getNodeListByNid",
                      .kind = kSafeSubfolders,
                      .value = value,
                      .params = {{"nid", std::to_wstring(nid)}, {"nodetype", L"dir"}},
                      .logText = L", strAskPath = " + path});
}

void CCloudSafeBoxMgr::ReadSubfolderList(CmdState& state) {
  CloudCmd& command = *state.command;
  auto folders = std::make_unique<std::vector<std::wstring>>();
  const XmlNode* root = replyStale_ ? nullptr : command.ParseResponse();
  if (root) {
    TakeKeyFrom(command);
    for (const XmlNode* e = root->first_node("node_list"); e; e = e->next_sibling("node_list")) {
      const std::wstring path = NoTrailingSlash(ReadAttr(e, "name"));
      if (!SafeRemotePath(path)) continue;
      folders->push_back(path);
      subfolderNids_[CacheKey(path)] = cloudreq::GetAttrInt64(e, "nid", 0);
    }
  }
  CloudCmdLog(L"[resp] %s %s [%d items]\n", command.Method().GetString(), command.Error().Format().GetString(),
              static_cast<int>(folders->size()));
  if (root) PostRecord(WM_SAFEBOX_SUBFOLDERS, static_cast<WPARAM>(state.value), folders.release());
}

// ---- thumbnails ----

bool CCloudSafeBoxMgr::GetThumbnails(const std::wstring& folderPath, const std::wstring& sizeText) {
  // Nor are its thumbnails.
  if (!ReplyWindowAlive() || folderPath.empty() || !KeyHeldFor(L"GetThumbnails")) return false;
  const CloudFileInfo* folder = Cached(folderPath);
  if (!folder) return false;
  if (folder->texts.count(sizeText)) {
    NotifyWindows(WM_SAFEBOX_THUMBS_LISTED, 0, 0);
    return true;
  }
  auto* path = new std::wstring(folderPath);
  auto* size = new std::wstring(sizeText);
  if (SendCommand({.method = L"SFile.getNodeListByNid",
                   .kind = kSafeThumbnails,
                   .value = reinterpret_cast<intptr_t>(size),
                   .data = path,
                   .params = {{"nid", std::to_wstring(folder->nid)},
                              {"thumb", L"1"},
                              {"nodetype", L"file"},
                              {"size", sizeText}},
                   .logText = L", [strAskPath = " + folderPath + L"] [size " + sizeText + L"]"}))
    return true;
  delete path;
  delete size;
  return false;
}

void CCloudSafeBoxMgr::ReadThumbnailList(CmdState& state) {
  CloudCmd& command = *state.command;
  const std::wstring& folder = *static_cast<std::wstring*>(state.data);
  const std::wstring& size = *reinterpret_cast<std::wstring*>(state.value);
  const XmlNode* root = replyStale_ ? nullptr : command.ParseResponse();
  if (root) {
    TakeKeyFrom(command);
    for (const XmlNode* e = root->first_node("node_list"); e; e = e->next_sibling("node_list")) {
      const std::wstring thumb = ReadAttr(e, "thumb");
      if (thumb.empty()) continue;
      auto file = files_.find(CacheKey(NoTrailingSlash(ReadAttr(e, "name"))));
      if (file != files_.end()) file->second.texts[size] = thumb;
    }
    auto self = files_.find(CacheKey(folder));
    if (self != files_.end()) self->second.texts[size] = L"";
  }
  CloudCmdLog(L"[resp] %s %s [path %s] [size %s]\n", command.Method().GetString(), command.Error().Format().GetString(),
              folder.c_str(), size.c_str());
  if (root) NotifyWindows(WM_SAFEBOX_THUMBS_LISTED, 0, 0);
}

bool CCloudSafeBoxMgr::RequestThumbnailFiles(const std::vector<std::wstring>& paths, const std::wstring& sizeText) {
  // The lock cleaned the thumbnail folder: nothing of the box comes back onto the disk.
  if (!KeyHeldFor(L"RequestThumbnailFiles")) return false;
  std::vector<GroupThumbItem> items;
  for (const auto& path : paths) {
    const CloudFileInfo* file = Cached(path);
    if (!file || file->folder) continue;
    auto address = file->texts.find(sizeText);
    if (address == file->texts.end() || address->second.empty()) continue;
    const std::wstring local = RemoteToLocalPath(file->path);
    if (local.empty()) continue;
    GroupThumbItem item;
    const int64_t seconds = file->mtime > 0 ? file->mtime : 0;
    const uint64_t ticks = static_cast<uint64_t>(seconds) * 10000000ULL + 116444736000000000ULL;
    item.ctime.dwLowDateTime = item.atime.dwLowDateTime = static_cast<DWORD>(ticks);
    item.ctime.dwHighDateTime = item.atime.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    item.size = file->size;
    item.hash = file->hash.substr(0, 40);
    item.target = local.substr(0, 1279);
    item.source = address->second.substr(0, 1279);
    items.push_back(std::move(item));
  }
  if (!items.empty() && binding_) {
    Binding()->SetThumbSize(sizeText);
    Binding()->AddThumbItems(items);
  }
  return true;
}

// ---- the cache ----

bool CCloudSafeBoxMgr::GetCachedFileInfo(const std::wstring& path, CloudFileInfo& out) const {
  out = CloudFileInfo();
  const CloudFileInfo* found = Cached(path);
  if (!found) return false;
  out = *found;
  return true;
}

bool CCloudSafeBoxMgr::GetCachedChildren(const std::wstring& folder, std::vector<CloudFileInfo>& out) const {
  out.clear();
  auto listed = children_.find(CacheKey(folder));
  if (listed == children_.end()) return false;
  for (const auto& key : listed->second) {
    auto it = files_.find(key);
    if (it != files_.end()) out.push_back(it->second);
  }
  return true;
}

void CCloudSafeBoxMgr::MarkForRefresh(const std::wstring& folder) {
  if (Cached(folder)) refreshMarks_[CacheKey(folder)] = ++markClock_;
}

void CCloudSafeBoxMgr::ListingReceived(const std::wstring& folder, const std::vector<CloudFileInfo>& entries,
                                       uint64_t sentAt) {
  UpdateListingCache(folder, entries);
  // The folder's mark is answered by a listing asked after it was set; one asked before it
  // may have been answered before the change the mark stands for.
  auto mark = refreshMarks_.find(CacheKey(folder));
  if (mark != refreshMarks_.end() && mark->second <= sentAt) refreshMarks_.erase(mark);
}

// ---- changes ----

void CCloudSafeBoxMgr::CachedIds(const std::vector<std::wstring>& paths, std::wstring& pathList,
                                 std::wstring& nidList) const {
  std::vector<std::wstring> names, nids;
  for (const auto& path : paths) {
    const CloudFileInfo* item = Cached(path);
    if (!item) continue;
    names.push_back(item->path);
    nids.push_back(std::to_wstring(item->nid));
  }
  pathList = Joined(names);
  nidList = Joined(nids);
}

bool CCloudSafeBoxMgr::Recycle(const std::vector<std::wstring>& paths) {
  if (!ReplyWindowAlive() || paths.empty()) return false;
  std::wstring pathList, nidList;
  CachedIds(paths, pathList, nidList);
  if (nidList.empty()) return false;
  return SendOwning({.method = L"SFile.recycle",
                     .kind = kSafeRecycle,
                     .params = {{"nids", nidList}},
                     .logText = L", [paths = " + pathList + L"]"},
                    std::make_unique<std::wstring>(GetRemoteParentPath(paths.front())));
}

bool CCloudSafeBoxMgr::CreateDir(const std::wstring& path) {
  if (!ReplyWindowAlive() || path.empty()) return false;
  return SendOwning({.method = L"SFile.createDir",
                     .kind = kSafeCreateDir,
                     .post = true,
                     .params = {{"fname", path}},
                     .logText = L" [path = " + path + L"]"},
                    std::unique_ptr<SafeBoxNameRequest>(new SafeBoxNameRequest{.path = path}));
}

bool CCloudSafeBoxMgr::Rename(const std::wstring& path, const std::wstring& newName) {
  if (path.empty() || newName.empty()) return false;
  const CloudFileInfo* item = Cached(path);
  if (!item) return false;
  // A change of letter case only is sent like any other rename.
  return SendOwning(
      {.method = L"SFile.rename",
       .kind = kSafeRename,
       .post = true,
       .params = {{"nid", std::to_wstring(item->nid)}, {"new_name", item->folder ? newName + L"/" : newName}},
       .logText = L" [oldpath = " + path + L"] [newname = " + newName + L"]"},
      std::unique_ptr<SafeBoxNameRequest>(new SafeBoxNameRequest{.path = path, .newName = newName}));
}

bool CCloudSafeBoxMgr::Move(const std::vector<std::wstring>& paths, const std::wstring& destination) {
  if (paths.empty() || destination.empty()) return false;
  std::wstring pathList, nidList;
  CachedIds(paths, pathList, nidList);
  if (nidList.empty()) return false;
  int64_t target = 0;
  if (const CloudFileInfo* folder = Cached(destination)) {
    target = folder->nid;
  } else {
    auto it = subfolderNids_.find(CacheKey(destination));
    if (it == subfolderNids_.end()) return false;
    target = it->second;
  }
  // The folders' listings are marked when the answer comes, not now: a listing answered
  // before the service moved the items would otherwise count as the fresh one.
  auto move = std::make_unique<MoveRequest>(MoveRequest{.source = GetRemoteParentPath(paths.front()),
                                                        .destination = destination,
                                                        .folders = {}});
  for (const auto& path : paths)
    if (const CloudFileInfo* item = Cached(path); item != nullptr && item->folder) move->folders.push_back(item->path);
  return SendOwning({.method = L"SFile.move",
                     .kind = kSafeMove,
                     .post = true,
                     .params = {{"nids", nidList}, {"dst_nid", std::to_wstring(target)}},
                     .logText = L" [oripaths = " + pathList + L"] [despath = " + destination + L"]"},
                    std::move(move));
}

void CCloudSafeBoxMgr::MarkMovedForRefresh(const MoveRequest& move, bool moved) {
  MarkForRefresh(move.source);
  MarkForRefresh(move.destination);
  // A moved folder is no longer at its old path: what the cache held there is held at its
  // new place, and its listings are asked of the service when they are next shown. When the
  // answer was lost, the old path stays, and its next listing tells where the folder is.
  const std::wstring target = move.destination == L"/" ? L"" : NoTrailingSlash(move.destination);
  for (const auto& folder : move.folders) {
    const std::wstring now = target + L"/" + CCloudCmdGroup::GetFileNameFromPath(folder);
    if (moved) Relocate(folder, now);
    const std::wstring key = CacheKey(moved ? now : folder);
    for (const auto& listed : children_)
      if (AtOrUnder(listed.first, key)) refreshMarks_[listed.first] = ++markClock_;
  }
}

void CCloudSafeBoxMgr::Relocate(const std::wstring& from, const std::wstring& to) {
  const std::wstring oldKey = CacheKey(NoTrailingSlash(from)), newKey = CacheKey(to);
  // Nothing known there (a late listing of a folder relocated since) moves nothing.
  if (oldKey == L"/" || AtOrUnder(newKey, oldKey) || !files_.count(oldKey)) return;
  // Keys and paths keep their length when lower-cased: the part below the folder is cut at it.
  const auto moved = [&](const std::wstring& key) { return newKey + key.substr(oldKey.size()); };
  // Whatever the cache held at the new place is older than the folder now there.
  std::erase_if(files_, [&](const auto& entry) { return AtOrUnder(entry.first, newKey); });
  std::erase_if(children_, [&](const auto& entry) { return AtOrUnder(entry.first, newKey); });
  MoveEntriesUnder(files_, oldKey, moved, [&](CloudFileInfo file) {
    file.path = to + file.path.substr(oldKey.size());
    return file;
  });
  MoveEntriesUnder(children_, oldKey, moved, [&](std::vector<std::wstring> keys) {
    for (auto& key : keys) key = moved(key);
    return keys;
  });
  MoveEntriesUnder(refreshMarks_, oldKey, moved, [](uint64_t mark) { return mark; });
  // The folder leaves its old parent's listing and joins its new parent's.
  auto left = children_.find(CacheKey(GetRemoteParentPath(NoTrailingSlash(from))));
  if (left != children_.end()) std::erase(left->second, oldKey);
  auto joined = children_.find(CacheKey(GetRemoteParentPath(to)));
  if (joined != children_.end() && std::ranges::find(joined->second, newKey) == joined->second.end())
    joined->second.push_back(newKey);
  relocated_[oldKey] = to;
}

std::wstring CCloudSafeBoxMgr::MovedTo(const std::wstring& path) const {
  std::wstring now = NoTrailingSlash(path);
  // Each step follows one move; a folder moved back and forth ends where it was last seen.
  for (size_t step = 0; step <= relocated_.size(); ++step) {
    const auto best = NearestFolderEntry(relocated_, CacheKey(now));
    if (best == relocated_.end()) return L"";
    now = best->second + now.substr(best->first.size());
    if (Cached(now)) return now;
  }
  return L"";
}

bool CCloudSafeBoxMgr::TransportFromSafeBox(const std::wstring& destination, const std::vector<std::wstring>& paths) {
  if (destination.empty() || paths.empty()) return false;
  std::vector<std::wstring> items;
  for (const auto& path : paths) {
    const CloudFileInfo* item = Cached(path);
    if (!item) continue;
    items.push_back(CCloudCmdGroup::NormalizeRemotePath(path, item->folder));
  }
  const std::wstring list = Joined(items);
  const std::wstring target = CCloudCmdGroup::NormalizeRemotePath(destination, true);
  return SendOwning({.method = L"SFile.transportFromSafeBoxP",
                     .kind = kSafeTransportOut,
                     .post = true,
                     .params = {{"new_ppath", target}},
                     .formFields = {{"paths", UrlEncoded(list)}},
                     .logText = L" [path = " + list + L"] [des = " + destination + L"]"},
                    std::make_unique<std::wstring>(destination));
}

bool CCloudSafeBoxMgr::TransportToSafeBox(const std::wstring& destination,
                                          const std::vector<std::wstring>& localPaths) {
  if (destination.empty() || localPaths.empty()) return false;
  std::vector<std::wstring> items;
  for (const auto& local : localPaths) {
    const int folder = binding_ ? Binding()->GetFolderFlag(local) : -1;
    if (folder < 0) continue;  // the engine has no record of it
    items.push_back(CCloudCmdGroup::NormalizeRemotePath(Binding()->ToCloudPath(local), folder == 1));
  }
  const std::wstring list = Joined(items);
  return SendCommand({.method = L"SFile.transportToSafeBoxP",
                      .kind = kSafeTransportIn,
                      .post = true,
                      .params = {{"new_ppath", CCloudCmdGroup::NormalizeRemotePath(destination, true)}},
                      .formFields = {{"paths", UrlEncoded(list)}},
                      .logText = L" [path = " + list + L"] [des = " + destination + L"]"});
}

}  // namespace skydesk
