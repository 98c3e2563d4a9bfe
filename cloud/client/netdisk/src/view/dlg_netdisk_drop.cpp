// The net-disk view's drag and drop: the list's CFileListDragDrop and its services (drags
// out, drops on the list's rows and their rules), the view's own target over the list's
// area while the list is hidden, and the drop handed to the application (or taken by the
// view itself).
#include <cstdlib>

#include "../net_paths.h"
#include "binding/virtual_paths.h"
#include "netdisk/copy_progress.h"
#include "netdisk/dlg_netdisk.h"
#include "netdisk/file_records.h"
#include "shell/clipboard.h"
#include "win/text.h"
#include "win/user.h"

namespace {

using netdisk_paths::Lower;
using netdisk_paths::TrimSlashes;

POINT ScreenPoint(HWND hwnd, CPoint point) {
  POINT p{point.x, point.y};
  ClientToScreen(hwnd, &p);
  return p;
}

// The files a data object carries, and whether they are the client's own items (with the
// folder they were taken from).
struct DroppedItems {
  bool own = false;
  std::wstring source;
  std::vector<std::wstring> files;
};

DroppedItems ReadDropped(COleDataObject* data) {
  DroppedItems items;
  IDataObject* object = data != nullptr ? data->GetIDataObject(FALSE) : nullptr;
  if (object == nullptr) return items;
  items.own = IsOwnDataObject(object, items.source) != 0;
  if (items.own) {
    GetClipboardFilesFromDataObject(object, items.files);
  } else if (HGLOBAL block = data->GetGlobalData(CF_HDROP)) {
    // The shell's list; the marker the client drags for cloud files not on disk is no file.
    const UINT count = DragQueryFileW(static_cast<HDROP>(block), 0xFFFFFFFFu, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
      wchar_t path[MAX_PATH] = {};
      if (DragQueryFileW(static_cast<HDROP>(block), i, path, MAX_PATH) == 0 || IsOwnClipboardMarkerFile(path)) continue;
      items.files.emplace_back(path);
    }
    GlobalFree(block);
  }
  for (std::wstring& file : items.files) file = TrimSlashes(file);
  return items;
}

}  // namespace

int INetDiskViewHost::HandleDroppedFiles(CDlgNetDisk& view, COleDataObject* data, const std::wstring& folder,
                                         DROPEFFECT effect, const std::vector<std::wstring>& pending,
                                         int toRecycle) {
  return view.TakeDrop(data, folder, effect, pending, toRecycle);
}

bool INetDiskViewHost::IsInSyncFolder(CDlgNetDisk& view, const std::wstring& path) {
  const std::wstring root = TrimSlashes(view.Binding().GetDiskRoot());
  const std::wstring target = TrimSlashes(path);
  return !root.empty() && (Lower(target) == Lower(root) || desk::StartsWithNoCase(target, root + L"/"));
}

void INetDiskViewHost::StartCopyToFolder(CDlgNetDisk& view, std::vector<FileCopyItem> items,
                                         const std::wstring& folder) {
  std::vector<std::wstring> paths;
  for (const FileCopyItem& item : items) paths.push_back(item.path);
  view.DownloadInto(paths, folder);
}

