// CFileListDragDrop: the marker-file drag out, the drop decisions and highlight, the hover
// timers and the watch that finds where a dragged or pasted marker landed.
#include "lists/file_list_dnd.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "binding/virtual_paths.h"
#include "foundation/file_util.h"
#include "foundation/path_util.h"
#include "shell/clipboard.h"
#include "shell/netdisk_data_object.h"
#include "shell/drag_objects.h"
#include "win/dirwatch.h"
#include "win/error.h"
#include "win/dragdrop.h"
#include "win/file.h"
#include "win/folders.h"
#include "win/gdiplus.h"
#include "win/pidl.h"
#include "win/shell.h"
#include "win/shellnotify.h"
#include "win/time.h"

namespace {

// Lets cloud rows be dragged or copied out of a list and decides what may be dropped on it. Going
// out, the waiting rows sit in m_vecPendingItems while a shell notification and a polled folder
// watch look for a copy of the marker; both end in OnItemAppeared, which takes the rows and starts
// their download. Coming in, OnDragEnter and OnDragOver pass through UpdateDropHighlight to
// HandleDrop, and OnDropEx gives the work to a service. The drag and the clipboard share the
// waiting rows and the watch, so a change for one has to respect the other. The timers and
// notifications arrive through the list's window.
constexpr UINT kHoverOpenMs = 2000;
constexpr UINT kHoverBlinkMs = 1500;
constexpr UINT kWatchCheckMs = 1000;
constexpr DWORD kDragOverSettleMs = 300;  // the list's own drag ignores its first moments
constexpr int kImageSize = 100;
constexpr int kBlinkSteps = 5;
constexpr char kDropStatLine[] =
    "pellor/userclick.html?types=nimbal&action=file_operations&from=1&fangshi=1&ver={ver}&mid={mid}&zt={zt}&pid={pid}";

std::wstring ParentOf(const std::wstring& path) {
  // The trailing slash goes so that the result can be compared with other trimmed paths, such as
  // RootPath or the marker's home.
  return desk::TrimTrailingSlashes(GetParentPath(CString(path.c_str())).GetString());
}

std::wstring FileNameOf(const std::wstring& path) {
  // "/a/b" gives "b" and a name without a slash comes back whole, but "/a/" gives an empty name,
  // so paths are trimmed before they come here.
  const size_t slash = path.find_last_of(L'/');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The CF_HDROP list of a dragged data object.
std::vector<std::wstring> DroppedFiles(COleDataObject* data) {
  std::vector<std::wstring> files;
  HGLOBAL block = data->GetGlobalData(CF_HDROP);
  if (block == nullptr) return files;
  if (auto paths = win::DropFilePaths(block)) {
    for (std::wstring& path : *paths)
      if (!path.empty()) files.push_back(std::move(path));
  }
  // The block is freed here whether or not it could be read as a file list; the paths were moved
  // out before.
  GlobalFree(block);
  return files;
}

// Whether a data object's file list names nothing but the client's marker (or nothing).
bool OnlyMarkers(const std::vector<std::wstring>& paths) {
  // An empty list passes too, which HandleDrop uses: an own object without a file list is then
  // asked for its own list of items.
  return std::all_of(paths.begin(), paths.end(), [](const std::wstring& p) { return IsOwnClipboardMarkerFile(p); });
}

// Executable names that look like an e-mail address are not offered "open with".
bool LooksLikeMailAddress(const std::wstring& name) {
  const size_t at = name.find(L'@');
  return at != std::wstring::npos && at > 0 && name.find(L'.', at) != std::wstring::npos;
}

bool IsExecutableName(const std::wstring& path) {
  const std::wstring ext = GetExtensionLower(CString(path.c_str()), true).GetString();
  return ext == L".exe" || ext == L".com" || ext == L".bat" || ext == L".cmd" || ext == L".pif";
}

}  // namespace

DroppedFileList ReadDroppedFiles(COleDataObject* data) {
  DroppedFileList dropped;
  IDataObject* object = data != nullptr ? data->GetIDataObject(FALSE) : nullptr;
  if (object == nullptr) return dropped;
  dropped.own = IsOwnDataObject(object, dropped.source) != 0;
  // The client's own items come from the object's own list, since its shell list may name nothing
  // but the marker; for other programs the shell list is all there is to read.
  if (dropped.own) GetClipboardFilesFromDataObject(object, dropped.files);
  else dropped.files = DroppedFiles(data);
  std::erase_if(dropped.files, [](const std::wstring& path) { return IsOwnClipboardMarkerFile(path); });
  return dropped;
}

bool IsMarkerCopy(const std::wstring& path) {
  static const std::wstring marker = kClipboardMarkerName;
  static const std::wstring stem = marker.substr(0, marker.rfind(L'.'));
  // The name is tested before the disk is asked, so an unrelated file costs no attribute query. It
  // is a prefix test, which lets through the numbered names a file manager gives to further
  // copies.
  if (FileNameOf(path).compare(0, stem.size(), stem) != 0) return false;
  WIN32_FILE_ATTRIBUTE_DATA info{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info)) return false;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  // Both halves have to be zero: a file of exactly 4 GiB has a low half of 0 and a high half of 1.
  return info.nFileSizeHigh == 0 && info.nFileSizeLow == 0;
}

