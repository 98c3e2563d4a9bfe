// The open dialog in which files and folders are chosen together, on Qt's own (not the
// desktop's) file dialog. The dialog's OK goes through a check of the caller's: it gets
// the folder shown and the text of the name box (names in double quotes when several are
// selected, folders among them) and decides whether the dialog closes; a refused choice
// leaves the dialog to do its own OK work (a folder is opened).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "win/user.h"

class QFileDialog;

struct FilePickRequest {
  HWND owner = nullptr;
  std::wstring title;
  std::wstring initialFolder;  // empty: the current folder
  // "所有文件(*.*)|*.*||": pairs of a text and its patterns (";" between patterns).
  std::wstring filter;
  std::wstring okText;  // empty: the dialog's own
  // The OK check: the folder shown (no trailing separator) and the name box's text. True
  // closes the dialog as accepted.
  std::function<bool(const std::wstring& folder, const std::wstring& names)> onOk;
  // Told each time the shown folder changes.
  std::function<void(const std::wstring& folder)> onFolderChange;
};

// True when the check accepted a choice.
bool RunFilePicker(const FilePickRequest& request);

// The entries of a folder (files and folders, "." and ".." left out), for name matching.
std::vector<std::wstring> ListFolderNames(const std::wstring& folder);

namespace win {
// Tests: called with the dialog once it is shown; it selects or types and accepts or
// rejects. Null puts the person back.
void SetFilePickerDriver(std::function<void(QFileDialog& dialog)> driver);
// The pickers (this open dialog and the folder browser) are Qt's own dialogs, which
// EnumWindows does not list. HideShownPickers hides the shown ones, their runs going on
// (the caller's wait for the choice stays), and answers them by number; ShowPickersAgain
// shows again those of the numbers that are still open.
std::vector<int> HideShownPickers();
void ShowPickersAgain(const std::vector<int>& pickers);
}  // namespace win
