// The manual update check dialog: its states, the private messages and the runner's
// callbacks.
#include "skydesk/check_update_dlg.h"

#include <algorithm>
#include <cwchar>

#include "foundation/path_util.h"
#include "setting_buttons.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/list_control.h"
#include "ui/progress_bar.h"
#include "ui/skin_manager.h"
#include "win/file.h"
#include "win/folders.h"
#include "win/profile.h"
#include "win/shell.h"

namespace desk {

namespace {

constexpr const wchar_t* kTitle = L"在线升级";
constexpr int kWaitingFrameMs = 100;

std::wstring Format(const wchar_t* format, const std::wstring& a, const std::wstring& b = std::wstring()) {
  wchar_t text[512];
  std::swprintf(text, 512, format, a.c_str(), b.c_str());
  return text;
}

std::wstring ProfileText(const std::wstring& file, const std::wstring& section, const wchar_t* key) {
  wchar_t value[4096] = {};
  GetPrivateProfileStringW(section.c_str(), key, L"", value, 4096, file.c_str());
  return value;
}

bool IsHttpAddress(const std::wstring& text) {
  return text.rfind(L"https://", 0) == 0 || text.rfind(L"http://", 0) == 0;
}

}  // namespace

std::wstring UpdateHostOf(const std::wstring& folder) {
  std::wstring host = ProfileText(folder + L"/sync.ini", L"server", L"update");
  while (!host.empty() && host.back() == L'/') host.pop_back();
  return IsHttpAddress(host) ? host : std::wstring(kDefaultUpdateHost);
}

bool IsUpdateEnginePresent() {
  static const bool present = [] {
    const CString path = FindBesideOrAbove(L"Tirrel.so");
    return !path.IsEmpty() && PathFileExistsW(path.GetString());
  }();
  return present;
}

void RunUpdateCheck(HWND owner) {
  static HWND running = nullptr;  // the user-interface thread's open dialog
  if (running != nullptr && IsWindow(running)) {
    SetForegroundWindow(running);
    return;
  }
  UpdateCheckSettings settings;
  settings.updateHost = UpdateHostOf(win::ProgramDir());
  CCheckUpdateDlg dlg(std::move(settings));
  if (dlg.Create(owner, L"", WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW, 0, 0, CCheckUpdateDlg::kWidth,
                 CCheckUpdateDlg::kHeight) == nullptr)
    return;
  running = dlg.GetHWND();
  dlg.DoModal(owner);
  running = nullptr;
}

int UpdateProgressPosition(std::uint32_t done, std::uint32_t total) {
  if (total == 0) return 0;
  return static_cast<int>(static_cast<std::uint64_t>(done) * 100 / total);
}

CCheckUpdateDlg::CCheckUpdateDlg(UpdateCheckSettings settings)
    : CComSkinDialog(kTemplateId, nullptr), m_settings(std::move(settings)) {
  m_runner.SetCallback(this);
  m_runner.SetParams(kUpdateProduct, m_settings.updateHost + kPackagePath, kVersionFileName, 1);
  if (!m_settings.workFolder.empty()) m_runner.SetWorkFolder(m_settings.workFolder);
  if (!m_settings.installedVersion.empty()) m_runner.SetInstalledVersion(m_settings.installedVersion);
  if (!m_settings.enginePath.empty()) m_runner.SetEnginePath(m_settings.enginePath);
}

CCheckUpdateDlg::~CCheckUpdateDlg() {
  m_closing.fetch_add(1);
  ReleaseDecision();
  m_runner.Stop();
  m_runner.SetCallback(nullptr);
}

// ---- the window ----

BOOL CCheckUpdateDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  SetWindowPos(m_hWnd, nullptr, (work.right - 362) / 2, (work.bottom - 263) / 2, kWidth, kHeight,
               SWP_NOZORDER | SWP_NOACTIVATE);
  CreateFrameControls();
  InitFrameSkin();
  InitControlTexts();
  SetState(kChecking);
  if (UseLayered()) UpdateLayered(255, true);
  else ApplyWindowRegion(nullptr, 0, 50);
  m_target.store(m_hWnd);
  StartRun();
  return TRUE;
}

