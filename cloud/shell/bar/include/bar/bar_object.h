// CVexaCloudExplorerInjectObj: the bar of one file-manager window.
//
// It owns a hidden top-level bar window (class "{8BA97DD6-...}", the protocol's endpoint that
// skydesk finds by enumerating top-level windows), finds the window's view windows
//
//   "CabinetWClass" > "ShellTabWindowClass" > "DUIViewWndClassName" > "DirectUIHWND"
//     > ... "CtrlNotifySink" (host) > "SHELLDLL_DefView" (view) > "DirectUIHWND" (items)
//
// creates the top band as a child of the host and moves the view down by the bar height
// (39 unless skydesk says otherwise). Two subclass procedures keep that layout (the view
// stays below the band, the items fill the view) and report input that may change the
// selection; timer 1000 (200 ms) keeps the layout and re-attaches when the file manager
// made its view windows anew, and asks skydesk again for its dialog while it or its height
// notice has not come (kAskAgainMs), unless skydesk said another account is signed in to it;
// timer 1001 retries a failed attachment six times; timer 1002 (1 s) watches
// for skydesk's window, so that a bar that missed its account reload still learns the table.
//
//   idle --AttachToBrowser(site)--> created --AttachToView--> attached (band hidden,
//   create request sent) --LayoutBar(1)+subclass--> shown --33769--> docked
//
// Everything runs on the file-manager window's thread.
#pragma once
#include <string>
#include <vector>

#include "bar/subclass.h"
#include "bar/top_band.h"
#include "com/atlbase.h"
#include "com/browser_interfaces.h"

namespace bar {

constexpr int kDefaultBarHeight = 39;
constexpr UINT_PTR kLayoutTimer = 1000;
constexpr UINT_PTR kAttachRetryTimer = 1001;
constexpr UINT kTimerMs = 200;
constexpr int kAttachRetries = 5;
// skydesk answers a request for its dialog with sends of a 500 ms time-out (the dialog, then
// the bar height), which a busy file-manager thread misses for good; while skydesk's window is
// there and the dialog or its height notice has not come, the layout timer asks again, first
// after a second and then each time after twice the wait before, up to half a minute (a hung skydesk holds each ask up to its time-outs).
// skydesk names the dialog it already made for the band instead of making another.
constexpr DWORD kAskAgainMs = 1000;
constexpr DWORD kAskAgainMaxMs = 30000;
// skydesk tells the bars to load the account table again (33775) when it makes its window,
// when its sync engine is ready (the sync folder's files are written then) and to a bar that
// asks for another account than the one signed in, with a send of the same time-out. A bar
// that missed those still looks for skydesk's window each second, and when one it has not seen
// is there, the band loads the table again (the folder is looked at again only when the table
// changed).
constexpr UINT_PTR kClientWatchTimer = 1002;
constexpr UINT kClientWatchMs = 1000;
// The older client's program; looked up beside the module, then under its App Paths entry.
inline constexpr const wchar_t* kOlderClientProgram = L"VexaCloud.exe";
inline constexpr const wchar_t* kOlderClientAppPaths =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\VexaCloud.exe";

// What the bar asks of its band.
class IBarOwner {
 public:
  virtual ~IBarOwner() = default;
  // skydesk changed its accounts (33775): load the table again and re-evaluate the folder.
  virtual void ReloadAccounts() = 0;
  // skydesk's window appeared: load the table again and re-evaluate the folder when it changed.
  virtual void RecheckAccounts() = 0;
};

class CVexaCloudExplorerInjectObj {
 public:
  explicit CVexaCloudExplorerInjectObj(IBarOwner* band);
  ~CVexaCloudExplorerInjectObj();
  CVexaCloudExplorerInjectObj(const CVexaCloudExplorerInjectObj&) = delete;
  CVexaCloudExplorerInjectObj& operator=(const CVexaCloudExplorerInjectObj&) = delete;

  HRESULT AttachToBrowser(IUnknown* site);
  HRESULT SetAccountInfo(bool show, const std::wstring& syncFolder, const std::wstring& accountId,
                         const std::wstring& userName, const std::wstring& nickName, const std::wstring& headImage,
                         int kind);
  const std::wstring& GetAccountId() const { return m_accountId; }

