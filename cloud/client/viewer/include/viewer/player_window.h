// CDlgFFMpegPlayer: the window videos play in. A resizable skinned window with a caption
// band, the video surface skyplay draws into (by its native window id), the tip over it
// and the toolbar along the bottom. It steers playback through CFFPlayer and hears the
// player's reports as a listener that posts them to itself, so they are handled on the
// window's thread.
//
// Closing hides the window (skyplay is told to quit); the next Play reuses it. A quality
// switch or a replay quits skyplay and plays the remembered request again; the controller
// resumes the same key at the last reported position.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "ui/skin_dialog.h"
#include "viewer/play_messages.h"
#include "viewer/player_overlays.h"
#include "viewer/player_toolbar.h"

class CUIConfig;

class CDlgFFMpegPlayer : public CSkinDialog, public CPlayEventPoster {
 public:
  enum : int { kTitle = 1000, kClose = 1001, kMaximize = 1002, kMinimize = 1003 };
  enum : UINT_PTR {
    kHeartbeatTimer = 1213, kClickTimer = 1215, kResetTimer = 1216, kTopMostTimer = 1217, kEndAwakeTimer = 1218,
    kRenewAwakeTimer = 1219, kSkipEraseTimer = 1220, kReplayTimer = 1221
  };
  // While a film plays the machine and its display stay awake under this key; position
  // reports renew the request at most every kKeepAwakeRenewMs, and it goes a second after
  // the end once skyplay has gone, or with the window.
  static constexpr const wchar_t* kKeepAwakeKey = L"CDlgFFMpegPlayer";
  static constexpr DWORD kKeepAwakeRenewMs = 50000;
  // (key, on, keep the display on too); without one nothing is asked.
  using KeepAwake = std::function<void(const std::wstring& key, bool on, bool keepDisplay)>;
  void SetKeepAwake(KeepAwake keepAwake) { m_keepAwake = std::move(keepAwake); }
  // A replay waits for the old start to end, trying every 100 ms for at most 30 s.
  static constexpr UINT kReplayRetryMs = 100;
  static constexpr int kReplayTriesMax = 300;
  // Context menu commands.
  enum : UINT {
    kMenuPlay = 20000, kMenuPause = 20001, kMenuMute = 20002, kMenuUnmute = 20003, kMenuFullScreen = 20004,
    kMenuNormalSize = 20005, kMenuQuit = 20013, kMenuFull = 20015, kMenuSmooth = 20016, kMenuOnTop = 20017,
    kMenuNotOnTop = 20018
  };
  // The video area leaves these margins in the client area, and the toolbar its height.
  static constexpr int kMarginLeft = 1, kMarginRight = 1, kMarginTop = 31, kMarginBottom = 1, kToolbarHeight = 60;
  static constexpr const wchar_t* kCrashDumpName = L"skyplay.dmp";
  static constexpr const wchar_t* kUploaderName = L"skydump";

  explicit CDlgFFMpegPlayer(CFFPlayer& player, HWND parent = nullptr);
  ~CDlgFFMpegPlayer() override;

  // The window's class: the main window finds a shown player by it.
  static constexpr const wchar_t* kClassName = L"FFMpegPlayerDialog";
  LPCWSTR GetWindowClassName() const override { return kClassName; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override {}
  bool UseLayered() override { return false; }
  void Notify(TNotifyUI& msg) override;

  // The engine of the cloud space, for the toolbar's cloud subtitle choice (not owned).
  void SetEngine(desk::ZErozeimpl* engine) { m_toolbar->SetEngine(engine); }
  void SetExitEvent(HANDLE exitEvent) { m_toolbar->SetExitEvent(exitEvent); }
  // Creates the window hidden over that screen rectangle.
  bool CreatePlayer(const RECT& rc);
  // The user's settings: the window opens where it was last ("ZaviDialog_*"), or, before it
  // was ever placed, over the main window's place enlarged by 10 px on every side; it keeps
  // its place there while shown (not in full screen nor minimised). Set before CreatePlayer.
  void SetUiConfig(CUIConfig* config) { m_uiConfig = config; }
  // Creates the window hidden at its stored place (800 x 560 at 0, 0 without settings).
  bool CreatePlayer();
  static RECT StoredPlace(CUIConfig& config);
  // Plays the full-quality stream, or the smooth one when the toolbar chose it and there is
  // one; shows the window.
  void Play(const std::wstring& fullAddress, const std::wstring& smoothAddress, const std::wstring& key);

  // Read-outs for tests.
  CWndPlayerCtrl& VideoWindow() { return m_video; }
  CWndPlayerTip& TipWindow() { return m_tip; }
  CDlgPlayerToolbar& Toolbar() { return *m_toolbar; }
  bool IsFullScreen() const { return m_fullScreen; }
  // In full screen the pointer goes after this long without input, and comes back when it
  // moves more than kPointerSlack pixels.
  static constexpr DWORD kHidePointerAfterMs = 5000;
  static constexpr int kPointerSlack = 5;
  bool IsPointerHidden() const { return m_pointerHidden; }
  bool HasEnded() const { return m_ended; }
  RECT VideoArea();
  // The picture's place: the largest rectangle of the video's aspect centred in the area.
  static RECT PictureRect(const RECT& area, SIZE video);

 protected:
  // Starts the crash uploader with the parameter text; true when it started.
  virtual bool StartCrashUploader(const std::wstring& program, const std::wstring& parameters);
  // The message box of a subtitle failure.
  virtual void ShowSubtitleError(const std::wstring& text);
  // How long the user has given no input (GetLastInputInfo).
  virtual DWORD IdleMilliseconds();

 private:
  void Layout();
  void ToggleFullScreen();
  void OnPosition(int position);
  void OnWaiting(int longWait);
  void OnEnd();
  void OnConnected();
  void OnCrash();
  void OnReplay(int kind);
  void RetryReplay();
  void ShowContextMenu();
  void OnMenuCommand(UINT id);
  bool OverVideo(POINT client);
  bool HandleKey(WPARAM key);
  void StorePlace();
  void HidePointer();
  void ShowPointer();

  CFFPlayer& m_player;
  bool m_fullScreen = false;
  bool m_maximized = false;
  CWndPlayerCtrl m_video;
  CWndPlayerTip m_tip;
  std::unique_ptr<CDlgPlayerToolbar> m_toolbar;
  bool m_waitingSeen = false;
  std::wstring m_mediaKey;
  bool m_ended = false;
  bool m_pausedByHiding = false;
  int m_switchState = -1;  // -1 none, 0 replay from the start, 1 quality switch
  bool m_onTop = false;
  bool m_closing = false;  // hiding because of a close: no pause
  int m_replayTries = 0;
  bool m_replayEndSeen = false;  // the play a replay waits for has reported its end
  RECT m_savedRect{0, 0, 0, 0};
  bool m_pointerHidden = false;
  POINT m_lastPointer{-1, -1};
  HCURSOR m_blankCursor = nullptr;  // made on first use
  CUIConfig* m_uiConfig = nullptr;  // not owned
  KeepAwake m_keepAwake;
  DWORD m_lastKeepAwake = 0;  // tick count of the last renewal a position report asked for
  void AskKeepAwake(bool on) {
    if (m_keepAwake) m_keepAwake(kKeepAwakeKey, on, true);
  }
  // The last play request, played again by a replay or a quality switch.
  std::wstring m_fullAddress, m_smoothAddress;
};
