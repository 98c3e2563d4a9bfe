// CDlgSuspension: the floating window on the desktop (92 x 26, always on top). On its left
// a head button that opens the client's menu, on its right a progress body with the
// transfer speed. Files dropped on it are uploaded into the folder the file view shows; a
// double click on the body shows or hides the main window. It can be dragged anywhere;
// its place, opacity and whether it shows are kept in "uiconfig.ini" (section "setting").
//
// The window asks the application for everything outside itself through
// ISuspensionHost (the drop, the file view's answer for a drag, the menu commands, the
// speed), so it runs the same under the application and in tests.
//
// Timers: 1010 (100 ms, once: the menu-open flag clears after the pointer left the head
// button), 1011 (1000 ms while transfers run: the speed), 3000 (1 ms, shaking, 101 ticks),
// 3001 (2 ms, once: back to the place shaking started from), 3002 (3000 ms: auto-hide).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/com_skin_dialog.h"
#include "mfc/oledrop.h"
#include "win/dragdrop.h"

class CUIMenuButton;
class CUIConfig;

namespace desk {

constexpr UINT WM_SUSPENSION_TOGGLE_MAIN = WM_USER + 2021;  // 3045; wParam: force hiding
constexpr UINT WM_SHOW_SETTINGS = WM_USER + 2006;

// ---- the window's fixed shapes and texts (tested as tables) ----
constexpr int kSuspensionWidth = 92;
constexpr int kSuspensionHeight = 26;
// The first place of a window never placed: this far left of the right edge and above the
// bottom edge of the screen.
constexpr int kSuspensionFirstRight = 132;
constexpr int kSuspensionFirstBottom = 276;

// The 28 points of the rounded window outline on a client rectangle of width w, height h.
std::vector<POINT> SuspensionRegionPoints(int width, int height);
POINT SuspensionFirstPlace(int screenWidth, int screenHeight);
// Where a drag of the window puts its top-left corner: the pointer less the press point,
// kept inside the monitor that holds the pointer. False (no move) when no monitor holds it.
bool SuspensionDragTarget(POINT pointer, POINT press, SIZE window, const std::vector<RECT>& monitors, POINT& target);

// What a double click on the body (WM_SUSPENSION_TOGGLE_MAIN) does with the main window: a
// hidden one is shown, a minimised one restored; a visible one that another visible, not
// topmost window above it overlaps is only brought forward (unless hiding is forced); any
// other visible one is minimised and hidden.
enum class MainToggle { kShow, kRestore, kBringForward, kMinimiseAndHide };
MainToggle DecideMainToggle(bool visible, bool minimised, bool overlappedFromAbove, bool forceHide);
// True when a visible top-level window that is neither topmost nor click-through lies above
// `window` in the z-order and overlaps it (the floating window itself is topmost and a
// window's shadow click-through, so neither counts).
bool IsOverlappedFromAbove(HWND window);

// The service's feedback page with the query "pid=%s&ver=%s&sys=%d": the install channel,
// the program version and the system version (major x 10 + minor); the texts are
// percent-encoded. The page is a setting ("FeedbackPage"); a page that already has a
// query gets the keys after an "&".
constexpr const wchar_t* kDefaultFeedbackPage = L"https://www.vexa.example/feedback";
std::wstring FeedbackPageAddress(const std::wstring& page, const std::wstring& channel, const std::wstring& version,
                                 int systemVersion);
// The feedback page of this installation: the page of the user's settings, this install's
// channel, the program's version and the system's.
std::wstring FeedbackAddressOf(CUIConfig& config);

// Menu item ids (the menu commands).
enum SuspensionMenuId : int {
  kSusSeparator = 3, kSusShowMain = 4, kSusHomePage = 5, kSusHistory = 6, kSusPowerOffSet = 7,
  kSusPowerOffClear = 8, kSusToggleSelf = 10, kSusHelpMenu = 12, kSusHelp = 13, kSusSettings = 14,
  kSusContactUs = 15, kSusAbout = 16, kSusUpdate = 17, kSusLogout = 18, kSusExit = 19, kSusLogin = 20,
  kSusLock = 21, kSusPauseSync = 22, kSusResumeSync = 23,
};

enum class SuspensionMenuKind { kFull, kLogin, kLocked };

// What the menus depend on.
struct SuspensionMenuState {
  bool syncRunning = true;
  int engineState = 0;
  bool powerOff = false;         // the power-off-after-transfers flag
  bool visible = true;           // the floating window shows
  bool settingsOpen = false;
  bool updatesOffered = false;
  bool newVersion = false;
  bool lockAvailable = false;
  bool locked = false;
  std::wstring hotKeyName;       // the lock hot key's name
  bool hotKeyRegistered = true;
};

struct SuspensionMenuItem {
  int id = 0;
  int parent = -1;
  std::wstring text;
  std::wstring icon;  // skin image, empty for none
  std::wstring hint;  // the second text (the lock hot key)
  bool enabled = true;
};

// Looks a text up by key in the skin's language texts; false when the key is missing.
using MenuTextLookup = std::function<bool(const std::wstring& key, std::wstring& text)>;
// The items of a menu in order. An item whose text is missing is left out; an item with
// an empty text is disabled (the separators).
std::vector<SuspensionMenuItem> BuildSuspensionMenu(SuspensionMenuKind kind, const SuspensionMenuState& state,
                                                   const MenuTextLookup& lookup);

// ---- what the window asks the application ----
class ISuspensionHost {
 public:
  virtual ~ISuspensionHost() = default;
  virtual bool CanAct() = 0;
  virtual bool IsLocked() = 0;
  virtual SuspensionMenuState MenuState() = 0;
  // Commands the window leaves to the application (4, 6, 14, 16, 18 to 23); false when the
  // command is not built here (its item is disabled).
  virtual bool CommandAvailable(int id) = 0;
  virtual void RunCommand(int id) = 0;
  virtual bool PowerOffAfterTransfers() = 0;
  virtual void SetPowerOffAfterTransfers(bool on) = 0;
  virtual void ClosePowerOffDialog() = 0;
  virtual bool IsTransferring() = 0;
  virtual uint32_t TransferSpeed() = 0;  // KB/s
  // The main window is there and may take drops (visible and not minimised for the
  // shaking rule).
  virtual bool MainWindowUsable() = 0;
  virtual bool MainWindowShown() = 0;
  virtual std::wstring CurrentFolder() = 0;
  // The file view's answer for a drag of data into its current folder (null data: the
  // drag left).
  virtual DROPEFFECT ForwardToNetDiskView(COleDataObject* data, DWORD keyState, const std::wstring& folder) = 0;
  virtual int HandleDroppedFiles(HWND window, COleDataObject* data, const std::wstring& folder, DROPEFFECT effect,
                                 const std::vector<std::wstring>& paths, int flag) = 0;
  virtual void SetDropPending(int pending) = 0;
  virtual void SendClickStat(const std::wstring& action, int from, int fangshi) = 0;
  virtual void RecordStatEvent(int event) = 0;
  // Auto-hide: a full-screen window in front, or a view's modal dialog (the viewer).
  virtual bool ShouldAutoHide() = 0;
  // The application shows or hides the window (not stored).
  virtual void ShowSuspension(bool show) = 0;
  virtual void ToggleMainWindow(bool forceHide) = 0;
  virtual void RegisterStatusWindow(HWND window) = 0;
  virtual void UnregisterStatusWindow(HWND window) = 0;
};

class CDlgSuspension : public CComSkinDialog, public COleDropTarget {
 public:
  enum : int { kHead = 0, kBody = 1, kMenu = 2 };
  enum : UINT_PTR { kMenuFlagTimer = 1010, kSpeedTimer = 1011, kShakeTimer = 3000, kShakeEndTimer = 3001,
                    kAutoHideTimer = 3002 };
  static constexpr UINT kTemplateId = 155;
  static constexpr int kShakeTicks = 101;