void CCheckUpdateDlg::CreateFrameControls() {
  CComSkinDialog::CreateFrameControls();
  RECT r{};
  GetClientRect(m_hWnd, &r);
  auto box = [](int left, int top, int width, int height) { return RECT{left, top, left + width, top + height}; };
  struct Place {
    int id;
    RECT rc;
  };
  const Place labels[] = {{kFoundTitle, box(r.left + 20, r.top + 58, 234, 14)}, {kAppIcon, box(r.left + 44, r.top + 84, 32, 32)},
                          {kVersion, box(r.left + 85, r.top + 84, 160, 14)},    {kSizeDate, box(r.left + 85, r.top + 102, 250, 14)},
                          {kLogTitle, box(20, r.top + 128, 250, 14)},           {kLogBack, box(20, r.top + 145, 380, 100)},
                          {kWaiting, box(r.left + 77, r.top + 127, 48, 48)},    {kStateIcon, box(r.left + 77, r.top + 127, 48, 48)},
                          {kStateText, box(r.left + 135, r.top + 140, 200, 22)},
                          {kStateReason, box(r.left + 135, r.top + 164, r.right - r.left - 155, 64)}};
  for (const Place& p : labels)
    if (CUILabel* label = AddLabel(p.id, p.rc.left, p.rc.top, p.rc.right, p.rc.bottom)) label->SetVisible(false);
  if (auto* reason = dynamic_cast<CUILabel*>(GetControl(kStateReason))) reason->SetTextStyle(DT_WORDBREAK | DT_TOP);
  const RECT log = box(20, r.top + 148, 350, 80);
  if (CUIList* list = AddList(kLog, log.left, log.top, log.right, log.bottom)) {
    list->SetShowHeader(false);
    list->SetAttribute(L"itemheight", L"20");
    list->AddColumn(L"column", 350);
    list->SetVisible(false);
  }
  const RECT upgrade = box(r.right - 180, r.bottom - 42, 75, 23);
  if (CUIButton* b = AddButton(kUpgrade, upgrade.left, upgrade.top, upgrade.right, upgrade.bottom)) b->SetVisible(false);
  const RECT close = box(r.right - 97, r.bottom - 42, 75, 23);
  AddButton(kClose, close.left, close.top, close.right, close.bottom);
  const RECT progress = box(r.left + 28, r.top + 195, 362, 17);
  if (CUIProgressBar* bar = AddProgressBar(kProgress, progress.left, progress.top, progress.right, progress.bottom)) {
    bar->SetRange(0, 100, false);
    bar->SetValue(0);
    bar->SetVisible(false);
  }
}

void CCheckUpdateDlg::InitFrameSkin() {
  CComSkinDialog::InitFrameSkin();
  TUIImageInfo image;
  if (auto* icon = dynamic_cast<CUILabel*>(GetControl(kAppIcon)); icon != nullptr && LoadImage(L"Tavelo.png", image))
    icon->SetImage(image.pImage);
  if (auto* back = dynamic_cast<CUILabel*>(GetControl(kLogBack)); back != nullptr && LoadImage(L"bg_common_tab.png", image)) {
    back->SetImage(image.pImage);
    back->SetImageDrawMode(UIDRAW_STYLEBOX);
  }
  // The waiting sign: a strip of square frames, played while shown.
  if (auto* waiting = dynamic_cast<CUILabel*>(GetControl(kWaiting)); waiting != nullptr && LoadImage(L"waiting2.png", image)) {
    waiting->SetImage(image.pImage);
    const int side = static_cast<int>(image.pImage->GetHeight());
    if (side > 0) {
      waiting->SetFrameSize(side, side);
      waiting->SetFrameCount(std::max(1, static_cast<int>(image.pImage->GetWidth()) / side));
    }
  }
  SetLabelFont(kVersion, L"bold");
  DressSettingButtons(*this, kUpgrade, kClose);
  if (auto* bar = dynamic_cast<CUIProgressBar*>(GetControl(kProgress)); bar != nullptr && LoadImage(L"prg_copy.png", image, 2)) {
    image.rcStyleBox = RECT{2, 3, 3, 3};
    bar->SetForeImage(image);
  }
}

void CCheckUpdateDlg::InitControlTexts() {
  SetWindowTextW(m_hWnd, kTitle);
  SetControlText(kFrameTitle, kTitle);
  SetControlText(kFoundTitle, L"发现新版本，可升级至：");
  SetControlText(kLogTitle, L"更新内容");
  SetControlText(kUpgrade, L"立即升级");
}

