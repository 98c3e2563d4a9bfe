// CCheckDuplicateFileDlg: the duplicate-file check window ("文件去重"). The user has the
// engine search the cloud space (all of it or one folder) for files of the same content,
// sees the copies as groups in the list "FolderList", checks copies by hand, by a keep
// rule or with the same-folder option, and moves the checked copies to the cloud recycle
// bin; from the start page the empty-folder scan finds and removes empty folders.
//
// Pages: start (scan buttons) -> scanning (busy view, engine notices WM_DUP_*) -> filling
// (the worker turns the engine's array into rows) -> result (list, selection texts) ->
// removing (after a confirmed deletion) -> result. "BtnCancel" goes back to the start page.
//
// Threads: notices, clicks and timers run on the window's thread. One worker at a time
// fills the rows of a result or scans for empty folders; it builds its result apart and
// hands it over under the result lock with a posted message, so the list and its model
// (CDuplicateRows) are touched only on the window's thread. The engine's result array is
// given back exactly once, by the fill (or by the notice handler when no search waits).
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "extras/dup_cleanup.h"
#include "extras/duplicate_rows.h"
#include "extras/duplicate_services.h"
#include "foundation/posted_records.h"
#include "ui/popup_window.h"
#include "ui/xml_dialog.h"

class CUIConfig;
class CUIList;
namespace skyapi {
struct PathInfoEntry;
}

namespace extras {

class CUIDuplicateListItem;
class CDlgEmptyFolderModal;

// Messages of the window (the engine binding's WM_DUP_* notices come beside them).
enum DuplicateWindowMessage : UINT {
  WM_DUP_LOCATE_REPLY = 0x0400 + 775,       // wParam: nonzero when found
  WM_EMPTY_FOLDERS_DELETED = 0x0400 + 777,  // wParam: number deleted
  WM_DUP_DELETE = 0x0400 + 1978,
  WM_DUP_SCAN_ALL = 0x0400 + 1979,
  WM_DUP_OPEN_LOCATION = 0x0400 + 1980,     // wParam: the number of a DuplicateLocationText
  WM_DUP_LIST_FILLED = 0x0400 + 1982,
  WM_DUP_FILL_PROGRESS = 0x0400 + 1983,     // wParam: percent
  WM_EMPTY_FOLDERS_FOUND = 0x0400 + 1984,   // wParam: 1 and lParam the count, or 0 and 0
};

// Menu commands of the pop-up menus.
enum DuplicateMenuCommand {
  kMenuScanAll = 2000,
  kMenuScanFolder = 2001,
  kMenuKeepOne = 2005,
  kMenuToggleRow = 3000,
  kMenuOpenLocation = 3001,
};

// Timers of the window: column fill after a restore from minimised (one shot), and the
// wait for an idle engine after a result was listed.
constexpr int kDupTimerColumnFill = 1000;
constexpr UINT kDupColumnFillDelayMs = 2000;
constexpr int kDupTimerWaitIdle = 1001;

// The rows of one engine result (the entries without a path or a hash are skipped; a count
// beyond the entries of the block, whose path texts follow its entries, is cut to them).
// The times are the cloud FILETIMEs as local Unix seconds.
// `onEntry` is told the place of each entry before it is read (the fill's progress).
CDuplicateRows RowsFromResult(const skyapi::PathInfoEntry* block, uint32_t count, uint64_t* totalSize,
                              int* groups, const std::atomic<bool>& stop,
                              const std::function<void(uint32_t pos)>& onEntry = {});

class CCheckDuplicateFileDlg : public CUIXmlSkinDialog {
 public:
  CCheckDuplicateFileDlg(IDuplicateEngine* engine, IDuplicateHost* host, CUIConfig* config);
  ~CCheckDuplicateFileDlg() override;

  // Creates the window modelessly over the parent; null when the skin is missing.
  HWND Create(HWND parent);

  bool OnInitDialog() override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Notify(TNotifyUI& msg) override;
  // A resizable window with a long list repaints often: it is cut by a window region
  // rather than composed as a layered window on every paint.
  bool UseLayered() override { return false; }
  // The caption band, the buttons and links in it, and the sizing edges of the frame.
  LRESULT HitTest(POINT client) override;

