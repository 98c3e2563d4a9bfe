// The sync-folder windows over CSyncSettingModel: the settings dialog (on and off, the chosen
// cloud folders and the local folder they are mirrored into, the transfer hours), one row
// of its folder list, the per-folder details (an entry under "Computer") and the one-time
// introduction shown before the first settings dialog.
//
// What the windows ask of the user or of other windows (message boxes, the cloud folder
// picker, the folder browser, the waiting box, the hours dialog, the details, opening a
// folder) goes through virtual members, so tests answer them in place of a person.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/posted_records.h"
#include "skydesk/sync_setting_model.h"
#include "ui/container.h"
#include "ui/xml_dialog.h"

class CUIConfig;
class CUIButton;
class CUILabel;

namespace desk {

class CSessionState;
class ZErozeimpl;
class CDlgSyncSetting;

// One row of the folder list: a chosen cloud folder with its open, settings and remove
// buttons, or (empty path) the row that only adds.
class CSyncListItem : public CUIContainer {
 public:
  static constexpr int kHeight = 36;
  CSyncListItem(const std::wstring& path, CDlgSyncSetting* owner, UINT_PTR value);
  LPCWSTR GetClass() const override { return L"SyncListItem"; }
  void SetPos(RECT rc) override;
  using CUIControl::SetPos;
  const std::wstring& Path() const { return path_; }
  // The last name component of the path.
  std::wstring Name() const;
  UINT_PTR Value() const { return value_; }
  // A click on one of the row's buttons ("Add", "Open", "Set", "Delete").
  void OnButton(const std::wstring& name);
  CUIButton* Button(const std::wstring& name) const;

 private:
  std::wstring path_;
  CDlgSyncSetting* owner_;
  UINT_PTR value_;
};

// The last name component of a cloud or local path ("/a/b/" gives "b").
std::wstring LastPathName(const std::wstring& path);

// The write test of a folder: a directory where a test file can be made (on a volume's
// mount point inside a test folder made first); nothing is left behind.
bool IsFolderWritable(const std::wstring& folder);

// Where the local sync folder goes when none is chosen: the older stand-alone client's
// folder ("syncpath" of section "user" in <appData>/VexaCloudWin/<qid>/config.ini) when it
// exists; else "云盘同步文件夹" on the fixed volume with the most free space that passes the
// write test, else on the root volume, else in the documents folder.
std::wstring DefaultLocalSyncFolder(const std::wstring& qid, const std::vector<win::VolumeEntry>& volumes);

class CDlgSyncSetting : public CUIXmlSkinDialog {
 public:
  static constexpr UINT kTemplateId = 243;
  static constexpr const wchar_t* kCaption = L"Vexa云盘";
  enum : UINT {
    WM_SYNC_APPLY = WM_USER + 518,    // 1542: wParam 1 switches off
    WM_SYNC_WAITING = WM_USER + 519,  // 1543: wParam 1 reports success afterwards
    WM_SYNC_ADD = WM_USER + 1021,     // 2045: choose a cloud folder (the "Add" row)
    // 2046: lParam the number of a SyncRemoval (HandRemoval); any other number removes nothing
    WM_SYNC_REMOVE = WM_USER + 1022,
  };
  // A row's removal, handed over by number (the dialog is found by its class from other
  // processes, which may post it any number).
  struct SyncRemoval {
    std::wstring path;
  };
  static LPARAM HandRemoval(std::wstring path) {
    return static_cast<LPARAM>(PostedRecords<SyncRemoval>::Hand(std::make_unique<SyncRemoval>(SyncRemoval{std::move(path)})));
  }

  CDlgSyncSetting(CPockleMgr& companion, CUIConfig& config, CSessionState& state);
  ~CDlgSyncSetting() override;

  void SetFolders(const std::vector<std::wstring>& folders, const std::wstring& localFolder) {
    model_.SetFolders(folders, localFolder);
  }
  void SetMode(int state) { model_.SetMode(state); }
  // The engine binding the cloud folder picker lists (none: the picker is not offered).
  void SetEngine(ZErozeimpl* engine) { engine_ = engine; }
  const CSyncSettingModel& Model() const { return model_; }
  int State() const { return model_.State(); }
  int AutoSync() const { return autoSync_; }
  // The rows of the folder list as shown (the "Add" row last).
  std::vector<CSyncListItem*> Rows();

