// The player window: its frame, the video surface and tip, the layout, the player's
// reports, keys and mouse, full screen, the context menu, replays and crashes.
#include "viewer/player_window.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "dialogs/com_skin_dialog.h"
#include "foundation/path_util.h"
#include "foundation/ui_config.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/message_box.h"
#include "ui/skin_manager.h"
#include "win/folders.h"
#include "win/menu.h"
#include "win/user.h"
#include "win/fs_path.h"

namespace {

constexpr const wchar_t* kProductName = L"Vexa云盘";
constexpr const wchar_t* kSlowNetworkText = L"网络不给力！！";
constexpr const wchar_t* kBadSubtitleText = L"字幕文件损坏或格式不支持，无法加载";
constexpr int kCaptionHeight = 30;
constexpr UINT kClickPauseMs = 400;

// Gives the part behind the last slash of either kind: "films/a.mp4" becomes "a.mp4". A key
// without a slash is returned whole, and one that ends in a slash gives an empty name.
std::wstring FileNameOf(const std::wstring& key) {
  const size_t cut = key.find_last_of(L"/\\");
  return cut == std::wstring::npos ? key : key.substr(cut + 1);
}

}  // namespace

CDlgFFMpegPlayer::CDlgFFMpegPlayer(CFFPlayer& player, HWND parent)
    : CSkinDialog(252, parent), CPlayEventPoster(nullptr, true), m_player(player),
      m_toolbar(std::make_unique<CDlgPlayerToolbar>(player)) {}

CDlgFFMpegPlayer::~CDlgFFMpegPlayer() {
  // Destroying the window here runs the WM_DESTROY branch while m_toolbar and the other members
  // still exist. That branch needs them to unregister the listeners and shut the player down.
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
  if (m_blankCursor != nullptr) DestroyIcon(m_blankCursor);
}

bool CDlgFFMpegPlayer::CreatePlayer(const RECT& rc) {
  // The window is created hidden, and Play shows it when there is something to play.
  return Create(GetParentWindow(), L"", WS_POPUP | WS_CLIPCHILDREN | WS_THICKFRAME, 0, rc.left, rc.top,
                rc.right - rc.left, rc.bottom - rc.top) != nullptr;
}

RECT CDlgFFMpegPlayer::StoredPlace(CUIConfig& config) {
  const RECT stored = config.GetZaviDialogRect();
  // A left and top of both 0 stand for no stored place. The main window's rectangle, 10 pixels
  // larger on each side, is used then: 100, 100, 900, 700 becomes 90, 90, 910, 710.
  if (stored.left != 0 || stored.top != 0) return stored;
  RECT main = config.GetMainDialogRect();
  InflateRect(&main, 10, 10);
  return main;
}

bool CDlgFFMpegPlayer::CreatePlayer() {
  return CreatePlayer(m_uiConfig != nullptr ? StoredPlace(*m_uiConfig) : RECT{0, 0, 800, 560});
}

BOOL CDlgFFMpegPlayer::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  wchar_t title[128];
  swprintf(title, 128, L"%ls - %ls", L"播放器", kProductName);
  SetWindowTextW(m_hWnd, title);
  CreateFrameControls();
  InitFrameSkin();
  if (auto* label = dynamic_cast<CUILabel*>(GetControl(kTitle))) {
    TUIFontInfo font;
    if (GetSkinManager() != nullptr && GetSkinManager()->GetFont(L"login_btn_common", font)) label->SetFont(font);
    label->SetText(title);
  }
  // The surface, the tip and the toolbar must exist before Layout places them. The toolbar gets
  // this window as owner, to which it posts its full screen requests and subtitle errors.
  m_video.CreateIn(m_hWnd);
  m_tip.CreateOver(m_hWnd);
  TUIImageInfo loading;
  if (CComSkinDialog::LoadImage(L"player\\loading.png", loading, 12)) m_tip.SetAnimationImage(loading);
  m_toolbar->CreateIn(m_hWnd);
  m_toolbar->SetOwnerPlayer(m_hWnd);
  ::ShowWindow(m_toolbar->GetHWND(), SW_SHOWNOACTIVATE);
  Layout();
  m_player.CreateEvents();
  // The window is set before the listener is added, so that the first report already has a
  // receiver.
  SetWindow(m_hWnd);
  m_player.AddListener(this);
  SetTimer(m_hWnd, kHeartbeatTimer, 200, nullptr);
  return TRUE;
}

