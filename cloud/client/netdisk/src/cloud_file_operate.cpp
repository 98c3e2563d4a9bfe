// The cloud copy and move dialog: the request check, the situations and questions of each
// source, the engine steps and their replies, the notices to the view.
#include "netdisk/cloud_file_operate.h"

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <thread>

#include "binding/zeroze_impl.h"
#include "foundation/path_util.h"
#include "net_paths.h"
#include "netdisk/file_operate_prompts.h"
#include "skyapi/client_api.h"
#include "skyapi/file_op_record.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/message_box.h"
#include "ui/ui_app.h"
#include "win/sync.h"
#include "win/user.h"

namespace {

using netdisk_paths::FileNameOf;
using netdisk_paths::Lower;
using netdisk_paths::ParentOf;
using netdisk_paths::TrimSlashes;

bool SamePath(const std::wstring& a, const std::wstring& b) { return Lower(TrimSlashes(a)) == Lower(TrimSlashes(b)); }

// path is base or lies below it (letter case ignored, as the cloud does).
bool AtOrUnder(const std::wstring& path, const std::wstring& base) {
  const std::wstring p = Lower(TrimSlashes(path)), b = Lower(TrimSlashes(base));
  return p == b || (p.size() > b.size() && p.compare(0, b.size(), b) == 0 && (p[b.size()] == L'/' || b == L"/"));
}

void SplitName(const std::wstring& fileName, std::wstring& base, std::wstring& extension) {
  const size_t dot = fileName.find_last_of(L'.');
  if (dot == std::wstring::npos || dot == 0) {
    base = fileName;
    extension.clear();
  } else {
    base = fileName.substr(0, dot);
    extension = fileName.substr(dot);
  }
}

std::wstring Ellipsize(const std::wstring& text, size_t chars) {
  return text.size() <= chars ? text : text.substr(0, chars - 3) + L"...";
}

}  // namespace

FileOperateResult ReadFileOpReply(const void* data, std::uint32_t length, const std::wstring& action,
                                  const std::wstring& serviceText) {
  using R = skyapi::FileOpRecord;
  R record;
  std::memcpy(record.bytes, data, std::min<std::uint32_t>(length, R::kSize));
  FileOperateResult result;
  const std::uint32_t status = record.U32(R::kResult);
  result.code = record.U32(R::kErrorCode);
  if (status == 0) {
    result.kind = 2;
    result.text1 = record.Text(R::kErrorText, R::kErrorTextUnits);
    result.text2 = record.Text(R::kSourcePath, R::kPathUnits);
    result.text3 = record.Text(R::kTargetPath, R::kPathUnits);
    return result;
  }
  result.kind = 1;
  if (status == 10) {
    const std::wstring code = std::to_wstring(result.code);
    result.text1 = serviceText.empty() ? L"无法" + action + L"，错误代码" + code + L"。"
                                       : L"无法" + action + L"，" + serviceText + L"， 错误代码" + code + L"。";
  } else {
    result.text1 = L"网络连接失败，请检查您的网络之后再试。";
  }
  return result;
}

