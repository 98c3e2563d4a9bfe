/*
 * Keeps two path tables in memory and as tab-separated text on disk: the source a copied file came
 * from, and the uploads recorded by destination. Both use lower-case paths as keys, so lookups
 * ignore case. Load ties a table to a file and fills it, changes set a flag, Save writes when that
 * flag is set, and Leave unties the table without saving. The upload list also has a queue of
 * additions, which lives in memory alone and is emptied by whoever takes it.
 */
#include "transfer/out_upload.h"

#include <algorithm>
#include <cwctype>
#include <ctime>

#include "engine/file_system.h"
#include "engine/sync_log.h"
#include "transfer/record_text.h"
#include "win/text.h"
#include "win/time.h"

namespace skyapi {

namespace {

// Page 0 is the bare path, so a list of one page is a single file; page 2 of "list" is "list.2".
std::wstring PagePath(const std::wstring& path, int page) {
  return page == 0 ? path : path + L"." + std::to_wstring(page);
}

uint32_t NowSeconds() { return static_cast<uint32_t>(std::time(nullptr)); }

}  // namespace

std::wstring LowerKey(const std::wstring& text) {
  std::wstring key = text;
  for (wchar_t& c : key) c = static_cast<wchar_t>(std::towlower(c));
  return key;
}

// ---- copy cache ----

void CopyCache::Load(const std::wstring& path) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    path_ = path;
    changed_ = false;
    entries_.clear();
  }
  std::wstring text;
  if (!ReadTextRecord(path, text)) return;
  const uint32_t now = NowSeconds();
  const std::vector<std::wstring> lines = SplitFields(text, L'\n', 65536);
  std::lock_guard<std::mutex> hold(lock_);
  for (const std::wstring& line : lines) {
    const std::vector<std::wstring> fields = SplitFields(line, L'\t', 16);
    if (fields.size() != 3) continue;
    CopyCacheEntry entry;
    entry.source = fields[1];
    entry.time = static_cast<uint32_t>(std::wcstoul(fields[2].c_str(), nullptr, 10));
    // A time in the future, as after the clock was set back, would rank as newest at each trim, so
    // it is cut to now and the table marked for saving.
    if (entry.time > now) {
      entry.time = now;
      changed_ = true;
    }
    entries_[LowerKey(fields[0])] = entry;
  }
  engine::WriteSyncLog(0, L"[copy_cache] load %d items\r\n", static_cast<int>(entries_.size()));
}

// Does nothing when the table has since been loaded from another path, so a late call cannot empty
// its successor's entries. Unsaved changes are dropped.
void CopyCache::Leave(const std::wstring& path) {
  std::lock_guard<std::mutex> hold(lock_);
  if (path != path_) return;
  path_.clear();
  entries_.clear();
  changed_ = false;
}

void CopyCache::Add(const std::wstring& path, const std::wstring& source) {
  std::lock_guard<std::mutex> hold(lock_);
  // A table past the limit is emptied whole before the new entry goes in, so the entry just added
  // always survives.
  if (entries_.size() > kClearAbove) entries_.clear();
  entries_[LowerKey(path)] = CopyCacheEntry{source, std::wstring(), NowSeconds()};
  changed_ = true;
}

// Returns the recorded source only while it still looks like the copy: a file of the same size and
// matching write time. The third argument is ignored. A mismatch gives an empty string but leaves
// the entry in place. The disk is asked after the lock is released, so a slow drive does not hold
// up other threads.
std::wstring CopyCache::Find(const std::wstring& path, uint32_t mtime, uint32_t, uint64_t size) {
  std::wstring source;
  {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = entries_.find(LowerKey(path));
    if (it == entries_.end()) return std::wstring();
    source = it->second.source;
  }
  FileInfo info{};
  if (!engine::GetFileInfo(source, info) || info.isDirectory || info.size != size ||
      !engine::SameFileTime(static_cast<uint32_t>(info.lastWriteTime), mtime, true)) {
    engine::WriteSyncLog(0, L"[copy_cache] find. but attr changed %s -> %s\r\n", path, source);
    return std::wstring();
  }
  return source;
}

