// CDumpFileOperate: the small dialog that stands while the service moves or copies items
// between two spaces, then shows the outcome. The caller sends the command first, then runs
// the dialog (modally for the safe-box moves, types 3 and 4). The dialog sends nothing
// itself: it registers with the safe-box manager (and the group manager when it is given
// one) and waits for the result message.
//
//   operate type 1 group -> cloud space ("收藏"), 2 cloud space -> group ("导入"):
//       WM_GROUP_DUMP_TO_PAN_DONE / _TO_GROUP_DONE (the number of a GroupDumpResult lent for the send)
//   operate type 3 cloud space -> safe box, 4 safe box -> cloud space:
//       WM_SAFEBOX_TRANSPORT_RESULT (code; the number of its own path copy, taken here)
//
// Working state: animated icon, "正在..." and "取消"; one second after the result the end
// state: ok or warning icon, the outcome, "确定" and (types 1 and 4) "查看" enabled.
#pragma once
#include <string>
#include <vector>

#include "dialogs/com_skin_dialog.h"
#include "dialogs/file_operate_prompt.h"
#include "groups/group_records.h"
#include "safebox/safebox_view_common.h"

namespace skydesk {

class CCloudCmdGroup;

class CDumpFileOperate : public CComSkinDialog, public IPreImportCallback {
 public:
  enum : int { kIcon = 1004, kStatus = 1001, kView = 1002, kClose = 1003 };
  enum OperateType : int { kToPan = 1, kToGroup = 2, kIntoSafeBox = 3, kOutOfSafeBox = 4 };
  enum : UINT_PTR { kEndTimer = 1000 };
  static constexpr UINT kTemplateId = 233;

  CDumpFileOperate(HWND parent, CCloudSafeBoxMgr& safeBox, ISafeBoxViewHost* host = nullptr,
                   CCloudCmdGroup* groups = nullptr);

  void SetOperateType(int type) { m_nOperateType = type; }
  void SetTargetFolder(const std::wstring& folder) { m_strTargetFolder = folder; }
  void SetItems(const std::vector<std::wstring>& items) { m_items = items; }
  void SetGroupId(const std::wstring& id) { m_strGroupId = id; }
  void SetNotifyWindow(HWND window) { m_pNotifyWnd = window; }
  // The prompt of the name-clash questions of a group import (none: every clash cancels).
  void SetPrompt(IFileOperatePrompt* prompt) { m_pPrompt = prompt; }

  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;
  void OnCancel() override;
  void OnOK() override {}
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // IPreImportCallback: 1 skip, 2 replace or merge, 3 copy under a new name, 4 cancel all.
  int OnNameClash(int reason, const GroupDumpItem& item, const std::wstring& target, int folder) override;

  const std::wstring& StatusText() const { return m_strStatus; }
  bool IsFailed() const { return m_bFailed != 0; }
  bool IsEnded() const { return m_bEnded; }
  // A move between the safe box and the user's space (types 3 and 4), not a group copy.
  bool IsSafeBoxMove() const { return m_nOperateType == kIntoSafeBox || m_nOperateType == kOutOfSafeBox; }
  // The working text of an operate type.
  static std::wstring WorkingText(int type);
  // The end text of a safe-box move answered with an error code.
  static std::wstring TransportErrorText(int code);

 protected:
  void OnTimer(UINT_PTR id) override;
  void OnDestroy() override;

 private:
  void OnTransportResult(WPARAM code);
  void OnGroupDumpDone(const GroupDumpResult* result);
  void ShowEndState();

  int m_bFailed = 0;
  std::wstring m_strTargetFolder;
  int m_nOperateType = 0;
  std::wstring m_strStatus;
  int m_nReason0Answer = -1;
  int m_nReason1Answer = -1;
  std::vector<std::wstring> m_items;
  std::wstring m_strGroupId;
  int m_bResultSet = 0;
  HWND m_pNotifyWnd = nullptr;
  CCloudSafeBoxMgr& m_safeBox;
  ISafeBoxViewHost* m_pHost;
  CCloudCmdGroup* m_pGroups;
  IFileOperatePrompt* m_pPrompt = nullptr;
  bool m_bEnded = false;
};

}  // namespace skydesk
