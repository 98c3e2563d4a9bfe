// CDlgGroupUploadProgress: the modal dialog "上传文件 - Vexa云盘" that prepares and starts the
// upload of local files and folders into a group folder (or, in safe-box mode, into the safe
// box), asks the manager's questions while it prepares, follows the batch and shows errors.
//
//   opened --200 ms--> start: the target splits (group id and folder, or a safe-box path),
//        the manager's UploadToGroup / UploadFiles asks the IPreUploadCallback questions
//        (modal prompts over the dialog) and queues the batch        result 1
//     |  a target that is not a group or safe-box cache path, or a refused upload: IDOK, result 0
//   every 500 ms: the batch percent, the time left, the bar (99 at most)
//   1304 item: "正在上传  name..."; a failed item shows its name and "错误原因：...。"
//   1305 batch done: "确定"; closes with IDOK unless an error is shown
//   1308 nothing to upload: "不支持上传空文件夹！", stays
//   cancel (button, close, Esc): the manager's CancelTransfers (0), IDCANCEL
//
// The dialog registers only with the manager of its mode. Both managers' transfer messages
// share numbers (WM_USER + 280, 281, 284) but not their payload's owner: a group record is
// the relaying groups window's, a safe-box record this window's own copy.
//
// Answers to the manager's questions: 0 upload the entry (merge, replace or go on), 1 skip
// it, 4 stop the upload. A prompt of a conflict that cannot be uploaded has no first choice;
// it answers skip or stop whatever key is pressed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/com_skin_dialog.h"
#include "dialogs/file_operate_prompt.h"
#include "groups/group_records.h"

namespace skydesk {

class CCloudCmdGroup;
class CCloudSafeBoxMgr;
class IGroupDialogHost;

class CDlgGroupUploadProgress : public CComSkinDialog, public IPreUploadCallback {
 public:
  enum : int {
    kFileLine = 2000,
    kStatusLine = 2001,
    kCancel = 2002,
    kPicture = 2003,
    kBar = 2004,
    kPercent = 2006,
    kErrorReason = 2008,
    kErrorFile = 2009,
  };
  static constexpr UINT kTemplateId = 233;
  static constexpr UINT_PTR kProgressTimer = 10;
  static constexpr UINT kProgressMs = 500;
  static constexpr UINT_PTR kStartTimer = 1000;
  static constexpr UINT kStartMs = 200;
  // The keep-awake key held while the dialog is open.
  static constexpr const wchar_t* kKeepAwakeKey = L"CDlgGroupUploadProgress";
  // The engine's display status after which the main window is told the sync state anew
  // (the upload has left the engine busy with the new items).
  static constexpr int kEngineSyncingStatus = 5;

  CDlgGroupUploadProgress(HWND parent, CCloudCmdGroup& groups, CCloudSafeBoxMgr& safeBox, IGroupDialogHost& host);

  // Copies the paths, sets the start time and sums their sizes (folders with what they hold).
  void SetFiles(const std::vector<std::wstring>& files);
  // The local cache path of the target folder: a group folder, or the safe box's.
  void SetTarget(const std::wstring& target) { m_target = target; }
  const std::wstring& Target() const { return m_target; }
  void SetSafeBoxMode(int value) { m_bSafeBox = value; }
  // 1 once the upload was handed to the manager (the modal result comes from DoModal).
  int GetResult() const { return m_nResult; }
  // The prompt of the questions (the common prompt unless a test sets another).
  void SetPrompt(IFileOperatePrompt* prompt) { m_pPrompt = prompt; }

  void SetProgress(int percent, int secondsLeft);
  void SetStatusText(const std::wstring& text);
  // One turn of timer 10: the manager's percent and the time left.
  void UpdateProgress();

  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnCancel() override;
  void OnOK() override {}

  // IPreUploadCallback, in slot order.
  // A group file of that name exists: `own` 1 asks to merge or replace, 0 tells that it
  // cannot be overwritten.
  int OnExistingFile(int own, const std::wstring& localPath, const std::wstring& cachePath) override;
  // A system file, or (safe box) an existing item of that name whose kind is `folder`.
  int OnSystemFile(int folder, const std::wstring& localPath, const std::wstring& remoteFolder) override;
  int OnMissingFile(const std::wstring& localPath) override;

  uint64_t TotalSize() const { return m_totalSize; }
  const std::wstring& StatusText() const { return m_status; }
  // "大约剩余 N 秒，" / "大约剩余 N 分钟，" / "" for the seconds left.
  static std::wstring TimeLeftText(int secondsLeft);
  // The seconds left of an upload at `percent` after `elapsedMs`; 0 at 0 percent.
  static int SecondsLeft(uint64_t elapsedMs, int percent);

 protected:
  void OnTimer(UINT_PTR id) override;
  void OnDestroy() override;

 private:
  void Start();
  // The safe box's listing of the target came (code 0) or failed: the upload starts or the
  // dialog says why nothing went.
  void OnSafeBoxTargetListed(int code, const std::wstring& folder);
  // Hands the files to the safe-box manager for `folder`, its questions asked on the way.
  void UploadToSafeBox(const std::wstring& folder);
  void OnItemProgress(const GroupTransferItem* item);
  void OnBatchDone();
  void OnNothingToUpload();
  // The safe box was locked (WM_SAFEBOX_LOCKED, acted on only while the manager is locked):
  // files handed to the manager go on in the engine and the window goes; an upload not yet
  // handed sends nothing and says so, naming no file.
  void OnSafeBoxLocked();
  // In safe-box mode: the box locked before the files were handed (also while a question was
  // open). Every question then answers "stop" and the upload is not handed, whatever the
  // user picks or the box does afterwards.
  bool LockedOut() const;
  // The end of an upload the lock stopped before it was handed: no file named, "确定".
  void ShowLockedOut();
  // Asks one question; `firstChoice` empty: the conflict cannot be uploaded, so a first
  // choice (Enter) skips. `remembered` keeps a ticked answer; `offerAll` the box.
  int Ask(const std::wstring& message, const std::wstring& firstChoice, const std::wstring& secondChoice,
          const std::wstring& localPath, bool offerAll, int& remembered);
  bool SplitTarget(std::wstring& gid, std::wstring& remote) const;

  int m_bSafeBox = 0;
  uint64_t m_totalSize = 0;
  std::vector<std::wstring> m_files;
  uint64_t m_startTime = 0;
  std::wstring m_target;
  std::wstring m_listingFolder;  // the safe-box folder whose service listing the start waits for
  int m_nResult = 0;
  int m_nClashAnswer = -1;
  int m_nFailureAnswer = -1;
  int m_nMissingAnswer = -1;
  std::wstring m_status;
  bool m_bComplete = false;    // the completion text stands
  bool m_bBatchDone = false;   // 1305 came: the button reads "确定" and only closes
  bool m_bRegistered = false;
  bool m_bLockedOut = false;   // the lock came before the files were handed: nothing goes
  int m_nAskingLockCount = -1; // the manager's lock count as the safe-box questions began
  CCloudCmdGroup& m_groups;
  CCloudSafeBoxMgr& m_safeBox;
  IGroupDialogHost& m_host;
  IFileOperatePrompt* m_pPrompt = nullptr;
  IFileOperatePrompt* m_pAsking = nullptr;  // the prompt of the question on screen, if any
};

}  // namespace skydesk
