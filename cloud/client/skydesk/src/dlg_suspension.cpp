// The floating window: its shapes and menus, the drop target, moving, speed and shaking.
#include "skydesk/dlg_suspension.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "binding/virtual_paths.h"
#include "dialogs/task_status.h"
#include "foundation/install_info.h"
#include "foundation/os_version.h"
#include "foundation/text_format.h"
#include "foundation/ui_config.h"
#include "shell/clipboard.h"
#include "skydesk/hand_over.h"
#include "skydesk/main_dlg.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/menu.h"
#include "ui/progress_bar.h"
#include "ui/skin_manager.h"
#include "ui/ui_theme.h"
#include "win/desktop_stack.h"
#include "win/text.h"

namespace desk {

namespace {
// Runs the small floating window that shows transfer progress and speed, takes dropped files and
// opens the client's menus. Free functions work out the region, the drag position and the menu
// items from plain values, and CDlgSuspension applies the results to its window. Status messages
// move the progress bar, and one set of timers drives the speed text, the shaking and the
// automatic hiding. Actions go through ISuspensionHost, while the position and the visibility
// setting are kept in CUIConfig. OnInitDialog registers the window as a drop target and status
// receiver, and OnDestroy undoes both.
constexpr const wchar_t* kDropTip = L"将文件拖拽到悬浮框,\n即可同步到Vexa云盘";
// The body's background picture sits under the bar (a label of its own).
constexpr int kBodyBack = 100;
// The body's text rectangle inside the bar.
constexpr RECT kBodyText{3, 0, 53, 27};
// Shaking runs while a drag has been over the window this long (ms).
constexpr DWORD kShakeFrom = 1500, kShakeUntil = 2000;
// The tick counter of shaking is shared by every window, as the original's was.
int g_shakeTick = 0;
}  // namespace

// The order of the tests decides: a hidden window is shown whatever the other flags say, and a
// minimised one is restored before overlap is considered. forceHide only cancels the overlap case,
// so a visible, covered window with forceHide set gives kMinimiseAndHide.
MainToggle DecideMainToggle(bool visible, bool minimised, bool overlappedFromAbove, bool forceHide) {
  if (!visible) return MainToggle::kShow;
  if (minimised) return MainToggle::kRestore;
  if (overlappedFromAbove && !forceHide) return MainToggle::kBringForward;
  return MainToggle::kMinimiseAndHide;
}

bool IsOverlappedFromAbove(HWND window) {
  RECT mine{0, 0, 0, 0};
  if (window == nullptr || !GetWindowRect(window, &mine)) return false;
  // GW_HWNDPREV leads to the window above in the stacking order, so the loop climbs from this
  // window to the top and ends at null.
  for (HWND above = GetWindow(window, GW_HWNDPREV); above != nullptr; above = GetWindow(above, GW_HWNDPREV)) {
    // Topmost windows (the floating window) and click-through ones (a window's shadow) hide
    // nothing the user could work in.
    if (!IsWindowVisible(above) || (GetWindowLongPtrW(above, GWL_EXSTYLE) & (WS_EX_TOPMOST | WS_EX_TRANSPARENT)) != 0)
      continue;
    RECT theirs{0, 0, 0, 0}, both{0, 0, 0, 0};
    // IntersectRect returns true only for a common area that is not empty, so windows that merely
    // touch at an edge do not count.
    if (GetWindowRect(above, &theirs) && IntersectRect(&both, &mine, &theirs)) return true;
  }
  // Another program's window over it (the desktop's stacking order).
  return win::OverlappedByOtherProgram(window);
}

std::wstring FeedbackPageAddress(const std::wstring& page, const std::wstring& channel, const std::wstring& version,
                                 int systemVersion) {
  // The values are escaped as UTF-8, so a character such as & inside a channel or version cannot
  // begin a new parameter.
  auto encoded = [](const std::wstring& text) { return win::Utf8ToWide(UrlEscapeText(win::WideToUtf8(text), true)); };
  // A page that already has a query is continued with "&": "page?x=1" becomes "page?x=1&pid=...",
  // while "page" becomes "page?pid=...".
  return page + (page.find(L'?') == std::wstring::npos ? L"?" : L"&") + L"pid=" + encoded(channel) +
         L"&ver=" + encoded(version) + L"&sys=" + std::to_wstring(systemVersion);
}

std::wstring FeedbackAddressOf(CUIConfig& config) {
  const std::wstring page = config.GetString(L"FeedbackPage", kDefaultFeedbackPage).GetString();
  return FeedbackPageAddress(page, GetInstallChannelId().GetString(), GetExeVersionCached().GetString(),
                             IsWindowsVersionAtLeast());
}

// The points run in one unbroken round: down the left edge, along the bottom, up the right edge
// and back across the top, with small steps for the corners. Their order matters, since the
// polygon joins neighbours. The shape is inset by 3 pixels at the sides and 1 at top and bottom; a
// width of 91 puts the right edge at 88.
std::vector<POINT> SuspensionRegionPoints(int w, int h) {
  return {{6, 1},         {6, 2},         {5, 2},         {5, 3},         {4, 3},         {4, 4},
          {3, 4},         {3, h - 4},     {4, h - 4},     {4, h - 3},     {5, h - 3},     {5, h - 2},
          {6, h - 2},     {6, h - 1},     {w - 6, h - 1}, {w - 6, h - 2}, {w - 5, h - 2}, {w - 5, h - 3},
          {w - 4, h - 3}, {w - 4, h - 4}, {w - 3, h - 4}, {w - 3, 4},     {w - 4, 4},     {w - 4, 3},
          {w - 5, 3},     {w - 5, 2},     {w - 6, 2},     {w - 6, 1}};
}

POINT SuspensionFirstPlace(int screenWidth, int screenHeight) {
  return POINT{screenWidth - kSuspensionFirstRight, screenHeight - kSuspensionFirstBottom};
}

// Finds the monitor under the pointer and moves the window so that the pressed point stays under
// the pointer. On a monitor from 0 to 1920, a press at x 10 and a pointer at x 2 give -8, which is
// raised to 0. Returns false with target untouched when no monitor holds the pointer.
bool SuspensionDragTarget(POINT pointer, POINT press, SIZE window, const std::vector<RECT>& monitors, POINT& target) {
  for (const RECT& m : monitors) {
    // The right and bottom edges are exclusive, so a pointer on the border of two adjoining
    // monitors belongs to just one of them.
    if (pointer.x < m.left || pointer.x >= m.right || pointer.y < m.top || pointer.y >= m.bottom) continue;
    int x = pointer.x - press.x, y = pointer.y - press.y;
    // Kept inside that monitor (on a monitor left of or above the primary one the
    // coordinates are negative, so the lower bound is the monitor's edge, not 0).
    x = std::min<int>(std::max<int>(x, m.left), m.right - window.cx);
    y = std::min<int>(std::max<int>(y, m.top), m.bottom - window.cy);
    target = POINT{x, y};
    return true;
  }
  return false;
}

// Turns the state into a flat list in display order, where parent ties an entry to its submenu.
// Nothing here touches a window, so the result depends on the arguments alone. With kLocked and a
// lock available the list is the lock item, a separator and the exit item; without a lock it is
// the exit item alone.
std::vector<SuspensionMenuItem> BuildSuspensionMenu(SuspensionMenuKind kind, const SuspensionMenuState& s,
                                                   const MenuTextLookup& lookup) {
  std::vector<SuspensionMenuItem> items;
  auto literal = [&](int id, const std::wstring& text, const std::wstring& icon = L"", int parent = -1) {
    SuspensionMenuItem item;
    item.id = id;
    item.parent = parent;
    item.text = text;
    item.icon = icon;
    item.enabled = !text.empty();
    items.push_back(item);
    // The pointer leads into the vector and is good only until the next item is added, so callers
    // have to finish with it before then.
    return &items.back();
  };
  auto keyed = [&](int id, const wchar_t* key, const std::wstring& icon = L"", int parent = -1) -> SuspensionMenuItem* {
    std::wstring text;
    // An entry whose text is not in the language file is left out altogether, and callers that use
    // the result must expect null.
    if (!lookup || !lookup(key, text)) return nullptr;
    return literal(id, text, icon, parent);
  };
  auto separator = [&](int parent = -1) { literal(kSusSeparator, L"", L"", parent); };
  auto toggleSelf = [&] {
    keyed(kSusToggleSelf, s.visible ? L"Text_Main_Sub_Menu_Hide_Suspension" : L"Text_Main_Sub_Menu_Show_Suspension");
  };
  auto lockItem = [&] {
    if (!s.lockAvailable) return;
    SuspensionMenuItem* item = keyed(kSusLock, s.locked ? L"Text_Main_Sub_Menu_UnLock" : L"Text_Main_Sub_Menu_Lock",
                                     s.locked ? L"nimbal_lock\\icon_unlock.png" : L"nimbal_lock\\icon_lock.png");
    if (item == nullptr) return;
    // A known key that could not be registered shows the conflict text instead of its name. The
    // hint must be set before separator() adds an item, as that may move the vector's storage and
    // leave item dangling.
    item->hint = !s.hotKeyRegistered && !s.hotKeyName.empty() ? std::wstring(L"热键冲突") : s.hotKeyName;
    separator();
  };
  auto exitItem = [&] { keyed(kSusExit, L"Text_Main_Sub_Menu_Exit", L"power.png"); };

  switch (kind) {
    case SuspensionMenuKind::kLogin:
      keyed(kSusLogin, L"Text_Main_Sub_Menu_Login");
      separator();
      toggleSelf();
      separator();
      exitItem();
      break;
    case SuspensionMenuKind::kLocked:
      lockItem();
      exitItem();
      break;
    case SuspensionMenuKind::kFull:
      keyed(kSusShowMain, L"Text_Main_Sub_Menu_Show_Main");
      separator();
      if (s.syncRunning) {
        if (SuspensionMenuItem* pause = keyed(kSusPauseSync, L"Text_Main_Sub_Menu_Pause_Sync", L"pause.png"))
          pause->enabled = pause->enabled && (s.engineState == 3 || s.engineState == 4);
      } else {
        keyed(kSusResumeSync, L"Text_Main_Sub_Menu_Resume_Sync", L"play.png");
      }
      keyed(kSusHistory, L"Text_Main_Sub_Menu_History");
      // The entry keeps its text in both states; the id tells OnMenuCommand whether to set or to
      // clear, and the icon shows that it is set.
      keyed(s.powerOff ? kSusPowerOffClear : kSusPowerOffSet, L"Text_Main_Sub_Menu_Poweroff",
            s.powerOff ? L"poweroff.png" : L"");
      separator();
      keyed(kSusLogout, L"Text_Main_Sub_Menu_Logout2");
      separator();
      toggleSelf();
      if (SuspensionMenuItem* settings = keyed(kSusSettings, L"Text_Main_Sub_Menu_Show_Setting", L"settings.png"))
        settings->enabled = settings->enabled && !s.settingsOpen;
      separator();
      keyed(kSusHomePage, L"Text_Main_Sub_Menu_Home_Page");
      literal(kSusHelpMenu, L"帮助(&H)");
      // The blank at the end belongs to the key as written here; the lookup in OpenMenu trims it
      // before searching.
      keyed(kSusHelp, L"Text_Main_Sub_Menu_Help ", L"", kSusHelpMenu);
      keyed(kSusContactUs, L"Text_Main_Sub_Menu_Contact_Us", L"", kSusHelpMenu);
      separator(kSusHelpMenu);
      keyed(kSusAbout, L"Text_Main_Sub_Menu_About_US", L"", kSusHelpMenu);
      if (s.updatesOffered) literal(kSusUpdate, L"在线升级(&U)", s.newVersion ? L"version.png" : L"");
      separator();
      lockItem();
      exitItem();
      break;
  }
  return items;
}

// ---- the window ----

CDlgSuspension::CDlgSuspension(ISuspensionHost& host, CUIConfig& config)
    : CComSkinDialog(kTemplateId, nullptr), m_host(host), m_config(config) {}

CDlgSuspension::~CDlgSuspension() {
  if (m_pDropHelper != nullptr) m_pDropHelper->Release();
}

bool CDlgSuspension::Create() {
  // Calling this again while the window exists changes nothing and reports success.
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) return true;
  // No owner: the desktop.
  return CWindowWnd::Create(nullptr, L"", WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, 0, 0,
                            kSuspensionWidth, kSuspensionHeight) != nullptr;
}

