// The open-file box: downloads, progress with estimate, the error line and opening.
#include "dialogs/open_file.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>

#include "ui/button.h"
#include "ui/label.h"
#include "ui/progress_bar.h"
#include "win/file.h"

// Downloads the listed files, shows progress with a time estimate, and opens a file once it has
// arrived. AddFile fills m_files before the box runs; a short timer then calls StartDownloads.
// Progress records come in as window messages and pass through HandleMessage to
// OnTransferProgress, which drops those for other files and hands a finished one to FinishFile. A
// failure sets m_nFailed, which keeps the box open with its error line until the user closes it.
CDlgOpenFile::CDlgOpenFile(HWND parent, IOpenFileServices* services)
    : CComSkinDialog(kTemplateId, parent), m_pServices(services) {}

// Upper-casing makes lookups in m_files ignore case, so every search must go through this
// function. The original spelling is kept in the stored path.
std::wstring CDlgOpenFile::Key(const std::wstring& path) {
  std::wstring key = path;
  for (wchar_t& c : key) c = static_cast<wchar_t>(std::towupper(c));
  return key;
}

// A path that differs from a listed one only in case is a duplicate: it returns 0, and the first
// entry keeps its verb.
int CDlgOpenFile::AddFile(const std::wstring& localPath, const std::wstring& verb) {
  return m_files.emplace(Key(localPath), Listed{localPath, verb}).second ? 1 : 0;
}

std::wstring CDlgOpenFile::RemainingText(int64_t seconds) {
  // Zero stands for no estimate and gives an empty line.
  if (seconds == 0) return L"";
  wchar_t text[64];
  // One second is added, so the text does not drop to 0: 30 shows 31 seconds. Above 60 the minutes
  // are rounded down, so 150 shows 2 minutes.
  if (seconds <= 60) {
    std::swprintf(text, 64, L"大约剩余 %lld 秒，请稍候", static_cast<long long>(seconds + 1));
  } else {
    std::swprintf(text, 64, L"大约剩余 %lld 分钟，请稍候", static_cast<long long>(seconds / 60));
  }
  return text;
}

BOOL CDlgOpenFile::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  // Registers the window for progress messages. OnDestroy takes it off again, so that the services
  // do not keep a dead handle.
  if (m_pServices != nullptr) m_pServices->AddNotifyWindow(m_hWnd);
  StandardStart(350, 190, true);
  SetProgress(0, 0);
  m_startTick = GetTickCount();
  // The downloads start from a timer, so this handler returns without waiting for them.
  SetDialogTimer(kStartTimer, 200);
  SetDefaultButtons(0, kCancel);
  return FALSE;
}

