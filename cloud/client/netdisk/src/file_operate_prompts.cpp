// The file operations' prompts: texts and buttons by kind, the four dialogs and their
// wrappers.
#include "netdisk/file_operate_prompts.h"

#include "foundation/file_util.h"
#include "net_paths.h"
#include "ui/button.h"
#include "ui/label.h"
#include "win/text.h"
#include "win/user.h"
#include "win/volumes.h"

namespace {

using netdisk_paths::FileNameOf;
using netdisk_paths::ParentOf;
using netdisk_paths::TrimSlashes;

std::wstring LocationLine(const std::wstring& source) {
  return L"位置: " + CompactPath(ParentOf(source), kPromptPathChars);
}

bool IsLocalFolder(const std::wstring& path) { return IsDirectoryLong(CString(path.c_str())); }

}  // namespace

// The result is never longer than chars. It keeps the start of the path and the whole last
// component with dots between: "/home/user/docs/report.txt" cut to 20 keeps 6 leading characters
// and gives "/home/.../report.txt".
std::wstring CompactPath(const std::wstring& path, size_t chars) {
  if (path.size() <= chars) return path;
  const std::wstring dots = L"...";
  // With no room for more than the dots, a bare prefix is returned. This also keeps the unsigned
  // subtractions of dots.size() below from wrapping round.
  if (chars <= dots.size()) return path.substr(0, chars);
  std::wstring tail = path.substr(path.find_last_of(L'/') == std::wstring::npos ? 0 : path.find_last_of(L'/'));
  // A last component that is too long gives way to the end of the path: the same example cut to 12
  // gives "...eport.txt". A path without a slash ends here too, since its tail is the whole path.
  if (tail.size() + dots.size() >= chars) return dots + path.substr(path.size() - (chars - dots.size()));
  return path.substr(0, chars - dots.size() - tail.size()) + dots + tail;
}

// The engine may be null: the folder test then looks at the local disk alone, and the target
// counts as outside any group. Both questions are settled here, so the Describe functions work
// from the subject without touching the disk or the engine.
PromptSubject MakePromptSubject(IFileOperateEngine* engine, const std::wstring& source, const std::wstring& target,
                                int type, int kind, int itemCount) {
  PromptSubject subject;
  subject.source = source;
  subject.target = target;
  subject.type = type;
  subject.kind = kind;
  subject.itemCount = itemCount;
  // For an existing folder the question names the target folder; the folder in question
  // is the one of the source's name inside it.
  const std::wstring examined =
      kind == kOpKindFolderExists ? TrimSlashes(target) + L"/" + FileNameOf(source) : TrimSlashes(target);
  // The local test comes first, so the cloud is asked only about paths that are no local folder.
  // For an existing folder, source "/a/photos" and target "/b" examine "/b/photos".
  subject.targetIsFolder = IsLocalFolder(examined) || (engine != nullptr && engine->IsCloudFolder(examined));
  subject.targetInGroup = engine != nullptr && engine->IsGroupPath(target);
  return subject;
}

// The texts also decide what the dialog offers. primaryText is filled only for a merge; elsewhere
// it stays empty, which hides the primary button and leaves skipping as the one answer besides
// closing.
PromptDescription DescribeFailurePrompt(const PromptSubject& s) {
  PromptDescription d;
  d.name = FileNameOf(s.source);
  d.location = LocationLine(s.source);
  d.secondaryText = L"跳过";
  d.showApplyToAll = s.itemCount > 1;
  switch (s.kind) {
    case kOpKindPathTooLong:
      d.message = L"操作失败，文件路径过长";
      break;
    case kOpKindNameEmpty:
      d.message = L"操作失败, 文件名为空";
      break;
    case kOpKindFolderIntoItsParent:
      d.message = L"操作失败，源文件夹和目标文件是相同目录";
      break;
    case kOpKindFileIntoItsParent:
      d.message = L"操作失败，源文件和目录文件相同";
      break;
    case kOpKindTargetInsideSource:
      d.message = L"操作失败，目标文件是源文件的子目录";
      break;
    case kOpKindSourceMissing:
      d.message = L"操作失败，源文件不存在";
      break;
    case kOpKindNoAccess:
      d.message = s.targetInGroup ? L"操作失败，无法访问文件，可能无权操作该文件"
                                  : L"操作失败，该文件无权操作或者正在被占用，请稍候再试";
      break;
    case kOpKindFolderExists:
      // A folder can be merged with a folder but not with a file of that name, so the other branch
      // offers neither a primary button nor the checkbox. Its remaining button reads as a
      // confirmation for one item and as "ignore" for several, yet CDescribedPrompt::Notify
      // answers kAnswerSkip either way.
      if (s.targetIsFolder) {
        d.message = L"目标文件夹已经存在, 是否合并？";
        d.primaryText = L"合并";
        d.secondaryText = L"忽略";
      } else {
        d.message = L"指定的文件夹与云盘里的文件重名，请重新指定文件夹名称。";
        d.secondaryText = s.itemCount < 2 ? L"确定" : L"忽略";
        d.showApplyToAll = false;
      }
      break;
    default:
      d.message = L"添加文件失败";
      break;
  }
  return d;
}