CCloudFileOperate::CCloudFileOperate(HWND parent) : CComSkinDialog(212, parent) {
  m_hCancel = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  m_hDone = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

CCloudFileOperate::~CCloudFileOperate() {
  // Taken through the binding's lock: no reply reaches the dialog after this.
  if (m_pBinding != nullptr) m_pBinding->SetFileOperateSink(nullptr);
  if (m_hCancel != nullptr) CloseHandle(m_hCancel);
  if (m_hDone != nullptr) CloseHandle(m_hDone);
}

int CCloudFileOperate::SetParams(desk::ZErozeimpl* binding, const std::vector<std::wstring>& sources,
                                 const std::wstring& targetFolder, HWND notifyWindow, int mode) {
  m_pBinding = binding;
  m_pEngine = binding != nullptr ? std::make_unique<BindingFileOperateEngine>(*binding) : nullptr;
  m_sources = sources;
  m_targetFolder = targetFolder;
  m_hNotify = notifyWindow;
  m_nMode = mode;
  return 1;
}

void CCloudFileOperate::OnFileOpResult(std::uint32_t, const void* record, std::uint32_t length) {
  if (record == nullptr) return;
  const std::wstring action = m_nMode == 2 ? L"移动" : L"复制";
  skyapi::FileOpRecord probe;
  std::memcpy(probe.bytes, record, std::min<std::uint32_t>(length, skyapi::FileOpRecord::kSize));
  const std::uint32_t code = probe.U32(skyapi::FileOpRecord::kErrorCode);
  const std::wstring serviceText = m_pBinding != nullptr ? m_pBinding->GetServerErrorText(static_cast<int32_t>(code)) : L"";
  {
    std::lock_guard<std::mutex> hold(m_resultLock);
    m_result = ReadFileOpReply(record, length, action, serviceText);
  }
  SetEvent(m_hDone);
}

// ---- the window ----

BOOL CCloudFileOperate::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  StandardStart(451, 226, true);
  SetWindowTextW(GetHWND(), kProductName);
  if (m_pBinding != nullptr) m_pBinding->SetFileOperateSink(this);
  if (!m_sources.empty() && !m_targetFolder.empty() && CheckRequest()) RunCopies();
  EndDialog(IDOK);
  return TRUE;
}

void CCloudFileOperate::CreateFrameControls() {
  CComSkinDialog::CreateFrameControls();
  const RECT c = GetContentRect();
  const int width = c.right - c.left;
  AddButton(kCancel, c.right - 95, c.bottom - 36, c.right - 15, c.bottom - 12, L"取消");
  AddLabel(kPicture, c.left, c.top + 60, c.right, c.top + 107);
  AddLabel(kLine, c.left + 24, c.top + 113, c.left + 24 + width - 50, c.top + 133);
  if (CUILabel* detail = AddLabel(kDetail, c.left + 24, c.top + 133, c.left + 24 + width - 50, c.top + 164))
    detail->SetTextStyle(DT_END_ELLIPSIS);
}

void CCloudFileOperate::InitFrameSkin() {
  CComSkinDialog::InitFrameSkin();
  DressButton(kCancel, false);
  SetButtonTextStyles(kCancel, L"setting_btn_cancel_n", L"setting_btn_cancel_f", L"setting_btn_cancel_p",
                      L"setting_btn_cancel_d");
  if (auto* picture = dynamic_cast<CUILabel*>(GetControl(kPicture))) {
    TUIImageInfo image;
    if (LoadImage(L"file_operater_pic.png", image)) picture->SetImage(image.pImage);
  }
  SetLabelFont(kDetail, L"gray");
}

void CCloudFileOperate::InitControlTexts() {
  SetControlText(kFrameTitle, kProductName);
  SetControlText(kLine, m_nMode == 2 ? L"正在准备移动文件，请稍候..." : L"正在复制文件到Vexa云盘，请稍候...");
  SetControlText(kDetail, m_nMode == 2 ? L"" : L"计算空间大小...");
}

void CCloudFileOperate::Notify(TNotifyUI& msg) {
  if (msg.Type != NotifyClick || msg.pSender == nullptr) return;
  const int id = static_cast<int>(msg.pSender->GetID());
  if (id == kCancel || id == kFrameClose) PostMessageW(GetHWND(), WM_CLOUD_OPERATE_CANCEL, 0, 0);
}

LRESULT CCloudFileOperate::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CLOUD_OPERATE_CANCEL) {
    SetEvent(m_hCancel);
    EndDialog(IDCANCEL);
    return 0;
  }
  return CComSkinDialog::HandleMessage(msg, wParam, lParam);
}

void CCloudFileOperate::ShowMessage(const std::wstring& text, UINT icon) {
  UIMessageBox(GetHWND(), text.c_str(), kProductName, MB_OK | icon);
}