CFileListDragDrop::CFileListDragDrop(CFileListCtrlEx& list, FileListDropServices services)
    : m_list(list), m_services(std::move(services)) {
  void* helper = nullptr;
  // Without a helper the pointer stays null and the drag works without the shell's drawing; each
  // use below tests for that.
  if (SUCCEEDED(win::CreateDragDropHelper(IID_IDropTargetHelper, &helper)))
    m_pDropHelper = static_cast<IDropTargetHelper*>(helper);
}

CFileListDragDrop::~CFileListDragDrop() {
  StopShellWatch();
  if (m_list.m_hWnd != nullptr) {
    // The timers belong to the window, which may outlive this object, so they are ended here. The
    // watch check is not in m_hoverTimers and needs its own call.
    for (UINT_PTR id : m_hoverTimers) KillTimer(m_list.m_hWnd, id);
    KillTimer(m_list.m_hWnd, kWatchCheckTimer);
  }
  if (m_pDropHelper != nullptr) m_pDropHelper->Release();
}

void CFileListDragDrop::Log(const std::wstring& line) const {
  if (m_services.log) m_services.log(line);
}

std::wstring CFileListDragDrop::RootPath() const { return desk::TrimTrailingSlashes(m_list.GetRootPath().GetString()); }

bool CFileListDragDrop::InSyncFolder(const std::wstring& path) const {
  // With the service unset no path counts as inside, so no row turns hot and drops fall back to
  // the list's root.
  return !path.empty() && m_services.isInSyncFolder && m_services.isInSyncFolder(path);
}

// ---- the drag out ----

std::vector<FileCopyItem> CFileListDragDrop::SelectedRowItems(int* selectedCount, bool* busy) {
  std::vector<FileCopyItem> items;
  int count = 0;
  bool anyBusy = false;
  const int rows = m_list.GetItemCount(1);
  for (int row = 0; row < rows; ++row) {
    RowInfo* info = m_list.GetItem(row);
    if (info == nullptr || !info->selected) continue;
    // Counted before the data is looked at: of three selected rows, one without data, the count is
    // 3 and the result holds 2 items.
    ++count;
    const auto* item = static_cast<const FileListItem*>(info->data);
    if (item == nullptr) continue;
    Log(std::wstring(L"DrapDrop:") + item->name.GetString());
    FileCopyItem copy(*item);
    const CString name = m_list.GetItemName(row);
    if (!name.IsEmpty()) copy.path = name.GetString();  // views keep the full path there
    items.push_back(std::move(copy));
    if (item->state == 3 || item->state == 8) anyBusy = true;
  }
  if (selectedCount != nullptr) *selectedCount = count;
  if (busy != nullptr) *busy = anyBusy;
  return items;
}

// Returns 0 when no drag started. A 1 says that RunDragDrop was called, not that anything was
// dropped. Besides a bad index and an empty selection, more than kMaxDragRows rows are refused:
// 1000 may go, 1001 may not.
int CFileListDragDrop::BeginDrag(int index) {
  m_strHoverTarget.clear();
  if (!m_services.isSyncRunning || !m_services.isSyncRunning()) return 0;
  bool busy = false;
  CString caption;
  int selectedCount = 0;
  {
    CListItemsLock lock(m_list);
    if (index < 0 || index >= m_list.GetItemCount(1)) return 0;
    const std::vector<int> selected = m_list.GetSelectedItems(true);
    if (selected.empty() || selected.size() > static_cast<size_t>(kMaxDragRows)) return 0;
    if (m_services.closeCopyProgress) m_services.closeCopyProgress();
    SetPendingDragItems(SelectedRowItems(&selectedCount, &busy));
    RowInfo* at = m_list.GetItem(index);
    // A single row is captioned with the text of its first cell; for several rows the number
    // replaces it below.
    if (at != nullptr && !at->cells.empty()) caption = at->cells[0]->text;
  }
  if (busy) return 0;  // an item still uploading cannot be dragged
  if (selectedCount > 1) caption.Format(L"拖动%d个文件", selectedCount);
  // Kept so that UpdateDropHighlight and HandleDrop can recognise a drag that comes back to the
  // folder it left.
  m_strDragSourceFolder = RootPath();
  // The lock's scope has ended by now. The drag lasts as long as the user holds it, and this
  // list's own drop handlers take the lock meanwhile.
  RunDragDrop(caption);
  return 1;
}

bool CFileListDragDrop::OfferSelectionOnClipboard(IDataObject* data) {
  if (data == nullptr) return false;
  std::vector<FileCopyItem> items;
  {
    CListItemsLock lock(m_list);
    items = SelectedRowItems(nullptr, nullptr);
  }
  if (items.empty()) return false;
  const std::wstring marker = EnsureClipboardMarkerFile();
  FORMATETC format{};
  STGMEDIUM medium{};
  if (marker.empty() || FillDataObjectWithFiles(&format, &medium, {marker}) != S_OK) return false;
  // With TRUE the data object owns the memory once it accepts it; when it refuses, the block is
  // still this function's and has to be freed.
  if (data->SetData(&format, &medium, TRUE) != S_OK) {
    GlobalFree(medium.hGlobal);
    return false;
  }
  // The members change only past the failing returns, so an offer made earlier keeps its rows and
  // its watch when this one fails.
  SetPendingDragItems(items);
  StartShellWatch();
  return true;
}