  void ShowStartPage();

  // Read-outs for the tests and the benchmark.
  CUIList* List();
  const CDuplicateRows& Rows() const { return rows_; }
  int GroupCount() const { return groups_; }
  int FileCount() const { return files_; }
  uint64_t TotalSize() const { return totalSize_; }
  bool IsScanning() const { return scanning_; }
  bool IsWorkerRunning() const { return worker_.joinable(); }
  CDlgEmptyFolderModal* EmptyFolderWindow() { return emptyFolders_.get(); }

 private:
  // What the start page's links, the buttons' menus, "LinkCancelAllSelected" and
  // "BtnDeleteFile" do.
  void ScanChosenFolder();
  void StartEmptyFolderScan();
  void OnMenuCommand(int command, CUIControl* owner);
  void UncheckAll();
  void DeleteCheckedFiles();
  bool IsEngineIdle();
  // The stored column widths (with their smallest widths) on the list's header.
  void RestoreColumnWidths();
  // Stores the column widths, and the window rectangle when asked to.
  void SaveGeometry(bool withRect);
  // The header's fill mode: the folder column takes the width the others leave. Without
  // `relayout` the list's next layout applies it.
  void SetColumnFill(bool on, bool relayout = true);
  void OnSize(WPARAM type);
  // Shows or hides the message box and the folder picker this window has open.
  void ShowOwnedPopups(bool show);
  void EnterScanning();
  void SetBusy(bool busy);
  void SetEmptyFolderBusy(bool busy);
  void StartSearch(const std::wstring& folder);
  void TakeSearchResult(skyapi::PathInfoEntry* block, uint32_t count, uint32_t scanned);
  void StartWorker(std::function<void()> job);
  void StopWorker();
  void FillJob();
  void OnListFilled();
  void ShowResultTitle();
  void SyncListRows();
  void RepaintRows();
  void UpdateStatus();
  void OnRowCheckChanged(CUIDuplicateListItem* row);
  void OpenFileLocation(CUIDuplicateListItem* row);
  void ReleaseQueuedNotices();
  void ShowPopupMenu(CUIControl* owner, POINT at);
  void OnEmptyFoldersFound(bool found);
  bool SameFolderOption();
  void SetSameFolderOption(bool on);
  void Text(LPCWSTR name, const std::wstring& text);

  IDuplicateEngine* engine_;
  IDuplicateHost* host_;
  CUIConfig* config_;

  // Window thread only.
  CDuplicateRows rows_;
  int groups_ = 0;
  int files_ = 0;
  int scanned_ = 0;
  uint64_t totalSize_ = 0;
  bool scanning_ = false;
  std::wstring scanFolder_;
  bool restoreWidths_ = true;
  WPARAM lastSizeType_ = SIZE_RESTORED;
  std::unique_ptr<CDlgEmptyFolderModal> emptyFolders_;

  // Handed between the window and the worker under the result lock.
  std::mutex resultLock_;
  skyapi::PathInfoEntry* pending_ = nullptr;
  uint32_t pendingCount_ = 0;
  uint32_t pendingScanned_ = 0;
  uint32_t pendingListed_ = 0;  // rows listed when the result came (the fill reuses them)
  skyapi::PathInfoEntry* taken_ = nullptr;  // the array of the current search, once taken
  bool limit_ = false;
  std::unique_ptr<CDuplicateRows> filled_;
  uint64_t filledSize_ = 0;
  int filledGroups_ = 0;
  uint32_t filledScanned_ = 0;
  std::vector<EmptyFolderEntry> emptyFound_;

