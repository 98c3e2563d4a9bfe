// What the duplicate-file check and its clean-up windows need of the rest of the client:
// the engine (search, status, mirror catalogue) and the application (recycle, open a
// location, the folder picker, message boxes, modal runs, statistics). The windows hold
// these by pointer; BindingDuplicateEngine serves the engine part over ZErozeimpl, tests
// stand in for both.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "extras/dup_cleanup.h"
#include "win/types.h"

class CWindowWnd;
namespace skyapi {
struct PathInfoEntry;
}

namespace extras {

// The engine's status-record state in which nothing is left to transfer.
constexpr int kEngineStateMonitor = 5;
// The engine's status-record state after it stopped (network failure).
constexpr int kEngineStateStop = 7;

// The number of entries an engine block really holds, for the count its notice or answer
// gives: the block's path texts follow its entries, so no entry lies at or past the first
// text. Null block: 0.
uint32_t PackedEntryCount(const skyapi::PathInfoEntry* block, uint32_t count);

class IDuplicateEngine {
 public:
  virtual ~IDuplicateEngine() = default;
  virtual int SyncState() = 0;
  // Starts a search of the cloud folder ("\\" for the whole space); its notices go to the
  // window as WM_DUP_* messages. Nonzero when started.
  virtual int FindDuplicateFiles(const std::wstring& folder, HWND window) = 0;
  virtual void StopFindDuplicate() = 0;
  // Gives a result array back to the engine (once per array).
  virtual void FreePathInfoList(skyapi::PathInfoEntry* array) = 0;
  // The local mirror's root folder.
  virtual std::wstring GetDiskRoot() = 0;
  virtual void RequestRefresh() = 0;
  virtual IMirrorCatalogue& Catalogue() = 0;
  // Which of the files (cloud paths, as the rows carry them) the service holds as files at
  // this moment, each with the content hash the service lists for it (`held`: path -> hash),
  // asked of the service itself: the catalogue learns of what another computer deleted or
  // replaced only some time later. Runs on a worker thread and waits for the answer, or until
  // `stop` is set; false when the service could not be asked or did not answer.
  virtual bool FilesOnService(const std::vector<std::wstring>& cloudPaths, const std::atomic<bool>& stop,
                              std::map<std::wstring, std::wstring>* held) = 0;
  // What the service holds in a cloud folder at this moment: each entry's name and whether
  // it is a folder. The same kind of wait as FilesOnService; false when not answered.
  virtual bool FolderOnService(const std::wstring& cloudFolder, const std::atomic<bool>& stop,
                               std::vector<CatalogueEntry>* children) = 0;
};

class IDuplicateHost {
 public:
  virtual ~IDuplicateHost() = default;
  // The cloud folder picker; false when the user cancelled. Without a picker the window
  // offers no search of one folder.
  virtual bool HasFolderPicker() { return true; }
  virtual bool PickCloudFolder(HWND owner, std::wstring* folder) = 0;
  // The picker's window while PickCloudFolder has it open, else null: it is hidden and
  // shown with the duplicate window.
  virtual HWND OpenPickerWindow() { return nullptr; }
  // Moves the local paths to the cloud recycle bin without asking; the paths really
  // removed go to `removed`.
  virtual void ConfirmRecycle(const std::vector<std::wstring>& paths, std::vector<std::wstring>* removed,
                              HWND owner) = 0;
  // Shows the local path in the net-disk view; the answer comes to `reply` as
  // WM_DUP_LOCATE_REPLY. Without it the rows offer no "open location".
  virtual bool CanOpenLocation() { return true; }
  virtual void OpenCloudFolder(const std::wstring& localPath, HWND reply) = 0;
  virtual void ShowMainWindow() = 0;
  virtual int MessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags) = 0;
  // Runs a window that was just created modally (its owner disabled) until it closes.
  virtual void RunModal(CWindowWnd& window) = 0;
  virtual void RecordStatEvent(int id) = 0;
};

}  // namespace extras