int CCloudFileOperate::AskPrompt(const FileOperatePromptInfo& info, int style, int& applyToAll) {
  CFileOperatePromptEx prompt(GetHWND());
  prompt.SetInfo(m_pEngine.get(), style, info);
  const int ended = prompt.DoModal(GetHWND());
  applyToAll = prompt.GetApplyToAll();
  return ended == IDOK || ended == IDCANCEL ? prompt.GetAnswer() : kAnswerSkip;
}

// ---- the run ----

bool CCloudFileOperate::CheckRequest() {
  // The sources are weighed against the free space (weighing them against the used space would
  // refuse every copy on an account that is mostly empty).
  const std::uint64_t freeSpace = m_pBinding != nullptr ? m_pBinding->GetFreeSpace() : 0;
  std::uint64_t total = 0;
  bool folder = false, notUploaded = false;
  for (const std::wstring& source : m_sources) {
    if (WaitForSingleObject(m_hCancel, 0) == WAIT_OBJECT_0) return true;
    skyapi::FileItemRecord record;
    if (m_pBinding == nullptr || !m_pBinding->GetFileInfo(source, record)) continue;
    if (record.isFolder) {
      folder = true;
      break;
    }
    if (record.state != skyapi::kItemSynced && record.state != skyapi::kItemNotDown &&
        record.state != skyapi::kItemWaitDown && record.state != skyapi::kItemDownloading) {
      notUploaded = true;
      break;
    }
    total += static_cast<std::uint64_t>(record.size);
  }
  if (folder && m_nMode == 1) {
    m_pBinding->SendStat(
        L"/pellor/userclick.html?types=nimbal&action=control&from=63&fangshi=1&ver={ver}&mid={mid}&zt={zt}&pid={pid}");
    ShowMessage(L"暂不支持文件夹的云复制功能，如需移动文件夹请使用右键“移动到”。", MB_ICONINFORMATION);
    return false;
  }
  if (notUploaded) {
    ShowMessage(L"所选文件还没有上传完毕，请稍候。", MB_ICONINFORMATION);
    return false;
  }
  if (freeSpace >= total || m_nMode == 2) return true;
  FileOperatePromptInfo info;
  info.type = 1;
  info.kind = kOpKindCloudTooSmall;
  info.source = m_sources.size() == 1 ? m_sources.front() : L"";
  info.single = m_sources.size() == 1 ? 1 : 0;
  info.size = static_cast<std::int64_t>(total);
  int applyToAll = 0;
  int answer = AskPrompt(info, CFileOperatePromptEx::kAskMode, applyToAll);
  if (answer == kAnswerGoOn) answer = AskPrompt(info, CFileOperatePromptEx::kWaitMode, applyToAll);
  return answer == kAnswerGoOn;
}

void CCloudFileOperate::RunCopies() {
  m_bCompleted = false;
  const bool single = m_sources.size() == 1;
  for (const std::wstring& source : m_sources) {
    if (WaitForSingleObject(m_hCancel, 0) == WAIT_OBJECT_0) return;
    skyapi::FileItemRecord record;
    if (!m_pBinding->GetFileInfo(source, record)) {
      if (m_nUnknownAnswer == 0) {
        FileOperatePromptInfo info;
        info.type = 1;
        info.kind = kOpKindSourceMissing;
        info.source = source;
        info.single = single ? 1 : 0;
        int applyToAll = 0;
        const int answer = AskPrompt(info, CFileOperatePromptEx::kAskMode, applyToAll);
        if (applyToAll) m_nUnknownAnswer = answer;
      }
      continue;
    }
    const std::wstring display = Ellipsize(FileNameOf(m_pBinding->GetDisplayPath(m_targetFolder)), 25);
    const std::wstring target =
        JoinPath(CString(m_targetFolder.c_str()), CString(FileNameOf(source).c_str())).GetString();
    SetControlText(kDetail, FileNameOf(source).c_str());
    if (m_nMode == 1) {
      SetControlText(kLine, (L"正在复制文件到“" + display + L"”，请稍候...").c_str());
      CopyFile(source, static_cast<std::uint64_t>(record.size), target, single);
    } else {
      SetControlText(kLine, (L"正在移动文件（夹）到“" + display + L"”，请稍候...").c_str());
      MoveItem(source, target, m_targetFolder, record.isFolder != 0, single);
    }
  }
  m_bCompleted = true;
  if (m_hNotify != nullptr && IsWindow(m_hNotify)) SendMessageW(m_hNotify, WM_CLOUD_COPY_DONE, 0, 0);
}

