// CFileListDragDrop: the drag and drop of a file list (CFileListCtrlEx::SetDragDrop).
//
// A drag out carries one file, the client's hidden marker file: when a file manager copies
// it into a folder, a shell change notification (or, for file managers that send none, the
// directory watch over home and the user folders) says where it landed; the copied marker
// is deleted and the dragged cloud items are downloaded there. A view's clipboard copy
// uses the same watch (OfferSelectionOnClipboard). As a drop target the list
// takes local files (an upload) and its own cloud items (a move or copy), decides the
// effect and drop description for the folder under the cursor and shows that row hot.
//
// What the decisions ask of the application comes through FileListDropServices; a service
// left empty answers the safe way (no transfers running, nothing uploaded, nothing moved).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lists/file_list.h"
#include "netdisk/file_records.h"
#include "win/ole.h"

namespace win {
class DirectoryChangePort;
}

struct FileListDropServices {
  std::function<bool()> isSyncRunning;  // false: transfers are paused, no drag starts
  std::function<bool(const std::wstring& path)> isInSyncFolder;
  std::function<bool(const std::wstring& path)> isCategoryRoot;
  std::function<bool(const std::wstring& path)> isSearchResultPath;
  std::function<bool(const std::wstring& path)> isGroupPath;
  // The client's own items (their paths) a target takes as a copy though it refuses the
  // others' (a group folder takes the files of the user's own space); unset: none.
  std::function<bool(const std::vector<std::wstring>& sources, const std::wstring& target)> takesOwnItems;
  // True for a source folder whose own items only move (Ctrl does not make a copy).
  std::function<bool(const std::wstring& sourceFolder)> movesOnly;
  // 0 refuses, with the reason in message.
  std::function<int(const std::vector<std::wstring>& sources, const std::wstring& target, std::wstring& message)>
      canUploadTo;
  // The drop's work: an upload, move or copy into folder.
  std::function<int(HWND list, COleDataObject* data, const std::wstring& folder, DROPEFFECT effect,
                    const std::vector<std::wstring>& pendingPaths)>
      handleDroppedFiles;
  // The download of dragged or copied cloud items into a local folder.
  std::function<void(std::vector<FileCopyItem> items, const std::wstring& folder)> startCopyToFolder;
  std::function<void()> closeCopyProgress;
  std::function<void(const char* clickLine)> sendStat;
  std::function<void(const std::wstring& line)> log;
  // The folders watched for a marker copy while items wait; home, desktop, documents,
  // pictures, music and videos when empty.
  std::function<std::vector<std::wstring>()> watchFolders;
};

// What a dropped data object carries: the client's own items (own, with the folder they
// were taken from) or the shell's file list, without the client's marker file in either.
struct DroppedFileList {
  bool own = false;
  std::wstring source;
  std::vector<std::wstring> files;
};
DroppedFileList ReadDroppedFiles(COleDataObject* data);

// Only an empty regular file whose name starts with the marker's stem is a copy of the
// marker ("name.cfg", "name (2).cfg", ...): anything else is neither deleted nor a target.
bool IsMarkerCopy(const std::wstring& path);

class CFileListDragDrop final : public IFileListDragDrop {
 public:
  static constexpr int kMaxDragRows = 1000;
  static constexpr UINT_PTR kHoverOpenTimer = 1030;   // 2000 ms on one target: open it
  static constexpr UINT_PTR kHoverBlinkTimer = 1040;  // 1500 ms: the target row blinks
  static constexpr UINT_PTR kWatchCheckTimer = 9001;  // 1000 ms: has the clipboard moved on?

  CFileListDragDrop(CFileListCtrlEx& list, FileListDropServices services);
  ~CFileListDragDrop() override;