PromptDescription DescribeExistPrompt(const PromptSubject& s) {
  PromptDescription d;
  d.name = FileNameOf(s.source);
  d.location = LocationLine(s.source);
  d.showApplyToAll = s.itemCount > 1;
  if (s.kind == kOpKindSystemFile) {
    d.message = L"您上传的文件中包含计算机系统文件。确定还要继续上传？";
    d.primaryText = L"确定";
    d.secondaryText = L"取消";
  } else if (s.targetIsFolder) {
    d.message = L"指定的文件与云盘里的文件夹重名，请重新指定文件名称。";
    d.secondaryText = s.itemCount < 2 ? L"确定" : L"忽略";
    d.showApplyToAll = false;
  } else {
    // Type 1 words the question as a copy, anything else as a move;
    // CFileOperatePromptExist::SetInfo lets only 1 and 2 through.
    d.message = s.type == 1 ? L"发现同名文件，您要使用正在复制的文件替换它吗？"
                            : L"发现同名文件，您要使用正在移动的文件替换它吗？";
    d.primaryText = L"替换";
    d.secondaryText = L"不替换";
  }
  return d;
}

// Mounts nest, so the longest one that holds diskRoot wins. With "/", "/data" and "/data/big"
// mounted, "/data/bigger/x" gives "/data": "/data/big" matches as text, but the next character is
// no slash. Without a match the message names "/".
std::wstring DiskFullMessage(const std::wstring& diskRoot) {
  // The volume is named by its mount point: the root of the path's file system.
  std::wstring volume = L"/";
  for (const win::VolumeEntry& entry : win::ListMountedVolumes()) {
    const std::wstring& mount = entry.mountPoint;
    const bool holds = diskRoot == mount || (diskRoot.size() > mount.size() && diskRoot.compare(0, mount.size(), mount) == 0 &&
                                             (mount.back() == L'/' || diskRoot[mount.size()] == L'/'));
    if (holds && mount.size() > volume.size()) volume = mount;
  }
  return L"您的 " + volume + L" 盘空间不足，存不下您选择的内容。";
}

// ---- the base ----

CFileOperatePromptBase::CFileOperatePromptBase(HWND parent, int width, int height)
    : CComSkinDialog(183, parent), m_nWidth(width), m_nHeight(height) {
  m_bShowMinimize = 0;
}

BOOL CFileOperatePromptBase::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  StandardStart(m_nWidth, m_nHeight, true);
  // RefreshFileOperatePromptSkins finds open prompts by window class and this exact title, so a
  // prompt titled otherwise would miss skin changes.
  SetWindowTextW(GetHWND(), kProductName);
  return TRUE;
}

LRESULT CFileOperatePromptBase::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_FILEOP_RESKIN) {
    InitFrameSkin();
    return 0;
  }
  return CComSkinDialog::HandleMessage(msg, wParam, lParam);
}

void CFileOperatePromptBase::InitFrameSkin() {
  CComSkinDialog::InitFrameSkin();
  SetControlText(kFrameTitle, kProductName);
}

