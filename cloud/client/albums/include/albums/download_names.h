// Where a downloaded album photo goes in its folder: the question asked when a file of that
// name is there already, and the next free "name(n).ext". Both use the album file cache
// folder when no folder is given. User-interface thread.
#pragma once
#include "mfc/cstring.h"
#include "win/types.h"

class IFileOperatePrompt;

namespace skydesk {

// The file-conflict prompt the album views ask through (the file view's prompt window; the
// program sets it, tests a recording one). Without one every question counts as cancelled.
void SetAlbumFilePrompt(IFileOperatePrompt* prompt);
IFileOperatePrompt* GetAlbumFilePrompt();

// What to do with a download of `filePath`'s name into `folder`:
//   -1 no file of that name is there (nothing asked);
//    4 one is there and `applyToAll` is set already: the caller reuses its earlier answer;
//    0 replace it, 1 skip the download (the prompt's two choices; its check box may set
//      `applyToAll`), 3 the prompt was closed.
// `promptFlag` shows the prompt's apply-to-all box.
int AskReplaceDownloadedFile(HWND owner, const CString& folder, const CString& filePath, bool promptFlag,
                             int* applyToAll);

// The first "base(n).ext" with no file in the folder, n counting on from `counter` (which is
// left one past the name given, so a series of downloads numbers on). Empty when none of the
// numbers below 1024 is free: the download then fails instead of overwriting a file.
CString MakeUniqueFileName(const CString& folder, const CString& fileName, int& counter);

// A photo name from the service as a download file name: itself when it is a plain name (no
// separator, not "." or ".."), else empty.
CString DownloadFileName(const CString& photoName);

}  // namespace skydesk