void CCheckUpdateDlg::SetState(int state) {
  auto* waiting = GetControl(kWaiting);
  auto* icon = dynamic_cast<CUILabel*>(GetControl(kStateIcon));
  auto* text = GetControl(kStateText);
  auto* upgrade = GetControl(kUpgrade);
  auto* close = GetControl(kClose);
  auto* progress = dynamic_cast<CUIProgressBar*>(GetControl(kProgress));
  auto* list = dynamic_cast<CUIList*>(GetControl(kLog));
  CUIControl* details[] = {GetControl(kFoundTitle), GetControl(kAppIcon), GetControl(kVersion), GetControl(kSizeDate),
                           GetControl(kLogTitle),   GetControl(kLogBack), list};
  if (waiting == nullptr || icon == nullptr || text == nullptr || upgrade == nullptr || close == nullptr ||
      progress == nullptr)
    return;
  for (CUIControl* c : details)
    if (c == nullptr) return;
  m_nState = state;
  const bool offer = state == kNewVersion;
  const bool busy = state == kChecking || state == kDownloading;
  waiting->SetVisible(busy);
  if (auto* sign = dynamic_cast<CUILabel*>(waiting)) {
    if (busy && !sign->IsAnimating()) sign->StartAnimation(kWaitingFrameMs);
    else if (!busy) sign->StopAnimation();
  }
  for (CUIControl* c : details) c->SetVisible(offer);
  upgrade->SetVisible(offer);
  progress->SetVisible(state == kDownloading);
  text->SetVisible(!offer);
  if (CUIControl* reason = GetControl(kStateReason)) {
    reason->SetVisible(state == kFailed);
    reason->SetText(state == kFailed ? (L"<c #808080>" + FailureReason() + L"</c>").c_str() : L"");
  }
  icon->SetVisible(state == kUpToDate || state == kFailed);
  TUIImageInfo image;
  if ((state == kUpToDate || state == kFailed) &&
      LoadImage(state == kUpToDate ? L"update_sts_ok.png" : L"update_sts_warning.png", image))
    icon->SetImage(image.pImage);
  switch (state) {
    case kChecking:
      text->SetText(L"正在检查是否有新版本...");
      close->SetText(L"取消");
      break;
    case kUpToDate:
      text->SetText(L"当前已是最新版本，无需更新。");
      close->SetText(L"关闭");
      break;
    case kNewVersion: {
      SetControlText(kVersion, Format(L"Vexa云盘 %ls", m_sVersion).c_str());
      SetControlText(kSizeDate, Format(L"<c #808080>大小：%lsMB   更新时间：%ls</c>", m_sSize, m_sDate).c_str());
      list->RemoveAll();
      for (const std::wstring& line : m_log) list->InsertTextItem(list->GetCount(), line.c_str());
      close->SetText(L"暂不升级");
      break;
    }
    case kDownloading:
      text->SetText(L"正在下载新版本安装包，请稍候...");
      close->SetText(L"取消");
      progress->SetValue(0);
      break;
    case kFailed: {
      TUIFontInfo link;
      CStdString hex = L"0000FF";
      if (Skin() != nullptr && Skin()->GetFont(L"hyperlink", link)) hex = CSkinManager::ColorToHex(link);
      text->SetText(Format(L"在线升级失败，<c #%ls><a key = \"retry\">请重新尝试</a></c>。", hex.GetData()).c_str());
      close->SetText(L"关闭");
      break;
    }
    default:
      break;
  }
}

void CCheckUpdateDlg::StartRun() {
  m_newVersion = false;
  m_finished = false;
  m_failPosted = false;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_decisionOpen = false;
    m_decisionSet = false;
    m_versionFile.clear();
  }
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_failReason.clear();
    m_versionUrl.clear();
  }
  // A missing or unsigned engine is a failed check, not one that never ends.
  if (!m_runner.Start()) {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_failReason = L"升级组件（Tirrel.so）不在程序旁边，或没有通过签名检查，无法检查新版本。请重新安装Vexa云盘。";
    }
    SetState(kFailed);
  }
}

void CCheckUpdateDlg::Notify(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const int id = static_cast<int>(msg.pSender->GetID());
  if (msg.Type == NotifyClick) {
    if (id == kFrameClose || id == kClose) PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
    else if (id == kUpgrade && m_nState == kNewVersion) PostMessageW(m_hWnd, WM_UPDATE_DOWNLOAD, 0, 0);
    return;
  }
  if (msg.Type == NotifyLink) {
    auto* label = dynamic_cast<CUILabel*>(msg.pSender);
    if (label != nullptr && label->GetClickedLinkKey() == L"retry") PostMessageW(m_hWnd, WM_UPDATE_RETRY, 0, 0);
  }
}

