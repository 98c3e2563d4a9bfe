// The move and copy dialog: working state, the result messages and the end state.
#include "safebox/dump_file_operate.h"

#include <cstdio>

#include "groups/group_manager.h"
#include "ui/button.h"
#include "ui/label.h"

namespace skydesk {

namespace {
constexpr const wchar_t* kPatienceTip = L"\r\n温馨提示：如果文件较多，请耐心等待刷新";

std::wstring Format(const wchar_t* pattern, const std::wstring& a, int n, const std::wstring& b) {
  wchar_t text[1024];
  std::swprintf(text, 1024, pattern, a.c_str(), n, b.c_str());
  return text;
}
}  // namespace

CDumpFileOperate::CDumpFileOperate(HWND parent, CCloudSafeBoxMgr& safeBox, ISafeBoxViewHost* host,
                                   CCloudCmdGroup* groups)
    : CComSkinDialog(kTemplateId, parent),
      m_safeBox(safeBox),
      m_pHost(host != nullptr ? host : &DefaultSafeBoxViewHost()),
      m_pGroups(groups) {}

std::wstring CDumpFileOperate::WorkingText(int type) {
  switch (type) {
    case kToPan: return L"正在收藏到我的云盘...";
    case kToGroup: return L"正在导入到群...";
    case kIntoSafeBox: return L"正在移动到文件保险箱...";
    case kOutOfSafeBox: return L"正在移动到我的云盘...";
    default: return L"";
  }
}

std::wstring CDumpFileOperate::TransportErrorText(int code) {
  switch (code) {
    case SAFEBOX_ERR_TOO_MANY: return L"转入转出文件（夹）超过8000限制，请分批操作！";
    case SAFEBOX_ERR_KEY_INVALID: return L"您的保险箱认证信息已过期，\r\n请重新登录后，再尝试转入转出！";
    case SAFEBOX_ERR_PATH_TOO_LONG: return L"您转入转出的文件中路径过长，\r\n请修改后再尝试转入转出！";
    default: return L"转入转出失败！";
  }
}

BOOL CDumpFileOperate::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  if (m_pGroups != nullptr) m_pGroups->AddNotifyWindow(m_hWnd);
  m_safeBox.AddNotifyWindow(m_hWnd);
  m_strStatus = WorkingText(m_nOperateType);
  StandardStart(400, 180, true);
  if (auto* icon = dynamic_cast<CUILabel*>(GetControl(kIcon)); icon != nullptr && !icon->IsAnimating())
    icon->StartAnimation(100);
  return TRUE;
}

void CDumpFileOperate::CreateFrameControls() {
  CComSkinDialog::CreateFrameControls();
  const RECT c = GetContentRect();
  AddLabel(kIcon, c.left + 30, c.top + 55, c.left + 82, c.top + 107);
  if (CUILabel* status = AddLabel(kStatus, c.left + 88, c.top + 55, c.right - 20, c.top + 105))
    status->SetTextStyle(DT_VCENTER | DT_END_ELLIPSIS | DT_WORDBREAK);
  if (m_nOperateType == kToPan || m_nOperateType == kOutOfSafeBox) {
    AddButton(kView, c.right - 190, c.bottom - 36, c.right - 110, c.bottom - 12);
    SetControlEnabled(kView, false);
  }
  AddButton(kClose, c.right - 100, c.bottom - 36, c.right - 20, c.bottom - 12);
}

void CDumpFileOperate::InitFrameSkin() {
  CComSkinDialog::InitFrameSkin();
  SetLabelFont(kStatus, L"gray");
  TUIImageInfo image;
  for (int id : {kView, kClose}) {
    auto* button = dynamic_cast<CUIButton*>(GetControl(id));
    if (button == nullptr) continue;
    if (LoadImage(L"btn_common_button1.png", image, 4)) button->SetImage(image);
    SetButtonTextStyles(id, L"setting_btn_cancel_n", L"setting_btn_cancel_f", L"setting_btn_cancel_p",
                        L"setting_btn_cancel_d");
  }
  if (auto* icon = dynamic_cast<CUILabel*>(GetControl(kIcon)); icon != nullptr && LoadImage(L"status_icon_syncing.png", image)) {
    icon->SetImage(image.pImage);
    icon->SetFrameCount(6);
  }
}

