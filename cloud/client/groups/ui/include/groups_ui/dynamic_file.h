// CDlgDynamicFile: the operation history window ("操作历史"), a modal window listing what the
// user did lately in the cloud space as the service's trends commands report it.
//
//   Refresh --RequestTrendsList--> state 1 (waiting) --WM_TRENDS_LIST_DONE--> 2 rows, 4 empty, 3 failed
//   "清空操作历史" --"确定要清空所有操作历史吗？" OK--> RequestRemoveTrends --WM_TRENDS_CLEAR_DONE--> 4
//
// Tabs show all rows, the file operations (row data 1) or the share operations (row data 6).
// A row's link shows its file in the net-disk view (the view answers with WM_NAVIGATE_RESULT:
// found closes this window, not found says so) or, for a share whose link is an http or
// https address, opens the browser. No other text is handed to the shell.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "binding/view_handler.h"
#include "dialogs/com_skin_dialog.h"
#include "lists/activity_row.h"
#include "sharing/trends_cmd.h"

class CUIList;
class CUIListExpandElement;
struct ActivityRecord;

namespace skydesk {

enum : UINT {
  WM_TRENDS_LIST_DONE = WM_USER + 771,   // 1795, posted by the list command
  WM_NAVIGATE_RESULT = WM_USER + 772,    // 1796, the net-disk view's answer: wParam 1 found, 0 not
  WM_TRENDS_CLEAR_DONE = WM_USER + 774,  // 1798, posted by the clear command
  // Posted by the engine relay: wParam the row, lParam the number of its thumbnail's path (a
  // PostedText of the window and this message).
  WM_TRENDS_THUMBNAIL = WM_USER + 773,  // 1797
};

// What the history window asks of the application.
class ITrendsViewHost {
 public:
  virtual ~ITrendsViewHost() = default;
  // The local mirror root of the signed-in user's cloud space.
  virtual std::wstring DiskRoot() = 0;
  // Asks the net-disk view to show a mirror path; it answers `window` with WM_NAVIGATE_RESULT.
  virtual void OpenCloudFolder(const std::wstring& localPath, HWND window) = 0;
  // Opens an http or https address in the browser.
  virtual void OpenBrowser(const std::wstring& url) = 0;
  // A modal message box; the button pressed.
  virtual int ShowMessage(HWND owner, const std::wstring& text, const std::wstring& caption, UINT style) = 0;
  // Asks the engine for the thumbnails of mirror paths; it tells the view handlers once each
  // is stored (on its own thread).
  virtual void RequestThumbnails(const std::vector<std::wstring>& paths) = 0;
  virtual void AddViewHandler(desk::NetDiskViewHandler* handler) = 0;
  virtual void RemoveViewHandler(desk::NetDiskViewHandler* handler) = 0;
  // Counts a usage event (245: the clear button was pressed).
  virtual void RecordStatEvent(int event) = 0;
};

// A trends record as the history's rows read it.
ActivityRecord ToActivityRecord(const TrendItem& item);
// The mirror path a link of the history names: a local path ("X:...") as it is, else the
// cloud path below `diskRoot` ('\' read as '/', no trailing separator).
std::wstring GetTrendLocalPath(const std::wstring& text, const std::wstring& diskRoot);
// True for an http or https address (any letter case): the only links the browser opens.
bool IsWebAddress(const std::wstring& text);

class CDlgDynamicFile : public CComSkinDialog {
 public:
  enum : int {
    kToolbar = 1000, kTabAll = 1001, kTabFiles = 1002, kTabShares = 1003, kRefresh = 1004, kClear = 1005,
    kWaitIcon = 1006, kWaitText = 1007, kFailText = 1008, kRetry = 1009, kList = 1010, kExplain = 1011, kEmpty = 1012,
  };
  enum ViewState : int { kLoading = 1, kEntries = 2, kFailed = 3, kNoEntries = 4 };
  enum : UINT_PTR { kRowFile = 1, kRowShare = 6 };
  static constexpr UINT kTemplateId = 193;
  // Refreshes closer together than this show the list again without asking the service.
  static constexpr DWORD kRefreshGapMs = 200;
  // The usage event of the clear button.
  static constexpr int kClearEvent = 245;
  // How far the drop shadow reaches past each edge of the window.
  static constexpr int kShadowMargin = 5;

  CDlgDynamicFile(HWND parent, ITrendsViewHost& host);
  ~CDlgDynamicFile() override;
  LPCWSTR GetWindowClassName() const override { return L"skydesk_DLG_DYNAMIC_FILE"; }

  // With `reset` the first tab is selected and both buttons enabled.
  void Refresh(bool reset);
  void SelectTab(int id);
  void SetViewState(int state);
  int ViewState() const { return m_state; }
  int CurrentTab() const { return m_tab; }
  CUIList* List();
  // The rows shown (visible) and all rows.
  std::vector<CUIListExpandElement*> Rows(bool visibleOnly);

  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  bool PreTranslateMessage(const MSG* msg) override;

 protected:
  void OnDestroy() override;
  // However it closes (the frame's button, WM_CLOSE, a file found), the window ends with IDOK.
  void OnClose() override;

 private:
  void OnTrendsList();
  void FillList(const std::vector<TrendItem>& items);
  void ConfirmClearHistory();
  void OnClearHistory();
  void OnEntryLink(CUIListExpandElement& row);
  void OnNavigateResult(bool found);
  void OnSize();
  void Place(int id, const RECT& at);
  // A stored thumbnail: the row shows it when its picture is still that path's.
  void OnThumbnail(int row, const std::wstring& path);

  class ThumbRelay;
  std::unique_ptr<ThumbRelay> m_thumbRelay;
  std::vector<ActivityRecord> m_records;  // of the rows, in order

  ITrendsViewHost& m_host;
  CCloudCmdTrends m_listCommand;
  CCloudCmdTrends m_clearCommand;
  std::wstring m_linkColour = L"ED9529";
  int m_tab = 0;
  int m_state = 0;
  DWORD m_lastRefresh = 0;
};

}  // namespace skydesk
