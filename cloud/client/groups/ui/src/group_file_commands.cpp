// The group file page's commands: delete, rename, new folder, upload, download, open a
// folder, remove a member, refresh, the context menu, and the manager's results of them.
#include <algorithm>
#include <cwctype>
#include <memory>

#include "dialogs/create_dir.h"
#include "foundation/ui_config.h"
#include "groups/group_manager.h"
#include "groups_ui/group_dialog_host.h"
#include "groups_ui/group_file_list.h"
#include "groups_ui/group_upload_progress.h"
#include "lists/list_messages.h"
#include "net_group_internal.h"
#include "safebox/safebox_manager.h"
#include "shell/clipboard.h"
#include "shell/shell_menus.h"
#include "shell/thumbnail_manager.h"
#include "safebox/safebox_view_common.h"
#include "win/folders.h"
#include "win/menu.h"

namespace skydesk {

namespace {


constexpr const wchar_t* kProduct = L"Vexa云盘";

// The group manager as the new-folder dialog uses it.
class GroupDirServices : public ICreateDirServices {
 public:
  explicit GroupDirServices(CCloudCmdGroup& groups) : groups_(groups) {}
  int GetGroupRole(const std::wstring& gid) override { return groups_.GetUserRole(gid); }
  bool GroupEntryExists(const std::wstring& gid, const std::wstring& path) override {
    CloudFileInfo record;
    return groups_.GetGroupCacheFileInfo(gid, path, record) != 0;
  }
  int CreateGroupDir(const std::wstring& gid, const std::wstring& path) override { return groups_.CreateDir(gid, path); }
  std::wstring MakeUniqueName(const std::wstring& localPath) override { return localPath; }
  bool SafeBoxRemotePath(const std::wstring&, std::wstring&) override { return false; }
  bool SafeBoxEntryExists(const std::wstring&) override { return false; }
  int CreateSafeBoxDir(const std::wstring&) override { return 0; }

 private:
  CCloudCmdGroup& groups_;
};

std::wstring TrimmedName(const std::wstring& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::iswspace(text[begin])) ++begin;
  while (end > begin && std::iswspace(text[end - 1])) --end;
  std::wstring name = text.substr(begin, end - begin);
  // Trailing dots go, and the spaces before them: a name of spaces and dots is no name.
  while (!name.empty() && (name.back() == L'.' || std::iswspace(name.back()))) name.pop_back();
  return name;
}

// The extension of a name: from its last '.' on ("" without one).
std::wstring ExtensionOf(const std::wstring& name) {
  const size_t dot = name.rfind(L'.');
  return dot == std::wstring::npos ? std::wstring() : name.substr(dot);
}

std::wstring LastPart(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"/\\");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring WithReason(const std::wstring& text, const CCloudCmdGroup& groups, int code) {
  return text + L"，" + groups.GetErrorText(code) + L"。";
}

bool ManagesGroup(int role) { return role == kRoleCreator || role == kRoleManager; }

}  // namespace

HWND CGroupFileListView::Owner() const {
  const HWND list = m_list.GetSafeHwnd();
  return list != nullptr ? GetParent(list) : nullptr;
}

ISafeBoxViewHost& CGroupFileListView::Host() const {
  return m_viewHost != nullptr ? *m_viewHost : DefaultSafeBoxViewHost();
}

int CGroupFileListView::Message(const std::wstring& text, const std::wstring& caption, UINT style) {
  return Host().ShowMessage(Owner(), text, caption, style);
}

void CGroupFileListView::FocusList() {
  if (m_list.GetSafeHwnd() != nullptr) SetFocus(m_list.GetSafeHwnd());
}

bool CGroupFileListView::RecordOf(const std::wstring& key, CloudFileInfo& record) const {
  std::wstring gid, remote;
  if (m_groups == nullptr || !CCloudCmdGroup::SplitGroupLocalPath(key, gid, remote) || gid != GetGroupId()) return false;
  return m_groups->GetGroupCacheFileInfo(gid, remote, record) != 0;
}

std::vector<std::wstring> CGroupFileListView::GetSelectedKeys() {
  std::vector<std::wstring> keys;
  if (m_list.GetSafeHwnd() == nullptr) return keys;
  for (int row : m_list.GetSelectedItems(true)) keys.push_back(m_list.GetItemName(row).GetString());
  return keys;
}

