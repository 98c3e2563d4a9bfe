// The file menus' icon cache, the context over the binding and the paste into a local folder.
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

#include "foundation/ui_config.h"
#include "groups/group_manager.h"
#include "lists/file_menu.h"
#include "safebox/safebox_manager.h"
#include "shell/clipboard.h"
#include "ui/skin_manager.h"
#include "win/file.h"
#include "win/folders.h"
#include "win/gdiplus.h"
#include "win/shellinfo.h"
#include "win/fs_path.h"

namespace {

// One image per key for the whole process. The keys of the ShellNew entries are their
// positions (the list does not change while the client runs); the open-with programs are
// keyed by their command line, because the list changes with the file type.
struct MenuIconCache {
  std::mutex lock;
  std::map<int, TUIImageInfo> byId;
  std::map<std::wstring, TUIImageInfo> byProgram;
};

MenuIconCache& Cache() {
  static MenuIconCache* cache = new MenuIconCache;  // lives for the process
  return *cache;
}

bool ImageFromBitmap(HBITMAP bitmap, TUIImageInfo& out) {
  if (bitmap == nullptr) return false;
  Gdiplus::Bitmap* image = Gdiplus::Bitmap::FromHBITMAP(bitmap, nullptr);
  if (image == nullptr || image->GetLastStatus() != Gdiplus::Ok || image->GetWidth() == 0) {
    delete image;
    return false;
  }
  out = TUIImageInfo{};
  out.pImage = image;
  out.rcSource = RECT{0, 0, static_cast<LONG>(image->GetWidth()), static_cast<LONG>(image->GetHeight())};
  return true;
}

void PutSkinImage(int id, const wchar_t* name, int frames) {
  CSkinManager* skin = GetSkinManager();
  TUIImageInfo image;
  if (skin == nullptr || !skin->GetImage(name, image) || image.pImage == nullptr) return;
  image.nFrameCount = frames;
  std::lock_guard<std::mutex> hold(Cache().lock);
  Cache().byId[id] = image;
}

HBITMAP ShellMenuBitmap(const std::wstring& path, DWORD attributes, UINT extra) {
  SHFILEINFOW info{};
  if (SHGetFileInfoW(path.c_str(), attributes, &info, sizeof info, SHGFI_SYSICONINDEX | extra) == 0) return nullptr;
  return MenuBitmapFromIconFile(win::ShellIconFile(info.iIcon, 16), RGB(255, 255, 255));
}

std::wstring SlashPath(std::wstring path) {
  for (wchar_t& c : path)
    if (c == L'\\') c = L'/';
  return path;
}

}  // namespace

bool GetMenuIcon(TUIImageInfo& out, int id, const std::map<int, HBITMAP>& icons) {
  std::lock_guard<std::mutex> hold(Cache().lock);
  auto& byId = Cache().byId;
  if (auto it = byId.find(id); it != byId.end()) {
    out = it->second;
    return true;
  }
  auto bitmap = icons.find(id);
  TUIImageInfo image;
  if (bitmap == icons.end() || !ImageFromBitmap(bitmap->second, image)) return false;
  if (id == kIconShareLink) image.nFrameCount = 4;
  byId[id] = image;
  out = image;
  return true;
}

bool GetNewMenuItemIcon(TUIImageInfo& out, int index, const std::vector<ShellNewItem>& entries) {
  if (index < 0 || index >= static_cast<int>(entries.size())) return false;
  std::lock_guard<std::mutex> hold(Cache().lock);
  const int id = kFileMenuFirstNewFile + index;
  auto& byId = Cache().byId;
  if (auto it = byId.find(id); it != byId.end()) {
    out = it->second;
    return true;
  }
  TUIImageInfo image;
  if (!ImageFromBitmap(entries[index].icon, image)) return false;
  byId[id] = image;
  out = image;
  return true;
}

bool GetOpenWithItemIcon(TUIImageInfo& out, int index, const std::vector<OpenWithApp>& programs) {
  if (index < 0 || index >= static_cast<int>(programs.size())) return false;
  const OpenWithApp& program = programs[index];
  const std::wstring key = program.commandLine.empty() ? program.displayName : program.commandLine;
  std::lock_guard<std::mutex> hold(Cache().lock);
  auto& byProgram = Cache().byProgram;
  if (auto it = byProgram.find(key); it != byProgram.end()) {
    out = it->second;
    return true;
  }
  TUIImageInfo image;
  if (!ImageFromBitmap(program.icon, image)) return false;
  byProgram[key] = image;
  out = image;
  return true;
}

void LoadFileListStateIcons(FileMenuBuilder& builder) {
  PutSkinImage(kIconShareLink, L"share_link.png", 4);
  builder.SetFolderIcon(ShellMenuBitmap(L"folder", FILE_ATTRIBUTE_DIRECTORY, SHGFI_USEFILEATTRIBUTES));
  wchar_t desktop[MAX_PATH] = {0};
  if (SHGetSpecialFolderPathW(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, FALSE))
    builder.SetDesktopIcon(ShellMenuBitmap(desktop, FILE_ATTRIBUTE_DIRECTORY, SHGFI_USEFILEATTRIBUTES));
  PutSkinImage(kIconDownToCache, L"icon_down_to_cache.png", 1);
}