void CFileListDragDrop::WithdrawClipboardOffer() {
  // Rows and watch are shared with the drag, so clearing them now would leave its marker copy with
  // nothing to download.
  if (m_bDragging) return;
  m_vecPendingItems.clear();
  StopShellWatch();
}

void CFileListDragDrop::RunDragDrop(const CString& text) {
  OleInitialize(nullptr);
  const std::wstring marker = EnsureClipboardMarkerFile();
  // The watch has to run before the drag does: a target can copy the marker while DoDragDrop is
  // still busy.
  StartShellWatch();
  FORMATETC format{};
  STGMEDIUM medium{};
  IDataObject* data = nullptr;
  if (FillDataObjectWithFiles(&format, &medium, {marker}) != S_OK ||
      CreateDataObject(&format, &medium, &data, 1) != S_OK || data == nullptr) {
    // Every way out after OleInitialize needs its matching OleUninitialize.
    OleUninitialize();
    return;
  }
  RECT frame{};
  HWND parent = GetParent(m_list.m_hWnd);
  GetWindowRect(parent != nullptr ? parent : m_list.m_hWnd, &frame);
  IDropSource* source = nullptr;  // the left button drags
  CreateDropSource(&source, 0, data, frame.left, frame.top, frame.right, frame.bottom);
  IDataObjectAsyncCapability* async = nullptr;
  // Offers the target to fetch the data after DoDragDrop has returned, so that a slow copy does
  // not hold up the list.
  if (SUCCEEDED(data->QueryInterface(IID_IDataObjectAsyncCapability, reinterpret_cast<void**>(&async))) && async)
    async->SetAsyncMode(TRUE);
  CreateDragImage(text, data);
  DWORD effect = DROPEFFECT_NONE;
  // While this is set, CheckShellWatch leaves the watch alone and WithdrawClipboardOffer does
  // nothing. The start tick lets OnDragOver ignore the first moments.
  m_bDragging = 1;
  m_dwDragStartTick = GetTickCount();
  if (source != nullptr) DoDragDrop(data, source, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, &effect);
  // The waiting rows and the watch are kept on purpose: an asynchronous target may copy the marker
  // only after this point.
  m_bDragging = 0;
  if (async != nullptr) {
    // A target that took no asynchronous extraction never ends one: its reference on the
    // data object is given back here.
    BOOL inOperation = FALSE;
    async->InOperation(&inOperation);
    if (!inOperation) async->EndOperation(S_OK, nullptr, effect);
    async->Release();
  }
  if (source != nullptr) source->Release();
  data->Release();
  OleUninitialize();
}

void CFileListDragDrop::CreateDragImage(const CString& text, IDataObject* data) {
  HDC listDc = GetDC(m_list.m_hWnd);
  HDC dc = CreateCompatibleDC(listDc);
  HBITMAP bitmap = CreateCompatibleBitmap(listDc, kImageSize, kImageSize);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // The background is filled with the colour that is later given to the helper as key, so that it
  // can be left out of the picture.
  const COLORREF key = GetSysColor(COLOR_WINDOW);
  RECT area{0, 0, kImageSize, kImageSize};
  HBRUSH brush = CreateSolidBrush(key);
  FillRect(dc, &area, brush);
  DeleteObject(brush);
  // The Graphics object ends with this block, before plain GDI draws the text on the same device
  // context.
  if (Gdiplus::Image* image = m_list.GetDragImage()) {
    Gdiplus::Graphics graphics(dc);
    graphics.DrawImage(image, Gdiplus::Rect(0, 0, kImageSize, kImageSize));
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  RECT textArea{5, kImageSize / 2, kImageSize - 5, kImageSize};
  DrawTextW(dc, text.GetString(), -1, &textArea, DT_CENTER | DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOPREFIX);
  // The bitmap has to be out of the device context before the helper uses it and before it is
  // deleted.
  SelectObject(dc, old);
  RECT frame{};
  HWND parent = GetParent(m_list.m_hWnd);
  GetWindowRect(parent != nullptr ? parent : m_list.m_hWnd, &frame);
  // Centres the picture on the parent window, with the cursor 10 pixels above its lower edge. For
  // a frame from (0, 0) to (900, 640) the origin is (400, 270) and the cursor point (450, 360).
  const POINT origin{(frame.left + frame.right - kImageSize) / 2, (frame.top + frame.bottom - kImageSize) / 2};
  const POINT cursor{(frame.left + frame.right) / 2, origin.y + kImageSize - 10};
  CDragSourceHelper helper;
  helper.InitializeFromBitmap(bitmap, cursor, origin, data, true, key);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(m_list.m_hWnd, listDc);
}

// ---- where a drag out or a paste lands ----

void CFileListDragDrop::GetPendingDragPaths(std::vector<std::wstring>& paths) const {
  // With nothing waiting, paths keeps what the caller had in it and is not emptied.
  if (m_vecPendingItems.empty()) return;
  paths.clear();
  for (const FileCopyItem& item : m_vecPendingItems) paths.push_back(item.path);
}

void CFileListDragDrop::StartShellWatch() {
  if (m_list.m_hWnd == nullptr) return;
  // May be called again while watching: setting the same timer id restarts it, and the two watches
  // below are made once. The folder watch comes before the shell registration, so it works even
  // where that fails.
  SetTimer(m_list.m_hWnd, kWatchCheckTimer, kWatchCheckMs, nullptr);
  StartFolderWatch();
  if (m_bShellWatch) return;
  LPITEMIDLIST drives = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(m_list.m_hWnd, CSIDL_DRIVES, &drives)) || drives == nullptr) return;
  const SHChangeNotifyEntry entry{drives, TRUE};
  // SHCNRF_NewDelivery is the reason why OnShellChange has to lock the notification to read it.
  // The TRUE in the entry takes in everything below the drives.
  m_nShellWatchId = SHChangeNotifyRegister(m_list.m_hWnd, SHCNRF_InterruptLevel | SHCNRF_ShellLevel | SHCNRF_NewDelivery,
                                           SHCNE_CREATE | SHCNE_RENAMEITEM, WM_LIST_SHELL_CHANGE, 1, &entry);
  ILFree(drives);
  // An id of 0 is a failed registration; the flag then stays 0 and the next start tries again.
  m_bShellWatch = m_nShellWatchId != 0 ? 1 : 0;
  Log(L"SHChangeNotifyRegister:" + std::to_wstring(m_nShellWatchId));
}

