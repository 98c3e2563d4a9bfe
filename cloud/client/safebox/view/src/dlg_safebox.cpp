// The safe-box window: which page shows, the managers' replies, the web prompts and the
// keep-alive of the safe key; and its welcome and password page.
#include "safebox/dlg_safebox.h"

#include "ui/button.h"
#include "ui/skin_manager.h"
#include "ui/edit_ctrl.h"
#include "ui/label.h"

namespace skydesk {

// ---- CDlgSafeBox ----------------------------------------------------------------------

CDlgSafeBox::CDlgSafeBox(HWND parent, CCloudSafeBoxMgr& manager, ISafeBoxViewHost* host, CUIConfig* config)
    : CComSkinDialog(kTemplateId, parent),
      m_manager(manager),
      m_pHost(host != nullptr ? host : &DefaultSafeBoxViewHost()),
      m_pConfig(config),
      m_pageCommon(*this),
      m_pageFiles(*this) {}

// Defaulted here and not in the header. The pages' windows are not closed by it; OnDestroy has
// cleared their handles before.
CDlgSafeBox::~CDlgSafeBox() = default;

// The frame comes before the notices, so a reply that arrives finds a window that is already laid
// out. SetReplyWindow and AddNotifyWindow are both undone through LeaveSafeBoxNotices in
// OnDestroy.
BOOL CDlgSafeBox::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  CreateFrameControls();
  InitFrameSkin();
  m_manager.SetReplyWindow(m_hWnd);
  m_manager.AddNotifyWindow(m_hWnd);
  return TRUE;
}

// A client area with no size yet falls back to 896 by 460, so the layout never starts from a zero
// width or height.
void CDlgSafeBox::CreateFrameControls() {
  RECT rc{0, 0, 0, 0};
  GetClientRect(m_hWnd, &rc);
  ResizeAndFillLayout(rc.right > 0 ? rc.right : 896, rc.bottom > 0 ? rc.bottom : 460);
}

// Can run again at any time: the old background goes first, and a page without a window is passed
// over, since a page skins itself in its own OnInitDialog.
void CDlgSafeBox::InitFrameSkin() {
  ClearBkImages();
  if (m_pageCommon.GetHWND() != nullptr) m_pageCommon.InitFrameSkin();
  if (m_pageFiles.GetHWND() != nullptr) m_pageFiles.InitFrameSkin();
}

// Every page created so far gets the whole client area, the hidden one too, so switching needs no
// further resize. With no page chosen nothing moves. The client rectangle starts at 0,0, so right
// and bottom serve as width and height.
void CDlgSafeBox::LayoutPages() {
  if (m_pageWnds.empty() || m_nPage == SAFEBOX_PAGE_NONE) return;
  RECT rc{0, 0, 0, 0};
  GetClientRect(m_hWnd, &rc);
  for (auto& [id, wnd] : m_pageWnds)
    if (IsWindow(wnd)) MoveWindow(wnd, 0, 0, rc.right, rc.bottom, TRUE);
}

