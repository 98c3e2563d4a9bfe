// CFileOperatePromptEx: the prompt for the space questions of a file operation (kinds 14
// and 16: the cloud is too small, a file is above the single-file limit), where it offers
// the free upgrade and then waits for the account's new figures, and for the conflicts of
// copies and moves inside the cloud (kinds 6, 7, 8, 10, 11, 17, 18).
//
//   mode 2 (the question or offer) ── "立即升级" (IDOK) ──► mode 1 (waiting)
//   mode 1: "继续上传" registers for fresh figures and asks the engine for them; when they
//   come the request is measured again: strictly smaller than the free space (kind 14) or
//   the limit (kind 16) ends with IDOK, else "空间不足。" and the wait goes on.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "dialogs/com_skin_dialog.h"
#include "netdisk/file_operate.h"

constexpr UINT WM_FILEOP_SPACE_REFRESHED = WM_USER + 1000;

// What the caller asks.
struct FileOperatePromptInfo {
  int type = 0;  // 1 copy, 2 move
  int kind = 0;
  std::wstring source;  // empty when the request covers several items
  int isFolder = 0;
  std::wstring target;
  int reserved = 0;
  int single = 1;
  std::int64_t size = 0;  // negative: no size shown
  std::wstring message;   // the caller's own message; empty for the default
  int showFirstButton = 1;
  int allowApplyToAll = 1;
};

// Opens the account upgrade page (the application's link "space"); until the application
// sets it, the offer's upgrade button is disabled.
void SetUpgradePageOpener(std::function<void()> opener);

class CFileOperatePromptEx : public CComSkinDialog, private IFileOperateSpaceWatcher {
 public:
  enum : int {
    kFirst = 1001, kSecond = 1002, kApplyToAll = 1003, kIcon = 1004, kSize = 1005,
    kLine1 = 1006, kLine2 = 1007, kLine3 = 1008, kLine4 = 1009, kLine5 = 1010,
  };
  static constexpr int kWaitMode = 1;
  static constexpr int kAskMode = 2;

  explicit CFileOperatePromptEx(HWND parent = nullptr) : CComSkinDialog(109, parent) {}
  ~CFileOperatePromptEx() override;

  bool SetInfo(IFileOperateEngine* engine, int mode, const FileOperatePromptInfo& info);
  // 1 go on, 3 skip or cancel, 4 replace, 6 merge.
  int GetAnswer() const { return m_nAnswer; }
  int GetApplyToAll() const { return m_nApplyToAll; }

  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // Enter and Esc do nothing here.
  void OnOK() override {}
  void OnCancel() override {}

 private:
  // Any thread: fresh account figures have arrived.
  void OnSpaceFiguresUpdated() override;
  void OnFiguresRefreshed();
  void Unwatch();
  bool SpaceKind() const { return m_info.kind == kOpKindCloudTooSmall || m_info.kind == kOpKindFileTooLarge; }
  std::wstring ConflictMessage() const;

  IFileOperateEngine* m_pEngine = nullptr;
  int m_nMode = kAskMode;
  FileOperatePromptInfo m_info;
  int m_nAnswer = kAnswerSkip;
  int m_nApplyToAll = 0;
  bool m_bWatching = false;
};

// The space offer as the worker asks it: the offer (mode 2); accepted, the wait (mode 1).
// The worker's answer: 1 to go on, otherwise the prompt's.
int ShowSpaceOffer(HWND owner, IFileOperateEngine* engine, const FileOperatePromptInfo& info);