  // ---- IFileListDragDrop ----
  int BeginDrag(int row) override;
  DROPEFFECT OnDragEnter(COleDataObject* data, DWORD keyState, CPoint point) override;
  DROPEFFECT OnDragOver(COleDataObject* data, DWORD keyState, CPoint point) override;
  DROPEFFECT OnDropEx(COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT dropList, CPoint point) override;
  void OnDragLeave() override;
  bool OnTimer(UINT_PTR id) override;
  LRESULT OnShellChange(WPARAM wParam, LPARAM lParam) override;

  // The effect and drop description of dropping data on the folder target; the net-disk
  // view's own drop target calls it with toRecycleBin 1 over its recycle-bin entry.
  DROPEFFECT HandleDrop(COleDataObject* data, DWORD keyState, const std::wstring& target, int toRecycleBin);
  // The target under a client point, its effect, and the hot row; true when a row's
  // highlight changed.
  BOOL UpdateDropHighlight(COleDataObject* data, DWORD keyState, CPoint point, DROPEFFECT* effect);
  void SetDropDescription(IDataObject* data, int type, const wchar_t* message, const wchar_t* insert);

  // A clipboard copy or cut of the selected rows (the caller puts data on the clipboard):
  // the rows wait for the marker as a drag's do, the marker becomes data's one file and the
  // watch starts. False, with nothing changed, when no row is selected or data takes no file.
  bool OfferSelectionOnClipboard(IDataObject* data);
  // The clipboard's rows no longer wait (a paste took them, or the offer failed); a drag
  // running keeps its own.
  void WithdrawClipboardOffer();

  void SetPendingDragItems(const std::vector<FileCopyItem>& items) { m_vecPendingItems = items; }
  void GetPendingDragPaths(std::vector<std::wstring>& paths) const;
  const std::vector<FileCopyItem>& PendingItems() const { return m_vecPendingItems; }

  void StartShellWatch();
  void StopShellWatch();
  bool IsShellWatching() const { return m_bShellWatch != 0; }
  // Timer 9001: true ends the watch check.
  BOOL CheckShellWatch();
  // A file that appeared at path (first) or was renamed from first to second.
  void OnItemAppeared(const std::wstring& first, const std::wstring& second);

  bool IsDragging() const { return m_bDragging != 0; }
  const std::wstring& HoverTarget() const { return m_strHoverTarget; }
  const DROPDESCRIPTION& LastDropDescription() const { return m_lastDropDescription; }
  bool HasHoverTimer(UINT_PTR id) const;

 private:
  // The selected rows' records, their paths the rows' names; under the list's item lock.
  std::vector<FileCopyItem> SelectedRowItems(int* selectedCount, bool* busy);
  void RunDragDrop(const CString& text);
  void CreateDragImage(const CString& text, IDataObject* data);
  void Forget();
  void Log(const std::wstring& line) const;
  void StartHoverTimer(UINT_PTR id, UINT ms);
  void StopHoverTimer(UINT_PTR id);
  std::wstring RootPath() const;
  bool InSyncFolder(const std::wstring& path) const;
  void StartFolderWatch();
  // Takes what the folder watch saw (without waiting) and looks for a marker copy in it.
  void DrainFolderWatch();

  CFileListCtrlEx& m_list;
  FileListDropServices m_services;
  IDropTargetHelper* m_pDropHelper = nullptr;
  std::wstring m_strDragSourceFolder;
  std::wstring m_strHoverTarget;
  DROPDESCRIPTION m_lastDropDescription{};
  const void* m_pLastDataObject = nullptr;  // identity only, never dereferenced
  std::vector<std::wstring> m_lstDraggedPaths;
  bool m_bNamesOwnItems = false;  // the data object's own list named m_lstDraggedPaths
  std::vector<UINT_PTR> m_hoverTimers;
  DWORD m_dwDragStartTick = 0;
  int m_bShellWatch = 0;
  ULONG m_nShellWatchId = 0;
  std::unique_ptr<win::DirectoryChangePort> m_folderWatch;
  std::vector<std::wstring> m_watchedFolders;  // by key - 1
  int m_bDragging = 0;
  std::vector<FileCopyItem> m_vecPendingItems;
};