std::vector<CloudFileInfo> CGroupFileListView::SelectedRecords() {
  std::vector<CloudFileInfo> records;
  for (const auto& key : GetSelectedKeys()) {
    CloudFileInfo record;
    if (RecordOf(key, record)) records.push_back(record);
  }
  return records;
}

std::wstring CGroupFileListView::CurrentFolderKey() const { return RowKey(m_remoteFolder); }

void CGroupFileListView::ChoosePageByRows() {
  if (m_list.GetSafeHwnd() != nullptr) SetPage(m_list.GetItemCount(1) > 0 ? kPageList : kPageEmpty);
}

bool CGroupFileListView::CanRunCommand(int command) {
  if (m_groups == nullptr || GetGroupId().empty() || m_list.GetSafeHwnd() == nullptr || IsLoading()) return false;
  // Rows are acted on only while the list shows them (a failed refresh keeps them hidden).
  const std::vector<std::wstring> keys = m_page == kPageList ? GetSelectedKeys() : std::vector<std::wstring>();
  switch (command) {
    case GROUPCMD_DELETE:
    case GROUPCMD_DOWNLOAD:
    case GROUPCMD_DESKTOP:
    case GROUPCMD_COPY:
      return !keys.empty();
    case GROUPCMD_RENAME: {
      std::wstring gid, remote;
      return keys.size() == 1 && CCloudCmdGroup::SplitGroupLocalPath(keys[0], gid, remote) &&
             m_groups->CanModifyFile(gid, remote) != 0;
    }
    case GROUPCMD_KICK:
    case GROUPCMD_KICK_WITH_FILES:
      return !keys.empty() && ManagesGroup(m_groups->GetUserRole(GetGroupId()));
    case GROUPCMD_OPEN:
    case GROUPCMD_OPEN_ROW: {
      CloudFileInfo record;
      return keys.size() == 1 && RecordOf(keys[0], record);
    }
    case GROUPCMD_VIEW_PICTURES: {
      CloudFileInfo record;
      return keys.size() == 1 && m_dialogHost != nullptr && IsViewerPictureName(keys[0]) && RecordOf(keys[0], record) &&
             !record.folder;
    }
    case GROUPCMD_PROPERTIES:
      return !keys.empty() && m_dialogHost != nullptr && m_dialogHost->HasPropertiesWindow();
    case GROUPCMD_UPLOAD:
      return m_dialogHost != nullptr;
    case GROUPCMD_PASTE: {
      std::vector<std::wstring> files;
      return m_dialogHost != nullptr && ClipboardFiles(files);
    }
    // The copies with the personal space read its mirror through the engine binding.
    case GROUPCMD_COLLECT:
      return !keys.empty() && m_groups->GetBinding() != nullptr;
    case GROUPCMD_IMPORT:
      return m_groups->GetBinding() != nullptr;
    case GROUPCMD_NEW_FOLDER:
    case GROUPCMD_REFRESH:
      return true;
    default:
      if (command >= GROUPCMD_OPEN_WITH_FIRST && command <= GROUPCMD_OPEN_WITH_CHOOSER) {
        CloudFileInfo record;
        return keys.size() == 1 && RecordOf(keys[0], record) && !record.folder;
      }
      return IsSortCommand(command) || IsViewCommand(command);
  }
}

void CGroupFileListView::RunCommand(int command) {
  if (!CanRunCommand(command)) return;
  switch (command) {
    case GROUPCMD_DELETE: DeleteSelection(); break;
    case GROUPCMD_RENAME: BeginRename(); break;
    case GROUPCMD_REFRESH: RequestRefresh(true); break;
    case GROUPCMD_UPLOAD: UploadFiles(Host().PickUploadFiles(Owner())); break;
    case GROUPCMD_NEW_FOLDER: CreateFolder(); break;
    case GROUPCMD_PASTE: PasteFromClipboard(); break;
    case GROUPCMD_COPY: CopyToClipboard(); break;
    case GROUPCMD_DOWNLOAD: DownloadToChosenFolder(); break;
    case GROUPCMD_DESKTOP: DownloadSelection(win::SpecialFolder(CSIDL_DESKTOPDIRECTORY)); break;
    case GROUPCMD_COLLECT: CollectToCloud(); break;
    case GROUPCMD_IMPORT: ImportFromCloud(); break;
    case GROUPCMD_KICK: KickMember(false); break;
    case GROUPCMD_KICK_WITH_FILES: KickMember(true); break;
    case GROUPCMD_VIEW_PICTURES: {
      // Without the client's viewer the picture opens as any other file.
      const std::wstring key = GetSelectedKeys().front();
      if (!ShowPictures(key)) OpenWithProgram(key, L"");
      break;
    }
    case GROUPCMD_PROPERTIES: ShowSelectionProperties(); break;
    case GROUPCMD_OPEN:
    case GROUPCMD_OPEN_ROW: {
      const std::vector<std::wstring> keys = GetSelectedKeys();
      if (keys.size() == 1) OpenItem(keys[0]);
      break;
    }
    default:
      if (command >= GROUPCMD_OPEN_WITH_FIRST && command <= GROUPCMD_OPEN_WITH_CHOOSER) {
        // A number past the list's programs opens with the default action.
        const size_t index = static_cast<size_t>(command - GROUPCMD_OPEN_WITH_FIRST);
        const std::wstring program = command == GROUPCMD_OPEN_WITH_CHOOSER ? std::wstring(L"OpenAs_RunDLL")
                                     : index < m_openWith.size()          ? m_openWith[index]
                                                                          : std::wstring();
        OpenWithProgram(GetSelectedKeys().front(), program);
      } else if (IsSortCommand(command)) RunSortCommand(command);
      else if (IsViewCommand(command)) RunViewCommand(command);
      break;
  }
}

