// The copy and download progress window: name clashes, the download start and its task
// file, the walk over the expanded items, the progress figures, cancelling and the
// finished report.
#include "netdisk/copy_progress.h"

#include <algorithm>
#include <atomic>
#include <cwctype>

#include "binding/zeroze_impl.h"
#include "dialogs/dlg_confirm.h"
#include "foundation/file_util.h"
#include "foundation/path_util.h"
#include "foundation/posted_records.h"
#include "foundation/text_format.h"
#include "netdisk/cloud_copy.h"
#include "netdisk/file_operate_prompts.h"
#include "net_paths.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/message_box.h"
#include "ui/progress_bar.h"
#include "win/sync.h"
#include "win/time.h"
#include "win/user.h"

namespace {

using netdisk_paths::FileNameOf;
using netdisk_paths::Lower;
using netdisk_paths::ParentOf;
using netdisk_paths::TrimSlashes;

// Set by OnInitDialog and cleared by OnDestroy. The free functions below still test IsWindow,
// since a stored handle alone does not prove that the window lives.
std::atomic<HWND> g_progressWindow{nullptr};

constexpr const wchar_t* kKeepAwakeKey = L"CDlgCopyProgress";
// The room at the header's right end that its picture's drawing takes (the picture is 420
// wide, centred, the drawing in its last 102 pixels), with a few pixels to spare.
constexpr int kHeaderDrawingRoom = 112;

// Patterns take the number first and the text second. A pattern may leave the text out, as the
// failure count does, because surplus arguments are ignored. The buffer holds 511 characters and
// the terminator.
std::wstring Format(const wchar_t* pattern, int number, const std::wstring& text) {
  wchar_t buffer[512];
  std::swprintf(buffer, 512, pattern, number, text.c_str());
  return buffer;
}

// The array comes from new[] and belongs to whoever receives it; SendFinishedReport stores two of
// them in the report.
wchar_t* CopyText(const std::wstring& text) {
  auto* copy = new wchar_t[text.size() + 1];
  std::copy(text.begin(), text.end(), copy);
  copy[text.size()] = L'\0';
  return copy;
}

}  // namespace

// Rebuilds the items of a stored task from their paths. It returns false when the store cannot
// load the record, which leaves items untouched, and also when no path could be resolved, which
// leaves items empty.
bool LoadDownloadTask(desk::ZErozeimpl& binding, const std::wstring& name, DownloadTaskRecord& record,
                      std::vector<FileCopyItem>& items) {
  if (!CDownloadTaskStore::Instance().Load(CString(name.c_str()), record)) return false;
  items.clear();
  for (const CString& line : record.items) {
    skyapi::FileItemRecord known;
    // A path the binding does not know is dropped without failing the task: of three stored paths
    // with one gone, two items come back.
    if (line.IsEmpty() || !binding.GetFileInfo(line.GetString(), known)) continue;
    FileCopyItem item = CopyItemOfRecord(known);
    // The stored spelling of the path wins over the one taken from the binding's record.
    item.path = line.GetString();
    items.push_back(item);
  }
  return !items.empty();
}

bool CopyProgressExists() {
  HWND window = g_progressWindow.load();
  return window != nullptr && IsWindow(window);
}

// This route passes neither ConfirmCancelling nor OnCancel: nothing is asked, the helper is not
// told to cancel and the stored task stays. DestroyWindow works only on the thread that created
// the window, so call it there.
void CloseCopyProgress() {
  HWND window = g_progressWindow.load();
  if (window != nullptr && IsWindow(window)) DestroyWindow(window);
}

void BroadcastProgressReskin() {
  // Each hit is the starting point of the next search, so the loop visits every top-level window
  // with this class and title. It relies on OnInitDialog setting exactly kCopyProgressTitle.
  // Posting keeps the caller from waiting on a busy window.
  for (HWND window = FindWindowExW(nullptr, nullptr, kCopyProgressClass, kCopyProgressTitle); window != nullptr;
       window = FindWindowExW(nullptr, window, kCopyProgressClass, kCopyProgressTitle))
    PostMessageW(window, WM_PROGRESS_RESKIN, 0, 0);
}