void CDumpFileOperate::InitControlTexts() {
  switch (m_nOperateType) {
    case kToPan: SetControlText(kFrameTitle, L"收藏文件 - Vexa云盘"); break;
    case kToGroup: SetControlText(kFrameTitle, L"导入文件到群 - Vexa云盘"); break;
    case kIntoSafeBox:
    case kOutOfSafeBox: SetControlText(kFrameTitle, L"移动文件 - 文件保险箱"); break;
    default: break;
  }
  SetControlText(kStatus, m_strStatus.c_str());
  SetControlText(kView, L"查看");
  SetControlText(kClose, L"取消");
}

void CDumpFileOperate::Notify(TNotifyUI& msg) {
  if (msg.Type != NotifyClick || msg.pSender == nullptr) return;
  switch (static_cast<int>(msg.pSender->GetID())) {
    case kView:
      if (m_nOperateType == kToPan) OnCancel();
      else EndDialog(IDOK);
      m_pHost->OpenCloudFolder(m_strTargetFolder);
      break;
    case kClose:
    case kFrameClose:
      OnCancel();
      break;
    case kFrameMinimize:
      ShowWindow(m_hWnd, SW_MINIMIZE);
      break;
    default:
      break;
  }
}

void CDumpFileOperate::OnCancel() {
  EndDialog(IDCANCEL);
  if ((m_nOperateType == kToPan || m_nOperateType == kToGroup) && m_pNotifyWnd != nullptr && IsWindow(m_pNotifyWnd))
    PostMessageW(m_pNotifyWnd, WM_DUMP_DIALOG_CLOSED, 0, 0);
}

void CDumpFileOperate::OnDestroy() {
  KillDialogTimer(kEndTimer);
  if (m_pGroups != nullptr) {
    m_pGroups->RemoveNotifyWindow(m_hWnd);
    if (m_nOperateType == kToPan) m_pGroups->ClearCopyQueue();
  }
  LeaveSafeBoxNotices(m_safeBox, m_hWnd);
  CComSkinDialog::OnDestroy();
}

void CDumpFileOperate::OnTransportResult(WPARAM code) {
  if (code != 0) {
    m_bFailed = 1;
    m_bResultSet = 1;
    m_strStatus = TransportErrorText(static_cast<int>(code));
  } else {
    m_bResultSet = 0;
  }
  SetDialogTimer(kEndTimer, 1000);
}

void CDumpFileOperate::OnGroupDumpDone(const GroupDumpResult* result) {
  if (result == nullptr) return;
  if (result->copied == 0 && result->failed == 0) {
    EndDialog(IDOK);
    return;
  }
  const std::wstring verb = m_nOperateType == kToPan ? L"收藏" : m_nOperateType == kToGroup ? L"导入" : L"移动";
  if (result->failed > 0) m_bFailed = 1;
  const std::wstring reason = m_pGroups != nullptr ? m_pGroups->GetErrorText(result->lastError) : std::wstring();
  if (result->failed == 0) m_strStatus = verb + L"成功。";
  else if (result->copied > 0) m_strStatus = Format(L"%ls成功 %d 项，其余失败。\r\n原因：%ls。", verb, result->copied, reason);
  else m_strStatus = Format(L"%ls失败 %d 项。\r\n原因：%ls。", verb, result->failed, reason);
  if (result->copied > 0 && result->failed == 0) {
    if (m_strStatus.find(L"\r\n") == std::wstring::npos) m_strStatus += L"\r\n";
    m_strStatus += kPatienceTip;
  }
  SetDialogTimer(kEndTimer, 1000);
  m_bResultSet = 1;
}

void CDumpFileOperate::OnTimer(UINT_PTR id) {
  if (id != kEndTimer) return;
  KillDialogTimer(kEndTimer);
  ShowEndState();
}

void CDumpFileOperate::ShowEndState() {
  if (m_bResultSet == 0) {
    m_strStatus = m_nOperateType == kToPan || m_nOperateType == kToGroup ? L"导入已完成" : L"移动已完成";
    if (m_nOperateType == kOutOfSafeBox) m_strStatus += kPatienceTip;
  }
  if (auto* icon = dynamic_cast<CUILabel*>(GetControl(kIcon))) {
    if (icon->IsAnimating()) {
      icon->StopAnimation();
      icon->ResetAnimation();
    }
    TUIImageInfo image;
    if (LoadImage(m_bFailed ? L"status_icon_warning.png" : L"status_icon_ok.png", image)) {
      icon->SetImage(image.pImage);
      icon->SetFrameCount(1);
    }
  }
  SetControlText(kStatus, m_strStatus.c_str());
  SetControlEnabled(kView, true);
  SetControlText(kClose, L"确定");
  m_bEnded = true;
}

