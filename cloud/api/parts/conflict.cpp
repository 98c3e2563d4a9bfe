/*
 * Decides whether a download may take over a local path, and moves the file or folder there to a
 * dated backup name when its content matches neither the journal nor the cloud. The checks run
 * from cheap to costly: existence, then the journal's time and size, then a hash of the whole
 * file. The same comparison with the journal also finds a local file that can serve as the source
 * of a copy.
 */
#include "parts/conflict.h"

#include <cwchar>

#include "engine/file_system.h"
#include "engine/hash.h"
#include "engine/sync_log.h"
#include "journal/sync_db.h"
#include "win/error.h"
#include "win/file.h"
#include "win/time.h"

namespace skyapi {

std::wstring ConflictBackupName(const std::wstring& path, const SYSTEMTIME* when) {
  static const std::wstring kMarker = L"(冲突时的文件备份";
  SYSTEMTIME now{};
  if (when) now = *when;
  else GetLocalTime(&now);
  wchar_t marker[96];
  std::swprintf(marker, 96, L"(冲突时的文件备份%d-%02d-%02d %02d-%02d-%02d)", now.wYear, now.wMonth, now.wDay, now.wHour,
                now.wMinute, now.wSecond);
  const size_t cut = path.find_last_of(L"\\/");
  const std::wstring folder = cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
  std::wstring name = cut == std::wstring::npos ? path : path.substr(cut + 1);
  // An old tag goes first, so repeated conflicts do not lengthen the name. A marker with no
  // closing bracket after it stays as part of the name.
  const size_t i = name.find(kMarker);
  if (i != std::wstring::npos) {
    const size_t j = name.find(L')', i);
    if (j != std::wstring::npos) name.erase(i, j - i + 1);
  }
  // Only the last dot counts: "a.tar.gz" gets the tag before ".gz", and ".profile" gets it in
  // front of the whole name.
  const size_t dot = name.rfind(L'.');
  if (dot == std::wstring::npos) name += marker;
  else name.insert(dot, marker);
  return folder + name;
}

bool RenameConflictCopy(const std::wstring& path, ConflictHost& host) {
  if (!engine::PathExists(path)) {
    engine::WriteSyncLog(0, L"[Conflict] src not exists %s\r\n", path);
    return true;
  }
  const std::wstring backup = ConflictBackupName(path, host.when);
  engine::WriteSyncLog(0, L"[Conflict] rename %s -> %s\r\n", path, backup);
  // Without replacing: a backup made in the same second stays as it is.
  if (!::MoveFileW(path.c_str(), backup.c_str())) {
    engine::WriteSyncLog(0, L"[Conflict] rename failed, error %d\r\n", static_cast<int>(GetLastError()));
    if (host.reportInUse) host.reportInUse(path);
    return false;
  }
  engine::SetPathAttributes(backup, FILE_ATTRIBUTE_NORMAL);
  if (host.movedAside) host.movedAside(path, backup);
  return true;
}

bool ResolveDownloadConflict(const std::wstring& target, const CloudNode& node, ConflictHost& host) {
  FileInfo local{};
  if (!engine::GetFileInfo(target, local)) return true;
  if (local.isDirectory) return RenameConflictCopy(target, host);
  CloudNode synced;
  // Equal time and size are enough here, so an unchanged synced file is not hashed.
  if (host.journal.GetEntry(node.serverPath, synced) &&
      engine::SameFileTime(synced.mtime, static_cast<uint32_t>(local.lastWriteTime), false) && synced.size == local.size)
    return true;
  // Hashing reads the file, so it is left out when the sizes already prove the contents differ.
  if (local.size == node.size) {
    engine::WriteSyncLog(0, L"[ResolveDownloadConflict] hashing %s\r\n", target);
    if (engine::HashFileBlocks(target) == node.hash) return true;
  }
  return RenameConflictCopy(target, host);
}

std::wstring FindLocalCopySource(const CloudNode& node, ConflictHost& host) {
  if (node.size == 0 || node.hash.empty()) return std::wstring();
  CloudNode row;
  if (!host.journal.FindByHash(node.hash, row) || row.size != node.size) return std::wstring();
  const std::wstring source = host.localPathOf(row.serverPath);
  FileInfo local{};
  if (source.empty() || !engine::GetFileInfo(source, local) || local.isDirectory) return std::wstring();
  // The journal row describes the file as last synced; an edit since then means its hash no longer
  // speaks for the bytes on disk.
  if (!engine::SameFileTime(static_cast<uint32_t>(local.lastWriteTime), row.mtime, false) || local.size != row.size)
    return std::wstring();
  return source;
}

}  // namespace skyapi