BOOL CDlgSuspension::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  // The MFC drop target needs a CWnd, so the handle is attached to m_dropWnd first. The flag
  // records whether OnDestroy has a registration to revoke.
  if (m_dropWnd.Attach(m_hWnd)) m_bDropRegistered = Register(&m_dropWnd) != FALSE;
  void* helper = nullptr;
  if (SUCCEEDED(win::CreateDragDropHelper(IID_IDropTargetHelper, &helper)))
    m_pDropHelper = static_cast<IDropTargetHelper*>(helper);

  POINT place = m_config.GetSuspensionPos();
  // The position 0,0 stands for none stored. The first place is then worked out from the primary
  // screen and saved at once.
  if (place.x == 0 && place.y == 0) {
    place = SuspensionFirstPlace(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    m_config.SetSuspensionPos(place.x, place.y);
  }
  SetWindowPos(m_hWnd, HWND_TOPMOST, place.x, place.y, kSuspensionWidth, kSuspensionHeight, SWP_NOACTIVATE);
  CreateFrameControls();
  InitFrameSkin();
  InitControlTexts();
  // Has to be set before PushAlpha, which returns without doing anything while the flag is false.
  // A window without layering gets its shape from the region instead.
  m_bLayered = UseLayered();
  if (m_bLayered) PushAlpha();
  else ApplyWindowRegion(nullptr, 0, 0);
  SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  m_host.RegisterStatusWindow(m_hWnd);
  return TRUE;
}