void CGroupFileListView::RequestRefresh(bool showLoading) {
  if (showLoading) {
    ClearRows();
    SetPage(kPageLoading);
  }
  // The groups view lists the folder of its address again, forced.
  if (HWND owner = Owner()) PostMessageW(owner, WM_GROUP_NAVIGATE, 0, 1);
}


// ---- paste ----

bool CGroupFileListView::ClipboardFiles(std::vector<std::wstring>& files) {
  files.clear();
  // The client's own items are cloud files, not local ones: no upload takes them.
  std::wstring source;
  if (HasOwnClipboardData(source) != 0) return false;
  PasteFilesFromClipboard(files, Owner(), false);
  return !files.empty();
}

void CGroupFileListView::PasteFromClipboard() {
  std::vector<std::wstring> files;
  if (!ClipboardFiles(files)) return;
  const bool cut = IsClipboardCut(Owner());
  UploadFiles(files);
  if (cut) EmptyClipboardFor(Owner());
}

// ---- delete ----

void CGroupFileListView::DeleteSelection() {
  // The rows are named now: a listing that comes while the question stands moves and replaces
  // rows, and what is deleted is what the question named.
  std::vector<std::wstring> keys;
  std::wstring firstName;
  {
    CListItemsLock hold(m_list);
    for (int row : m_list.GetSelectedItems(true)) {
      if (keys.empty()) firstName = m_list.GetCellText(row, kName).GetString();
      keys.push_back(m_list.GetItemName(row).GetString());
    }
  }
  if (keys.empty()) return;
  const std::wstring text = keys.size() >= 2 ? L"确认要删除这 " + std::to_wstring(keys.size()) + L" 项吗？"
                                             : L"确认要删除“" + firstName + L"”吗？";
  if (Message(text, kProduct, MB_YESNO | MB_ICONQUESTION) != IDYES) {
    FocusList();
    return;
  }
  std::vector<std::wstring> paths;
  std::wstring gid;
  for (const std::wstring& key : keys) {
    std::wstring rowGid, remote;
    if (!CCloudCmdGroup::SplitGroupLocalPath(key, rowGid, remote)) continue;
    gid = rowGid;
    paths.push_back(remote);
  }
  if (paths.empty() || !m_groups->RecycleFiles(gid, paths)) {
    Message(L"您没有权限删除！", L"", MB_ICONINFORMATION);
    FocusList();
  }
}

void CGroupFileListView::OnRecycled(bool parsed, const GroupRecycleRequest& request) {
  if (!parsed || request.result != 0) {
    Message(L"删除失败，原因：" + m_groups->GetErrorText(request.result) + L"。", kProduct, MB_ICONWARNING);
    FocusList();
  } else {
    if (request.gid == GetGroupId()) {
      m_list.SetDrawEnabled(false, false, false, false);
      for (const auto& path : request.sentPaths) {
        const int row = m_list.FindItem(RowKey(path).c_str());
        if (row >= 0) RemoveRow(row);
      }
      m_list.SetDrawEnabled(true, true, true, false);
    }
    // The group's cache forgets them whichever group is shown now: its folder comes from the
    // cache when the user goes back there.
    m_groups->RemoveFromGroupCache(request.gid, request.sentPaths);
  }
  ChoosePageByRows();
}