CDlgCopyProgress::CDlgCopyProgress(HWND parent, desk::ZErozeimpl* binding, CloudCopyHelper& helper,
                                   ICopyProgressHost& host)
    : CComSkinDialog(177, parent), m_pBinding(binding), m_helper(helper), m_host(host) {
  // A manual-reset event that starts unsignalled: once OnCancel sets it, it stays set for everyone
  // who looks at it.
  m_hCancel = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  m_dwStart = GetTickCount();
  m_bShowMinimize = 1;
}

CDlgCopyProgress::~CDlgCopyProgress() {
  // The window goes first, while the members and the event handle that its closing messages may
  // use are still alive.
  if (GetHWND() != nullptr && IsWindow(GetHWND())) DestroyWindow(GetHWND());
  if (m_hCancel != nullptr) CloseHandle(m_hCancel);
}

// ---- set-up ----

void CDlgCopyProgress::SetItems(const std::vector<FileCopyItem>& items) {
  // The clock restarts with each new list, because UpdateProgress measures its settle time and its
  // estimate from m_dwStart.
  m_items = items;
  m_dwStart = GetTickCount();
  if (!PlainMode()) return;
  m_totalBytes = 0;
  // State 2 counts as already done here. An empty list gives 1 as well, since all_of holds for an
  // empty range.
  m_bAllDone = std::all_of(items.begin(), items.end(), [](const FileCopyItem& i) { return i.state == 2; }) ? 1 : 0;
}

void CDlgCopyProgress::SetSourceFolder(const std::wstring& folder) { m_sourceFolder = TrimSlashes(folder); }
void CDlgCopyProgress::SetTargetFolder(const std::wstring& folder) { m_targetFolder = TrimSlashes(folder); }

// May be called before the window exists; then only the flags are stored, and CreateFrameControls
// reads m_bSafeBox when it decides on the background button. With a live window the button is
// hidden instead.
void CDlgCopyProgress::SetSourceKind(int fromGroup, int fromSafeBox) {
  m_bGroup = fromGroup;
  m_bSafeBox = fromSafeBox;
  if ((fromGroup || fromSafeBox) && GetHWND() != nullptr && IsWindow(GetHWND())) {
    SetWindowLongPtrW(GetHWND(), GWL_EXSTYLE, GetWindowLongPtrW(GetHWND(), GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_NOACTIVATE));
    SetControlVisible(kBackground, false);
  }
}

void CDlgCopyProgress::SetHeaderText(const std::wstring& text) { SetControlText(kHeader, (L"    " + text).c_str()); }

void CDlgCopyProgress::SetFileText(const std::wstring& text) {
  // An empty text leaves the old line on the label, although m_fileText does become empty.
  if (!text.empty()) SetControlText(kFile, text.c_str());
  m_fileText = text;
}

int ShowProgressPercent(CUIControl* bar, CUIControl* label, int percent) {
  // The figure is held to 0..99, so a finished download still reads 99% here and its end is told
  // by the header text.
  const int shown = std::clamp(percent, 0, 99);
  int fill = 0;
  RECT barRect{0, 0, 0, 0};
  if (auto* progress = dynamic_cast<CUIProgressBar*>(bar)) {
    progress->SetValue(static_cast<UINT>(shown));
    fill = progress->GetProgressLength();
    barRect = progress->GetPos();
  }
  if (label != nullptr) {
    wchar_t text[16];
    std::swprintf(text, 16, L"%d%%", shown);
    label->SetText(text);
    RECT rc = label->GetPos();
    // Moves the label sideways so that its middle follows the end of the fill: it is made 33
    // pixels wide, and 17 is about half. With the bar at 25 and a fill of 100 its left edge lands
    // at 25 + 100 - 17 = 108.
    OffsetRect(&rc, barRect.left + fill - 17 - rc.left, 0);
    label->SetPos(rc);
    // At 0 there is no fill to point at, so the label is hidden.
    label->SetVisible(shown != 0);
  }
  return shown;
}