  bool OnInitDialog() override;
  void Notify(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // What the controls do.
  void ChooseCloudFolder();
  void ChooseLocalFolder();
  // Apply: "BtnApply", or switching on; report asks for "同步文件夹的设置已生效。".
  void Apply(bool report);
  void Switch();
  void OpenSyncTime();
  void RemoveFolder(const std::wstring& folder);
  void OpenRowFolder(const std::wstring& name);
  void OpenRowDetails(const std::wstring& name);
  // Shows the controls of the current state and fills the list.
  void ShowState();

 protected:
  // The skinned message box with the caption "Vexa云盘".
  virtual int Ask(const std::wstring& text, UINT style);
  // The cloud picker: true with the chosen folder's cloud path.
  virtual bool PickCloudFolder(std::wstring& folder);
  // The folder browser rooted at "Computer": true with the chosen folder.
  virtual bool PickLocalFolder(std::wstring& folder);
  // The waiting box of message 1543.
  virtual void ShowWaiting(const std::wstring& text, int milliseconds);
  // The transfer-hours dialog in its sync mode.
  virtual void RunSyncTimer();
  // The per-folder details.
  virtual void RunDetails(const std::wstring& name, const std::wstring& localFolder);
  // Opens a local folder in the file manager (on a thread of its own).
  virtual void OpenFolder(const std::wstring& folder);
  // Whether a cloud folder is one of the automatic backup's.
  virtual bool IsAutoBackedUp(const std::wstring& folder);
  virtual std::vector<win::VolumeEntry> Volumes();
  virtual int CurrentHour();
  virtual std::wstring DefaultLocalFolder();

 private:
  void RefreshSyncTime();
  void ReportApplied();
  void FillList();
  void OnClosed();
  CSyncSettingModel::UserSettings Settings();

  CPockleMgr& companion_;
  CUIConfig& config_;
  CSessionState& state_;
  CSyncSettingModel model_;
  ZErozeimpl* engine_ = nullptr;
  int autoSync_ = 0;
  // The success report of an apply waits for the apply itself (1542 may run while the
  // waiting box of 1543 is up, or after it): -1 none asked, 0 asked, 1 asked and applied.
  int pendingReport_ = -1;
  bool waiting_ = false;
};

// The per-folder details: whether the folder's mirror has an entry under "Computer".
class CDlgDetailSetting : public CUIXmlSkinDialog {
 public:
  static constexpr UINT kTemplateId = 156;
  enum : int { kShowCheck = 1000, kOk = 1001, kCancel = 1002 };
  explicit CDlgDetailSetting(CPockleMgr& companion);
  void SetFolder(const std::wstring& name, const std::wstring& localFolder) {
    name_ = name;
    local_ = localFolder;
  }
  bool HadEntry() const { return hadEntry_; }
  bool OnInitDialog() override;
  void Notify(TNotifyUI& msg) override;
  void OnOK() override;
  bool IsChecked();
  void SetChecked(bool checked);

 private:
  CPockleMgr& companion_;
  std::wstring name_, local_;
  bool hadEntry_ = false;
};

// The introduction: IDOK for "我知道了"; the close button closes without it.
class CDlgSyncWizard : public CUIXmlSkinDialog {
 public:
  static constexpr UINT kTemplateId = 242;
  enum : int { kKnown = 1003, kTitle = 1004, kClose = 1005 };
  CDlgSyncWizard();
  bool OnInitDialog() override;
  void Notify(TNotifyUI& msg) override;
};

// The user asked for the sync folder (the extend-functions page's tile): without a stored
// choice the wizard (once per user, uiconfig "SyncWizard") and then the settings in state 1;
// with one the settings with the stored folders, on (2) or switched off (3). While the
// older stand-alone sync client runs, the feature gives way: auto-sync off and a message.
// Returns the state the settings opened in (0: none opened).
// The choice is first checked against the engine (ReviewSyncFolderSelection).
struct SyncFolderOpener {
  std::function<int()> runWizard;  // IDOK: go on to the settings
  std::function<void(int event)> recordStat;  // the wizard's showing counts as event 319
  std::function<void(CDlgSyncSetting&)> runSettings;
  std::function<void(const std::wstring&)> inform;
};
constexpr int kSyncWizardStatEvent = 319;
int OpenSyncFolderSettings(HWND owner, CPockleMgr& companion, CUIConfig& config, CSessionState& state, ZErozeimpl* engine,
                           const SyncFolderOpener& opener = {});

}  // namespace desk