LRESULT CCheckUpdateDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_UPDATE_FOUND: {
      {
        std::lock_guard<std::mutex> hold(m_lock);
        m_sVersion = m_offerVersion;
        m_sSize = m_offerSize;
        m_sDate = m_offerDate;
        m_log = m_offerLog;
      }
      SetState(kNewVersion);
      return 0;
    }
    case WM_UPDATE_UP_TO_DATE:
      SetState(kUpToDate);
      return 0;
    case WM_UPDATE_FAILED:
      m_runner.Stop();
      SetState(kFailed);
      return 0;
    case WM_UPDATE_DOWNLOAD:
      SetState(kDownloading);
      ReleaseDecision();
      return 0;
    case WM_UPDATE_RETRY:
      m_runner.Stop();
      SetState(kChecking);
      StartRun();
      return 0;
    case WM_UPDATE_PROGRESS:
      if (auto* bar = dynamic_cast<CUIProgressBar*>(GetControl(kProgress))) bar->SetValue(static_cast<UINT>(wParam));
      return 0;
    case WM_UPDATE_ABORTED:
      EndDialog(IDOK);
      return 0;
    default:
      break;
  }
  return CComSkinDialog::HandleMessage(msg, wParam, lParam);
}

void CCheckUpdateDlg::OnClose() {
  // The first close releases a waiting worker and stops the runner; EndDialog's own close
  // then takes the window down.
  if (m_closing.fetch_add(1) == 0) {
    ReleaseDecision();
    m_runner.Stop();
    EndDialog(IDOK);
    return;
  }
  CComSkinDialog::OnClose();
}

void CCheckUpdateDlg::OnDestroy() {
  m_target.store(nullptr);
  CComSkinDialog::OnDestroy();
  m_sVersion.clear();
  m_sSize.clear();
  m_sDate.clear();
  m_log.clear();
}

// ---- the runner's callbacks (its worker) ----

int CCheckUpdateDlg::Continue() const { return m_closing.load() == 0 ? 1 : 0; }

void CCheckUpdateDlg::Post(UINT msg, WPARAM wParam) {
  const HWND target = m_target.load();
  if (m_closing.load() == 0 && target != nullptr && IsWindow(target)) PostMessageW(target, msg, wParam, 0);
}

void CCheckUpdateDlg::PostFailed(const std::wstring& reason) {
  if (m_failPosted.exchange(true)) return;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_failReason = reason;
  }
  Post(WM_UPDATE_FAILED);
}

std::wstring CCheckUpdateDlg::FailureReason() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_failReason;
}

bool CCheckUpdateDlg::WorkerAwaitsAnswer() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_decisionOpen && !m_decisionSet;
}

void CCheckUpdateDlg::ReleaseDecision() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_decisionSet = true;
  m_decided.notify_all();
}

int CCheckUpdateDlg::OnBegin() {
  m_runner.Log().Write(0, L"V3开始");
  return Continue();
}

int CCheckUpdateDlg::OnVersionFileDownloadBegin(const wchar_t* url) {
  m_runner.Log().Write(0, L"V3开始下载ini: %s", url);
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_versionUrl = url != nullptr ? url : L"";
  }
  return Continue();
}

int CCheckUpdateDlg::OnVersionFileDownloadEnd(const wchar_t* path, int succeeded) {
  m_runner.Log().Write(0, L"V3结束下载ini file=[%s],succeed=[%d]", path, succeeded);
  // A download that reports success without leaving the file counts as failed.
  if (succeeded && path != nullptr && PathFileExistsW(path)) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_versionFile = path;
  } else {
    std::wstring url;
    {
      std::lock_guard<std::mutex> hold(m_lock);
      url = m_versionUrl;
    }
    PostFailed(L"升级服务器没有给出版本信息（" + url + L"）。请检查网络连接和升级服务器的设置，稍后再试。");
    return 0;
  }
  return Continue();
}

int CCheckUpdateDlg::OnVersionCheckBegin() {
  m_runner.Log().Write(0, L"V3开始检查版本");
  return Continue();
}

