// The main window's status: the tasks button and its arrow, the theme chooser, the secure
// upload and pushed tips, the user panel's figures and the status bar's texts.
#include "commands/account_info.h"
#include "foundation/ui_config.h"
#include "skydesk/dlg_theme.h"
#include "skydesk/main_dlg.h"
#include "skydesk/reward_summary.h"
#include "skydesk/sec_upload_tip.h"
#include "skydesk/space_picture.h"
#include "skydesk/status_broadcast.h"
#include "ui/progress_bar.h"

#include "main_dlg_common.h"
#include "main_dlg_hosts.h"

namespace desk {

using namespace main_window;

namespace {

// The disk-check record: files the service already held since the counters were last saved,
// then the totals the tip shows (files, bytes, seconds saved).
constexpr size_t kRecentInstantFiles = 0, kInstantFiles = 4, kInstantBytes = 8, kInstantSeconds = 16;

constexpr UINT kTipStepMs = 1, kTipFirstStepMs = 50;

// The paused status with its link to resume.
constexpr const wchar_t* kPausedWithResume = L"同步已暂停，<c #4779c4><u><a key = \"resumesync\">继续同步</a></u></c>";

}  // namespace

// WM_UPDATE_TASK_BUTTON: the tasks button shows while the net-disk view has reward tasks.
void CTaveloDlg::OnUpdateTaskButton(bool enable) {
  SetControlVisible(kTasks, m_pNetDisk != nullptr);
  SetControlEnabled(kTasks, enable && m_pNetDisk != nullptr);
  if (!enable || m_pNetDisk == nullptr) {
    ShowTaskArrow(false);
    return;
  }
  // The rewards still to get, as the view's task list (the session's, when there is one) has them.
  const int open = CountOpenRewardTasks(m_pNetDisk->RewardTasks());
  if (auto* button = dynamic_cast<CUIButton*>(GetControl(kTasks))) {
    const std::wstring tip = RewardButtonTip(open);
    button->SetButtonToolTip(tip.c_str());
    button->SetToolTip(tip.c_str());
  }
  SetButtonImage(*this, kTasks, RewardButtonImage(open, m_pHost->NewHandTaskListShown()));
  // Rewards the user has not looked at yet: the arrow points at the button for a while.
  ShowTaskArrow(open > 0 && !m_pHost->NewHandTaskListShown());
}

void CTaveloDlg::ShowTaskArrow(bool show) {
  auto* arrow = dynamic_cast<CUILabel*>(GetControl(kTaskListLink));
  if (arrow == nullptr) return;
  if (show) {
    arrow->SetVisible(true);
    if (!arrow->IsAnimating()) arrow->StartAnimation(kTaskArrowStepMs);
    SetDialogTimer(kTaskArrowTimer, kTaskArrowMs);
    return;
  }
  KillDialogTimer(kTaskArrowTimer);
  arrow->StopAnimation();
  arrow->ResetAnimation();
  arrow->SetVisible(false);
}

void CTaveloDlg::PostTaskListToggle() {
  if (m_pNetDisk != nullptr)
    PostMessageW(m_pNetDisk->GetHWND(), netdisk::WM_SHOW_TASK_LIST, m_pNetDisk->IsTaskListShown() ? 0 : 1, 0);
}

// The skin button: one chooser, made on the first click, below the button.
void CTaveloDlg::ShowThemeChooser() {
  IThemeHost* themes = m_pHost->ThemeHost();
  if (themes == nullptr) return;
  if (m_pTheme == nullptr) m_pTheme = std::make_unique<CDlgTheme>(m_hWnd, *themes, this);
  RECT button = GetControl(kSkin)->GetPos();
  MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(&button), 2);
  m_pTheme->ShowBelow(button);
  if (m_pHost->Config().GetSetTheme() == 0) {
    m_pHost->Config().SetSetTheme(1);
    SetButtonImage(*this, kSkin, L"btn_skin.png");
  }
}

RECT CTaveloDlg::ViewAreaOnScreen() {
  RECT view = ViewRect();
  MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(&view), 2);
  return view;
}

