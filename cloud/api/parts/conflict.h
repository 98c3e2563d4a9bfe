// Conflict handling: the engine never overwrites or deletes a local file whose content it
// cannot account for. Such a file (or folder) is moved aside to a conflict backup name in
// the same folder, and the cloud's version then takes the path. A backup never replaces a
// file already standing under its name: two conflicts of one path within one second make
// the second move fail (reported as "file in use"), and nothing is lost.
//
// Also here: the local copy source of a download, an unchanged journaled file with the
// same content that the download copies instead of fetching.
#pragma once
#include <functional>
#include <string>

#include "request/cloud_node.h"
#include "win/types.h"

namespace skyapi {

class CSyncDB;

// The path with "(冲突时的文件备份Y-MM-DD hh-mm-ss)" (local time, `when` or now) put before
// the last dot of its last component (or at its end); an earlier tag is replaced.
std::wstring ConflictBackupName(const std::wstring& path, const SYSTEMTIME* when = nullptr);

// What the conflict rules need of the engine.
struct ConflictHost {
  CSyncDB& journal;
  // Server path -> local path in the sync folder.
  std::function<std::wstring(const std::wstring&)> localPathOf;
  // A move that failed: the sync error "file in use" (kind 33) with the path.
  std::function<void(const std::wstring&)> reportInUse;
  const SYSTEMTIME* when = nullptr;  // tests fix the backup time
  // A file or folder moved aside (local paths: from, to). The folder monitor reports that
  // move like any other; the change queue must not send it to the service as a rename.
  std::function<void(const std::wstring&, const std::wstring&)> movedAside;
};

// True when the path does not exist or was moved aside; false when the move failed (the
// backup name was taken, or the file system refused).
bool RenameConflictCopy(const std::wstring& path, ConflictHost& host);
// Before a finished download replaces the target: true when the file there may be replaced
// (none, the last synced version, or already the cloud's content); otherwise it is moved
// aside first, and the result is that of the move.
bool ResolveDownloadConflict(const std::wstring& target, const CloudNode& node, ConflictHost& host);
// An unchanged journaled file with the node's content (the oldest by local creation), or "".
std::wstring FindLocalCopySource(const CloudNode& node, ConflictHost& host);

}  // namespace skyapi
