// The upgrade and cloud-conflict prompt: texts and buttons by mode and kind, the offer,
// the wait for fresh account figures and the conflict answers.
#include "netdisk/file_operate_prompt_ex.h"

#include <mutex>

#include "foundation/text_format.h"
#include "net_paths.h"
#include "netdisk/file_operate_prompts.h"
#include "shell/file_info_manager.h"
#include "ui/button.h"
#include "ui/label.h"
#include "win/user.h"

namespace {

// Guards g_openUpgradePage, which SetUpgradePageOpener writes and each dialog reads through
// UpgradePageOpener.
std::mutex g_openerLock;
std::function<void()> g_openUpgradePage;

// Returns a copy, so the caller runs the opener after the lock is released. Calling it under the
// lock would deadlock if the opener itself called SetUpgradePageOpener, because std::mutex is not
// recursive.
std::function<void()> UpgradePageOpener() {
  std::lock_guard<std::mutex> hold(g_openerLock);
  return g_openUpgradePage;
}

// A negative size counts as unknown and gives empty text instead of a figure.
std::wstring SizeText(std::int64_t bytes) { return bytes < 0 ? std::wstring() : FormatFileSize(bytes).GetString(); }

}  // namespace

// Passing an empty function removes the opener; a space offer whose texts are set after that has
// its first button disabled.
void SetUpgradePageOpener(std::function<void()> opener) {
  std::lock_guard<std::mutex> hold(g_openerLock);
  g_openUpgradePage = std::move(opener);
}

// The engine may still hold this object's raw pointer from WatchSpace, so it has to be withdrawn
// before the object goes away.
CFileOperatePromptEx::~CFileOperatePromptEx() { Unwatch(); }

// Must run before DoModal, since the mode and kind decide the window size, the controls and the
// texts. The info is copied but the engine is kept as a plain pointer, so it has to outlive any
// watch; it may be null.
bool CFileOperatePromptEx::SetInfo(IFileOperateEngine* engine, int mode, const FileOperatePromptInfo& info) {
  m_pEngine = engine;
  m_nMode = mode;
  m_info = info;
  return true;
}

std::wstring CFileOperatePromptEx::ConflictMessage() const {
  // The caller's message wins over the built-in wording, but only for the kinds that go through
  // this helper. Moving an item into its own parent and a missing source have fixed texts, and
  // unlisted kinds show the caller's message even when it is empty.
  const auto own = [&](const wchar_t* fallback) { return m_info.message.empty() ? std::wstring(fallback) : m_info.message; };
  switch (m_info.kind) {
    case kOpKindFileIntoItsParent:
      return L"目标和源相同，不能操作";
    case kOpKindTargetInsideSource:
      return own(L"目标文件夹是源文件夹的子文件夹");
    case kOpKindTargetIsParent:
      return own(L"目标文件夹是源文件夹的父文件夹");
    case kOpKindSourceMissing:
      return L"找不到该项目";
    case kOpKindFolderExists:
      return own(L"正在复制的文件夹存在同名文件夹，是否合并？");
    case kOpKindFileExists:
      return own(L"此位置已经包含同名文件，您要使用正在复制的文件替换它吗？");
    case kOpKindTypesDiffer:
      return own(L"类型不一致，不能覆盖");
    default:
      return m_info.message;
  }
}

BOOL CFileOperatePromptEx::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  int width = 471, height = 246;
  // The mode is tested before the kind: a cloud-too-small prompt is 454 by 271 while asking, but
  // 451 by 226 once it waits.
  if (m_nMode == kWaitMode) {
    width = 451;
    height = 226;
  } else if (SpaceKind()) {
    width = 454;
    height = 271;
  }
  StandardStart(width, height, true);
  SetWindowTextW(GetHWND(), kProductName);
  return TRUE;
}

