// The tour window: initialisation, slides, keyboard filter, actions and its messages.
#include "intro/tour_window.h"

#include "intro/paths.h"
#include "intro/tour_app.h"

namespace intro {

namespace {

constexpr UINT WM_QUERYDRAGICON = 0x0037;

// The dialog template's size (395 x 196 dialog units in an 8-point font); the window is
// resized to the tour's size during initialisation.
constexpr int kTemplateWidth = 593;
constexpr int kTemplateHeight = 319;
constexpr int kShadowMargin = 9;
// The shadow is drawn once, on creation, with the default edges (a third of the picture);
// a timer whose ticks do nothing runs while it is shown.
constexpr UINT kShadowTimerMs = 1000;
constexpr int kNotifyTimeoutMs = 100;

// The common library's URL object with its open operation; false (nothing set) without it.
bool FindUrlOpener(SuiteObject*& url, SuiteOpenUrl& open) {
  url = SuiteObjectAt(GetSuiteCommonInstance(), kSuiteUrlObject);
  if (url == nullptr || url->operations == nullptr) return false;
  open = reinterpret_cast<SuiteOpenUrl>(url->operations[kSuiteOpenUrl]);
  return open != nullptr;
}

}  // namespace

bool RegisterTourWindowClass() {
  // The class of a dialog: double clicks and saved bits.
  return RegisterWindowObjectClass(kTourWindowClass, CS_DBLCLKS | CS_SAVEBITS, nullptr);
}

CVexaFunPreDlg::CVexaFunPreDlg()
    : shadow_(ShadowLook{MyBitmapSource{0, SkinPicture(L"bg_shadow.png")}, 0, 0, 0, 0, false, kShadowTimerMs}) {
  lightLevel_.Load(SkinPicture(L"bg_light-level_02.png"), 1);
  background_.Load(SkinPicture(L"bg_02.png"), 1);
}

CVexaFunPreDlg::~CVexaFunPreDlg() {
  shadow_.Destroy();
  pager_.DestroyWin();
  DestroyWin();
  for (HICON icon : {bigIcon_, smallIcon_})
    if (icon != nullptr) DestroyIcon(icon);
}

HWND CVexaFunPreDlg::Create() {
  RegisterTourWindowClass();
  const RECT rect{0, 0, kTemplateWidth, kTemplateHeight};
  if (CreateWin(kTourWindowClass, CS_DBLCLKS | CS_SAVEBITS, nullptr, rect, L"",
                WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, WS_EX_APPWINDOW) == nullptr)
    return nullptr;
  SendMessageW(hwnd_, WM_INITDIALOG, 0, 0);
  return IsWindow(hwnd_) ? hwnd_ : nullptr;
}

void CVexaFunPreDlg::OnInitDialog() {
  const std::wstring path = DataFilePath();
  if (!path.empty()) slides_.Load(path.c_str(), static_cast<int>(path.size()) + 1);
  int count = 0;
  slides_.GetCount(&count);

  // The program's icon, at the desktop's large and small icon sizes.
  bigIcon_ = static_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(128), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                           GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
  smallIcon_ = static_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(128), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
  SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));

  LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE);
  SetWindowLongPtrW(hwnd_, GWL_STYLE, (style & ~static_cast<LONG_PTR>(WS_CAPTION)) | WS_MINIMIZEBOX);
  SetWindowPos(hwnd_, nullptr, 0, 0, kTourWidth, kTourHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  pager_.SetOwner(this);
  pager_.Create(hwnd_, RECT{0, 0, kTourWidth, kTourHeight});

  RECT window;
  GetWindowRect(hwnd_, &window);
  const RECT shadowRect{window.left - kShadowMargin, window.top - kShadowMargin,
                        window.left - kShadowMargin + kTourWidth + 2 * kShadowMargin,
                        window.top - kShadowMargin + kTourHeight + 2 * kShadowMargin};
  if (shadow_.Create(hwnd_, shadowRect)) ShowWindow(shadow_.GetHWND(), SW_SHOWNA);

  std::wstring caption;
  TheApp().UiTexts().GetText(L"Caption", &caption);
  SetWindowTextW(hwnd_, caption.c_str());

  BuildSlides();
  if (!IsWindow(hwnd_)) return;

  // Centre on the work area of the nearest monitor, clamped to it.
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  if (GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &mi)) {
    const RECT& work = mi.rcWork;
    int x = work.left + ((work.right - work.left) - kTourWidth) / 2;
    int y = work.top + ((work.bottom - work.top) - kTourHeight) / 2;
    if (x < work.left) x = work.left;
    if (y < work.top) y = work.top;
    SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Topmost and straight back: brings the tour in front of other windows once.
  SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetWindowPos(hwnd_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CVexaFunPreDlg::BuildSlides() {
  int count = 0;
  slides_.GetCount(&count);
  for (int i = 0; i < count && pager_.GetPageCount() < kMaxSlides; ++i) {
    PreFunInfo entry;
    if (FAILED(slides_.GetItem(i, &entry))) continue;
    auto page = std::make_unique<CSlidePage>(entry.entryText, SoftwarePicture(entry.prePicture),
                                             SoftwarePicture(entry.iconPath), SoftwarePicture(entry.statePicPath));
    if (!entry.buttonPicPath.empty())
      page->AddButton(SoftwarePicture(entry.buttonPicPath), entry.buttonPicCount, entry.buttonRect);
    for (const auto& child : entry.children)
      page->AddButton(SoftwarePicture(child.buttonPicPath), child.buttonPicCount, child.buttonRect);
    pager_.AddPage(std::move(page));
  }
  if (pager_.GetPageCount() == 0) {
    SendMessageW(hwnd_, WM_CLOSE, 0, 0);
    return;
  }
  RefreshButtons();
  // skydesk's window that the buttons notify may appear (a login) or go while the tour is open.
  SetTimer(hwnd_, kButtonCheckTimer, kButtonCheckMs, nullptr);
}

HWND CVexaFunPreDlg::NotifyTarget(const PreFunInfo& entry) {
  if (entry.entryType != kButton && entry.entryType != kStaticLink) return nullptr;
  // Only messages that carry numbers: a message below WM_USER could make its parameters
  // pointers in the receiver.
  if (entry.notifyWinClassName.empty() || static_cast<UINT>(entry.notifyWinMsg) < WM_USER) return nullptr;
  return FindWindowW(entry.notifyWinClassName.c_str(), nullptr);
}

bool CVexaFunPreDlg::EntryActs(const PreFunInfo& entry) {
  switch (entry.entryType) {
    case kButton:
    case kStaticLink: return NotifyTarget(entry) != nullptr;
    case kUrlLink: {
      // A link hands its address to the security suite's common library.
      SuiteObject* url = nullptr;
      SuiteOpenUrl open = nullptr;
      return FindUrlOpener(url, open);
    }
    default: return false;
  }
}

void CVexaFunPreDlg::RefreshButtons() {
  int count = 0;
  slides_.GetCount(&count);
  bool changed = false;
  for (int i = 0; i < pager_.GetPageCount(); ++i) {
    CSlidePage* page = pager_.Page(i);
    // A click on any button of slide i runs entry i's action (RunEntryAction).
    PreFunInfo entry;
    const bool live = i < count && SUCCEEDED(slides_.GetItem(i, &entry)) && EntryActs(entry);
    if (page->buttonsLive != live) changed = true;
    page->buttonsLive = live;
  }
  if (changed && pager_.hwnd() != nullptr) InvalidateRect(pager_.hwnd(), nullptr, FALSE);
}

void CVexaFunPreDlg::RunEntryAction(int slide) {
  int count = 0;
  slides_.GetCount(&count);
  PreFunInfo entry;
  if (slide < 0 || slide >= count || FAILED(slides_.GetItem(slide, &entry))) return;
  switch (entry.entryType) {
    case kButton:
    case kStaticLink: {
      HWND target = NotifyTarget(entry);
      if (target == nullptr) return;
      BringWindowToTop(target);
      DWORD_PTR reply = 0;
      SendMessageTimeoutW(target, static_cast<UINT>(entry.notifyWinMsg), static_cast<WPARAM>(entry.notifyMsgWParam),
                          static_cast<LPARAM>(entry.notifyMsgLParam), SMTO_NORMAL, kNotifyTimeoutMs, &reply);
      return;
    }
    case kUrlLink: {
      SuiteObject* url = nullptr;
      SuiteOpenUrl open = nullptr;
      if (FindUrlOpener(url, open)) open(url, entry.param.c_str());
      return;
    }
    default: return;
  }
}

void CVexaFunPreDlg::ReassertTopmost() {
  if (GetWindowLongPtrW(hwnd_, GWL_EXSTYLE) & WS_EX_TOPMOST)
    SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

bool CVexaFunPreDlg::PreTranslateMessage(MSG* msg) {
  if (msg->message != WM_KEYDOWN) return false;
  switch (msg->wParam) {
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_SPACE: return true;
    case VK_LEFT:
    case VK_UP: pager_.PreviousPage(); return false;
    case VK_RIGHT:
    case VK_DOWN: pager_.NextPage(); return false;
    default: return false;
  }
}

void CVexaFunPreDlg::PlaceShadow(int x, int y) {
  if (shadow_.GetHWND() == nullptr) return;
  SetWindowPos(shadow_.GetHWND(), hwnd_, x - kShadowMargin, y - kShadowMargin, 0, 0, SWP_NOACTIVATE | SWP_NOSIZE);
}

LRESULT CVexaFunPreDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: OnInitDialog(); return 0;
    case WM_MOVE: PlaceShadow(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
    case WM_SIZE: {
      if (pager_.hwnd()) SetWindowPos(pager_.hwnd(), nullptr, 0, 0, kTourWidth, kTourHeight, SWP_NOZORDER);
      RECT r;
      GetWindowRect(hwnd_, &r);
      PlaceShadow(r.left, r.top);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd_, &ps);
      background_.DrawFrame(dc, 0, 0, 0);
      lightLevel_.DrawFrame(dc, 0, 0, 0);
      EndPaint(hwnd_, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_NCPAINT: return 0;
    case WM_QUERYDRAGICON: return 0;
    case WM_TIMER:
      if (wParam != kButtonCheckTimer) break;
      RefreshButtons();
      return 0;
    case WM_CLOSE: PostQuitMessage(0); return 0;
    default: break;
  }
  return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

}  // namespace intro