// ---- rename ----

void CGroupFileListView::BeginRename() {
  const std::vector<int> rows = m_list.GetSelectedItems(true);
  if (rows.size() == 1) m_list.BeginLabelEdit(rows[0], kName, true);
}

LRESULT CGroupFileListView::OnEndRename(int row, const std::wstring& text) {
  std::wstring name = TrimmedName(text);
  if (name.empty()) return 1;
  auto refuse = [this](const wchar_t* message) {
    Message(message, L"", MB_ICONINFORMATION);
    FocusList();
    return 1;
  };
  if (EqualsIgnoringCase(name, ExtensionOf(name))) return refuse(L"重命名失败，必须输入文件名。");
  // A separator would move the item into another folder.
  if (name.find_first_of(CDlgCreateDir::kInvalidChars) != std::wstring::npos)
    return refuse(L"重命名失败，文件名不能包含下列字符：\\ / : * ? \" < > |");
  std::wstring gid, oldPath;
  if (row < 0 || row >= m_list.GetItemCount(1) ||
      !CCloudCmdGroup::SplitGroupLocalPath(m_list.GetItemName(row).GetString(), gid, oldPath))
    return 1;
  const std::wstring oldName = LastPart(oldPath);
  CloudFileInfo record;
  const bool known = m_groups->GetGroupCacheFileInfo(gid, oldPath, record) != 0;
  // A shortcut's ending is not shown: it goes on with the new name.
  if (known && !record.folder && EqualsIgnoringCase(ExtensionOf(oldName), L".lnk")) name += ExtensionOf(oldName);
  if (name == oldName) return 1;
  std::wstring parent = GetRemoteParentPath(oldPath);
  while (!parent.empty() && parent.back() == L'/') parent.pop_back();
  const std::wstring newPath = parent + L"/" + name;
  // The cache compares without letter case: the item itself under a name that differs only in
  // case is no clash, and that rename is sent.
  CloudFileInfo existing;
  if (m_groups->GetGroupCacheFileInfo(gid, newPath, existing) && !EqualsIgnoringCase(newPath, oldPath))
    return refuse(L"重命名失败，文件名已经存在。");
  if (!m_groups->CanModifyFile(gid, oldPath) || !m_groups->RenameFile(gid, oldPath, newPath))
    return refuse(L"重命名失败，您没有权限。");
  return 1;
}

void CGroupFileListView::OnRenamed(bool parsed, const GroupRenameRequest& request) {
  if (!parsed || request.result != 0) {
    Message(WithReason(L"重命名失败", *m_groups, request.result), L"", MB_ICONINFORMATION);
    FocusList();
    return;
  }
  if (request.gid != GetGroupId()) return;
  const std::wstring oldKey = RowKey(request.oldPath), newKey = RowKey(request.newPath);
  const int row = m_list.FindItem(oldKey.c_str());
  if (row >= 0 && !newKey.empty()) {
    m_list.SetItemText(row, kName, DisplayName(LastPart(request.newPath)).c_str(), nullptr, false);
    m_list.ChangeItemKey(oldKey.c_str(), newKey.c_str());
    m_list.SetItemName(row, newKey.c_str());
  }
  // The thumbnails made for the old name serve the new one.
  if (!oldKey.empty() && !newKey.empty()) GetGroupThumbnailManager()->RenamePath(oldKey, newKey);
  RequestRefresh(false);
}

// ---- new folder ----

void CGroupFileListView::CreateFolder() {
  GroupDirServices services(*m_groups);
  CDlgCreateDir dialog(TopLevel(Owner()), &services);
  dialog.SetMode(CDlgCreateDir::kGroup);
  dialog.SetGroupTarget(GetGroupId(), m_remoteFolder);
  Host().RunDialog(dialog, Owner());
}

void CGroupFileListView::OnDirCreated(bool parsed, const GroupRenameRequest& request) {
  if (parsed && request.result == 0) {
    m_list.SelectAllItems(false);
    // The new folder's row opens for its name once the listing brings it, where the user may
    // change it.
    if (request.gid == GetGroupId() && m_groups->CanModifyFile(request.gid, request.oldPath) != 0)
      m_list.RenameNextNewItem();
    RequestRefresh(false);
    return;
  }
  RequestRefresh(false);
  Message(WithReason(L"创建文件夹失败", *m_groups, request.result), L"", MB_ICONINFORMATION);
  FocusList();
}