void CFileOperatePromptEx::CreateFrameControls() {
  CComSkinDialog::CreateFrameControls();
  const RECT c = GetContentRect();
  // Conflicts use a layout of their own; space offers and the wait share the one further down.
  const bool conflict = m_nMode == kAskMode && !SpaceKind();
  const int iconLeft = conflict ? 20 : 30;
  AddLabel(kIcon, c.left + iconLeft, c.top + 65, c.left + iconLeft + 48, c.top + 113);
  // The size text is centred under the icon, so its right edge moves with iconLeft. With 20 the
  // icon spans 20 to 68 and the label 4 to 86, centres 44 and 45; with 30 they are 54 and 55.
  // Change both together.
  if (CUILabel* size = AddLabel(kSize, c.left + 4, c.top + 115, c.left + (conflict ? 86 : 106), c.top + 135))
    size->SetTextStyle(DT_CENTER | DT_SINGLELINE | DT_VCENTER);
  AddButton(kFirst, c.right - 190, c.bottom - 35, c.right - 115, c.bottom - 12);
  AddButton(kSecond, c.right - 100, c.bottom - 35, c.right - 25, c.bottom - 12);
  if (conflict) {
    AddLabel(kLine3, c.left + 88, c.top + 68, c.right - 10, c.top + 88);
    if (CUILabel* name = AddLabel(kLine4, c.left + 88, c.top + 108, c.right - 10, c.top + 128))
      name->SetTextStyle(DT_SINGLELINE | DT_END_ELLIPSIS);
    if (CUILabel* path = AddLabel(kLine5, c.left + 88, c.top + 128, c.right - 10, c.top + 183))
      path->SetTextStyle(DT_END_ELLIPSIS);
    if (CUIButton* box = AddButton(kApplyToAll, c.left + 20, c.bottom - 35, c.left + 220, c.bottom - 12, kApplyToAllText)) {
      box->SetButtonType(UIBTN_CHECKBOX);
      // Created even when it does not apply, but hidden for a single item or when the caller
      // disallows it. Notify ignores the box while it is hidden.
      box->SetVisible(!m_info.single && m_info.allowApplyToAll);
    }
    return;
  }
  AddLabel(kLine1, c.left + 105, c.top + 50, c.right - 15, c.top + 100);
  if (m_nMode == kWaitMode) {
    if (CUILabel* line = AddLabel(kLine2, c.left + 105, c.top + 105, c.right - 15, c.top + 145))
      line->SetTextStyle(DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS);
    // Status line of the wait: it starts empty and is filled by OnFiguresRefreshed when there is
    // still too little room.
    AddLabel(kLine3, c.left + 105, c.top + 150, c.right - 15, c.top + 165);
  } else if (m_info.kind == kOpKindCloudTooSmall) {
    if (CUILabel* line = AddLabel(kLine2, c.left + 105, c.top + 105, c.right - 1, c.top + 125))
      line->SetTextStyle(DT_SINGLELINE);
    AddLabel(kLine3, c.left + 105, c.top + 122, c.right - 15, c.top + 170);
    AddLabel(kLine4, c.left + 105, c.top + 180, c.right - 15, c.top + 200);
  } else {
    AddLabel(kLine2, c.left + 105, c.top + 105, c.right - 15, c.top + 145);
  }
}

void CFileOperatePromptEx::InitFrameSkin() {
  CComSkinDialog::InitFrameSkin();
  DressButton(kFirst, true);
  DressButton(kSecond, false);
  Gdiplus::Image* icon = nullptr;
  // A single item shows its own icon from the cache; several items, or a failed lookup, fall back
  // to the picture below.
  if (m_info.single && !m_info.source.empty()) {
    if (FileInfoManager* cache = GetFileInfoManager())
      icon = cache->GetIconImage(cache->GetIconIndex(m_info.source, m_info.isFolder != 0), 48);
  }
  if (auto* label = dynamic_cast<CUILabel*>(GetControl(kIcon))) {
    TUIImageInfo image;
    if (icon != nullptr) {
      label->SetImage(icon);
    } else if (LoadImage(L"Tavelo.png", image)) {
      label->SetImage(image.pImage);
    }
  }
  const bool namedConflict = m_nMode == kAskMode && (m_info.kind == kOpKindTargetInsideSource ||
                                                     m_info.kind == kOpKindSourceMissing ||
                                                     m_info.kind == kOpKindFolderExists || m_info.kind == kOpKindFileExists);
  if (namedConflict) {
    SetLabelFont(kLine3, L"com_dlg_default");
    SetLabelFont(kLine4, L"bold");
    SetLabelFont(kLine5, L"gray");
    return;
  }
  struct Look {
    int id;
    COLORREF colour;
    int size;
  } looks[] = {{kLine1, RGB(0xFF, 0xAA, 0x00), 16}, {kLine2, 0, 13}, {kLine3, RGB(0x80, 0x80, 0x80), 13},
               {kLine4, 0, 13}, {kLine5, 0, 13}, {kSize, 0, 13}};
  // One table serves several layouts, and the null check passes over a row that yields no label;
  // the wait, for example, creates no kLine4 or kLine5.
  for (const Look& look : looks) {
    if (CUILabel* label = SetLabelFont(look.id, L"com_dlg_default")) {
      TUIFontInfo font = label->GetFont();
      font.nSize = look.size;
      font.crText = look.colour;
      label->SetFont(font);
    }
  }
}