// Above 60 seconds whole minutes are shown, rounded down; up to 60 the seconds are shown plus one.
// So 150 reads as 2 minutes, 61 as 1 minute and 60 as 61 seconds. Zero and negative values give an
// empty text.
std::wstring TimeLeftPhrase(int secondsLeft) {
  if (secondsLeft > 60) return L"大约剩余 " + std::to_wstring(secondsLeft / 60) + L" 分钟";
  if (secondsLeft > 0) return L"大约剩余 " + std::to_wstring(secondsLeft + 1) + L" 秒";
  return L"";
}

void CDlgCopyProgress::SetProgress(int percent, int secondsLeft) {
  ShowProgressPercent(GetControl(kBar), GetControl(kTip), percent);
  SetControlText(kTime, TimeLeftPhrase(secondsLeft).c_str());
  SetControlVisible(kTime, true);
}

// Runs on each walk tick. Plain mode takes both figures from the binding's status record;
// otherwise the safe box or group space gives the percentage, and the time left is worked out
// here.
void CDlgCopyProgress::UpdateProgress() {
  if (m_bEndedInError) return;  // the failure stays on the window
  const DWORD elapsed = GetTickCount() - m_dwStart;
  int percent = 0;
  int secondsLeft = 0;
  if (PlainMode()) {
    if (m_pBinding == nullptr) return;
    const skyapi::SyncStatusRecord status = m_pBinding->GetSyncStatus(0);
    // Within the first kSettleMs the engine's time figure is not shown, as 0 gives an empty
    // phrase.
    secondsLeft = elapsed < kSettleMs ? 0 : static_cast<int>(status.U32(skyapi::SyncStatusRecord::kTimeLeft));
    percent = static_cast<int>(status.U32(skyapi::SyncStatusRecord::kPercent));
    // Display status 5 counts as 100% only when all items were done beforehand or the settle time
    // has passed. Otherwise a status read just after the start would pass for the end of this
    // download.
    if (status.U32(skyapi::SyncStatusRecord::kDisplayStatus) == 5 && (m_bAllDone || elapsed > kSettleMs)) percent = 100;
  } else {
    ISharedSpaceDownloads* space = m_bSafeBox ? m_helper.SafeBoxSpace() : m_helper.GroupSpace();
    std::uint64_t bytes = 0;
    // Without a space or without figures from it, the window keeps what it last showed.
    if (space == nullptr || !space->GetDownloadProgress(percent, bytes)) return;
    if (bytes != 0 && percent > 0 && elapsed > 0) {
      percent = std::min(percent, 100);
      // Assumes the rest runs at the average pace so far: 25% after 30 seconds gives (100 / 25 -
      // 1) * 30 = 90 seconds left. The test for percent > 0 above keeps the division valid.
      secondsLeft = static_cast<int>((100.0 / percent - 1.0) * (elapsed / 1000.0));
    }
  }
  // Two zeros mean there is nothing to show yet, so the texts stay as they are.
  if (percent == 0 && secondsLeft == 0) return;
  // A failed item leaves the manager's byte total: the rest reaching 100% is not all.
  if (percent >= 100 && !m_bFailed)
    SetHeaderText(Format(L"全部 %d 个项目（共 %ls）已下载完成", m_nItemCount, FormatSizeText(m_totalBytes)));
  SetProgress(percent, secondsLeft);
}

// ---- the window ----

