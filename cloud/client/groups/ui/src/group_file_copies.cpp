// The group file page's copies with the user's own space ("收藏到云盘", "从云盘导入"), their
// move-and-copy dialog, and the list's drops of local files.
#include <cstdlib>
#include <memory>
#include <utility>

#include "groups/group_manager.h"
#include "groups_ui/group_dialog_host.h"
#include "groups_ui/group_file_list.h"
#include "lists/file_list_dnd.h"
#include "net_group_internal.h"
#include "netdisk/file_operate_prompts.h"
#include "safebox/dump_file_operate.h"
#include "safebox/safebox_manager.h"
#include "safebox/safebox_view_common.h"
#include "shell/clipboard.h"
#include "shell/file_info_manager.h"
#include "shell/thumbnail_manager.h"
#include "win/ole.h"

namespace skydesk {

namespace {

constexpr const wchar_t* kProduct = L"Vexa云盘";

// A mirror path as a personal-space path: '/' separators, no trailing '/', the root "/".
std::wstring CloudFolderOf(IGroupEngineBinding& binding, const std::wstring& mirrorPath) {
  std::wstring path = binding.ToCloudPath(mirrorPath);
  for (auto& c : path)
    if (c == L'\\') c = L'/';
  while (!path.empty() && path.back() == L'/') path.pop_back();
  return path.empty() ? std::wstring(L"/") : path;
}

std::wstring WithoutTrailingSlashes(std::wstring path) {
  while (path.size() > 1 && (path.back() == L'/' || path.back() == L'\\')) path.pop_back();
  return path;
}

// The local files and folders of another program a drop carries (none for the client's own
// items, which are not files on this disk).
std::vector<std::wstring> DroppedLocalFiles(COleDataObject* data) {
  std::vector<std::wstring> files;
  IDataObject* object = data != nullptr ? data->GetIDataObject(FALSE) : nullptr;
  std::wstring ownFolder;
  if (object == nullptr || IsOwnDataObject(object, ownFolder)) return files;
  HGLOBAL block = data->GetGlobalData(CF_HDROP);
  if (block == nullptr) return files;
  if (auto paths = win::DropFilePaths(block)) {
    for (std::wstring& path : *paths)
      if (!path.empty() && !IsOwnClipboardMarkerFile(path)) files.push_back(std::move(path));
  }
  GlobalFree(block);
  return files;
}

}  // namespace

void FreeFilePagePayload(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_GROUPLIST_COLLECT:
      GroupViewText<WM_GROUPLIST_COLLECT>::Take(lParam);
      break;
    case WM_LIST_DRAG_HOVER_OPEN:
      TakeListHoverFolder(lParam);
      break;
    case WM_GROUPLIST_IMPORT:
      PostedRecords<GroupImportPaths>::Take(static_cast<std::uintptr_t>(lParam));
      break;
    case WM_GROUP_THUMB_NOTICE:
      PostedRecords<GroupThumbNotice>::Take(static_cast<std::uintptr_t>(lParam));
      break;
    case WM_GROUP_THUMBS_READY:
      TakeGroupThumbsReady(lParam);
      break;
    case WM_THUMBNAIL_READY:
      TakeThumbnailReady(wParam);
      break;
    default:
      break;
  }
}

// ---- the dialog holder ----

void ModalDialogHolder::Reset(CDumpFileOperate* dialog) {
  if (dialog == m_dialog.get()) return;
  // Its window goes first, while the object still answers: it leaves the managers' lists then.
  if (m_dialog && m_dialog->GetHWND() != nullptr && IsWindow(m_dialog->GetHWND())) DestroyWindow(m_dialog->GetHWND());
  m_dialog.reset(dialog);
}

bool ModalDialogHolder::IsOpen() const {
  return m_dialog && m_dialog->GetHWND() != nullptr && IsWindow(m_dialog->GetHWND());
}

// ---- copies ----

IFileOperatePrompt* CGroupFileListView::Prompt() const {
  static CommonFileOperatePromptRunner common;
  return m_prompt != nullptr ? m_prompt : &common;
}

bool CGroupFileListView::RefuseWhileCopying() {
  if (!m_transferDialog.IsOpen()) return false;
  Message(L"上一次操作未完成，请您耐心等待", kProduct, MB_ICONWARNING);
  ShowTransferDialog();
  return true;
}