int CCheckUpdateDlg::OnNewerItemFound(const wchar_t* item) {
  m_runner.Log().Write(0, L"文件比对 Item=[%s]", item);
  m_newVersion = true;
  std::unique_lock<std::mutex> hold(m_lock);
  const std::wstring section = item != nullptr ? item : L"";
  m_offerVersion = ProfileText(m_versionFile, section, L"ver");
  m_offerSize = ProfileText(m_versionFile, section, L"size");
  m_offerDate = ProfileText(m_versionFile, section, L"date");
  std::erase(m_offerDate, L'"');
  m_offerLog.clear();
  const std::wstring log = ProfileText(m_versionFile, section, L"updatelog");
  for (size_t start = 0; !log.empty();) {
    const size_t bar = log.find(L'|', start);
    m_offerLog.push_back(log.substr(start, bar == std::wstring::npos ? std::wstring::npos : bar - start));
    if (bar == std::wstring::npos) break;
    start = bar + 1;
  }
  m_decisionOpen = true;
  // A close that came first has already released the decision.
  if (m_closing.load() == 0) m_decisionSet = false;
  hold.unlock();
  Post(WM_UPDATE_FOUND);
  hold.lock();
  m_decided.wait(hold, [this] { return m_decisionSet; });
  m_decisionOpen = false;
  return Continue();
}

int CCheckUpdateDlg::OnFileDownloadBegin(const wchar_t* list, int isApplication) {
  m_runner.Log().Write(0, L"V3开始下载文件 list=[%s],isapp=[%d]", list, isApplication);
  return Continue();
}

int CCheckUpdateDlg::OnDownloadProgress(const maker::UpdateProgress& p) {
  const int position = UpdateProgressPosition(p.done, p.total);
  m_runner.Log().Write(0, L"V3下载文件 count=[%d],index=[%d],progress=[%u/%u], nPos=%d", p.fileCount, p.fileIndex,
                       p.done, p.total, position);
  // Posted, not sent: a send would wait on the user-interface thread while it may be
  // waiting for this worker in Stop.
  Post(WM_UPDATE_PROGRESS, static_cast<WPARAM>(position));
  return Continue();
}

int CCheckUpdateDlg::OnFileDownloadEnd(int succeeded, int isApplication) {
  m_runner.Log().Write(0, L"V3结束下载文件 succeed=[%d],isapp=[%d]", succeeded, isApplication);
  if (!succeeded) PostFailed(L"新版本的安装包没有下载完成。请检查网络连接和磁盘空间，稍后再试。");
  return Continue();
}

int CCheckUpdateDlg::OnNewFilesDetected() {
  m_runner.Log().Write(0, L"V3检测到新版本文件");
  return 1;
}

int CCheckUpdateDlg::OnFileUpdated(const wchar_t* file, int rebootNeeded) {
  m_runner.Log().Write(0, L"V3更新文件 file=[%s],reboot=[%d]", file, rebootNeeded);
  return 1;
}

int CCheckUpdateDlg::OnEnd(int succeeded, int rebootNeeded) {
  m_runner.Log().Write(0, L"V3结束 succeed=[%d],reboot=[%d]", succeeded, rebootNeeded);
  m_finished = true;
  std::wstring versionFile;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    versionFile.swap(m_versionFile);
  }
  if (!versionFile.empty()) DeleteFileW(versionFile.c_str());
  if (succeeded) {
    // A found version was downloaded and started: it installs itself.
    if (m_newVersion) Post(WM_CLOSE);
    else Post(WM_UPDATE_UP_TO_DATE);
  } else if (m_closing.load() != 0) {
    const HWND target = m_target.load();
    if (target != nullptr && IsWindow(target)) PostMessageW(target, WM_UPDATE_ABORTED, 0, 0);
  } else {
    // Every failed end shows the failure, also one no earlier step reported (a version
    // file without the product's version, a package refused by the signature check).
    PostFailed(m_newVersion ? L"新版本的安装包没有通过签名检查，没有安装。"
                            : L"升级服务器的版本信息里没有这个产品的版本，无法比较。");
  }
  return 1;
}

int CCheckUpdateDlg::OnSingleFileDownloadBegin(const wchar_t* file, int pos, int max) {
  m_runner.Log().Write(0, L"V3开始下载单个文件 file=[%s],pos=[%d],max=[%d]", file, pos, max);
  return 1;
}

}  // namespace desk
