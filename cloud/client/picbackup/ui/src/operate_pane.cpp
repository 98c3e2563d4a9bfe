// CViewPictureBackupOperate: the pages of the scan-and-backup cycle and their buttons.
#include "picbackup_ui/operate_pane.h"

#include "albums/album_message_box.h"
#include "picbackup/disk_scan.h"
#include "picbackup/picture_info.h"
#include "ui/animation.h"
#include "ui/button.h"
#include "ui/container.h"
#include "ui/label.h"

namespace picbackup_ui {

namespace {

// The controls of a page; null where the page has none.
struct PageControls {
  const wchar_t* group;
  const wchar_t* icon;
  const wchar_t* title;
  const wchar_t* subtitle;
  const wchar_t* progress;
};
constexpr PageControls kPages[5] = {
    {nullptr, nullptr, nullptr, nullptr, nullptr},
    {L"grpOptScan", L"anmOptScanIcon", L"lblOptScanTitle", L"lblOptScanSubTitle", L"anmOptScanProgress"},
    {L"grpOptScanFinish", L"anmOptScanFinishIcon", L"lblOptScanFinishTitle", L"lblOptScanFinishSubTitle",
     L"anmOptScanFinishProgress"},
    {L"grpOptBackup", L"anmOptBackupIcon", L"lblOptBackupTitle", L"lblOptBackupSubTitle", L"anmOptBackupProgress"},
    {L"grpOptBackupFinish", nullptr, nullptr, L"lblOptBackupFinishSubTitle", nullptr},
};

constexpr UINT kPathTitleStyle = DT_PATH_ELLIPSIS | DT_SINGLELINE | DT_VCENTER;
constexpr int kCountFound = 1, kCountLeft = 2, kCountComplete = 3, kCountListedBackedUp = 3;

const wchar_t* const kFoundAllBackedUp =
    L"已找到 <c #ff001e>%llu</c> 张图片（已全部备份到网络相册），即使电脑出问题，它们也不会丢失";
const wchar_t* const kFoundSomeLeft =
    L"已找到 <c #ff001e>%llu</c> 张图片（<c #ff001e>%llu</c> 张未备份），把它们备份到网络相册后，即使电脑出问题，它们也不会丢失";
const wchar_t* const kScanHint = L"把图片扫描并备份到网络相册后，即使电脑损坏，图片也不会丢失";
const wchar_t* const kBackingUp = L"已备份 <c #ff001e>%llu</c> 张，还有 <c #ff001e>%llu</c> 张未备份";

CString Format1(const wchar_t* pattern, uint64_t a) {
  CString s;
  s.Format(pattern, static_cast<unsigned long long>(a));
  return s;
}
CString Format2(const wchar_t* pattern, uint64_t a, uint64_t b) {
  CString s;
  s.Format(pattern, static_cast<unsigned long long>(a), static_cast<unsigned long long>(b));
  return s;
}
// The found-count subtitle of the scan and of its finish.
CString FoundText(uint64_t found, uint64_t complete) {
  return found == complete ? Format1(kFoundAllBackedUp, found) : Format2(kFoundSomeLeft, found, found - complete);
}

}  // namespace

std::wstring ScanScopeText() {
  return L"扫描桌面、文档和本机其他磁盘中大于" + std::to_wstring(picbackup::kMinPictureBytes / 1024) + L"KB、至少" +
         std::to_wstring(picbackup::kMinPictureSide) + L"×" + std::to_wstring(picbackup::kMinPictureSide) +
         L"像素的JPG图片";
}

int StopBackupBoxWidth(std::uint64_t left) { return left > 10000 ? 420 : (left > 1000 ? 400 : 390); }

bool CloseConfirmBox(const wchar_t* caption) {
  const HWND box = FindWindowW(kMessageBoxClass, caption);
  if (box == nullptr) return false;
  PostMessageW(box, WM_KEYDOWN, 'N', 0);
  return true;
}

CViewPictureBackupOperate::CViewPictureBackupOperate(picbackup::CPictureBackupManager& manager,
                                                     IPictureBackupPaneHost& app)
    : CPictureBackupChildPane(manager, app, 1) {
  SetSkinFile(kOperateSkin);
  m_ask = [](HWND owner, const Confirm& c) {
    const RECT rc{0, 0, c.size.cx, c.size.cy};
    return skydesk::ShowPictureBackupMessageBox(owner, c.text, c.subText, c.caption, MB_OKCANCEL, c.okText, c.cancelText,
                                                &rc, true);
  };
}

void CViewPictureBackupOperate::OnPaneCreated() {
  InitControls();
  ReloadSkin();
}

void CViewPictureBackupOperate::InitControls() {
  for (int page = 1; page <= 4; ++page) ShowPageChildren(page, false);
  if (CUILabel* title = FindLabel(L"lblOptScanTitle")) title->SetTextStyle(kPathTitleStyle);
}

void CViewPictureBackupOperate::ShowPageChildren(int page, bool show) {
  if (page < 1 || page > 4) return;
  auto* group = dynamic_cast<CUIContainer*>(FindControl(kPages[page].group));
  if (group == nullptr) return;
  // The pages' groups all cover the band: a group left shown with its controls hidden
  // would still take the mouse from the page over it.
  group->SetVisible(show);
  for (int i = 0; i < group->GetCount(); ++i)
    if (CUIControl* child = group->GetItemAt(i)) child->SetVisible(show);
}

void CViewPictureBackupOperate::SetSelectedCount(DWORD high, DWORD low) {
  const bool any = high != 0 || low != 0;
  if (m_page == 2) EnableControl(L"btnOptScanFinishBackup", any);
  else if (m_page == 3) EnableControl(L"btnOptBackupBackup", any);
}

// ---- pages ----

void CViewPictureBackupOperate::SwitchPage(int page, int subState) {
  if (page == m_page && subState == m_subState) return;
  if (page != m_page) ShowPageChildren(m_page, false);
  if (m_page >= 1 && m_page <= 3) {
    if (auto* icon = dynamic_cast<CUIAnimation*>(FindControl(kPages[m_page].icon))) {
      m_savedFrame = icon->GetFrame();
      icon->Stop();
    }
    if (auto* bar = dynamic_cast<CUIAnimationBar*>(FindControl(kPages[m_page].progress))) {
      m_savedValue = bar->GetValue();
      bar->Stop();
    }
  }
  if (HWND parent = GetParent(m_hWnd))
    SendMessageW(parent, WM_PICBACKUP_LAYOUT, MAKEWPARAM(m_page, page), MAKELPARAM(m_subState, subState));
  if (page != m_page) ShowPageChildren(page, true);
  m_prevPage = m_page;
  m_prevSubState = m_subState;
  m_page = page;
  m_subState = subState;
  DrawPage();
}

void CViewPictureBackupOperate::DrawPage() {
  switch (m_page) {
    case 1: DrawScan(); break;
    case 2: DrawScanFinished(); break;
    case 3: DrawBackup(); break;
    case 4: DrawBackupFinished(); break;
    default: break;
  }
}

// The page's icon at the saved frame and its bar at the saved value, both started or
// stopped.
void CViewPictureBackupOperate::RestoreAnimations(int page, bool play) {
  if (auto* icon = dynamic_cast<CUIAnimation*>(FindControl(kPages[page].icon))) {
    icon->SetFrame(m_savedFrame);
    if (play) icon->Play(0);
    else icon->Stop();
  }
  if (auto* bar = dynamic_cast<CUIAnimationBar*>(FindControl(kPages[page].progress))) {
    bar->SetValue(m_savedValue);
    if (play) bar->Play(bar->GetInterval());
    else bar->Stop();
  }
}

void CViewPictureBackupOperate::DrawScan() {
  if (m_subState < 0 || m_subState > 2) return;
  switch (m_subState) {
    case 0: {
      const bool firstTime = m_prevPage == 0 || (m_prevPage == 1 && m_prevSubState == 2);
      RestoreAnimations(1, false);
      SetLabel(L"lblOptScanTitle", firstTime ? L"尚未开始扫描电脑中的图片，建议您立刻开始扫描" : L"扫描被终止，建议您重新扫描并备份");
      if (firstTime) SetLabel(L"lblOptScanSubTitle", ScanScopeText().c_str());
      if (CUIButton* start = FindButton(L"btnOptScanStart")) start->SetText(firstTime ? L"开始扫描" : L"重新扫描");
      ShowControl(L"btnOptScanStart", true);
      EnableControl(L"btnOptScanStart", true);
      ShowControl(L"btnOptScanCancel", false);
      break;
    }
    case 1: {
      RestoreAnimations(1, true);
      CString title;
      title.Format(L"正在扫描文件夹：%s", L"");
      SetLabel(L"lblOptScanTitle", title);
      SetLabel(L"lblOptScanSubTitle", Format1(kFoundAllBackedUp, 0));
      ShowControl(L"btnOptScanStart", false);
      EnableControl(L"btnOptScanStart", true);
      ShowControl(L"btnOptScanCancel", true);
      break;
    }
    case 2:
      RestoreAnimations(1, true);
      SetLabel(L"lblOptScanTitle", L"正在载入图片列表，请稍候...");
      SetLabel(L"lblOptScanSubTitle", kScanHint);
      if (CUIButton* start = FindButton(L"btnOptScanStart")) start->SetText(L"开始扫描");
      ShowControl(L"btnOptScanStart", true);
      EnableControl(L"btnOptScanStart", false);
      ShowControl(L"btnOptScanCancel", false);
      break;
    default:
      break;
  }
}

void CViewPictureBackupOperate::DrawScanFinished() {
  if (m_subState != 0 && m_subState != 1) return;
  if (auto* icon = dynamic_cast<CUIAnimation*>(FindControl(kPages[2].icon))) icon->SetFrame(m_savedFrame);
  if (m_subState == 0) {
    const uint64_t found = Count(kCountFound), complete = Count(kCountComplete);
    SetLabel(L"lblOptScanFinishTitle", found != 0      ? L"为防止电脑出问题时丢失图片，建议您立即备份"
                                       : complete != 0 ? L"您的所有图片都已备份到网络相册"
                                                       : L"扫描完成，没有找到需要备份的图片");
    if (found != 0)
      SetLabel(L"lblOptScanFinishSubTitle", FoundText(found, complete));
    else
      SetLabel(L"lblOptScanFinishSubTitle", complete != 0 ? L"定期扫描图片，并把它们备份到永久免费且不限容量的网络相册，可以有效防止丢失图片"
                                                          : CString(ScanScopeText().c_str()));
    EnableControl(L"btnOptScanFinishBackup", found != 0);
  } else {
    SetLabel(L"lblOptScanFinishTitle", Format1(L"备份被终止了，还有 <c #ff001e>%llu</c> 张图片没有备份", Count(kCountLeft)));
    SetLabel(L"lblOptScanFinishSubTitle", L"为防止电脑损坏后丢失图片，建议您点击“立即备份”，把剩下的图片备份完");
    EnableControl(L"btnOptScanFinishBackup", true);
  }
  if (auto* bar = dynamic_cast<CUIAnimationBar*>(FindControl(kPages[2].progress))) bar->SetValue(m_savedValue);
}

void CViewPictureBackupOperate::DrawBackup() {
  if (m_subState != 0 && m_subState != 1) return;
  const bool running = m_subState == 0;
  RestoreAnimations(3, running);
  if (running) {
    SetLabel(L"lblOptBackupTitle", L"正在备份电脑中的图片");
    SetLabel(L"lblOptBackupSubTitle", Format2(kBackingUp, Count(kCountComplete), Count(kCountLeft)));
  } else {
    const uint64_t found = Count(kCountFound);
    const uint64_t listed = static_cast<uint64_t>(m_manager.GetCount64(kCountListedBackedUp));
    SetLabel(L"lblOptBackupTitle", found == listed ? L"备份已完成" : L"请选择要备份的照片");
    SetLabel(L"lblOptBackupSubTitle",
             found == listed
                 ? Format1(L"已备份 <c #ff001e>%llu</c> 张（已全部备份到网络相册），即使电脑出问题，它们也不会丢失", listed)
                 : Format2(L"已备份 <c #ff001e>%llu</c> 张，还有 <c #ff001e>%llu</c> 张未备份，把它们备份到网络相册后，即使电脑出问题，它们也不会丢失",
                           listed, found - listed));
  }
  ShowControl(L"btnOptBackupRescan", !running);
  ShowControl(L"btnOptBackupBackup", !running);
  ShowControl(L"btnOptBackupCancel", running);
}

void CViewPictureBackupOperate::DrawBackupFinished() {
  const uint64_t complete = Count(kCountComplete);
  SetLabel(L"lblOptBackupFinishSubTitle",
           complete > 0 ? Format1(L"Vexa云盘本次帮您备份了 <c #ff001e>%llu</c> 张照片", complete) : CString());
}

// ---- buttons ----

void CViewPictureBackupOperate::Notify(TNotifyUI& msg) {
  if ((msg.Type != NotifyClick && msg.Type != NotifyLink) || msg.pSender == nullptr) return;
  const CStdString name = msg.pSender->GetName();
  if (name == L"btnOptScanStart") {
    m_app.RecordStatEvent(621);
    m_manager.StartPictureScan();
  } else if (name == L"btnOptScanCancel") {
    m_app.RecordStatEvent(622);
    StopScanAfterConfirm();
  } else if (name == L"btnOptScanFinishRescan" || name == L"btnOptBackupRescan") {
    m_app.RecordStatEvent(625);
    m_manager.StartPictureScan();
  } else if (name == L"btnOptScanFinishBackup" || name == L"btnOptBackupBackup") {
    m_app.RecordStatEvent(623);
    RequestBackup();
  } else if (name == L"btnOptBackupCancel") {
    m_app.RecordStatEvent(624);
    RequestStopBackup();
  } else if (name == L"btnOptBackupFinishToInstagram") {
    m_app.RecordStatEvent(626);
    if (HWND main = m_app.MainWindow()) PostMessageW(main, WM_SHOW_ALBUM_TAB, 1, 1);
  } else if (name == L"btnOptBackupFinishReturn") {
    m_app.RecordStatEvent(635);
    SwitchPage(3, 1);
  } else if (name == L"btnOptBackupFinishRescan") {
    m_app.RecordStatEvent(625);
    m_manager.StartPictureScan();
  }
}

void CViewPictureBackupOperate::StopScanAfterConfirm() {
  const Confirm confirm{L"          尚未扫描完成，确定要终止扫描吗？", CString(), kStopScanCaption, L"终止扫描", L"继续扫描",
                        SIZE{380, 200}};
  if (m_ask && m_ask(m_app.MainWindow(), confirm) == 1) m_manager.StopScan();
}

void CViewPictureBackupOperate::RequestBackup() {
  if (!m_app.CanAct()) {
    m_manager.SetBackupAfterLogin();
    m_app.ActivateLoginWindow();
    return;
  }
  if (HWND parent = GetParent(m_hWnd)) SendMessageW(parent, WM_PICBACKUP_SUBMIT_SELECTION, 3, 0);
  m_manager.StartBackup();
}

void CViewPictureBackupOperate::RequestStopBackup() {
  const uint64_t left = Count(kCountLeft);
  if (left == 0) return;
  const Confirm confirm{Format1(L"还有 <c #ff001e>%llu</c> 张图片没有备份，确定要终止备份吗？", left),
                        L"图片还没备份到云盘，电脑故障可能会导致图片丢失。", kStopBackupCaption, L"终止备份", L"继续备份",
                        SIZE{StopBackupBoxWidth(left), 200}};
  if (m_ask && m_ask(m_app.MainWindow(), confirm) == 1) m_manager.CancelBackup();
}

// ---- manager ----

void CViewPictureBackupOperate::OnPictureLoaded(int state) {
  if (state == 1) SwitchPage(1, 2);
  else if (state == 2) m_manager.GetPictureCount() > 0 ? SwitchPage(2, 0) : SwitchPage(1, 0);
}

void CViewPictureBackupOperate::OnPictureScanState(int state, uint64_t count, int, const std::wstring& folder) {
  switch (state) {
    case picbackup::kScanStarted:
      SwitchPage(1, 1);
      break;
    case picbackup::kScanInFolder: {
      CString title;
      title.Format(L"正在扫描文件夹：%s", folder.c_str());
      SetLabel(L"lblOptScanTitle", title);
      SetLabel(L"lblOptScanSubTitle", FoundText(count, Count(kCountComplete)));
      break;
    }
    case picbackup::kScanStopped:
      CloseConfirmBox(kStopScanCaption);
      SwitchPage(1, 0);
      break;
    case picbackup::kScanFinished:
      CloseConfirmBox(kStopScanCaption);
      SwitchPage(2, 0);
      break;
    default:
      break;
  }
}

void CViewPictureBackupOperate::OnPictureBackupState(int state, uint64_t completed, uint32_t, const picbackup::PicList&) {
  if (state < picbackup::kBackupStarted || state > picbackup::kBackupFailed) return;
  if (state == picbackup::kBackupProgress) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_completed = completed;
  }
  if (m_hWnd != nullptr) ::PostMessageW(m_hWnd, WM_PICBACKUP_BACKUP_EVENT, static_cast<WPARAM>(state), 0);
}

