// The shell's folder browser with Win32 names, on Qt's own (not the desktop's) file dialog
// in folder mode. The browse callback gets a window of the layer that stands for the
// browser: BFFM_SETSELECTIONW, BFFM_SETEXPANDED and BFFM_SETSTATUSTEXTW sent to it act on
// the dialog. Typing a name that is not a folder asks the callback (BFFM_VALIDATEFAILEDW);
// an answer other than 0 keeps the dialog open.
#pragma once
#include <functional>

#include "win/pidl.h"
#include "win/user.h"

class QFileDialog;

using BFFCALLBACK = int (*)(HWND hwnd, UINT msg, LPARAM lParam, LPARAM data);
struct BROWSEINFOW {
  HWND hwndOwner;
  LPCITEMIDLIST pidlRoot;
  LPWSTR pszDisplayName;  // MAX_PATH characters: the chosen folder's name
  LPCWSTR lpszTitle;
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;
  int iImage;
};
constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
constexpr UINT BIF_STATUSTEXT = 0x0004;
constexpr UINT BIF_EDITBOX = 0x0010;
constexpr UINT BIF_VALIDATE = 0x0020;
constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;
constexpr UINT BFFM_INITIALIZED = 1;
constexpr UINT BFFM_SELCHANGED = 2;
constexpr UINT BFFM_VALIDATEFAILEDW = 4;
constexpr UINT BFFM_IUNKNOWN = 5;
constexpr UINT BFFM_SETSTATUSTEXTW = WM_USER + 104;
constexpr UINT BFFM_SETSELECTIONW = WM_USER + 103;
constexpr UINT BFFM_SETEXPANDED = WM_USER + 106;

// The chosen folder as a new identifier list (ILFree), or null when cancelled.
LPITEMIDLIST SHBrowseForFolderW(BROWSEINFOW* info);

namespace win {
// Tests: called with the dialog once it is shown; it selects or types and accepts or
// rejects. Null puts the person back.
void SetFolderBrowserDriver(std::function<void(QFileDialog& dialog)> driver);
}  // namespace win
