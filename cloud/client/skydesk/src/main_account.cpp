// The main window's account side: the lock, the notices, the portrait, the nickname and the
// pending shares.
#include "safebox/dlg_safebox.h"
#include "albums_viewer/album_picture_view.h"
#include "commands/account_info.h"
#include "commands/notice_cmd.h"
#include "foundation/path_util.h"
#include "foundation/ui_config.h"
#include "shell/thumbnail_common.h"
#include "skydesk/dlg_theme.h"
#include "skydesk/hand_over.h"
#include "skydesk/main_dlg.h"
#include "ui/button.h"
#include "ui/edit_ctrl.h"
#include "viewer/player_window.h"
#include "win/file.h"
#include "win/shell.h"

#include "main_dlg_common.h"

namespace desk {

using namespace main_window;

void CTaveloDlg::StartLockServices() {
  if (m_pHost->CanLock()) {
    CUIConfig& config = m_pHost->Config();
    const bool registered = m_pHost->RegisterLockHotKey(m_hWnd, static_cast<UINT>(config.GetLockHotKeyVCode()),
                                                        static_cast<UINT>(config.GetLockHotKeyFlag()), false);
    // Another program has the combination: told once a little later, in the tray.
    if (!registered && !m_bHotKeyConflictTold) {
      m_bHotKeyConflictTold = true;
      SetDialogTimer(kHotKeyConflictTimer, kHotKeyConflictDelayMs);
    }
  }
  FollowAutoLock();
}

// ---- the portrait ---------------------------------------------------------------------

void CTaveloDlg::ModifyHeadImage() {
  // One dialog at a time; the compact frame's small portrait opens none.
  if (m_pHeadImageDialog != nullptr || m_nCaptionHeight < 1) return;
  auto* head = dynamic_cast<CUIButton*>(GetControl(kHeadImage));
  Gdiplus::Image* shown = head != nullptr ? head->GetImage().pImage : nullptr;
  const int side = CDlgModifyHeadImage::kCurrentSize;
  const std::unique_ptr<Gdiplus::Bitmap> current(shown != nullptr ? shell::ScaledCopy(shown, side, side) : nullptr);
  CDlgModifyHeadImage dialog(m_hWnd, current.get(), this);
  m_pHeadImageDialog = &dialog;
  const int result = dialog.DoModal(m_hWnd);
  m_pHeadImageDialog = nullptr;
  if (result == IDOK) SetPortrait(dialog.TakeNewImage());
}

void CTaveloDlg::SetPortrait(std::unique_ptr<Gdiplus::Bitmap> image) {
  if (image == nullptr) return;
  // The button lets go of the old portrait before it is freed.
  std::unique_ptr<Gdiplus::Bitmap> old = std::move(m_portrait);
  m_portrait.reset(shell::ScaledCopy(image.get(), kPortraitSize, kPortraitSize));
  ShowPortrait();
}

void CTaveloDlg::OnSetPortraitFile(LPARAM lParam) {
  // Only a path this process handed over; a file that is no picture keeps the portrait.
  const auto path = MainWindowText<WM_SET_PORTRAIT_FILE>::Take(lParam);
  if (path == nullptr) return;
  SetPortrait(CDlgModifyHeadImage::LoadSquarePicture(path->text, kPortraitSize));
}

void CTaveloDlg::ShowPortrait() {
  auto* head = dynamic_cast<CUIButton*>(GetControl(kHeadImage));
  if (head == nullptr) return;
  TUIImageInfo image;
  if (m_portrait != nullptr) {
    image.pImage = m_portrait.get();
    image.rcSource = RECT{0, 0, kPortraitSize, kPortraitSize};
    head->SetImage(image);
  } else if (LoadImage(L"portrait.png", image, 1)) {
    head->SetImage(image);
  }
  head->Invalidate();
}

int CTaveloDlg::ShowHeadImageMessage(HWND owner, const std::wstring& text) {
  return m_pHost->ShowMessage(owner, text, CDlgModifyHeadImage::kTitle, MB_OK | MB_ICONWARNING);
}

CUIConfig* CTaveloDlg::HeadImageSettings() { return &m_pHost->Config(); }

void CTaveloDlg::AskNoticeCount() {
  if (m_bNoticeCountAsked || !m_pHost->CanAct()) return;
  if (m_pNoticeCmd == nullptr) m_pNoticeCmd = std::make_unique<skydesk::CloudCmd>();
  skydesk::RequestNoticeCount(*m_pNoticeCmd, m_hWnd, WM_NOTICE_COUNT);
  // Without the engine's link nothing went out: the engine's next ready asks again.
  m_bNoticeCountAsked = m_pNoticeCmd->Task() != nullptr;
}

void CTaveloDlg::AskAccountInfo() {
  if (m_bAccountInfoAsked || !m_pHost->CanAct()) return;
  const std::wstring cookies = m_pHost->AccountCookies();
  if (cookies.empty()) return;
  // Without the HTTP library nothing goes out: the engine's next ready tries again.
  if (!m_pAccountInfo->Init(cookies.c_str(), m_hWnd)) return;
  m_nNickNameChangesAsked = m_nNickNameChanges;
  m_bAccountInfoAsked = m_pAccountInfo->RequestUserInfo();
  if (m_bAccountInfoAsked) m_pAccountInfo->RequestBindAccount();
  AskTaskTip();
}

void CTaveloDlg::OnBindAccountReply() {
  const skydesk::AccountReply reply = m_pAccountInfo->BindAccountCallback().Result();
  if (reply.type != skydesk::kCmdOk || reply.value.IsEmpty()) {
    if (reply.type != skydesk::kCmdOk)
      m_pHost->WriteLog(L"app", L"get bind account failed: " + std::to_wstring(reply.type) + L"," +
                                    std::to_wstring(reply.code) + L" " + reply.message.GetString());
    return;
  }
  m_sBindAccount = reply.value.GetString();
  if (auto* button = dynamic_cast<CUIButton*>(GetControl(kNickButton))) {
    const std::wstring tip = L"帐号：" + m_sBindAccount;
    button->SetButtonToolTip(tip.c_str());  // the one the button shows on hovering
    button->SetToolTip(tip.c_str());
  }
}

// ---- the task tip ----------------------------------------------------------------------------

namespace {

constexpr const wchar_t* kTaskTipFile = L"skydesk_tip.ini";

std::wstring TaskTipPicture(const std::wstring& folder, int id) {
  return JoinPath(folder.c_str(), (L"task_tip_" + std::to_wstring(id) + L".img").c_str()).GetString();
}

}  // namespace

void CTaveloDlg::AskTaskTip() {
  if (m_bTaskTipAsked) return;
  const std::wstring folder = RunTipFolder();
  const CString url = skydesk::GetTaskTipUrl();
  // Only over https: the file says which pictures and pages the client opens.
  if (folder.empty() || url.Left(8).CompareNoCase(L"https://") != 0) return;
  SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  if (!m_pAccountInfo->SetDownloadNotify(m_hWnd)) return;
  m_bTaskTipAsked = m_pAccountInfo->DownloadTipIni(url, JoinPath(folder.c_str(), kTaskTipFile));
}

void CTaveloDlg::OnTaskTipFile() {
  const skydesk::AccountReply reply = m_pAccountInfo->IniCallback().Result();
  if (reply.type != skydesk::kCmdOk || reply.value.IsEmpty()) return;  // no tip published
  skydesk::TipTask tip;
  const bool shown = skydesk::CTipIni::ParseTask(reply.value, skydesk::CurrentTipClient(), tip);
  DeleteFileW(reply.value.GetString());
  // The picture is fetched from the web only; where it goes is the client's own choice.
  if (!shown || !IsWebLink(tip.image.GetString())) return;
  m_pAccountInfo->SetTipTask(tip);
  m_pAccountInfo->DownloadTipImage(TaskTipPicture(RunTipFolder(), tip.id).c_str());
}

void CTaveloDlg::OnTaskTipPicture() {
  const skydesk::AccountReply reply = m_pAccountInfo->ImageCallback().Result();
  const skydesk::TipTask& tip = m_pAccountInfo->GetTipTask();
  if (reply.type != skydesk::kCmdOk || tip.id == 0 || reply.value != TaskTipPicture(RunTipFolder(), tip.id).c_str()) return;
  PsRunTip run;
  run.width = tip.width;
  run.height = tip.height;
  run.seconds = tip.showTime;
  run.openInClient = tip.needLogin != 0;  // the page wants the signed-in user
  run.picture = reply.value.GetString();
  run.link = tip.link.GetString();
  run.taskId = tip.id;
  QueueRunTip(run, static_cast<UINT>(std::max(0, tip.showDelay)) * 1000u);
}

void CTaveloDlg::OnNickNameReply() {
  const skydesk::AccountReply reply = m_pAccountInfo->NickNameCallback().Result();
  if (reply.type != skydesk::kCmdOk) {
    m_pHost->WriteLog(L"app", L"get nickname failed: " + std::to_wstring(reply.type) + L"," +
                                  std::to_wstring(reply.code) + L" " + reply.message.GetString());
    return;
  }
  // A change under way, or one made since the question, has the last word.
  if (!reply.value.IsEmpty() && m_sNickNameAsked.empty() && m_nNickNameChanges == m_nNickNameChangesAsked)
    TakeNickName(reply.value.GetString());
}

void CTaveloDlg::OnNickNameSet() {
  const skydesk::AccountReply reply = m_pAccountInfo->ModifyCallback().Result();
  const std::wstring asked = std::move(m_sNickNameAsked);
  m_sNickNameAsked.clear();
  if (reply.type == skydesk::kCmdOk) {
    ++m_nNickNameChanges;
    TakeNickName(reply.value.IsEmpty() ? asked : std::wstring(reply.value.GetString()));
    return;
  }
  m_pHost->WriteLog(L"app", L"modify nickname failed: " + std::to_wstring(reply.type) + L"," +
                                std::to_wstring(reply.code) + L" " + reply.message.GetString());
  ShowNickName();  // the service kept the current one
  std::wstring text = L"修改昵称失败";
  if (!reply.message.IsEmpty()) text += L"：" + std::wstring(reply.message.GetString());
  m_pHost->ShowMessage(m_hWnd, text, kProductName, MB_ICONEXCLAMATION);
}

void CTaveloDlg::OnNickEditClosed(bool escape) {
  CUIControl* edit = GetControl(kNickEdit);
  if (edit == nullptr) return;
  const std::wstring text = edit->GetText().GetData();
  if (escape || text.empty() || text == m_sNickName || !m_sNickNameAsked.empty()) {
    ShowNickName();
    return;
  }
  if (!m_pAccountInfo->ModifyNickName(text.c_str())) {
    ShowNickName();  // nothing went out (no library)
    return;
  }
  m_sNickNameAsked = text;
  if (IThemeHost* stats = m_pHost->ThemeHost()) stats->SendClickStat(L"control", 7, 1);
}

void CTaveloDlg::TakeNickName(const std::wstring& nickname) {
  m_sNickName = nickname;
  m_pHost->Config().SetLastNickName(nickname.c_str());
  ShowNickName();
}

void CTaveloDlg::ShowNickName() {
  SetControlText(kNickLabel, m_sNickName.empty() ? L"未登录用户" : m_sNickName.c_str());
  auto* edit = dynamic_cast<CUIEdit*>(GetControl(kNickEdit));
  // Not while the user types in it.
  if (edit != nullptr && edit->GetEditWindow() == nullptr) edit->SetText(m_sNickName.c_str());
}

void CTaveloDlg::OnNoticeCount(LPARAM command) {
  // Only the window's own command is read (lParam names it).
  if (m_pNoticeCmd == nullptr || reinterpret_cast<skydesk::CloudCmd*>(command) != m_pNoticeCmd.get()) return;
  const CString newest = skydesk::OnNoticeCountReply(*m_pNoticeCmd, m_pHost->Config());
  if (newest.IsEmpty()) return;  // nothing newer than the notices read, or no answer
  const std::wstring time = newest.GetString();
  if (m_sNewestNotice.empty() || time > m_sNewestNotice) m_sNewestNotice = time;
  SetDialogTimer(kNoticeTipTimer, kNoticeTipDelayMs);
}

void CTaveloDlg::ShowNoticeTip() {
  CUIControl* nick = GetControl(kNickButton);
  if (nick == nullptr) return;
  const RECT pos = nick->GetPos();
  POINT at{pos.left, pos.top - kNoticeTipRise};
  ClientToScreen(m_hWnd, &at);
  ComTipLook look;
  look.slideDirection = 3;  // up out of the button
  look.notifyWindow = m_hWnd;
  m_pHost->ShowComTip(kNoticeTipText, at.x, at.y, kNoticeTipWidth, kNoticeTipHeight, kNoticeTipSeconds, look);
}

void CTaveloDlg::OnShowNotice() {
  KillDialogTimer(kNoticeTipTimer);  // the user is on the way to the notices already
  m_pHost->OpenWebLink(L"notice");
  if (!m_sNewestNotice.empty()) skydesk::MarkNoticesRead(m_pHost->Config(), CString(m_sNewestNotice.c_str()));
}

void CTaveloDlg::OnShowNoticeLink() {
  if (m_sNoticeLink.empty()) return;
  // A hidden window shows it once it is up again.
  if (!IsWindowVisible(m_hWnd)) {
    SetDialogTimer(kNoticeLinkTimer, kNoticeLinkRetryMs);
    return;
  }
  RECT pos{0, 0, 0, 0};
  if (CUIControl* tab = GetControl(kTabNetDisk)) pos = tab->GetPos();
  POINT at{pos.left, pos.bottom};
  ClientToScreen(m_hWnd, &at);
  const std::wstring markup = L"<a>" + m_sNoticeLink + L"</a>";
  m_sNoticeLink.clear();
  // A click on the promotion opens its page, not the notices.
  m_pHost->ShowComTip2(markup, at.x, at.y, kNoticeLinkWidth, kNoticeLinkHeight, m_bNoticeIsPromotion ? kPromotionClick : 0);
}

void CTaveloDlg::FollowAutoLock() {
  if (m_hWnd == nullptr || !IsWindow(m_hWnd)) return;
  if (m_pHost->AutoLockPeriod() > 0) SetDialogTimer(kAutoLockTimer, kAutoLockCheckMs);
  else KillDialogTimer(kAutoLockTimer);
}

void CTaveloDlg::CheckIdleLock() {
  const int period = m_pHost->AutoLockPeriod();
  if (period <= 0) {
    KillDialogTimer(kAutoLockTimer);
    return;
  }
  if (m_pHost->IsLocked()) return;
  // Someone watching a video gives no input and must not be locked out of it.
  HWND player = FindWindowW(CDlgFFMpegPlayer::kClassName, nullptr);
  if (player != nullptr && IsWindowVisible(player)) return;
  LASTINPUTINFO input{sizeof(LASTINPUTINFO), 0};
  if (!GetLastInputInfo(&input)) return;
  if (GetTickCount() - input.dwTime > static_cast<DWORD>(period)) LockClient(false);
}

void CTaveloDlg::LockClient(bool bringToFront) {
  if (m_pHost->Lock(bringToFront) != 0 && ViewOf(kRowSafeBox) != nullptr)
    PostMessageW(ViewOf(kRowSafeBox), skydesk::WM_LOCK_SAFEBOX, 0, 0);
}

std::wstring CTaveloDlg::LockMenuText() {
  std::wstring text = CComSkinDialog::SkinTextOr(L"Text_Main_Sub_Menu_Lock", L"锁定云盘(&L)");
  if (m_pHost->IsLockHotKeyRegistered()) {
    const std::wstring key = m_pHost->LockHotKeyName();
    if (!key.empty()) text += L"\t" + key;
  }
  return text;
}

void CTaveloDlg::QueuePendingShare(const std::vector<std::wstring>& mirrorPaths) {
  if (m_pPendingShares == nullptr) m_pPendingShares = std::make_unique<PendingShareQueue>();
  m_pPendingShares->Add(mirrorPaths);
  if (m_hWnd != nullptr) PostMessageW(m_hWnd, WM_PENDING_SHARE, 0, 0);
}

ShareLinkHooks CTaveloDlg::ShareDialogHooks() {
  ShareLinkHooks hooks;
  hooks.userFolder = m_pHost->Config().GetUserFolder().GetString();
  IMainWindowHost* host = m_pHost;
  hooks.openServicePage = [host](const std::wstring& key) { host->OpenWebLink(key); };
  hooks.recordStat = [host](int event) { host->RecordStatEvent(event); };
  hooks.writeLog = [host](const std::wstring& line) { host->WriteLog(L"app", line); };
  return hooks;
}

std::vector<std::wstring> CTaveloDlg::PendingSharePaths() const {
  return m_pPendingShares != nullptr ? m_pPendingShares->Paths() : std::vector<std::wstring>{};
}

void CTaveloDlg::OnPendingShare() {
  // One dialog at a time: paths queued while it is up wait for the round after it.
  if (m_pPendingShares == nullptr || m_pPendingShares->Empty() || m_bPendingShareOpen) return;
  ZErozeimpl* binding = m_pHost->Binding();
  if (binding == nullptr) return;
  KillDialogTimer(kPendingShareTimer);
  if (m_pHost->CanAct()) {
    const std::vector<std::wstring> ready = TakeReadyShares(*binding, *m_pPendingShares);
    if (!ready.empty()) {
      m_bPendingShareOpen = true;
      if (m_openPendingShare) {
        m_openPendingShare(m_hWnd, ready);
      } else {
        skydesk::BindingSharingEngine engine(*binding);
        RunShareLinkDialog(m_hWnd, engine, ready, ShareDialogHooks());
      }
      m_bPendingShareOpen = false;
    }
  }
  // Locked or signed out: the queue waits as it is.
  if (m_hWnd != nullptr && IsWindow(m_hWnd) && !m_pPendingShares->Empty())
    SetDialogTimer(kPendingShareTimer, kPendingShareRetryMs);
}

void CTaveloDlg::ShowNoticeBar(const std::wstring& text) {
  if (!text.empty()) SetControlText(kNoticeBar, text.c_str());
  SetControlVisible(kNoticeBar, true);
}

void CTaveloDlg::HideNoticeBar() { SetControlVisible(kNoticeBar, false); }

}  // namespace desk