// Windows are made on first use and then only shown or hidden. The enable and password pages share
// m_pageCommon, which SelectPage switches between the two; the file page has its own window.
void CDlgSafeBox::ShowPage(int page) {
  // SAFEBOX_PAGE_NONE only resets the number: the window on screen stays as it is, but the next
  // OnTabActivated asks for the open state again. Asking for the current page does nothing, so the
  // file list is not refreshed twice.
  if (page == SAFEBOX_PAGE_NONE || page == m_nPage) {
    m_nPage = page;
    return;
  }
  m_nPage = page;
  LayoutPages();
  RECT rc{0, 0, 0, 0};
  GetClientRect(m_hWnd, &rc);
  const bool common = page == SAFEBOX_PAGE_ENABLE || page == SAFEBOX_PAGE_PASSWORD;
  CComSkinDialog& wanted = common ? static_cast<CComSkinDialog&>(m_pageCommon) : m_pageFiles;
  if (wanted.GetHWND() == nullptr) {
    if (wanted.Create(m_hWnd, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, rc.right, rc.bottom) == nullptr) return;
    MoveWindow(wanted.GetHWND(), 0, 0, rc.right, rc.bottom, FALSE);
    // The handle is filed under the page that first needed it. The shared window therefore has one
    // entry, under either the enable or the password number, and LayoutPages reaches it whichever
    // of the two shows.
    m_pageWnds[page] = wanted.GetHWND();
  }
  if (common) {
    // A locked box leaves nothing of its files in the status bar.
    UpdateStatusTexts(L"", L"", nullptr);
    // The file page is hidden before the common one appears, so no file names stay visible beside
    // the password prompt.
    if (m_pageFiles.GetHWND() != nullptr) ::ShowWindow(m_pageFiles.GetHWND(), SW_HIDE);
    ::ShowWindow(m_pageCommon.GetHWND(), SW_SHOWNA);
    // Must follow Create: SelectPage works on controls that exist only once the window's
    // CreateFrameControls has run.
    m_pageCommon.SelectPage(page);
  } else {
    ::ShowWindow(m_pageFiles.GetHWND(), SW_SHOW);
    m_pageFiles.RefreshCurrentFolder(false);
    // The other page is hidden last here, so the area is not left bare between the two.
    if (m_pageCommon.GetHWND() != nullptr) ::ShowWindow(m_pageCommon.GetHWND(), SW_HIDE);
  }
}

// The status bar belongs to the host and is shared with other tabs, so nothing is written while
// this tab is inactive.
void CDlgSafeBox::UpdateStatusTexts(const std::wstring& name, const std::wstring& detail, Gdiplus::Image* icon) {
  if (!m_bActive) return;
  m_pHost->SetStatusTexts(name, detail);
  m_pHost->SetStatusIcon(icon);
}

// Posted and not called, so the lock runs after the caller has returned. Without a file page there
// is nothing to lock from here.
void CDlgSafeBox::RequestLock() {
  if (m_pageFiles.GetHWND() != nullptr) m_pageFiles.PostCommand(VIEWCMD_LOCK);
}

// The timer id picks both the button's words and its action: kWebDoneTimer asks the manager for
// the open state again, any other id opens the web page. Any answer but the first button does
// nothing.
void CDlgSafeBox::ShowWebPrompt(UINT_PTR timer, const std::wstring& message) {
  const bool first = m_pHost->AskWebPrompt(m_hWnd, message, timer == kWebDoneTimer ? L"刷新" : L"去网页");
  if (!first) return;
  if (timer == kWebDoneTimer) m_manager.CheckSafeBoxOpen();
  else m_pHost->OpenWebLink(L"sfile");
}

// A click on the tab that is already active goes back to the root folder, while coming from
// another tab reopens the folder left behind. m_bActive must therefore be read before it is set
// below.
void CDlgSafeBox::OnTabActivated() {
  if (!m_bFirstShow && m_nPage == SAFEBOX_PAGE_FILES) {
    if (m_bActive) m_pageFiles.NavigateTo(L"/", false, false, true);
    else m_pageFiles.NavigateTo(m_pageFiles.CurrentFolder(), true, false, false);
  }
  m_bActive = 1;
  // Asks on the first show, and again whenever the page was reset, as WM_VIEW_DEACTIVATED does
  // when it leaves the password page.
  if (m_bFirstShow || m_nPage == SAFEBOX_PAGE_NONE) {
    m_bFirstShow = 0;
    m_manager.CheckSafeBoxOpen();
  }
}