void CDlgNetDisk::SetupListDragDrop() {
  FileListDropServices s;
  s.isSyncRunning = [this] { return m_pHost->IsSyncRunning(); };
  s.isInSyncFolder = [this](const std::wstring& path) { return IsDropFolder(path); };
  s.isCategoryRoot = [this](const std::wstring& path) { return m_binding.IsCategoryRoot(path); };
  s.isSearchResultPath = [this](const std::wstring& path) { return m_binding.IsSearchResultPath(path); };
  s.isGroupPath = [this](const std::wstring& path) { return m_binding.IsGroupPath(path) != 0; };
  s.canUploadTo = [this](const std::vector<std::wstring>& sources, const std::wstring& target, std::wstring& message) {
    return m_binding.CanUploadTo(sources, target, message);
  };
  s.handleDroppedFiles = [this](HWND, COleDataObject* data, const std::wstring& folder, DROPEFFECT effect,
                                const std::vector<std::wstring>& pending) {
    // Outside files go up through the copy-in, whose end (WM_FILEOP_FINISHED) marks the upload.
    return m_pHost->HandleDroppedFiles(*this, data, folder, effect, pending, 0);
  };
  s.startCopyToFolder = [this](std::vector<FileCopyItem> items, const std::wstring& folder) {
    // The cut rows pasted there: their sources leave the cloud once the targets are complete.
    if (IsCutPending())
      for (const FileCopyItem& item : items)
        NotePastedTarget(item.path, TrimSlashes(folder) + L"/" + netdisk_paths::FileNameOf(item.path));
    m_pHost->StartCopyToFolder(*this, std::move(items), folder);
  };
  s.watchFolders = [this] { return m_pHost->MarkerWatchFolders(); };
  s.closeCopyProgress = CloseCopyProgress;
  s.sendStat = [this](const char* line) { m_binding.SendStat(win::Utf8ToWide(line)); };
  auto dnd = std::make_unique<CFileListDragDrop>(m_wndList, std::move(s));
  m_pListDnd = dnd.get();
  m_wndList.SetDragDrop(std::move(dnd));
}

bool CDlgNetDisk::IsDropFolder(const std::wstring& path) {
  if (path.empty() || !m_pHost->IsInSyncFolder(*this, path)) return false;
  // The list's item lock may be held by the caller on this thread; it is taken again.
  m_wndList.Lock();
  const int row = m_wndList.FindItem(path.c_str());
  const auto* record = row >= 0 ? static_cast<const FileListItem*>(m_wndList.GetItemData(row)) : nullptr;
  const bool file = record != nullptr && !record->isFolder;
  m_wndList.Unlock();
  return !file;
}

std::wstring CDlgNetDisk::DropFolderAt(POINT point, bool dragging) {
  // A tree item, or a segment of the path bar: that folder (or place: the recycle bin...).
  const std::wstring item = TreeFolderAt(point, dragging);
  if (!item.empty()) return item;
  const std::wstring segment = PathBarFolderAt(point);
  if (!segment.empty()) return segment;
  const HWND list = m_wndList.GetSafeHwnd();
  // Over the shown list its own target decides.
  if (list == nullptr || IsWindowVisible(list)) return {};
  RECT rc{};
  GetWindowRect(list, &rc);
  MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rc), 2);
  if (!PtInRect(&rc, point)) return {};
  // The guide page (or an empty state) stands in for the list: the root of the cloud space.
  const std::wstring shown = CurrentPath();
  if (m_binding.IsRecycleBinPath(shown) || (dragging && desk::IsCategoryRootPath(shown))) return {};
  return TrimSlashes(m_binding.GetDiskRoot());
}

DROPEFFECT CDlgNetDisk::HandleDropOnList(COleDataObject* data, DWORD keyState, const std::wstring& folder,
                                         int toRecycle) {
  return m_pListDnd != nullptr ? m_pListDnd->HandleDrop(data, keyState, folder, toRecycle) : DROPEFFECT_NONE;
}

int CDlgNetDisk::TakeDrop(COleDataObject* data, const std::wstring& folder, DROPEFFECT effect,
                          const std::vector<std::wstring>& pending, int toRecycle) {
  if (effect == DROPEFFECT_NONE || folder.empty()) return 0;
  DroppedItems items = ReadDropped(data);
  if (items.files.empty() && !pending.empty()) {
    // The list's own drag names no cloud items (only the marker): the rows it dragged are the items.
    items.own = true;
    for (const std::wstring& path : pending) items.files.push_back(TrimSlashes(path));
  }
  if (items.files.empty()) return 0;
  if (items.own) {
    if (toRecycle) return ConfirmRecycle(items.files).empty() ? 0 : 1;
    if (effect & DROPEFFECT_MOVE)
      m_binding.CopyFilesInEx(items.files, folder, nullptr, m_hWnd);
    else
      m_binding.CopyFilesInWithProgress(items.files, folder, nullptr, m_hWnd);
    return 1;
  }
  if (toRecycle) return 0;
  // Files and folders of other programs are copied in; their sources stay where they are.
  m_binding.CopyFilesIn(items.files, folder, nullptr, m_hWnd);
  return 1;
}