void CFileListDragDrop::StartFolderWatch() {
  if (m_folderWatch) return;
  std::vector<std::wstring> folders;
  if (m_services.watchFolders) folders = m_services.watchFolders();
  if (folders.empty()) {
    for (int csidl : {CSIDL_PROFILE, CSIDL_DESKTOPDIRECTORY, CSIDL_PERSONAL, CSIDL_MYPICTURES, CSIDL_MYMUSIC,
                      CSIDL_MYVIDEO}) {
      std::wstring folder = win::SpecialFolder(csidl);
      // Several special folders can be one directory; it is watched once, so a new file there is
      // not reported twice.
      if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end())
        folders.push_back(std::move(folder));
    }
  }
  m_folderWatch = std::make_unique<win::DirectoryChangePort>();
  m_watchedFolders.clear();
  for (const std::wstring& folder : folders) {
    // Keys start at 1, so key 1 is index 0. If the second of three folders cannot be watched, its
    // empty slot keeps the third at key 3, index 2.
    const ULONG_PTR key = m_watchedFolders.size() + 1;
    if (m_folderWatch->Watch(key, folder, false, FILE_NOTIFY_CHANGE_FILE_NAME) == ERROR_SUCCESS)
      m_watchedFolders.push_back(folder);
    else
      m_watchedFolders.emplace_back();  // keeps the keys in step; never matched
  }
}

void CFileListDragDrop::DrainFolderWatch() {
  if (!m_folderWatch) return;
  win::DirectoryChangePacket packet;
  std::vector<std::wstring> appeared;
  // A wait of 0 only collects what is already there. The paths are gathered first and handled
  // after the loop, because OnItemAppeared can stop the watch and so destroy the port and the
  // folder list this loop reads.
  while (m_folderWatch && m_folderWatch->Wait(packet, 0)) {
    if (packet.key == 0 || packet.key > m_watchedFolders.size()) continue;
    const std::wstring& folder = m_watchedFolders[packet.key - 1];
    for (const win::DirectoryChange& change : packet.changes) {
      // The new name of a rename counts as well as a new file, since a copy may be written under
      // another name first.
      if (change.action == FILE_ACTION_ADDED || change.action == FILE_ACTION_RENAMED_NEW_NAME)
        appeared.push_back(folder + L"/" + change.name);
    }
  }
  for (const std::wstring& path : appeared) {
    // The first marker copy takes all waiting rows, so the remaining paths have nothing left to
    // look for.
    if (m_vecPendingItems.empty()) break;
    OnItemAppeared(path, L"");
  }
}

void CFileListDragDrop::StopShellWatch() {
  // The folder watch ends before the flag is tested, as it can run without a shell registration.
  // The check timer is not ended here; OnTimer and the destructor do that.
  m_folderWatch.reset();
  m_watchedFolders.clear();
  if (!m_bShellWatch) return;
  const BOOL result = SHChangeNotifyDeregister(m_nShellWatchId);
  Log(L"SHChangeNotifyDeregister[" + std::to_wstring(result) + L"]:" + std::to_wstring(m_nShellWatchId));
  m_bShellWatch = 0;
  m_nShellWatchId = 0;
}