// ---- transfers ----

void CGroupFileListView::UploadFiles(const std::vector<std::wstring>& files, const std::wstring& targetKey) {
  if (files.empty() || m_dialogHost == nullptr) return;
  CDlgGroupUploadProgress dialog(TopLevel(Owner()), *m_groups, CCloudSafeBoxMgr::Instance(), *m_dialogHost);
  dialog.SetFiles(files);
  dialog.SetTarget(targetKey.empty() ? CurrentFolderKey() : targetKey);
  dialog.SetPrompt(Prompt());
  Host().RunDialog(dialog, Owner());
}

void CGroupFileListView::DownloadToChosenFolder() {
  // The rows are named before the browser: a listing that comes while it stands moves and
  // selects rows, and what comes down is what the user chose.
  SelectionDownload download = TakeSelectionForDownload();
  // The picker opens at the folder chosen last, and remembers the new choice.
  CUIConfig* config = Config();
  const std::wstring last = config != nullptr ? std::wstring(config->GetLastSelectFolder().GetString()) : std::wstring();
  const std::wstring folder = Host().PickDownloadFolderAt(Owner(), L"请选择目标文件夹:", last);
  if (folder.empty()) return;
  if (config != nullptr) config->SetLastSelectFolder(folder.c_str());
  Download(download, folder);
}

void CGroupFileListView::DownloadSelection(const std::wstring& target) {
  if (target.empty()) return;
  Download(TakeSelectionForDownload(), target);
}

CGroupFileListView::SelectionDownload CGroupFileListView::TakeSelectionForDownload() {
  // The rows' data, read under the list's lock, go to the client's copy window.
  SelectionDownload download;
  download.sourceFolder = CurrentFolderKey();
  download.gid = GetGroupId();
  m_list.Lock();
  for (int row : m_list.GetSelectedItems(true)) {
    const auto* data = static_cast<const FileListItem*>(m_list.GetItemData(row));
    if (data == nullptr) continue;
    FileCopyItem item(*data);
    item.path = m_list.GetItemName(row).GetString();
    item.inGroup = 1;
    download.items.push_back(std::move(item));
  }
  m_list.Unlock();
  download.records = SelectedRecords();
  return download;
}

void CGroupFileListView::Download(const SelectionDownload& download, const std::wstring& target) {
  if (target.empty()) return;
  if (!download.items.empty() && m_dialogHost != nullptr &&
      m_dialogHost->CopyItemsToLocal(download.items, download.sourceFolder, target))
    return;
  if (!download.records.empty()) m_groups->DownloadFiles(download.gid, download.records, target);
}

void CGroupFileListView::OnTransferUpdate(const GroupTransferItem& item) {
  if (item.gid != GetGroupId()) return;
  const int row = m_list.FindItem(RowKey(item.file.path).c_str());
  if (row < 0) return;
  if (item.done) m_list.SetCellEditable(row, kName, m_groups->CanModifyFile(item.gid, item.file.path) != 0);
  else m_list.SetItemProgress(row, item.percent);
}

void CGroupFileListView::TellOpenFileBox(const GroupTransferItem& item) {
  if (m_openFileWindow == nullptr || !IsWindow(m_openFileWindow) || item.gid != GetGroupId()) return;
  OpenFileProgress progress;
  progress.cloudPath = item.file.path;
  progress.error = item.errorCode != 0;
  progress.errorCode = item.errorCode;
  progress.percent = item.percent;
  progress.finished = item.done != 0;
  SendMessageW(m_openFileWindow, WM_OPENFILE_PROGRESS, 0, HandedForSend<OpenFileProgress>(progress).Number());
}

// ---- members ----

void CGroupFileListView::KickMember(bool withFiles) {
  const std::vector<std::wstring> keys = GetSelectedKeys();
  if (keys.empty()) return;
  std::wstring gid, remote;
  CloudFileInfo record;
  if (!CCloudCmdGroup::SplitGroupLocalPath(keys.front(), gid, remote) || gid.empty() ||
      !m_groups->GetCacheFileInfoByLocalPath(keys.front(), record) || record.ownerId.empty())
    return;
  if (record.ownerId == m_groups->AccountId()) {
    Message(L"不能删除自己", kProduct, MB_OK);
    return;
  }
  const std::wstring name = record.ownerName;
  const std::wstring question =
      withFiles ? L"确认要删除成员 <c #F00000>" + name +
                      L"</c> 和 <c #F00000>该成员的全部文件</c> 吗？\n\n删除后，该成员在30天内将不可再加入此群，\n同时他在本群中的所有文件（夹）将被删除"
                : L"确认要删除成员 <c #F00000>" + name + L"</c> 吗？\n\n删除后，该成员在30天内将不可再加入此群";
  if (Message(question, kProduct, MB_OKCANCEL | MB_ICONQUESTION) == IDOK)
    m_groups->KickMember(gid, record.ownerId, name, withFiles);
  else
    FocusList();
}