void CDlgNetDisk::BringMainWindowForward() {
  const HWND main = m_pHost->MainWindow(m_hWnd);
  if (main == nullptr || !IsWindowVisible(main)) return;
  BringWindowToTop(main);
  SetForegroundWindow(main);
}

LRESULT CDlgNetDisk::OnListDragHoverOpen(LPARAM pathNumber) {
  const std::wstring path = TakeListHoverFolder(pathNumber);
  if (path.empty() || !IsWindowEnabled(m_hWnd)) return 0;
  ShowFolder(path);
  BringMainWindowForward();
  m_binding.SendStat(
      L"pellor/userclick.html?types=nimbal&action=file_operations&from=9&fangshi=3&ver={ver}&mid={mid}&zt={zt}&pid={pid}");
  return 0;
}

DROPEFFECT CDlgNetDisk::OnDragEnter(CWnd*, COleDataObject* data, DWORD, CPoint point) {
  if (m_pDropHelper != nullptr) {
    POINT p = ScreenPoint(m_hWnd, point);
    m_pDropHelper->DragEnter(m_hWnd, data->GetIDataObject(FALSE), &p, DROPEFFECT_NONE);
    m_pDropHelper->Show(FALSE);
  }
  return DROPEFFECT_NONE;
}

DROPEFFECT CDlgNetDisk::OnDragOver(CWnd*, COleDataObject* data, DWORD keyState, CPoint point) {
  const std::wstring folder = DropFolderAt(POINT{point.x, point.y}, true);
  DROPEFFECT effect = DROPEFFECT_NONE;
  if (!desk::IsCategoryRootPath(folder))
    effect = HandleDropOnList(data, keyState, folder, m_binding.IsRecycleBinPath(folder) ? 1 : 0);
  if (m_pDropHelper != nullptr) {
    POINT p = ScreenPoint(m_hWnd, point);
    m_pDropHelper->DragOver(&p, effect);
  }
  return effect;
}

DROPEFFECT CDlgNetDisk::OnDropEx(CWnd*, COleDataObject* data, DROPEFFECT dropEffect, DROPEFFECT, CPoint point) {
  if (m_pDropHelper != nullptr) m_pDropHelper->DragLeave();
  const std::wstring folder = DropFolderAt(POINT{point.x, point.y}, false);
  // A root of the client's own ("?recycle" and the like) takes nothing.
  if (!folder.empty() && !(folder.size() > 1 && folder[0] == L'?')) {
    m_binding.SendStat(
        L"pellor/userclick.html?types=nimbal&action=file_operations&from=1&fangshi=1&ver={ver}&mid={mid}&zt={zt}&pid={pid}");
    m_pHost->RecordStatEvent(248);
    const int toRecycle = m_binding.IsRecycleBinPath(folder) ? 1 : 0;
    // The effect comes as the drag last showed it; what it would not take is not dropped.
    const DROPEFFECT allowed = HandleDropOnList(data, 0, folder, toRecycle);
    std::vector<std::wstring> pending;
    if (m_pListDnd != nullptr) m_pListDnd->GetPendingDragPaths(pending);
    m_pHost->HandleDroppedFiles(*this, data, folder, allowed == DROPEFFECT_NONE ? DROPEFFECT_NONE : dropEffect, pending,
                                toRecycle);
  }
  BringMainWindowForward();
  return dropEffect;
}

void CDlgNetDisk::OnDragLeave(CWnd*) {
  if (m_pDropHelper != nullptr) m_pDropHelper->DragLeave();
  if (CUITree* tree = FolderTree()) tree->SetHotItem(nullptr);
  HandleDropOnList(nullptr, 0, std::wstring(), 0);
}