void CViewPictureBackupOperate::OnPictureHideChanged(int code, int, const std::vector<std::wstring>&) {
  if (code == 11) DrawPage();
}

void CViewPictureBackupOperate::OnBackupEvent(int event) {
  switch (event) {
    case picbackup::kBackupStarted:
      SwitchPage(3, 0);
      break;
    case picbackup::kBackupProgress: {
      uint64_t completed = 0;
      {
        std::lock_guard<std::mutex> hold(m_lock);
        completed = m_completed;
      }
      SetLabel(L"lblOptBackupSubTitle", Format2(kBackingUp, completed, Count(kCountLeft)));
      break;
    }
    case picbackup::kBackupStopped:
      CloseConfirmBox(kStopBackupCaption);
      SwitchPage(2, 1);
      break;
    case picbackup::kBackupDone:
      CloseConfirmBox(kStopBackupCaption);
      SwitchPage(4, -1);
      break;
    default:
      break;
  }
}

// ---- window ----

LRESULT CViewPictureBackupOperate::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DESTROY) {
    m_page = 0;
    m_subState = -1;
    m_prevPage = 0;
    m_prevSubState = -1;
  } else if (msg == WM_PICBACKUP_BACKUP_EVENT) {
    OnBackupEvent(static_cast<int>(wParam));
    return 0;
  }
  return CPictureBackupChildPane::HandleMessage(msg, wParam, lParam);
}

LRESULT CViewPictureBackupOperate::HitTest(POINT client) {
  if (m_page == 4 && InCorner(client)) return HTBOTTOMRIGHT;
  return CPictureBackupChildPane::HitTest(client);
}

// ---- helpers ----

uint64_t CViewPictureBackupOperate::Count(int kind) {
  const int64_t n = m_manager.GetCount(kind);
  return n > 0 ? static_cast<uint64_t>(n) : 0;
}

}  // namespace picbackup_ui
