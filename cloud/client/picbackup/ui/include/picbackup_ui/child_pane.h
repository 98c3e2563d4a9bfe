// CPictureBackupChildPane: what the child panes of the picture backup window share (the
// operation band, the toolbar, the folder tree): a skinned child dialog that listens to
// the manager while its window exists, fills the host's group of its kind, hands its keys
// on to the parent and lets its bottom-right corner resize the main window.
#pragma once
#include "albums/main_wnd.h"
#include "picbackup/picture_backup_manager.h"
#include "ui/xml_dialog.h"

namespace picbackup_ui {

inline constexpr UINT WM_PICBACKUP_BACKUP_EVENT = WM_USER + 3103;

// Places the window onto the host's group of that kind, else onto its parent's client area;
// nothing when the window does not exist.
void FitWindowToGroup(HWND hwnd, skydesk::IMainWnd* host, int groupKind);

// What the panes need of the application.
class IPictureBackupPaneHost {
 public:
  virtual ~IPictureBackupPaneHost() = default;
  virtual void RecordStatEvent(int id) = 0;
  // False while the client is locked or quitting.
  virtual bool CanAct() = 0;
  virtual void ActivateLoginWindow() = 0;
  virtual HWND MainWindow() = 0;
};

// A child dialog of the picture backup page (painted into its parent's surface, as child
// dialogs are); Enter and Esc end nothing (it is no dialog to end).
class CPictureBackupChildDialog : public CUIXmlSkinDialog {
 public:
  void OnOK() override {}
  void OnCancel() override {}
};

class CPictureBackupChildPane : public CPictureBackupChildDialog, public picbackup::CPictureBackupNotify {
 public:
  // The pane's group of the host (IMainWnd::GetGroup): 1 operation, 5 toolbar, ...
  CPictureBackupChildPane(picbackup::CPictureBackupManager& manager, IPictureBackupPaneHost& app, int groupKind);
  ~CPictureBackupChildPane() override;

  // Creates the child dialog over rc, keeps host and shows it without activation.
  bool Create(const RECT& rc, HWND parent, skydesk::IMainWnd* host);
  // Onto the host's group of the pane's kind, else the parent's client area.
  void FitToGroup();

  bool OnInitDialog() override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  // Whether the corner square answers HTBOTTOMRIGHT now.
  bool InCorner(POINT client) const;
  // Runs between the skin's load and the start of listening.
  virtual void OnPaneCreated() {}
  // Called after Create made the window, before it is shown.
  virtual void OnPaneShown() {}
  void SetLabel(const wchar_t* name, const CString& text);
  void ShowControl(const wchar_t* name, bool show);
  void EnableControl(const wchar_t* name, bool enable);

  picbackup::CPictureBackupManager& m_manager;
  IPictureBackupPaneHost& m_app;
  skydesk::IMainWnd* m_host = nullptr;

 private:
  int m_groupKind;
  bool m_listening = false;
};

}  // namespace picbackup_ui
