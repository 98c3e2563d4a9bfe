// CMyFileDialog: the open dialog through which files and folders are picked for the cloud
// (the upload button, the import into a group, the move into the safe box, the picture
// import). Files and folders are chosen together; the OK button reads "添加到云盘" unless
// the caller says otherwise; the last folder worked in is remembered in the settings.
//
//   CMyFileDialog dlg(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY,
//                     L"所有文件(*.*)|*.*||", owner, 0, &app.Config());
//   if (dlg.DoModal() == IDOK) dlg.GetFileList(paths);
#pragma once
#include <string>
#include <vector>

#include "ui/message_box.h"
#include "win/user.h"

class CUIConfig;

constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_EXPLORER = 0x00080000;

class CMyFileDialog {
 public:
  // foldersRefused 1: a choice holding a folder is not taken (the dialog opens the folder
  // instead). config: where the last folder is remembered (may be null).
  CMyFileDialog(BOOL open, const wchar_t* defaultExtension, const wchar_t* fileName, DWORD flags,
                const wchar_t* filter, HWND parent, int foldersRefused, CUIConfig* config = nullptr);
  void SetOkButtonText(const std::wstring& text) { m_okText = text; }
  // IDOK when a choice was taken, else IDCANCEL.
  INT_PTR DoModal();
  void GetFileList(std::vector<std::wstring>& out) const { out = m_chosen; }
  std::wstring GetCurrentFolder() const { return m_currentFolder; }

  // The choice the name box makes in a folder: names in double quotes (or one bare name)
  // in the folder, each matched to the folder's first entry that it names exactly or
  // without its extension (letter case ignored); full paths as they stand. Each path
  // once, in typed order. noFolder is 1 when none of them is a folder.
  static std::vector<std::wstring> CollectSelection(const std::wstring& folder, const std::wstring& names,
                                                    int& noFolder);

 private:
  bool OnOk(const std::wstring& folder, const std::wstring& names);

  std::wstring m_currentFolder;
  std::wstring m_initialFolder;
  std::vector<std::wstring> m_chosen;
  int m_bNoFolder = 1;
  int m_bFoldersRefused;
  std::wstring m_filter;
  std::wstring m_okText = L"添加到云盘";
  HWND m_hParent;
  CUIConfig* m_pConfig;
};
