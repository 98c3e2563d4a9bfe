// Group folder listings and their cache, thumbnail addresses, recycling and renaming.
#include <algorithm>
#include <functional>
#include <memory>
#include <set>

#include "foundation/text_format.h"
#include "group_internal.h"
#include "groups/group_manager.h"
#include "win/text.h"

namespace skydesk {

int ThumbSizeCode(const std::wstring& text) {
  static const wchar_t* const kSizes[] = {L"58_58", L"128_128", L"256_256", L"800_600", L"1280_1280"};
  for (int i = 0; i < 5; ++i)
    if (text == kSizes[i]) return i + 1;
  return 0;
}

std::wstring ThumbSizeText(int code) {
  static const wchar_t* const kSizes[] = {L"", L"58_58", L"128_128", L"256_256", L"800_600", L"1280_1280"};
  return code >= 0 && code <= 5 ? kSizes[code] : L"";
}

std::wstring CacheKey(const std::wstring& path) {
  std::wstring key = path;
  ToLowerWString(key);
  return key;
}

// "/a/b": rooted, and every part a plain name (not empty, "." or "..", no '\\').
bool SafeRemotePath(const std::wstring& path) {
  if (path.size() < 2 || path[0] != L'/') return false;
  size_t start = 1;
  while (true) {
    const size_t slash = path.find(L'/', start);
    const std::wstring part = path.substr(start, slash == std::wstring::npos ? std::wstring::npos : slash - start);
    if (part.empty() || part == L"." || part == L".." || part.find(L'\\') != std::wstring::npos) return false;
    if (slash == std::wstring::npos) return true;
    start = slash + 1;
  }
}

namespace {

CloudFileInfo ReadEntry(const XmlNode* e, bool folder) {
  CloudFileInfo info;
  std::wstring path = ReadAttr(e, "fname");
  if (folder)
    while (path.size() > 1 && path.back() == L'/') path.pop_back();
  info.path = path;
  info.name = CCloudCmdGroup::GetFileNameFromPath(path);
  info.ctime = info.atime = info.mtime = ParseServerTimeT(cloudreq::GetAttrStrA(e, "mtime", ""));
  info.attributes = static_cast<uint32_t>(cloudreq::GetAttrInt64(e, "fattr", 0));
  info.version = cloudreq::GetAttrInt64(e, "ver", 0);
  info.folder = folder;
  info.hash = ReadAttr(e, "fhash");
  if (!folder) {
    info.size = cloudreq::GetAttrInt64(e, "fsize", 0);
    info.ddcnt = cloudreq::GetAttrInt(e, "ddcnt", 0);
    info.dpcnt = cloudreq::GetAttrInt(e, "dpcnt", 0);
  }
  info.nid = cloudreq::GetAttrInt64(e, "nid", 0);
  info.pid = cloudreq::GetAttrInt64(e, "pid", 0);
  info.ownerId = ReadAttr(e, "qid");
  info.ownerName = ReadAttr(e, "uname");
  return info;
}

}  // namespace

int CCloudCmdGroup::ListGroupFolder(const GroupFolderRequest& request, bool force) {
  auto copy = std::make_unique<GroupFolderRequest>(request);
  if (!force) {
    auto cache = caches_.find(request.gid);
    if (cache != caches_.end() && cache->second.folders.count(CacheKey(request.path))) {
      PostHanded(WM_GROUP_FOLDER_CACHED, 0, std::move(copy));
      return 1;
    }
  }
  CSignRequest params = TokenParams();
  params.AddParamW(L"gid", request.gid.c_str());
  params.AddParamW(L"path", NormalizeRemotePath(request.path, true).c_str());
  Issue issue{.method = L"GroupFile.getNodeList", .kind = kFolderListing, .subKind = kPlainListing,
              .payload = copy.get(), .gid = &request.gid};
  const int taskId = IssueCommand(issue, params);
  if (taskId < 0) return 0;
  copy.release();
  currentListingId_ = taskId;
  LogLine(L"[req] GroupFile.getNodeList [strGID " + request.gid + L"] [path " + request.path + L"]");
  return 1;
}

int CCloudCmdGroup::ListDownloadFolder(const std::wstring& gid, const std::wstring& path) {
  auto request = std::make_unique<GroupFolderRequest>();
  request->gid = gid;
  request->path = path;
  CSignRequest params = TokenParams();
  params.AddParamW(L"gid", gid.c_str());
  params.AddParamW(L"path", NormalizeRemotePath(path, true).c_str());
  Issue issue{.method = L"GroupFile.getNodeList", .kind = kFolderListing, .subKind = kWalkListing,
              .payload = request.get(), .gid = &gid};
  if (IssueCommand(issue, params) < 0) return 0;
  request.release();
  LogLine(L"[req] GroupFile.getNodeList [strGID " + gid + L"] [path " + path + L"]");
  return 1;
}

void CCloudCmdGroup::ReadFolderListing(PendingGroupCommand& entry) {
  CloudCmd& command = *entry.command;
  std::unique_ptr<GroupFolderRequest> request(static_cast<GroupFolderRequest*>(entry.payload));
  entry.payload = nullptr;
  const std::wstring method(command.Method().GetString());
  if (entry.subKind == kPlainListing && entry.taskId != currentListingId_) {
    LogLine(L"[resp] " + method + L" id invalid, drop it");
    return;
  }
  const XmlNode* root = command.ParseResponse();
  if (!root) {
    const int code = FailureCode(command);
    LogLine(L"[resp] " + method + L" " + std::wstring(command.Error().Format().GetString()));
    if (entry.subKind == kWalkListing) {
      PostToOwner(WM_GROUP_CRAWL_STEP, 0, 0);
    } else {
      PostHanded(WM_GROUP_FOLDER_FAILED, static_cast<WPARAM>(code), std::move(request));
    }
    return;
  }
  auto listing = std::make_unique<std::vector<CloudFileInfo>>();
  for (const char* name : {"file_info", "dir_info"}) {
    const bool folder = name[0] == 'd';
    for (const XmlNode* e = root->first_node(name); e; e = e->next_sibling(name)) {
      CloudFileInfo info = ReadEntry(e, folder);
      // A name the service should never give ('/' inside a name, an empty or dot name)
      // is left out: it could not be shown, cached or stored as a local file.
      if (!SafeRemotePath(info.path)) continue;
      listing->push_back(std::move(info));
    }
  }
  LogLine(L"[resp] " + method + L" " + std::to_wstring(listing->size()) + L" items");
  if (entry.subKind == kWalkListing) {
    {
      std::lock_guard<std::recursive_mutex> hold(walkLock_);
      for (const auto& info : *listing) {
        walkItems_.push_back(info);
        if (info.folder) walkFolders_.push_back(info);
      }
    }
    PostToOwner(WM_GROUP_CRAWL_STEP, 0, 0);
    return;
  }
  PostHanded(WM_GROUP_FOLDER_LISTED, 0,
             std::make_unique<GroupFolderListing>(GroupFolderListing{std::move(*request), std::move(*listing)}));
}

void CCloudCmdGroup::UpdateFolderCache(const GroupFolderRequest& request, const std::vector<CloudFileInfo>& listing) {
  GroupCache& cache = caches_[request.gid];
  const std::wstring folderKey = CacheKey(request.path);
  std::vector<std::wstring> dropped;
  for (auto it = cache.folders.begin(); it != cache.folders.end();) {
    if (IsPathPrefix(folderKey, it->first)) {
      dropped.insert(dropped.end(), it->second.begin(), it->second.end());
      it = cache.folders.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& child : dropped) cache.nodes.erase(child);
  std::vector<std::wstring> children;
  for (const auto& record : listing) {
    const std::wstring key = CacheKey(record.path);
    children.push_back(key);
    cache.nodes[key] = record;
  }
  if (!cache.nodes.count(L"/")) {
    CloudFileInfo root;
    root.path = L"/";
    root.folder = true;
    cache.nodes[L"/"] = root;
  }
  cache.folders[folderKey] = std::move(children);
  auto self = cache.nodes.find(folderKey);
  if (self != cache.nodes.end()) self->second.texts.clear();
}

int CCloudCmdGroup::GetCachedFolderListing(const GroupFolderRequest& request, std::vector<CloudFileInfo>& out,
                                           bool withSelf) const {
  auto cache = caches_.find(request.gid);
  if (cache == caches_.end()) return 0;
  auto folder = cache->second.folders.find(CacheKey(request.path));
  if (folder == cache->second.folders.end()) return 0;
  if (withSelf) {
    CloudFileInfo self;
    self.path = request.path;
    self.folder = true;
    out.push_back(self);
  }
  for (const auto& child : folder->second) {
    auto node = cache->second.nodes.find(child);
    if (node != cache->second.nodes.end()) out.push_back(node->second);
  }
  return 1;
}

int CCloudCmdGroup::GetCachedFolderTree(const GroupFolderRequest& request, std::vector<CloudFileInfo>& out,
                                        bool withSelf) const {
  auto cache = caches_.find(request.gid);
  if (cache == caches_.end() || !cache->second.folders.count(CacheKey(request.path))) return 0;
  if (withSelf) {
    CloudFileInfo self;
    self.path = request.path;
    self.folder = true;
    out.push_back(self);
  }
  // Depth first, each folder's cached children in listing order; a folder whose listing is
  // not cached adds itself only. A key is visited once, so no cache state can loop.
  const GroupCache& group = cache->second;
  std::set<std::wstring> seen{CacheKey(request.path)};
  std::function<void(const std::wstring&)> walk = [&](const std::wstring& key) {
    auto folder = group.folders.find(key);
    if (folder == group.folders.end()) return;
    for (const auto& child : folder->second) {
      auto node = group.nodes.find(child);
      if (node == group.nodes.end() || !seen.insert(child).second) continue;
      out.push_back(node->second);
      if (node->second.folder) walk(child);
    }
  };
  walk(CacheKey(request.path));
  return 1;
}

int CCloudCmdGroup::CountCachedFolderTree(const std::wstring& gid, const std::wstring& folder, int* folders,
                                          int* files) const {
  std::vector<CloudFileInfo> tree;
  GetCachedFolderTree(GroupFolderRequest{gid, folder, 0, 0}, tree, false);
  const auto folderCount = std::count_if(tree.begin(), tree.end(), [](const CloudFileInfo& f) { return f.folder; });
  if (folders) *folders = static_cast<int>(folderCount);
  if (files) *files = static_cast<int>(tree.size() - static_cast<size_t>(folderCount));
  return 1;
}

void CCloudCmdGroup::RemoveFromGroupCache(const std::wstring& gid, const std::vector<std::wstring>& paths) {
  auto cache = caches_.find(gid);
  if (cache == caches_.end()) return;
  for (const auto& path : paths) {
    const std::wstring key = CacheKey(path);
    auto node = cache->second.nodes.find(key);
    if (node == cache->second.nodes.end()) continue;
    if (node->second.folder) cache->second.folders.erase(key);
    cache->second.nodes.erase(node);
  }
}

int CCloudCmdGroup::GetGroupCacheFileInfo(const std::wstring& gid, const std::wstring& remotePath,
                                          CloudFileInfo& out) const {
  auto cache = caches_.find(gid);
  if (cache == caches_.end()) return 0;
  auto node = cache->second.nodes.find(CacheKey(remotePath));
  if (node == cache->second.nodes.end()) return 0;
  out = node->second;
  return 1;
}

int CCloudCmdGroup::GetCacheFileInfoByLocalPath(const std::wstring& localPath, CloudFileInfo& out) const {
  std::wstring gid, remote;
  if (!SplitGroupLocalPath(localPath, gid, remote)) return 0;
  return GetGroupCacheFileInfo(gid, remote, out);
}

int CCloudCmdGroup::RequestGroupThumbs(const std::wstring& gid, const std::wstring& folder,
                                       const std::wstring& sizeText) {
  auto cache = caches_.find(gid);
  if (cache == caches_.end()) return 0;
  auto node = cache->second.nodes.find(CacheKey(folder));
  if (node == cache->second.nodes.end()) return 0;
  auto request = std::make_unique<GroupFolderRequest>();
  request->gid = gid;
  request->path = folder;
  request->sizeCode = ThumbSizeCode(sizeText);
  if (node->second.texts.count(sizeText)) {
    PostHanded(WM_GROUP_THUMBS_READY, 0, std::move(request));
    return 1;
  }
  CSignRequest params = TokenParams();
  params.AddParamW(L"gid", gid.c_str());
  params.AddParamW(L"path", NormalizeRemotePath(folder, true).c_str());
  params.AddParamW(L"thumb", L"1");
  params.AddParamW(L"nodetype", L"file");
  params.AddParamW(L"size", sizeText.c_str());
  Issue issue{.method = L"GroupFile.getNodeList", .kind = kFolderThumbs, .payload = request.get(), .gid = &gid};
  if (IssueCommand(issue, params) < 0) return 0;
  request.release();
  LogLine(L"[req] GroupFile.getNodeList [strGID " + gid + L"] [path " + folder + L"] [size " + sizeText + L"]");
  return 1;
}

void CCloudCmdGroup::QueueGroupThumbDownloads(const std::wstring& gid, int sizeCode,
                                              const std::vector<std::wstring>& paths) {
  auto cache = caches_.find(gid);
  if (cache == caches_.end()) return;
  std::vector<CloudFileInfo> records;
  for (const auto& path : paths) {
    auto node = cache->second.nodes.find(CacheKey(path));
    if (node != cache->second.nodes.end()) records.push_back(node->second);
  }
  QueueThumbItems(gid, records, ThumbSizeText(sizeCode));
}

namespace {

// Seconds since 1970 as FILETIME; 0 and all-ones give 1970-01-01.
FILETIME SecondsToFileTime(int64_t seconds) {
  if (seconds == 0 || seconds == -1) seconds = 0;
  const uint64_t ticks = static_cast<uint64_t>(seconds + 11644473600LL) * 10000000ULL;
  return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace

void CCloudCmdGroup::QueueThumbItems(const std::wstring& gid, const std::vector<CloudFileInfo>& records,
                                     const std::wstring& sizeText) {
  std::vector<GroupThumbItem> items;
  for (const auto& record : records) {
    auto address = record.texts.find(sizeText);
    if (record.folder || address == record.texts.end()) continue;
    GroupThumbItem item;
    item.ctime = SecondsToFileTime(record.ctime);
    item.atime = SecondsToFileTime(record.atime);
    item.size = record.size;
    item.hash = record.hash.substr(0, 40);
    item.target = GetGroupLocalPath(gid, record.path);
    item.source = address->second;
    // A path that would leave the group's cache folder, or texts too long for the engine's
    // record, get no thumbnail.
    if (item.target.empty() || item.target.size() > 1279 || item.source.size() > 1279) continue;
    items.push_back(std::move(item));
  }
  if (!binding_) return;
  folderThumbs_ = items;
  folderThumbSize_ = sizeText;
  // The logos still on their way, which this request would otherwise drop.
  if (sizeText == L"256_256") {
    const std::vector<GroupThumbItem> logos = AwaitedLogos();
    items.insert(items.end(), logos.begin(), logos.end());
  }
  Binding()->SetThumbSize(sizeText);
  Binding()->AddThumbItems(items);
}

void CCloudCmdGroup::ReadFolderThumbs(PendingGroupCommand& entry) {
  CloudCmd& command = *entry.command;
  auto* request = static_cast<GroupFolderRequest*>(entry.payload);
  entry.payload = nullptr;
  const std::wstring sizeText = ThumbSizeText(request->sizeCode);
  auto cache = caches_.find(request->gid);
  const XmlNode* root = cache == caches_.end() ? nullptr : command.ParseResponse();
  if (root) {
    for (const XmlNode* e = root->first_node("file_info"); e; e = e->next_sibling("file_info")) {
      const std::wstring thumb = ReadAttr(e, "thumb");
      if (thumb.empty()) continue;
      auto node = cache->second.nodes.find(CacheKey(ReadAttr(e, "fname")));
      if (node != cache->second.nodes.end()) node->second.texts[sizeText] = thumb;
    }
    auto self = cache->second.nodes.find(CacheKey(request->path));
    if (self != cache->second.nodes.end()) self->second.texts[sizeText] = L"";
  }
  LogLine(L"[resp] " + std::wstring(command.Method().GetString()) + L" " +
          std::wstring(command.Error().Format().GetString()) + L" [strGID " + request->gid + L"] [path " +
          request->path + L"]");
  PostHanded(WM_GROUP_THUMBS_READY, 0, std::unique_ptr<GroupFolderRequest>(request));
}

int CCloudCmdGroup::RecycleFiles(const std::wstring& gid, const std::vector<std::wstring>& paths) {
  auto request = std::make_unique<GroupRecycleRequest>();
  request->gid = gid;
  std::wstring list;
  for (const auto& path : paths) {
    request->allPaths.push_back(path);
    CloudFileInfo record;
    if (!CanModifyFile(gid, path) || !GetGroupCacheFileInfo(gid, path, record)) continue;
    list += path;
    if (record.folder) list += L"/";
    list += L"|";
    request->sentPaths.push_back(path);
  }
  if (request->sentPaths.empty()) return 0;
  list.pop_back();
  CSignRequest params = TokenParams();
  params.AddParamW(L"gid", gid.c_str());
  Issue issue{.method = L"GroupFile.recycle", .kind = kRecycle, .payload = request.get(), .gid = &gid, .post = true,
              .postFields = {{"fpaths", std::wstring(UrlEncodeUtf8(CString(list.c_str())).GetString())}}};
  if (IssueCommand(issue, params) < 0) return 0;
  request.release();
  LogLine(L"[req] GroupFile.recycle " + list);
  return 1;
}

int CCloudCmdGroup::RenameFile(const std::wstring& gid, const std::wstring& oldPath, const std::wstring& newPath) {
  CloudFileInfo record;
  if (!GetGroupCacheFileInfo(gid, oldPath, record)) return 0;
  auto request = std::make_unique<GroupRenameRequest>();
  request->gid = gid;
  request->oldPath = oldPath;
  request->newPath = newPath;
  const std::wstring suffix = record.folder ? L"/" : L"";
  CSignRequest params = TokenParams();
  params.AddParamW(L"gid", gid.c_str());
  params.AddParamW(L"src_name", (oldPath + suffix).c_str());
  params.AddParamW(L"new_name", (newPath + suffix).c_str());
  Issue issue{.method = L"GroupFile.rename", .kind = kRename, .payload = request.get(), .gid = &gid};
  if (IssueCommand(issue, params) < 0) return 0;
  request.release();
  LogLine(L"[req] GroupFile.rename " + oldPath + suffix + L"->" + newPath);
  return 1;
}

}  // namespace skydesk