void CDlgSuspension::CreateFrameControls() {
  const RECT client = ResizeAndFillLayout(kSuspensionWidth, kSuspensionHeight);
  const int h = client.bottom - client.top;
  if (CUIButton* head = AddButton(kHead, 0, 0, 32, h)) head->SetToolTip(kDropTip);
  AddLabel(kBodyBack, 32, 0, 91, h);
  if (CUIProgressBar* body = AddProgressBar(kBody, 32, 0, 91, h)) {
    body->SetRange(0, 100, false);
    body->SetValue(0);
    body->SetToolTip(kDropTip);
    body->SetTextRect(kBodyText.left, kBodyText.top, kBodyText.right, kBodyText.bottom);
  }
  // The menu button has no area and cannot be clicked; it carries the pop-up menu that OpenMenu
  // fills, places and activates.
  if (auto* menu = dynamic_cast<CUIMenuButton*>(AddMenuButton(kMenu, 0, 0, 0, 0))) {
    menu->SetAdjustPos(true);
    menu->SetAttribute(L"itemheight", L"28");
    menu->SetAttribute(L"itemleftmargin", L"30");
    menu->SetAttribute(L"itemspacing", L"0");
    menu->SetAttribute(L"iconsize", L"16,16");
  }
  // Keeps running while the window is hidden, because the same timer also brings the window back.
  SetDialogTimer(kAutoHideTimer, 3000);
}