LRESULT CFileListDragDrop::OnShellChange(WPARAM wParam, LPARAM lParam) {
  // Changes on all drives come here, so without waiting rows the notification is not even opened.
  if (m_vecPendingItems.empty()) return 0;
  PIDLIST_ABSOLUTE* pidls = nullptr;
  LONG event = 0;
  HANDLE lock = SHChangeNotification_Lock(reinterpret_cast<HANDLE>(wParam), static_cast<DWORD>(lParam), &pidls, &event);
  if (lock == nullptr) return 0;
  if ((event & (SHCNE_CREATE | SHCNE_RENAMEITEM)) != 0 && pidls != nullptr) {
    wchar_t first[MAX_PATH * 2] = {};
    wchar_t second[MAX_PATH * 2] = {};
    if (pidls[0] != nullptr) SHGetPathFromIDListW(pidls[0], first);
    // A create has no second item; second then stays empty and OnItemAppeared judges the first
    // path alone.
    if (pidls[1] != nullptr) SHGetPathFromIDListW(pidls[1], second);
    OnItemAppeared(first, second);
  }
  // The item lists are valid until this call, which is why they were turned into text before it.
  SHChangeNotification_Unlock(lock);
  return 0;
}

void CFileListDragDrop::OnItemAppeared(const std::wstring& first, const std::wstring& second) {
  if (m_vecPendingItems.empty()) return;
  const std::wstring home = desk::TrimTrailingSlashes(GetAppDataDir(false).GetString());
  std::wstring destination;
  std::wstring markerCopy;
  if (IsMarkerCopy(first)) {
    EmptyClipboardFor(m_list.m_hWnd);
    destination = ParentOf(first);
    markerCopy = first;
  } else if (!second.empty() && IsMarkerCopy(second)) {
    // A rename: the marker copy now lives at the second path.
    EmptyClipboardFor(m_list.m_hWnd);
    destination = ParentOf(second);
    markerCopy = second;
  } else {
    return;
  }
  // The marker in its own home is the original, not a copy: no destination, kept.
  if (desk::EqualsNoCase(destination, home)) return;
  // The watch ends before the file is deleted, so the list's own deletion is not watched.
  StopShellWatch();
  DeleteFileW(markerCopy.c_str());
  // The rows leave the member before the service is called. The shell and the folder watch can
  // both report one copy, and the second report then finds nothing waiting, so the download starts
  // once.
  std::vector<FileCopyItem> items = std::move(m_vecPendingItems);
  m_vecPendingItems.clear();
  if (m_services.startCopyToFolder) m_services.startCopyToFolder(std::move(items), destination);
}

BOOL CFileListDragDrop::CheckShellWatch() {
  if (m_bDragging || m_vecPendingItems.empty()) return FALSE;
  std::vector<std::wstring> files;
  PasteFilesFromClipboard(files, m_list.m_hWnd, false);
  for (const std::wstring& file : files) {
    // One file that is not the marker shows that the clipboard has moved on. An empty clipboard or
    // one with text gives no files, so the watch goes on.
    if (!IsOwnClipboardMarkerFile(file)) {
      StopShellWatch();
      return TRUE;
    }
  }
  return FALSE;
}

// ---- drop target ----

DROPEFFECT CFileListDragDrop::OnDragEnter(COleDataObject* data, DWORD keyState, CPoint point) {
  DROPEFFECT effect = DROPEFFECT_NONE;
  const BOOL changed = UpdateDropHighlight(data, keyState, point, &effect);
  if (m_pDropHelper != nullptr) {
    // The drop handlers get client points, while the shell's helper wants screen points.
    POINT screen = point;
    ClientToScreen(m_list.m_hWnd, &screen);
    m_pDropHelper->DragEnter(m_list.m_hWnd, data ? data->GetIDataObject(FALSE) : nullptr, &screen, effect);
  }
  if (changed) m_list.RequestRedraw(false, false, -1);
  return effect;
}

DROPEFFECT CFileListDragDrop::OnDragOver(COleDataObject* data, DWORD keyState, CPoint point) {
  DROPEFFECT effect = DROPEFFECT_NONE;
  BOOL changed = FALSE;
  // Until the time is up the effect stays none, so a short slip of the mouse offers no drop. The
  // unsigned difference also holds when the tick count wraps: from 0xFFFFFFF0 to 0x10 it is 32.
  if (GetTickCount() - m_dwDragStartTick > kDragOverSettleMs) changed = UpdateDropHighlight(data, keyState, point, &effect);
  if (m_pDropHelper != nullptr) {
    POINT screen = point;
    ClientToScreen(m_list.m_hWnd, &screen);
    m_pDropHelper->DragOver(&screen, effect);
  }
  if (changed) m_list.RequestRedraw(false, false, -1);
  return effect;
}

DROPEFFECT CFileListDragDrop::OnDropEx(COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT, CPoint point) {
  if (m_services.sendStat) m_services.sendStat(kDropStatLine);
  m_strDragSourceFolder.clear();
  if (m_pDropHelper != nullptr) {
    POINT screen = point;
    ClientToScreen(m_list.m_hWnd, &screen);
    m_pDropHelper->Drop(data ? data->GetIDataObject(FALSE) : nullptr, &screen, dropDefault);
    m_pDropHelper->DragLeave();
  }
  std::wstring destination;
  {
    CListItemsLock lock(m_list);
    int column = -1;
    const int row = m_list.HitTest(point, &column);
    // Hit values from kHitPlaceholder upwards are not item rows; they leave the destination empty,
    // which means the list's root.
    if (row >= 0 && row < CSimpleListCtrl::kHitPlaceholder) destination = m_list.GetItemName(row).GetString();
  }
  // A row that is not in the sync folder stands for the folder it lies in. In a category or
  // virtual view the rows come from elsewhere, so the next line takes the view's root whatever was
  // hit.
  if (!destination.empty() && !InSyncFolder(destination)) destination = ParentOf(destination);
  if (destination.empty() || desk::IsCategoryOrVirtualPath(RootPath())) destination = RootPath();
  std::vector<std::wstring> pending;
  // The paths are copied out for the service before the waiting rows are cleared below.
  GetPendingDragPaths(pending);
  if (m_services.handleDroppedFiles) m_services.handleDroppedFiles(m_list.m_hWnd, data, destination, dropDefault, pending);
  m_vecPendingItems.clear();
  m_pLastDataObject = nullptr;
  // The rows were dropped on a list, so no marker copy is expected in a local folder any more.
  StopShellWatch();
  return dropDefault;
}