void CDlgFFMpegPlayer::CreateFrameControls() {
  RECT client{0, 0, 0, 0};
  GetClientRect(m_hWnd, &client);
  SetLayoutPos(client);
  const int l = client.left, t = client.top, r = client.right;
  if (auto* title = AddLabel(kTitle, l + 12, t + 7, r - 100, t + 24)) SetControlStretch(title, UIANCHOR_LEFT | UIANCHOR_RIGHT | UIANCHOR_TOP);
  // The three buttons are each 30 wide and stand side by side from the right edge. Their anchors
  // keep them there when the window is resized, while the title stretches.
  for (const auto& [id, left] : {std::pair{kClose, r - 30}, std::pair{kMaximize, r - 60}, std::pair{kMinimize, r - 90}}) {
    if (auto* button = AddButton(id, left, t, left + 30, t + kCaptionHeight)) SetControlStretch(button, UIANCHOR_RIGHT | UIANCHOR_TOP);
  }
  SetControlToolTip(kClose, L"关闭");
  SetControlToolTip(kMaximize, L"最大化");
  SetControlToolTip(kMinimize, L"最小化");
}

void CDlgFFMpegPlayer::InitFrameSkin() {
  // Play runs this method again for each film, so the background of the previous run is cleared
  // first; otherwise one more would be added each time.
  ClearBkImages();
  RECT client{0, 0, 0, 0};
  GetClientRect(m_hWnd, &client);
  TUIImageInfo image;
  if (CComSkinDialog::LoadImage(L"player\\frame_bg.png", image)) {
    const RECT source{0, 0, static_cast<LONG>(image.pImage->GetWidth()), static_cast<LONG>(image.pImage->GetHeight())};
    AddBkImage(image.pImage, source, client, 15, UIBKDRAW_STYLEBOX, RECT{35, 10, 35, 10});
  } else {
    SetBkColor(RGB(30, 32, 36), 255);
  }
  for (const auto& [id, file] : {std::pair{kClose, L"player\\btn_close.png"}, std::pair{kMaximize, L"player\\btn_max.png"},
                                 std::pair{kMinimize, L"player\\btn_min.png"}}) {
    auto* button = dynamic_cast<CUIButton*>(GetControl(id));
    if (button != nullptr && CComSkinDialog::LoadImage(file, image, 4)) button->SetImage(image);
  }
}

// ---- layout ----

RECT CDlgFFMpegPlayer::VideoArea() {
  RECT client{0, 0, 0, 0};
  GetClientRect(m_hWnd, &client);
  // The frame's margins are taken off first and then the toolbar's strip. In full screen the whole
  // client area is used instead, and the toolbar slides in over the picture.
  RECT area{client.left + kMarginLeft, client.top + kMarginTop, client.right - kMarginRight, client.bottom - kMarginBottom};
  if (m_fullScreen) area = client;
  else area.bottom -= kToolbarHeight;
  return area;
}

// Fits the video into the area without distorting it and centres it. A 1920 x 1080 video in an
// area of 800 x 600 becomes 800 x 450, 75 pixels below the area's top. With a size not yet known
// or an empty area, the area itself is returned.
RECT CDlgFFMpegPlayer::PictureRect(const RECT& area, SIZE video) {
  const int w = area.right - area.left, h = area.bottom - area.top;
  if (video.cx <= 0 || video.cy <= 0 || w <= 0 || h <= 0) return area;
  const double ratio = static_cast<double>(video.cx) / video.cy;
  int pw = w, ph = h;
  if (w > h * ratio)
    pw = static_cast<int>(h * ratio);
  else
    ph = static_cast<int>(w / ratio);
  const int left = area.left + (w - pw) / 2, top = area.top + (h - ph) / 2;
  return RECT{left, top, left + pw, top + ph};
}

