// File-system services of the engine. Paths are native ("/"); Linux has no classic path
// length limit, so no long-path prefix is ever added. The behaviour shared with the client
// foundation (forced deletes, folder trees, moves, attributes) comes from there.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/file_util.h"
#include "win/file.h"
#include "win/sync.h"
#include "win/types.h"

namespace engine {

using ::FileInfo;

// Runs one piece of an engine thread's work. A file-system exception it lets out (a name the
// system cannot take, a folder gone in the middle of a walk) is written to the sync log with
// `where` and goes no further, so that the thread goes on with its next piece of work.
// False when the work ended that way.
bool RunGuarded(const wchar_t* where, const std::function<void()>& work);

// Native paths need no prefix: the path is left as it is and false is returned.
bool MakeLongPath(std::wstring& path);
HANDLE CreateFileLongPath(const std::wstring& path, DWORD access, DWORD share, void* security, DWORD disposition,
                          DWORD flags, HANDLE templ);
bool IsDirectory(const std::wstring& path);
bool GetFileInfo(const std::wstring& path, FileInfo& info);
bool PathExists(const std::wstring& path);
// Keeps the read-only, hidden, system and folder bits; nothing left, all ones or 127 set "normal".
bool SetPathAttributes(const std::wstring& path, DWORD attributes);
bool CreateDirectoryLong(const std::wstring& path);
// Creates the folder (isFolder) or the folder of the file, with every missing parent; true
// when it exists at the end.
bool CreateDirectoryTree(const std::wstring& path, bool isFolder);
// Deletes a file, once more after clearing read-only; true when it is gone or never existed.
bool RemoveFile(const std::wstring& path);
// Deletes a folder with everything in it (read-only entries too); the result of removing
// the folder itself.
bool DeleteTree(const std::wstring& folder);
bool DeletePath(const std::wstring& path);
// Moves or renames, replacing an existing target.
bool MovePath(const std::wstring& from, const std::wstring& to);
HANDLE FindFirstFileLong(const std::wstring& pattern, WIN32_FIND_DATAW* data);
// Appends the files below folder whose paths end in suffix (any letter case; every file for
// an empty suffix) in the order the folders list them; folders whose names begin with "."
// are not entered. A folder that cannot be listed adds nothing.
void ListFilesRecursive(std::wstring folder, std::vector<std::wstring>& out, const std::wstring& suffix);
// A download fetches into the cache folder's "files" folder, into a part file named by its
// server path (every separator turned into "_", so the name starts with "_"), "_", the content
// hash and ".tmp". A download that ended before its file was whole (a failed block, the client
// stopped or killed) leaves it there, and the next download of that content goes on from the
// blocks it holds, so clearing the cache keeps it (`name` is the file name, `path` the file in
// "files"), unless nothing wrote to it for a week: then its cloud file is taken to be gone or
// changed.
bool IsKeptDownloadPartFile(const std::wstring& name, const std::wstring& path);
// Linux file names have no short forms: both leave the path alone.
bool ExpandShortPath(std::wstring& path);
bool IsShortPath(const std::wstring& path);

// Equal times, or one second apart on a FAT32 volume.
bool SameFileTime(uint32_t a, uint32_t b, bool fat32);
// Sets the modification time (and the creation time when not 0), seconds since 1970. Does
// nothing when no creation time is given and the time already matches. False only when the
// file cannot be opened.
bool SetFileTimes(const std::wstring& path, uint32_t creation, uint32_t modification, bool fat32 = false);

// Writes the bytes at the position of an open file. 0 on success; otherwise the platform's
// error code (1 when it gives none), and the file is closed and the handle set to null.
DWORD WriteFileAt(HANDLE& file, uint64_t position, const void* bytes, DWORD length);

}  // namespace engine