void CDlgSuspension::InitFrameSkin() {
  TUIImageInfo image;
  if (auto* head = dynamic_cast<CUIButton*>(GetControl(kHead)); head != nullptr && LoadImage(L"btn_floating_head.png", image, 4))
    head->SetImage(image);
  if (auto* back = dynamic_cast<CUILabel*>(GetControl(kBodyBack)); back != nullptr && LoadImage(L"bg_floating_text.png", image))
    back->SetImage(image.pImage);
  if (auto* body = dynamic_cast<CUIProgressBar*>(GetControl(kBody))) {
    if (LoadImage(L"prg_floating_body.png", image, 2)) body->SetForeImage(image);
    TUIFontInfo font;
    if (Skin() != nullptr && Skin()->GetFont(L"rate_text", font)) body->SetTextStyle(font);
  }
  CUIMenuButton* menu = MenuButton();
  if (menu == nullptr || Skin() == nullptr) return;
  TUIFontInfo font;
  if (Skin()->GetFont(L"instagram_menu_normal", font)) menu->SetFontAttribute(L"normal", font);
  if (Skin()->GetFont(L"instagram_menu_hot", font)) {
    menu->SetFontAttribute(L"focus", font);
    menu->SetFontAttribute(L"push", font);
  }
  if (Skin()->GetFont(L"instagram_menu_gray", font)) menu->SetFontAttribute(L"disable", font);
  struct Picture {
    const wchar_t* property;
    const wchar_t* name;
    RECT box;
    int frames;
  };
  const Picture pictures[] = {{L"list_bg", L"instagram\\menu_bk_toolbar.png", RECT{20, 15, 20, 30}, 1},
                              {L"separator", L"instagram\\menu_sep.png", RECT{50, 0, 50, 0}, 1},
                              {L"item_status", L"instagram\\menu_item_bk.png", RECT{4, 4, 4, 4}, 2},
                              {L"checkbox", L"instagram\\menu_checkbox.png", RECT{0, 0, 0, 0}, 4}};
  for (const Picture& p : pictures)
    if (LoadImage(p.name, image, p.frames)) {
      // Filled in after the load and before the image is handed over, since one image variable
      // serves all the rows.
      image.rcStyleBox = p.box;
      menu->SetImageAttribute(p.property, image);
    }
  if (LoadImage(L"instagram\\menu_sub_arrow.png", image)) menu->SetArrowImage(image);
}

// The three parameters of the base class are ignored: the outline comes from
// SuspensionRegionPoints and the client size, not from a picture.
bool CDlgSuspension::ApplyWindowRegion(Gdiplus::Image*, COLORREF, int) {
  RECT rc{};
  GetClientRect(m_hWnd, &rc);
  const std::vector<POINT> points = SuspensionRegionPoints(rc.right - rc.left, rc.bottom - rc.top);
  HRGN region = CreatePolygonRgn(points.data(), static_cast<int>(points.size()), WINDING);
  return region != nullptr && SetWindowRgn(m_hWnd, region, TRUE) != 0;
}

void CDlgSuspension::PushAlpha() { PushAlpha(m_config.GetSuspensionAlpha()); }

void CDlgSuspension::PushAlpha(int percent) {
  if (m_hWnd == nullptr || !m_bLayered) return;
  // Clamped first, so the result stays between 0 and 255. 70 percent gives 70 * 255 / 100 = 178 in
  // whole numbers.
  percent = std::clamp(percent, 0, 100);
  m_nPushedAlpha = percent;
  UpdateLayered(percent * 255 / 100, true);
}

CUIMenuButton* CDlgSuspension::MenuButton() { return dynamic_cast<CUIMenuButton*>(GetControl(kMenu)); }

std::wstring CDlgSuspension::BodyText() {
  CUIControl* body = GetControl(kBody);
  return body != nullptr ? std::wstring(body->GetText().GetData()) : std::wstring();
}

UINT CDlgSuspension::BodyValue() {
  auto* body = dynamic_cast<CUIProgressBar*>(GetControl(kBody));
  return body != nullptr ? body->GetValue() : 0;
}

