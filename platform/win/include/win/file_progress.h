// Moves with progress: MoveFileWithProgressW renames where it can and otherwise copies a
// file in steps, asking a progress routine after each step whether to go on, then
// deletes the source. PathIsSameRootW tells whether two paths lie on one volume (where a
// rename moves a whole folder at once).
#pragma once
#include "win/file.h"
#include "win/types.h"

constexpr DWORD ERROR_REQUEST_ABORTED = 1235;

constexpr DWORD PROGRESS_CONTINUE = 0;
constexpr DWORD PROGRESS_CANCEL = 1;
constexpr DWORD PROGRESS_STOP = 2;
constexpr DWORD PROGRESS_QUIET = 3;

constexpr DWORD CALLBACK_CHUNK_FINISHED = 0;
constexpr DWORD CALLBACK_STREAM_SWITCH = 1;

using LPPROGRESS_ROUTINE = DWORD (*)(LARGE_INTEGER totalSize, LARGE_INTEGER transferred, LARGE_INTEGER streamSize,
                                     LARGE_INTEGER streamTransferred, DWORD streamNumber, DWORD reason,
                                     HANDLE source, HANDLE destination, LPVOID data);

// As MoveFileExW, and across volumes (with MOVEFILE_COPY_ALLOWED) a file is copied in
// 1 MiB steps: the routine hears of the start (CALLBACK_STREAM_SWITCH) and of every step.
// PROGRESS_CANCEL or PROGRESS_STOP ends the copy with ERROR_REQUEST_ABORTED, removes the
// partial target and keeps the source; PROGRESS_QUIET stops asking. A folder that has to
// cross volumes is refused with ERROR_NOT_SAME_DEVICE, as Windows does.
BOOL MoveFileWithProgressW(LPCWSTR from, LPCWSTR to, LPPROGRESS_ROUTINE progress, LPVOID data, DWORD flags);

// TRUE when both paths lie on the same mounted file system. A path that does not exist
// yet is judged by its nearest existing parent folder.
BOOL PathIsSameRootW(LPCWSTR first, LPCWSTR second);
