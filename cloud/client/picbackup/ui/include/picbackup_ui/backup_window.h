// CDlgPictureBackup: the picture backup page of the main window ("picture_bakcup\skin_main.xml").
// It draws nothing of its own: it lays out its four child views in the groups of its skin,
//
//   grpOperate   CViewPictureBackupOperate     (the band at the top; the whole window on its finish page)
//   grpLeftPane  CViewPictureBackupLeftPane    (the folder tree; hidden while it has no folder)
//   lineSplitter                               (between the tree and the list; PicBackupLeftWidth)
//   grpFileList  CViewPictureBackupFileList    (the picture grid)
//   grpToolbar   CViewPictureBackupToolbar     (the strip at the bottom)
//
// moves the splitter, routes keys, the wheel and menu commands to the right child and relays
// the private messages the children post to it. It starts the manager when it is created and
// stops the manager's thread when it is destroyed.
//
// Messages it relays (all answered 0):
//   2149 selection changed    -> the band's selected count, the toolbar's counts by kind
//   2152 row activated        -> the viewer         2163 right click -> the picture menu
//   2165 menu command         -> the list's command 2170 rows on screen -> thumbnails
//   2175 list count           -> posted on to the toolbar
//   4125 wParam 3             -> the unchecked pictures to the manager (left out of the backup)
//   4126 page change          -> the finish page takes the window; leaving it gives the band its height
//   4128 folder filter        -> the list filtered by the folder (wcsdup'ed key, freed here) and kind
//   4129, 2038                -> PlaceSplitter      4130 -> the toolbar's selection commands
//   4131 toolbar command      -> 3 the ignored pictures (or a hint when none), 1/2 select all/none
//
// The main window makes it with one call, Create(parent, rc), over the session's manager;
// it forwards its WM_UPDATE_TOP_BUTTONS (2038) to it, hands it the keyboard and the wheel
// first through PreTranslateMessage, and calls ReleaseThumbnails when it frees memory.
// User-interface thread only.
#pragma once
#include <functional>
#include <memory>

#include "albums/main_wnd.h"
#include "picbackup/picture_backup_manager.h"
#include "picbackup_ui/backup_file_list_view.h"
#include "picbackup_ui/backup_toolbar.h"
#include "picbackup_ui/folder_tree_pane.h"
#include "picbackup_ui/operate_pane.h"
#include "ui/xml_dialog.h"

class CUIConfig;

namespace picbackup_ui {

inline constexpr const wchar_t* kPictureBackupSkin = L"picture_bakcup\\skin_main.xml";
inline constexpr UINT kMsgUpdateTopButtons = WM_USER + 1014;  // 2038, forwarded by the main window
inline constexpr UINT_PTR kTimerRefitList = 1001;
inline constexpr int kLeftWidthDefault = 169;
inline constexpr int kLeftWidthMin = 138;
inline constexpr int kLeftWidthMax = 710;

// The folder tree column's width the user left: 169 when unset or outside 138..710.
int ReadPicBackupLeftWidth(CUIConfig& config);
// Stores a width inside 138..710; false (nothing stored) for any other.
bool StorePicBackupLeftWidth(CUIConfig& config, int width);

class CDlgPictureBackup : public CPictureBackupChildDialog, public skydesk::IMainWnd, public picbackup::CPictureBackupNotify {
 public:
  // The answer to toolbar command 3 when nothing is ignored: the picture backup message box
  // (information icon) with the heading, the text and the caption. Tests answer it themselves.
  using Inform = std::function<void(HWND owner, const CString& heading, const CString& text, const CString& caption)>;
  // Shows the ignored-pictures window modally.
  using ShowHidden = std::function<void(HWND owner)>;

  // config: the per-user part of the UI configuration (PicBackupLeftWidth); null keeps the
  // default width and stores nothing.
  CDlgPictureBackup(picbackup::CPictureBackupManager& manager, IPictureBackupPaneHost& app, CUIConfig* config);
  ~CDlgPictureBackup() override;

  // Creates the page as a child of the main window over rc; null when the skin cannot load.
  HWND Create(HWND parent, const RECT& rc);
  void ReleaseThumbnails();
  // Keys and the wheel before they are dispatched; TRUE when taken.
  BOOL PreTranslateMessage(MSG* msg);

  void SetInform(Inform inform) { m_inform = std::move(inform); }
  void SetShowHidden(ShowHidden show) { m_showHidden = std::move(show); }

  bool OnInitDialog() override;
  bool ReloadSkin() override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Notify(TNotifyUI& msg) override;

  // IMainWnd: the list group and the groups of the pane kinds 1, 2, 4, 5.
  CUIControl* GetViewGroup() override;
  CUIControl* GetGroup(int kind) override;
  CUIMenuButton* GetMenuButton(bool rightClick) override;
  void OnGroupModeChanged(int) override {}

  void PlaceSplitter();
  void OnSplitterMoved();
  void OnFileListResized(int width);
  // WM_PICBACKUP_LAYOUT: the operation pane left page `previous` for page `next`.
  void LayoutPanes(int previous, int next);
  void OnSelectionChanged();
  void OnToolbarCommand(int command);

  CViewPictureBackupOperate& Operate() { return m_operate; }
  CViewPictureBackupLeftPane& LeftPane() { return m_leftPane; }
  CViewPictureBackupFileList& FileList() { return *m_fileList; }
  CViewPictureBackupToolbar& Toolbar() { return m_toolbar; }
  int SavedOperateHeight() const { return m_savedOperateHeight; }

 private:
  void CreateViews();
  CUIControl* Group(const wchar_t* name) { return FindControl(name); }
  // Shows or hides a group and the child window in it.
  void ShowGroup(const wchar_t* name, HWND child, bool show);
  void Place(CUIControl* control, const RECT& rc, UINT stretch);
  static bool HasWindow(HWND hwnd) { return hwnd != nullptr && IsWindow(hwnd); }
  HWND ListWindow() const;

  picbackup::CPictureBackupManager& m_manager;
  CUIConfig* m_config;
  CViewPictureBackupOperate m_operate;
  CViewPictureBackupLeftPane m_leftPane;
  std::shared_ptr<CViewPictureBackupFileList> m_fileList;
  CViewPictureBackupToolbar m_toolbar;
  Inform m_inform;
  ShowHidden m_showHidden;
  bool m_listening = false;
  int m_lastListWidth = 0;
  int m_savedOperateHeight = 0;
};

}  // namespace picbackup_ui
