// CFolderDialog: asks for a local folder through the shell's folder browser (the download
// targets, backup sources and albums), opened on a start folder that is selected and
// expanded; a typed name that is no folder beeps and keeps the browser open.
#pragma once
#include <string>

#include "ui/message_box.h"
#include "win/folderbrowse.h"

class CFolderDialog {
 public:
  CFolderDialog(const wchar_t* title, const wchar_t* startFolder, HWND owner,
                UINT flags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE);
  virtual ~CFolderDialog();
  CFolderDialog(const CFolderDialog&) = delete;
  CFolderDialog& operator=(const CFolderDialog&) = delete;

  void SetStartFolder(const wchar_t* path);
  // IDOK with the folder's path, -1 for a chosen folder without one, IDCANCEL when cancelled.
  INT_PTR DoModal();
  std::wstring GetFolderPath() const { return result_; }

 protected:
  virtual void OnInitialized();
  virtual void OnSelChanged(LPCITEMIDLIST item);
  virtual int OnValidateFailed(const wchar_t* typed);
  virtual void OnIUnknown(LPARAM) {}
  void SetSelection(const wchar_t* path);
  void SetStatusText(const wchar_t* text);
  void SetExpanded(const wchar_t* path);

 private:
  static int BrowseCallbackProc(HWND hwnd, UINT msg, LPARAM lParam, LPARAM data);
  BROWSEINFOW info_{};
  std::wstring title_;
  wchar_t displayName_[MAX_PATH] = {};
  std::wstring result_;
  std::wstring startFolder_;
  HWND browser_ = nullptr;  // valid while a callback runs
};