  CDlgSuspension(ISuspensionHost& host, CUIConfig& config);
  ~CDlgSuspension() override;
  LPCWSTR GetWindowClassName() const override { return L"SuspensionWnd"; }

  // Creates the (hidden) window, owned by the desktop.
  bool Create();
  void ShowFloating(bool show);
  // The opacity (percent) of the layered window (a window that is not layered has none).
  void PushAlpha(int percent);
  int PushedAlpha() const { return m_nPushedAlpha; }

  int GetFrameStyle() override { return 3; }
  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override {}
  bool ApplyWindowRegion(Gdiplus::Image* image, COLORREF colorKey, int alphaThreshold) override;
  void Notify(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}
  void OnCancel() override {}

  DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) override;
  DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) override;
  BOOL OnDrop(CWnd* wnd, COleDataObject* data, DROPEFFECT effect, CPoint point) override;
  DROPEFFECT OnDropEx(CWnd* wnd, COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT dropList,
                      CPoint point) override;
  void OnDragLeave(CWnd* wnd) override;

  // Opens a menu: from a click below the window, else at the pointer.
  void OpenMenu(SuspensionMenuKind kind, bool fromClick);
  // The menu of a right click on the window or on the tray icon, at the pointer: the locked
  // menu while locked, the reduced one while the client may not act, else the full one.
  void OpenContextMenu();
  void OnMenuCommand(int id);
  CUIMenuButton* MenuButton();
  // Read-outs for tests.
  bool IsShaking() const { return m_bShaking; }
  bool MenuOpenFlag() const { return m_bMenuOpen; }
  bool HasDragImage() const { return m_pDropHelper != nullptr; }
  bool SpeedTimerRuns() const { return m_bSpeedTimer; }
  DWORD DragEnterTime() const { return m_dwDragEnter; }
  // The speed the body shows and its value.
  std::wstring BodyText();
  UINT BodyValue();

 protected:
  void OnTimer(UINT_PTR id) override;
  void OnDestroy() override;

 private:
  void OnTaskStatus(WPARAM type, LPARAM record);
  void StartShaking();
  void StopShaking();
  void ShakeStep();
  void PushAlpha();
  void OnMouseMove(LPARAM lParam, WPARAM keys);

  ISuspensionHost& m_host;
  CUIConfig& m_config;
  CWnd m_dropWnd;
  bool m_bDropRegistered = false;
  IDropTargetHelper* m_pDropHelper = nullptr;
  POINT m_ptPress{0, 0};
  bool m_bPressed = false;
  bool m_bMenuOpen = false;
  bool m_bShaking = false;
  POINT m_ptShakeFrom{0, 0};
  int m_nShakeTicks = 0;
  DWORD m_dwDragEnter = 0;
  bool m_bSpeedTimer = false;
  bool m_bLayered = false;
  int m_nPushedAlpha = -1;  // the opacity last pushed (percent)
  int m_nEngineState = -1;  // from the last progress status
};

}  // namespace desk
