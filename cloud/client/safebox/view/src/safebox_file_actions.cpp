// The safe-box file page's file actions and their results: delete, new folder, rename,
// upload, moves in, out and within the safe box, download, open and lock.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>

#include "dialogs/create_dir.h"
#include "dialogs/open_file.h"
#include "foundation/ui_config.h"
#include "netdisk/file_records.h"
#include "safebox/dlg_safebox.h"
#include "safebox/dump_file_operate.h"
#include "safebox/safebox_dir_dlg.h"
#include "safebox_file_page_internal.h"
#include "shell/clipboard.h"
#include "win/fs_path.h"

namespace skydesk {

namespace {

constexpr const wchar_t* kProduct = L"Vexa云盘";
// The service's answers for a name already in the folder.
constexpr int kServiceNameExists = 3005, kServiceSameFileExists = 3006;

std::wstring Formatted(const wchar_t* pattern, int n) {
  wchar_t text[256];
  std::swprintf(text, 256, pattern, n);
  return text;
}

std::wstring Trimmed(const std::wstring& text) {
  const size_t first = text.find_first_not_of(L" \t\r\n");
  if (first == std::wstring::npos) return {};
  std::wstring out = text.substr(first, text.find_last_not_of(L" \t\r\n") - first + 1);
  while (!out.empty() && out.back() == L'.') out.pop_back();
  return out;
}

std::wstring ExtensionOf(const std::wstring& name) {
  const size_t dot = name.find_last_of(L'.');
  return dot == std::wstring::npos ? std::wstring() : name.substr(dot);
}

// The new-folder dialog's safe-box services over the manager.
class CreateDirServices : public ICreateDirServices {
 public:
  explicit CreateDirServices(CCloudSafeBoxMgr& manager) : manager_(manager) {}
  int GetGroupRole(const std::wstring&) override { return 0; }
  bool GroupEntryExists(const std::wstring&, const std::wstring&) override { return false; }
  int CreateGroupDir(const std::wstring&, const std::wstring&) override { return 0; }
  std::wstring MakeUniqueName(const std::wstring& localPath) override { return localPath; }
  bool SafeBoxRemotePath(const std::wstring& localPath, std::wstring& remotePath) override {
    return manager_.LocalToRemotePath(localPath, remotePath);
  }
  bool SafeBoxEntryExists(const std::wstring& remotePath) override {
    CloudFileInfo info;
    return manager_.GetCachedFileInfo(remotePath, info);
  }
  int CreateSafeBoxDir(const std::wstring& remotePath) override { return manager_.CreateDir(remotePath) ? 1 : 0; }