// Chooses the page from the answer: code 0 with a key gives the files, code 0 with noKey the
// password page, and SAFEBOX_ERR_NOT_ENABLED the enable page. Any other code gives
// SAFEBOX_PAGE_NONE, so the next activation tries again.
void CDlgSafeBox::OnOpenState(int code, bool noKey) {
  int page = SAFEBOX_PAGE_NONE;
  if (code == SAFEBOX_ERR_NOT_ENABLED) page = SAFEBOX_PAGE_ENABLE;
  else if (code == 0) page = noKey ? SAFEBOX_PAGE_PASSWORD : SAFEBOX_PAGE_FILES;
  ShowPage(page);
}

void CDlgSafeBox::OnTimer(UINT_PTR id) {
  switch (id) {
    case kWebDoneTimer:
      // Stopped before the prompt opens, so a further tick cannot stack a second prompt on one
      // still waiting for its answer.
      KillDialogTimer(kWebDoneTimer);
      ShowWebPrompt(kWebDoneTimer, L"请在弹出网页中操作，操作完后点击刷新。");
      break;
    case kWebVerifyTimer:
      KillDialogTimer(kWebVerifyTimer);
      ShowWebPrompt(kWebVerifyTimer, L"多次输入密码错误，需要在网页输入验证码，\n操作完后才能进入保险箱。");
      break;
    // Unlike the two web timers this one is not killed here: it goes on renewing the key until
    // WM_SAFEBOX_STOP_TIMER or OnDestroy ends it.
    case kKeepKeyTimer:
      m_manager.SaveSafeKey();
      break;
    default:
      break;
  }
}

void CDlgSafeBox::OnDestroy() {
  for (UINT_PTR id : {kWebDoneTimer, kWebVerifyTimer, kKeepKeyTimer}) KillDialogTimer(id);
  // Has to be tested before m_nPage is reset on the next line, or a pending password check would
  // go unnoticed.
  if (m_nPage == SAFEBOX_PAGE_PASSWORD) m_manager.DropPasswordCheck();
  m_nPage = SAFEBOX_PAGE_NONE;
  m_pageWnds.clear();
  LeaveSafeBoxNotices(m_manager, m_hWnd);
  CComSkinDialog::OnDestroy();
}

// The file page sees keys and other messages first, but only while it is the current page; what it
// does not take goes to the dialog.
bool CDlgSafeBox::PreTranslateMessage(const MSG* msg) {
  if (m_nPage == SAFEBOX_PAGE_FILES && m_pageFiles.GetHWND() != nullptr && m_pageFiles.PreTranslateMessage(msg)) return true;
  return CComSkinDialog::PreTranslateMessage(msg);
}

LRESULT CDlgSafeBox::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SAFEBOX_CMD_REPLY:
      // The manager was given this window in OnInitDialog, so its replies come back to it on the
      // thread that owns the window.
      m_manager.OnCommandReply(static_cast<int>(wParam));
      return 0;
    case WM_SAFEBOX_OPEN_STATE:
      OnOpenState(static_cast<int>(wParam), lParam != 0);
      return 0;
    case WM_SAFEBOX_SHOW_PAGE:
      ShowPage(static_cast<int>(wParam));
      return 0;
    case WM_SAFEBOX_START_TIMER:
      // wParam is the timer id and lParam the interval in milliseconds. The signed casts turn away
      // zero and values that are negative when read as signed. An id already running is killed
      // first, so it starts its interval afresh.
      if (static_cast<INT_PTR>(wParam) > 0 && static_cast<INT_PTR>(lParam) > 0) {
        KillDialogTimer(wParam);
        SetDialogTimer(wParam, static_cast<UINT>(lParam));
      }
      return 0;
    case WM_SAFEBOX_STOP_TIMER:
      if (static_cast<INT_PTR>(wParam) > 0) KillDialogTimer(wParam);
      return 0;
    case WM_VIEW_ACTIVATED:
      OnTabActivated();
      return 0;
    case WM_VIEW_DEACTIVATED:
      if (m_bActive) m_pHost->SetStatusIcon(nullptr);  // the selection's icon leaves with the tab
      m_bActive = 0;
      if (m_nPage == SAFEBOX_PAGE_PASSWORD) {
        // The prompt leaves with the tab: a check still on its way opens nothing.
        m_manager.DropPasswordCheck();
        // With the page reset, the next activation asks for the open state and decides the page
        // anew.
        m_nPage = SAFEBOX_PAGE_NONE;
      }
      return 0;
    case WM_LOCK_SAFEBOX:
      if (m_nPage == SAFEBOX_PAGE_FILES && m_pageFiles.GetHWND() != nullptr)
        SendMessageW(m_pageFiles.GetHWND(), WM_LOCK_SAFEBOX, 0, 0);
      return 0;
    case WM_DIALOG_RELAYOUT:
      LayoutPages();
      return 0;
    default:
      // Comes before the base handler: a message claimed here ends here and is not passed on.
      if (FreeUnhandledResult(msg, wParam, lParam)) return 0;
      break;
  }
  const LRESULT result = CComSkinDialog::HandleMessage(msg, wParam, lParam);
  if (msg == WM_SIZE) LayoutPages();
  return result;
}

