// CDlgCloudDirLocal: a picker over the local mirror of the own cloud space, one folder at a
// time in a file list with an up button and a path line. It picks files (to share into a
// group, to move into the safe box) or one folder (a place to save into).
//
//   CDlgCloudDirLocal dlg(parent);
//   dlg.SetParams(binding.GetDiskRoot(), &binding, 0, nullptr, 0);   // one folder
//   if (dlg.DoModal() == IDOK) dlg.GetSelectedPaths(chosen);
//
// Listings come from the engine (GetPathInfoTree, direct entries); icons, times and
// thumbnails from the shell icon manager, whose late pictures arrive as WM_THUMBNAIL_READY.
// Every row carries a FileListItem of its entry, freed when the rows are cleared.
#pragma once
#include <string>
#include <vector>

#include "binding/view_handler.h"
#include "dialogs/com_skin_dialog.h"
#include "lists/file_list.h"

namespace desk {
class ZErozeimpl;
}

class CDlgCloudDirLocal : public CComSkinDialog {
 public:
  enum : int { kTitle = 1001, kOk = 1002, kCancel = 1003, kUp = 1004, kPathLine = 1005, kFrame = 1006,
               kNewFolder = 1007, kList = 1008 };
  static constexpr UINT kTemplateId = 191;
  enum : UINT_PTR { kTimerList = 1001 };

  explicit CDlgCloudDirLocal(HWND parent = nullptr);
  ~CDlgCloudDirLocal() override;
  LPCWSTR GetWindowClassName() const override { return L"skydesk_DLG_CLOUD_DIR_LOCAL"; }

  // selectFiles 1 picks files (files and folders shown), 0 one folder (folders only);
  // toSafeBox only changes the prompt; callerData is kept for the caller.
  int SetParams(const std::wstring& rootFolder, desk::ZErozeimpl* engine, int selectFiles, void* callerData,
                int toSafeBox);
  void SetTitle(const std::wstring& text) { title = text; }
  // ";"-separated extensions with their dots ("" shows every file).
  void SetExtensions(const std::wstring& list);
  void SetFileViewMode(int value) { fileViewMode = value; }
  // The folder the list opens at (call after SetParams): one at or under the root folder;
  // any other leaves it at the root.
  void SetInitialFolder(const std::wstring& folder);
  // 1: OK opens a selected folder instead of ending.
  void SetOpenFolderOnOk(int value) { openFolderOnOk = value; }
  int GetSelectedPaths(std::vector<std::wstring>& out) const {
    out = result;
    return 1;
  }
  void* GetCallerData() const { return callerData; }

  const std::wstring& GetCurrentFolder() const { return currentFolder; }
  std::wstring GetPathLine();
  CFileListCtrlEx& List() { return list; }
  // The prompt above the list.
  std::wstring PromptText() const;

  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  bool PreTranslateMessage(const MSG* msg) override;
  // Backspace goes up, also in the picker's modal run.
  bool TakeModalKey(const MSG& msg) override;
  void OnOK() override;

  // Lists a folder's direct entries into entries; false without an engine or on failure.
  bool ListFolder(const std::wstring& path);
  // Shows the listed entries of path as rows.
  void ShowFolder(const std::wstring& path);
  void GoUp();
  // The list's activation of a row (WM_LIST_ITEM_OPEN: Enter or a double click): a folder
  // is opened, a file is the result; a row gone since the list posted it opens nothing.
  void OpenPostedRow(WPARAM how, LPARAM row);

 protected:
  void OnDestroy() override;
  // The new-folder dialog over currentFolder; IDOK once a folder was made.
  virtual int RunCreateDir();

 private:
  struct PickedRow {
    std::wstring path;
    bool folder;
  };
  void ClearRows();
  // The given rows, or the selected ones when none are given, read under the list's lock.
  std::vector<PickedRow> ReadRows(const std::vector<int>* rows);
  void OpenPicked(const std::vector<PickedRow>& rows);

  desk::ZErozeimpl* engine = nullptr;
  int selectFiles = 1;
  int toSafeBox = 0;
  void* callerData = nullptr;
  std::wstring rootFolder;
  std::wstring currentFolder;
  CFileListCtrlEx list;
  std::vector<desk::FileItemRecord> entries;
  std::vector<std::wstring> result;
  std::wstring title;
  std::wstring extensionFilter;
  int fileViewMode = 1;
  int openFolderOnOk = 0;
};