void CDlgSuspension::ShowFloating(bool show) {
  if (m_hWnd == nullptr) return;
  if (show) {
    // An already visible window is left as it is, so a changed opacity does not reach it by this
    // way.
    if (IsWindowVisible(m_hWnd)) return;
    // Reads the configured opacity again, so a value changed while the window was hidden applies
    // when it appears.
    if (m_bLayered) PushAlpha();
    ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
    SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  } else {
    SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (IsWindowVisible(m_hWnd)) ::ShowWindow(m_hWnd, SW_HIDE);
  }
}

// ---- messages ----

LRESULT CDlgSuspension::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_LBUTTONDOWN:
      // Kept in client coordinates, as the offset from the window's corner that
      // SuspensionDragTarget subtracts from the pointer.
      m_ptPress = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      m_bPressed = true;
      break;
    case WM_MOUSEMOVE:
      OnMouseMove(lParam, wParam);
      break;
    case WM_LBUTTONUP:
      // The place is stored once, at the release, and not on each move. A plain click stores it
      // too, with an unchanged value.
      if (m_bPressed) {
        m_bPressed = false;
        RECT rc{};
        GetWindowRect(m_hWnd, &rc);
        m_config.SetSuspensionPos(rc.left, rc.top);
      }
      break;
    case WM_TASK_STATUS:
      OnTaskStatus(wParam, lParam);
      return 0;
    case WM_SUSPENSION_TOGGLE_MAIN:
      m_host.ToggleMainWindow(wParam != 0);
      return 0;
    default:
      break;
  }
  return CComSkinDialog::HandleMessage(msg, wParam, lParam);
}