 private:
  CCloudSafeBoxMgr& manager_;
};

}  // namespace

int CSafeBoxChildOfFileDlg::Ask(const std::wstring& text, const std::wstring& caption, UINT style) {
  return m_owner.Host().ShowMessage(m_owner.GetHWND(), text, caption, style);
}

bool CSafeBoxChildOfFileDlg::OverTheBox(const std::function<void()>& step, std::function<void()> close) {
  const int locks = m_owner.Manager().LockCount();
  m_stepsOverTheBox.push_back({locks, std::move(close)});
  step();
  m_stepsOverTheBox.pop_back();
  return m_owner.Manager().LockCount() == locks;
}

bool CSafeBoxChildOfFileDlg::BoxOpenToThePage() const { return !m_owner.Manager().IsLocked(); }

int CSafeBoxChildOfFileDlg::AskAboutTheBox(const std::wstring& text, const std::wstring& caption, UINT style) {
  int answer = 0;
  const bool stood = OverTheBox([&] { answer = Ask(text, caption, style); },
                                [this] { m_owner.Host().CloseShownMessage(m_owner.GetHWND()); });
  return stood ? answer : 0;
}

// ---- delete ----

void CSafeBoxChildOfFileDlg::DeleteSelected() {
  std::wstring name;
  size_t count = 0;
  {
    CListItemsLock hold(m_list);
    const auto rows = m_list.GetSelectedItems(true);
    count = rows.size();
    if (!rows.empty()) name = m_list.GetCellText(rows[0], 0).GetString();
  }
  if (count == 0) return;
  // The items are named now: a listing that comes while the question stands fills the list
  // anew, and what is deleted is what the question named.
  const std::vector<std::wstring> paths = SelectedRemotePaths();
  std::wstring text;
  if (count == 1) {
    if (name.size() > 26) name = name.substr(0, 22) + L"...";
    text = L"确认要删除“" + name + L"”吗？\r\n<c #ff0000>删除后，不进回收站！</c>";
  } else {
    text = Formatted(L"确认要删除这 %d 项吗？\r\n<c #ff0000>删除后，不进回收站！</c>", static_cast<int>(count));
  }
  const int answer = AskAboutTheBox(text, kProduct, MB_YESNO | MB_ICONQUESTION);
  // The box locked while the question stood: the question left with the lock, and nothing
  // it named is deleted.
  if (answer == 0) return;
  if (answer != IDYES) {
    SetFocus(m_list.GetSafeHwnd());
    return;
  }
  if (!paths.empty()) m_owner.Manager().Recycle(paths);
}

void CSafeBoxChildOfFileDlg::OnDeleteResult(int code, std::unique_ptr<std::wstring> parent) {
  if (parent == nullptr || parent->empty()) return;
  // The answer to a delete of an earlier opening takes this one to no folder.
  if (code == SAFEBOX_ERR_KEY_INVALID && !m_owner.Manager().KeyRefusedInThisOpening()) return;
  m_strCurFolder = *parent;
  RefreshCurrentFolder(true);
}

// ---- new folder ----

void CSafeBoxChildOfFileDlg::CreateFolder() {
  CreateDirServices services(m_owner.Manager());
  CDlgCreateDir dialog(TopLevel(m_owner.GetHWND()), &services);
  dialog.SetMode(CDlgCreateDir::kSafeBox);
  dialog.SetParentPath(m_owner.Manager().RemoteToLocalPath(m_strCurFolder));
  m_owner.Host().RunDialog(dialog, m_owner.GetHWND());
}

void CSafeBoxChildOfFileDlg::OnCreateDirResult(std::unique_ptr<SafeBoxNameRequest> request) {
  const int code = request != nullptr ? request->result : -1;
  if (code == 0) {
    m_list.SelectAllItems(false);
    m_bClearOnList = 0;
    NavigateTo(m_strCurFolder, true, false, false);
  } else if (code == SAFEBOX_ERR_KEY_INVALID) {
    LockOnRefusal();
  } else if (code == SAFEBOX_ERR_PATH_TOO_LONG) {
    Ask(L"新建文件夹失败，当前路径太长。", L"", MB_ICONINFORMATION);
  }
}

// ---- rename ----

void CSafeBoxChildOfFileDlg::BeginRename() {
  const auto rows = m_list.GetSelectedItems(true);
  if (rows.size() == 1) m_list.BeginLabelEdit(rows[0], 0, true);
}

LRESULT CSafeBoxChildOfFileDlg::OnRenameCommitted(int row, const std::wstring& text) {
  const std::wstring name = Trimmed(text);
  if (name.empty() || EqualsIgnoringCase(name, ExtensionOf(name))) {
    Ask(L"重命名失败，必须输入文件名。", L"", MB_ICONINFORMATION);
    SetFocus(m_list.GetSafeHwnd());
    return 1;
  }
  CCloudSafeBoxMgr& manager = m_owner.Manager();
  // A name that comes once the box is locked renames nothing: the box has no key to send it.
  if (manager.IsLocked()) return 1;
  std::wstring oldPath;
  if (!manager.LocalToRemotePath(m_list.GetItemName(row).GetString(), oldPath)) return 1;
  const std::wstring oldName = LastComponent(oldPath);
  auto* record = static_cast<FileListItem*>(m_list.GetItemData(row));
  const bool folder = record != nullptr && record->isFolder == 1;
  std::wstring fullName = name;
  if (!folder && EqualsIgnoringCase(ExtensionOf(oldName), L".lnk")) fullName += ExtensionOf(oldName);
  if (oldName == fullName) return 1;
  const std::wstring parent = RemoteParent(oldPath);
  const std::wstring newPath = (parent == L"/" ? L"" : parent) + L"/" + fullName;
  CloudFileInfo existing;
  // The cache's look-up ignores letter case: a name that differs only in case is the item
  // itself, and its rename is sent.
  if (manager.GetCachedFileInfo(newPath, existing) && !EqualsIgnoringCase(oldPath, newPath)) {
    Ask(L"重命名失败，文件名已经存在。", L"", MB_ICONINFORMATION);
    SetFocus(m_list.GetSafeHwnd());
    return 1;
  }
  manager.Rename(oldPath, fullName);
  return 1;
}

void CSafeBoxChildOfFileDlg::OnRenameResult(std::unique_ptr<SafeBoxNameRequest> owned) {
  if (owned == nullptr) return;
  if (owned->result == SAFEBOX_ERR_KEY_INVALID) {
    LockOnRefusal();
    return;
  }
  if (owned->result == SAFEBOX_ERR_PATH_TOO_LONG) {
    Ask(L"重命名失败，当前路径太长。", L"", MB_ICONINFORMATION);
    return;
  }
  if (owned->result != 0) {
    // Refused by the service (a name another client took since the folder was listed here,
    // among others): the row keeps its name, and the user learns why it did not change.
    const bool taken = owned->result == kServiceNameExists || owned->result == kServiceSameFileExists;
    Ask(taken ? L"重命名失败，文件名已经存在。" : L"重命名失败。", L"", MB_ICONINFORMATION);
    return;
  }
  CCloudSafeBoxMgr& manager = m_owner.Manager();
  const std::wstring oldKey = manager.RemoteToLocalPath(owned->path);
  const size_t cut = oldKey.find_last_of(L"/\\");
  if (!oldKey.empty() && cut != std::wstring::npos && owned->newName.find_first_of(L"/\\") == std::wstring::npos) {
    const std::wstring newKey = oldKey.substr(0, cut + 1) + owned->newName;
    m_list.Lock();
    const int row = m_list.FindItem(oldKey.c_str());
    if (row >= 0) {
      auto* record = static_cast<FileListItem*>(m_list.GetItemData(row));
      m_list.SetItemText(row, 0, (record != nullptr && record->isFolder ? owned->newName : WithoutLnk(owned->newName)).c_str(),
                         nullptr, false);
      m_list.ChangeItemKey(oldKey.c_str(), newKey.c_str());
      m_list.SetItemName(row, newKey.c_str());
      if (record != nullptr) record->name = newKey.c_str();
    }
    m_list.Unlock();
  }
  m_bClearOnList = 0;
  NavigateTo(m_strCurFolder, true, false, false);
}

// ---- upload ----

void CSafeBoxChildOfFileDlg::UploadFiles(const std::vector<std::wstring>& files) { UploadFiles(files, m_strCurFolder); }

void CSafeBoxChildOfFileDlg::UploadFiles(const std::vector<std::wstring>& files, const std::wstring& remoteFolder) {
  if (files.empty()) return;
  // The names already in the folder come from the service, not from what this client listed
  // of it (maybe never, for a folder row dropped on; maybe before another client added to it).
  if (!m_owner.Manager().ListFolderForUpload(remoteFolder)) {
    Ask(L"无法读取保险箱里的文件列表，文件没有上传。", kProduct, MB_ICONINFORMATION);
    return;
  }
  m_waitingUploads.push_back({files, remoteFolder});
}

void CSafeBoxChildOfFileDlg::OnUploadFolderListed(int code, std::unique_ptr<std::wstring> folder) {
  if (folder == nullptr) return;
  // A folder moved away (by another client) is listed, and uploaded into, at its new place.
  auto waiting = std::find_if(m_waitingUploads.begin(), m_waitingUploads.end(), [&](const WaitingUpload& w) {
    return w.folder == *folder || EqualsIgnoringCase(m_owner.Manager().MovedTo(w.folder), *folder);
  });
  if (waiting == m_waitingUploads.end()) return;
  const WaitingUpload upload = std::move(*waiting);
  m_waitingUploads.erase(waiting);
  if (code == SAFEBOX_ERR_KEY_INVALID) {
    LockOnRefusal();
    return;
  }
  if (code != 0) {
    Ask(L"无法读取保险箱里的文件列表，文件没有上传。", kProduct, MB_ICONINFORMATION);
    return;
  }
  m_owner.Manager().UploadFiles(upload.files, *folder, m_uploads.get());
}

int CSafeBoxChildOfFileDlg::Uploads::OnExistingFile(int own, const std::wstring& localPath,
                                                    const std::wstring& cachePath) {
  (void)own, (void)localPath, (void)cachePath;
  return 0;
}

int CSafeBoxChildOfFileDlg::Uploads::OnSystemFile(int folder, const std::wstring& localPath,
                                                  const std::wstring& remoteFolder) {
  CCloudSafeBoxMgr& manager = page_.m_owner.Manager();
  std::wstring base = remoteFolder;
  while (base.size() > 1 && base.back() == L'/') base.pop_back();
  CloudFileInfo existing;
  const std::wstring remote = (base == L"/" ? L"" : base) + L"/" + LastComponent(localPath);
  std::error_code error;
  const bool localFolder = std::filesystem::is_directory(win::FsPath(localPath), error);
  if (!manager.GetCachedFileInfo(remote, existing)) {
    return page_.Ask(L"您上传的文件中包含计算机系统文件。确定还要继续上传？", kProduct, MB_YESNO | MB_ICONQUESTION) == IDYES
               ? 0
               : 1;
  }
  (void)folder;
  if (existing.folder != localFolder) {
    page_.Ask(localFolder ? L"指定的文件夹与保险箱里的文件重名，不能上传。" : L"指定的文件与保险箱里的文件夹重名，不能上传。",
              kProduct, MB_ICONINFORMATION);
    return 1;
  }
  const wchar_t* question = localFolder ? L"发现同名文件夹，是否要进行合并？" : L"发现同名文件，您要使用正在复制的文件替换它吗？";
  return page_.Ask(question, kProduct, MB_YESNO | MB_ICONQUESTION) == IDYES ? 0 : 1;
}

int CSafeBoxChildOfFileDlg::Uploads::OnMissingFile(const std::wstring& localPath) {
  (void)localPath;
  page_.Ask(L"操作失败，源文件不存在。", kProduct, MB_ICONINFORMATION);
  return 1;
}

// ---- paste ----

void CSafeBoxChildOfFileDlg::PasteFromClipboard() {
  CCloudSafeBoxMgr& manager = m_owner.Manager();
  std::wstring sourceFolder;
  const bool own = HasOwnClipboardData(sourceFolder) != 0;
  const bool cut = IsClipboardCut(m_hWnd);
  std::wstring remoteSource;
  const bool fromSafeBox = own && manager.LocalToRemotePath(sourceFolder, remoteSource);
  if (own && m_owner.Host().IsGroupPath(sourceFolder)) return;
  if (fromSafeBox && !cut) return;  // a copy inside the safe box is not offered
  std::vector<std::wstring> paths;
  PasteFilesFromClipboard(paths, m_hWnd, false);
  if (own) {
    // The client's own list names the items; the shell's list carries only the marker file
    // that lets a file manager's paste fetch them.
    std::vector<std::wstring> listed;
    GetClipboardFileList(listed);
    // Cloud items of the user's space: the main window's record of their copy names them
    // while the clipboard still holds that copy (its list empty or the same).
    std::wstring recordedSource;
    bool recordedCut = false;
    std::vector<std::wstring> recorded;
    if (!fromSafeBox && m_owner.Host().LastCloudCopy(recordedSource, recordedCut, recorded) && !recorded.empty() &&
        (listed.empty() || listed == recorded))
      listed = recorded;
    if (listed.empty()) listed = paths;
    paths.clear();
    for (const std::wstring& path : listed) {
      if (!fromSafeBox) {
        paths.push_back(path);
        continue;
      }
      std::wstring remote;
      if (manager.LocalToRemotePath(path, remote)) paths.push_back(remote);
    }
    if (paths.empty()) return;
    if (fromSafeBox) {
      manager.Move(paths, m_strCurFolder);
      return;
    }
    // Items of the user's cloud space pasted here are always moved, copied or cut.
    if (AskMoveIn(paths, m_strCurFolder)) EmptyClipboardFor(m_hWnd);
    return;
  }
  if (paths.empty()) return;
  UploadFiles(paths);
  if (cut) EmptyClipboardFor(m_hWnd);
}

// ---- moves into and out of the safe box ----

void CSafeBoxChildOfFileDlg::RunMoveDialog(int type, const std::vector<std::wstring>& items, const std::wstring& target) {
  CDumpFileOperate dialog(TopLevel(m_owner.GetHWND()), m_owner.Manager(), &m_owner.Host());
  dialog.SetOperateType(type);
  dialog.SetItems(items);
  dialog.SetTargetFolder(target);
  m_owner.Host().RunDialog(dialog, m_owner.GetHWND());
}

void CSafeBoxChildOfFileDlg::MoveInFromNetDisk() {
  ISafeBoxViewHost& host = m_owner.Host();
  // The picker shows the net disk and stays through a lock; when the box locked meanwhile,
  // nothing is asked of it or moved into it.
  std::vector<std::wstring> paths;
  const bool stood = OverTheBox([&] { paths = host.PickCloudItems(m_hWnd, L"转入网盘文件", host.DiskRoot(), true); }, {});
  if (paths.empty() || !stood) return;
  for (const std::wstring& path : paths) {
    if (IsBusyTransferState(host.TransferStateOf(path))) {
      Ask(L"检测到有文件正在传输，请耐心等待！", L"移动", MB_ICONINFORMATION);
      return;
    }
  }
  AskMoveIn(paths, m_strCurFolder);
}

bool CSafeBoxChildOfFileDlg::AskMoveIn(const std::vector<std::wstring>& paths, const std::wstring& remoteFolder) {
  if (AskAboutTheBox(Formatted(L"确认移动这%d项到文件保险箱吗？", static_cast<int>(paths.size())), L"移动",
                     MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    return false;
  using Moves = PostedRecords<SafeBoxMoveIn>;
  const std::uintptr_t move = Moves::Hand(std::make_unique<SafeBoxMoveIn>(SafeBoxMoveIn{remoteFolder, paths}));
  if (!PostMessageW(m_hWnd, WM_SAFEBOX_MOVE_IN, 0, static_cast<LPARAM>(move))) {
    Moves::Take(move);
    return false;
  }
  return true;
}

void CSafeBoxChildOfFileDlg::OnMoveIn(std::unique_ptr<SafeBoxMoveIn> move) {
  if (move == nullptr || move->localPaths.empty()) return;
  const std::wstring& folder = move->remoteFolder.empty() ? m_strCurFolder : move->remoteFolder;
  if (!m_owner.Manager().TransportToSafeBox(folder, move->localPaths)) return;
  RunMoveDialog(CDumpFileOperate::kIntoSafeBox, move->localPaths, L"");
}

void CSafeBoxChildOfFileDlg::MoveOut() {
  ISafeBoxViewHost& host = m_owner.Host();
  // The items are named before the picker: a listing that comes while it stands fills the
  // list anew, and what moves out is what was selected when the user asked.
  std::vector<std::wstring> paths = SelectedRemotePaths();
  if (paths.empty()) return;
  std::vector<std::wstring> chosen;
  const bool stood =
      OverTheBox([&] { chosen = host.PickCloudItems(m_hWnd, L"请选择要转出的位置：", host.DiskRoot(), false); }, {});
  if (chosen.empty() || m_hWnd == nullptr || !stood) return;
  using Moves = PostedRecords<SafeBoxMoveOut>;
  const std::uintptr_t target =
      Moves::Hand(std::make_unique<SafeBoxMoveOut>(SafeBoxMoveOut{chosen.front(), std::move(paths)}));
  if (!PostMessageW(m_hWnd, WM_SAFEBOX_MOVE_OUT, 0, static_cast<LPARAM>(target))) Moves::Take(target);
}

void CSafeBoxChildOfFileDlg::OnMoveOutTarget(std::unique_ptr<SafeBoxMoveOut> move) {
  if (move == nullptr) return;
  const std::wstring& local = move->localFolder;
  std::wstring destination = m_owner.Host().ToCloudPath(local);
  for (auto& c : destination)
    if (c == L'\\') c = L'/';
  while (!destination.empty() && destination.back() == L'/') destination.pop_back();
  if (destination.empty()) destination = L"/";
  const std::vector<std::wstring>& paths = move->remotePaths;
  if (paths.empty()) return;
  if (!m_owner.Manager().TransportFromSafeBox(destination, paths)) return;
  RunMoveDialog(CDumpFileOperate::kOutOfSafeBox, paths, local);
}

void CSafeBoxChildOfFileDlg::OnTransportResult(int code) {
  if (code == 0) RefreshCurrentFolder(true);
  else if (code == SAFEBOX_ERR_KEY_INVALID) LockOnRefusal();
}

// ---- move within the safe box ----

void CSafeBoxChildOfFileDlg::MoveWithinSafeBox() {
  const std::vector<std::wstring> paths = SelectedRemotePaths();
  if (paths.empty()) return;
  std::vector<std::wstring> folders;
  for (const std::wstring& path : paths) {
    CloudFileInfo info;
    if (m_owner.Manager().GetCachedFileInfo(path, info) && info.folder) folders.push_back(path);
  }
  CDlgSafeBoxDir picker(TopLevel(m_owner.GetHWND()), m_owner.Manager(), &m_owner.Host());
  picker.Init(m_strCurFolder, folders, 1);
  if (m_owner.Host().RunDialog(picker, m_owner.GetHWND()) != IDOK) return;
  m_owner.Manager().Move(paths, picker.GetSelectedPath());
}

void CSafeBoxChildOfFileDlg::OnMoveResult(int code) {
  if (code == 0) {
    // The manager marked the folders the move changed; the one shown is listed now.
    RefreshCurrentFolder(true);
    Ask(L"移动成功", kProduct, MB_ICONINFORMATION);
  } else if (code == SAFEBOX_ERR_KEY_INVALID) {
    // A refusal of the key of an earlier opening (the move was asked for before a lock) says
    // nothing about this one: it is dropped.
    if (!m_owner.Manager().KeyRefusedInThisOpening()) return;
    Ask(L"移动失败，认证信息已过期！", kProduct, MB_ICONERROR);
    LockOnRefusal();
  } else {
    // Refused (a folder into itself, among others) or lost on the way: the items stay where
    // they were, and the user is told, as of a move that went.
    Ask(L"移动失败！", kProduct, MB_ICONERROR);
  }
}

// ---- download, open, lock ----

void CSafeBoxChildOfFileDlg::DownloadSelected() {
  std::vector<FileCopyItem> items = SelectedCopyItems();
  if (items.empty()) return;
  // The browser opens at the folder chosen last, and remembers the new choice.
  CUIConfig* config = Config();
  const std::wstring last = config != nullptr ? std::wstring(config->GetLastSelectFolder().GetString()) : std::wstring();
  const std::wstring folder = m_owner.Host().PickDownloadFolderAt(m_owner.GetHWND(), L"请选择目标文件夹:", last);
  if (folder.empty()) return;
  if (config != nullptr) config->SetLastSelectFolder(folder.c_str());
  DownloadInto(std::move(items), folder);
}

void CSafeBoxChildOfFileDlg::DownloadInto(std::vector<FileCopyItem> items, const std::wstring& folder) {
  CCloudSafeBoxMgr& manager = m_owner.Manager();
  std::vector<CloudFileInfo> records;
  std::vector<FileCopyItem> chosen;
  for (FileCopyItem& item : items) {
    std::wstring remote;
    CloudFileInfo info;
    if (item.topLevel == 0 || !manager.LocalToRemotePath(item.path, remote) || !manager.GetCachedFileInfo(remote, info))
      continue;
    item.inSafeBox = 1;
    item.inGroup = 0;
    item.isFolder = info.folder ? 1 : 0;
    chosen.push_back(std::move(item));
    records.push_back(std::move(info));
  }
  if (chosen.empty() || folder.empty()) return;
  std::wstring source = manager.RemoteToLocalPath(m_strCurFolder);
  while (!source.empty() && (source.back() == L'/' || source.back() == L'\\')) source.pop_back();
  if (m_owner.Host().CopyItemsToLocal(chosen, source, folder)) return;
  manager.DownloadFiles(records, folder);
}

void CSafeBoxChildOfFileDlg::OpenSelected() {
  const std::vector<std::wstring> keys = GetSelectedKeys();
  if (keys.size() != 1) return;
  std::wstring remote;
  CloudFileInfo info;
  if (!m_owner.Manager().LocalToRemotePath(keys[0], remote) || !m_owner.Manager().GetCachedFileInfo(remote, info) ||
      info.folder)
    return;
  if (IsPictureKey(keys[0])) {
    if (ViewPictures(keys[0])) return;
  } else if (m_owner.Host().CanOpenLocally(keys[0])) {
    m_owner.Host().OpenLocally(keys[0]);
    return;
  }
  OpenWithDialog(keys[0], remote);
}

// The open-file box over the manager: the file comes down into the cache (the box shows its
// progress) and opens when it is there. The page hands the box the progress of that file
// only: the manager's records are the page's to free.
class CSafeBoxChildOfFileDlg::OpenFiles final : public IOpenFileServices {
 public:
  explicit OpenFiles(CSafeBoxChildOfFileDlg& page) : page_(page) {}
  void AddNotifyWindow(HWND window) override { page_.m_hOpenBox = window; }
  void RemoveNotifyWindow(HWND window) override {
    if (page_.m_hOpenBox == window) page_.m_hOpenBox = nullptr;
  }
  bool StartDownload(const std::wstring& localPath, bool) override {
    CCloudSafeBoxMgr& manager = page_.m_owner.Manager();
    std::wstring remote;
    CloudFileInfo info;
    const size_t cut = localPath.find_last_of(L"/\\");
    if (cut == std::wstring::npos || !manager.LocalToRemotePath(localPath, remote) ||
        !manager.GetCachedFileInfo(remote, info) || info.folder)
      return false;
    return manager.DownloadFiles({info}, localPath.substr(0, cut));
  }
  std::wstring LocalPathOf(const std::wstring& cloudPath, bool) override {
    return page_.m_owner.Manager().RemoteToLocalPath(cloudPath);
  }
  std::wstring ErrorText(int) override { return {}; }
  // The box was cancelled: the safe box's transfers end with it.
  void StartQueuedTransfers(const std::wstring&, bool) override { page_.m_owner.Manager().CancelTransfers(0); }
  void OpenLocalFile(const std::wstring& localPath, const std::wstring&) override {
    page_.m_owner.Host().OpenLocalFile(localPath);
  }

 private:
  CSafeBoxChildOfFileDlg& page_;
};

void CSafeBoxChildOfFileDlg::OpenWithDialog(const std::wstring& key, const std::wstring& remote) {
  if (!m_owner.Host().CheckTransfersRunning(m_owner.GetHWND())) return;
  OpenFiles services(*this);
  CDlgOpenFile box(TopLevel(m_owner.GetHWND()), &services);
  box.SetSafeBoxMode(1);
  box.AddFile(key, L"");
  m_strOpenBoxRemote = remote;
  m_pOpenBox = &box;
  m_owner.Host().RunDialog(box, m_owner.GetHWND());
  m_pOpenBox = nullptr;
  m_strOpenBoxRemote.clear();
  m_hOpenBox = nullptr;
}

void CSafeBoxChildOfFileDlg::OnSafeBoxLocked() {
  // A question about the box (a delete, a move in) leaves the screen with the lock, as if
  // closed, and so does the page's menu (also when the box was opened again before this
  // notice came). A step that began after the lock stays.
  const int locks = m_owner.Manager().LockCount();
  const std::vector<StepOverTheBox> standing = m_stepsOverTheBox;
  for (auto step = standing.rbegin(); step != standing.rend(); ++step)
    if (step->locks != locks && step->close) step->close();
  // The buttons that act on the box or leave its folder are off while it is locked (the
  // lock's stays on).
  UpdateToolbar();
  UpdatePathBar();
  if (!m_owner.Manager().IsLocked()) return;
  // A listing on its way is answered as refused now: its waiting box goes with the lock (or
  // never comes), and the page shows the rows it holds.
  KillDialogTimer(kRefreshingTimer);
  if (m_nListState == SAFEBOX_LIST_REFRESHING)
    SetListState(m_list.GetItemCount(0) > 0 ? SAFEBOX_LIST_ROWS : SAFEBOX_LIST_EMPTY);
  // A new name being typed over a row ends as by Esc; a slow second click waiting to open
  // the edit opens none.
  m_list.CancelRename();
  // No slow second click opens an edit over the locked box's rows (the listing of the box
  // opened again makes them renamable).
  for (int row = m_list.GetItemCount(1) - 1; row >= 0; --row) m_list.SetCellEditable(row, 0, false);
  if (m_pOpenBox == nullptr) return;
  // The file being fetched to open stops coming (the box's cancel), and what of it has
  // reached the cache goes.
  m_pOpenBox->OnCancel();
  m_owner.Manager().RemoveCachedCopies();
}

void CSafeBoxChildOfFileDlg::OnTransferProgress(const GroupTransferItem& item) {
  // A file that ends coming down once the box is locked (its end was on the way as the lock
  // came) is not opened: the box goes with the lock's notice.
  if (m_hOpenBox != nullptr && IsWindow(m_hOpenBox) && item.file.path == m_strOpenBoxRemote &&
      !m_owner.Manager().IsLocked()) {
    OpenFileProgress progress;
    progress.cloudPath = item.file.path;
    progress.errorCode = item.errorCode;
    progress.error = item.errorCode != 0;
    progress.percent = item.percent;
    progress.finished = item.done != 0;
    SendMessageW(m_hOpenBox, WM_OPENFILE_PROGRESS, 0, HandedForSend<OpenFileProgress>(progress).Number());
  }
  if (item.errorCode == SAFEBOX_ERR_KEY_INVALID) LockOnRefusal();
}

void CSafeBoxChildOfFileDlg::LockOnRefusal() { PostCommand(VIEWCMD_LOCK, kRefusalLock); }

bool CSafeBoxChildOfFileDlg::ViewPictures(const std::wstring& start) {
  std::vector<std::wstring> pictures;
  m_list.Lock();
  for (int row = 0; row < m_list.GetItemCount(1); ++row) {
    const auto* record = static_cast<const FileListItem*>(m_list.GetItemData(row));
    const std::wstring key = m_list.GetItemName(row).GetString();
    if (record != nullptr && record->isFolder == 0 && IsPictureKey(key)) pictures.push_back(key);
  }
  m_list.Unlock();
  std::wstring last;
  // While the viewer runs the page asks nothing for its rows' thumbnails.
  m_bViewingPictures = true;
  const bool shown = m_owner.Host().ViewPictures(m_owner.GetHWND(), pictures, start, last);
  m_bViewingPictures = false;
  if (!shown) return false;
  if (m_hWnd == nullptr || last.empty() || m_list.GetSafeHwnd() == nullptr) return true;
  // The picture the viewer showed last becomes the selection.
  m_list.SelectAllItems(false);
  m_list.SelectItemByKey(last.c_str());
  RequestVisibleThumbnails();
  return true;
}

void CSafeBoxChildOfFileDlg::OpenHistory() {
  for (const std::wstring& path : SelectedRemotePaths()) {
    CloudFileInfo info;
    if (!m_owner.Manager().GetCachedFileInfo(path, info)) continue;
    m_owner.Host().OpenWebLink(L"fhistory&nid=" + std::to_wstring(info.nid) + L"&");
    return;
  }
}

void CSafeBoxChildOfFileDlg::Lock() {
  m_waitingUploads.clear();
  // A box already locked is not locked again (a lock asked for by the engine's notice or a
  // late refusal while the password page is shown): that would turn the answer to the
  // password being checked into a stale one, and the box would not open.
  if (!m_owner.Manager().IsLocked()) m_owner.Manager().Lock();
  ForgetThumbnails();
  if (m_owner.GetHWND() != nullptr) PostMessageW(m_owner.GetHWND(), WM_SAFEBOX_SHOW_PAGE, SAFEBOX_PAGE_PASSWORD, 0);
}

}  // namespace skydesk
