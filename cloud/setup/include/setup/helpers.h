// Install's helper library: stateless functions over paths that report through their
// results and never show anything; the caller decides what a failure means. Paths are
// native ("/"); the Windows-era limit of 260 characters holds for the folder walks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "win/types.h"

namespace setup {

inline constexpr size_t kMaxPath = 260;

// ---- files, folders, versions and links ----

// The four parts of the file's fixed version record; false (outs untouched) when the
// file or its record is missing.
bool GetFileVersionNumbers(const std::wstring& file, int& major, int& minor, int& build, int& revision);
// "%d.%d.%d.%d" of the file's version; empty when it has none.
std::wstring FileVersionText(const std::wstring& file);
// -1, 0 or 1; missing parts count as 0 and each part compares as an unsigned number.
int CompareDottedVersion(const std::wstring& a, const std::wstring& b);
bool CreateFolderTree(const std::wstring& folder);
bool IsFolderWritable(const std::wstring& folder);
// Removes the folder's content depth first and then the folder; true when the folder
// itself went. A file that cannot be deleted stays, and so does its folder.
bool DeleteFolderTree(const std::wstring& folder);
// As DeleteFolderTree, but a file directly inside that cannot be deleted is renamed to
// "<name>_bak" (there is no restart-time deletion here: the renamed file stays).
bool DeleteFolderTreeOrDefer(const std::wstring& folder);
// Creates every folder along the path before its last separator.
bool CreateParentFolders(const std::wstring& path);
// A desktop entry starting target (working folder: the target's folder), named as the link
// file is named (without ".desktop"), as the desktop shows a link; icon is a picture's path.
bool CreateLinkFile(const std::wstring& target, const std::wstring& link, const std::wstring& arguments = {},
                    const std::wstring& icon = {});
bool ReadLinkTarget(const std::wstring& link, wchar_t* buffer, size_t capacity);
std::wstring ReadLinkTarget(const std::wstring& link);  // empty when unreadable
// Size in bytes, -1 when the file cannot be opened.
std::int64_t GetFileSize64(const std::wstring& file);
bool FileExists(const std::wstring& path);
bool FolderExists(const std::wstring& path);
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);
std::wstring ParentFolder(const std::wstring& path);

// ---- system and processes ----

// Our platform is neither Windows 9x nor Windows 2000; kept for the start checks.
bool IsWindows9x();
bool IsWindows2000();
// True when the probe key could be written to the classes root (and removed again).
bool CanWriteClassesRoot();
// True when a process of this user runs the executable with that base name (compared
// without regard to ASCII case); with folders given, only an executable directly in one
// of them counts.
bool IsProcessRunning(const std::wstring& name, const std::vector<std::wstring>& folders = {});
std::vector<DWORD> RunningProcessIds(const std::wstring& name, const std::vector<std::wstring>& folders = {});
// Starts a command line (the first token names the program); the caller closes the
// process handle it gets back (the thread handle is closed here). Null on failure.
HANDLE StartCommandLine(const std::wstring& commandLine, DWORD creationFlags);
// Ends this user's processes of that base name and waits for them up to waitMs; 0, or
// -1 when the process list cannot be read.
int TerminateProcessesByName(const std::wstring& name, DWORD waitMs, const std::vector<std::wstring>& folders = {});
// A display the window layer can show windows on (a test's offscreen one counts).
bool HasDisplay();

}  // namespace setup