// Brings surface, tip and toolbar in line with the window and the video's size. It has to run when
// either changes, when full screen is switched, and also on a plain move, because the tip is
// placed in screen coordinates.
void CDlgFFMpegPlayer::Layout() {
  if (m_hWnd == nullptr) return;
  const RECT area = VideoArea();
  const RECT picture = PictureRect(area, m_player.GetVideoSize());
  if (m_video.GetHWND() != nullptr)
    SetWindowPos(m_video.GetHWND(), nullptr, picture.left, picture.top, picture.right - picture.left,
                 picture.bottom - picture.top, SWP_NOZORDER | SWP_NOACTIVATE);
  m_player.SendWindowSize();
  if (m_tip.GetHWND() != nullptr) {
    POINT origin{area.left, area.top};
    ClientToScreen(m_hWnd, &origin);
    SetWindowPos(m_tip.GetHWND(), nullptr, origin.x, origin.y, area.right - area.left, area.bottom - area.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (m_toolbar->GetHWND() != nullptr) {
    RECT client{0, 0, 0, 0};
    GetClientRect(m_hWnd, &client);
    // The toolbar is placed at the bottom in full screen too, even while hidden. WM_MOUSEMOVE uses
    // the same line to decide when the pointer brings it in.
    const int top = client.bottom - kMarginBottom - kToolbarHeight;
    SetWindowPos(m_toolbar->GetHWND(), nullptr, kMarginLeft, top, client.right - kMarginLeft - kMarginRight,
                 kToolbarHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// ---- playing ----

void CDlgFFMpegPlayer::Play(const std::wstring& fullAddress, const std::wstring& smoothAddress, const std::wstring& key) {
  if (m_hWnd == nullptr) return;
  // Both addresses are kept for a replay. RetryReplay passes these very members as arguments, so
  // the assignments, like the one to m_mediaKey below, may be to themselves, which a wstring
  // allows.
  m_fullAddress = fullAddress;
  m_smoothAddress = smoothAddress;
  if (!IsWindowVisible(m_hWnd)) ::ShowWindow(m_hWnd, SW_SHOW);
  SetForegroundWindow(m_hWnd);
  InitFrameSkin();
  if (IsWindowEnabled(m_hWnd)) m_tip.ShowWaiting(true);
  // The surface is on screen now, so it has a native window skyplay can draw into.
  ::ShowWindow(m_video.GetHWND(), SW_SHOWNOACTIVATE);
  Layout();
  m_player.SetHostWindow(m_video.GetHWND());
  // The availability must be set before the quality is read for the address. Without a smooth
  // address the call with 1 only moves the mark, so the stored quality may still be 0; that is why
  // the choice below tests the address as well.
  m_toolbar->SetQualityAvailable(!smoothAddress.empty());
  if (smoothAddress.empty()) m_toolbar->SetQuality(1, false);
  const std::wstring& address = m_toolbar->GetQuality() == 0 && !smoothAddress.empty() ? smoothAddress : fullAddress;
  // m_switchState is -1 for a new film, 0 for a replay asked for by the play button and 1 for a
  // change of quality. It is still needed here and further down, and is set back at the end of the
  // method.
  if (m_player.Play(address, key, m_switchState == 0)) {
    // An end the previous play reported before this one began belongs to that play; left
    // queued it would end this one (and its quit could reach the new skyplay).
    MSG old{};
    while (PeekMessageW(&old, m_hWnd, WM_PLAYER_END, WM_PLAYER_END, PM_REMOVE)) {
    }
    m_mediaKey = key;
    m_waitingSeen = m_ended = m_pausedByHiding = false;
    m_tip.SetOwnerDialog(m_hWnd);
    m_tip.SetPaused(false);
    if (!key.empty()) {
      wchar_t title[512];
      swprintf(title, 512, L"%ls - %ls", FileNameOf(key).c_str(), kProductName);
      SetControlText(kTitle, title);
    }
    // After a change of quality the toolbar keeps its state and the converted subtitle; Reset
    // would delete that file.
    if (m_switchState != 1) {
      m_toolbar->Reset(false);
      SetTimer(m_hWnd, kResetTimer, 500, nullptr);
    }
    m_toolbar->SetMediaKey(key);
    Layout();
  }
  // Set back even if the start failed. With another value left here, OnReplay would refuse further
  // requests and OnEnd would ignore the end of a film.
  m_switchState = -1;
}

void CDlgFFMpegPlayer::OnPosition(int position) {
  if (!IsWindowVisible(m_hWnd)) return;
  m_waitingSeen = false;
  // A negative position means that no picture is coming, and the waiting tip is shown. After the
  // end of the film, or while a dialog disables the window, the tip stays away.
  if (position < 0) {
    if (!m_ended && IsWindowEnabled(m_hWnd)) m_tip.ShowWaiting(true);
    return;
  }
  bool changed = false;
  // While paused the tip is left as it is, so a late position report does not take it off the
  // paused picture.
  if (m_player.GetPaused() != 1) changed = m_tip.ShowWaiting(false);
  if (!IsWindowVisible(m_video.GetHWND())) {
    ::ShowWindow(m_video.GetHWND(), SW_SHOWNOACTIVATE);
    Layout();
  }
  if (changed) {
    Layout();  // the picture size is known by now
  }
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFFB to 5 it gives
  // 10. The request itself is made by the one-shot timer a second later.
  if (const DWORD now = GetTickCount(); now - m_lastKeepAwake > kKeepAwakeRenewMs) {
    SetTimer(m_hWnd, kRenewAwakeTimer, 1000, nullptr);
    m_lastKeepAwake = now;
  }
}

void CDlgFFMpegPlayer::OnWaiting(int longWait) {
  // A short wait brings up the tip, a long one changes its text to the slow network notice. The
  // timer is reset after that, so the next long wait is counted from here.
  if (longWait == 0) {
    if (!m_ended && IsWindowEnabled(m_hWnd) && !m_tip.IsWaitingShown()) m_tip.ShowWaiting(true);
  } else {
    m_tip.SetTipText(kSlowNetworkText);
    m_player.ResetNoFrameTimer();
  }
  m_waitingSeen = true;
}

void CDlgFFMpegPlayer::OnEnd() {
  if (m_switchState != -1) {
    // The end of the play a replay is waiting for: it has quit already, and a quit now
    // could reach the next skyplay.
    m_replayEndSeen = true;
    return;
  }
  m_ended = true;
  m_player.Quit();
  m_tip.ShowWaiting(false);
  if (m_switchState != 1) {
    m_toolbar->Reset(true);
    m_toolbar->EnableSubtitleButton(false);
  }
  // Erasing is allowed again so that the repaint clears the last picture from the surface.
  m_video.SetSkipErase(false);
  InvalidateRect(m_video.GetHWND(), nullptr, TRUE);
  KillTimer(m_hWnd, kRenewAwakeTimer);
  // The wish to keep the screen awake is not dropped at once. If another film connects within the
  // second, OnConnected cancels this timer.
  SetTimer(m_hWnd, kEndAwakeTimer, 1000, nullptr);
}

void CDlgFFMpegPlayer::OnConnected() {
  KillTimer(m_hWnd, kEndAwakeTimer);
  AskKeepAwake(true);
  // A new player process is given the volume, the mute state and the subtitle once it is
  // connected. False keeps the converted file, which is how a subtitle outlasts a change of
  // quality.
  m_player.SetVolume(m_player.GetVolumeLevel(), m_player.IsMuted() ? 1 : 0);
  m_toolbar->EnableSubtitleButton(true);
  m_toolbar->ReapplySubtitle(false);
}

void CDlgFFMpegPlayer::OnReplay(int kind) {
  if (m_switchState != -1) return;
  // Set before Quit, so that the end caused by it is treated as part of the replay and not as the
  // end of the film. While it differs from -1, further replay requests are ignored.
  m_switchState = kind;
  m_player.Quit();
  // The controller takes a new start once the old skyplay has gone and its end has been
  // heard (so that its end is not taken for the new play's): the replay timer tries again
  // until then.
  m_replayEndSeen = !m_player.IsPlayerRunning();
  m_replayTries = 0;
  SetTimer(m_hWnd, kReplayTimer, kReplayRetryMs, nullptr);
}

void CDlgFFMpegPlayer::RetryReplay() {
  const bool oldGone = m_replayEndSeen && !m_player.IsStarting() && !m_player.IsPlayerRunning();
  // Normally the old player must be gone, none may be starting and the old end must have been
  // heard. The count is the way out if that end does not arrive: after the last try the film is
  // started regardless.
  if (!oldGone && ++m_replayTries < kReplayTriesMax) return;
  KillTimer(m_hWnd, kReplayTimer);
  Play(m_fullAddress, m_smoothAddress, m_mediaKey);
}

bool CDlgFFMpegPlayer::StartCrashUploader(const std::wstring& program, const std::wstring& parameters) {
  return StartProgramVerified(nullptr, program.c_str(), parameters.c_str(), nullptr, SW_SHOWNORMAL) != nullptr;
}

void CDlgFFMpegPlayer::OnCrash() {
  const std::filesystem::path folder = win::FsPath(static_cast<const wchar_t*>(CombinePath(GetAppDataDir(false), CFFPlayer::kWorkFolderName)));
  const std::wstring dump = win::FsWide(folder / win::FsPath(kCrashDumpName));
  std::error_code ec;
  // Without a dump, or with an empty one, nothing is sent and the window stays open.
  if (!std::filesystem::exists(win::FsPath(dump), ec) || std::filesystem::file_size(win::FsPath(dump), ec) == 0) return;
  PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
  // The three arguments are quoted one by one, because the paths may contain spaces.
  const std::wstring parameters = L"\"" + dump + L"\" \"" + m_player.ProgramPath() + L"\" \"0\"";
  StartCrashUploader(win::ProgramDir() + L"/" + kUploaderName, parameters);
}

void CDlgFFMpegPlayer::ShowSubtitleError(const std::wstring& text) { MessageBox(text.c_str(), kProductName); }

// ---- full screen, menu, input ----

void CDlgFFMpegPlayer::ToggleFullScreen() {
  if (!m_fullScreen) {
    // The flag changes before the window is moved. SetWindowPos sends WM_SIZE and WM_MOVE before
    // it returns, and with the old flag StorePlace would save the full screen rectangle as the
    // window's normal place.
    m_fullScreen = true;
    m_toolbar->SetFullScreenMode(true);
    ::ShowWindow(m_toolbar->GetHWND(), SW_HIDE);
    GetWindowRect(m_hWnd, &m_savedRect);
    // The caption band and the borders lie off the screen: the picture covers all of it.
    const RECT full{-3, -33, GetSystemMetrics(SM_CXSCREEN) + 6, GetSystemMetrics(SM_CYSCREEN) + 6};
    // On a screen of 1920 x 1080 this makes a window of 1929 x 1119 placed at -3, -33.
    SetWindowPos(m_hWnd, HWND_TOPMOST, full.left, full.top, full.right - full.left, full.bottom - full.top, 0);
    SetForegroundWindow(m_hWnd);
    // The window is topmost only for the switch. Two seconds later the timer takes that back,
    // unless the user has asked for it to stay in front.
    if (!m_onTop) SetTimer(m_hWnd, kTopMostTimer, 2000, nullptr);
  } else {
    m_fullScreen = false;
    ShowPointer();
    m_toolbar->SetFullScreenMode(false);
    ::ShowWindow(m_toolbar->GetHWND(), SW_SHOWNOACTIVATE);
    SetWindowPos(m_hWnd, m_onTop ? HWND_TOPMOST : HWND_NOTOPMOST, m_savedRect.left, m_savedRect.top,
                 m_savedRect.right - m_savedRect.left, m_savedRect.bottom - m_savedRect.top, 0);
  }
  Layout();
}

// The place of the shown window, kept in the settings (the layer tells moves and sizes).
void CDlgFFMpegPlayer::StorePlace() {
  // Hidden, minimized and full screen windows have rectangles that would be of no use as the place
  // for the next start.
  if (m_uiConfig == nullptr || !IsWindowVisible(m_hWnd) || m_fullScreen || IsIconic(m_hWnd)) return;
  RECT place{0, 0, 0, 0};
  GetWindowRect(m_hWnd, &place);
  m_uiConfig->SetZaviDialogRect(place);
}

DWORD CDlgFFMpegPlayer::IdleMilliseconds() {
  LASTINPUTINFO last{};
  last.cbSize = sizeof(last);
  // The unsigned difference survives a wrap of the tick count. A failed query returns 0, as if
  // there had just been input, so the pointer is not hidden.
  return GetLastInputInfo(&last) ? GetTickCount() - last.dwTime : 0;
}

void CDlgFFMpegPlayer::HidePointer() {
  if (m_blankCursor == nullptr) {
    // A monochrome cursor that leaves the screen as it is: its AND half all ones, its XOR
    // half all zeros (32 x 32, rows of four bytes).
    BYTE bits[4 * 64];
    std::fill(bits, bits + 4 * 32, BYTE{0xFF});
    std::fill(bits + 4 * 32, bits + 4 * 64, BYTE{0});
    // A cursor without a colour bitmap carries both halves in one mask, one above the other; hence
    // 64 rows for a height of 32.
    HBITMAP mask = CreateBitmap(32, 64, 1, 1, bits);
    ICONINFO info{};
    info.fIcon = FALSE;
    info.hbmMask = mask;
    m_blankCursor = CreateIconIndirect(&info);
    // CreateIconIndirect makes its own copy of the mask. The cursor itself is kept for later calls
    // and freed in the destructor.
    DeleteObject(mask);
  }
  if (m_blankCursor == nullptr) return;
  m_pointerHidden = true;
  SetCursor(m_blankCursor);
}

void CDlgFFMpegPlayer::ShowPointer() {
  if (!m_pointerHidden) return;
  m_pointerHidden = false;
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

void CDlgFFMpegPlayer::ShowContextMenu() {
  if (!m_player.IsPlayerRunning()) return;
  HMENU menu = CreatePopupMenu();
  const bool paused = m_player.GetPaused() == 1;
  AppendMenuW(menu, MF_STRING, paused ? kMenuPlay : kMenuPause, paused ? L"播放" : L"暂停");
  // Silence counts whether it comes from a mute or from a volume of 0, and the entry then offers
  // to end it.
  const bool silent = m_player.GetVolume() <= 0 || m_player.IsMuted();
  AppendMenuW(menu, MF_STRING, silent ? kMenuUnmute : kMenuMute, silent ? L"取消静音" : L"静音");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, m_fullScreen ? kMenuNormalSize : kMenuFullScreen, m_fullScreen ? L"原始尺寸" : L"全屏");
  if (m_toolbar->IsQualityAvailable()) {
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    // The submenu belongs to the menu once appended, and DestroyMenu frees both.
    HMENU quality = CreatePopupMenu();
    AppendMenuW(quality, MF_STRING | (m_toolbar->GetQuality() == 1 ? MF_CHECKED : 0), kMenuFull, L"原画");
    AppendMenuW(quality, MF_STRING | (m_toolbar->GetQuality() == 0 ? MF_CHECKED : 0), kMenuSmooth, L"流畅");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(quality), L"画质");
  }
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, m_onTop ? kMenuNotOnTop : kMenuOnTop, m_onTop ? L"取消窗口前置" : L"窗口前置");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kMenuQuit, L"退出播放");
  POINT pt{0, 0};
  GetCursorPos(&pt);
  const UINT id = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, pt.x, pt.y, 0, m_hWnd, nullptr));
  DestroyMenu(menu);
  // TrackPopupMenu returns the chosen entry, or 0 if the menu was dismissed. The command is
  // posted, so it runs after this method has finished with the menu.
  if (id != 0) PostMessageW(m_hWnd, WM_PLAYER_MENU_COMMAND, id, 0);
  m_player.SendWindowSize();
}