void CFileListDragDrop::OnDragLeave() {
  // An open timer still running finds no target and posts nothing.
  m_strHoverTarget.clear();
  // A later drag's data object may be made at the same address: its files are read anew.
  m_pLastDataObject = nullptr;
  if (m_pDropHelper != nullptr) m_pDropHelper->DragLeave();
}

BOOL CFileListDragDrop::UpdateDropHighlight(COleDataObject* data, DWORD keyState, CPoint point, DROPEFFECT* effect) {
  std::wstring target;
  int hotRow = -1;
  {
    CListItemsLock lock(m_list);
    int column = -1;
    const int row = m_list.HitTest(point, &column);
    if (row >= 0 && row < CSimpleListCtrl::kHitPlaceholder) {
      RowInfo* info = m_list.GetItem(row);
      // A selected row in the folder the drag came from is one of the dragged rows, so it is no
      // target; the list's root is judged instead.
      const bool backOverOwn = info != nullptr && info->selected && desk::EqualsNoCase(RootPath(), m_strDragSourceFolder);
      if (!backOverOwn) target = m_list.GetItemName(row).GetString();
      if (InSyncFolder(target)) hotRow = row;
    }
  }
  if (!InSyncFolder(target)) target = RootPath();
  // Called between the two locks, so the services it asks do not run with the item lock held by
  // this method.
  const DROPEFFECT result = HandleDrop(data, keyState, target, 0);
  if (effect != nullptr) *effect = result;
  if (result == DROPEFFECT_NONE) hotRow = -1;
  bool changed = false;
  CListItemsLock lock(m_list);
  const int count = m_list.GetItemCount(1);
  for (int row = 0; row < count; ++row) {
    RowInfo* info = m_list.GetItem(row);
    if (info == nullptr) continue;
    // The pass over all rows also cools the row that was hot before, so nobody has to remember it.
    // Rows are marked dirty only when their state changes, and the result tells the caller whether
    // to redraw.
    const bool hot = row == hotRow;
    if (info->hot != hot) {
      info->hot = hot;
      info->dirty = true;
      changed = true;
    }
  }
  return changed ? TRUE : FALSE;
}

void CFileListDragDrop::Forget() {
  // SetDropDescription skips a text equal to the last one; forgetting that one lets the same text
  // be sent to another data object.
  m_lastDropDescription = DROPDESCRIPTION{};
  m_strHoverTarget.clear();
}