// ---- paste into a local folder ----

int ShellPasteIntoFolder(const std::wstring& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path target = win::FsPath(SlashPath(folder));
  if (folder.empty() || !fs::is_directory(target, ec)) return 0;
  std::vector<std::wstring> files;
  if (PasteFilesFromClipboard(files, nullptr, false) <= 0 || files.empty()) return 0;
  const bool cut = IsClipboardCut(nullptr);
  int ok = 1;
  for (const std::wstring& file : files) {
    const fs::path source = win::FsPath(SlashPath(file));
    if (!fs::exists(fs::symlink_status(source, ec))) {
      ok = 0;
      continue;
    }
    const fs::path name = source.filename();
    if (name.empty() || name == "." || name == "..") {
      ok = 0;
      continue;
    }
    // Pasting a folder into itself or below itself would never end.
    const fs::path canonicalSource = fs::weakly_canonical(source, ec);
    const fs::path canonicalTarget = fs::weakly_canonical(target, ec);
    const auto rel = canonicalTarget.lexically_relative(canonicalSource);
    if (fs::is_directory(source, ec) && !rel.empty() && *rel.begin() != "..") {
      ok = 0;
      continue;
    }
    fs::path destination = target / name;
    if (cut && fs::equivalent(source.parent_path(), target, ec)) continue;  // already there
    for (int n = 2; fs::exists(fs::symlink_status(destination, ec)); ++n)
      destination = target / (name.stem().native() + " (" + std::to_string(n) + ")" + name.extension().native());
    if (cut) {
      fs::rename(source, destination, ec);
      if (!ec) continue;
    }
    ec.clear();
    fs::copy(source, destination, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
      ok = 0;
      continue;
    }
    if (cut) fs::remove_all(source, ec);
  }
  return ok;
}

// ---- the context over the binding ----

BindingFileMenuContext::BindingFileMenuContext(desk::ZErozeimpl& binding, CUIConfig* config)
    : binding_(binding), config_(config) {}

bool BindingFileMenuContext::GetFileInfo(const std::wstring& path, desk::FileItemRecord& out) {
  return binding_.GetFileInfo(path, out);
}
desk::SyncStatusRecord BindingFileMenuContext::GetSyncStatus() { return binding_.GetSyncStatus(0); }
void BindingFileMenuContext::SendStat(const std::wstring& line) { binding_.SendStat(line); }
std::wstring BindingFileMenuContext::GetViewPath() { return binding_.GetLoginDiskRoot(); }
bool BindingFileMenuContext::IsImageType(const std::wstring& path) { return binding_.IsImageType(path) != 0; }
std::wstring BindingFileMenuContext::GetDisplayPath(const std::wstring& path) { return binding_.GetDisplayPath(path); }
bool BindingFileMenuContext::IsGroupPath(const std::wstring& path) { return binding_.IsGroupPath(path) != 0; }
bool BindingFileMenuContext::IsSafeBoxPath(const std::wstring& path) { return binding_.IsSafeBoxPath(path) != 0; }
bool BindingFileMenuContext::IsSyncRunning() { return isSyncRunning ? isSyncRunning() : true; }
int BindingFileMenuContext::GetCurrentFolderOrder() { return currentFolderOrder ? currentFolderOrder() : 0; }

int BindingFileMenuContext::GetFolderIconSize(const std::wstring& key) {
  return config_ ? config_->GetFolderIconSize(CString(key.c_str())) : 48;
}

int BindingFileMenuContext::GetFolderOrder(const std::wstring& key) {
  int column = 0, flag = 0;
  if (config_) config_->GetFolderOrder(CString(key.c_str()), column, flag);
  return column;
}

std::wstring BindingFileMenuContext::GroupIdOf(const std::wstring& localPath) {
  std::wstring gid, remote;
  if (!skydesk::CCloudCmdGroup::SplitGroupLocalPath(localPath, gid, remote)) return {};
  return gid;
}

int BindingFileMenuContext::GetMyRole(const std::wstring& gid) { return skydesk::CCloudCmdGroup::Instance().GetUserRole(gid); }

bool BindingFileMenuContext::CanManageItem(const std::wstring& gid, const std::wstring& itemPath) {
  std::wstring itemGid, remote;
  if (!skydesk::CCloudCmdGroup::SplitGroupLocalPath(itemPath, itemGid, remote)) remote = itemPath;
  return skydesk::CCloudCmdGroup::Instance().CanModifyFile(gid, remote) != 0;
}

std::wstring BindingFileMenuContext::GetGroupFolderKey(const std::wstring& localPath) {
  std::wstring gid, remote;
  if (!skydesk::CCloudCmdGroup::SplitGroupLocalPath(localPath, gid, remote) || gid.empty()) return {};
  return gid + L":" + remote;
}

bool BindingFileMenuContext::SafeBoxRemotePath(const std::wstring& localPath, std::wstring& out) {
  return skydesk::CCloudSafeBoxMgr::Instance().LocalToRemotePath(localPath, out);
}