// Ids of zero or below leave out the name or location row. Those rows sit at fixed offsets of 100
// and 120 whatever top is, so top plus messageHeight must not exceed 100 or the message runs into
// the name. The common prompt passes 60 and 30 and ends at 90.
void CFileOperatePromptBase::AddTextRows(int pictureId, int messageId, int nameId, int locationId, int top,
                                         int messageHeight) {
  const RECT c = GetContentRect();
  if (CUILabel* picture = AddLabel(pictureId, c.left + 20, c.top + top, c.left + 73, c.top + top + 70)) {
    TUIImageInfo image;
    if (LoadImage(L"file_pic.png", image)) picture->SetImage(image.pImage);
  }
  AddLabel(messageId, c.left + 89, c.top + top, c.right - 20, c.top + top + messageHeight);
  if (nameId > 0) AddLabel(nameId, c.left + 89, c.top + 100, c.right - 20, c.top + 120);
  if (locationId > 0) AddLabel(locationId, c.left + 89, c.top + 120, c.right - 20, c.top + 140);
}

void CFileOperatePromptBase::AddCheckBox(int id, bool visible) {
  const RECT c = GetContentRect();
  if (CUIButton* box = AddButton(id, c.left + 20, c.bottom - 36, c.left + 220, c.bottom - 13, kApplyToAllText)) {
    box->SetButtonType(UIBTN_CHECKBOX);
    box->SetChecked(false);
    box->SetVisible(visible);
  }
}

// The primary button spans 190 to 110 pixels from the right edge and the secondary 95 to 15, which
// leaves a gap of 15. Each keeps its place when the other is hidden.
void CFileOperatePromptBase::AddPromptButton(int id, bool primary, int height, const std::wstring& text) {
  const RECT c = GetContentRect();
  const int right = primary ? 190 : 95;
  if (CUIButton* button = AddButton(id, c.right - right, c.bottom - 36, c.right - right + 80, c.bottom - 36 + height,
                                    text.c_str())) {
    // Empty text means that the choice is not offered. CDescribedPrompt::OnOK relies on this
    // visibility.
    button->SetVisible(!text.empty());
    DressButton(id, primary);
  }
}

// Runs on a click on the box, so m_nApplyToAll holds the state read at the last click. A missing
// control, or one that is no button, counts as unchecked.
void CFileOperatePromptBase::ReadCheck(int id) {
  auto* box = dynamic_cast<CUIButton*>(GetControl(id));
  m_nApplyToAll = box != nullptr && box->IsChecked() ? 1 : 0;
}

// Even a skip or a stop ends the dialog with IDOK: that result says only that m_nAnswer holds an
// answer, which is why it is set first.
void CFileOperatePromptBase::Answer(int answer) {
  m_nAnswer = answer;
  EndDialog(IDOK);
}

// ---- failures, existing folders and files, system files ----

void CDescribedPrompt::CreateFrameControls() {
  CComSkinDialog::CreateFrameControls();
  const Layout& l = m_layout;
  // SetInfo must have filled m_desc before the dialog opens, since its texts fix here which
  // controls are visible.
  AddCheckBox(l.applyToAll, m_desc.showApplyToAll);
  AddPromptButton(l.primary, true, l.buttonHeight, m_desc.primaryText);
  AddPromptButton(l.secondary, false, l.buttonHeight, m_desc.secondaryText);
  AddTextRows(l.picture, l.message, l.name, l.location, l.textTop, l.messageHeight);
}

void CDescribedPrompt::InitControlTexts() {
  SetControlText(m_layout.message, m_desc.message.c_str());
  SetControlText(m_layout.name, m_desc.name.c_str());
  SetControlText(m_layout.location, m_desc.location.c_str());
  SetLabelFont(m_layout.name, L"bold");
  SetLabelFont(m_layout.location, L"gray");
}

// Confirming stands for the primary button only while that button is visible. On a prompt that
// offers just a skip, nothing happens and the dialog stays open.
void CDescribedPrompt::OnOK() {
  CUIControl* primary = GetControl(m_layout.primary);
  if (primary != nullptr && primary->IsVisible()) Answer(PrimaryAnswer());
}

