// The folder plan: the walk of a local folder, its comparison with the cloud listing, the
// new names of entries that clash with a cloud entry of the other kind, and the queuing.
#include <algorithm>
#include <cwctype>
#include <string_view>

#include "backup/file_cache.h"
#include "backup/tasks.h"
#include "foundation/file_util.h"
#include "foundation/text_format.h"
#include "win/file.h"
#include "win/time.h"

namespace backup {

namespace {

std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

bool SameNoCase(const wchar_t* a, const wchar_t* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

bool StartsWithNoCase(const std::wstring& s, std::wstring_view prefix) {
  return s.size() >= prefix.size() && SameNoCase(s.data(), prefix.data(), prefix.size());
}

bool EndsWithNoCase(const std::wstring& s, std::wstring_view suffix) {
  return s.size() >= suffix.size() && SameNoCase(s.data() + s.size() - suffix.size(), suffix.data(), suffix.size());
}

bool EqualsNoCase(const std::wstring& s, std::wstring_view text) {
  return s.size() == text.size() && SameNoCase(s.data(), text.data(), text.size());
}

uint64_t U64(const FILETIME& t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

bool SameKind(const BackupFileRecord& a, const BackupFileRecord& b) { return a.isFolder == b.isFolder; }

}  // namespace

bool ReadLocalRecord(const std::wstring& path, BackupFileRecord& out) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
  out.attributes = data.dwFileAttributes;
  out.isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  out.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  out.lastWrite = U64(data.ftLastWriteTime);
  out.name = NameOf(path);
  return true;
}

void ShowTooLargeTip(const std::wstring& localPath, uint64_t limit) {
  CString text;
  text.Format(L"抱歉，您上传的文件“%s”大小超过 %s ，在此次传输中将被忽略。", localPath.c_str(),
              FormatFileSize(static_cast<int64_t>(limit)).GetString());
  BackupHost().ShowTrayTip(text.GetString());
}

bool IsSkippedFolderName(const std::wstring& name) {
  static const wchar_t* const kCaches[] = {L".Vexacache", L".dropbox.cache", L".klive",
                                           L".kanbox.cache", L".qbox.cache", L".Vexasyslib"};
  const std::wstring lower = Lower(name);
  for (const wchar_t* cache : kCaches)
    if (lower.find(Lower(cache)) != std::wstring::npos) return true;
  return false;
}

bool IsAutoBackupIgnoredFile(const std::wstring& path, file_operate_callback* rule) {
  const size_t cut = path.find_last_of(L"\\/");
  const std::wstring name = cut == std::wstring::npos ? path : path.substr(cut + 1);
  if (name.compare(0, 2, L"~$") == 0) return true;
  if (StartsWithNoCase(name, L"~tmp")) return true;
  if (EqualsNoCase(name, L"desktop.ini") || EqualsNoCase(name, L"thumbs.db") || EqualsNoCase(name, L".vexasyslib"))
    return true;
  if (EndsWithNoCase(name, L".lnk") && rule && rule->SkipShortcuts()) return true;
  if (EndsWithNoCase(name, L".tmp")) {
    if (!name.empty() && name[0] == L'~') return true;
    if (name.find(L"~RF") != std::wstring::npos) return true;
    if (StartsWithNoCase(name, L"nzp") || StartsWithNoCase(name, L"ppt")) return true;
  }
  return false;
}

std::wstring ApplyConflictSuffix(const std::wstring& name, const std::wstring& suffix, bool isFolder) {
  if (suffix.empty()) return name;
  const size_t dot = name.find_last_of(L'.');
  if (isFolder || dot == std::wstring::npos) return name + suffix;
  return name.substr(0, dot) + suffix + name.substr(dot);
}

std::wstring MakeConflictSuffix() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  CString text;
  text.Format(L"(%s%d-%02d-%02d %02d-%02d-%02d)", L"冲突时的文件备份", now.wYear, now.wMonth, now.wDay, now.wHour,
              now.wMinute, now.wSecond);
  return text.GetString();
}

void ScanLocalFolder(std::list<BackupFileRecord>& out, const std::wstring& localFolder, file_operate_callback* cb) {
  if (cb && cb->IsCancelled()) return;
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(Join(localFolder, L"*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;  // vanished or unreadable: nothing under it
  do {
    if (cb && cb->IsCancelled()) break;
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    const DWORD attrs = data.dwFileAttributes;
    if ((attrs & FILE_ATTRIBUTE_HIDDEN) && (attrs & FILE_ATTRIBUTE_SYSTEM)) continue;
    const bool folder = (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A symbolic link to a folder is not followed (it could lead back up the tree).
    if ((attrs & FILE_ATTRIBUTE_REPARSE_POINT) &&
        (folder || IsDirectoryLong(CString(Join(localFolder, name).c_str()))))
      continue;
    if (folder ? IsSkippedFolderName(name) : IsAutoBackupIgnoredFile(name, cb)) continue;
    BackupFileRecord record;
    record.isFolder = folder;
    record.attributes = attrs;
    record.size = folder ? 0 : (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    record.lastWrite = U64(data.ftLastWriteTime);
    record.name = name;
    out.push_back(std::move(record));
    if (folder) ScanLocalFolder(out.back().children, Join(localFolder, name), cb);
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

bool ListCloudFolder(IBackupEngine& engine, const std::wstring& mirrorFolder, CloudListing& out) {
  out.clear();
  std::vector<CloudEntry> entries;
  const std::wstring folder = TrimTrailingSeparators(mirrorFolder);
  if (!engine.ListFolder(folder, entries)) return false;
  for (const CloudEntry& e : entries) {
    std::wstring name = e.path.size() > folder.size() + 1 && IsSameOrBelow(folder, e.path)
                            ? e.path.substr(folder.size() + 1)
                            : NameOf(e.path);
    BackupFileRecord r;
    r.isFolder = e.isFolder;
    r.lastWrite = e.modified;
    r.size = e.size;
    r.attributes = e.attributes;
    r.name = name;
    out[name] = std::move(r);
  }
  return true;
}

bool ResolveNameConflict(BackupFileRecord& record, CloudListing& listing, CloudListing::iterator& entry) {
  // Each round takes a new time stamp; a second later the name differs, so the loop ends
  // once the listing runs out of clashing names.
  for (int round = 0; round < 1000; ++round) {
    record.suffix = MakeConflictSuffix();
    const auto it = listing.find(ApplyConflictSuffix(record.name, record.suffix, record.isFolder));
    if (it == listing.end()) return false;
    if (SameKind(it->second, record)) {
      entry = it;
      return !record.isFolder;
    }
    Sleep(50);
  }
  return false;
}

bool CompareEntry(BackupFileRecord& record, CloudListing& listing, bool& found) {
  auto entry = listing.find(record.name);
  if (entry == listing.end()) return false;
  if (!SameKind(entry->second, record)) {
    auto moved = entry;
    if (!ResolveNameConflict(record, listing, moved)) {
      found = moved != entry;
      return false;
    }
    entry = moved;
  }
  found = true;
  const bool same = !entry->second.isFolder &&
                    IsSameFileRecord(record.size, record.lastWrite, entry->second.size, entry->second.lastWrite, false);
  if (record.suffix.empty()) listing.erase(entry);
  return same;
}

void CBackupFolderTaskItem::CompareWithCloud(std::list<BackupFileRecord>& children, const std::wstring& relative,
                                             uint64_t limit) {
  const std::shared_ptr<IBackupEngine> engine = CBackupFileCache::Instance().Engine();
  if (!engine || StopSignalled()) return;
  CloudListing listing;
  if (!ListCloudFolder(*engine, TrimTrailingSeparators(Join(mirrorFolder_, relative)), listing)) return;
  for (auto it = children.begin(); it != children.end();) {
    BackupFileRecord& child = *it;
    if (!child.isFolder && limit != 0 && child.size >= limit) {
      ShowTooLargeTip(Join(Join(localFolder_, relative), child.name), limit);
      it = children.erase(it);
      continue;
    }
    bool found = false;
    if (!listing.empty() && CompareEntry(child, listing, found)) {
      it = children.erase(it);
      continue;
    }
    if (!child.children.empty() && found) {
      CompareWithCloud(child.children, Join(relative, ApplyConflictSuffix(child.name, child.suffix, true)), limit);
      if (child.children.empty()) {
        it = children.erase(it);
        continue;
      }
    }
    ++it;
  }
}

bool ResolveConflictPath(IBackupEngine& engine, std::wstring& mirrorPath, const std::wstring& localPath, bool walkUp) {
  const size_t rootLength = TrimTrailingSeparators(engine.GetDiskRoot()).size();
  std::wstring current = TrimTrailingSeparators(mirrorPath);
  std::wstring local = localPath;
  bool changed = false;
  while (current.size() > rootLength) {
    const size_t at = current.find_last_of(L'/');
    if (at == std::wstring::npos) break;
    const std::wstring parent = at == 0 ? L"/" : current.substr(0, at);
    const std::wstring name = current.substr(at + 1);
    BackupFileRecord record;
    CloudListing listing;
    if (ReadLocalRecord(local, record) && ListCloudFolder(engine, parent, listing)) {
      record.name = name;
      const auto it = listing.find(name);
      if (it != listing.end() && !SameKind(it->second, record)) {
        auto entry = it;
        ResolveNameConflict(record, listing, entry);
        const std::wstring below = mirrorPath.substr(std::min(mirrorPath.size(), current.size()));
        mirrorPath = Join(parent, ApplyConflictSuffix(name, record.suffix, record.isFolder)) + below;
        changed = true;
      }
    }
    if (!walkUp) break;
    current = parent;
    local = ParentOf(local);
  }
  return changed;
}

void CBackupFolderTaskItem::SubmitRecord(BackupFileRecord& record, const std::wstring& mirrorParent,
                                         const std::wstring& localParent) {
  const std::wstring local = Join(localParent, record.name);
  if (!FileExistsLong(CString(local.c_str()))) {
    record.children.clear();
    return;
  }
  const std::wstring mirror = Join(mirrorParent, ApplyConflictSuffix(record.name, record.suffix, record.isFolder));
  if (!record.isFolder) {
    while (!CBackupFileCache::Instance().AddUpload(mirror, local, command_))
      if (WaitStop(500)) return;
    return;
  }
  if (record.children.empty()) {
    CreateDirectoryPath(CString(mirror.c_str()));
    WaitStop(50);
    return;
  }
  if (WaitStop(20)) {
    record.children.clear();
    return;
  }
  while (!record.children.empty()) {
    if (StopSignalled()) {
      record.children.clear();
      return;
    }
    SubmitRecord(record.children.front(), mirror, local);
    record.children.pop_front();
  }
}

}  // namespace backup
