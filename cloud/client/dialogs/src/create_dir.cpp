// The new-folder dialog: modes, proposal, checks, creation and the red error line.
#include "dialogs/create_dir.h"

#include <cstdio>

#include "foundation/file_util.h"
#include "foundation/path_util.h"
#include "ui/button.h"
#include "ui/edit_ctrl.h"
#include "ui/label.h"

namespace {
constexpr const wchar_t* kBaseName = L"新建文件夹";
constexpr const wchar_t* kAskName = L"请输入文件夹名称：";
// Group roles that manage the group.
constexpr int kRoleOwner = 1;
constexpr int kRoleAdmin = 3;
// Names tried for a free one before giving up ("新建文件夹(1)" ... ).
constexpr int kMaxProposals = 10000;
}  // namespace

CDlgCreateDir::CDlgCreateDir(HWND parent, ICreateDirServices* services)
    : CComSkinDialog(kTemplateId, parent), m_pServices(services) {}

std::wstring CDlgCreateDir::JoinGroupPath(const std::wstring& folder, const std::wstring& name) {
  if (folder == L"/") return L"/" + name;
  std::wstring base = folder;
  if (!base.empty() && base.back() == L'/') base.pop_back();
  return base + L"/" + name;
}

std::wstring CDlgCreateDir::LocalPathOf(const std::wstring& name) const {
  return static_cast<LPCWSTR>(JoinPath(CString(m_sParentPath.c_str()), CString(name.c_str())));
}

BOOL CDlgCreateDir::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  SetWindowPos(m_hWnd, nullptr, 0, 0, 450, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  const bool noGroup = m_nMode == kGroup && (m_sGroupId.empty() || m_sGroupFolder.empty());
  if (m_nMode < kGroup || m_nMode > kSafeBox || noGroup || m_pServices == nullptr) {
    EndDialog(IDCANCEL);
    return TRUE;
  }
  if (m_nMode == kGroup) {
    const int role = m_pServices->GetGroupRole(m_sGroupId);
    if (role == kRoleOwner || role == kRoleAdmin) {
      m_sPrompt = kAskName;
      m_sPromptIcon.clear();
    }
  } else {
    m_sPrompt = kAskName;
    m_sPromptIcon.clear();
  }
  StandardStart(450, 200, true);
  SetDefaultButtons(kOk, kCancel);
  ProposeName();
  return TRUE;
}

void CDlgCreateDir::CreateFrameControls() {
  CComSkinDialog::CreateFrameControls();
  const RECT c = GetContentRect();
  const int w = c.right - c.left;
  if (CUILabel* prompt = AddLabel(kPrompt, c.left + 20, c.top + 55, c.left + 20 + w - 40, c.top + 79)) {
    prompt->SetTextStyle(DT_SINGLELINE | DT_VCENTER);
    if (!m_sPromptIcon.empty()) {
      prompt->SetIconRect(0, 0, 24, 24);
      prompt->SetTextRect(24, 0, w - 40, 24);
    }
  }
  if (auto* edit = dynamic_cast<CUIEdit*>(AddEdit(kName, c.left + 23, c.top + 85, c.left + 23 + w - 46, c.top + 109))) {
    edit->SetEditMargin(4, 4);
    edit->SetAttribute(L"invalidchars", kInvalidChars);
  }
  if (CUILabel* error = AddLabel(kError, c.left + 23, c.top + 112, c.left + 23 + w - 46, c.top + 132))
    error->SetTextStyle(DT_SINGLELINE | DT_VCENTER);
  AddButton(kOk, c.right - 183, c.bottom - 45, c.right - 108, c.bottom - 22);
  AddButton(kCancel, c.right - 98, c.bottom - 45, c.right - 23, c.bottom - 22);
}

void CDlgCreateDir::InitFrameSkin() {
  CComSkinDialog::InitFrameSkin();
  TUIImageInfo image;
  if (auto* edit = dynamic_cast<CUIEdit*>(GetControl(kName)); edit != nullptr && LoadImage(L"edit_common.png", image, 4))
    edit->SetBkImage(image.pImage, 4, 3, 3, 3, 3);
  if (auto* prompt = dynamic_cast<CUILabel*>(GetControl(kPrompt));
      prompt != nullptr && !m_sPromptIcon.empty() && LoadImage(m_sPromptIcon.c_str(), image))
    prompt->SetImage(image.pImage);
  DressButton(kOk, true);
  DressButton(kCancel, false);
}

