// The new-folder dialog: proposes a free name, checks the typed one and creates the
// folder in a shared group (mode 1), in the cloud space through the client's local disk
// root (mode 2) or in the safe box (mode 3). Without a mode, or in mode 1 without a
// group, it ends at once with IDCANCEL. DoModal answers IDOK once the folder was made
// (or its creation request sent).
#pragma once
#include "dialogs/com_skin_dialog.h"

// What the dialog needs of the group and safe-box managers and of the engine binding.
class ICreateDirServices {
 public:
  // Mode 1: the user's role in the group (1 and 3 manage it), whether the group's cached
  // listing has the path, and the creation request (1 when sent).
  virtual int GetGroupRole(const std::wstring& groupId) = 0;
  virtual bool GroupEntryExists(const std::wstring& groupId, const std::wstring& groupPath) = 0;
  virtual int CreateGroupDir(const std::wstring& groupId, const std::wstring& groupPath) = 0;
  // Mode 2: a free local path for the one given ("%s (%d)" from 2 while the cloud knows it).
  virtual std::wstring MakeUniqueName(const std::wstring& localPath) = 0;
  // Mode 3: the safe-box path of a local path (false when it has none), whether the
  // cached listing has it, and the creation request (non-zero when sent).
  virtual bool SafeBoxRemotePath(const std::wstring& localPath, std::wstring& remotePath) = 0;
  virtual bool SafeBoxEntryExists(const std::wstring& remotePath) = 0;
  virtual int CreateSafeBoxDir(const std::wstring& remotePath) = 0;

 protected:
  ~ICreateDirServices() = default;
};

class CDlgCreateDir : public CComSkinDialog {
 public:
  enum : int { kPrompt = 1001, kName = 1002, kError = 1003, kOk = 1004, kCancel = 1005 };
  enum Mode : int { kNoMode = 0, kGroup = 1, kCloud = 2, kSafeBox = 3 };
  static constexpr UINT kTemplateId = 234;
  // Characters a folder name may not hold (the edit refuses them as they are typed).
  static constexpr const wchar_t* kInvalidChars = L"/\\?:<>*\"|";

  CDlgCreateDir(HWND parent, ICreateDirServices* services);

  void SetMode(int mode) { m_nMode = mode; }
  void SetParentPath(const std::wstring& path) { m_sParentPath = path; }
  void SetGroupTarget(const std::wstring& groupId, const std::wstring& groupFolder) {
    m_sGroupId = groupId;
    m_sGroupFolder = groupFolder;
  }
  const std::wstring& GetEnteredName() const { return m_sName; }
  // The group path of a name in a group folder ("/" + name at the root).
  static std::wstring JoinGroupPath(const std::wstring& folder, const std::wstring& name);

  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;

 private:
  void ProposeName();
  bool Exists(const std::wstring& name);
  void OnOkClicked();
  void ShowError(const wchar_t* message);
  std::wstring LocalPathOf(const std::wstring& name) const;

  std::wstring m_sPrompt = L"文件夹新建后为群中共有，您将无法进行重命名、移动操作。";
  std::wstring m_sOk = L"确定";
  std::wstring m_sCancel = L"取消";
  std::wstring m_sName;
  std::wstring m_sGroupId;
  std::wstring m_sGroupFolder;
  std::wstring m_sPromptIcon = L"PhoneInstaller\\MsgIcon\\msg_icon_warning.png";
  std::wstring m_sParentPath;
  int m_nMode = kNoMode;
  ICreateDirServices* m_pServices;
};
