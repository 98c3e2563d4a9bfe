// CViewPictureBackupHide: the window of the ignored pictures ("已忽略图片"). It lists the
// folders and single pictures the user told the picture backup to ignore, follows the
// manager while it is open (rows come when something more is ignored and go when something
// is restored), opens a row's folder or picture, and restores the chosen rows. A restore
// takes effect with the next scan: closing the window after one offers to scan.
//
// The picture backup window runs it modally: DoModal(owner), then destroys it. Rows carry
// a FileListItem (isFolder 1 for a folder, name its full path, extraText1 the manager's
// key of the item: a folder's stored path, a picture's key) that the window frees with
// the row; the list keys its rows by that key lower-cased.
//
// The list's two orders, folders before pictures and then the natural order of the
// column's text: the name column uses CFileListCtrlEx::CompareByName, the same order the
// net-disk and safe-box lists sort their names by (CompareTreeNodesFolderFirst), and the
// location column CompareLocationFolderFirst.
#pragma once
#include <functional>
#include <vector>

#include "lists/file_list.h"
#include "picbackup/picture_backup_manager.h"
#include "ui/xml_dialog.h"

namespace picbackup_ui {

// Folders first, then CompareNaturalA of the column-0 sort keys (false when a row, its
// record or its first cell is missing).
inline constexpr ListCompareFunc CompareTreeNodesFolderFirst = &CFileListCtrlEx::CompareByName;
// The same with the column-1 sort keys; both rows need two cells.
bool CompareLocationFolderFirst(const RowInfo* a, const RowInfo* b);

// The texts of a row's two columns: the name after the last separator, and the path up
// to it (the whole path when it has none).
CString NameOfPath(const CString& path);
CString LocationOfPath(const CString& path);

class CViewPictureBackupHide : public CUIXmlShadowDialog, public picbackup::CPictureBackupNotify {
 public:
  // The questions of the window: the picture backup message box with "确定" and "取消"
  // (1 for "确定"); a test answers them itself.
  using Ask = std::function<int(HWND owner, const CString& text, const CString& caption, SIZE size)>;
  static constexpr UINT kMsgFill = WM_USER + 3001;
  static constexpr UINT kMsgSelectionChanged = WM_USER + 1125;
  static constexpr UINT kMsgRowActivated = WM_USER + 1128;

  explicit CViewPictureBackupHide(picbackup::CPictureBackupManager& manager);
  ~CViewPictureBackupHide() override;

  void SetAsk(Ask ask) { m_ask = std::move(ask); }
  bool OnInitDialog() override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Notify(TNotifyUI& msg) override;
  LRESULT HitTest(POINT client) override;
  bool ReloadSkin() override;

  void OnPictureHideChanged(int code, int folders, const std::vector<std::wstring>& items) override;

  CFileListCtrlEx& List() { return m_list; }
  bool IsRestored() const { return m_restored; }
  // The steps of the window, as its messages and buttons run them.
  void Fill();
  void Restore();
  void OpenRow(int row);
  void UpdateRecoveryButton();

 private:
  void CreateList();
  RECT ListRect();
  void PlaceList();
  void BeginUpdate(size_t count);
  void EndUpdate();
  void AddRow(int kind, const std::wstring& key, const std::wstring& path);
  void DeleteRows();
  void RemoveRow(const std::wstring& key);
  void RemindToScan();
  int AskUser(const CString& text, SIZE size);

  picbackup::CPictureBackupManager& m_manager;
  CFileListCtrlEx m_list;
  bool m_restored = false;
  bool m_listening = false;
  bool m_endingAtOnce = false;  // the close button: no reminder
  Ask m_ask;
};

}  // namespace picbackup_ui