// ---- CSafeBoxChildOfCommonDlg -----------------------------------------------------------

namespace {
// A COLORREF holds blue in the high byte, so 0xA5877C is red 7C, green 87, blue A5.
constexpr COLORREF kTitleColour = 0xA5877C;

// The password edit hands Enter to the page, which presses "进入" (the page is a child of
// the main window and never the active window, so the dialog's own key path does not see it).
class PasswordEdit : public CUIEdit {
 public:
  explicit PasswordEdit(HWND page) : page_(page) {}
  HWND GetKeyForwardWindow() override { return page_; }

 private:
  // A borrowed handle: the page creates the edit from its own CreateFrameControls, when its window
  // already exists.
  HWND page_;
};

// The skin's style is laid over the label's present font, then size and, if asked, colour go on
// top, so those two win over the skin. The link labels pass setColour as false because their
// markup carries the colour.
void SetLabelStyle(CComSkinDialog& dlg, int id, LPCWSTR style, int size, COLORREF colour, bool setColour) {
  auto* label = dynamic_cast<CUILabel*>(dlg.GetControl(id));
  if (label == nullptr) return;
  TUIFontInfo font = label->GetFont();
  if (CComSkinDialog::Skin() != nullptr) CComSkinDialog::Skin()->GetFont(style, font);
  font.nSize = size;
  if (setColour) font.crText = colour;
  label->SetFont(font);
}
}  // namespace

// The order matters: skin and texts look controls up by id, so the derived class must have created
// them first.
BOOL CSafeBoxPage::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  SetBkColor(0xFFFFFF, 255);
  CreateFrameControls();
  InitFrameSkin();
  InitControlTexts();
  m_owner.Manager().AddNotifyWindow(m_hWnd);
  return TRUE;
}

RECT CSafeBoxPage::FillClient() {
  RECT rc{0, 0, 0, 0};
  GetClientRect(m_hWnd, &rc);
  return ResizeAndFillLayout(rc.right > 0 ? rc.right : 896, rc.bottom > 0 ? rc.bottom : 460);
}

// Relayout runs after the base has handled WM_SIZE, so the page's own positions are the last ones
// set.
LRESULT CSafeBoxPage::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DIALOG_RELAYOUT) {
    Relayout();
    return 0;
  }
  if (FreeUnhandledResult(msg, wParam, lParam)) return 0;
  const LRESULT result = CComSkinDialog::HandleMessage(msg, wParam, lParam);
  if (msg == WM_SIZE) Relayout();
  return result;
}

void CSafeBoxPage::OnDestroy() {
  LeaveSafeBoxNotices(m_owner.Manager(), m_hWnd);
  CComSkinDialog::OnDestroy();
}