std::wstring CCloudFileOperate::CopyName(const std::wstring& target) {
  std::wstring base, extension;
  SplitName(FileNameOf(target), base, extension);
  const std::wstring folder = ParentOf(target);
  for (int n = 0; n < 10000; ++n) {
    const std::wstring name = n == 0 ? base + L" - 副本" : base + L" - 副本 (" + std::to_wstring(n) + L")";
    const std::wstring candidate = JoinPath(CString(folder.c_str()), CString((name + extension).c_str())).GetString();
    skyapi::FileItemRecord known;
    if (!m_pBinding->GetFileInfo(candidate, known)) return candidate;
  }
  return {};
}

void CCloudFileOperate::CopyFile(const std::wstring& source, std::uint64_t size, std::wstring target, bool single) {
  skyapi::FileItemRecord known;
  int situation = 0;
  if (SamePath(source, target)) {
    situation = kOpKindFileIntoItsParent;
  } else if (m_pBinding->GetFileInfo(target, known)) {
    situation = kOpKindFileExists;
  }
  int answer = kAnswerReplace;  // none: go on
  if (situation == kOpKindFileExists && m_nFileAnswer != 0) {
    answer = m_nFileAnswer;
  } else if (situation == kOpKindFileIntoItsParent) {
    answer = kAnswerRename;
  } else if (situation != 0) {
    FileOperatePromptInfo info;
    info.type = 1;
    info.kind = situation;
    info.source = source;
    info.target = target;
    info.isFolder = 0;
    info.single = single ? 1 : 0;
    info.size = static_cast<std::int64_t>(size);
    int applyToAll = 0;
    answer = AskPrompt(info, CFileOperatePromptEx::kAskMode, applyToAll);
    if (applyToAll) m_nFileAnswer = answer;
  }
  if (answer == kAnswerRename) {
    target = CopyName(target);
    if (target.empty()) return;
  } else if (answer != kAnswerReplace) {
    return;
  }
  m_pBinding->AddPendingPath(target);
  FileOperateResult result;
  EngineStep(true, source, target, result);
  Finish(target, result);
}