void CDlgFFMpegPlayer::OnMenuCommand(UINT id) {
  switch (id) {
    case kMenuPlay: case kMenuPause: m_toolbar->TogglePause(); break;
    case kMenuMute: case kMenuUnmute: {
      // The mute entries are passed to the toolbar as a click on its mute button, so level,
      // picture and tip change in one place for both ways.
      TNotifyUI click;
      click.pSender = m_toolbar->GetControl(CDlgPlayerToolbar::kMute);
      if (click.pSender != nullptr) m_toolbar->Notify(click);
      break;
    }
    case kMenuFullScreen: case kMenuNormalSize: ToggleFullScreen(); break;
    case kMenuQuit: PostMessageW(m_hWnd, WM_CLOSE, 0, 0); break;
    case kMenuFull: m_toolbar->SetQuality(1, true); break;
    case kMenuSmooth: m_toolbar->SetQuality(0, true); break;
    case kMenuOnTop:
    case kMenuNotOnTop:
      m_onTop = id == kMenuOnTop;
      SetWindowPos(m_hWnd, m_onTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
      break;
    default: break;
  }
}

bool CDlgFFMpegPlayer::OverVideo(POINT client) {
  // The whole video area counts, including the bars beside or above a picture that does not fill
  // it.
  const RECT area = VideoArea();
  return PtInRect(&area, client) != FALSE;
}

// True means the key is used up. Escape is used up outside full screen as well, where it does
// nothing.
bool CDlgFFMpegPlayer::HandleKey(WPARAM key) {
  switch (key) {
    case VK_SPACE: m_toolbar->TogglePause(); return true;
    case VK_RETURN: ToggleFullScreen(); return true;
    case VK_ESCAPE:
      if (m_fullScreen) ToggleFullScreen();
      return true;
    // 20 steps of the seek slider are 0.2% of the film, about 14 seconds of two hours. The
    // toolbar's arrow buttons use the same step.
    case VK_LEFT: m_toolbar->SeekBy(-20); return true;
    case VK_RIGHT: m_toolbar->SeekBy(20); return true;
    case VK_DOWN: m_toolbar->VolumeBy(-5); return true;
    case VK_UP: m_toolbar->VolumeBy(5); return true;
    default: return false;
  }
}

void CDlgFFMpegPlayer::Notify(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const int id = static_cast<int>(msg.pSender->GetID());
  if (msg.Type == 1 && id == kTitle) {
    PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
    return;
  }
  if (msg.Type != 0) return;
  switch (id) {
    case kClose: PostMessageW(m_hWnd, WM_CLOSE, 0, 0); break;
    case kMaximize:
      ::ShowWindow(m_hWnd, m_maximized ? SW_RESTORE : SW_MAXIMIZE);
      m_maximized = !m_maximized;
      break;
    case kMinimize: PostMessageW(m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0); break;
    default: break;
  }
}

LRESULT CDlgFFMpegPlayer::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PLAYER_PAUSED:
      m_tip.SetPaused(wParam != 0);
      return 0;
    case WM_PLAYER_POSITION:
      OnPosition(static_cast<int>(wParam));
      return 0;
    case WM_PLAYER_VOLUME:
      // Nothing to do here: the toolbar is a listener of its own and moves its slider.
      return 0;
    case WM_PLAYER_FULLSCREEN:
      ToggleFullScreen();
      return 0;
    case WM_PLAYER_WAITING:
      OnWaiting(static_cast<int>(wParam));
      return 0;
    case WM_PLAYER_END:
      OnEnd();
      return 0;
    case WM_PLAYER_MENU_COMMAND:
      OnMenuCommand(static_cast<UINT>(wParam));
      return 0;
    case WM_PLAYER_CONTEXT_MENU:
      ShowContextMenu();
      return 0;
    case WM_PLAYER_FORWARD:
      OnReplay(static_cast<int>(wParam));
      return 0;
    case WM_PLAYER_CONNECTED:
      OnConnected();
      return 0;
    case WM_PLAYER_CRASH:
      OnCrash();
      return 0;
    case WM_PLAYER_SUBTITLE_ERROR: {
      const std::unique_ptr<SubtitleErrorText> text = PostedRecords<SubtitleErrorText>::Take(wParam);
      if (!text) return 0;  // a number of no failure of the toolbar
      // The failed subtitle is dropped before the message box opens, since the box holds this code
      // up until the user closes it.
      m_toolbar->ReapplySubtitle(true);
      ShowSubtitleError(text->text);
      return 0;
    }
    case WM_TIMER:
      switch (wParam) {
        case kHeartbeatTimer:
          // Each tick compares the idle time, so the pointer goes at the first heartbeat after the
          // limit. This applies to full screen only.
          if (m_fullScreen && !m_pointerHidden && IdleMilliseconds() > kHidePointerAfterMs) HidePointer();
          if (m_player.GetPaused() == 1) m_player.SendWindowSize();
          m_player.Heartbeat();
          return 0;
        case kClickTimer:
          KillTimer(m_hWnd, kClickTimer);
          m_toolbar->TogglePause();
          return 0;
        case kResetTimer:
          KillTimer(m_hWnd, kResetTimer);
          m_waitingSeen = m_ended = false;
          return 0;
        case kEndAwakeTimer:
          KillTimer(m_hWnd, kEndAwakeTimer);
          KillTimer(m_hWnd, kRenewAwakeTimer);
          // A new film may have started within the second; the screen must then stay awake.
          if (!m_player.IsPlayerRunning()) AskKeepAwake(false);
          return 0;
        case kRenewAwakeTimer:
          KillTimer(m_hWnd, kRenewAwakeTimer);
          AskKeepAwake(true);
          return 0;
        case kTopMostTimer:
          KillTimer(m_hWnd, kTopMostTimer);
          if (!m_onTop) SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
          return 0;
        case kReplayTimer:
          RetryReplay();
          return 0;
        case kSkipEraseTimer:
          KillTimer(m_hWnd, kSkipEraseTimer);
          m_video.SetSkipErase(false);
          return 0;
        default:
          break;
      }
      break;
    case WM_SIZE: {
      // The base class handles the new size first, and Layout then places the child windows over
      // the result.
      const LRESULT r = CSkinDialog::HandleMessage(msg, wParam, lParam);
      Layout();
      StorePlace();
      // While the size changes the surface is not erased, which would make the picture flicker;
      // 100 ms after the last change erasing returns. After an end there is no picture to cover
      // the surface, so it must be erased.
      if (!m_ended) {
        m_video.SetSkipErase(true);
        SetTimer(m_hWnd, kSkipEraseTimer, 100, nullptr);
      }
      return r;
    }
    case WM_MOVE:
      Layout();
      StorePlace();
      break;
    case WM_KEYDOWN:
      if (IsWindowEnabled(m_hWnd) && HandleKey(wParam)) return 0;
      break;
    case WM_SETCURSOR:
      // Windows asks for the cursor again on mouse messages. Without this answer the default
      // handling would bring the arrow back at once.
      if (m_pointerHidden && LOWORD(lParam) == HTCLIENT) {
        SetCursor(m_blankCursor);
        return TRUE;
      }
      break;
    case WM_LBUTTONDBLCLK: {
      const POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      if (OverVideo(pt)) {
        ShowPointer();
        // The first click of a double click has started the timer that pauses. It is stopped here,
        // so a double click switches the screen without pausing the film.
        KillTimer(m_hWnd, kClickTimer);
        ToggleFullScreen();
        return 0;
      }
      break;
    }
    case WM_LBUTTONDOWN: {
      POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      RECT area = VideoArea();
      // The lowest 10 pixels of the video area do not pause. A click elsewhere in it waits for the
      // timer, so that a double click can still cancel it.
      area.bottom -= 10;
      if (PtInRect(&area, pt)) SetTimer(m_hWnd, kClickTimer, kClickPauseMs, nullptr);
      break;
    }
    case WM_RBUTTONUP: {
      const POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      if (OverVideo(pt)) {
        ShowPointer();
        PostMessageW(m_hWnd, WM_PLAYER_CONTEXT_MENU, 0, 0);
      }
      break;
    }
    case WM_MOUSEMOVE: {
      const POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      // A hidden pointer comes back when it really moves (not at a jitter of a few pixels).
      if (m_pointerHidden &&
          (std::abs(pt.x - m_lastPointer.x) > kPointerSlack || std::abs(pt.y - m_lastPointer.y) > kPointerSlack))
        ShowPointer();
      m_lastPointer = pt;
      // Full screen: the pointer at the bottom band brings the hidden toolbar in.
      if (!m_fullScreen || m_toolbar->GetHWND() == nullptr || IsWindowVisible(m_toolbar->GetHWND())) break;
      RECT client{0, 0, 0, 0};
      GetClientRect(m_hWnd, &client);
      if (pt.y < client.bottom - kMarginBottom - kToolbarHeight) break;
      m_toolbar->ShowAnimated();
      m_player.SendWindowSize();
      return 0;
    }
    case WM_MOUSEWHEEL: {
      // The wheel's delta is signed: one notch down arrives as 0xFF88, which only the cast to
      // short turns into -120.
      m_toolbar->VolumeBy(static_cast<short>(HIWORD(wParam)) > 0 ? 5 : -5);
      return 0;
    }
    case WM_SHOWWINDOW:
      if (wParam != 0) {
        // A film resumes only if hiding the window paused it. One that the user had paused stays
        // paused.
        if (m_pausedByHiding && m_player.IsPlayerRunning()) m_toolbar->TogglePause();
        m_pausedByHiding = false;
      } else {
        ::ShowWindow(m_tip.GetHWND(), SW_HIDE);
        // WM_CLOSE hides the window as well, but has already told the player to quit; m_closing
        // keeps this branch from toggling the pause then.
        if (!m_closing && m_player.IsPlayerRunning() && m_player.GetPaused() != 1) {
          m_toolbar->TogglePause();
          m_pausedByHiding = true;
        }
      }
      break;
    case WM_CLOSE:
      m_closing = true;
      m_player.Quit();
      // Closing hides the window and keeps it for the next Play. Full screen is left first, so the
      // window comes back with its normal place, toolbar and stacking order.
      if (m_fullScreen) ToggleFullScreen();
      ::ShowWindow(m_tip.GetHWND(), SW_HIDE);
      ::ShowWindow(m_video.GetHWND(), SW_HIDE);
      m_pausedByHiding = false;
      ::ShowWindow(m_hWnd, SW_HIDE);
      m_closing = false;
      return 0;
    case WM_DESTROY: {
      // The toolbar's subtitle errors still queued are this window's to free.
      MSG queued{};
      while (PeekMessageW(&queued, m_hWnd, WM_PLAYER_SUBTITLE_ERROR, WM_PLAYER_SUBTITLE_ERROR, PM_REMOVE))
        PostedRecords<SubtitleErrorText>::Take(queued.wParam);
      KillTimer(m_hWnd, kHeartbeatTimer);
      m_player.Quit();
      // Both listeners are taken off before Shutdown. The toolbar's window is a child and is
      // destroyed along with this one, so it must receive no more reports either.
      m_player.RemoveListener(this);
      m_player.RemoveListener(m_toolbar.get());
      m_player.Shutdown();
      AskKeepAwake(false);
      break;
    }
    default:
      break;
  }
  return CSkinDialog::HandleMessage(msg, wParam, lParam);
}
