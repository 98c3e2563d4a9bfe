/*
 * Decides which server paths take part in syncing and keeps that choice in two line files. A
 * non-empty include list takes precedence: paths outside it are not synced, and Load reads
 * nothing. Otherwise the excluded folders in dirs_ decide, each covering what lies below it. A
 * second set names folders switched back on, for which offline deletion is refused until
 * ClearNotOfflineDel. AddNotSyncDir and IncludeSyncDir change memory only, while Apply and
 * RenameNotSyncDir also save.
 */
#include "sync/tree/not_sync_dirs.h"

#include <algorithm>

#include "engine/file_system.h"
#include "engine/line_file.h"
#include "engine/sync_log.h"
#include "sync/interface.h"
#include "sync/base/util.h"
#include "win/time.h"

namespace skysync {

namespace {

// Gives paths one spelling for comparison: "/a/b/" becomes "\a\b". A lone "\" is kept, so the root
// does not turn into an empty path.
std::wstring Trimmed(std::wstring path) {
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  if (path.size() > 1 && path.back() == L'\\') path.pop_back();
  return path;
}

// `path` is `folder` or lies below it.
bool AtOrUnder(const std::wstring& path, const std::wstring& folder) { return IsSubPath(Trimmed(folder), Trimmed(path)); }

// For folder "\a", "\a\b" passes, while "\a\b\c" fails on the separator found past the child's
// name and "\ab" fails on its length.
bool DirectChild(const std::wstring& path, const std::wstring& folder) {
  const std::wstring p = Trimmed(path);
  std::wstring f = Trimmed(folder);
  if (f == L"\\") f.clear();  // children of the root
  if (p.size() <= f.size() + 1 || LowerAscii(p.substr(0, f.size())) != LowerAscii(f) || p[f.size()] != L'\\') return false;
  return p.find(L'\\', f.size() + 1) == std::wstring::npos;
}

}  // namespace

void NotSyncDirs::SetFiles(std::wstring notSyncFile, std::wstring notOfflineDelFile) {
  notSyncFile_ = std::move(notSyncFile);
  notOfflineDelFile_ = std::move(notOfflineDelFile);
}

void NotSyncDirs::SetIncludeList(const std::vector<std::wstring>& folders) {
  include_.clear();
  for (const std::wstring& folder : folders) {
    std::wstring path = Trimmed(folder);
    if (path.empty() || path.front() != L'\\') path.insert(path.begin(), L'\\');
    include_.push_back(path);
  }
}

void NotSyncDirs::Load() {
  if (!include_.empty()) return;
  const uint32_t start = GetTickCount();
  dirs_.clear();
  if (notSyncFile_.empty()) return;
  // Only folder paths: a damaged line naming the root (or nothing) would stop all syncing.
  for (const std::wstring& line : engine::ReadLineFile(notSyncFile_)) {
    const std::wstring path = Trimmed(line);
    if (path.size() > 1 && path.front() == L'\\') dirs_.push_back(path);
  }
  notOfflineDel_.clear();
  for (const std::wstring& line : engine::ReadLineFile(notOfflineDelFile_)) notOfflineDel_.insert(LowerAscii(Trimmed(line)));
  if (!dirs_.empty()) engine::WriteSyncLog(0, L"[SelectSync] LoadNotSyncDir cost:%dms, dirs=%d", static_cast<int>(GetTickCount() - start),
                                         static_cast<int>(dirs_.size()));
}

void NotSyncDirs::Save() const {
  if (notSyncFile_.empty()) return;
  engine::WriteLineFile(notSyncFile_, dirs_);
  engine::WriteLineFile(notOfflineDelFile_, std::vector<std::wstring>(notOfflineDel_.begin(), notOfflineDel_.end()));
}

bool NotSyncDirs::IsNotSyncPath(const std::wstring& serverPath) const {
  if (serverPath.empty()) return false;
  if (!include_.empty())
    return std::none_of(include_.begin(), include_.end(), [&](const std::wstring& f) { return AtOrUnder(serverPath, f); });
  return std::any_of(dirs_.begin(), dirs_.end(), [&](const std::wstring& d) { return AtOrUnder(serverPath, d); });
}

bool NotSyncDirs::IsNotSyncDir(const std::wstring& serverPath) const {
  const std::wstring key = LowerAscii(Trimmed(serverPath));
  return std::any_of(dirs_.begin(), dirs_.end(), [&](const std::wstring& d) { return LowerAscii(d) == key; });
}

bool NotSyncDirs::HasNotSyncBelow(const std::wstring& serverPath) const {
  return std::any_of(dirs_.begin(), dirs_.end(), [&](const std::wstring& d) { return AtOrUnder(d, serverPath); });
}

void NotSyncDirs::AddNotSyncDir(const std::wstring& serverPath) {
  const std::wstring path = Trimmed(serverPath);
  // Entries below the new folder go first, as it covers them; it is then added only if
  // IsNotSyncPath does not already cover it. Adding "\a" to "\a\b" and "\c" leaves "\c" and "\a".
  dirs_.erase(std::remove_if(dirs_.begin(), dirs_.end(), [&](const std::wstring& d) { return AtOrUnder(d, path); }),
              dirs_.end());
  if (!IsNotSyncPath(path)) dirs_.push_back(path);
}

void NotSyncDirs::RenameNotSyncDir(const std::wstring& from, const std::wstring& to) {
  const std::wstring f = Trimmed(from), t = Trimmed(to);
  // An entry of equal length is the renamed folder itself. A longer one keeps its tail: with "\a"
  // renamed to "\x", the "\b" of "\a\b" is joined to "\x".
  for (std::wstring& d : dirs_)
    if (AtOrUnder(d, f)) d = d.size() == f.size() ? t : CombinePath(t, d.substr(f.size()));
  Save();
}

void NotSyncDirs::IncludeSyncDir(const std::wstring& serverPath) {
  const std::wstring path = Trimmed(serverPath);
  dirs_.erase(std::remove_if(dirs_.begin(), dirs_.end(), [&](const std::wstring& d) { return AtOrUnder(d, path); }),
              dirs_.end());
  notOfflineDel_.insert(LowerAscii(path));
}

bool NotSyncDirs::IsOfflineDeleteAllowed(const std::wstring& serverPath) const {
  return std::none_of(notOfflineDel_.begin(), notOfflineDel_.end(),
                      [&](const std::wstring& k) { return AtOrUnder(serverPath, k); });
}

void NotSyncDirs::ClearNotOfflineDel() {
  notOfflineDel_.clear();
  // The file goes too, or the next Load could bring the set back.
  if (!notOfflineDelFile_.empty() && engine::PathExists(notOfflineDelFile_)) engine::RemoveFile(notOfflineDelFile_);
}

void NotSyncDirs::Apply(const SelectSyncEntry* entries, int count) {
  if (!entries || count <= 0) return;
  std::map<std::wstring, int32_t> chosen;
  for (int i = 0; i < count; ++i) {
    const char16_t* p = entries[i].path;
    std::wstring path;
    for (size_t n = 0; n < 511 && p[n]; ++n) path += static_cast<wchar_t>(p[n]);
    if (entries[i].flag == -1 || path.empty()) continue;
    // Flag 2 is what ChildStates gives a synced folder with exclusions below it. Passing it on
    // would let IncludeSyncDir erase those exclusions, so it is accepted only for a folder that is
    // currently excluded.
    if (entries[i].flag == 2 && !IsNotSyncPath(path)) {
      engine::WriteSyncLog(0, L"[SelectSync][2] Skip %s", path);
      continue;
    }
    chosen[path] = entries[i].flag;
  }
  // The map yields a folder before its subfolders. With "\a" set to 1 and "\a\b" to 0, "\a" first
  // clears the exclusions below it and "\a\b" is then added; the reverse order would lose that
  // exclusion.
  for (const auto& [path, state] : chosen) {
    if (state == 0) {
      AddNotSyncDir(path);
      engine::WriteSyncLog(0, L"[SelectSync][0] NO %s", path);
    } else if (state == 1 || state == 2) {
      IncludeSyncDir(path);
      engine::WriteSyncLog(0, L"[SelectSync][%d] YES %s", state, path);
    }
  }
  Save();
}

std::map<std::wstring, int32_t> NotSyncDirs::ChildStates(const std::vector<std::wstring>& children,
                                                         const std::wstring& folder) const {
  std::map<std::wstring, int32_t> states;
  for (const std::wstring& child : children) {
    if (AtOrUnder(child, L"\\.Vexasyslib")) continue;
    // The exclusion test comes first because HasNotSyncBelow is also true for a folder that is
    // itself in dirs_.
    states[child] = IsNotSyncPath(child) ? 0 : HasNotSyncBelow(child) ? 2 : 1;
  }
  // Excluded folders directly in this one but absent from children still get a state, 0.
  for (const std::wstring& d : dirs_)
    if (DirectChild(d, folder) && !states.count(d)) states[d] = 0;
  return states;
}

}  // namespace skysync