void CCloudFileOperate::MoveItem(const std::wstring& source, const std::wstring& target,
                                 const std::wstring& targetFolder, bool isFolder, bool single) {
  skyapi::FileItemRecord known;
  const bool targetKnown = m_pBinding->GetFileInfo(target, known);
  int situation = 0;
  if (SamePath(source, target)) {
    situation = kOpKindFileIntoItsParent;
  } else if (AtOrUnder(target, source)) {
    situation = kOpKindTargetInsideSource;
  } else if (targetKnown && AtOrUnder(source, target)) {
    situation = kOpKindTargetIsParent;
  } else if (targetKnown) {
    situation = (known.isFolder != 0) == isFolder ? (isFolder ? kOpKindFolderExists : kOpKindFileExists) : kOpKindTypesDiffer;
  }
  int answer = kAnswerReplace;
  if (situation == kOpKindFileExists && !isFolder && m_nFileAnswer != 0) {
    answer = m_nFileAnswer;
  } else if (situation == kOpKindFolderExists && isFolder && m_nFolderAnswer != 0) {
    answer = m_nFolderAnswer;
  } else if (situation != 0) {
    FileOperatePromptInfo info;
    info.type = 2;
    info.kind = situation;
    info.source = source;
    info.isFolder = isFolder ? 1 : 0;
    info.target = target;
    info.single = single ? 1 : 0;
    info.size = -1;
    if (situation == kOpKindFolderExists) {
      info.message = L"正在移动的文件夹存在同名文件夹，不能合并！";
      info.showFirstButton = 0;
    } else if (situation == kOpKindFileExists) {
      info.message = L"此位置已经包含同名文件，您要使用正在移动的文件替换它吗？";
    }
    int applyToAll = 0;
    answer = AskPrompt(info, CFileOperatePromptEx::kAskMode, applyToAll);
    if (applyToAll && situation == kOpKindFolderExists) m_nFolderAnswer = answer;
    if (applyToAll && situation == kOpKindFileExists) m_nFileAnswer = answer;
  }
  if (answer != kAnswerReplace) return;
  m_pBinding->AddPendingPath(target);
  // The existing target goes aside first and is removed only once the move has succeeded.
  std::wstring aside;
  if (targetKnown) {
    for (int n = 1; n < 1000 && aside.empty(); ++n) {
      const std::wstring candidate = target + L".replaced-" + std::to_wstring(n);
      skyapi::FileItemRecord taken;
      if (!m_pBinding->GetFileInfo(candidate, taken)) aside = candidate;
    }
    if (aside.empty() || m_pBinding->RenameFile(target, aside) != desk::kFileOpOk) {
      m_pBinding->RemovePendingPath(target);
      ShowMessage(L"文件被占用，无法移动", MB_ICONERROR);
      return;
    }
  }
  FileOperateResult result;
  const bool moved = EngineStep(false, source, targetFolder, result);
  if (!aside.empty()) {
    if (moved) {
      m_pBinding->RemoveItem(aside, 0);
    } else {
      m_pBinding->RenameFile(aside, target);
    }
  }
  Finish(target, result);
}

bool CCloudFileOperate::EngineStep(bool copy, const std::wstring& source, const std::wstring& destination,
                                   FileOperateResult& out) {
  out = FileOperateResult();
  out.kind = 1;
  ResetEvent(m_hDone);
  const int answer = copy ? m_pBinding->CopyItem(source, destination) : m_pBinding->MoveItem(source, destination);
  if (answer != desk::kFileOpOk) {
    if (answer == desk::kFileOpInUse) out.text1 = copy ? L"文件被占用，无法复制" : L"文件被占用，无法移动";
    // A target folder the engine does not know (never made, or deleted from another computer).
    if (answer == desk::kFileOpSourceMissing) out.text1 = desk::GetFileOpErrorText(answer);
    if (answer == desk::kFileOpPaused) out.text1.clear();
    return false;
  }
  const HANDLE events[2] = {m_hCancel, m_hDone};
  for (;;) {
    const DWORD woke = WaitForMultipleObjects(2, events, FALSE, 10);
    if (woke == WAIT_OBJECT_0) {
      SetEvent(m_hCancel);  // auto-reset: the run's own stop test sees it too
      return false;
    }
    if (woke == WAIT_OBJECT_0 + 1) {
      std::lock_guard<std::mutex> hold(m_resultLock);
      out = m_result;
      return out.kind == 2;
    }
    PumpUIMessages();
    if (GetHWND() == nullptr || !IsWindow(GetHWND())) return false;
  }
}

void CCloudFileOperate::Finish(const std::wstring& target, const FileOperateResult& result) {
  if (result.kind != 2) {
    m_pBinding->RemovePendingPath(target);
    if (!result.text1.empty()) ShowMessage(result.text1, MB_ICONERROR);
    return;
  }
  if (m_hNotify == nullptr || !IsWindow(m_hNotify)) return;
  AddedItemInfo added;
  added.parentFolder = ParentOf(target);
  SplitName(FileNameOf(target), added.baseName, added.extension);
  SendMessageW(m_hNotify, WM_CLOUD_ITEM_ADDED, 0, HandedForSend<AddedItemInfo>(added).Number());
}