int CDumpFileOperate::OnNameClash(int reason, const GroupDumpItem& item, const std::wstring& target, int folder) {
  (void)target;
  const HWND owner = m_hWnd != nullptr && IsWindow(m_hWnd) ? m_hWnd : GetParentWindow();
  const bool offerAll = m_items.size() > 1;
  // The item as the user's mirror holds it: its name and the folder it lies in (a folder's
  // path ends in '/', which is not its parent).
  std::wstring cloud = item.path;
  while (cloud.size() > 1 && cloud.back() == L'/') cloud.pop_back();
  std::wstring root = m_pHost->DiskRoot();
  while (!root.empty() && root.back() == L'/') root.pop_back();
  const std::wstring local = root.empty() || cloud.empty() || cloud[0] != L'/' ? cloud : root + cloud;
  const std::wstring name = LastComponent(local);
  const size_t slash = local.find_last_of(L'/');
  const std::wstring parent = slash == std::wstring::npos ? std::wstring() : slash == 0 ? L"/" : local.substr(0, slash);
  int all = 0;
  if (reason == 0) {
    if (m_nReason0Answer != -1) return m_nReason0Answer;
    const int choice =
        folder ? ShowCommonFileOperatePrompt(m_pPrompt, owner, L"发现同名文件夹，是否要进行合并？", L"合并", L"重命名", name,
                                             parent, offerAll, &all)
               : ShowCommonFileOperatePrompt(m_pPrompt, owner, L"发现同名文件，您要使用正在复制的文件替换它吗？", L"替换",
                                             L"跳过", name, parent, offerAll, &all);
    const int decision = choice == 0 ? 2 : choice == 1 ? (folder ? 3 : 1) : 4;
    if (all && choice != 2) m_nReason0Answer = decision;
    return decision;
  }
  if (reason == 1) {
    if (m_nReason1Answer != -1) return m_nReason1Answer;
    const int choice = ShowCommonFileOperatePrompt(
        m_pPrompt, owner, folder ? L"发现同名文件夹，您是否要重名吗？？" : L"发现同名文件，您是否要重名吗？", L"重命名", L"跳过",
        name, parent, offerAll, &all);
    const int decision = choice == 0 ? 3 : choice == 1 ? 1 : 4;
    if (all && choice != 2) m_nReason1Answer = decision;
    return decision;
  }
  return 4;
}

LRESULT CDumpFileOperate::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SAFEBOX_TRANSPORT_RESULT: {
      // A move out carries this window's copy of its target, a move in none; a number the
      // window was not handed ends nothing. A group copy's dialog hears the safe box's moves
      // too: they are not its own.
      const bool real = lParam == 0 || TakeSafeBoxResult<std::wstring>(lParam) != nullptr;
      if (real && IsSafeBoxMove()) OnTransportResult(wParam);
      return 0;
    }
    case WM_SAFEBOX_LOCKED:
      // A move between the box and the user's space leaves the screen with the box: the
      // service finishes it, and the box shows where the items went once it is opened again.
      // A move the service refused stays to tell why (its text names no item; an ended key,
      // which locks the box, is one such answer).
      if (IsSafeBoxMove() && m_bFailed == 0 && m_safeBox.IsLocked()) EndDialog(IDCANCEL);
      return 0;
    case WM_GROUP_DUMP_TO_PAN_DONE:
    case WM_GROUP_DUMP_TO_GROUP_DONE: {
      // The groups window lends its result for the send; a number it did not hand out ends
      // nothing. A safe-box move's dialog hears the group copies too: they are not its own.
      const auto result = TakeGroupDumpResult(lParam);
      if (!IsSafeBoxMove()) OnGroupDumpDone(result.get());
      return 0;
    }
    default:
      // The group manager's results share numbers below WM_USER + 312 and stay its sender's
      // (the upload listing's number is the safe box's alone).
      if (msg >= WM_SAFEBOX_TRANSFER_PROGRESS && msg <= WM_SAFEBOX_STOP_TIMER &&
          (m_pGroups == nullptr || msg >= WM_SAFEBOX_CMD_REPLY || msg == WM_SAFEBOX_UPLOAD_LISTED)) {
        FreeSafeBoxResult(msg, wParam, lParam);
        return 0;
      }
      break;
  }
  return CComSkinDialog::HandleMessage(msg, wParam, lParam);
}

}  // namespace skydesk