// Controls start as one-pixel boxes; Relayout gives them their real places and SelectPage shows
// only those of the current page. Both calls must come after the edit is added, or it would keep
// no position and stay visible on the welcome page.
void CSafeBoxChildOfCommonDlg::CreateFrameControls() {
  FillClient();
  for (int id : {kWelcomeImage, kWelcomeTitle, kWelcomeText, kIntroLink, kLockImage, kLockTitle, kError, kForgetLink,
                 kModifyLink})
    AddLabel(id, 0, 0, 1, 1);
  AddButton(kEnable, 0, 0, 1, 1);
  AddButton(kEnter, 0, 0, 1, 1);
  if (CUIContainer* root = GetRootLayout()) {
    auto* edit = new PasswordEdit(m_hWnd);
    edit->SetID(kPassword);
    edit->SetName(std::to_wstring(kPassword).c_str());
    static_cast<IContainerUI*>(root)->Add(edit);
    edit->SetLimitText(20);
    edit->SetPasswordChar(true);
    edit->SetPromptOnFocus(true);
    edit->SetAttribute(L"prompt", L"请输入安全密码");
    edit->SetEditMargin(6, 6);
  }
  Relayout();
  SelectPage(m_nPage);
}

void CSafeBoxChildOfCommonDlg::InitFrameSkin() {
  ClearBkImages();
  // One image record serves all the loads. Each LoadImage result is tested before use, so a
  // picture that fails to load leaves its control as it was.
  TUIImageInfo image;
  for (int id : {kWelcomeImage, kLockImage})
    if (auto* label = dynamic_cast<CUILabel*>(GetControl(id)); label && LoadImage(L"extend_functions\\safe_img.png", image))
      label->SetImage(image.pImage);
  if (auto* b = dynamic_cast<CUIButton*>(GetControl(kEnable)); b && LoadImage(L"extend_functions\\btn_kaiqi.png", image, 4))
    b->SetImage(image);
  if (auto* b = dynamic_cast<CUIButton*>(GetControl(kEnter)); b && LoadImage(L"extend_functions\\btn_shuru.png", image, 4))
    b->SetImage(image);
  if (auto* edit = dynamic_cast<CUIEdit*>(GetControl(kPassword));
      edit && LoadImage(L"login_relate\\edit_login_box.png", image, 4))
    edit->SetBkImage(image.pImage, 4, 3, 3, 3, 3);
  SetButtonTextStyles(kEnable, L"login_btn_common");
  SetButtonTextStyles(kEnter, L"login_btn_common");
  SetLabelFont(kError, L"login_error");
}

// The key names inside the link markup are the ones Notify compares, so a change to one needs the
// same change there. The last call empties the error line.
void CSafeBoxChildOfCommonDlg::InitControlTexts() {
  SetControlText(kWelcomeTitle, L"欢迎使用云盘文件保险箱");
  SetLabelStyle(*this, kWelcomeTitle, L"default", 24, kTitleColour, true);
  SetControlText(kWelcomeText, L"文件存入保险箱，更加安全有保障！");
  SetLabelStyle(*this, kWelcomeText, L"default", 16, kTitleColour, true);
  SetControlText(kEnable, L"启用保险箱");
  SetControlText(kIntroLink, L"<c #4691ef><u><a key = \"link\">简单了解一下</a></u></c>");
  SetLabelStyle(*this, kIntroLink, L"default", 14, 0, false);
  SetControlText(kLockTitle, L"文件保险箱已上锁");
  SetLabelStyle(*this, kLockTitle, L"default", 24, kTitleColour, true);
  SetControlText(kEnter, L"进入");
  SetControlText(kForgetLink, L"<c #4691ef><u><a key = \"forget\">忘记安全密码？</a></u></c>");
  SetLabelStyle(*this, kForgetLink, L"default", 14, 0, false);
  SetControlText(kModifyLink, L"<c #4691ef><u><a key = \"modify\">修改安全密码</a></u></c>");
  SetLabelStyle(*this, kModifyLink, L"default", 14, 0, false);
  ShowPasswordError(L"");
}

