#include "setup/main_dlg.h"

#include <cwchar>

#include "setup/helpers.h"
#include "setup/resources.h"
#include "ui/message_box.h"
#include "win/file_progress.h"
#include "win/folderbrowse.h"
#include "win/pidl.h"
#include "win/sync.h"

namespace setup {
namespace {

// The window's texts by their string numbers.
constexpr wchar_t kStrExitInstall[] = L"退出安装";                                   // 130
constexpr wchar_t kStrPreparing[] = L"正在准备中...";                                  // 131
constexpr wchar_t kStrDamaged[] = L"安装包不完整或被破坏,请从Vexa云盘主页重新下载";  // 132
constexpr wchar_t kStrWriteFailed[] = L"安装文件无法写入，请检查安装目录后重新安装";
constexpr wchar_t kStrInstallNow[] = L"立即安装";                                      // 133
constexpr wchar_t kStrClientRunning[] = L"检测到Vexa云盘正在运行，继续安装将先关闭它";  // 134
constexpr wchar_t kStrSameVersion[] = L"您已经安装了相同版本的Vexa云盘";              // 135
constexpr wchar_t kStrContinue[] = L"继续";                                            // 136
constexpr wchar_t kStrReinstall[] = L"覆盖安装";                                       // 137
constexpr wchar_t kStrOlderVersion[] = L"检测到您安装了旧版本的Vexa云盘，建议立即升级";  // 138
constexpr wchar_t kStrUpgradeNow[] = L"立即升级";                                      // 139
constexpr wchar_t kStrSpaceNeeded[] = L"所需空间：%ls MB (磁盘剩余空间: %ls)";          // 143
constexpr wchar_t kStrInstalling[] = L"正在安装Vexa云盘......";                         // 144
constexpr wchar_t kStrReinstalling[] = L"正在覆盖安装Vexa云盘......";                   // 145
constexpr wchar_t kStrUpgrading[] = L"正在升级Vexa云盘......";                          // 146
constexpr wchar_t kStrOtherInstaller[] =
    L"已经有Vexa云盘的安装程序正在运行，\r\n请先结束正在运行的安装程序。";  // 149
constexpr wchar_t kStrFinished[] = L"完成";
// The finish page after a step that failed once the files were in place.
constexpr wchar_t kStrFinishedWithProblems[] = L"安装已完成，但有步骤未成功";
constexpr wchar_t kStrProblemsHead[] = L"Vexa云盘的文件已安装，但以下步骤未能完成：";
constexpr wchar_t kStrProblemRecords[] = L"安装记录无法写入：Vexa云盘可能无法正常启动，也可能无法卸载。";
constexpr wchar_t kStrProblemLinks[] = L"快捷方式无法创建：桌面和开始菜单中可能没有Vexa云盘。";
constexpr wchar_t kStrProblemModules[] = L"文件管理器扩展无法注册：右键菜单和文件状态图标可能不会显示。";
constexpr wchar_t kStrProblemsTail[] = L"请检查后重新安装。";
constexpr UINT kBrowseForComputer = 0x1000;  // BIF_BROWSEFORCOMPUTER

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kOrange = RGB(255, 144, 0);
constexpr COLORREF kError = RGB(200, 69, 69);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kOlderLine = RGB(51, 51, 51);

RECT Box(int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; }

std::wstring WindowText(HWND hwnd, int capacity = 1025) {
  std::wstring text(static_cast<size_t>(capacity), L'\0');
  const int n = hwnd ? GetWindowTextW(hwnd, text.data(), capacity) : 0;
  text.resize(static_cast<size_t>(n < 0 ? 0 : n));
  return text;
}

bool SameTextIgnoringCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

int BrowseCallback(HWND browser, UINT msg, LPARAM lParam, LPARAM data) {
  if (msg == BFFM_INITIALIZED) {
    const std::wstring current = WindowText(reinterpret_cast<HWND>(data), 261);
    if (!current.empty()) SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(current.c_str()));
  }
  (void)lParam;
  return 0;
}

}  // namespace