void CGroupFileListView::ShowTransferDialog() {
  CDumpFileOperate* dialog = m_transferDialog.Get();
  if (dialog == nullptr) return;
  if (dialog->GetHWND() == nullptr &&
      dialog->Create(Owner(), L"", WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW, 0, 0, 100, 100) == nullptr)
    return;
  const HWND window = dialog->GetHWND();
  ShowWindow(window, SW_SHOW);
  // Centred on the view, in front.
  RECT view{}, own{};
  if (Owner() != nullptr && GetWindowRect(Owner(), &view) && GetWindowRect(window, &own)) {
    const int width = own.right - own.left, height = own.bottom - own.top;
    SetWindowPos(window, nullptr, view.left + (view.right - view.left - width) / 2,
                 view.top + (view.bottom - view.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  BringWindowToTop(window);
}

void CGroupFileListView::CollectToCloud() {
  IGroupEngineBinding* binding = m_groups->GetBinding();
  if (Owner() == nullptr || binding == nullptr || RefuseWhileCopying()) return;
  // The rows are named now: a listing that comes while the picker stands moves and selects
  // rows, and what is copied is what the user chose.
  m_collectKeys = GetSelectedKeys();
  const std::vector<std::wstring> chosen = Host().PickCloudItems(Owner(), L"收藏到云盘", binding->GetDiskRoot(), false);
  if (chosen.empty() || chosen.front().empty()) {
    m_collectKeys.clear();
    return;
  }
  PostTextInLParam<CDlgNetGroup, WM_GROUPLIST_COLLECT>(Owner(), 0, chosen.front());
}

LRESULT CGroupFileListView::OnCollectTarget(const std::wstring& mirrorFolder) {
  IGroupEngineBinding* binding = m_groups->GetBinding();
  if (binding == nullptr || mirrorFolder.empty()) return -1;
  // A second copy asked for before the first one's dialog came up waits as well.
  if (RefuseWhileCopying()) return 0;
  const std::wstring target = CloudFolderOf(*binding, mirrorFolder);
  std::wstring gid;
  std::vector<std::wstring> paths;
  const std::vector<std::wstring> keys = std::exchange(m_collectKeys, {});
  for (const auto& key : keys) {
    std::wstring rowGid, remote;
    if (!CCloudCmdGroup::SplitGroupLocalPath(key, rowGid, remote)) continue;
    gid = rowGid;
    paths.push_back(remote);
  }
  if (paths.empty() || !m_groups->DumpToPan(gid, target, paths)) return 0;
  auto* dialog = new CDumpFileOperate(Owner(), CCloudSafeBoxMgr::Instance(), &Host(), m_groups);
  dialog->SetTargetFolder(mirrorFolder);
  dialog->SetOperateType(CDumpFileOperate::kToPan);
  dialog->SetNotifyWindow(Owner());
  m_transferDialog.Reset(dialog);
  ShowTransferDialog();
  return 0;
}

void CGroupFileListView::ImportFromCloud() {
  IGroupEngineBinding* binding = m_groups->GetBinding();
  if (Owner() == nullptr || binding == nullptr || RefuseWhileCopying()) return;
  auto chosen = std::make_unique<GroupImportPaths>(
      GroupImportPaths{Host().PickCloudItems(Owner(), L"从云盘导入", binding->GetDiskRoot(), true)});
  if (chosen->paths.empty()) return;
  // Built whole: a group name of any length is shown as it is.
  const std::wstring question = L"确认导入这" + std::to_wstring(chosen->paths.size()) + L"项到群 " +
                                m_groups->GetGroupName(GetGroupId()) + L" 吗？";
  if (Message(question, L"导入", MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
  const std::uintptr_t number = PostedRecords<GroupImportPaths>::Hand(std::move(chosen));
  if (!PostMessageW(Owner(), WM_GROUPLIST_IMPORT, 0, static_cast<LPARAM>(number)))
    PostedRecords<GroupImportPaths>::Take(number);
}

std::vector<std::wstring> CGroupFileListView::MirrorItems(const std::vector<std::wstring>& paths) const {
  std::vector<std::wstring> inside;
  IGroupEngineBinding* binding = m_groups != nullptr ? m_groups->GetBinding() : nullptr;
  std::wstring root = binding != nullptr ? binding->GetDiskRoot() : std::wstring();
  root = WithoutTrailingSlashes(root);
  if (root.empty()) return inside;
  for (const std::wstring& path : paths)
    if (path.size() > root.size() + 1 && CCloudCmdGroup::IsPathPrefix(root + L"/", path) && !IsOwnClipboardMarkerFile(path))
      inside.push_back(path);
  return inside;
}

void CGroupFileListView::OnImportPaths(const std::vector<std::wstring>& mirrorPaths, const std::wstring& remoteFolder) {
  if (mirrorPaths.empty() || GetGroupId().empty() || RefuseWhileCopying()) return;
  auto* dialog = new CDumpFileOperate(Owner(), CCloudSafeBoxMgr::Instance(), &Host(), m_groups);
  dialog->SetGroupId(GetGroupId());
  dialog->SetItems(mirrorPaths);
  dialog->SetOperateType(CDumpFileOperate::kToGroup);
  dialog->SetNotifyWindow(Owner());
  dialog->SetPrompt(Prompt());
  m_transferDialog.Reset(dialog);
  // Shown only when the copy started; one the manager refused leaves no window.
  if (m_groups->DumpFromPan(GetGroupId(), remoteFolder.empty() ? m_remoteFolder : remoteFolder, mirrorPaths, dialog))
    ShowTransferDialog();
}

void CGroupFileListView::OnDumpDialogClosed() {
  m_transferDialog.Reset(nullptr);
  RequestRefresh(false);
}

// ---- drops ----

bool CGroupFileListView::IsFolderShown(const std::wstring& key) const {
  return !key.empty() && EqualsIgnoringCase(WithoutTrailingSlashes(key), WithoutTrailingSlashes(CurrentFolderKey()));
}

bool CGroupFileListView::IsDropFolder(const std::wstring& key) const {
  if (key.empty() || GetGroupId().empty()) return false;
  if (IsFolderShown(key)) return true;
  CloudFileInfo record;
  return RecordOf(key, record) && record.folder;
}

void CGroupFileListView::SetupDragDrop() {
  FileListDropServices services;
  // Rows dragged out (or copied) into a local folder are downloaded there by the manager.
  services.isSyncRunning = [this] { return m_dialogHost == nullptr || m_dialogHost->IsSyncRunning(); };
  services.startCopyToFolder = [this](std::vector<FileCopyItem> items, const std::wstring& folder) {
    DownloadDraggedItems(items, folder);
  };
  services.isInSyncFolder = [this](const std::wstring& path) { return IsDropFolder(path); };
  // The client's own items are not taken here, but for the files of the user's own space,
  // which are copied into the group folder.
  services.isGroupPath = [](const std::wstring&) { return true; };
  services.takesOwnItems = [this](const std::vector<std::wstring>& sources, const std::wstring& target) {
    return IsDropFolder(target) && !sources.empty() && MirrorItems(sources).size() == sources.size();
  };
  services.handleDroppedFiles = [this](HWND, COleDataObject* data, const std::wstring& folder, DROPEFFECT effect,
                                       const std::vector<std::wstring>&) { return TakeDrop(data, folder, effect); };
  m_list.SetDragDrop(std::make_unique<CFileListDragDrop>(m_list, std::move(services)));
}

void CGroupFileListView::DownloadDraggedItems(const std::vector<FileCopyItem>& items, const std::wstring& folder) {
  if (folder.empty()) return;
  std::vector<FileCopyItem> chosen;
  for (const FileCopyItem& item : items)
    if (item.topLevel != 0) {
      chosen.push_back(item);
      chosen.back().inGroup = 1;
    }
  if (!chosen.empty() && m_dialogHost != nullptr && m_dialogHost->CopyItemsToLocal(chosen, CurrentFolderKey(), folder))
    return;
  std::vector<CloudFileInfo> records;
  for (const FileCopyItem& item : items) {
    CloudFileInfo record;
    if (item.topLevel != 0 && RecordOf(item.path, record)) records.push_back(record);
  }
  if (!records.empty() && !folder.empty() && m_groups != nullptr) m_groups->DownloadFiles(GetGroupId(), records, folder);
}

LRESULT CGroupFileListView::OnBeginDrag(int row) {
  m_list.Lock();
  const std::wstring key = row >= 0 && row < m_list.GetItemCount(1) ? m_list.GetItemName(row).GetString() : L"";
  const auto* record = key.empty() ? nullptr : static_cast<const FileListItem*>(m_list.GetItemData(row));
  if (record != nullptr) {
    // The row's 96-pixel thumbnail when the manager has one, else its type's icon.
    Gdiplus::Image* picture = GetGroupThumbnailManager()->GetThumbnail(key, 96);
    m_list.SetDragImage(picture != nullptr ? picture : GetFileInfoManager()->GetIconImage(record->iconIndex, 96));
  }
  m_list.Unlock();
  return record == nullptr ? -1 : 0;
}

int CGroupFileListView::TakeDrop(COleDataObject* data, const std::wstring& folder, DROPEFFECT effect) {
  if (effect == DROPEFFECT_NONE || m_groups == nullptr || !IsDropFolder(folder)) return 0;
  const std::vector<std::wstring> files = DroppedLocalFiles(data);
  if (files.empty()) {
    // Files of the user's own space dragged from the net-disk view: copied into the folder.
    IDataObject* object = data != nullptr ? data->GetIDataObject(FALSE) : nullptr;
    std::wstring ownFolder, gid, remote;
    std::vector<std::wstring> own;
    if (object == nullptr || !IsOwnDataObject(object, ownFolder)) return 0;
    GetClipboardFilesFromDataObject(object, own);
    own = MirrorItems(own);
    if (own.empty() || !CCloudCmdGroup::SplitGroupLocalPath(folder, gid, remote) || gid != GetGroupId()) return 0;
    OnImportPaths(own, remote.empty() ? std::wstring(L"/") : remote);
    return 1;
  }
  UploadFiles(files, IsFolderShown(folder) ? std::wstring() : folder);
  return 1;
}

}  // namespace skydesk