void CDlgOpenFile::CreateFrameControls() {
  CComSkinDialog::CreateFrameControls();
  const RECT c = GetContentRect();
  const int w = c.right - c.left;
  if (CUILabel* line = AddLabel(kFileLine, c.left + 20, c.top + 50, c.left + 20 + w - 40, c.top + 70))
    line->SetTextStyle(DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  AddLabel(kRemaining, c.left + 20, c.bottom - 103, c.left + 20 + w - 50, c.bottom - 83);
  if (CUIProgressBar* bar = AddProgressBar(kBar, c.left + 20, c.bottom - 65, c.left + 20 + w - 40, c.bottom - 47))
    bar->SetRange(0, 100);
  if (CUILabel* bubble = AddLabel(kBubble, c.left + 20, c.bottom - 84, c.left + 53, c.bottom - 65))
    bubble->SetTextStyle(DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // SetProgress shows the bubble as soon as the percentage is above zero.
  SetControlVisible(kBubble, false);
  if (CUILabel* error = AddLabel(kError, c.left + 20, c.bottom - 50, c.left + 20 + w - 40, c.bottom - 30))
    error->SetTextStyle(DT_SINGLELINE | DT_VCENTER | DT_PATH_ELLIPSIS);
  SetControlVisible(kError, false);
  AddButton(kCancel, c.right - 100, c.bottom - 36, c.right - 20, c.bottom - 12, L"取消");
}

void CDlgOpenFile::InitFrameSkin() {
  CComSkinDialog::InitFrameSkin();
  SetLabelFont(kFileLine, L"gray");
  TUIImageInfo image;
  if (auto* cancel = dynamic_cast<CUIButton*>(GetControl(kCancel)); cancel != nullptr && LoadImage(L"btn_common_button1.png", image, 4))
    cancel->SetImage(image);
  SetButtonTextStyles(kCancel, L"setting_btn_cancel_n", L"setting_btn_cancel_f", L"setting_btn_cancel_p",
                      L"setting_btn_cancel_d");
  if (auto* bar = dynamic_cast<CUIProgressBar*>(GetControl(kBar))) {
    if (LoadImage(L"prg_copy.png", image, 2)) {
      image.rcStyleBox = RECT{3, 0, 3, 0};
      bar->SetForeImage(image);
    }
    bar->SetRange(0, 100);
  }
  if (auto* bubble = dynamic_cast<CUILabel*>(GetControl(kBubble)); bubble != nullptr && LoadImage(L"progress_tip.png", image))
    bubble->SetImage(image.pImage);
  if (CUILabel* error = SetLabelFont(kError, L"default")) {
    TUIFontInfo font = error->GetFont();
    font.nAlpha = 255;
    error->SetFont(font);
  }
}

void CDlgOpenFile::InitControlTexts() {
  SetControlText(kFrameTitle, L"打开文件 - Vexa云盘");
  std::wstring line = L"正在打开文件";
  if (!m_files.empty()) {
    // One name stands for the whole list, even when several files were added.
    const std::wstring& path = m_files.begin()->second.path;
    const size_t cut = path.find_last_of(L"\\/");
    line += L"：" + (cut == std::wstring::npos ? path : path.substr(cut + 1)) + L"...";
  }
  SetControlText(kFileLine, line.c_str());
}

void CDlgOpenFile::OnTimer(UINT_PTR id) {
  if (id != kStartTimer) return;
  // Stopped before the start, so that the downloads are requested once.
  KillDialogTimer(kStartTimer);
  StartDownloads();
}

void CDlgOpenFile::StartDownloads() {
  // The clock restarts here, so the 200 ms delay does not count in the time estimate.
  m_startTick = GetTickCount();
  bool all = m_pServices != nullptr;
  // After the first refusal no further download is requested, but those already started are not
  // stopped. Missing services count as a refusal too.
  for (const auto& [key, file] : m_files)
    if (all && !m_pServices->StartDownload(file.path, m_nSafeBox != 0)) all = false;
  if (all) return;
  // Nothing will arrive: the box says so and stays until the user closes it, rather than
  // vanishing with nothing opened.
  m_nFailed = 1;
  SetControlText(kError, L"错误：无法下载该文件，请刷新后重试。");
  SetControlVisible(kError, true);
}

void CDlgOpenFile::SetProgress(int percent, int64_t seconds) {
  percent = std::clamp(percent, 0, 100);
  int fill = 0;
  RECT barRect{0, 0, 0, 0};
  if (auto* bar = dynamic_cast<CUIProgressBar*>(GetControl(kBar))) {
    // The value must be set before GetProgressLength is read, since the bubble's position follows
    // from the new fill.
    bar->SetValue(static_cast<UINT>(percent));
    fill = bar->GetProgressLength();
    barRect = bar->GetPos();
  }
  if (CUIControl* bubble = GetControl(kBubble)) {
    wchar_t text[16];
    std::swprintf(text, 16, L"%d%%", percent);
    bubble->SetText(text);
    RECT rc = bubble->GetPos();
    // The bubble is 33 pixels wide, so moving back 17 centres it on the end of the fill. With the
    // bar at 20 and a fill of 100, it spans 103 to 136 around 120.
    const int x = barRect.left + fill - 17;
    OffsetRect(&rc, x - rc.left, 0);
    bubble->SetPos(rc);
    bubble->SetVisible(percent != 0);
  }
  SetControlText(kRemaining, RemainingText(seconds).c_str());
}

void CDlgOpenFile::OnTransferProgress(const OpenFileProgress& record) {
  // A group's page tells the box of every transfer of the group: another file's progress,
  // failure or arrival is not this box's.
  const std::wstring local = m_pServices != nullptr ? m_pServices->LocalPathOf(record.cloudPath, m_nSafeBox != 0) : L"";
  if (m_files.find(Key(local)) == m_files.end()) return;
  // The flag is not cleared by later records, so one error stops the box from opening the file
  // even if a finished record follows.
  if (record.error || record.errorCode != 0) m_nFailed = 1;
  const int percent = record.percent;
  int64_t remaining = 0;
  // At 0 percent there is no rate to work with, and the division below would be by zero, so the
  // estimate stays empty.
  if (percent > 0) {
    const int64_t elapsed = static_cast<int64_t>(static_cast<uint64_t>(GetTickCount()) - m_startTick);
    // Time per percent multiplied by the percent left: 10000 ms at 25 percent gives 400 * 75 /
    // 1000 = 30 seconds. The cap at 100 keeps a larger percentage from giving a negative time.
    remaining = (elapsed / percent) * (100 - std::min(percent, 100)) / 1000;
  }
  SetProgress(percent, remaining);
  if (m_nFailed != 0) {
    std::wstring text = m_pServices != nullptr ? m_pServices->ErrorText(record.errorCode) : L"";
    // An error without a text still shows its number, so the line is not left blank.
    if (text.empty()) text = std::to_wstring(record.errorCode);
    SetControlText(kError, (L"错误：" + text + L"。").c_str());
    SetControlVisible(kError, true);
  }
  if (record.finished) FinishFile(local);
}

void CDlgOpenFile::FinishFile(const std::wstring& localPath) {
  if (m_nFailed != 0) return;  // the error stays until the user cancels
  // The box is ended before the file is opened, so the first listed file to finish closes it.
  EndDialog(IDOK);
  auto it = m_files.find(Key(localPath));
  if (it == m_files.end()) return;
  // Copied because erasing the entry destroys the string that the iterator refers to.
  const std::wstring verb = it->second.verb;
  m_files.erase(it);
  const DWORD attributes = GetFileAttributesW(localPath.c_str());
  // The local copy is made read-only before it is opened. A file that is missing or already
  // read-only is left as it is.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0)
    SetFileAttributesW(localPath.c_str(), attributes | FILE_ATTRIBUTE_READONLY);
  if (m_pServices != nullptr) m_pServices->OpenLocalFile(localPath, verb);
}

// Before closing, the services are asked to start queued transfers, with the first listed path as
// the argument. The box does not cancel its own downloads here.
void CDlgOpenFile::OnCancel() {
  if (!m_files.empty() && m_pServices != nullptr)
    m_pServices->StartQueuedTransfers(m_files.begin()->second.path, m_nSafeBox != 0);
  EndDialog(IDCANCEL);
}

void CDlgOpenFile::Notify(TNotifyUI& msg) {
  if (msg.Type != NotifyClick || msg.pSender == nullptr) return;
  const int id = static_cast<int>(msg.pSender->GetID());
  if (id == kCancel || id == kFrameClose) OnCancel();
}

LRESULT CDlgOpenFile::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_OPENFILE_PROGRESS) {
    // The lParam is exchanged for its record through PostedRecords and is not used as a pointer
    // here. If nothing comes back, the message is dropped.
    if (const auto record = PostedRecords<OpenFileProgress>::Take(static_cast<std::uintptr_t>(lParam)))
      OnTransferProgress(*record);
    return 0;
  }
  return CComSkinDialog::HandleMessage(msg, wParam, lParam);
}

void CDlgOpenFile::OnDestroy() {
  if (m_pServices != nullptr) m_pServices->RemoveNotifyWindow(m_hWnd);
  CSkinDialog::OnDestroy();
}