std::wstring LoadLicenceText() {
  ResourceBytes bytes;
  if (!FindResourceBytes(kLicenceName, kLicenceType, bytes) || bytes.size < 4) return L"";
  const auto* units = static_cast<const unsigned char*>(bytes.data) + 2;
  const size_t count = (bytes.size - 4) / 2;
  std::u16string utf16(count, u'\0');
  for (size_t i = 0; i < count; ++i) utf16[i] = static_cast<char16_t>(units[2 * i] | (units[2 * i + 1] << 8));
  std::wstring text;
  for (size_t i = 0; i < utf16.size(); ++i) {
    const char16_t c = utf16[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < utf16.size()) {
      text += static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
      ++i;
    } else {
      text += static_cast<wchar_t>(c);
    }
  }
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

CMainDlg::CMainDlg(CInstallApp& app, CInstallFlow& flow)
    : app_(app), flow_(flow), progress_(app.Skin()), shadow_(ShadowLook{MyBitmapSource{kPicShadow, {}}, 70, 70, 50, 50, true, 0}) {
  SetMyBitmapDecoder([](const MyBitmapSource& source) { return CInstallSkin::LoadSkinImage(source.id); });
  background_.Load(kPicBackground, 1);
}

CMainDlg::~CMainDlg() {
  flow_.SetView(nullptr);
  app_.SetWindowHandle(nullptr);
  if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
  if (editBrush_) DeleteObject(editBrush_);
  for (HICON icon : {bigIcon_, smallIcon_})
    if (icon) DestroyIcon(icon);
}

HWND CMainDlg::Control(int id) const { return m_hWnd ? GetDlgItem(m_hWnd, id) : nullptr; }

int CMainDlg::ClientHeight() const {
  RECT rc{};
  GetClientRect(m_hWnd, &rc);
  return rc.bottom - rc.top;
}

HWND CMainDlg::CreateDialog() {
  // The frame part: caption, size, centred on the work area.
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int x = work.left + (work.right - work.left - kDialogWidth) / 2;
  const int y = work.top + (work.bottom - work.top - kCompactHeight) / 2;
  if (Create(nullptr, kWindowCaption, WS_POPUP | WS_CLIPCHILDREN | WS_MINIMIZEBOX, 0, x, y, kDialogWidth,
             kCompactHeight) == nullptr)
    return nullptr;
  app_.SetWindowHandle(m_hWnd);
  flow_.SetView(this);
  // The program's icon 128, at the desktop's large and small icon sizes.
  for (auto [which, side] : {std::pair{ICON_BIG, SM_CXICON}, std::pair{ICON_SMALL, SM_CXSMICON}}) {
    HICON& icon = which == ICON_BIG ? bigIcon_ : smallIcon_;
    icon = static_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON, GetSystemMetrics(side),
                                         GetSystemMetrics(side), LR_DEFAULTCOLOR));
    if (icon != nullptr) SendMessageW(m_hWnd, WM_SETICON, which, reinterpret_cast<LPARAM>(icon));
  }
  OnInitDialog();
  return m_hWnd;
}

