// The move of the client's cache folder: the user's choice of a drive, the questions, the
// engine's new root and the account switch that signs in on it. The old mirror is cleared
// only of what the cloud holds: a file the engine has not synced is never deleted.
#include <filesystem>

#include "dialogs/disk_list.h"
#include "foundation/path_util.h"
#include "skydesk/app.h"
#include "skydesk/session_state.h"
#include "win/text.h"

namespace desk {
namespace {

namespace fs = std::filesystem;

constexpr const wchar_t* kCaption = L"Vexa云盘";

std::int64_t ModifiedTime(const fs::path& path, std::error_code& ec) {
  return static_cast<std::int64_t>(fs::last_write_time(path, ec).time_since_epoch().count());
}

// Deletes what the engine had synced: the files still as they were listed, then the folders
// that are empty after that (children before their parents); the mirror root goes only when
// nothing is left.
void DeleteSyncedItems(const std::wstring& root, const std::vector<CTaveloApp::MirrorItem>& items) {
  std::error_code ec;
  std::vector<fs::path> folders;
  for (const CTaveloApp::MirrorItem& item : items) {
    const fs::path path(win::WideToUtf8(item.path));
    const fs::file_status status = fs::symlink_status(path, ec);
    if (item.folder) {
      if (fs::is_directory(status)) folders.push_back(path);
      continue;
    }
    // Written to since the listing (the engine ran on until its stop): a change not synced.
    if (!fs::is_regular_file(status) || fs::file_size(path, ec) != item.size || ModifiedTime(path, ec) != item.modified)
      continue;
    fs::remove(path, ec);
  }
  for (auto it = folders.rbegin(); it != folders.rend(); ++it)
    if (fs::is_empty(*it, ec)) fs::remove(*it, ec);
  const fs::path top(win::WideToUtf8(root));
  if (fs::is_directory(fs::symlink_status(top, ec)) && fs::is_empty(top, ec)) fs::remove(top, ec);
}

// Whether two spellings name the same folder: links, "." and ".." resolved, however many
// separators (a trailing one, a doubled one). A folder not made yet is compared by what
// exists of it.
bool SameFolder(const std::wstring& a, const std::wstring& b) {
  std::error_code ea, eb;
  const fs::path left = fs::weakly_canonical(fs::path(win::WideToUtf8(a)), ea);
  const fs::path right = fs::weakly_canonical(fs::path(win::WideToUtf8(b)), eb);
  if (ea || eb) return CTaveloApp::NormaliseCachePath(a) == CTaveloApp::NormaliseCachePath(b);
  return CTaveloApp::NormaliseCachePath(win::Utf8ToWide(left.string())) ==
         CTaveloApp::NormaliseCachePath(win::Utf8ToWide(right.string()));
}

}  // namespace

bool CTaveloApp::IsUsablePath(const std::wstring& path) {
  if (path.empty()) return false;
  std::error_code ec;
  const fs::path p(win::WideToUtf8(path));
  if (fs::is_directory(p, ec)) return true;
  return fs::create_directories(p, ec) || fs::is_directory(p, ec);
}

int CTaveloApp::SetCachePath(const std::wstring& path) {
  cachePath_ = path;
  return IsUsablePath(path) ? 1 : 0;
}

std::wstring CTaveloApp::NormaliseCachePath(const std::wstring& path) {
  std::wstring trimmed = path;
  while (trimmed.size() > 1 && (trimmed.back() == L'/' || trimmed.back() == L'\\')) trimmed.pop_back();
  return trimmed;
}

std::vector<CTaveloApp::MirrorItem> CTaveloApp::SyncedMirrorFiles(const std::wstring& root) {
  std::vector<MirrorItem> synced;
  if (root.empty()) return synced;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(win::WideToUtf8(root), fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    // A plain file or folder (never a link) whose record says the cloud has it as it is here.
    if (it->is_symlink(ec)) continue;
    const bool folder = it->is_directory(ec);
    if (!folder && !it->is_regular_file(ec)) continue;
    const std::wstring path = win::Utf8ToWide(it->path().string());
    FileItemRecord record;
    if (!engine_.GetFileInfo(path, record) || (record.isFolder != 0) != folder || record.state != skyapi::kItemSynced)
      continue;
    MirrorItem item{path, folder, 0, 0};
    if (!folder) {
      item.size = it->file_size(ec);
      item.modified = ModifiedTime(it->path(), ec);
      if (ec) continue;
    }
    synced.push_back(item);
  }
  return synced;
}

int CTaveloApp::ChangeCacheFolder(HWND owner) {
  const std::wstring dataRoot = engine_.GetDataRoot();
  std::wstring chosen;
  if (cacheFolderChooser_) {
    chosen = cacheFolderChooser_(owner, dataRoot);
  } else {
    CDlgDiskList picker(owner);
    picker.SetPrompt(L"请选择云盘缓存文件保存的位置：");
    picker.SetDataRoot(dataRoot);
    picker.SetStartPath(dataRoot);
    // The picker's preview is the folder a drive gives (its root's "VexaCloudUI", or the
    // application-data folder on that drive).
    if (picker.DoModal(owner) == IDOK && !picker.GetSelectedPath().empty()) chosen = picker.PreviewFor(picker.GetSelectedPath());
  }
  if (chosen.empty()) return 1;
  const std::wstring folder = NormaliseCachePath(chosen);
  // The folder it is already, under whatever spelling: no change (moving the mirror onto
  // itself would clear it as an old mirror afterwards).
  if (SameFolder(folder, dataRoot)) return 1;
  if (Ask(owner, L"您确定要更改云盘文件位置吗？", L"更改云盘文件位置", MB_YESNO | MB_ICONWARNING) != IDYES) return 1;
  std::error_code ec;
  if (fs::exists(win::WideToUtf8(folder + L"/Cache"), ec) &&
      Ask(owner, L"该位置已经存在云盘缓存文件夹，将会覆盖该文件夹。\n\n您确定要覆盖吗？", kCaption, MB_YESNO | MB_ICONWARNING) != IDYES)
    return 0;
  if (IsAutoBackupFolderPath(folder)) {
    Ask(owner, L"不能设置自动备份目录为缓存文件夹。", kCaption, MB_OK | MB_ICONWARNING);
    return 0;
  }
  fs::create_directories(win::WideToUtf8(folder), ec);
  if (!fs::is_directory(win::WideToUtf8(folder), ec)) {
    Ask(owner, L"无法创建文件夹。", kCaption, MB_OK | MB_ICONWARNING);
    return 0;
  }
  // What the old mirror may lose is decided while the engine still knows its files.
  const std::wstring oldMirror = engine_.GetDiskRoot();
  const std::vector<MirrorItem> synced = SyncedMirrorFiles(oldMirror);
  if (!engine_.SetDiskRoot(folder)) {
    Ask(owner, L"无法创建文件夹。", kCaption, MB_OK | MB_ICONWARNING);
    return 0;
  }
  config_.SetString(L"CacheRootPath", folder.c_str());
  SetCachePath(engine_.GetDiskRoot());  // the new mirror: the account's folder below it
  Ask(owner, L"更改云盘缓存文件夹后需要重新登录，请点击确定继续。", kCaption, MB_OK | MB_ICONINFORMATION);
  SwitchAccount();
  // The engine has stopped: nothing watches the old mirror any more, so deleting there is
  // no local change the engine could pass on to the cloud.
  if (!oldMirror.empty() && !SameFolder(oldMirror, engine_.GetDiskRoot())) {
    DeleteSyncedItems(oldMirror, synced);
    WriteLog(L"app", L"cache folder moved to " + folder + L"; " + std::to_wstring(synced.size()) +
                         L" synced items deleted from " + oldMirror);
  }
  return 1;
}

}  // namespace desk