void CGroupFileListView::OnMemberKicked(bool parsed, const GroupKickRequest& request) {
  if (parsed && request.result == 0) {
    std::wstring text = L"删除成员 <c #F00000>" + request.memberName + L"</c> 成功。";
    if (request.clean != 0) text += L"\n\n该成员的全部文件已提交系统删除，请稍候刷新查看。";
    Message(text, kProduct, MB_OK);
    if (request.clean != 0) RequestRefresh(true);
  } else {
    Message(L"删除成员失败，原因：" + m_groups->GetErrorText(request.result) + L"。", kProduct, MB_ICONWARNING);
    FocusList();
  }
  if (request.clean == 0 || !parsed || request.result != 0) ChoosePageByRows();
}

void CGroupFileListView::ShowSelectionProperties() {
  const std::vector<std::wstring> keys = GetSelectedKeys();
  if (keys.empty() || m_dialogHost == nullptr || !m_dialogHost->HasPropertiesWindow()) return;
  for (const auto& key : keys) {
    CloudFileInfo record;
    if (RecordOf(key, record) && record.folder) {
      Message(L"正在更新全部文件列表，暂时无法获取文件夹属性，\r\n请稍候再试。\r\n\r\n小贴士：文件夹的大小显示出来时，就可以查看属性了哦。",
              kProduct, MB_ICONWARNING);
      return;
    }
  }
  m_dialogHost->ShowProperties(Owner(), keys);
}

// ---- messages ----

void CGroupFileListView::OnFileResult(const GroupFileResult& result) {
  if (m_groups == nullptr) return;
  const bool parsed = result.wParam != 0;
  switch (result.message) {
    case WM_GROUP_RECYCLED:
      if (result.recycled != nullptr) OnRecycled(parsed, *result.recycled);
      break;
    case WM_GROUP_RENAME_DONE:
      if (result.renamed != nullptr) OnRenamed(parsed, *result.renamed);
      break;
    case WM_GROUP_DIR_CREATED:
      if (result.renamed != nullptr) OnDirCreated(parsed, *result.renamed);
      break;
    case WM_GROUP_MEMBER_KICKED:
      if (result.kicked != nullptr) OnMemberKicked(parsed, *result.kicked);
      break;
    case WM_GROUP_TRANSFER_UPDATE:
      if (result.transfer != nullptr) {
        OnTransferUpdate(*result.transfer);
        TellOpenFileBox(*result.transfer);
      }
      break;
    case WM_GROUP_BATCH_DONE:
    case WM_GROUP_DUMP_TO_GROUP_DONE:
      RequestRefresh(false);
      break;
    default:
      break;
  }
}