void CMainDlg::OnInitDialog() {
  CInstallSkin& skin = app_.Skin();
  HFONT standard = skin.GetStandardFont();
  EnsureShadow();

  mainButton_.CreateButton(m_hWnd, kIdMainButton, Box(216, 304, 175, 43), true);
  mainButton_.SetBitmapButtonExtendedStyle(BMPBTN_HOVER);
  mainImages_ = skin.GetMainButtonImages();
  mainButton_.SetImageList(mainImages_.get());
  mainButton_.SetImages(0, 2, 1, 3);
  mainButton_.SetFont(skin.GetButtonFont());
  mainButton_.SetCaptionColor(kWhite);
  mainButton_.SetHandCursor(true);

  expandButton_.CreateButton(m_hWnd, kIdExpand, Box(537, 341, 23, 16), false);
  expandButton_.SetBitmapButtonExtendedStyle(BMPBTN_HOVER);
  expandButton_.SetImageList(skin.GetExpandImages());
  expandButton_.SetImages(0, 2, 1, 3);
  expandButton_.SetToolTipText(L"展开");

  customLink_.SetLabelFont(standard).SetLabelColor(RGB(51, 51, 51)).SetClickable(true).SetUnderline(false);
  customLink_.CreateLabel(m_hWnd, kIdCustomLink, Box(559, 342, 40, 15), L"自定义", false);
  customLink_.SetClickable(false).SetClickable(true);  // the style follows the window

  closeButton_.CreateButton(m_hWnd, kIdClose, Box(575, 6, 26, 26), true);
  closeButton_.SetBitmapButtonExtendedStyle(BMPBTN_HOVER);
  closeButton_.SetImageList(skin.GetCloseImages());
  closeButton_.SetImages(0, 2, 1, 3);

  messageLine_.CreateStatic(m_hWnd, kIdMessageLine, Box(104, 280, 400, 14), L"安装程序准备中，请稍侯...", SS_CENTER,
                            false);
  messageLine_.font = skin.GetBoldFont();
  statusLine_.CreateStatic(m_hWnd, kIdStatusLine, Box(52, 316, 350, 14), L"正在安装Vexa云盘...", 0, false);
  statusLine_.font = standard;
  statusLine_.textColour = kBlack;

  agreeBox_.CreateBox(m_hWnd, kIdAgree, Box(10, 342, 100, 15), L"已经阅读并同意", false);
  agreeBox_.font = standard;
  agreeBox_.SetChecked(true);
  licenceLink_.SetLabelFont(standard).SetLabelColor(RGB(58, 146, 242)).SetClickable(true);
  licenceLink_.CreateLabel(m_hWnd, kIdLicenceLink, Box(110, 342, 85, 15), L"使用许可协议", false);
  licenceLink_.SetClickable(false).SetClickable(true);

  licenceText_ = LoadLicenceText();

  folderLabel_.CreateStatic(m_hWnd, kIdFolderLabel, Box(45, 395, 50, 20), L"安装到：", 0, false);
  folderLabel_.font = standard;
  folderEdit_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | ES_AUTOHSCROLL | WS_TABSTOP, 103, 395, 366, 20, m_hWnd,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdFolderEdit)), nullptr, nullptr);
  SendMessageW(folderEdit_, WM_SETFONT, reinterpret_cast<WPARAM>(standard), FALSE);
  browseButton_.CreateButton(m_hWnd, kIdBrowse, Box(472, 391, 38, 27), false);
  browseButton_.SetBitmapButtonExtendedStyle(BMPBTN_HOVER);
  browseButton_.SetImageList(skin.GetBrowseImages());
  browseButton_.SetImages(0, 2, 1, 3);
  spaceLine_.CreateStatic(m_hWnd, kIdSpaceLine, Box(100, 422, 285, 15), L"", 0, false);
  spaceLine_.font = standard;
  openAfterBox_.CreateBox(m_hWnd, kIdOpenAfter, Box(100, 457, 185, 15), L" 安装完成后打开Vexa云盘", false);
  openAfterBox_.font = standard;
  openAfterBox_.SetChecked(true);
  autostartBox_.CreateBox(m_hWnd, kIdAutostart, Box(345, 457, 185, 15), L" 开机时自动启动云盘", false);
  autostartBox_.font = standard;
  autostartBox_.SetChecked(true);
  collapseButton_.CreateButton(m_hWnd, kIdCollapse, Box(537, 341, 23, 16), false);
  collapseButton_.SetBitmapButtonExtendedStyle(BMPBTN_HOVER);
  collapseButton_.SetImageList(skin.GetCollapseImages());
  collapseButton_.SetImages(0, 2, 1, 3);
  collapseButton_.SetToolTipText(L"收起");
  licenceEdit_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | ES_MULTILINE | ES_READONLY | WS_VSCROLL | ES_AUTOVSCROLL | WS_TABSTOP,
                                 10, 367, 587, 144, m_hWnd,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdLicenceEdit)), nullptr, nullptr);
  SendMessageW(licenceEdit_, WM_SETFONT, reinterpret_cast<WPARAM>(standard), FALSE);
  editBrush_ = CreateSolidBrush(RGB(244, 244, 244));
  flow_.folderEdit = app_.Steps().currentInstallFolder;
  SetWindowTextW(folderEdit_, flow_.folderEdit.c_str());

  ApplyInstallState(app_.Steps().installState);
  flow_.OnInitDialog();
}