DROPEFFECT CFileListDragDrop::HandleDrop(COleDataObject* data, DWORD keyState, const std::wstring& rawTarget,
                                         int toRecycleBin) {
  IDataObject* object = data != nullptr ? data->GetIDataObject(FALSE) : nullptr;
  if (object == nullptr) {
    // No data: the drag left (the net-disk view's own target says so); a later drag's data
    // object may be made at the same address, so its files are read anew.
    Forget();
    m_pLastDataObject = nullptr;
    return DROPEFFECT_NONE;
  }
  // Ends a refusal in one place. With forget the hover target goes too, so a waiting open timer
  // has nothing to open; without it the target stays and the hover count goes on.
  auto refuse = [&](int type, const std::wstring& message, bool forget) {
    if (forget) Forget();
    SetDropDescription(object, type, message.c_str(), L"");
    return DROPEFFECT_NONE;
  };
  SetDropDescription(object, DROPIMAGE_INVALID, L"", L"");
  std::wstring ownFolder;
  const bool own = IsOwnDataObject(object, ownFolder) != 0;
  // Drag-over calls come in quick succession, so the file list is read once per data object and
  // reused while the address stays the same.
  if (object != m_pLastDataObject) {
    m_lstDraggedPaths = DroppedFiles(data);
    m_pLastDataObject = object;
    m_bNamesOwnItems = false;
    // An own object whose shell list shows just the marker is asked for the items behind it. If it
    // names them, they are judged instead of the rows this list waits with.
    if (own && OnlyMarkers(m_lstDraggedPaths)) {
      std::vector<std::wstring> listed;
      GetClipboardFilesFromDataObject(object, listed);
      if (!listed.empty()) {
        m_lstDraggedPaths = std::move(listed);
        m_bNamesOwnItems = true;
      }
    }
  }
  std::wstring sourceFolder;
  if (own) {
    // The list's own drag knows its folder; items another view put in the data object
    // carry theirs, so that a move back into it is refused too.
    sourceFolder = !m_strDragSourceFolder.empty() ? m_strDragSourceFolder : desk::TrimTrailingSlashes(ownFolder);
    // A data object that names only the marker carries the rows this list waits with; one
    // that names its items (another view's, while rows here wait for a paste) is judged by them.
    if (!m_bNamesOwnItems && OnlyMarkers(m_lstDraggedPaths) && !m_vecPendingItems.empty())
      GetPendingDragPaths(m_lstDraggedPaths);
  }
  if (m_lstDraggedPaths.empty()) return refuse(DROPIMAGE_INVALID, L"", true);
  const std::wstring target = desk::TrimTrailingSlashes(rawTarget);
  // One unfit item refuses the whole drag: a folder cannot go into its own subtree, and a
  // recycle-bin folder cannot be dragged.
  for (const std::wstring& dragged : m_lstDraggedPaths) {
    if (IsSubPath(CString(dragged.c_str()), CString(target.c_str())) || IsRecycleBinFolder(CString(dragged.c_str())))
      return refuse(DROPIMAGE_INVALID, L"", true);
  }
  if (target.empty()) return refuse(DROPIMAGE_INVALID, L"", true);
  if (desk::IsViewRoot(target.c_str())) {
    wchar_t message[MAX_PATH] = {};
    std::swprintf(message, MAX_PATH, L"不支持移动到%ls", desk::GetViewRootDisplayName(target.c_str()).c_str());
    return refuse(DROPIMAGE_NONE, message, false);
  }
  if (m_services.isCategoryRoot && m_services.isCategoryRoot(target)) return refuse(DROPIMAGE_INVALID, L"", true);
  const bool virtualTarget = desk::IsCategoryOrVirtualPath(target);
  bool accepted = false;
  if (virtualTarget && !own) {
    std::wstring message;
    if (!m_services.canUploadTo || !m_services.canUploadTo(m_lstDraggedPaths, target, message))
      return refuse(DROPIMAGE_NONE, message, true);
    // Lifts the refusals as far as the block for own items; the hover timers, the sync-folder test
    // and the choice of effect still apply.
    accepted = true;
  }
  // Asked before the category refusals so that it can overrule them. It returns before the hover
  // code, so such a target is neither opened nor made to blink by this call.
  if (!accepted && own && m_services.takesOwnItems && m_services.takesOwnItems(m_lstDraggedPaths, target)) {
    const std::wstring alias = m_list.GetFolderAlias(target.c_str());
    // The shell puts the insert in place of %1: with the insert 照片 the text reads 复制到 照片.
    SetDropDescription(object, DROPIMAGE_COPY, L"复制到 %1", (alias.empty() ? FileNameOf(target) : alias).c_str());
    return DROPEFFECT_COPY;
  }
  if (!accepted) {
    // Items shown in a category can go to the recycle bin but nowhere else from here. Over their
    // own folder they are refused without a text.
    if (own && desk::IsCategoryOrVirtualPath(sourceFolder) && !toRecycleBin) {
      if (desk::EqualsNoCase(sourceFolder, target)) return refuse(DROPIMAGE_INVALID, L"", false);
      return refuse(DROPIMAGE_NONE, L"分类中文件不支持移动", true);
    }
    if (own && virtualTarget) return refuse(DROPIMAGE_NONE, L"不支持移动到分类", true);
    const bool searchResult =
        m_services.isSearchResultPath ? m_services.isSearchResultPath(target) : desk::IsSearchResultPath(target);
    if (!own && searchResult) return refuse(DROPIMAGE_NONE, L"不支持添加到搜索结果", true);
    if (own && m_services.isGroupPath && m_services.isGroupPath(target)) return refuse(DROPIMAGE_INVALID, L"", false);
  }
  if (!own) keyState |= MK_CONTROL;  // files from outside are always copied
  if (own && m_services.movesOnly && m_services.movesOnly(sourceFolder)) keyState &= ~MK_CONTROL;
  keyState &= ~MK_ALT;
  std::wstring insert = m_list.GetFolderAlias(target.c_str());
  // A target with an alias, or the recycle bin, passes the sync-folder test further down on its
  // name alone.
  bool named = toRecycleBin != 0;
  if (insert.empty()) insert = FileNameOf(target);
  else named = true;
  // The first call over a new target only records it and stops the old timers; they start with the
  // next call over the same one. Since OnTimer removes a timer that fired, staying longer starts
  // it again.
  if (!desk::EqualsNoCase(target, m_strHoverTarget)) {
    StopHoverTimer(kHoverOpenTimer);
    StopHoverTimer(kHoverBlinkTimer);
    m_strHoverTarget = target;
  } else {
    if (!HasHoverTimer(kHoverOpenTimer)) StartHoverTimer(kHoverOpenTimer, kHoverOpenMs);
    if (!HasHoverTimer(kHoverBlinkTimer)) StartHoverTimer(kHoverBlinkTimer, kHoverBlinkMs);
  }
  const bool ctrl = (keyState & MK_CONTROL) != 0;
  // A move into the folder the items are in would change nothing. With Ctrl held the same drop
  // goes on and becomes a copy.
  if (!ctrl && own && desk::EqualsNoCase(sourceFolder, target)) return refuse(DROPIMAGE_INVALID, L"", false);
  if (!named && !InSyncFolder(target)) {
    if (IsExecutableName(target) && !LooksLikeMailAddress(FileNameOf(target))) {
      SetDropDescription(object, DROPIMAGE_COPY, L"用 %1 打开", insert.c_str());
      return DROPEFFECT_COPY;
    }
    return refuse(DROPIMAGE_INVALID, L"", false);
  }
  if (ctrl && !toRecycleBin) {
    SetDropDescription(object, DROPIMAGE_COPY, L"复制到 %1", insert.c_str());
    return DROPEFFECT_COPY;
  }
  // Files from outside had Ctrl set above, so they get this far only over the recycle bin, which
  // does not take them.
  if (!own) {
    SetDropDescription(object, DROPIMAGE_NONE, L"无法置于 %1", insert.c_str());
    return DROPEFFECT_NONE;
  }
  // What is left are own items without Ctrl, or over the recycle bin, where Ctrl makes no
  // difference.
  SetDropDescription(object, DROPIMAGE_MOVE, toRecycleBin ? L"删除到 %1" : L"移动到 %1", insert.c_str());
  return DROPEFFECT_MOVE;
}

