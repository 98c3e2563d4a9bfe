// The cache clean: the local mirror doubles as a cache of cloud files, so a file that is
// unchanged since its last sync and not being transferred can be deleted and fetched again
// later. Scratch files of the hidden cache folder go too; the safe-box folder stays.
#include <filesystem>
#include <system_error>

#include "engine/file_system.h"
#include "engine/local_store_mgr.h"
#include "engine/sync_log.h"
#include "front/callback.h"
#include "front/file_item.h"
#include "front/front_parts.h"
#include "front/status_cache.h"
#include "foundation/text_format.h"
#include "skyapi/client_api.h"
#include "win/fs_path.h"

namespace skyapi {

namespace {

namespace fs = std::filesystem;

// CLOUDMSG_CACHE_CLEAN (544 bytes): deleted bytes and files, undeleted bytes and files.
struct CacheCleanRecord : ClientRecord<544> {};

// Deletes every file under the folder; the folders stay. Failures are not counted.
void DeleteFilesUnder(const std::wstring& folder) {
  std::error_code ec;
  std::vector<fs::path> files;
  for (fs::recursive_directory_iterator it(win::FsPath(folder), ec), end; !ec && it != end; it.increment(ec))
    if (!it->is_directory(ec) && !it->is_symlink(ec)) files.push_back(it->path());
  for (const fs::path& file : files) fs::remove(file, ec);
}

}  // namespace

void FrontParts::CacheClean() {
  CSyncDB& journal = engine_.Journal();
  journal.BeginTransaction();
  const std::wstring root = SyncRoot();
  // Folders come before their contents.
  std::vector<std::pair<std::wstring, bool>> entries;  // local path, folder
  std::error_code ec;
  for (fs::recursive_directory_iterator it(win::FsPath(root), ec), end; !ec && it != end; it.increment(ec)) {
    const std::wstring local = win::FsWide(it->path());
    if (IsIgnoredName(local.substr(root.size()))) {
      if (it->is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    if (it->is_symlink(ec)) continue;
    entries.emplace_back(local, it->is_directory(ec));
  }
  engine::WriteSyncLog(0, L"[CacheClean] begin. local files list %d\r\n", static_cast<int>(entries.size()));
  uint64_t deletedBytes = 0, deletedFiles = 0, keptBytes = 0, keptFiles = 0;
  for (const auto& [local, folder] : entries) {
    const std::wstring cloudPath = changes_.ServerPathOf(local);
    CloudNode row;
    const bool known = journal.GetEntry(cloudPath, row);
    if (folder) {
      // Only a folder that is empty now goes.
      fs::remove(win::FsPath(local), ec);
      continue;
    }
    FileInfo info{};
    if (!engine::GetFileInfo(local, info)) continue;
    const int64_t mtime = static_cast<int64_t>(info.lastWriteTime);
    const int64_t known_mtime = known ? static_cast<int64_t>(row.mtime) : 0;
    const int64_t diff = mtime > known_mtime ? mtime - known_mtime : known_mtime - mtime;
    const bool sameTime = diff == 0 || (settings_.isFat32 != 0 && diff == 1);
    if (!sameTime || static_cast<uint64_t>(info.size) != (known ? row.size : 0)) continue;  // local changes
    if (Paths().IsDownloadingPath(cloudPath)) {
      engine::WriteSyncLog(0, L"[CacheClean] skip(downing) %s\r\n", cloudPath);
      continue;
    }
    if (Paths().IsUploadingPath(cloudPath)) {
      engine::WriteSyncLog(0, L"[CacheClean] skip(uping) %s\r\n", cloudPath);
      continue;
    }
    bool pendingMod = false;
    for (const SyncEvent& e : changes_.Events()) pendingMod = pendingMod || (e.kind == kChangeMod && e.item.serverPath == cloudPath);
    if (pendingMod) {
      engine::WriteSyncLog(0, L"[CacheClean] skip(uping2) %s\r\n", cloudPath);
      continue;
    }
    const bool deleted = engine::RemoveFile(local);
    engine::WriteSyncLog(0, L"[CacheClean] del_ok:%d %s\r\n", deleted ? 1 : 0, cloudPath);
    if (deleted) {
      if (known) journal.DeleteEntry(cloudPath);
      cache_.Update(local, row, kItemNotDown, true, true, true);
      deletedBytes += static_cast<uint64_t>(info.size);
      ++deletedFiles;
    } else {
      keptBytes += static_cast<uint64_t>(info.size);
      ++keptFiles;
    }
  }
  const std::wstring cacheDir = engine_.GetCacheDir();
  for (const wchar_t* scratch : {L"/blocks", L"/files", L"/groups"}) DeleteFilesUnder(cacheDir + scratch);
  engine::WriteSyncLog(0, L"[CacheClean] total %s\r\n", FormatSizeText(deletedBytes));
  CacheCleanRecord record;
  record.PutU64(0, deletedBytes);
  record.PutU64(8, deletedFiles);
  record.PutU64(16, keptBytes);
  record.PutU64(24, keptFiles);
  engine_.NotifyClient(CLOUDMSG_CACHE_CLEAN, CacheCleanRecord::kSize, record.bytes);
  journal.CommitTransaction();
}

}  // namespace skyapi