void CMainDlg::ApplyInstallState(int state) {
  const bool running = IsProcessRunning(kClientProgram, {app_.Steps().currentInstallFolder, app_.Steps().defaultInstallFolder});
  mainButton_.SetCaptionColor(kWhite);
  switch (state) {
    case kNotInstalled:
      SetMainButtonText(kStrPreparing);
      EnableWindow(mainButton_, FALSE);
      break;
    case kOlderInstalled:
    case kSameInstalled:
      Show(kIdMainButton, true);
      Show(kIdExpand, false);
      Show(kIdCollapse, false);
      Show(kIdCustomLink, false);
      ShowAgreementRow(false);
      if (state == kOlderInstalled) {
        if (running) ShowMessageLine(kStrClientRunning, kOrange);
        // The line lies below the banner, on white: it is drawn dark, not white.
        else ShowMessageLine(kStrOlderVersion, kOlderLine);
        SetMainButtonText(running ? kStrContinue : kStrUpgradeNow);
      } else {
        ShowMessageLine(running ? kStrClientRunning : kStrSameVersion, kOrange);
        SetMainButtonText(running ? kStrContinue : kStrReinstall);
      }
      break;
    default:
      break;
  }
}

void CMainDlg::Show(int id, bool shown) {
  if (HWND control = Control(id)) ::ShowWindow(control, shown ? SW_SHOW : SW_HIDE);
}

void CMainDlg::ShowAgreementRow(bool shown) {
  Show(kIdAgree, shown);
  Show(kIdLicenceLink, shown);
}

void CMainDlg::ShowFolderRow(bool shown) {
  for (int id : {kIdFolderLabel, kIdFolderEdit, kIdBrowse, kIdSpaceLine, kIdOpenAfter, kIdAutostart}) Show(id, shown);
}

void CMainDlg::SetMainButtonText(const std::wstring& text) { SetWindowTextW(mainButton_, text.c_str()); }
std::wstring CMainDlg::MainButtonText() const { return WindowText(mainButton_.GetHWND()); }

void CMainDlg::Repaint() { RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW); }