  std::thread worker_;
  std::atomic<bool> stop_{false};
};

// The cloud path of a row whose folder the window opens, posted to itself (WM_DUP_OPEN_LOCATION).
using DuplicateLocationText = PostedText<CCheckDuplicateFileDlg, WM_DUP_OPEN_LOCATION>;

// The empty folders found, all checked; "BtnDeleteFile" moves the checked ones to the
// recycle bin and tells the owner how many went (WM_EMPTY_FOLDERS_DELETED).
class CDlgEmptyFolderModal : public CUIXmlSkinWindow {
 public:
  CDlgEmptyFolderModal(IDuplicateEngine* engine, IDuplicateHost* host);
  void FillFolderList(const std::vector<EmptyFolderEntry>& entries);
  void Notify(TNotifyUI& msg) override;
  void CheckAll(bool check);
  const std::vector<std::wstring>& Selected() const { return selected_; }
  CUIList* List();

 private:
  void UpdateButtons();
  IDuplicateEngine* engine_;
  IDuplicateHost* host_;
  std::vector<std::wstring> selected_;  // local paths
};

// The busy window of a deletion: its worker checks the checked files against the catalogue
// as it stands now (a copy gone or changed since the search, or one whose unchecked copies
// are all gone or changed, stays), turns the rest into the delete list, then the window moves
// them to the recycle bin and closes. A folder whose every entry is checked goes as one item
// only while the engine has nothing left to take up; else the cloud may hold files in it the
// catalogue does not list yet, and only its checked files go.
class CDlgWaitingModal : public CUIXmlSkinWindow {
 public:
  CDlgWaitingModal(IDuplicateEngine* engine, IDuplicateHost* host);
  ~CDlgWaitingModal() override;
  // A checked copy, relative to the mirror root, with its content hash and record as the list showed them.
  void AddPath(const std::wstring& relative, const std::wstring& hash, const CopyStamp& stamp) {
    checked_.push_back({relative, hash, stamp});
  }
  // An unchecked copy of a content that has checked ones.
  void AddKeptCopy(const std::wstring& relative, const std::wstring& hash, const CopyStamp& stamp) {
    kept_.push_back({relative, hash, stamp});
  }
  // The checked copies left alone because the cloud changed since the search.
  size_t Skipped() const { return skipped_; }
  // The service could not be asked whether the kept copies are still there: the checked
  // copies of those contents were left alone (they count in Skipped).
  bool ServiceUnanswered() const { return serviceUnanswered_; }
  // The folders of checked files only that stayed, because the engine was not up to date.
  size_t KeptFolders() const { return keptFolders_; }
  bool WasDeleted() const { return !removed_.empty(); }
  const std::vector<std::wstring>& Removed() const { return removed_; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnCreate() override;
  void OnFinalMessage(HWND hwnd) override;

 private:
  void StopWorker();
  // The delete list for the kept copies as given (their `onService`): the checked copies that
  // may go and the whole folders, which the service is asked about (`askService`); without
  // it, a whole folder the list before did not ask about is not confirmed. Worker thread.
  void BuildDeletion(const std::wstring& root, const std::vector<ListedCopy>& kept, bool askService);
  // Whether the service holds in the folder (a local path) and below it nothing but what the
  // catalogue lists; false when it could not be asked.
  bool ServiceHoldsOnlyListed(const std::wstring& root, const std::wstring& folder);
  IDuplicateEngine* engine_;
  IDuplicateHost* host_;
  std::vector<ListedCopy> checked_;
  std::vector<ListedCopy> kept_;
  size_t skipped_ = 0;  // set by the worker before it posts
  bool serviceUnanswered_ = false;  // set by the worker before it posts
  CDeletePlan plan_;
  // Set by the worker before it posts: the delete list with whole folders as one item, the
  // number of those folders, and the list of the checked files alone.
  std::vector<std::wstring> wholePaths_;
  size_t wholeFolders_ = 0;
  std::vector<std::wstring> filePaths_;
  size_t keptFolders_ = 0;
  // Set by the worker before it posts: a whole folder holds on the service something the
  // catalogue does not list (another computer put it there), or the service did not answer.
  bool wholeFoldersUnconfirmed_ = false;
  std::vector<std::wstring> paths_;
  std::vector<std::wstring> removed_;
  std::thread worker_;
  std::atomic<bool> stop_{false};
};

}  // namespace extras