void CSafeBoxChildOfCommonDlg::Relayout() {
  RECT rc{0, 0, 0, 0};
  GetClientRect(m_hWnd, &rc);
  // Centres a block of 600 by 200, then shifts it 50 right and 10 down. For a client area of 896
  // by 460, x0 is 148 + 50 = 198 and y0 is 130 + 10 = 140, so the enter button's left edge lies at
  // 198 + 395 = 593.
  const int x0 = (rc.right - 600) / 2 + 50, y0 = (rc.bottom - 200) / 2 + 10;
  // The locked title's box ends where the error line's begins (at 50 its 24-pixel text,
  // centred in 38 pixels, reached into the error line's text).
  const struct {
    // Offsets from x0, y0, then width and height. The two pages' controls overlap on purpose of
    // place, as both images do at 0,0; SelectPage keeps only one set visible.
    int id, x, y, w, h;
  } places[] = {{kWelcomeImage, 0, 0, 175, 180}, {kLockImage, 0, 0, 175, 180},  {kWelcomeTitle, 205, 45, 280, 38},
                {kWelcomeText, 205, 75, 280, 38}, {kEnable, 210, 120, 182, 44},  {kIntroLink, 400, 133, 95, 44},
                {kLockTitle, 205, 40, 280, 38},   {kError, 210, 78, 400, 20},    {kPassword, 210, 100, 182, 44},
                {kEnter, 395, 100, 95, 44},       {kForgetLink, 210, 148, 110, 20}, {kModifyLink, 325, 148, 110, 20}};
  for (const auto& p : places)
    if (CUIControl* c = GetControl(p.id)) c->SetPos(RECT{x0 + p.x, y0 + p.y, x0 + p.x + p.w, y0 + p.y + p.h});
}

// The error line follows its text as well as the page: it shows only on the password page and only
// when it holds words, so an empty line is never made visible.
void CSafeBoxChildOfCommonDlg::SelectPage(int page) {
  if (page == SAFEBOX_PAGE_PASSWORD) SetInitialFocus(kPassword);
  m_nPage = page;
  const bool welcome = page == SAFEBOX_PAGE_ENABLE, password = page == SAFEBOX_PAGE_PASSWORD;
  for (int id : {kWelcomeImage, kWelcomeTitle, kWelcomeText, kEnable, kIntroLink}) SetControlVisible(id, welcome);
  for (int id : {kLockImage, kLockTitle, kPassword, kEnter, kForgetLink, kModifyLink}) SetControlVisible(id, password);
  CUIControl* error = GetControl(kError);
  SetControlVisible(kError, password && error != nullptr && !error->GetText().IsEmpty());
}

// An empty string means accepted and clears the line; nullptr means a code with no text here,
// which OnPasswordResult ignores. The two must stay distinct.
const wchar_t* CSafeBoxChildOfCommonDlg::PasswordErrorText(int code) {
  switch (code) {
    case 0: return L"";
    case 31305: return L"密码错误";
    case 31306: return L"密码错误，需要在网页输入验证码";
    case 31307: return L"上一次尝试输入多次错误密码，需要在网页输入验证码";
    case 31304: return L"输入错误密码次数过多，请等待24小时之后解封或去网页版操作";
    default: return nullptr;
  }
}

// An empty text hides the line. The focus goes back to the edit in either case, so the user can
// type again at once.
void CSafeBoxChildOfCommonDlg::ShowPasswordError(const std::wstring& text) {
  SetControlText(kError, text.c_str());
  SetControlVisible(kError, !text.empty() && m_nPage == SAFEBOX_PAGE_PASSWORD);
  SetInitialFocus(kPassword);
}