void CMainDlg::ShowMessageLine(const std::wstring& text, COLORREF colour) {
  messageLine_.textColour = colour;
  SetWindowTextW(messageLine_, text.c_str());
  SetWindowPos(messageLine_, nullptr, 104, 280, 400, 14, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  InvalidateRect(messageLine_, nullptr, FALSE);
}

void CMainDlg::ShowStatusLine(const std::wstring& text, COLORREF colour) {
  statusLine_.textColour = colour;
  SetWindowTextW(statusLine_, text.c_str());
  SetWindowLongPtrW(statusLine_, GWL_EXSTYLE, 0);
  SetWindowPos(statusLine_, nullptr, 52, 316, 350, 14, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  const RECT beneath{52, 316, 402, 330};
  InvalidateRect(m_hWnd, &beneath, FALSE);
  InvalidateRect(statusLine_, nullptr, FALSE);
}

void CMainDlg::Resize(int height) {
  RECT rc;
  GetWindowRect(m_hWnd, &rc);
  SetWindowPos(m_hWnd, nullptr, 0, 0, kDialogWidth, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- options and licence ---------------------------------------------------------------

void CMainDlg::OnExpand() {
  if (!agreed_) return;
  Resize(kExpandedHeight);
  EnableWindow(mainButton_, TRUE);
  agreeBox_.SetChecked(true);
  Show(kIdExpand, false);
  Show(kIdCollapse, true);
  ShowFolderRow(true);
  optionsOpened_ = true;
  UpdateSpaceLine();
  Repaint();
}

void CMainDlg::OnCollapse() {
  Resize(kCompactHeight);
  Show(kIdLicenceEdit, false);
  Show(kIdCollapse, false);
  Show(kIdExpand, true);
  Show(kIdMainButton, true);
  Show(kIdCustomLink, true);
  Show(kIdClose, true);
  ShowFolderRow(optionsOpened_);
  ShowAgreementRow(true);
  Repaint();
}

void CMainDlg::MakeCompact() {
  Resize(kCompactHeight);
  // The options or the licence were open: the arrow points to them again (a press that the
  // folder check refuses leaves the user here), and the licence no longer counts as shown.
  if (IsWindowVisible(collapseButton_)) {
    Show(kIdCollapse, false);
    Show(kIdExpand, true);
  }
  Show(kIdLicenceEdit, false);
}

void CMainDlg::OnToggleOptions() {
  if (ClientHeight() < 367) OnExpand();
  else OnCollapse();
}

void CMainDlg::OnLicenceLink() {
  if (IsWindowVisible(licenceEdit_)) {
    OnCollapse();
    return;
  }
  SetWindowTextW(licenceEdit_, licenceText_.c_str());
  Show(kIdLicenceEdit, true);
  Show(kIdCollapse, true);
  Resize(kExpandedHeight);
  Show(kIdExpand, false);
  ShowFolderRow(false);
  SendMessageW(licenceEdit_, EM_SETSEL, static_cast<WPARAM>(-1), 0);
  Repaint();
}

void CMainDlg::OnAgreeClicked() {
  agreed_ = agreeBox_.Checked();
  EnableWindow(mainButton_, agreed_ ? TRUE : FALSE);
}

// ---- install folder --------------------------------------------------------------------

void CMainDlg::UpdateSpaceLine() {
  InstallFolderCheck& check = flow_.FolderCheck();
  check.SpaceTest(WindowText(folderEdit_, 261));
  if (check.code != InstallFolderCheck::kOk) {
    spaceLine_.textColour = kError;
    SetWindowTextW(spaceLine_, check.message.c_str());
    EnableWindow(mainButton_, FALSE);
  } else {
    wchar_t text[512];
    // What the family takes, as measured from the payload this Install carries.
    std::swprintf(text, 512, kStrSpaceNeeded, check.NeededText().c_str(), check.message.c_str());
    spaceLine_.textColour = kBlack;
    SetWindowTextW(spaceLine_, text);
    EnableWindow(mainButton_, agreed_ ? TRUE : FALSE);
    if (IsWindowVisible(messageLine_)) {
      Show(kIdMessageLine, false);
      mainButton_.SetCaptionColor(kWhite);
      SetMainButtonText(kStrInstallNow);
    }
  }
  const RECT button{206, 302, 401, 365};
  InvalidateRect(m_hWnd, &button, FALSE);
  spaceLine_.font = app_.Skin().GetStandardFont();
  SetWindowPos(spaceLine_, nullptr, 100, 422, 285, 15, SWP_NOZORDER | SWP_NOACTIVATE);
  const RECT beneath{100, 417, 507, 437};
  InvalidateRect(m_hWnd, &beneath, FALSE);
  InvalidateRect(spaceLine_, nullptr, FALSE);
}

void CMainDlg::OnBrowse() {
  BROWSEINFOW info{};
  wchar_t name[260] = {};
  info.hwndOwner = m_hWnd;
  info.pszDisplayName = name;
  info.lpszTitle = L"请选择路径";
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | kBrowseForComputer;
  info.lpfn = &BrowseCallback;
  info.lParam = reinterpret_cast<LPARAM>(folderEdit_);
  LPITEMIDLIST chosen = SHBrowseForFolderW(&info);
  if (chosen == nullptr) return;
  wchar_t path[1024] = {};
  if (SHGetPathFromIDListW(chosen, path)) {
    const std::wstring folder = NormalizeInstallFolder(path);
    SetWindowTextW(folderEdit_, folder.c_str());
    UpdateSpaceLine();
  }
  ILFree(chosen);
}

// ---- install ---------------------------------------------------------------------------

void CMainDlg::OnInstall() {
  const std::wstring text = MainButtonText();
  if (SameTextIgnoringCase(text, kStrExitInstall) || SameTextIgnoringCase(text, kStrFinished)) {
    PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
    return;
  }
  flow_.folderEdit = WindowText(folderEdit_, 261);
  flow_.openAfterBox = openAfterBox_.Checked();
  flow_.autostartBox = autostartBox_.Checked();
  flow_.OnInstall();
}

void CMainDlg::PostPressMainButton() {
  PostMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(kIdMainButton, BN_CLICKED), 0);
}

void CMainDlg::PostClose() { PostMessageW(m_hWnd, WM_CLOSE, 0, 0); }

void CMainDlg::ShowFolderError(const std::wstring& message) {
  spaceLine_.textColour = kError;
  SetWindowTextW(spaceLine_, message.c_str());
  EnableWindow(mainButton_, FALSE);
  // The press made the window compact, where the space line lies in the hidden part: the
  // message line above the button says it too, or the user would face a disabled button and
  // no word why. A space test that passes (opening the options) takes it away again.
  ShowMessageLine(message, kError);
  Repaint();
}

void CMainDlg::ShowSpaceShort(const std::wstring& message) {
  ShowMessageLine(message, kError);
  Repaint();
}

void CMainDlg::EnterBusyState(bool showMainButton, const std::wstring& buttonText) {
  if (!buttonText.empty()) {
    mainButton_.SetCaptionColor(kWhite);
    SetMainButtonText(buttonText);
  }
  optionsOpened_ = false;
  ShowAgreementRow(false);
  ShowFolderRow(false);
  EnableWindow(mainButton_, FALSE);
  for (int id : {kIdCustomLink, kIdExpand, kIdCollapse, kIdMessageLine}) Show(id, false);
  EnableWindow(closeButton_, FALSE);
  Show(kIdMainButton, showMainButton);
  Repaint();
}

void CMainDlg::ShowProgressPage(int state) {
  ShowStatusLine(state == kOlderInstalled ? kStrUpgrading : state == kSameInstalled ? kStrReinstalling : kStrInstalling,
                 kBlack);
  Show(kIdMainButton, false);
  if (progress_.GetHWND() == nullptr) progress_.CreateBar(m_hWnd, RECT{52, 308, 526, 312});
  else progress_.SetPos(0);
  const RECT bar{52, 308, 526, 312};
  InvalidateRect(m_hWnd, &bar, FALSE);
}

void CMainDlg::ShowReady() {
  EnableWindow(mainButton_, TRUE);
  mainButton_.SetImages(0, 2, 1, 3);
  SetMainButtonText(kStrInstallNow);
  Show(kIdMainButton, true);
  Show(kIdCustomLink, true);
  Show(kIdExpand, true);
  ShowAgreementRow(true);
  Repaint();
}

void CMainDlg::ShowFailed(bool writeFailed) {
  for (int id : {kIdExpand, kIdCollapse, kIdCustomLink}) Show(id, false);
  ShowAgreementRow(false);
  ShowMessageLine(writeFailed ? kStrWriteFailed : kStrDamaged, kOrange);
  // Nothing runs any more: the close button (and Esc with it) closes, as on the finish page.
  EnableWindow(closeButton_, TRUE);
  Show(kIdMainButton, true);
  EnableWindow(mainButton_, TRUE);
  mainButton_.SetCaptionColor(kWhite);
  SetMainButtonText(kStrExitInstall);
  Repaint();
}

namespace {

std::wstring ProblemsText(unsigned problems) {
  std::wstring text = kStrProblemsHead;
  for (auto [problem, line] : {std::pair{kProblemRecords, kStrProblemRecords}, std::pair{kProblemLinks, kStrProblemLinks},
                               std::pair{kProblemModules, kStrProblemModules}})
    if ((problems & problem) != 0) text += std::wstring(L"\n· ") + line;
  return text + L"\n" + kStrProblemsTail;
}

}  // namespace

void CMainDlg::ShowFinished(unsigned problems) {
  ShowAgreementRow(false);
  ShowFolderRow(false);
  EnableWindow(closeButton_, TRUE);
  Show(kIdMainButton, true);
  EnableWindow(mainButton_, TRUE);
  mainButton_.SetCaptionColor(kWhite);
  SetMainButtonText(kStrFinished);
  if (progress_.GetHWND()) ::ShowWindow(progress_, SW_HIDE);
  Show(kIdStatusLine, false);
  if (problems != kProblemNone) ShowMessageLine(kStrFinishedWithProblems, kOrange);
  Repaint();
  // The page says that something failed; the box says what, and what it means.
  if (problems != kProblemNone) UIMessageBox(m_hWnd, ProblemsText(problems).c_str(), kProductName, MB_ICONWARNING);
}

void CMainDlg::SetProgress(int percent) {
  if (progress_.GetHWND() == nullptr) return;
  progress_.SetPos(percent);
  UpdateWindow(progress_);
}

void CMainDlg::ScannerPrompt() {
  for (;;) {
    const int answer = UIMessageBox(m_hWnd, L"Vexa云查杀正在扫描，会影响云盘安装。\n请您关闭云查杀或等待扫描完成后再重试。",
                                    kLightProductName, MB_RETRYCANCEL | MB_ICONINFORMATION);
    if (answer != IDRETRY || !ScannerRunning()) break;
  }
}

// ---- closing, painting, shadow ---------------------------------------------------------

bool CMainDlg::MayClose() const { return IsWindowEnabled(closeButton_) && IsWindowVisible(closeButton_); }

void CMainDlg::OnClose() {
  HWND self = m_hWnd;
  flow_.OnClose();  // the unclaimed payload goes, the worker is told to end, the loop to quit
  flow_.SetView(nullptr);
  app_.SetWindowHandle(nullptr);
  DestroyWindow(self);
}

void CMainDlg::PaintBackground(HDC dc, const RECT& client) {
  background_.DrawNineGrid(dc, client, 0, 292, 10, 20, 20);
  const RECT separator{client.left + 1, 366, client.right - 1, 368};
  if (client.bottom > 366) app_.Skin().DrawSeparator(dc, separator);
  if (folderEdit_ && IsWindowVisible(folderEdit_)) app_.Skin().DrawEditFrame(dc, Box(100, 391, 372, 27), true);
}

void CMainDlg::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  RECT client;
  GetClientRect(m_hWnd, &client);
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
  HGDIOBJ old = SelectObject(memory, bitmap);
  PaintBackground(memory, client);
  BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  EndPaint(m_hWnd, &ps);
}

void CMainDlg::EnsureShadow() {
  if (shadow_.IsWindow()) return;
  RECT client;
  GetClientRect(m_hWnd, &client);
  shadow_.Create(m_hWnd, RECT{0, 0, client.right + 54, client.bottom + 54});
}

LRESULT CMainDlg::OnCopyData(const COPYDATASTRUCT* data) {
  if (data == nullptr || data->lpData == nullptr || data->cbData < sizeof(wchar_t)) return 1;
  const size_t count = std::min<size_t>(data->cbData / sizeof(wchar_t), 259);
  const auto* chars = static_cast<const wchar_t*>(data->lpData);
  std::wstring other(chars, count);
  other = other.c_str();  // up to its terminator
  const std::wstring& self = app_.ProgramPath();
  const bool same = PathIsSameRootW(other.c_str(), self.c_str()) && other == self;
  PostMessageW(m_hWnd, kMsgOtherInstaller, same ? 1 : 0, 0);
  return 1;
}

void CMainDlg::OnOtherInstaller(bool sameFile) {
  if (!sameFile) UIMessageBox(m_hWnd, kStrOtherInstaller, kProductName, MB_ICONINFORMATION);
  BringToFront();
}

void CMainDlg::BringToFront() {
  HWND foreground = GetForegroundWindow();
  const DWORD other = foreground ? GetWindowThreadProcessId(foreground, nullptr) : 0;
  const DWORD self = GetCurrentThreadId();
  if (other && other != self) AttachThreadInput(self, other, TRUE);
  ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
  SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(m_hWnd);
  if (other && other != self) AttachThreadInput(self, other, FALSE);
}

void CMainDlg::OnCommand(int id, int code) {
  switch (id) {
    case kIdMainButton: OnInstall(); break;
    case kIdExpand: OnExpand(); break;
    case kIdCustomLink: OnToggleOptions(); break;
    case kIdBrowse: OnBrowse(); break;
    case kIdFolderEdit:
      if (code == EN_CHANGE && optionsOpened_) UpdateSpaceLine();
      break;
    case kIdClose: PostMessageW(m_hWnd, WM_CLOSE, 0, 0); break;
    case kIdCancel:
      // Esc closes the window as the close button does, and only while that may be pressed.
      if (MayClose()) PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
      break;
    case kIdLicenceLink: OnLicenceLink(); break;
    case kIdAgree: OnAgreeClicked(); break;
    case kIdCollapse: OnCollapse(); break;
    default: break;
  }
}

LRESULT CMainDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SIZE: {
      EnsureShadow();
      const int w = LOWORD(lParam), h = HIWORD(lParam);
      if (shadow_.IsWindow())
        SetWindowPos(shadow_.GetHWND(), m_hWnd, 0, 0, w + 54, h + 54, SWP_NOMOVE | SWP_NOACTIVATE);
      SetWindowRgn(m_hWnd, CreateRoundRectRgn(0, 0, w + 1, h + 1, 9, 9), TRUE);
      return 0;
    }
    case WM_MOVE: {
      EnsureShadow();
      if (shadow_.IsWindow())
        SetWindowPos(shadow_.GetHWND(), m_hWnd, GET_X_LPARAM(lParam) - 27, GET_Y_LPARAM(lParam) - 11, 0, 0,
                     SWP_NOSIZE | SWP_NOACTIVATE);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_CTLCOLORSTATIC: {
      const HWND control = reinterpret_cast<HWND>(lParam);
      const int id = GetDlgCtrlID(control);
      if (id == kIdAgree || id == kIdOpenAfter || id == kIdAutostart) SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    }
    case WM_CTLCOLOREDIT: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      if (reinterpret_cast<HWND>(lParam) == folderEdit_) {
        SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<LRESULT>(editBrush_);
      }
      // The licence lies on the white part of the window; children here cannot show
      // their parent through them, so it gets the white beneath it.
      return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    }
    case WM_NCHITTEST:
      return HTCAPTION;
    case DM_GETDEFID:
      return MAKELONG(kIdMainButton, DC_HASDEFID);  // Enter away from the buttons presses the main one
    case WM_TIMER:
      return 0;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_PRINTCLIENT: {
      RECT client;
      GetClientRect(m_hWnd, &client);
      PaintBackground(reinterpret_cast<HDC>(wParam), client);
      return 0;
    }
    case WM_SYSCOMMAND:
      // The window manager's close (Alt+F4, its menu) follows the close button, as Esc does:
      // while an install runs the window stays.
      if ((wParam & 0xFFF0) == SC_CLOSE && !MayClose()) return 0;
      break;
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_DESTROY:
      shadow_.Destroy();
      app_.Worker().SetCallback(nullptr);
      app_.SetWindowHandle(nullptr);
      return 0;
    case WM_COPYDATA:
      return OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    case WM_SHOWWINDOW:
      if (shadow_.IsWindow()) {
        RECT rc;
        GetWindowRect(m_hWnd, &rc);
        SetWindowPos(shadow_.GetHWND(), m_hWnd, rc.left - 27, rc.top - 11, 0, 0,
                     SWP_NOSIZE | SWP_NOACTIVATE | (wParam ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
      }
      break;
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case kMsgOtherInstaller:
      OnOtherInstaller(wParam == 1);
      return 0;
    default:
      if (msg >= kMsgPrepareFailed && msg <= kMsgStartStepsDone) {
        MSG report{m_hWnd, msg, wParam, lParam, 0, {}};
        flow_.Dispatch(report);
        return 0;
      }
      break;
  }
  return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

}  // namespace setup