// WM_SHOW_SECURE_UPLOAD_TIP: 1 opens (grows) the tip, 0 shrinks an open one.
void CTaveloDlg::OnShowSecureUploadTip(bool open) {
  if (!open) {
    if (m_pSecUploadTip == nullptr || !IsWindow(m_pSecUploadTip->GetHWND()) || !IsWindowVisible(m_pSecUploadTip->GetHWND()))
      return;
    m_pSecUploadTip->SetGrowing(false);
    AnimateSecureUploadTip();
    return;
  }
  if (m_pSecUploadTip == nullptr) m_pSecUploadTip = std::make_unique<CDlgSecUploadTip>(m_hWnd);
  if (!m_pSecUploadTip->Create()) return;
  const HWND tip = m_pSecUploadTip->GetHWND();
  if (!IsWindowVisible(tip)) {
    skyapi::FastUploadStatsRecord record;
    if (ZErozeimpl* binding = m_pHost->Binding()) binding->GetDiskCheckRecord(record);
    m_pSecUploadTip->SetCounts(static_cast<int>(record.U32(kInstantFiles)), record.U64(kInstantBytes),
                               static_cast<int>(record.U32(kInstantSeconds)));
  }
  m_pSecUploadTip->Prepare();
  m_pSecUploadTip->Place(ViewAreaOnScreen());
  m_pSecUploadTip->SetGrowing(true);
  // Above the other windows, not topmost, and without taking the activation.
  SetWindowPos(tip, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  SetDialogTimer(kSecUploadTipTimer, kTipFirstStepMs);
}

// Timer 2006: one step; the next after 1 ms while the tip still grows or shrinks.
void CTaveloDlg::AnimateSecureUploadTip() {
  KillDialogTimer(kSecUploadTipTimer);
  if (m_pSecUploadTip == nullptr) return;
  if (m_pSecUploadTip->Step(ViewAreaOnScreen())) SetDialogTimer(kSecUploadTipTimer, kTipStepMs);
}

void CTaveloDlg::HideSecureUploadTip() {
  KillDialogTimer(kSecUploadTipTimer);
  if (m_pSecUploadTip != nullptr && IsWindow(m_pSecUploadTip->GetHWND())) ::ShowWindow(m_pSecUploadTip->GetHWND(), SW_HIDE);
}

// WM_UPDATE_SECURE_UPLOAD: on the net-disk view, after the transfers ended, the line that
// tells how many files the service took over without their upload, with the tip's link.
void CTaveloDlg::OnUpdateSecureUpload() {
  if (m_nCurrentViewId != 1) return;
  ZErozeimpl* binding = m_pHost->Binding();
  if (binding == nullptr) {
    SetControlVisible(kSecUpload, false);
    return;
  }
  skyapi::FastUploadStatsRecord record;
  binding->GetDiskCheckRecord(record);
  const uint32_t files = record.U32(kRecentInstantFiles);
  if (auto* label = dynamic_cast<CUILabel*>(GetControl(kStatusIcon))) {
    TUIImageInfo image;
    label->SetImage(LoadImage(L"icon_sync_ok.png", image) ? image.pImage : nullptr);
  }
  if (files == 0) {
    SetTransferText(L"所有文件已经传输完成。");
    SetControlVisible(kSecUpload, false);
    return;
  }
  wchar_t text[160];
  std::swprintf(text, std::size(text),
                L"所有文件已经传输完成，<c #4779c4><u><a key = \"SecUpload\">秒传</a></u></c> %u 个文件", files);
  SetTransferText(L"");
  SetControlText(kStatusText2, L"");
  SetControlText(kSecUpload, text);
  SetControlVisible(kSecUpload, true);
}

std::wstring CTaveloDlg::RunTipFolder() {
  const std::wstring user = m_pHost->Config().GetUserFolder().GetString();
  return user.empty() ? std::wstring() : std::wstring(JoinPath(user.c_str(), L"tips"));
}

void CTaveloDlg::QueueRunTip(const PsRunTip& tip, UINT delayMs) {
  m_runTips.push_back(tip);
  if (delayMs == 0) PostMessageW(m_hWnd, WM_SHOW_PS_RUN_TIP, 0, 0);
  else SetDialogTimer(kRunTipTimer, delayMs);
}

// WM_SHOW_PS_RUN_TIP: the first queued tip, unless one shows already.
void CTaveloDlg::ShowNextRunTip() {
  if (m_runTips.empty() || (m_pRunTip != nullptr && IsWindow(m_pRunTip->GetHWND()))) return;
  if (m_pRunTipHost == nullptr) m_pRunTipHost = std::make_unique<RunTipHost>(*this);
  if (m_pRunTip == nullptr) m_pRunTip = std::make_unique<CDlgPsRunTips>();
  const PsRunTip tip = m_runTips.front();
  m_pRunTip->SetTip(tip, m_pRunTipHost.get());
  m_runTips.pop_front();
  // A task tip counts as shown once it is up: the next session does not show it again.
  if (m_pRunTip->Show(m_hWnd) && tip.taskId != 0) skydesk::CTipIni::MarkTaskShown(tip.taskId);
}

// WM_SHOW_TASK_ALERT: the reward reminder, made once (again when its window is gone).
void CTaveloDlg::OnShowTaskAlert(bool show) {
  if (!show) {
    if (m_pTaskAlert != nullptr) m_pTaskAlert->Close();
    return;
  }
  if (m_pTaskAlertHost == nullptr) m_pTaskAlertHost = std::make_unique<TaskAlertHost>(*this);
  if (m_pTaskAlert == nullptr) m_pTaskAlert = std::make_unique<CDlgTaskAlert>(m_hWnd, m_pTaskAlertHost.get());
  m_pTaskAlert->Show();
}

std::wstring CTaveloDlg::LotteryButtonTip(int state) {
  if (state < 0) return L"抽奖";
  if (state == 0) return L"今天已经抽奖了，请明天再来点我 ^_^";
  if (state == 2) return L"抽奖中...";
  return L"天天抽奖赚空间";
}

std::wstring CTaveloDlg::FormatSpeed(int kb) {
  wchar_t text[32];
  if (kb < 1000) std::swprintf(text, 32, L"%d KB/s", std::max(kb, 0));
  else std::swprintf(text, 32, L"%.1f MB/s", kb / 1024.0);
  return text;
}

std::wstring CTaveloDlg::FormatSpaceText(uint64_t usedBytes, uint64_t totalBytes) {
  return desk::FormatSpaceText(usedBytes, totalBytes);
}

void CTaveloDlg::RefreshUserPanel() {
  const MainUserInfo info = m_pHost->UserInfo();
  m_sNickName = info.nickName;
  ShowNickName();
  if (info.level > 0) {
    wchar_t level[16];
    std::swprintf(level, 16, L"%d级", info.level);
    SetControlText(kLevel, level);
  } else {
    SetControlText(kLevel, L"");
  }
  if (auto* space = dynamic_cast<CUIProgressBar*>(GetControl(kSpace))) {
    const uint64_t total = info.totalBytes, used = std::min(info.usedBytes, info.totalBytes);
    space->SetValue(total == 0 ? 0 : static_cast<UINT>(used * 1000 / total));
    m_sSpaceText = FormatSpaceText(info.usedBytes, info.totalBytes);
    ShowSpacePicture(*space, m_pHost->RenderSpacePicture());
    // Without the skin's glyph strip the bar says it in text.
    space->SetText(m_spacePicture != nullptr ? L"" : m_sSpaceText.c_str());
  }
  LayoutUserPanel();
}

void CTaveloDlg::RefreshCurrentView() {
  if (m_pNetDisk == nullptr || m_pNetDisk->GetHWND() == nullptr || CurrentView() != m_pNetDisk->GetHWND()) return;
  ZErozeimpl* binding = m_pHost->Binding();
  const std::wstring shown = m_pNetDisk->CurrentPath();
  if (!shown.empty()) m_pNetDisk->ShowFolder(shown, true);
  else if (binding != nullptr) m_pNetDisk->ShowFolder(binding->GetDiskRoot(), false);
}

void CTaveloDlg::ShowSpacePicture(CUIProgressBar& space, HBITMAP picture) {
  // The bar keeps drawing the last picture until the new one is in place.
  std::unique_ptr<Gdiplus::Bitmap> image;
  BITMAP info{};
  if (picture != nullptr && GetObjectW(picture, sizeof(info), &info) != 0 && info.bmBits != nullptr &&
      info.bmBitsPixel == 32)
    image = std::make_unique<Gdiplus::Bitmap>(info.bmWidth, std::abs(info.bmHeight), info.bmWidthBytes,
                                              Gdiplus::PixelFormat32bppPARGB, static_cast<BYTE*>(info.bmBits));
  TUIImageInfo icon;
  if (image != nullptr) {
    icon.pImage = image.get();
    icon.rcSource = RECT{0, 0, info.bmWidth, std::abs(info.bmHeight)};
    const RECT bar = space.GetPos();
    space.SetIconRect(0, 0, bar.right - bar.left, bar.bottom - bar.top);
  }
  space.SetIconImage(icon);
  m_spacePicture = std::move(image);
  if (m_spacePictureBits != nullptr) DeleteObject(m_spacePictureBits);
  m_spacePictureBits = m_spacePicture != nullptr ? picture : nullptr;
  if (m_spacePicture == nullptr && picture != nullptr) DeleteObject(picture);
}

void CTaveloDlg::OnTaskStatus(WPARAM type, LPARAM record) {
  TaskStatusMessage status(record);
  // The end of all transfers settles an upload from the net-disk view (its reward task).
  if (static_cast<int>(type) == kTaskStatusFinished && m_pNetDisk != nullptr) m_pNetDisk->OnTransfersFinished();
  if (m_nCurrentViewId != 1) return;  // only the net-disk view has these texts
  auto icon = [this](const wchar_t* name) {
    TUIImageInfo image;
    auto* label = dynamic_cast<CUILabel*>(GetControl(kStatusIcon));
    if (label != nullptr) label->SetImage(LoadImage(name, image) ? image.pImage : nullptr);
  };
  SetControlVisible(kSpeed, false);
  SetControlVisible(kSecUpload, false);
  SetControlVisible(kRetry, static_cast<int>(type) == kTaskStatusError && m_pHost->Binding() != nullptr);
  auto show = [&](const wchar_t* iconName, const wchar_t* text) {
    icon(iconName);
    SetTransferText(text);
    SetControlText(kStatusText2, L"");
  };
  switch (static_cast<int>(type)) {
    case kTaskStatusPaused:
      // Signed in, the paused text offers the resumption.
      show(L"icon_sync_pause.png", m_pHost->CanAct() ? kPausedWithResume : L"同步已暂停");
      break;
    case kTaskStatusRunning:
      show(L"icon_sync_running.png", L"正在同步");
      break;
    case kTaskStatusError: {
      const auto* error = status.As<CTaskStatusSyncErrorInfo>();
      show(L"icon_sync_error.png", error != nullptr ? error->text.c_str() : L"同步出错");
      break;
    }
    case kTaskStatusFinished:
      show(L"icon_sync_ok.png", L"所有文件已经传输完成。");
      if (m_pHost->Binding() != nullptr) PostMessageW(m_hWnd, WM_UPDATE_SECURE_UPLOAD, 0, 0);
      break;
    case kTaskStatusProgress: {
      icon(L"icon_sync_running.png");
      const auto* progress = status.As<CTaskStatusProgressInfo>();
      if (progress == nullptr) break;
      const int remaining = std::max(0, progress->firstSum - progress->thirdSum);
      wchar_t files[64];
      std::swprintf(files, 64, L"剩余文件：%d", remaining);
      SetTransferText(files);
      SetControlText(kStatusText2, L"");
      SetControlText(kSpeed, FormatSpeed(progress->value12).c_str());
      SetControlVisible(kSpeed, true);
      break;
    }
    default:
      break;
  }
}

void CTaveloDlg::SetTransferText(const wchar_t* text) {
  m_sTransferText = text;
  SetStatusText(kStatusText1, text);
}

// The view reports its selection after every listing, an empty one too: that must not wipe
// the transfer state's line (an empty folder would never show it).
void CTaveloDlg::ShowSelectionTexts(const std::wstring& name, const std::wstring& detail) {
  SetStatusText(kStatusText1, name.empty() ? m_sTransferText : name);
  SetControlText(kStatusText2, detail.c_str());
}

void CTaveloDlg::SetStatusText(int id, const std::wstring& text) {
  auto* label = dynamic_cast<CUILabel*>(GetControl(id));
  if (label == nullptr) return;
  const RECT rc = label->GetPos();
  const int width = rc.right - rc.left;
  std::wstring shown = text;
  if (text.find(L'<') == std::wstring::npos && width > 0 && label->MeasureText(text.c_str()).cx > width) {
    // The longest start that fits with the ellipsis after it.
    size_t fits = 0, tooLong = text.size();
    while (tooLong - fits > 1) {
      const size_t mid = (fits + tooLong) / 2;
      if (label->MeasureText((text.substr(0, mid) + L"…").c_str()).cx <= width) fits = mid;
      else tooLong = mid;
    }
    shown = text.substr(0, fits) + L"…";
  }
  label->SetText(shown.c_str());
  label->SetToolTip(shown == text ? L"" : text.c_str());
}

}  // namespace desk