void CFileOperatePromptEx::InitControlTexts() {
  SetControlText(kFrameTitle, m_nMode == kWaitMode ? L"升级帐号" : kProductName);
  SetControlText(kSize, SizeText(m_info.size).c_str());
  // Text and visibility go together: an empty text hides the control, which is how the branches
  // below drop a button.
  auto show = [&](int id, const std::wstring& text) {
    SetControlText(id, text.c_str());
    SetControlVisible(id, !text.empty());
  };
  if (m_nMode == kWaitMode) {
    SetControlText(kLine1, L"您选择了免费升级到无限空间。");
    SetControlText(kLine2, L"当您成功升级后，请点击\"继续上传\"按钮，\r\n完成上传。");
    SetControlText(kLine3, L"");
    show(kFirst, L"继续上传");
    // Skipping just this file is offered only when one of several files is too large; a full cloud
    // or a single file gives a plain cancel.
    show(kSecond, m_info.kind == kOpKindCloudTooSmall || m_info.single ? L"取消" : L"忽略文件");
    return;
  }
  if (m_info.kind == kOpKindCloudTooSmall) {
    // Without an engine the figure is left blank and the sentence is still shown.
    const std::wstring free = m_pEngine != nullptr ? SizeText(static_cast<std::int64_t>(m_pEngine->FreeCloudSpace())) : L"";
    SetControlText(kLine1, L"空间不足，免费升级到无限空间");
    SetControlText(kLine2, (L"文件大小超过您目前云盘可用空间 " + free + L"，无法上传。").c_str());
    SetControlText(kLine3, L"免费升级到无限空间 ，传更多文件到云盘。");
    SetControlText(kLine4, L"要立即升级您的帐号吗？");
    show(kFirst, L"立即升级");
    show(kSecond, L"取消");
  } else if (m_info.kind == kOpKindFileTooLarge) {
    const std::wstring limit = m_pEngine != nullptr ? SizeText(static_cast<std::int64_t>(m_pEngine->SingleFileLimit())) : L"";
    const std::wstring name = netdisk_paths::FileNameOf(m_info.source);
    SetControlText(kLine1, (L"文件\"" + CompactPath(name, 12) + L"\"过大，无法上传").c_str());
    // The line holds a shortened name, so the tooltip carries the full one.
    if (CUIControl* line = GetControl(kLine1)) line->SetToolTip(name.c_str());
    SetControlText(kLine2, (L"抱歉，Vexa云盘允许上传的最大单文件为 " + limit + L" ，您上传的文件大小超过 " + limit +
                            L" ，无法上传。")
                               .c_str());
    // A file over the single-file limit gets no upgrade button, only the second one.
    show(kFirst, L"");
    show(kSecond, m_info.single ? L"确定" : L"忽略继续");
  } else {
    // These kinds are about what lies at the destination, so name and path come from the target.
    // For a folder C:\a copied into C:\a\b the prompt shows C:\a\b; for a missing source it shows
    // the source path.
    const bool ofTarget = m_info.kind == kOpKindTargetInsideSource || m_info.kind == kOpKindTargetIsParent ||
                          m_info.kind == kOpKindFolderExists || m_info.kind == kOpKindFileExists;
    const std::wstring path = ofTarget ? m_info.target : m_info.source;
    const std::wstring display = m_pEngine != nullptr ? m_pEngine->GetDisplayPath(path) : path;
    SetControlText(kLine3, ConflictMessage().c_str());
    SetControlText(kLine4, netdisk_paths::FileNameOf(path).c_str());
    SetControlText(kLine5, (L"路径：" + display).c_str());
    if (CUIControl* line = GetControl(kLine5)) line->SetToolTip(display.c_str());
    const std::wstring skip = m_info.single ? L"取消" : L"跳过";
    if (m_info.kind == kOpKindFolderExists) {
      // When the caller clears showFirstButton, merging is not offered and only skipping remains.
      show(kFirst, m_info.showFirstButton ? L"合并" : L"");
      show(kSecond, L"跳过");
    } else if (m_info.kind == kOpKindFileExists) {
      show(kFirst, m_info.showFirstButton ? L"替换" : L"");
      show(kSecond, L"不替换");
    } else {
      show(kFirst, L"");
      show(kSecond, skip);
    }
  }
  // The offer's upgrade waits for the application's upgrade page.
  if (SpaceKind() && !UpgradePageOpener()) {
    // Wait mode has returned earlier, so its continue button is never disabled here.
    if (CUIControl* first = GetControl(kFirst)) first->SetEnabled(false);
  }
}