// An empty password is answered here without asking the manager. Otherwise the outcome arrives
// later as WM_SAFEBOX_PASSWORD_RESULT and goes to OnPasswordResult.
void CSafeBoxChildOfCommonDlg::SubmitPassword() {
  CUIControl* edit = GetControl(kPassword);
  if (edit == nullptr) return;
  const std::wstring password = edit->GetText().GetData();
  if (password.empty()) {
    ShowPasswordError(L"请输入安全密码");
    return;
  }
  m_owner.Manager().CheckPassword(password);
}

void CSafeBoxChildOfCommonDlg::OnPasswordResult(int code) {
  const wchar_t* text = PasswordErrorText(code);
  if (text == nullptr) return;
  ShowPasswordError(text);
  if (code == 0) {
    // Only an accepted password is wiped; a refused one stays in the edit to be corrected.
    SetControlText(kPassword, L"");
    // An accepted password whose answer brought no key (the box was locked while it was
    // checked) leaves the password page: the file page never shows a locked box.
    if (m_owner.GetHWND() != nullptr && !m_owner.Manager().IsLocked())
      PostMessageW(m_owner.GetHWND(), WM_SAFEBOX_SHOW_PAGE, SAFEBOX_PAGE_FILES, 0);
    return;
  }
  // Posts to the owner, which starts the timer; 200 milliseconds later its OnTimer shows the web
  // prompt, after the error text has been set on this page.
  if (NeedsWebVerification(code) && m_owner.GetHWND() != nullptr)
    PostMessageW(m_owner.GetHWND(), WM_SAFEBOX_START_TIMER, CDlgSafeBox::kWebVerifyTimer, 200);
}

// The page opens first, and a second later the owner's prompt offers a refresh, which asks whether
// the box is open by then.
void CSafeBoxChildOfCommonDlg::OpenEnableWebPage() {
  m_owner.Host().OpenWebLink(L"sfile");
  if (m_owner.GetHWND() != nullptr)
    PostMessageW(m_owner.GetHWND(), WM_SAFEBOX_START_TIMER, CDlgSafeBox::kWebDoneTimer, 1000);
}

void CSafeBoxChildOfCommonDlg::Notify(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const int id = static_cast<int>(msg.pSender->GetID());
  if (msg.Type == NotifyClick && id == kEnable) {
    m_owner.Host().RecordStatEvent(kStatEnable);
    OpenEnableWebPage();
  } else if (msg.Type == NotifyClick && id == kEnter) {
    m_owner.Host().RecordStatEvent(kStatEnter);
    SubmitPassword();
  } else if (msg.Type == NotifyTextChanged && id == kPassword) {
    // Counts only the change that leaves the edit empty, not every keystroke.
    if (msg.pSender->GetText().IsEmpty()) m_owner.Host().RecordStatEvent(kStatPasswordEmptied);
  } else if (msg.Type == NotifyLink) {
    auto* label = dynamic_cast<CUILabel*>(msg.pSender);
    if (label == nullptr) return;
    // The key comes from the clicked link's markup, so links are told apart by key and not by
    // control id.
    const std::wstring key = label->GetClickedLinkKey().GetData();
    if (key == L"link") m_owner.Host().OpenWebLink(L"safeboxintro");
    else if (key == L"forget") m_owner.Host().OpenWebLink(L"sfpwd");
    else if (key == L"modify") m_owner.Host().OpenWebLink(L"sfmodpwd");
  }
}

// Submits only on the password page; on the welcome page the call does nothing. The base handler
// is not called in either case.
void CSafeBoxChildOfCommonDlg::OnOK() {
  if (m_nPage == SAFEBOX_PAGE_PASSWORD) SubmitPassword();
}

// Only the password result is handled here; relayout, sizing and the rest go on to CSafeBoxPage.
LRESULT CSafeBoxChildOfCommonDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SAFEBOX_PASSWORD_RESULT:
      OnPasswordResult(static_cast<int>(wParam));
      return 0;
    default:
      break;
  }
  return CSafeBoxPage::HandleMessage(msg, wParam, lParam);
}

}  // namespace skydesk