void CDescribedPrompt::Notify(TNotifyUI& msg) {
  if (msg.Type != NotifyClick || msg.pSender == nullptr) return;
  const int id = static_cast<int>(msg.pSender->GetID());
  if (id == m_layout.secondary) {
    Answer(kAnswerSkip);
  } else if (id == m_layout.primary) {
    Answer(PrimaryAnswer());
  } else if (id == m_layout.applyToAll) {
    ReadCheck(m_layout.applyToAll);
  } else if (id == kFrameClose) {
    // Closing by the frame leaves no answer; RunPrompt turns the IDCANCEL into kAnswerStop.
    EndDialog(IDCANCEL);
  }
}

// On false m_desc is left alone, and ShowFileOperatePrompt answers kAnswerSkip without opening the
// dialog.
bool CFileOperatePrompt::SetInfo(const PromptSubject& subject) {
  if (subject.type != 1 && subject.type != 2) return false;
  m_desc = DescribeFailurePrompt(subject);
  return true;
}

bool CFileOperatePromptExist::SetInfo(const PromptSubject& subject) {
  if (subject.type != 1 && subject.type != 2) return false;
  if (subject.kind != kOpKindFileExists && subject.kind != kOpKindSystemFile) return false;
  PromptSubject trimmed = subject;
  // The name and location shown are cut from these paths, so they are trimmed first. The flags
  // that MakePromptSubject worked out travel unchanged in the copy.
  trimmed.source = TrimSlashes(subject.source);
  trimmed.target = TrimSlashes(subject.target);
  m_desc = DescribeExistPrompt(trimmed);
  m_nKind = subject.kind;
  return true;
}

// ---- a full local disk ----

bool CFileOperatePromptDiskFull::SetInfo(const PromptSubject& subject, const std::wstring& diskRoot) {
  if (subject.type != 1 && subject.type != 2) return false;
  m_sMessage = DiskFullMessage(diskRoot);
  return true;
}

void CFileOperatePromptDiskFull::CreateFrameControls() {
  CComSkinDialog::CreateFrameControls();
  const RECT c = GetContentRect();
  if (CUIButton* ok = AddButton(kOk, c.right - 100, c.bottom - 50, c.right - 20, c.bottom - 20, L"确定")) {
    (void)ok;
    DressButton(kOk, false);
  }
  if (CUILabel* picture = AddLabel(kPicture, c.left + 20, c.top + 50, c.left + 73, c.top + 100)) {
    TUIImageInfo image;
    if (LoadImage(L"file_pic.png", image)) picture->SetImage(image.pImage);
  }
  AddLabel(kMessage, c.left + 89, c.top + 50, c.right - 20, c.top + 70);
  AddLabel(kAdvice, c.left + 89, c.top + 80, c.right - 20, c.top + 100);
}

void CFileOperatePromptDiskFull::InitControlTexts() {
  SetControlText(kMessage, m_sMessage.c_str());
  SetControlText(kAdvice, L"请您清理出一些空间后，再添加您选择的内容。");
}

void CFileOperatePromptDiskFull::Notify(TNotifyUI& msg) {
  if (msg.Type != NotifyClick || msg.pSender == nullptr) return;
  const int id = static_cast<int>(msg.pSender->GetID());
  if (id == kOk || id == kFrameClose) Answer(kAnswerStop);
}

// ---- the common prompt ----

bool CCommonFileOperatePrompt::SetInfo(const FileOperatePromptTexts& texts) {
  m_texts = texts;
  return true;
}

void CCommonFileOperatePrompt::CreateFrameControls() {
  CComSkinDialog::CreateFrameControls();
  AddCheckBox(kApplyToAll, m_texts.showApplyToAll);
  if (!m_texts.firstChoice.empty()) AddPromptButton(kFirst, true, 26, m_texts.firstChoice);
  if (!m_texts.secondChoice.empty()) AddPromptButton(kSecond, false, 26, m_texts.secondChoice);
  AddTextRows(kPicture, kMessage, kName, kLocation, 60, 30);
}

void CCommonFileOperatePrompt::InitControlTexts() {
  SetControlText(kMessage, m_texts.message.c_str());
  SetControlText(kName, m_texts.item.c_str());
  SetControlText(kLocation, m_texts.detail.c_str());
  SetLabelFont(kName, L"bold");
  SetLabelFont(kLocation, L"gray");
}