void CopyCache::Remove(const std::wstring& path) {
  std::lock_guard<std::mutex> hold(lock_);
  if (entries_.erase(LowerKey(path))) changed_ = true;
}

// False means either that there was nothing to save or that writing failed; Changed tells them
// apart, as the flag stays set after a failure.
bool CopyCache::Save() {
  std::lock_guard<std::mutex> hold(lock_);
  if (!changed_ || path_.empty()) return false;
  if (entries_.size() > kTrimAbove) {
    std::vector<std::pair<uint32_t, std::wstring>> byTime;
    for (const auto& [key, entry] : entries_) byTime.emplace_back(entry.time, key);
    // Newest first, so the loop below keeps the most recent entries. The trim also applies to the
    // table in memory, whether or not the write succeeds.
    std::sort(byTime.begin(), byTime.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::map<std::wstring, CopyCacheEntry> kept;
    for (size_t i = 0; i < kKeepNewest && i < byTime.size(); ++i) kept[byTime[i].second] = entries_[byTime[i].second];
    entries_.swap(kept);
  }
  std::wstring text;
  for (const auto& [key, entry] : entries_) text += key + L"\t" + entry.source + L"\t" + std::to_wstring(entry.time) + L"\n";
  // The text goes to a second file first, so a failed write leaves the previous record untouched.
  const std::wstring backup = path_ + L".bak";
  bool ok = WriteTextRecord(backup, text);
  if (ok) {
    engine::RemoveFile(path_);
    ok = engine::MovePath(backup, path_);
  }
  if (ok) changed_ = false;
  engine::WriteSyncLog(0, L"[copy_cache] save %d items ok=%d\r\n", static_cast<int>(entries_.size()), ok ? 1 : 0);
  return ok;
}

size_t CopyCache::Size() {
  std::lock_guard<std::mutex> hold(lock_);
  return entries_.size();
}

bool CopyCache::Changed() {
  std::lock_guard<std::mutex> hold(lock_);
  return changed_;
}

// Unlike Find, this does not check the source on disk; on a miss, entry is left as it was.
bool CopyCache::Get(const std::wstring& path, CopyCacheEntry& entry) {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = entries_.find(LowerKey(path));
  if (it == entries_.end()) return false;
  entry = it->second;
  return true;
}

// ---- outside-upload list ----

void OutUploadList::Load(const std::wstring& path) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    path_ = path;
    entries_.clear();
    changed_ = false;
  }
  // Reading ends at the first page that is absent or unreadable, so page numbers must run without
  // gaps. For a destination met twice, the later line wins.
  for (int page = 0;; ++page) {
    const std::wstring file = PagePath(path, page);
    if (!engine::PathExists(file)) break;
    std::wstring text;
    if (!ReadTextRecord(file, text)) break;
    std::lock_guard<std::mutex> hold(lock_);
    for (const std::wstring& line : SplitFields(text, L'\n', SIZE_MAX)) {
      const std::vector<std::wstring> fields = SplitFields(line, L'\t', 16);
      // This also passes over the blank line that Save puts at the end of a page.
      if (fields.size() != 4) continue;
      const std::wstring key = LowerKey(fields[1]);
      if (key.empty()) continue;
      OutUploadRecord record;
      record.source = fields[0];
      record.destination = fields[1];
      record.size = fields[2].empty() ? 0 : std::wcstoull(fields[2].c_str(), nullptr, 10);
      record.mtime = static_cast<uint32_t>(std::wcstoull(fields[3].c_str(), nullptr, 10));
      entries_[key] = record;
    }
    engine::WriteSyncLog(0, L"[out_upload_lst] load %d items\r\n", static_cast<int>(entries_.size()));
  }
}

void OutUploadList::Leave(const std::wstring& path) {
  std::lock_guard<std::mutex> hold(lock_);
  if (path != path_) return;
  path_.clear();
  entries_.clear();
  queue_.clear();
  changed_ = false;
}

