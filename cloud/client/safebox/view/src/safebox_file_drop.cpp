// The safe-box file page's drag and drop, over the file list's own (CFileListDragDrop):
// rows dragged out are downloaded where the drag lands (through the copy window); files of
// other programs dropped on the list are uploaded into the folder under the cursor (or the
// folder shown); rows dropped on a folder row move there; items of the user's cloud space
// move into the safe box after the question. Resting a drag on a folder row opens it.
#include <cstdlib>

#include "lists/file_list_dnd.h"
#include "lists/list_messages.h"
#include "safebox/dlg_safebox.h"
#include "safebox_file_page_internal.h"
#include "shell/file_info_manager.h"
#include "shell/thumbnail_manager.h"

namespace skydesk {

void CSafeBoxChildOfFileDlg::SetupListDragDrop() {
  FileListDropServices s;
  // Rows may be dragged whenever the page shows them (the safe box is open).
  s.isSyncRunning = [] { return true; };
  s.isInSyncFolder = [this](const std::wstring& path) { return IsDropFolder(path); };
  // The safe box keeps no copies: its rows only move, with Ctrl too.
  s.movesOnly = [this](const std::wstring& source) {
    std::wstring remote;
    return m_owner.Manager().LocalToRemotePath(source, remote) || EqualsIgnoringCase(source, m_list.GetRootPath().GetString());
  };
  s.handleDroppedFiles = [this](HWND, COleDataObject* data, const std::wstring& folder, DROPEFFECT effect,
                                const std::vector<std::wstring>& pending) {
    return TakeDrop(data, folder, effect, pending);
  };
  // Rows dragged out (or copied) into a local folder come down there as a download does.
  s.startCopyToFolder = [this](std::vector<FileCopyItem> items, const std::wstring& folder) {
    DownloadInto(std::move(items), folder);
  };
  auto dnd = std::make_unique<CFileListDragDrop>(m_list, std::move(s));
  m_pListDnd = dnd.get();
  m_list.SetDragDrop(std::move(dnd));
}

bool CSafeBoxChildOfFileDlg::IsDropFolder(const std::wstring& path) {
  std::wstring remote;
  if (path.empty() || !m_owner.Manager().LocalToRemotePath(path, remote)) return false;
  CloudFileInfo info;
  // The folder shown, or a folder row of it.
  if (EqualsIgnoringCase(remote, m_strCurFolder)) return true;
  return m_owner.Manager().GetCachedFileInfo(remote, info) && info.folder;
}

int CSafeBoxChildOfFileDlg::TakeDrop(COleDataObject* data, const std::wstring& folder, DROPEFFECT effect,
                                     const std::vector<std::wstring>& pending) {
  CCloudSafeBoxMgr& manager = m_owner.Manager();
  std::wstring target;
  if (effect == DROPEFFECT_NONE || !BoxOpenToThePage() || !manager.LocalToRemotePath(folder, target)) return 0;
  DroppedFileList items = ReadDroppedFiles(data);
  const bool fromList = items.files.empty() && !pending.empty();
  if (fromList) {
    // The list's own drag: the rows it dragged, from the folder shown, are the items.
    items.own = true;
    items.files = pending;
  }
  if (items.files.empty()) return 0;
  if (!items.own) {
    UploadFiles(items.files, target);
    return 1;
  }
  std::wstring remoteSource;
  if (fromList || manager.LocalToRemotePath(items.source, remoteSource)) {
    // Safe-box rows only move: the safe box keeps no copies.
    if ((effect & DROPEFFECT_MOVE) == 0) return 0;
    std::vector<std::wstring> paths;
    for (const std::wstring& key : items.files) {
      std::wstring remote;
      if (manager.LocalToRemotePath(key, remote)) paths.push_back(remote);
    }
    return !paths.empty() && manager.Move(paths, target) ? 1 : 0;
  }
  if (m_owner.Host().IsGroupPath(items.source)) return 0;
  // Items of the user's cloud space are moved in, as a paste of them is.
  return AskMoveIn(items.files, target) ? 1 : 0;
}

LRESULT CSafeBoxChildOfFileDlg::OnBeginDrag(int row) {
  if (!BoxOpenToThePage()) return 1;  // nothing leaves a locked box (its download is refused)
  m_list.Lock();
  const std::wstring key = m_list.GetItemName(row).GetString();
  const auto* record = static_cast<const FileListItem*>(m_list.GetItemData(row));
  // The row's 96-pixel thumbnail when one is held, else its 96-pixel type icon (the list
  // keeps a copy of either).
  if (!key.empty() && record != nullptr) {
    Gdiplus::Image* thumbnail = IsPictureKey(key) ? GetSafeBoxThumbnailManager()->FindCached(key, 96) : nullptr;
    m_list.SetDragImage(thumbnail != nullptr ? thumbnail : GetFileInfoManager()->GetIconImage(record->iconIndex, 96));
  }
  m_list.Unlock();
  return key.empty() || record == nullptr ? -1 : 0;
}

void CSafeBoxChildOfFileDlg::OnHoverFolder(const std::wstring& path) {
  std::wstring remote;
  if (!path.empty() && m_owner.Manager().LocalToRemotePath(path, remote) && !EqualsIgnoringCase(remote, m_strCurFolder))
    NavigateTo(remote, false, false, false);
}

}  // namespace skydesk
