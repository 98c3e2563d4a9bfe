// The two modal waiting dialogs of skydesk.
//
// CDlgWaintingEx (the class name is spelled so): runs a given function on a worker thread
// and ends with IDOK when the function has returned (the cache clean-up shows it with
// "正在清除缓存，请稍等..."). Skin "public\skin_waiting.xml": label "LabelWaitingTips" gets the
// tip, animation "AnimationLoading" plays. The worker posts WM_WAITING_STEP 1 when it starts
// and 2 when the function has returned; nothing else may end the dialog while the function
// runs (Esc and close are refused, so the function's caller never returns before it), and
// the thread is joined before the dialog ends.
//
// CDlgWaiting: shown while the group manager or the safe-box manager lists what lies
// inside the folders of a download. Label 1002 shows "需要下载文件 %d 个" as counts arrive
// (WM_FOLDER_EXPAND_PROGRESS, wParam > 0), WM_FOLDER_EXPAND_DONE ends it with IDOK; the
// cancel button, the frame's close button and WM_CLOSE end it with IDCANCEL, after which the
// caller cancels the listing in that manager.
//
// InstallFolderListingWaits gives the copy helper's group and safe-box downloads this wait:
// a download that lists folders first shows CDlgWaiting until the manager's list is
// complete (the download goes on) or the user cancels it (the manager's queue is reset).
#pragma once
#include <atomic>
#include <string>
#include <thread>

#include "dialogs/com_skin_dialog.h"
#include "ui/xml_dialog.h"

namespace skydesk {
class CCloudCmdGroup;
class CCloudSafeBoxMgr;
}  // namespace skydesk

namespace desk {

constexpr UINT WM_WAITING_STEP = WM_USER + 1001;
// The managers' notices of a folder listing for a download (their own numbers).
constexpr UINT WM_FOLDER_EXPAND_PROGRESS = WM_USER + 290;  // 1314; wParam files found so far
constexpr UINT WM_FOLDER_EXPAND_DONE = WM_USER + 292;      // 1316

class CDlgWaintingEx : public CUIXmlSkinDialog {
 public:
  using Worker = int (*)(CDlgWaintingEx* dialog, void* user);
  static constexpr UINT kTemplateId = 241;
  static constexpr const wchar_t* kSkinFile = L"public\\skin_waiting.xml";
  static constexpr const wchar_t* kCacheCleanTip = L"正在清除缓存，请稍等...";

  CDlgWaintingEx(const std::wstring& tip, HWND owner, Worker worker, void* user);
  ~CDlgWaintingEx() override;

  // IDOK once the worker has finished; IDCANCEL when the skin could not be loaded (the
  // function has not run then).
  INT_PTR DoModal() { return CUIXmlSkinDialog::DoModal(m_hOwner); }
  // The function's result (0 without a function or before it returned).
  int WorkerResult() const { return m_nResult.load(); }
  bool IsRunning() const { return m_bRunning; }

  bool OnInitDialog() override;
  void OnCancel() override;
  void OnOK() override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void Finish();

  std::wstring m_sTip;
  HWND m_hOwner;
  Worker m_pWorker;
  void* m_pUser;
  std::thread m_thread;
  std::atomic<int> m_nResult{0};
  bool m_bRunning = false;  // from the start until WM_WAITING_STEP 2 (user-interface thread only)
};

class CDlgWaiting : public CComSkinDialog {
 public:
  enum : int { kAnimation = 1000, kText = 1001, kCount = 1002, kCancel = 1003 };
  static constexpr UINT kTemplateId = 156;

  // The managers the dialog registers with (the process-wide ones when null).
  CDlgWaiting(skydesk::CCloudCmdGroup* groups = nullptr, skydesk::CCloudSafeBoxMgr* safeBox = nullptr);

  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void OnDestroy() override;

 private:
  skydesk::CCloudCmdGroup* m_pGroups;
  skydesk::CCloudSafeBoxMgr* m_pSafeBox;
};

// The modal wait over the managers (the process-wide ones when null): 1 when the list is
// complete, 0 when it was cancelled.
int WaitForFolderListing(skydesk::CCloudCmdGroup* groups = nullptr, skydesk::CCloudSafeBoxMgr* safeBox = nullptr);
// The process-wide copy helper's shared-space downloads, each waiting with
// WaitForFolderListing over the process-wide managers.
void InstallFolderListingWaits();

}  // namespace desk