void CFileListDragDrop::SetDropDescription(IDataObject* data, int type, const wchar_t* message, const wchar_t* insert) {
  if (data == nullptr) return;
  // Zeroed first, because the comparison below covers the whole structure, unused ends of the
  // texts included. Copying at most MAX_PATH - 1 characters keeps the closing zero.
  DROPDESCRIPTION description{};
  description.type = type;
  std::wcsncpy(description.szMessage, message ? message : L"", MAX_PATH - 1);
  std::wcsncpy(description.szInsert, insert ? insert : L"", MAX_PATH - 1);
  if (std::memcmp(&description, &m_lastDropDescription, sizeof description) == 0) return;
  m_lastDropDescription = description;
  // On the data object in Windows' layout: it may travel to another program.
  const std::vector<BYTE> bytes = netdisk_formats::EncodeDropDescription(
      {type, message ? message : L"", insert ? insert : L""});
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (block == nullptr) return;
  std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  FORMATETC format{};
  SetFormatEtc(&format, static_cast<CLIPFORMAT>(RegisterClipboardFormatW(CFSTR_DROPDESCRIPTION)), nullptr,
               DVASPECT_CONTENT, -1, TYMED_HGLOBAL);
  STGMEDIUM medium{};
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = block;
  // An accepted block belongs to the data object; it is freed here only when the object refused
  // it.
  if (FAILED(data->SetData(&format, &medium, TRUE))) GlobalFree(block);
}

// ---- hover timers ----

bool CFileListDragDrop::HasHoverTimer(UINT_PTR id) const {
  return std::find(m_hoverTimers.begin(), m_hoverTimers.end(), id) != m_hoverTimers.end();
}

void CFileListDragDrop::StartHoverTimer(UINT_PTR id, UINT ms) {
  // Stopping first keeps each id in the list at most once, so the single erase in StopHoverTimer
  // is enough. An id is listed only if SetTimer succeeded.
  StopHoverTimer(id);
  if (m_list.m_hWnd != nullptr && SetTimer(m_list.m_hWnd, id, ms, nullptr) != 0) m_hoverTimers.push_back(id);
}

void CFileListDragDrop::StopHoverTimer(UINT_PTR id) {
  if (!HasHoverTimer(id)) return;
  if (m_list.m_hWnd != nullptr) KillTimer(m_list.m_hWnd, id);
  m_hoverTimers.erase(std::find(m_hoverTimers.begin(), m_hoverTimers.end(), id));
}

bool CFileListDragDrop::OnTimer(UINT_PTR id) {
  if (id == kWatchCheckTimer) {
    // The folder watch is read before the clipboard is checked. The other way round, a clipboard
    // that has moved on would end the watch and lose a marker copy already seen.
    DrainFolderWatch();
    if (CheckShellWatch()) KillTimer(m_list.m_hWnd, kWatchCheckTimer);
    return true;
  }
  // False leaves a timer that is not this object's to the caller.
  if (id != kHoverOpenTimer && id != kHoverBlinkTimer) return false;
  StopHoverTimer(id);  // each start fires once
  if (id == kHoverOpenTimer) {
    // The high bit means the button is down. The timer can fire after a drop or a cancelled drag,
    // and then no folder may open.
    const bool button = (GetKeyState(VK_LBUTTON) & 0x8000) != 0 || (GetKeyState(VK_RBUTTON) & 0x8000) != 0;
    HWND parent = GetParent(m_list.m_hWnd);
    if (button && !m_strHoverTarget.empty() && parent != nullptr) {
      const LPARAM folder = static_cast<LPARAM>(HandListHoverFolder(m_strHoverTarget));
      // The posted value stands for a stored folder that the receiver has to take. If posting
      // fails nobody will, so it is taken back here.
      if (!PostMessageW(parent, WM_LIST_DRAG_HOVER_OPEN, 0, folder)) TakeListHoverFolder(folder);
    }
  } else {
    m_list.AddRefreshItem(CString(m_strHoverTarget.c_str()), kBlinkSteps);
  }
  return true;
}
