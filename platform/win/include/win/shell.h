// Shell pieces with Win32 names: opening files and programs, shell file operations
// (deleting to the freedesktop trash with FOF_ALLOWUNDO), path tests and path string
// helpers on native '/' paths, folder trees, and the file system of a volume.
#pragma once
#include <string>

#include "win/types.h"

// ---- opening ----
// "open" (or no verb) and "explore": an executable file is started with the
// parameters; anything else (a document, a folder, a URL) goes to the desktop's opener
// (xdg-open, or the program named by SUITE_OPEN_COMMAND). Answers a value above 32 on
// success, SE_ERR_FNF for a missing file, SE_ERR_NOASSOC when nothing can open it.
// "explorer" as the file stands for the file manager: with the parameters "/select, PATH"
// it asks the desktop's file manager to show the item (the freedesktop FileManager1
// ShowItems call on the session bus through dbus-send, or the program named by
// SUITE_SHOW_ITEM_COMMAND, given the item's file URI) and opens the item's folder when
// that fails; with a path alone it opens that path.
constexpr INT_PTR SE_ERR_FNF = 2;
constexpr INT_PTR SE_ERR_PNF = 3;
constexpr INT_PTR SE_ERR_ACCESSDENIED = 5;
constexpr INT_PTR SE_ERR_NOASSOC = 31;
HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT show);

constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;
constexpr ULONG SEE_MASK_NOASYNC = 0x00000100;
constexpr DWORD ERROR_NO_ASSOCIATION = 1155;
struct SHELLEXECUTEINFOW {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCWSTR lpVerb;
  LPCWSTR lpFile;
  LPCWSTR lpParameters;
  LPCWSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;
  void* lpIDList;
  LPCWSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  HANDLE hIcon;
  HANDLE hProcess;
};
// As ShellExecuteW; with SEE_MASK_NOCLOSEPROCESS the process handle of the started
// program (or of the opener) is returned. The verb "openas" shows the open-with chooser
// that a window layer set (SetOpenWithChooser): TRUE when a program was started with the
// file, FALSE with ERROR_CANCELLED when the user closed it; without a chooser it fails with
// ERROR_NO_ASSOCIATION.
BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info);
namespace win {
// The open-with chooser of the window layer: shows it for the file, owned by the window,
// and answers whether a program was started (else the last error tells why).
using OpenWithChooser = bool (*)(HWND owner, const std::wstring& file);
void SetOpenWithChooser(OpenWithChooser chooser);
// Whether the desktop's opener has a program for a local document: xdg-open fails for a
// type that none is associated with, so ShellExecute answers SE_ERR_NOASSOC then instead
// of starting it. A program named by SUITE_OPEN_COMMAND takes every file. The window layer
// sets it (it knows the MIME database); without one every document is handed on.
using OpenerAssociationCheck = bool (*)(const std::wstring& file);
void SetOpenerAssociationCheck(OpenerAssociationCheck check);
// Hands a file to the desktop's opener (xdg-open, or SUITE_OPEN_COMMAND) as a document,
// even when it is an executable file: it is never started as a program here.
bool OpenAsDocument(const std::wstring& path);
}  // namespace win

// ---- file operations ----
constexpr UINT FO_MOVE = 1;
constexpr UINT FO_COPY = 2;
constexpr UINT FO_DELETE = 3;
constexpr UINT FO_RENAME = 4;
using FILEOP_FLAGS = WORD;
constexpr FILEOP_FLAGS FOF_MULTIDESTFILES = 0x0001;
constexpr FILEOP_FLAGS FOF_SILENT = 0x0004;
constexpr FILEOP_FLAGS FOF_NOCONFIRMATION = 0x0010;
constexpr FILEOP_FLAGS FOF_ALLOWUNDO = 0x0040;
constexpr FILEOP_FLAGS FOF_NOCONFIRMMKDIR = 0x0200;
constexpr FILEOP_FLAGS FOF_NOERRORUI = 0x0400;
struct SHFILEOPSTRUCTW {
  HWND hwnd;
  UINT wFunc;
  LPCWSTR pFrom;  // double-NUL-terminated list
  LPCWSTR pTo;    // double-NUL-terminated list (FO_MOVE, FO_COPY, FO_RENAME)
  FILEOP_FLAGS fFlags;
  BOOL fAnyOperationsAborted;
  LPVOID hNameMappings;
  LPCWSTR lpszProgressTitle;
};
// FO_DELETE removes files and whole folders, to the trash with FOF_ALLOWUNDO
// ($XDG_DATA_HOME/Trash, moved with SUITE_DATA_HOME); FO_MOVE / FO_RENAME / FO_COPY move or
// copy each source to its own destination (FOF_MULTIDESTFILES) or into the destination
// folder. No wildcards, no dialogs. Answers 0 on success, else an ERROR_* code.
int SHFileOperationW(SHFILEOPSTRUCTW* op);

// ---- paths ----
BOOL PathFileExistsW(LPCWSTR path);
BOOL PathIsDirectoryW(LPCWSTR path);
BOOL PathIsDirectoryEmptyW(LPCWSTR path);
BOOL PathIsRootW(LPCWSTR path);
LPWSTR PathFindFileNameW(LPCWSTR path);  // behind the last '/'
LPWSTR PathFindExtensionW(LPCWSTR path);  // the last '.' of the file name, else its end
// Joins (dest gets MAX_PATH characters at most); a rooted file replaces the folder;
// "." and ".." components are resolved. Null on failure.
LPWSTR PathCombineW(LPWSTR dest, LPCWSTR dir, LPCWSTR file);
BOOL PathRemoveFileSpecW(LPWSTR path);
// Creates a folder with all parents: ERROR_SUCCESS, ERROR_ALREADY_EXISTS,
// ERROR_FILE_EXISTS (a file is in the way), ERROR_BAD_PATHNAME (relative), or the error.
int SHCreateDirectoryExW(HWND hwnd, LPCWSTR path, void* security);
// There are no 8.3 names here: the path of an existing file is given back as it is.
DWORD GetShortPathNameW(LPCWSTR longPath, LPWSTR shortPath, DWORD size);

// File-system name of the volume holding root ("ext4", "tmpfs", "NTFS", ...).
BOOL GetVolumeInformationW(LPCWSTR root, LPWSTR volumeName, DWORD volumeNameSize, LPDWORD serial,
                           LPDWORD maxComponentLength, LPDWORD fileSystemFlags, LPWSTR fileSystemName,
                           DWORD fileSystemNameSize);

namespace win {
// Moves a file or folder to the user's trash with its .trashinfo record.
bool MoveToTrash(const std::wstring& path);
std::wstring TrashDir();
}  // namespace win