bool CGroupFileListView::OnListMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (m_groups == nullptr || m_list.GetSafeHwnd() == nullptr) return false;
  switch (msg) {
    case WM_LIST_ITEM_OPEN: {
      // The row clicked may have moved or gone since the list posted it: found by its key.
      std::wstring name;
      {
        CListItemsLock hold(m_list);
        const int row = m_list.TakeOpenedRow(wParam, lParam);
        if (row >= 0) name = m_list.GetItemName(row).GetString();
      }
      if (!name.empty()) OpenItem(name);
      result = 0;
      return true;
    }
    case WM_LIST_RENAME_DONE: {
      const auto info = TakeListRename(wParam);
      result = info != nullptr ? OnEndRename(info->row, info->newText.GetString()) : 1;
      return true;
    }
    // The menu opens once, on the release the list reports; its report of the press
    // (WM_LIST_RCLICK, posted before) opens nothing, or one pick would run twice.
    case WM_LIST_CONTEXT_MENU:
      ShowContextMenu();
      result = 0;
      return true;
    case WM_GROUPLIST_COLLECT: {
      const auto folder = GroupViewText<WM_GROUPLIST_COLLECT>::Take(lParam);
      result = folder != nullptr ? OnCollectTarget(folder->text) : -1;
      return true;
    }
    case WM_GROUPLIST_IMPORT: {
      if (const auto import = PostedRecords<GroupImportPaths>::Take(static_cast<std::uintptr_t>(lParam)))
        OnImportPaths(import->paths);
      result = 0;
      return true;
    }
    case WM_DUMP_DIALOG_CLOSED:
      OnDumpDialogClosed();
      result = 0;
      return true;
    case WM_GROUP_THUMB_NOTICE: {
      if (const auto notice = PostedRecords<GroupThumbNotice>::Take(static_cast<std::uintptr_t>(lParam)))
        OnThumbNotice(*notice);
      result = 0;
      return true;
    }
    case WM_THUMBNAIL_READY: {
      const std::unique_ptr<ThumbnailReadyRecord> record = TakeThumbnailReady(wParam);
      result = record ? OnThumbnailImage(*record) : 1;
      return true;
    }
    case WM_GROUP_THUMBS_READY:
      // Only the manager's own word asks again: a number it did not hand out asks nothing.
      if (TakeGroupThumbsReady(lParam) != nullptr) RequestVisibleThumbnails();
      result = 0;
      return true;
    case WM_LIST_INVIEWCHANGED:
      ReleaseThumbnailsOutOfView();
      RequestVisibleThumbnails();
      result = 0;
      return true;
    case WM_LIST_PREPARE_DRAG:
      result = OnBeginDrag(static_cast<int>(wParam));
      return true;
    case WM_LIST_SORT_CHANGED:
      // A click on a column's header: the folder keeps that order.
      if (lParam != 0) SaveFolderSort();
      result = 0;
      return true;
    case WM_LIST_DRAG_HOVER_OPEN: {
      // A drag resting on a folder opens it (lParam: the number of the list's copy of its key);
      // a file is not opened under a drag.
      const std::wstring key = TakeListHoverFolder(lParam);
      CloudFileInfo record;
      if (!key.empty() && RecordOf(key, record) && record.folder) OpenItem(key);
      result = 0;
      return true;
    }
    default:
      return false;
  }
}

void CGroupFileListView::AddOpenWithMenu(HMENU menu) {
  m_openWith.clear();
  const std::vector<std::wstring> keys = GetSelectedKeys();
  CloudFileInfo record;
  if (keys.size() != 1 || !RecordOf(keys[0], record) || record.folder) return;
  const size_t dot = record.name.find_last_of(L'.');
  if (dot == std::wstring::npos) return;
  COpenWithList list;
  std::vector<OpenWithApp> programs;
  if (!list.LoadForExtension(record.name.substr(dot)) || !list.GetHandlers(programs) || programs.empty()) return;
  if (!IsThumbPictureName(record.name)) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  HMENU sub = CreatePopupMenu();
  for (const OpenWithApp& program : programs) {
    const int id = GROUPCMD_OPEN_WITH_FIRST + static_cast<int>(m_openWith.size());
    if (id >= GROUPCMD_OPEN_WITH_LAST) break;
    m_openWith.push_back(program.commandLine);
    AppendMenuW(sub, MF_STRING, static_cast<UINT>(id), program.displayName.c_str());
  }
  AppendMenuW(sub, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(sub, MF_STRING, GROUPCMD_OPEN_WITH_CHOOSER, L"选择程序...(&C)");
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"打开方式(&H)");
}