void CFileOperatePromptEx::Notify(TNotifyUI& msg) {
  if (msg.Type != NotifyClick || msg.pSender == nullptr) return;
  switch (static_cast<int>(msg.pSender->GetID())) {
    case kFirst:
      if (m_nMode == kWaitMode) {
        SetControlText(kLine3, L"");
        if (m_pEngine != nullptr) {
          // The order matters: the flag is set first so that Unwatch works from here on, and the
          // watch is registered before the refresh is requested so that a quick reply is not
          // missed. The dialog stays open, and the outcome arrives later in OnFiguresRefreshed.
          m_bWatching = true;
          m_pEngine->WatchSpace(this);
          m_pEngine->RefreshUserInfo();
        }
        return;
      }
      if (m_info.kind == kOpKindFolderExists) {
        m_nAnswer = kAnswerMerge;
      } else if (m_info.kind == kOpKindFileExists) {
        m_nAnswer = kAnswerReplace;
      } else if (SpaceKind()) {
        if (auto opener = UpgradePageOpener()) opener();
        m_nAnswer = kAnswerGoOn;
      }
      EndDialog(IDOK);
      return;
    case kSecond:
    case kFrameClose:
      // Closing by the frame counts as skipping, the same as the second button.
      Unwatch();
      m_nAnswer = kAnswerSkip;
      EndDialog(IDCANCEL);
      return;
    case kApplyToAll:
      if (auto* box = dynamic_cast<CUIButton*>(GetControl(kApplyToAll)); box != nullptr && box->IsVisible())
        m_nApplyToAll = box->IsChecked() ? 1 : 0;
      return;
    default:
      return;
  }
}

// Called by the engine. Posting moves the work to the window's own thread and lets this call
// return before the dialog unwatches or closes itself.
void CFileOperatePromptEx::OnSpaceFiguresUpdated() {
  HWND window = GetHWND();
  if (window != nullptr && IsWindow(window)) PostMessageW(window, WM_FILEOP_SPACE_REFRESHED, 0, 0);
}

void CFileOperatePromptEx::Unwatch() {
  // The flag makes repeated calls harmless and keeps a dialog that never registered from clearing
  // a watch held by another one.
  if (!m_bWatching) return;
  m_bWatching = false;
  if (m_pEngine != nullptr) m_pEngine->WatchSpace(nullptr);
}

void CFileOperatePromptEx::OnFiguresRefreshed() {
  // Each watch serves one answer; pressing the continue button again registers a new one.
  Unwatch();
  if (CUIControl* first = GetControl(kFirst)) first->SetEnabled(true);
  if (m_nMode == kWaitMode && m_pEngine != nullptr) {
    const std::uint64_t room =
        m_info.kind == kOpKindCloudTooSmall ? m_pEngine->FreeCloudSpace() : m_pEngine->SingleFileLimit();
    // The size must be strictly below the limit: 500 bytes against 500 keeps the dialog open,
    // against 501 it goes on. An unknown, negative size never passes.
    if (m_info.size >= 0 && static_cast<std::uint64_t>(m_info.size) < room) {
      m_nAnswer = kAnswerGoOn;
      EndDialog(IDOK);
      return;
    }
  }
  // The dialog stays open after this, so the user can finish upgrading and try again.
  SetControlText(kLine3, L"空间不足。");
}

LRESULT CFileOperatePromptEx::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_FILEOP_SPACE_REFRESHED) {
    OnFiguresRefreshed();
    return 0;
  }
  // Withdraws the watch while the window is being destroyed, without waiting for the destructor.
  if (msg == WM_DESTROY) Unwatch();
  return CComSkinDialog::HandleMessage(msg, wParam, lParam);
}

// Runs two modal dialogs in turn. Accepting the offer only leads to the wait; kAnswerGoOn is
// returned once the wait has found enough room. Leaving either dialog another way returns that
// dialog's own answer.
int ShowSpaceOffer(HWND owner, IFileOperateEngine* engine, const FileOperatePromptInfo& info) {
  CFileOperatePromptEx offer(owner);
  offer.SetInfo(engine, CFileOperatePromptEx::kAskMode, info);
  if (offer.DoModal(owner) != IDOK) return offer.GetAnswer();
  CFileOperatePromptEx wait(owner);
  wait.SetInfo(engine, CFileOperatePromptEx::kWaitMode, info);
  if (wait.DoModal(owner) != IDOK) return wait.GetAnswer();
  return kAnswerGoOn;
}
