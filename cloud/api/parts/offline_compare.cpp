// The offline compare: the sync folder against the journal.
#include "parts/offline_compare.h"

#include <future>

#include "engine/file_system.h"
#include "engine/sync_log.h"
#include "journal/sync_db.h"

namespace skyapi {
namespace {

// Verdicts of the first pass.
enum Verdict : int { kKindConflict = 1, kNew = 2, kSize = 3, kTime = 4 };

const wchar_t* VerdictLabel(int verdict) {
  switch (verdict) {
    case kNew: return L"new";
    case kSize: return L"size";
    default: return L"time";
  }
}

std::wstring ServerPathOf(const std::wstring& relative) {
  std::wstring server = relative;
  for (wchar_t& c : server)
    if (c == L'/') c = L'\\';
  if (server.empty() || server[0] != L'\\') server = L"\\" + server;
  return server;
}

}  // namespace

bool OfflineCompare::Run() {
  engine::WriteSyncLog(0, L"[CompareOffline] start");
  std::map<std::wstring, CloudNode> entries;
  // The whole journal in one read, taken while the folder is scanned.
  PathMap rows;
  auto loading = std::async(std::launch::async, [&] { host_.Journal().LoadAllEntries(rows); });
  host_.ScanLocalTree(entries);
  loading.get();
  engine::WriteSyncLog(0, L"[CompareOffline] local files %d", static_cast<int>(entries.size()));
  engine::WriteSyncLog(0, L"[CompareOffline] compare");
  const bool done = Compare(entries, rows);
  engine::WriteSyncLog(0, L"[CompareOffline] finish");
  return done;
}

bool OfflineCompare::Compare(std::map<std::wstring, CloudNode>& entries) {
  // The whole journal in one read: a query per entry cost the pass most of its time.
  PathMap rows;
  host_.Journal().LoadAllEntries(rows);
  return Compare(entries, rows);
}

bool OfflineCompare::Compare(std::map<std::wstring, CloudNode>& entries, const PathMap& rows) {
  const uint64_t limit = host_.MaxFileSize();
  struct Work {
    CloudNode entry;
    std::wstring local;
    int verdict;
  };
  std::vector<Work> work;
  for (auto& [relative, v] : entries) {
    if (host_.IsStopEvent()) return false;
    v.serverPath = ServerPathOf(v.serverPath.empty() ? relative : v.serverPath);
    const std::wstring local = host_.LocalPathOf(v.serverPath);
    if (!v.isFolder && host_.IsTempOrReservedName(local)) {
      host_.CacheUpdate(local, v, kOfflineIgnore, true, true, true);
      engine::WriteSyncLog(0, L"[CompareOffline] skip file: %s", v.serverPath);
      continue;
    }
    if (!v.isFolder && limit != 0 && v.size >= limit) {
      host_.CacheUpdate(local, v, kCompareError, true, true, true);
      engine::WriteSyncLog(0, L"[CompareOffline] ignore big file: %s", v.serverPath);
      host_.ReportTooBig(local);
      continue;
    }
    const auto found = rows.find(ComparePathKey(v.serverPath));
    if (found == rows.end()) {
      int state = 0;
      if (v.isFolder && host_.CacheState(local, state) &&
          (state == kCompareNotDown || state == kCompareSynced || state == kOfflineDowning)) {
        host_.CacheUpdate(local, v, kCompareSynced, true, true, true);
        continue;
      }
      work.push_back({v, local, kNew});
      continue;
    }
    const CloudNode& row = found->second;
    if ((row.isFolder != 0) != (v.isFolder != 0)) {
      engine::WriteSyncLog(0, L"[CompareOffline] conflict: %s", v.serverPath);
      work.push_back({v, local, kKindConflict});
      continue;
    }
    if (v.isFolder) continue;
    if (row.size != v.size) {
      engine::WriteSyncLog(0, L"[CompareOffline] modify filesize: %s", v.serverPath);
      work.push_back({v, local, kSize});
      continue;
    }
    if (engine::SameFileTime(v.mtime, row.mtime, host_.IsFat32())) continue;
    engine::WriteSyncLog(0, L"[CompareOffline] modify time: %s[%d/%d]", v.serverPath, static_cast<int>(v.mtime),
                         static_cast<int>(row.mtime));
    work.push_back({v, local, kTime});
  }
  for (Work& w : work) {
    if (host_.IsStopEvent()) return false;
    if (w.verdict == kKindConflict) {
      // The backup is found as a new item by the next compare; the path itself is new now.
      if (!host_.RenameConflictCopy(w.local)) continue;
      w.verdict = kNew;
    }
    // The event reads the path's last synced state from the cache before it is marked.
    const uint32_t length = host_.QueueModEvent(w.local, w.entry);
    host_.CacheUpdate(w.local, w.entry, w.entry.isFolder ? kCompareChecking : kOfflineWaitUp, true, true, true);
    engine::WriteSyncLog(0, L"[CompareOffline] [Queue:%u] [%s] %s", length, VerdictLabel(w.verdict),
                         w.entry.serverPath);
  }
  return true;
}

}  // namespace skyapi