void CGroupFileListView::ShowContextMenu() {
  if (m_groups == nullptr || m_groups->AccountId().empty() || GetGroupId().empty()) return;
  const size_t selected = GetSelectedKeys().size();
  HMENU menu = CreatePopupMenu();
  auto add = [&](HMENU into, int id, const wchar_t* text) {
    if (text == nullptr) AppendMenuW(into, MF_SEPARATOR, 0, nullptr);
    else AppendMenuW(into, MF_STRING | (CanRunCommand(id) ? 0 : MF_GRAYED), id, text);
  };
  // Greyed while the user has paused transfers.
  const bool transfersRun = m_dialogHost == nullptr || m_dialogHost->IsSyncRunning();
  auto addDownloadTo = [&] {
    HMENU sub = CreatePopupMenu();
    add(sub, GROUPCMD_DESKTOP, L"桌面(&D)");
    add(sub, 0, nullptr);
    add(sub, GROUPCMD_DOWNLOAD, L"指定文件夹(&S)...");
    AppendMenuW(menu, MF_POPUP | (transfersRun ? 0 : MF_GRAYED), reinterpret_cast<UINT_PTR>(sub), L"下载到(&W)");
  };
  const bool manages = ManagesGroup(m_groups->GetUserRole(GetGroupId()));
  if (selected == 0) {
    add(menu, GROUPCMD_UPLOAD, L"上传文件(&U)...");
    add(menu, GROUPCMD_NEW_FOLDER, L"新建文件夹(&F)...");
    add(menu, GROUPCMD_IMPORT, L"从云盘导入(&I)");
    add(menu, GROUPCMD_PASTE, L"粘贴(&P)");
    add(menu, 0, nullptr);
    // The view and the order, the folder's own checked.
    int iconSize = 16, sortKey = kSortName, descending = 0;
    GetViewState(iconSize, sortKey, descending);
    auto addChecked = [&](HMENU into, int id, const wchar_t* text, bool checked) {
      AppendMenuW(into, MF_STRING | (checked ? MF_CHECKED : 0) | (CanRunCommand(id) ? 0 : MF_GRAYED), id, text);
    };
    HMENU views = CreatePopupMenu();
    addChecked(views, GROUPCMD_VIEW_ICONS_256, L"超大图标(&X)", iconSize == 256);
    addChecked(views, GROUPCMD_VIEW_ICONS_96, L"大图标(&R)", iconSize == 96);
    addChecked(views, GROUPCMD_VIEW_ICONS_48, L"中等图标(&M)", iconSize == 48);
    addChecked(views, GROUPCMD_VIEW_DETAILS, L"详细信息(&D)", iconSize == 16);
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(views), L"查看(&V)");
    HMENU orders = CreatePopupMenu();
    addChecked(orders, GROUPCMD_SORT_BY_NAME, L"名称", sortKey == kSortName);
    addChecked(orders, GROUPCMD_SORT_BY_HOT, L"热度", sortKey == kSortHot);
    addChecked(orders, GROUPCMD_SORT_BY_SIZE, L"大小", sortKey == kSortSize);
    addChecked(orders, GROUPCMD_SORT_BY_TIME, L"分享日期", sortKey == kSortTime);
    addChecked(orders, GROUPCMD_SORT_BY_SHARER, L"分享者", sortKey == kSortSharer);
    addChecked(orders, GROUPCMD_SORT_BY_TYPE, L"类型", sortKey == kSortType);
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(orders), L"排序方式(&O)");
    add(menu, GROUPCMD_REFRESH, L"刷新(&E)");
  } else if (selected == 1) {
    add(menu, GROUPCMD_OPEN_ROW, L"打开(&O)");
    SetMenuDefaultItem(menu, GROUPCMD_OPEN_ROW, FALSE);  // what a double click does
    AddOpenWithMenu(menu);
    add(menu, 0, nullptr);
    add(menu, GROUPCMD_COPY, L"复制(&C)");
    add(menu, 0, nullptr);
    addDownloadTo();
    add(menu, 0, nullptr);
    add(menu, GROUPCMD_COLLECT, L"收藏到云盘(&S)");
    add(menu, 0, nullptr);
    if (manages) {
      add(menu, GROUPCMD_KICK, L"删除此成员(&U)");
      add(menu, GROUPCMD_KICK_WITH_FILES, L"删除此成员及其所有文件(&K)");
      add(menu, 0, nullptr);
    }
    add(menu, GROUPCMD_DELETE, L"删除(&D)");
    add(menu, GROUPCMD_RENAME, L"重命名(&M)");
  } else {
    add(menu, GROUPCMD_COPY, L"复制(&C)");
    add(menu, 0, nullptr);
    add(menu, GROUPCMD_DELETE, L"删除(&D)");
    add(menu, 0, nullptr);
    addDownloadTo();
    add(menu, GROUPCMD_COLLECT, L"收藏到云盘(&S)");
    if (manages) {
      add(menu, 0, nullptr);
      add(menu, GROUPCMD_KICK, L"删除此成员(&U)");
      add(menu, GROUPCMD_KICK_WITH_FILES, L"删除此成员及其所有文件(&K)");
    }
  }
  POINT at{0, 0};
  GetCursorPos(&at);
  const UINT picked = Host().TrackMenu(Owner(), menu, POINT{at.x - 2, at.y + 2});
  DestroyMenu(menu);
  if (picked != 0 && picked != GROUPCMD_DOWNLOAD_TO) RunCommand(static_cast<int>(picked));
}

}  // namespace skydesk
