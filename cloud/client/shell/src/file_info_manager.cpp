// FileInfoManager: icons, type names, thumbnails and time texts of the file views.
#include "shell/file_info_manager.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "foundation/path_util.h"
#include "foundation/process_util.h"
#include "ui/render.h"
#include "ui/skin_manager.h"
#include "win/file.h"
#include "win/shell.h"
#include "win/shellinfo.h"

namespace {

std::function<bool(const std::wstring&)>& KnownCloudFolder() {
  // A static inside the function is built on first use, so the check can be set during start-up
  // whatever order the globals are built in.
  static std::function<bool(const std::wstring&)> check;
  return check;
}

// The place of a size here is its slot in every ImageSet and in the handle vectors. Init fills its
// slots by plain number, so a new order must be carried over there.
constexpr int kSizes[5] = {256, 96, 48, 32, 16};

int ListForSize(int size, bool forHandle) {
  switch (size) {
    case 16: return SHIL_SMALL;
    case 32: return SHIL_LARGE;
    case 48: return SHIL_EXTRALARGE;
    case 96:
    case 256: return forHandle || IsVistaOrLater() ? SHIL_JUMBO : SHIL_EXTRALARGE;
    default: return SHIL_SMALL;
  }
}

// The caller owns the icon and must destroy it, unless it goes into iconHandles_, which the
// destructor clears. Null means that the list or the icon could not be had.
HICON IconFromList(int index, int size, bool forHandle) {
  IImageList* list = nullptr;
  if (FAILED(SHGetImageList(ListForSize(size, forHandle), IID_IImageList, reinterpret_cast<void**>(&list))) ||
      list == nullptr)
    return nullptr;
  HICON icon = nullptr;
  if (FAILED(list->GetIcon(index, ILD_IMAGE, &icon))) icon = nullptr;
  list->Release();
  return icon;
}

// The skin's drop shadow of thumbnails at a size: "bg_icon_shadow_48.png" for every size
// but 96 and 256.
TUIImageInfo LoadShadow(int size) {
  TUIImageInfo info;
  CSkinManager* skin = GetSkinManager();
  const wchar_t* name = size == 256  ? L"bg_icon_shadow_256.png"
                        : size == 96 ? L"bg_icon_shadow_96.png"
                                     : L"bg_icon_shadow_48.png";
  // Without a skin manager info stays as built, and the thumbnail code gets that instead of a null
  // pointer.
  if (skin != nullptr) skin->GetImage(name, info);
  return info;
}

// Filled once by the first Init, before the worker starts, and only read after that, which is why
// no lock guards them.
TUIImageInfo g_shadow48, g_shadow96, g_shadow256;
std::once_flag g_shadowOnce;

// Sizes without a shadow of their own, such as 16 and 32, get the one for 48. The pointer is to a
// global and stays good.
const TUIImageInfo* ShadowFor(int size) {
  const TUIImageInfo& s = size == 256 ? g_shadow256 : size == 96 ? g_shadow96 : g_shadow48;
  return &s;
}

// The format must take exactly one int, as value is the only argument passed.
std::wstring Printf(const wchar_t* format, int value) {
  wchar_t buffer[64];
  std::swprintf(buffer, 64, format, value);
  return buffer;
}

std::wstring DateTimeText(int y, int mo, int d, int h, int mi, int s) {
  // "YYYY-MM-DD hh:mm:ss" digit by digit: the file lists give every row a time text.
  auto twoDigits = [](int v) { return v >= 0 && v <= 99; };
  if (y >= 0 && y <= 9999 && twoDigits(mo) && twoDigits(d) && twoDigits(h) && twoDigits(mi) && twoDigits(s)) {
    // Starting from 19 dashes puts the two date dashes in place; only the space and the colons are
    // written separately. put works from the last digit back, so month 3 at 5 writes '3' at 6 and
    // then '0' at 5.
    std::wstring text(19, L'-');
    auto put = [&text](size_t at, int value, int digits) {
      for (int i = digits - 1; i >= 0; --i, value /= 10) text[at + static_cast<size_t>(i)] = static_cast<wchar_t>(L'0' + value % 10);
    };
    put(0, y, 4);
    put(5, mo, 2);
    put(8, d, 2);
    text[10] = L' ';
    put(11, h, 2);
    text[13] = L':';
    put(14, mi, 2);
    text[16] = L':';
    put(17, s, 2);
    return text;
  }
  // Values outside the fixed widths come here, where the widths are only minimums: the year 10000
  // gives a text of 20 characters instead of a cut one.
  wchar_t buffer[64];
  std::swprintf(buffer, 64, L"%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
  return buffer;
}

FileInfoManager* g_instance = nullptr;
std::mutex g_instanceLock;

}  // namespace

FileInfoManager::FileInfoManager() = default;

FileInfoManager::~FileInfoManager() {
  // The worker must end first, since WorkOne uses the caches freed below.
  worker_.Stop();
  {
    std::lock_guard<std::mutex> lock(handleLock_);
    for (auto& [index, handles] : iconHandles_)
      for (HICON h : handles)
        if (h != nullptr) DestroyIcon(h);
  }
  {
    std::lock_guard<std::mutex> lock(iconLock_);
    for (auto& [index, set] : iconImages_)
      for (auto* image : set.images) delete image;
  }
  // Called outside the blocks above; it takes imageLock_ itself and also frees the pictures in
  // deferred_.
  ClearImageCache();
}

bool FileInfoManager::Init() {
  // The shadows are shared by the whole process, so a second Init, or one of a new manager, does
  // not load them again.
  std::call_once(g_shadowOnce, [] {
    g_shadow48 = LoadShadow(48);
    g_shadow96 = LoadShadow(96);
    g_shadow256 = LoadShadow(256);
  });
  shellThumbnails_ = true;
  // These two stand if the shell gives no answer below.
  folderIconIndex_ = 1;
  unknownFileIconIndex_ = 0;
  SHFILEINFOW info{};
  const std::wstring exeDir = GetExeDir().GetString();
  if (SHGetFileInfoW(exeDir.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info, SHGFI_SYSICONINDEX) != 0)
    folderIconIndex_ = info.iIcon;
  // With SHGFI_USEFILEATTRIBUTES the shell goes by the name alone, so no such file needs to exist.
  if (SHGetFileInfoW(L"*.exe", FILE_ATTRIBUTE_NORMAL, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES))
    exeIconIndex_ = info.iIcon;
  if (SHGetFileInfoW(L"*.bat", FILE_ATTRIBUTE_NORMAL, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES))
    batIconIndex_ = info.iIcon;
  // The icon of a file of no known type, asked by a name no type claims: no scratch file
  // is left in the temporary folder for it.
  if (SHGetFileInfoW(L".$.", FILE_ATTRIBUTE_NORMAL, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES))
    unknownFileIconIndex_ = info.iIcon;
  frameSize_ = 48;
  if (HDC screen = GetDC(nullptr)) {
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    // The frame grows with the screen scale: at 144 dpi it is 48 * 144 / 96 = 72. At 96 dpi or
    // less it stays 48. MakeIconImage uses it to tell which icons are small enough to be framed.
    if (dpi > 96) frameSize_ = 48 * dpi / 96;
  }
  if (IsVistaOrLater()) {
    const std::wstring appData = GetAppDataDir(true).GetString();
    const std::wstring base = appData + L"/sample";
    if (!PathFileExistsW((base + L"/sample").c_str())) SHCreateDirectoryExW(nullptr, (base + L"/sample").c_str(), nullptr);
    ImageSet own;
    auto thumbOrIcon = [&](int thumbSize, int iconSize) -> Gdiplus::Image* {
      if (thumbSize > 0)
        if (auto* t = LoadThumbnail(base, thumbSize)) return t;
      Gdiplus::Image* icon = GetIconImageForPath(base, iconSize, true, true);
      // What GetIconImageForPath returns belongs to the cache, while this set is deleted as a set
      // of its own, so it needs a clone. Without it one picture would be freed twice.
      return icon != nullptr ? icon->Clone() : nullptr;
    };
    own.images[0] = thumbOrIcon(256, 256);
    own.images[1] = thumbOrIcon(96, 96);
    own.images[2] = thumbOrIcon(frameSize_, 48);
    own.images[3] = thumbOrIcon(0, 32);
    own.images[4] = thumbOrIcon(0, 16);
    // Locked only after the pictures are made, because GetIconImage takes the same lock on the way
    // and would block on itself.
    std::lock_guard<std::mutex> lock(iconLock_);
    auto& slot = iconImages_[kOwnFolderIndex];
    // A second Init replaces the own folder's pictures, so the earlier ones are freed here.
    for (auto* old : slot.images) delete old;
    slot = own;
  }
  // Started last, when the shadows, the indexes and the frame size that the worker's jobs rely on
  // are set.
  worker_.Start("FileInfoManager_GetImage", [this] { WorkOne(); });
  return true;
}

void FileInfoManager::Pause() { worker_.Pause(); }
void FileInfoManager::Resume() { worker_.Resume(); }
void FileInfoManager::PauseAndClear() {
  worker_.Pause();
  queue_.Clear();
}
void FileInfoManager::Stop() { worker_.Stop(); }

// Gives the slot of one of the five cached sizes or -1; callers must test for -1 before using it
// as an index.
int FileInfoManager::SlotOf(int size) {
  for (int i = 0; i < 5; ++i)
    if (kSizes[i] == size) return i;
  return -1;
}

// ---- icons and type names ----

bool FileInfoManager::HasOwnIcon(const std::wstring& path) const {
  // The extension with its case: "X.EXE" is asked by type.
  const auto is = [&](const wchar_t* ext) { return path.size() >= 4 && path.compare(path.size() - 4, 4, ext) == 0; };
  // These types carry their icon in the file itself, which has to exist to be read. A name with no
  // file behind it is treated by its type.
  return (is(L".exe") || is(L".ico") || is(L".cur")) && PathFileExistsW(path.c_str());
}

// With cacheIndex the query is a pattern such as "*.txt" and the index is good for the whole type.
// Without it a real file is read and its index is not stored, as it speaks for that file only. The
// type name is stored both ways, and a failure stores nothing.
bool FileInfoManager::AskShell(const std::wstring& key, const std::wstring& query, bool cacheIndex, int& index) {
  SHFILEINFOW info{};
  const UINT flags = SHGFI_SYSICONINDEX | SHGFI_TYPENAME | (cacheIndex ? SHGFI_USEFILEATTRIBUTES : 0);
  if (SHGetFileInfoW(query.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info, flags) == 0) return false;
  index = info.iIcon;
  std::lock_guard<std::mutex> lock(typeLock_);
  if (cacheIndex) iconIndexByType_[key] = index;
  typeNames_[key] = info.szTypeName;
  return true;
}

// Folders and names without an extension get the indexes found by Init. Otherwise the extension is
// looked up and the shell is asked once per type; a file with its own icon is asked for on every
// call. If the shell fails the answer is 0.
int FileInfoManager::GetIconIndex(const std::wstring& path, bool isFolder) {
  if (isFolder) return folderIconIndex_;
  const std::wstring ext = shell::LowerExtension(path);
  if (ext.empty()) return unknownFileIconIndex_;
  const bool own = HasOwnIcon(path);
  const std::wstring& key = own ? path : ext;
  if (!own) {
    std::lock_guard<std::mutex> lock(typeLock_);
    auto it = iconIndexByType_.find(key);
    if (it != iconIndexByType_.end()) return it->second;
  }
  int index = 0;
  return AskShell(key, own ? path : L"*" + ext, !own, index) ? index : 0;
}

int FileInfoManager::GetFolderIconIndexForView() const {
  return IsVistaOrLater() ? kOwnFolderIndex : folderIconIndex_;
}

std::wstring FileInfoManager::GetTypeName(const std::wstring& path, bool isFolder) {
  if (isFolder) return L"文件夹";
  const std::wstring ext = shell::LowerExtension(path);
  if (ext.empty()) return L"文件";
  {
    std::lock_guard<std::mutex> lock(typeLock_);
    auto it = typeNames_.find(ext);
    if (it != typeNames_.end()) return it->second;
  }
  int index = 0;
  if (!AskShell(ext, L"*" + ext, true, index)) return L"";
  // AskShell takes typeLock_ itself, so the lock is let go before that call and taken again to
  // read what it stored.
  std::lock_guard<std::mutex> lock(typeLock_);
  return typeNames_[ext];
}

// The caller owns the result. Null means that there was no icon or that it could not be turned
// into a picture.
Gdiplus::Image* FileInfoManager::MakeIconImage(int index, int size) {
  HICON icon = IconFromList(index, size, false);
  if (icon == nullptr) return nullptr;
  std::unique_ptr<Gdiplus::Image> picture(CUIRender::IconToBitmap(icon));
  DestroyIcon(icon);
  if (!picture || picture->GetWidth() == 0) return nullptr;
  const int w = static_cast<int>(picture->GetWidth()), h = static_cast<int>(picture->GetHeight());
  auto framed = [&](int canvasSize) -> Gdiplus::Image* {
    auto* canvas = new Gdiplus::Bitmap(canvasSize, canvasSize, Gdiplus::PixelFormat32bppPARGB);
    Gdiplus::Graphics g(canvas);
    if (iconFrame_.pImage != nullptr) {
      const RECT all{0, 0, canvasSize, canvasSize};
      CUIRender::DrawImageFrame(g, all, iconFrame_, 0, UIDRAW_STRETCH);
    }
    // Centred at its own size: a 48 pixel icon on a 96 pixel canvas starts at (96 - 48) / 2 = 24.
    g.DrawImage(picture.get(), (canvasSize - w) / 2, (canvasSize - h) / 2, w, h);
    return canvas;
  };
  switch (size) {
    case 96:
      // With frameSize_ at 48, a 256 pixel icon is scaled down to 96, one of 72 is returned as it
      // is, and one of 48 is put on a 96 pixel canvas with the frame.
      if (w > 96) return shell::ScaledCopy(picture.get(), 96, 96);
      if (w > frameSize_) return picture.release();
      return framed(96);
    case 256:
      // Nothing is scaled for 256: an icon wider than the frame keeps its size and a smaller one
      // is framed.
      if (w > frameSize_) return picture.release();
      return framed(256);
    default:
      // Only scaled down; a smaller icon is returned as it is, so the result can be narrower than
      // size.
      if (w > size && size > 0) return shell::ScaledCopy(picture.get(), size, size);
      return picture.release();
  }
}

// The picture stays the cache's and must not be deleted by the caller. The lock is not held while
// the picture is made, so two threads may both make it; the second look at the cell settles which
// one is kept.
Gdiplus::Image* FileInfoManager::GetIconImage(int index, int size) {
  if (index == -1) return nullptr;
  const int slot = SlotOf(size);
  if (slot >= 0) {
    std::lock_guard<std::mutex> lock(iconLock_);
    auto& set = iconImages_[index];
    if (set.images[slot] != nullptr) return set.images[slot];
  }
  // The own folder picture is made by Init; without it (or at a size it has not) a folder
  // shows the shell's folder icon, never nothing: 9999 is no index of the shell's lists.
  if (index == kOwnFolderIndex && folderIconIndex_ != kOwnFolderIndex) return GetIconImage(folderIconIndex_, size);
  Gdiplus::Image* made = MakeIconImage(index, size);
  if (made == nullptr) return nullptr;
  if (slot < 0) {
    // Not one of the five sizes: made for this call and kept until the image cache is
    // cleared, as callers never free what the cache hands out.
    std::lock_guard<std::mutex> lock(imageLock_);
    deferred_.push_back(made);
    return made;
  }
  std::lock_guard<std::mutex> lock(iconLock_);
  auto& cell = iconImages_[index].images[slot];
  if (cell != nullptr) {  // another thread made it meanwhile
    delete made;
    return cell;
  }
  cell = made;
  return made;
}

// The handle stays the manager's until its destructor, so callers must not destroy it. Unlike
// GetIconImage it gives null for a size that is not one of the five.
HICON FileInfoManager::GetIconHandle(int index, int size) {
  const int slot = SlotOf(size);
  if (index < 0 || slot < 0) return nullptr;
  {
    std::lock_guard<std::mutex> lock(handleLock_);
    auto& handles = iconHandles_[index];
    // One place for each entry of kSizes. The vector is never shrunk later, so the lookup after
    // the icon is made can rely on its length.
    if (handles.empty()) handles.assign(5, nullptr);
    if (handles[static_cast<size_t>(slot)] != nullptr) return handles[static_cast<size_t>(slot)];
  }
  HICON icon = IconFromList(index, size, true);
  if (icon == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(handleLock_);
  HICON& cell = iconHandles_[index][static_cast<size_t>(slot)];
  if (cell != nullptr) {
    DestroyIcon(icon);
    return cell;
  }
  cell = icon;
  return icon;
}

Gdiplus::Image* FileInfoManager::GetIconImageForPath(const std::wstring& path, int size, bool isFolder, bool resolve) {
  // Only a path with a separator is looked up. A bare name such as "a.txt" keeps the caller's
  // answer and is judged by its extension.
  if (!isFolder && resolve && path.find_first_of(L"/\\") != std::wstring::npos) {
    // The disk decides when the path exists there; the cloud check is asked only for what is not
    // on the disk.
    if (PathFileExistsW(path.c_str()))
      isFolder = PathIsDirectoryW(path.c_str()) != FALSE;
    else if (KnownCloudFolder())
      isFolder = KnownCloudFolder()(path);
  }
  return GetIconImage(GetIconIndex(path, isFolder), size);
}

void FileInfoManager::SetKnownCloudFolderCheck(std::function<bool(const std::wstring&)> check) {
  // The check is one for the whole process, not for each manager. An empty function switches it
  // off, and paths that are not on disk then count as files.
  KnownCloudFolder() = std::move(check);
}

// ---- thumbnails ----

Gdiplus::Image* FileInfoManager::FindCachedImage(const std::wstring& path, int size) {
  const int slot = SlotOf(size);
  // StoreImage keeps no 32 pixel thumbnails, so there is nothing to find at that size.
  if (slot < 0 || size == 32) return nullptr;
  std::lock_guard<std::mutex> lock(imageLock_);
  // Keys are lower case, so spellings of a path that differ only in case share one entry.
  auto it = thumbnails_.find(shell::Lower(path));
  if (it == thumbnails_.end()) return nullptr;
  return it->second.images[slot];
}

// Makes no thumbnail itself. It returns the cached one or the icon at once, and the worker stores
// the new picture and tells the window later. The result belongs to the cache.
Gdiplus::Image* FileInfoManager::GetFileImage(const std::wstring& path, int size, int iconIndex, HWND window,
                                              bool wantThumbnail, bool forceReload) {
  auto icon = [&] {
    return iconIndex == -1 ? GetIconImageForPath(path, size, false, true) : GetIconImage(iconIndex, size);
  };
  // At 16 pixels the icon is used in any case.
  if (size == 16 || !wantThumbnail) return icon();
  Gdiplus::Image* image = FindCachedImage(path, size);
  // With no window to tell, a missing thumbnail is not queued unless forceReload is set. On a
  // reload the old picture is still returned until the new one is stored.
  if (((image == nullptr && window != nullptr) || forceReload) && queue_.CanMakeThumbnail(path))
    queue_.Enqueue(ThumbnailRequest{size, path, window});
  Gdiplus::Image* result = image != nullptr ? image : icon();
  worker_.Wake();
  return result;
}

// Makes a missing thumbnail on the calling thread, so it can take as long as reading the file
// does. The result stays the cache's: StoreImage takes the new picture over.
Gdiplus::Image* FileInfoManager::GetImageOrIcon(const std::wstring& path, int size, int iconIndex) {
  if (Gdiplus::Image* cached = FindCachedImage(path, size)) return cached;
  if (Gdiplus::Image* made = LoadThumbnail(path, size)) {
    StoreImage(path, made, size, nullptr);
    return made;
  }
  return iconIndex == -1 ? GetIconImageForPath(path, size, false, true) : GetIconImage(iconIndex, size);
}

// Whatever this returns belongs to the caller, who must delete it. That is why cached pictures and
// icons are cloned, while a newly made thumbnail is handed over without being stored.
Gdiplus::Image* FileInfoManager::GetImageCopy(const std::wstring& path, int size, int iconIndex) {
  if (Gdiplus::Image* cached = FindCachedImage(path, size)) return cached->Clone();
  if (Gdiplus::Image* made = LoadThumbnail(path, size)) return made;
  Gdiplus::Image* icon =
      iconIndex == -1 ? GetIconImageForPath(path, size, false, true) : GetIconImage(iconIndex, size);
  return icon != nullptr ? icon->Clone() : nullptr;
}

void FileInfoManager::SetThumbnailSource(const std::wstring& path, const std::wstring& sourceFile) {
  queue_.SetSource(path, sourceFile);
}

void FileInfoManager::ClearSources() { queue_.ClearSources(); }

void FileInfoManager::CancelRequest(const std::wstring& path) { queue_.Cancel(path); }

void FileInfoManager::RenameImage(const std::wstring& oldPath, const std::wstring& newPath) {
  {
    std::lock_guard<std::mutex> lock(imageLock_);
    auto it = thumbnails_.find(shell::Lower(oldPath));
    if (it != thumbnails_.end()) {
      // The pointers are copied out before the erase, which ends the iterator. Erasing first also
      // covers a change of case only, "A.png" to "a.png": both have the same key, the target is
      // then empty, and the set goes back in whole.
      ImageSet moved = it->second;
      thumbnails_.erase(it);
      auto& target = thumbnails_[shell::Lower(newPath)];
      // Pictures the new key held may still be on screen.
      for (auto* old : target.images)
        if (old != nullptr) deferred_.push_back(old);
      target = moved;
    }
  }
  // The old path's source goes even when no thumbnail was cached for it.
  queue_.ForgetSource(oldPath);
}

void FileInfoManager::RemoveImage(const std::wstring& path) {
  std::lock_guard<std::mutex> lock(imageLock_);
  auto it = thumbnails_.find(shell::Lower(path));
  if (it == thumbnails_.end()) return;
  // The row of the path may still show its pictures until it is drawn again or goes.
  for (auto* image : it->second.images)
    if (image != nullptr) deferred_.push_back(image);
  thumbnails_.erase(it);
}

void FileInfoManager::MarkImageDirty(const std::wstring& path) {
  std::lock_guard<std::mutex> lock(imageLock_);
  auto it = thumbnails_.find(shell::Lower(path));
  if (it == thumbnails_.end()) return;
  ImageSet set = it->second;
  thumbnails_.erase(it);
  // Under the changed key the old pictures stay alive, while a lookup by the plain path finds
  // nothing, so the next GetFileImage can queue a new one. "a/b.png" moves to "a/b.png_dirty".
  auto& dirty = thumbnails_[shell::Lower(path) + L"_dirty"];
  for (auto* old : dirty.images)
    if (old != nullptr) deferred_.push_back(old);
  dirty = set;
}

// Every thumbnail the cache has handed out ends here, and so do icons of sizes outside the five,
// which live in deferred_. Nothing may still draw them. Icons in iconImages_ stay.
void FileInfoManager::ClearImageCache() {
  std::lock_guard<std::mutex> lock(imageLock_);
  for (auto& [key, set] : thumbnails_)
    for (auto* image : set.images) delete image;
  thumbnails_.clear();
  for (auto* image : deferred_) delete image;
  deferred_.clear();
}

size_t FileInfoManager::DeferredCount() {
  std::lock_guard<std::mutex> lock(imageLock_);
  return deferred_.size();
}

// Returns a new picture that the caller owns, or null. It runs on the worker as well as on threads
// that call GetImageOrIcon or GetImageCopy.
Gdiplus::Image* FileInfoManager::LoadThumbnail(const std::wstring& path, int size) {
  const bool directory = PathIsDirectoryW(path.c_str()) != FALSE;
  std::wstring source;
  // A source set for the path comes first, so even a path with no file on this disk can have a
  // thumbnail. If the source gives no picture, the shell is not tried.
  if (queue_.GetSource(path, source)) {
    const int margin = size == 256 ? 12 : size == 96 ? 6 : (size == 32 || size == 48) ? 4 : 0;
    return shell::MakePictureThumbnail(source, size, margin, ShadowFor(size));
  }
  if (!shellThumbnails_ || !PathFileExistsW(path.c_str()) || shell::IsShellExempt(shell::LowerExtension(path)))
    return nullptr;
  const int margin = size == 256 ? 12 : size == 96 ? 6 : size == 48 ? 4 : 0;
  // Folder pictures are drawn without a shadow.
  return shell::MakeShellThumbnail(path, size, margin, directory ? nullptr : ShadowFor(size), directory);
}

// Takes over the picture, which the caller must not delete afterwards. It is stored or put into
// deferred_, and then the window, if there is one, is told.
void FileInfoManager::StoreImage(const std::wstring& path, Gdiplus::Image* picture, int size, HWND window) {
  const int slot = SlotOf(size);
  Gdiplus::Image* replaced = nullptr;
  {
    std::lock_guard<std::mutex> lock(imageLock_);
    if (slot >= 0 && size != 32) {
      auto& cell = thumbnails_[shell::Lower(path)].images[slot];
      replaced = cell;
      cell = picture;
    } else {
      // Not cached: the cache still owns it (windows copy what they are sent), until the
      // image cache is cleared.
      deferred_.push_back(picture);
    }
  }
  bool taken = false;
  // Sent with no lock held, so a window that calls back into the cache while handling it does not
  // block on imageLock_.
  if (!worker_.IsPaused() && window != nullptr) taken = shell::SendThumbnailReady(window, size, path, picture);
  if (replaced == nullptr) return;
  // Once the window has taken the new picture the old one can go. Otherwise the old one may still
  // be on screen and is kept until the cache is cleared.
  if (taken) {
    delete replaced;
  } else {
    std::lock_guard<std::mutex> lock(imageLock_);
    deferred_.push_back(replaced);
  }
}

// Does one request per call and wakes the worker for the next, so pausing or stopping can come
// between two. An empty queue ends the chain. If no thumbnail can be made, nothing is stored and
// the window is not told.
void FileInfoManager::WorkOne() {
  ThumbnailRequest request;
  if (!queue_.Take(request)) return;
  worker_.Wake();  // the next job follows
  if (request.path.empty()) return;
  if (Gdiplus::Image* picture = LoadThumbnail(request.path, request.size))
    StoreImage(request.path, picture, request.size, request.window);
}

// ---- time texts ----

std::wstring FileInfoManager::FormatTime(long long time64) {
  // -1 stands for no time and gives an empty text; 0 is a real time, the start of 1970 shown in
  // local time.
  if (time64 == -1) return L"";
  const time_t t = static_cast<time_t>(time64);
  struct tm local {};
  if (localtime_r(&t, &local) == nullptr) return L"";
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 become 2024 and 3.
  return DateTimeText(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                      local.tm_sec);
}

FILETIME FileInfoManager::UnixTimeToFileTime(long long time64) {
  // File times count units of 100 nanoseconds from 1601, and the constant is the distance to 1970.
  // One second gives 116444736010000000. Both 0 and -1 give the start of 1970; other negative
  // values wrap in the unsigned sum and come out right, before 1970.
  const unsigned long long value =
      (time64 == 0 || time64 == -1) ? 116444736000000000ull
                                    : static_cast<unsigned long long>(time64) * 10000000ull + 116444736000000000ull;
  FILETIME ft{};
  ft.dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFFu);
  ft.dwHighDateTime = static_cast<DWORD>(value >> 32);
  return ft;
}

// The fields are used as converted, in UTC, whereas FormatTime gives local time.
std::wstring FormatFileTime(const FILETIME& time) {
  SYSTEMTIME st{};
  FileTimeToSystemTime(&time, &st);
  return DateTimeText(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

// Units are tried from the largest down, with a year of 365 days and a month of 30. 259200 seconds
// is no full month but 3 days, so the text is "3天前". Weeks start at 8 days: 7 still gives "7天前",
// and 29 days give "3周前".
std::wstring FormatRelativeTime(long long t, long long now) {
  if (now == -1) now = static_cast<long long>(std::time(nullptr));
  const long long d = now - t;
  if (d >= 0) {
    const long long years = d / 31536000;
    // Texts with a number go up to ten years; from eleven on the answer stays "10年前".
    if (years >= 11) return L"10年前";
    if (years >= 1) return Printf(L"%d年前", static_cast<int>(years));
    const long long months = d / 2592000;
    if (months >= 6) return L"半年前";
    if (months >= 1) return Printf(L"%d月前", static_cast<int>(months));
    const long long days = d / 86400;
    if (days >= 22) return L"3周前";
    if (days >= 15) return L"2周前";
    if (days >= 8) return L"1周前";
    if (days >= 1) return Printf(L"%d天前", static_cast<int>(days));
    const long long hours = d / 3600;
    if (hours >= 1) return Printf(L"%d小时前", static_cast<int>(hours));
    const long long minutes = d / 60;
    // Less than six full minutes reads as just now: 359 seconds give 5 and fall through, 360 give
    // "6分钟前".
    if (minutes >= 6) return Printf(L"%d分钟前", static_cast<int>(minutes));
    return L"刚刚";
  }
  // A time up to 1799 seconds ahead also reads as just now, which absorbs clocks that differ a
  // little. From half an hour ahead the full date is shown.
  if (d >= -1799) return L"刚刚";
  const std::wstring text = FileInfoManager::FormatTime(t);
  return text;
}

FileInfoManager* GetFileInfoManager() {
  std::lock_guard<std::mutex> lock(g_instanceLock);
  // Made on first use, and only constructed: Init is left to the caller, and until it runs there
  // is no worker to make queued thumbnails.
  if (g_instance == nullptr) g_instance = new FileInfoManager();
  return g_instance;
}

void DestroyFileInfoManager() {
  FileInfoManager* instance = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_instanceLock);
    // Taken out under the lock but stopped and deleted outside it, so a thread in
    // GetFileInfoManager need not wait for the worker to end. A later call there makes a new
    // manager.
    std::swap(instance, g_instance);
  }
  if (instance != nullptr) instance->Stop();
  delete instance;
}