// Answers here are 0 for the first choice, 1 for the second and 2 for closing. Confirming counts
// as the first choice, whether or not it has a button.
void CCommonFileOperatePrompt::OnOK() { Answer(0); }

void CCommonFileOperatePrompt::OnCancel() {
  m_nAnswer = 2;
  EndDialog(IDCANCEL);
}

void CCommonFileOperatePrompt::Notify(TNotifyUI& msg) {
  if (msg.Type != NotifyClick || msg.pSender == nullptr) return;
  switch (static_cast<int>(msg.pSender->GetID())) {
    case kFirst:
      Answer(0);
      break;
    case kSecond:
      Answer(1);
      break;
    case kApplyToAll:
      ReadCheck(kApplyToAll);
      break;
    case kFrameClose:
      OnCancel();
      break;
    default:
      break;
  }
}

int CommonFileOperatePromptRunner::Run(HWND parent, const FileOperatePromptTexts& texts, bool& checked) {
  CCommonFileOperatePrompt prompt(parent);
  prompt.SetInfo(texts);
  // A prompt can open while another is shown, so the outer one is put back after the modal loop.
  // m_pShown must not keep pointing at the local prompt, which is gone once Run returns.
  CCommonFileOperatePrompt* const outer = m_pShown;
  m_pShown = &prompt;
  const int result = prompt.DoModal(parent);
  m_pShown = outer;
  // checked is written only when an answer was given; after a close the caller's value stays as it
  // was.
  if (result != IDOK) return 2;
  checked = prompt.GetApplyToAll() != 0;
  return prompt.GetAnswer();
}

// Cancels the innermost prompt, whose Run then returns 2. The handle is tested because m_pShown is
// set before the window exists and stays set until after it has gone.
void CommonFileOperatePromptRunner::CloseShown() {
  if (m_pShown != nullptr && m_pShown->GetHWND() != nullptr && IsWindow(m_pShown->GetHWND())) m_pShown->OnCancel();
}

// ---- wrappers ----

namespace {

// Any end other than IDOK is a stop and leaves *applyToAll untouched, so callers must give it a
// value beforehand.
template <class Prompt>
int RunPrompt(Prompt& prompt, HWND owner, int* applyToAll) {
  if (prompt.DoModal(owner) != IDOK) return kAnswerStop;
  if (applyToAll != nullptr) *applyToAll = prompt.GetApplyToAll();
  return prompt.GetAnswer();
}

}  // namespace

int ShowFileOperatePrompt(HWND owner, const PromptSubject& subject, int* applyToAll) {
  CFileOperatePrompt prompt(owner);
  if (!prompt.SetInfo(subject)) return kAnswerSkip;
  return RunPrompt(prompt, owner, applyToAll);
}

int ShowFileOperatePromptExist(HWND owner, HWND mainWindow, const PromptSubject& subject, int* applyToAll) {
  // StartCopyIn hides the worker's window, so a prompt raised for it falls back to the main window
  // as its owner.
  if (owner == nullptr || !IsWindow(owner) || !IsWindowVisible(owner)) owner = mainWindow;
  CFileOperatePromptExist prompt(owner);
  if (!prompt.SetInfo(subject)) return kAnswerSkip;
  return RunPrompt(prompt, owner, applyToAll);
}

int ShowFileOperatePromptDiskFull(HWND owner, const PromptSubject& subject, const std::wstring& diskRoot) {
  CFileOperatePromptDiskFull prompt(owner);
  // The answer is a stop whether or not the dialog could be shown, so its result is not read.
  if (prompt.SetInfo(subject, diskRoot)) prompt.DoModal(owner);
  return kAnswerStop;
}

// Each search goes on from the window found last, and the null parent limits it to top-level
// windows. The message is posted, so a busy prompt does not hold up the caller.
void RefreshFileOperatePromptSkins() {
  for (HWND window = FindWindowExW(nullptr, nullptr, kFileOperatePromptClass, kProductName); window != nullptr;
       window = FindWindowExW(nullptr, window, kFileOperatePromptClass, kProductName))
    PostMessageW(window, WM_FILEOP_RESKIN, 0, 0);
}