BOOL CDlgCopyProgress::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  // From here on CopyProgressExists and CloseCopyProgress can find this window.
  g_progressWindow.store(GetHWND());
  m_bCancelled = 0;
  LONG_PTR exStyle = GetWindowLongPtrW(GetHWND(), GWL_EXSTYLE);
  // WS_EX_APPWINDOW gives the window its own taskbar button, while a tool window has none. That
  // keeps a minimized download reachable.
  SetWindowLongPtrW(GetHWND(), GWL_EXSTYLE, (exStyle & ~static_cast<LONG_PTR>(WS_EX_TOOLWINDOW)) | WS_EX_APPWINDOW);
  StandardStart(430, 260, true);
  SetWindowTextW(GetHWND(), kCopyProgressTitle);
  SetProgress(0, 0);
  // In external mode the items are not started or walked here; the window only shows figures and
  // signals a cancel.
  if (!m_bExternal) PrepareDownloads();
  // Restarted because the questions in PrepareDownloads may have stood open for a while, and that
  // time would spoil the estimate.
  m_dwStart = GetTickCount();
  SetDialogTimer(kWalkTimer, kWalkMs);
  SetDialogTimer(kShowTimer, kShowMs);
  if (!PlainMode()) m_host.SetPreventSleep(kKeepAwakeKey, true);
  // Going topmost and straight back raises the window above the others without keeping it there.
  SetWindowPos(GetHWND(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetWindowPos(GetHWND(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  return FALSE;
}

void CDlgCopyProgress::CreateFrameControls() {
  CComSkinDialog::CreateFrameControls();
  const RECT c = GetContentRect();
  const int width = c.right - c.left;
  if (CUIProgressBar* bar = AddProgressBar(kBar, c.left + 25, c.bottom - 90, c.left + 25 + width - 50, c.bottom - 73))
    bar->SetRange(0, 100);
  if (CUILabel* tip = AddLabel(kTip, c.left + 25, c.bottom - 109, c.left + 58, c.bottom - 90))
    tip->SetTextStyle(DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SetControlVisible(kTip, false);
  AddButton(kCancel, c.right - 103, c.bottom - 36, c.right - 23, c.bottom - 12, L"取消");
  // A safe box download has no background button, so later code must cope with
  // GetControl(kBackground) finding nothing.
  if (!m_bSafeBox) AddButton(kBackground, c.right - 193, c.bottom - 36, c.right - 113, c.bottom - 12, L"后台下载");
  // The header's picture (centred) draws the download at its right end: the text keeps to
  // the room on its left and is shortened rather than run under the drawing.
  if (CUILabel* header = AddLabel(kHeader, c.left, c.top + 38, c.right, c.top + 77)) {
    header->SetTextStyle(DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    // A content width of 430 leaves 430 - 112 = 318 pixels for the text; a longer one ends in an
    // ellipsis.
    header->SetTextRect(0, 0, width - kHeaderDrawingRoom, 39);
  }
  if (CUILabel* file = AddLabel(kFile, c.left + 27, c.top + 100, c.left + 27 + width - 54, c.top + 120))
    file->SetTextStyle(DT_SINGLELINE | DT_VCENTER | DT_PATH_ELLIPSIS);
  if (CUILabel* time = AddLabel(kTime, c.left + 27, c.top + 120, c.left + 27 + width - 54, c.top + 140))
    time->SetTextStyle(DT_SINGLELINE | DT_VCENTER);
}

// Runs again on WM_PROGRESS_RESKIN, so anything added here has to bear being repeated on existing
// controls. An image that does not load leaves its control as it was.
void CDlgCopyProgress::InitFrameSkin() {
  CComSkinDialog::InitFrameSkin();
  SetControlText(kFrameTitle, kCopyProgressTitle);
  TUIImageInfo image;
  if (auto* bar = dynamic_cast<CUIProgressBar*>(GetControl(kBar)); bar != nullptr && LoadImage(L"prg_copy.png", image, 2)) {
    image.rcStyleBox = RECT{3, 0, 3, 0};
    bar->SetForeImage(image);
  }
  if (auto* tip = dynamic_cast<CUILabel*>(GetControl(kTip)); tip != nullptr && LoadImage(L"progress_tip.png", image))
    tip->SetImage(image.pImage);
  if (auto* header = dynamic_cast<CUILabel*>(GetControl(kHeader)); header != nullptr && LoadImage(L"copy_header.png", image))
    header->SetImage(image.pImage);
  for (int id : {static_cast<int>(kCancel), static_cast<int>(kBackground)}) {
    if (auto* button = dynamic_cast<CUIButton*>(GetControl(id)); button != nullptr && LoadImage(L"btn_common_button1.png", image, 4))
      button->SetImage(image);
    SetButtonTextStyles(id, L"setting_btn_cancel_n", L"setting_btn_cancel_f", L"setting_btn_cancel_p",
                        L"setting_btn_cancel_d");
  }
}

// Nothing to do here: the button texts are given in CreateFrameControls and the title in
// InitFrameSkin.
void CDlgCopyProgress::InitControlTexts() {}

void CDlgCopyProgress::Notify(TNotifyUI& msg) {
  if (msg.Type != NotifyClick || msg.pSender == nullptr) return;
  switch (static_cast<int>(msg.pSender->GetID())) {
    case kCancel:
    // Closing by the frame takes the same way as the cancel button, with the same questions.
    case kFrameClose:
      ConfirmCancelling();
      break;
    case kBackground:
      // Only hides the window. The timers run on, so the walk still reaches its end, and OnDestroy
      // then plays the sound where it would otherwise send the report.
      m_bBackground = 1;
      ::ShowWindow(GetHWND(), SW_HIDE);
      break;
    case kFrameMinimize:
      ::ShowWindow(GetHWND(), SW_MINIMIZE);
      break;
    default:
      break;
  }
}

LRESULT CDlgCopyProgress::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PROGRESS_RESKIN) {
    InitFrameSkin();
    return 0;
  }
  // Esc asks as the cancel button does; it never cancels unasked.
  if (msg == WM_KEYDOWN && wParam == VK_ESCAPE) {
    ConfirmCancelling();
    return 0;
  }
  return CComSkinDialog::HandleMessage(msg, wParam, lParam);
}

void CDlgCopyProgress::OnTimer(UINT_PTR id) {
  if (id == kWalkTimer) {
    if (!m_bExternal) WalkDownloads();
    // WalkDownloads may just have destroyed the window, so the handle is tested again before the
    // controls are touched.
    if (GetHWND() != nullptr && IsWindow(GetHWND())) UpdateProgress();
  } else if (id == kShowTimer) {
    // The show timer is meant to fire once, so it is stopped at its first tick.
    KillDialogTimer(kShowTimer);
    ::ShowWindow(GetHWND(), SW_SHOW);
  }
}

// ---- download mode ----

void CDlgCopyProgress::PrepareDownloads() {
  // Clashes are asked about only when no task file name is set yet and a target is known. With a
  // name already set, the items go to the helper as they are.
  if (m_taskFileName.empty() && !m_targetFolder.empty()) {
    CommonFileOperatePromptRunner common;
    IFileOperatePrompt* prompt = m_pPrompt != nullptr ? m_pPrompt : &common;
    // -1 means that no answer is remembered. The kinds are kept apart: "skip" applied to all files
    // still lets the first clashing folder be asked about.
    int remembered[2] = {-1, -1};  // by kind: file, folder
    std::vector<FileCopyItem> kept;
    for (const FileCopyItem& item : m_items) {
      const std::wstring target = JoinPath(CString(m_targetFolder.c_str()), CString(FileNameOf(item.path).c_str())).GetString();
      // Only the names directly in the target folder are compared; what lies inside a clashing
      // folder is not looked at here.
      if (!PathExists(CString(target.c_str()))) {
        kept.push_back(item);
        continue;
      }
      const int kind = item.isFolder ? 1 : 0;
      int answer = remembered[kind];
      if (answer < 0) {
        int applyToAll = 0;
        answer = item.isFolder
                     ? ShowCommonFileOperatePrompt(prompt, GetHWND(), L"发现同名文件夹，是否要进行合并？", L"合并", L"跳过",
                                                   FileNameOf(target), ParentOf(target), m_items.size() > 1, &applyToAll)
                     : ShowCommonFileOperatePrompt(prompt, GetHWND(), L"发现同名文件，您要使用正在下载的文件替换它吗？",
                                                   L"替换", L"跳过", FileNameOf(target), ParentOf(target),
                                                   m_items.size() > 1, &applyToAll);
        // Answer 2 gives up the whole list, including the items already accepted, not just the
        // current one.
        if (answer == 2) {
          kept.clear();
          break;
        }
        if (applyToAll) remembered[kind] = answer;
      }
      // Only answer 0, the first button, keeps a clashing item; with 1 it is left out.
      if (answer == 0) kept.push_back(item);
    }
    m_items = kept;
  }
  m_nCurrent = 0;
  if (!m_helper.StartDownloads(m_items, m_targetFolder)) {
    // Posted because OnInitDialog is still running and goes on using the window after this return.
    PostMessageW(GetHWND(), WM_CLOSE, 0, 0);
    return;
  }
  DownloadTaskRecord record;
  record.first = m_targetFolder.c_str();
  record.second = m_sourceFolder.c_str();
  int plainDone = 0, fromGroup = 0, fromSafeBox = 0;
  m_expanded.clear();
  for (FileCopyItem& item : m_items) {
    record.items.push_back(item.path.c_str());
    // The listing of a folder goes in before the folder itself, so WalkDownloads comes to a folder
    // after its contents.
    m_helper.ListFolder(item, m_expanded);
    m_expanded.push_back(item);
    if (item.state == 2 && !item.inGroup && !item.inSafeBox) ++plainDone;
    fromGroup |= item.inGroup;
    fromSafeBox |= item.inSafeBox;
  }
  // Holds only when each top-level item is in state 2 and comes from neither a group nor the safe
  // box. An empty list matches too, 0 being equal to 0.
  if (plainDone == static_cast<int>(m_items.size())) m_bAllDone = 1;
  SetSourceKind(fromGroup, fromSafeBox);
  m_totalBytes = 0;
  m_nItemCount = 0;
  for (const FileCopyItem& item : m_expanded) {
    // Folders add neither to the count nor to the bytes: a folder with three files of 10 bytes
    // shows as 3 items and 30 bytes.
    if (item.isFolder) continue;
    m_totalBytes += item.size;
    ++m_nItemCount;
  }
  SetHeaderText(Format(L"正在下载 %d 个项目（共 %ls）", m_nItemCount, FormatSizeText(m_totalBytes)));
  // Saved only for a task that had no name, so an existing record is not overwritten. The finished
  // walk, ShowFailures and OnCancel delete it again.
  if (m_taskFileName.empty() && !m_targetFolder.empty()) {
    m_taskFileName = kDownloadTaskFileName;
    CDownloadTaskStore::Instance().Save(CString(m_taskFileName.c_str()), record);
  }
}

// Each tick passes over the items that are no longer downloading and stops at the first that still
// is. m_nCurrent survives between ticks, so with items 1 and 2 through and 3 running, the next
// tick starts at 3.
void CDlgCopyProgress::WalkDownloads() {
  while (m_nCurrent < m_expanded.size()) {
    const FileCopyItem& item = m_expanded[m_nCurrent];
    int error = 0;
    if (m_helper.IsDownloading(item, error)) {
      SetFileText(L"下载 " + FileNameOf(item.path) + L" 请稍候...");
      return;
    }
    SetFileText(L"复制 " + FileNameOf(item.path) + L" 请稍候...");
    ++m_nCurrent;
    std::wstring reason;
    if (!PlainMode() && m_helper.TransferFailed(item, reason)) {
      // A failed folder marks the download as failed but does not raise the count, which is of
      // files like m_nItemCount.
      if (!item.isFolder) ++m_nFailed;
      m_bFailed = true;
      // The first reason found is the one shown; later ones are dropped.
      if (m_failReason.empty()) m_failReason = reason;
    } else if (!item.isFolder && m_helper.IsTransferFinished(item)) {
      std::lock_guard<std::mutex> hold(m_completedLock);
      // Stored in lower case, because SendFinishedReport looks the paths up in lower case.
      m_completed.insert(Lower(item.path));
    }
  }
  if (m_bFailed) {
    ShowFailures();
    return;
  }
  // An open modal question, such as the one in ConfirmCancel, keeps this window disabled. The walk
  // then leaves it alone, and a later tick, finding m_nCurrent at the end, closes it.
  if (GetHWND() != nullptr && IsWindowEnabled(GetHWND())) {
    if (!m_taskFileName.empty()) CDownloadTaskStore::Instance().Delete(CString(m_taskFileName.c_str()));
    DestroyWindow(GetHWND());
  }
}

// The walk is over and something did not come down: the window stays with the count and
// the reason until the user closes it (its button reads "确定" then and asks nothing).
void CDlgCopyProgress::ShowFailures() {
  // Set before the texts: UpdateProgress returns early on this flag, and its figures would
  // otherwise overwrite them. ConfirmCancelling reads it too and then closes without a question.
  m_bEndedInError = true;
  KillDialogTimer(kWalkTimer);
  if (!m_taskFileName.empty()) CDownloadTaskStore::Instance().Delete(CString(m_taskFileName.c_str()));
  // With only folders failed the count is 0, so the header names no number.
  SetHeaderText(m_nFailed > 0 ? Format(L"%d 个项目下载失败", m_nFailed, L"") : std::wstring(L"下载失败"));
  SetFileText(L"错误原因：" + (m_failReason.empty() ? std::wstring(L"文件没有下载完成。") : m_failReason));
  SetControlText(kTime, L"");
  SetControlText(kCancel, L"确定");
  ::ShowWindow(GetHWND(), SW_SHOW);
}

// ---- cancelling ----

bool CDlgCopyProgress::AskStopDownload() {
  return UIMessageBox(GetHWND(), L"文件下载未完成，\n\n是否取消下载？", kProductName, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// deleteTemp is written only when the user confirms; a refusal returns false and leaves it
// unchanged.
bool CDlgCopyProgress::ConfirmCancel(int& deleteTemp) {
  CDlgConfirm confirm(GetHWND());
  confirm.SetTitle(kProductName);
  confirm.SetMessage(L"文件还没下载完成，确定要取消吗？");
  confirm.SetCaptionText(L"保留临时文件，方便下次续传。");
  confirm.SetExtraText(L"");
  confirm.SetOptions(350, 200);
  confirm.SetChecked(1);
  if (confirm.DoModal(GetHWND()) != IDOK) return false;
  // The box says "keep the temporary files" and starts ticked, so its value is turned round:
  // ticked gives 0, cleared gives 1.
  deleteTemp = confirm.GetCheck() ? 0 : 1;
  return true;
}

void CDlgCopyProgress::ConfirmCancelling() {
  if (m_bEndedInError) {
    DestroyWindow(GetHWND());
    return;
  }
  // The simple question is for external mode or a missing target folder. In the other cases
  // OnCancel asks through ConfirmCancel, so the user meets one question and not two.
  if ((m_bExternal || m_targetFolder.empty()) && !AskStopDownload()) return;
  HWND main = m_host.MainWindow();
  if (main != nullptr && IsWindow(main)) PostMessageW(main, WM_COPY_PROGRESS_CANCELLED, 0, 0);
  // Has to be set before OnCancel, which asks its own question only when this flag is set.
  m_bCancelled = 1;
  OnCancel();
}

void CDlgCopyProgress::OnCancel() {
  if (m_bExternal) {
    // The work belongs to someone else in this mode, so the event is the whole message: the helper
    // and the stored task are not touched.
    SetEvent(m_hCancel);
    EndDialog(IDCANCEL);
    return;
  }
  int deleteTemp = 0;
  if (m_bCancelled && !m_targetFolder.empty() && !ConfirmCancel(deleteTemp)) return;
  SetEvent(m_hCancel);
  m_helper.CancelDownloads(m_items, deleteTemp);
  if (!m_taskFileName.empty()) CDownloadTaskStore::Instance().Delete(CString(m_taskFileName.c_str()));
  // Every mode ends here: the binding keeps the files below a cancelled folder among its
  // requested downloads, so a walk waiting for them would never end.
  DestroyWindow(GetHWND());
}

// ---- the end ----

void CDlgCopyProgress::OnDestroy() {
  HWND main = m_host.MainWindow();
  if (!PlainMode() && m_bMainDisabled) {
    if (main != nullptr && IsWindow(main)) EnableWindow(main, TRUE);
    m_bMainDisabled = false;
  }
  // Cleared only if it still names this window, so that another window registered since then keeps
  // its entry.
  if (g_progressWindow.load() == GetHWND()) g_progressWindow.store(nullptr);
  KillDialogTimer(kWalkTimer);
  if (!PlainMode() && m_pBinding != nullptr &&
      m_pBinding->GetSyncStatus(1).U32(skyapi::SyncStatusRecord::kDisplayStatus) == 5)
    m_host.PostSyncState(1);
  if (main != nullptr && IsWindow(main)) PostMessageW(main, WM_COPY_PROGRESS_CLOSED, 0, 0);
  // External mode gets neither sound nor report.
  if (!m_bExternal) {
    if (m_bBackground) {
      m_host.PlayFinishedSound();
    } else {
      SendFinishedReport();
    }
  }
  // Must stay below SendFinishedReport, which goes through m_items.
  m_items.clear();
  if (!PlainMode()) m_host.SetPreventSleep(kKeepAwakeKey, false);
  CComSkinDialog::OnDestroy();
}

void CDlgCopyProgress::SendFinishedReport() {
  if (m_bReported) return;
  // Set before the checks below, so a report given up there is not tried again.
  m_bReported = true;
  HWND main = m_host.MainWindow();
  if (m_host.IsStopping() || m_targetFolder.empty() || main == nullptr || !IsWindow(main)) return;
  auto info = std::make_unique<DownloadFinishedInfo>();
  // A cancelled download starts as incomplete; the loop below can only raise the flag, not clear
  // it.
  info->incomplete = m_bCancelled;
  std::wstring paths;
  {
    std::lock_guard<std::mutex> hold(m_completedLock);
    for (const FileCopyItem& item : m_items) {
      if (item.isFolder) {
        const std::wstring folder = Lower(item.path);
        int inside = 0;
        // m_completed holds files only, so a folder is judged by the finished files below it. With
        // fileCount 5 and three finished, it is listed and the report is marked incomplete. With
        // fileCount 0 it is not listed, yet does not count as missing.
        for (const std::wstring& done : m_completed)
          if (IsSubPath(CString(folder.c_str()), CString(done.c_str()))) ++inside;
        if (inside > 0) paths += item.path + L"\r\n";
        if (inside < item.fileCount) info->incomplete = 1;
      } else if (m_completed.count(Lower(item.path))) {
        paths += item.path + L"\r\n";
      } else {
        info->incomplete = 1;
      }
      info->fromGroup |= item.inGroup;
      info->fromSafeBox |= item.inSafeBox;
    }
  }
  // Cuts the line break after the last path; with no paths there is nothing to cut.
  if (paths.size() >= 2) paths.resize(paths.size() - 2);
  info->targetFolder = CopyText(m_targetFolder);
  info->paths = CopyText(paths);
  info->itemCount = static_cast<std::int32_t>(m_items.size());
  // The report travels as a number the main window takes back; one not posted is dropped here.
  const std::uintptr_t id = PostedRecords<DownloadFinishedInfo>::Hand(std::move(info));
  if (!PostMessageW(main, WM_DOWNLOAD_FINISHED, static_cast<WPARAM>(id), 0)) PostedRecords<DownloadFinishedInfo>::Take(id);
}