void CDlgCreateDir::InitControlTexts() {
  SetControlText(kFrameTitle, L"新建文件夹");
  SetControlText(kPrompt, m_sPrompt.c_str());
  SetControlText(kOk, m_sOk.c_str());
  SetControlText(kCancel, m_sCancel.c_str());
}

bool CDlgCreateDir::Exists(const std::wstring& name) {
  switch (m_nMode) {
    case kGroup:
      return m_pServices->GroupEntryExists(m_sGroupId, JoinGroupPath(m_sGroupFolder, name));
    case kCloud: {
      const std::wstring path = LocalPathOf(name);
      return m_pServices->MakeUniqueName(path) != path;
    }
    case kSafeBox: {
      std::wstring remote;
      return m_pServices->SafeBoxRemotePath(LocalPathOf(name), remote) && m_pServices->SafeBoxEntryExists(remote);
    }
    default:
      return false;
  }
}

void CDlgCreateDir::ProposeName() {
  std::wstring proposal = kBaseName;
  if (m_nMode == kCloud) {
    const std::wstring path = m_pServices->MakeUniqueName(LocalPathOf(kBaseName));
    const size_t cut = path.find_last_of(L"\\/");
    proposal = cut == std::wstring::npos ? path : path.substr(cut + 1);
  } else {
    for (int i = 1; i < kMaxProposals && Exists(proposal); ++i) {
      wchar_t name[64];
      std::swprintf(name, 64, L"%ls(%d)", kBaseName, i);
      proposal = name;
    }
  }
  SetControlText(kName, proposal.c_str());
  SetInitialFocus(kName);
}

void CDlgCreateDir::ShowError(const wchar_t* message) {
  const std::wstring text = std::wstring(L"<c #FF0000>") + message + L"</c>";
  SetControlText(kError, text.c_str());
}

void CDlgCreateDir::OnOkClicked() {
  CUIControl* edit = GetControl(kName);
  m_sName = edit != nullptr ? edit->GetText().GetData() : L"";
  bool made = false;
  if (m_sName.empty()) {
    ShowError(L"请输入文件夹名称。");
  } else if (m_sName[0] == L'.') {
    ShowError(L"不能创建.开头的文件夹。");
  } else if (m_sName.find_first_of(kInvalidChars) != std::wstring::npos) {
    // A name set without typing (pasted past the edit's filter) would leave the parent.
    ShowError(L"文件夹名称不能包含下列字符：/ \\ ? : < > * \" |");
  } else if (Exists(m_sName)) {
    ShowError(L"同名文件（夹）已经存在。");
  } else if (m_nMode == kGroup) {
    made = m_pServices->CreateGroupDir(m_sGroupId, JoinGroupPath(m_sGroupFolder, m_sName)) == 1;
    // A request that could not go out (signed out, the safe box locked) is said; else OK
    // would seem to do nothing.
    if (!made) ShowError(L"新建文件夹失败，请稍后重试。");
  } else if (m_nMode == kCloud) {
    made = CreateDirectoryPath(CString(LocalPathOf(m_sName).c_str()));
    if (!made) ShowError(L"新建文件夹失败，当前路径太长。");
  } else if (m_nMode == kSafeBox) {
    std::wstring remote;
    made = m_pServices->SafeBoxRemotePath(LocalPathOf(m_sName), remote) && m_pServices->CreateSafeBoxDir(remote) != 0;
    if (!made) ShowError(L"新建文件夹失败，请稍后重试。");
  }
  if (made) {
    EndDialog(IDOK);
  } else if (edit != nullptr) {
    edit->SetFocus();
  }
}

void CDlgCreateDir::Notify(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const int id = static_cast<int>(msg.pSender->GetID());
  // Enter and Esc typed in the name box close the box's editor with them (the key never
  // reaches the dialog): they stand for OK and Cancel, as they do when the dialog itself has
  // the key. A focus lost closes the editor and does nothing more.
  if (msg.Type == NotifyEditClosed && id == kName) {
    if (msg.wParam == 1) OnOkClicked();
    else if (msg.lParam == 1) EndDialog(IDCANCEL);
    return;
  }
  if (msg.Type != NotifyClick) return;
  if (id == kFrameClose || id == kCancel) EndDialog(IDCANCEL);
  if (id == kOk) OnOkClicked();
}