void CDlgSuspension::OnMouseMove(LPARAM lParam, WPARAM keys) {
  // The release may happen where this window does not see it. The key state then shows that the
  // button is up, and the window does not stick to the pointer.
  if (!m_bPressed || (keys & MK_LBUTTON) == 0) return;
  POINT pointer{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  // The window moves under the pointer during the drag, so client coordinates shift with it; only
  // screen coordinates give a steady reference.
  ClientToScreen(m_hWnd, &pointer);
  RefreshMonitors();
  std::vector<RECT> monitors;
  for (const MONITORINFOEXW& m : GetMonitors()) monitors.push_back(m.rcMonitor);
  POINT target{};
  RECT rc{};
  GetWindowRect(m_hWnd, &rc);
  if (!SuspensionDragTarget(pointer, m_ptPress, SIZE{rc.right - rc.left, rc.bottom - rc.top}, monitors, target)) return;
  SetWindowPos(m_hWnd, HWND_TOPMOST, target.x, target.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

void CDlgSuspension::OnTaskStatus(WPARAM type, LPARAM lParam) {
  TaskStatusMessage message(lParam);
  auto* body = dynamic_cast<CUIProgressBar*>(GetControl(kBody));
  if (body == nullptr) return;
  switch (static_cast<int>(type)) {
    case 0: {
      const auto* progress = message.As<CTaskStatusProgressInfo>();
      if (progress != nullptr) m_nEngineState = progress->state;
      // A message without data counts as 100 percent. Data of another kind counts as 0, which
      // cannot move the bar, and a reported percentage is limited to 0 to 100.
      const UINT percent = message.get() == nullptr ? 100u : (progress != nullptr ? static_cast<UINT>(std::clamp(progress->percent, 0, 100)) : 0u);
      // The bar only rises here: after 40 a report of 35 leaves it at 40. It goes back to 0
      // through the cases below.
      if (percent > body->GetValue()) body->SetValue(percent);
      // Progress messages may come faster than once a second. Setting the timer anew each time
      // could keep it from ever firing, so the flag lets it start once.
      if (!m_bSpeedTimer) {
        SetDialogTimer(kSpeedTimer, 1000);
        m_bSpeedTimer = true;
      }
      break;
    }
    case 2:
    case 3:
    case 6:
      body->SetValue(0);
      body->SetText(L"");
      KillDialogTimer(kSpeedTimer);
      m_bSpeedTimer = false;
      break;
    default:
      break;
  }
}

void CDlgSuspension::OnTimer(UINT_PTR id) {
  switch (id) {
    case kMenuFlagTimer:
      // Dialog timers repeat until they are killed, so this one ends itself on its first tick.
      KillDialogTimer(kMenuFlagTimer);
      m_bMenuOpen = false;
      break;
    case kSpeedTimer: {
      CUIControl* body = GetControl(kBody);
      if (body == nullptr) break;
      const uint32_t speed = m_host.IsTransferring() ? m_host.TransferSpeed() : 0;
      // A transfer that reports speed 0 for a moment keeps the last text; the text is emptied only
      // when no transfer is running.
      if (speed > 0) body->SetText(CTaveloDlg::FormatSpeed(static_cast<int>(speed)).c_str());
      else if (!m_host.IsTransferring()) body->SetText(L"");
      break;
    }
    case kShakeTimer:
      ShakeStep();
      break;
    case kShakeEndTimer:
      KillDialogTimer(kShakeEndTimer);
      // Puts the window back where StartShaking found it, since the last step may have left it
      // slightly off.
      SetWindowPos(m_hWnd, nullptr, m_ptShakeFrom.x, m_ptShakeFrom.y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    case kAutoHideTimer:
      // A locked client hides the window whatever the settings say. Otherwise the timer acts only
      // if the user wants the window and has automatic hiding on, so a window switched off by hand
      // is not brought back.
      if (m_host.IsLocked()) {
        if (IsWindowVisible(m_hWnd)) m_host.ShowSuspension(false);
      } else if (m_config.GetShowSuspension() == 1 && m_config.GetAutoHideSuspension() != 0) {
        const bool hide = m_host.ShouldAutoHide();
        if (hide && IsWindowVisible(m_hWnd)) m_host.ShowSuspension(false);
        else if (!hide && !IsWindowVisible(m_hWnd)) m_host.ShowSuspension(true);
      }
      break;
    default:
      break;
  }
}

void CDlgSuspension::OnDestroy() {
  // Comes before the queue is emptied, so that no new status message is sent to this window after
  // the clean-up.
  m_host.UnregisterStatusWindow(m_hWnd);
  ReleaseQueuedTaskStatus(m_hWnd);  // posted before the unregistering, never to be handled
  KillDialogTimer(kAutoHideTimer);
  if (m_bDropRegistered) {
    // Revoking has to happen while m_dropWnd still holds the window handle.
    Revoke();
    m_bDropRegistered = false;
  }
  m_dropWnd.Detach();
  CComSkinDialog::OnDestroy();
}

// ---- shaking ----

void CDlgSuspension::StartShaking() {
  // OnDragOver calls this again and again during a drag; a second start would take an already
  // shifted position as the place to return to.
  if (m_bShaking) return;
  m_bShaking = true;
  RECT rc{};
  GetWindowRect(m_hWnd, &rc);
  m_ptShakeFrom = POINT{rc.left, rc.top};
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  SetDialogTimer(kShakeTimer, 1);
}

void CDlgSuspension::StopShaking() {
  // Called on many drag messages without any shaking going on, so it must not start the return
  // timer then. The return itself is left to kShakeEndTimer.
  if (!m_bShaking) return;
  m_bShaking = false;
  KillDialogTimer(kShakeTimer);
  SetDialogTimer(kShakeEndTimer, 2);
}

void CDlgSuspension::ShakeStep() {
  // Ends the movement after kShakeTicks steps but leaves m_bShaking set. This keeps StartShaking
  // from beginning again in the same spell, and the window returns to its place once StopShaking
  // runs.
  if (++g_shakeTick > kShakeTicks) {
    g_shakeTick = 0;
    KillDialogTimer(kShakeTimer);
    return;
  }
  auto shift = [](LONG from) {
    const int r = std::rand() * 2 / 32767;
    return r % 2 != 0 ? from - r : from + r;
  };
  // Each step is measured from the saved place, not from the current one, so the shifts do not add
  // up.
  SetWindowPos(m_hWnd, nullptr, shift(m_ptShakeFrom.x), shift(m_ptShakeFrom.y), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- the drop target ----

namespace {
POINT ScreenPoint(HWND hwnd, CPoint point) {
  POINT p{point.x, point.y};
  ClientToScreen(hwnd, &p);
  return p;
}

// A drag of the client's own photos folder is refused: that folder is not uploaded again.
bool IsOwnPhotosFolder(COleDataObject* data) {
  if (data == nullptr) return false;
  std::wstring folder;
  // With FALSE no reference is added, so there is nothing to release here.
  IDataObject* object = data->GetIDataObject(FALSE);
  if (object == nullptr || IsOwnDataObject(object, folder) == 0) return false;
  std::vector<std::wstring> paths;
  GetClipboardFilesFromDataObject(object, paths);
  // The folder reported by the data object is tested together with the dragged paths, so a match
  // in either refuses the drag.
  paths.push_back(folder);
  for (std::wstring path : paths) {
    while (!path.empty() && path.back() == L'/') path.pop_back();
    // The last component is what counts: "/home/u/Photos/" loses its final slash and is tested as
    // "Photos". A path without a slash is tested whole.
    const size_t slash = path.find_last_of(L'/');
    if (IsPhotosFolderName(slash == std::wstring::npos ? path : path.substr(slash + 1))) return true;
  }
  return false;
}
}  // namespace

DROPEFFECT CDlgSuspension::OnDragEnter(CWnd*, COleDataObject* data, DWORD, CPoint point) {
  if (m_pDropHelper != nullptr) {
    POINT p = ScreenPoint(m_hWnd, point);
    m_pDropHelper->DragEnter(m_hWnd, data->GetIDataObject(FALSE), &p, DROPEFFECT_NONE);
    m_pDropHelper->Show(FALSE);
  }
  m_dwDragEnter = GetTickCount();
  // Nothing is accepted yet; OnDragOver works out the effect from the data and the current folder.
  return DROPEFFECT_NONE;
}

DROPEFFECT CDlgSuspension::OnDragOver(CWnd*, COleDataObject* data, DWORD keyState, CPoint point) {
  DROPEFFECT effect = DROPEFFECT_NONE;
  // The client's own photos folder and an unusable main window both leave the effect at none.
  // Otherwise the net disk view decides, as if the drag were over its current folder.
  if (!IsOwnPhotosFolder(data) && m_host.MainWindowUsable())
    effect = m_host.ForwardToNetDiskView(data, keyState, m_host.CurrentFolder());
  if (m_pDropHelper != nullptr) {
    POINT p = ScreenPoint(m_hWnd, point);
    m_pDropHelper->DragOver(&p, effect);
  }
  // Unsigned subtraction gives the right span even when the tick count wraps round to 0 in
  // between.
  const DWORD since = GetTickCount() - m_dwDragEnter;
  // Shaking draws attention to a hidden main window, so it stops as soon as that window shows. For
  // a drag that entered at tick 10000, the window shakes from 11500 to 12000 if the drop would be
  // accepted; a drag message after that ends it.
  if (m_host.MainWindowShown()) StopShaking();
  else if (effect != DROPEFFECT_NONE && m_dwDragEnter != 0 && since >= kShakeFrom && since <= kShakeUntil) StartShaking();
  else StopShaking();
  return effect;
}

// MFC asks OnDropEx first and comes here only if that returns -1, so the drop is dealt with there.
BOOL CDlgSuspension::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) { return FALSE; }

DROPEFFECT CDlgSuspension::OnDropEx(CWnd*, COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT, CPoint) {
  m_host.SendClickStat(L"file_operations", 1, 4);
  m_host.RecordStatEvent(251);
  // A drop brings no OnDragLeave, so the drag image, the shaking and the entry time have to be
  // cleared here as well.
  if (m_pDropHelper != nullptr) m_pDropHelper->DragLeave();
  StopShaking();
  m_dwDragEnter = 0;
  m_host.HandleDroppedFiles(m_hWnd, data, m_host.CurrentFolder(), dropDefault, {}, 0);
  m_host.SetDropPending(1);
  return dropDefault;
}

void CDlgSuspension::OnDragLeave(CWnd*) {
  if (m_pDropHelper != nullptr) m_pDropHelper->DragLeave();
  StopShaking();
  // The view was given this drag by OnDragOver; the call without data follows because no drop will
  // come.
  m_host.ForwardToNetDiskView(nullptr, 0, std::wstring());
  m_dwDragEnter = 0;
}

// ---- menus ----

void CDlgSuspension::OpenMenu(SuspensionMenuKind kind, bool fromClick) {
  CUIMenuButton* menu = MenuButton();
  if (menu == nullptr) return;
  // The language file is read like an INI file, whose keys lose their surrounding blanks
  // ("Text_Main_Sub_Menu_Help " is stored as "Text_Main_Sub_Menu_Help").
  const MenuTextLookup lookup = [](const std::wstring& key, std::wstring& text) {
    CStdString found;
    // Cuts blanks at the end only. A key made of blanks alone becomes empty, because npos + 1 is
    // 0.
    const std::wstring stored = key.substr(0, key.find_last_not_of(L' ') + 1);
    if (Skin() == nullptr || !Skin()->GetText(stored.c_str(), found)) return false;
    text = found.GetData();
    return true;
  };
  // The same menu button serves every opening, so the items of the last menu have to go first.
  menu->RemoveAll();
  TUIImageInfo icon;
  SuspensionMenuState state = m_host.MenuState();
  // The engine state and the visibility are known best by this window, so they replace whatever
  // the host filled in.
  state.engineState = m_nEngineState;
  state.visible = IsWindowVisible(m_hWnd) != FALSE;
  for (const SuspensionMenuItem& item : BuildSuspensionMenu(kind, state, lookup)) {
    CUISubMenu* added = menu->AddMenuItem(item.id, item.text.c_str(), item.parent);
    if (added == nullptr) continue;
    // The listed ids are separators, the submenu's own entry or commands that OnMenuCommand
    // carries out itself, so the host is not asked about them. Any other item is greyed out when
    // the host says that its command is not available.
    const bool available = item.id == kSusSeparator || item.id == kSusHelpMenu || item.id == kSusPowerOffSet ||
                           item.id == kSusPowerOffClear || item.id == kSusToggleSelf || m_host.CommandAvailable(item.id);
    added->SetEnabled(item.enabled && available);
    if (!item.hint.empty()) added->SetHintText(item.hint.c_str());
    if (!item.icon.empty() && LoadImage(item.icon.c_str(), icon)) {
      icon.nDrawMode = icon.pImage->GetWidth() == 16 && item.id == kSusLock ? 1 : 4;
      added->SetImageAttribute(L"icon", icon);
    }
  }
  RECT client{};
  GetClientRect(m_hWnd, &client);
  if (!fromClick) {
    POINT at{};
    GetCursorPos(&at);
    ScreenToClient(m_hWnd, &at);
    // A rectangle without area at the pointer makes the menu open right there. This branch returns
    // before m_bMenuOpen is set, so the flag concerns only menus opened from the head button.
    menu->SetPos(RECT{at.x, at.y, at.x, at.y});
    menu->Activate();
    return;
  }
  // Below the window from its left edge. The menu button keeps it on screen: past the
  // bottom of the monitor it opens above its owner (the head button, so above the window).
  menu->SetMenuOwner(GetControl(kHead));
  menu->SetPos(RECT{client.left + 6, client.bottom, client.left + 6, client.bottom});
  menu->Activate();
  m_bMenuOpen = true;
}

// A locked client may not act either: the lock is asked first, or its menu never shows.
void CDlgSuspension::OpenContextMenu() {
  if (m_host.IsLocked()) OpenMenu(SuspensionMenuKind::kLocked, false);
  else OpenMenu(m_host.CanAct() ? SuspensionMenuKind::kFull : SuspensionMenuKind::kLogin, false);
}

void CDlgSuspension::OnMenuCommand(int id) {
  struct Stat {
    int id, from, fangshi, event;
  };
  // A 0 in from or event means that this kind of record is not sent. kSusExit sends click 18 with
  // 1 and event 39, while kSusLock sends event 38 alone.
  static constexpr Stat kStats[] = {{kSusShowMain, 38, 1, 0},  {kSusHomePage, 15, 1, 0}, {kSusHistory, 12, 1, 0},
                                    {kSusToggleSelf, 13, 1, 0}, {kSusHelp, 16, 1, 0},    {kSusSettings, 14, 1, 0},
                                    {kSusContactUs, 17, 1, 0}, {kSusExit, 18, 1, 39},    {kSusLock, 0, 0, 38},
                                    {kSusPauseSync, 11, 1, 26}, {kSusResumeSync, 0, 0, 26}};
  for (const Stat& s : kStats)
    if (s.id == id) {
      if (s.from != 0) m_host.SendClickStat(L"control", s.from, s.fangshi);
      if (s.event != 0) m_host.RecordStatEvent(s.event);
    }
  switch (id) {
    case kSusPowerOffSet:
      m_host.SetPowerOffAfterTransfers(true);
      break;
    case kSusPowerOffClear:
      m_host.SetPowerOffAfterTransfers(false);
      // Clearing the wish also closes a power-off dialog that may already be open.
      m_host.ClosePowerOffDialog();
      break;
    case kSusToggleSelf: {
      const bool show = !IsWindowVisible(m_hWnd);
      ShowFloating(show);
      // The setting follows the window, so the automatic hiding timer does not bring back a window
      // that the user has just hidden.
      m_config.SetShowSuspension(show ? 1 : 0);
      break;
    }
    default:
      // Asked again here, because the state may have changed while the menu was open.
      if (m_host.CommandAvailable(id)) m_host.RunCommand(id);
      break;
  }
}

void CDlgSuspension::Notify(TNotifyUI& msg) {
  CUIControl* sender = msg.pSender;
  // -1 stands for a message without a sender, so the comparisons below do not have to test for
  // null.
  const int id = sender != nullptr ? static_cast<int>(sender->GetID()) : -1;
  switch (msg.Type) {
    case NotifyClick:
      // While the flag is set, a click on the head does not open the menu a second time.
      if (id == kHead && !m_bMenuOpen) {
        m_host.SendClickStat(L"control", 10, 2);
        OpenMenu(m_host.CanAct() ? SuspensionMenuKind::kFull : SuspensionMenuKind::kLogin, true);
      }
      break;
    case NotifyContextMenu:
      if (id == kHead || id == kBody) {
        m_host.SendClickStat(L"control", 10, 2);
        OpenContextMenu();
      }
      break;
    case NotifyDoubleClick:
      if (id == kBody) {
        m_host.SendClickStat(L"control", 38, 2);
        // Posted rather than called, so the main window is toggled after this notification has
        // been dealt with. The 0 reaches ToggleMainWindow as false.
        PostMessageW(m_hWnd, WM_SUSPENSION_TOGGLE_MAIN, 0, 0);
      }
      break;
    case NotifyHotOff:
      // The flag is dropped 100 ms after the pointer leaves the head, and from then on a click
      // there opens the menu again.
      if (id == kHead) SetDialogTimer(kMenuFlagTimer, 100);
      break;
    case NotifyMenuCommand:
      OnMenuCommand(static_cast<int>(msg.wParam));
      break;
    default:
      break;
  }
}

}  // namespace desk