bool OutUploadList::Save(bool throttled) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!changed_ || path_.empty()) return false;
  const uint32_t now = GetTickCount();
  // The interval counts from the last attempt, failed ones included; an unthrottled call skips
  // this test.
  if (throttled && now - lastSave_ <= kSaveIntervalMs) return false;
  int page = 0;
  bool ok = true;
  std::wstring text;
  auto flush = [&]() {
    text += L"\n";
    // The write stands left of the && so that it still runs after an earlier page failed.
    ok = WriteTextRecord(PagePath(path_, page), text) && ok;
    ++page;
    text.clear();
  };
  for (const auto& [key, r] : entries_) {
    text += r.source + L"\t" + r.destination + L"\t" + std::to_wstring(r.size) + L"\t" + std::to_wstring(r.mtime) + L"\n";
    // Checked after a whole line is added, so a record is never split between pages, and a page
    // may exceed the limit by part of one record.
    if (text.size() > kPageChars) flush();
  }
  // An empty list still writes page 0, or the old records would return at the next load. When the
  // last record has just closed a page, no further one is written.
  if (page == 0 || !text.empty()) flush();
  // Pages of an earlier, longer list must not come back at the next load.
  for (int stale = page; engine::PathExists(PagePath(path_, stale)); ++stale) engine::RemoveFile(PagePath(path_, stale));
  engine::WriteSyncLog(0, L"[out_upload_lst] save page:%d \r\n", page);
  lastSave_ = now;
  if (ok) changed_ = false;
  return ok;
}

void OutUploadList::Set(const OutUploadRecord& record) {
  std::lock_guard<std::mutex> hold(lock_);
  entries_[LowerKey(record.destination)] = record;
  changed_ = true;
}

void OutUploadList::Remove(const std::wstring& destination) {
  std::lock_guard<std::mutex> hold(lock_);
  if (entries_.erase(LowerKey(destination))) changed_ = true;
}

namespace {

// A destination as a key of whole segments: "\" between names, none at either end.
std::wstring SegmentKey(const std::wstring& path) {
  // "/Docs/A/" becomes "docs\a", and "/" becomes the empty string.
  std::wstring key = LowerKey(path);
  for (wchar_t& c : key)
    if (c == L'/') c = L'\\';
  while (!key.empty() && key.back() == L'\\') key.pop_back();
  while (!key.empty() && key.front() == L'\\') key.erase(0, 1);
  return key;
}

}  // namespace

// Walks the whole table because its keys keep their original slashes, so a key lookup could miss a
// match. An empty path, or one of slashes alone, removes everything.
size_t OutUploadList::RemoveUnder(const std::wstring& path) {
  const std::wstring under = SegmentKey(path);
  std::lock_guard<std::mutex> hold(lock_);
  size_t removed = 0;
  for (auto it = entries_.begin(); it != entries_.end();) {
    const std::wstring key = SegmentKey(it->second.destination);
    // The added separator keeps the match to whole names: "docs\a" takes "docs\a\x.txt" but not
    // "docs\ab".
    if (under.empty() || key == under || key.compare(0, under.size() + 1, under + L"\\") == 0) {
      it = entries_.erase(it);
      ++removed;
    } else {
      ++it;
    }
  }
  if (removed) changed_ = true;
  return removed;
}

bool OutUploadList::Get(const std::wstring& destination, OutUploadRecord& record) {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = entries_.find(LowerKey(destination));
  if (it == entries_.end()) return false;
  record = it->second;
  return true;
}

std::vector<OutUploadRecord> OutUploadList::Records() {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<OutUploadRecord> out;
  for (const auto& [key, r] : entries_) out.push_back(r);
  return out;
}

size_t OutUploadList::Size() {
  std::lock_guard<std::mutex> hold(lock_);
  return entries_.size();
}

bool OutUploadList::Changed() {
  std::lock_guard<std::mutex> hold(lock_);
  return changed_;
}

// Queued records are not part of the table: Save, Get and Records do not see them until they are
// passed to Set.
void OutUploadList::QueueAddition(const OutUploadRecord& record) {
  std::lock_guard<std::mutex> hold(lock_);
  queue_.push_back(record);
}

std::vector<OutUploadRecord> OutUploadList::TakeQueued() {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<OutUploadRecord> out;
  // Swapping under the lock hands over each queued record once, in the order added.
  out.swap(queue_);
  return out;
}

}  // namespace skyapi