  HRESULT AttachToView();
  HRESULT DetachBar();
  HRESULT ShowBar(bool show, bool force);
  int LayoutBar(bool show, bool force);
  int SetBarHeight(int height);
  void OnTimer(UINT_PTR id);
  LRESULT OnCopyData(const COPYDATASTRUCT* data);
  int RequestZizudOduDialog(HWND barWindow, HWND hostWindow, const std::wstring& accountId,
                            const std::wstring& userName, int kind, int start);
  void NotifySelectionChanged();
  int SendSelectedPaths(const void* record, size_t size);
  int AttachClientDialog(const void* record, size_t size);
  int OnBarState(const void* record, size_t size);
  // The selected items of the active view; the count, with their paths when asked.
  int GetSelectedItems(std::vector<std::wstring>* paths);
  HWND GetExplorerRootWindow();
  int CloseExplorerWindow();
  int MaximizeExplorerWindow();
  int RefreshActiveView();

  // Read-outs of the state (the band and tests).
  HWND BarWindow() const { return m_barWindow; }
  int BarHeight() const { return m_barHeight; }
  bool IsCreated() const { return m_created; }
  bool IsAttached() const { return m_attached; }
  HWND HostWindow() const { return m_host; }
  HWND ViewWindow() const { return m_view; }
  HWND ItemWindow() const { return m_item; }
  bool ViewSubclassed() const { return m_viewSubclassed; }
  int SelectionCount() const { return m_selectionCount; }
  int RetryCounter() const { return m_retryCounter; }
  CTopBand& TopBand() { return m_topBand; }

  // The older client's program beside `moduleFolder`, else under its App Paths entry; it
  // must exist and carry the maker's signature. Empty when there is none.
  static std::wstring FindSyncClientExe(const std::wstring& moduleFolder);
  // The folder of the module (where the older client's program may lie).
  static void SetModuleFolder(const std::wstring& folder);

 private:
  static LRESULT BarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT ViewPositionProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
  static LRESULT ItemWindowProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
  LRESULT OnItemWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  HWND FindExplorerFrame();
  bool FindViewWindowsVista(HWND frame);
  void SubclassViewWindows();
  void UnsubclassViewWindows();
  void LayoutAfterAttach();
  // The request for skydesk's dialog once more, while its dialog or the height notice that
  // follows it has not come, and skydesk is not known to be signed in with another account.
  void AskAgainUntilAnswered();
  // skydesk named the account signed in to it (33775, 33782); one that is this bar's, after
  // another or none, has the bar ask at once.
  void HeardSignedInAccount(const std::wstring& accountId);
  bool SkydeskSignedInElsewhere() const;
  // Timer 1002: a skydesk window not seen before has the band look at the table again.
  void WatchClientWindow();
  com::CComPtr<IShellView> ActiveView();
  void DestroyBarWindow();
  bool AllWindowsExist() const;

  HWND m_barWindow = nullptr;
  int m_barHeight = kDefaultBarHeight;
  std::wstring m_syncFolder, m_accountId, m_userName, m_nickName, m_headImage;
  int m_kind = 0;
  bool m_created = false;
  com::CComPtr<IShellBrowser> m_shellBrowser;
  int m_retryCounter = 0;
  bool m_attached = false;
  HWND m_host = nullptr, m_view = nullptr, m_item = nullptr;
  bool m_viewSubclassed = false, m_itemSubclassed = false;
  RECT m_lastHostRect{0, 0, 0, 0};
  CTopBand m_topBand;
  IBarOwner* m_band;
  HWND m_focusWindow = nullptr;
  int m_selectionCount = -1;
  DWORD m_lastAsk = 0;               // when the dialog was last asked for (GetTickCount)
  DWORD m_askWait = kAskAgainMs;     // the wait before the next ask
  HWND m_clientWindow = nullptr;     // skydesk's window when timer 1002 last looked
  bool m_clientLooked = false;       // timer 1002 looked once
  bool m_heightTaken = false;        // a height notice came with skydesk's dialog docked
  HWND m_signedInWindow = nullptr;   // the skydesk window that named its signed-in account
  std::wstring m_signedIn;           // that account ("" none)
};

}  // namespace bar
