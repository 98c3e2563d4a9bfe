// ThumbnailManager: reference-counted thumbnails of the group and safe-box views.
#include "shell/thumbnail_manager.h"

#include "win/shell.h"

ThumbnailManager::ThumbnailManager() = default;

ThumbnailManager::~ThumbnailManager() {
  // The worker stores into the maps that Purge empties, so it has to be joined first.
  worker_.Stop();
  Purge();
}

// Until this runs, LoadThumbnail can use registered source files only. The flag is set before the
// thread exists, so the worker sees it from its first job.
bool ThumbnailManager::Start() {
  shellThumbnails_ = true;
  worker_.Start("ThumbnailManager_GetImage", [this] { WorkOne(); });
  return true;
}

void ThumbnailManager::StopWorker() { worker_.Stop(); }
void ThumbnailManager::ContinueWork() { worker_.Resume(); }
// Pausing comes first so the worker doesn't begin another request while the queue is emptied.
// Registered sources are kept, and ContinueWork lifts the pause.
void ThumbnailManager::HoldWork() {
  worker_.Pause();
  queue_.Clear();
}

// This setter and the two below fill the frames for 48, 96 and 256. They share frameLock_ with
// GetShadowFrame, which the worker calls while making a picture.
void ThumbnailManager::SetFrameImage(const TUIImageInfo& info) {
  std::lock_guard<std::mutex> lock(frameLock_);
  shadow48_ = info;
}
void ThumbnailManager::SetFrameImage96(const TUIImageInfo& info) {
  std::lock_guard<std::mutex> lock(frameLock_);
  shadow96_ = info;
}
void ThumbnailManager::SetShadowImage(const TUIImageInfo& info) {
  std::lock_guard<std::mutex> lock(frameLock_);
  shadow256_ = info;
}

// The total for both sides: 12 at size 256 leaves 6 on each edge. Sizes without a cache map get 0.
int ThumbnailManager::GetMargin(int size) { return size == 48 ? 4 : size == 96 ? 6 : size == 256 ? 12 : 0; }

// Hands out a copy, so drawing needs no lock. True means only that the size has a frame slot;
// ComposeOnCanvas checks whether a picture was set in it.
bool ThumbnailManager::GetShadowFrame(int size, TUIImageInfo& frame) {
  std::lock_guard<std::mutex> lock(frameLock_);
  switch (size) {
    case 48: frame = shadow48_; return true;
    case 96: frame = shadow96_; return true;
    case 256: frame = shadow256_; return true;
    default: return false;
  }
}

// Hold imageLock_ while using the map returned. Null means the size is not cached.
std::map<std::wstring, Gdiplus::Image*>* ThumbnailManager::MapOf(int size) {
  switch (size) {
    case 48: return &thumbnails48_;
    case 96: return &thumbnails96_;
    case 256: return &thumbnails256_;
    default: return nullptr;
  }
}

// ---- requests ----

Gdiplus::Image* ThumbnailManager::GetImage(const std::wstring& path, int size, HWND window, bool force) {
  if (size == 16) return nullptr;
  Gdiplus::Image* picture = FindCached(path, size);
  // A missing picture is queued only if there is a window to tell; force queues it even when one
  // is cached or no window is given.
  if (((picture == nullptr && window != nullptr) || force) && CanMakeThumbnail(path))
    queue_.Enqueue(ThumbnailRequest{size, path, window});
  worker_.Wake();
  return picture;
}

// Makes a missing picture on the calling thread, past the queue, so it can take as long as the
// decoding does.
Gdiplus::Image* ThumbnailManager::GetThumbnail(const std::wstring& path, int size) {
  if (size == 16) return nullptr;
  if (Gdiplus::Image* cached = FindCached(path, size)) return cached;
  Gdiplus::Image* made = LoadThumbnail(path, size);
  if (made == nullptr) return nullptr;
  StoreImage(path, made, size);
  return made;
}

Gdiplus::Image* ThumbnailManager::FindCached(const std::wstring& path, int size) {
  // The lock is recursive because GetRefCount and ReleaseImage, called with it held, take it
  // again.
  std::lock_guard<std::recursive_mutex> lock(imageLock_);
  auto* map = MapOf(size);
  if (map == nullptr) return nullptr;
  auto it = map->find(shell::Lower(path));
  if (it == map->end() || it->second == nullptr) return nullptr;
  if (GetRefCount(it->second) < 0) {  // deleted when its last row let it go
    it->second = nullptr;
    return nullptr;
  }
  return it->second;
}

int ThumbnailManager::SetSource(const std::wstring& path, const std::wstring& file) {
  return queue_.SetSource(path, file);
}
void ThumbnailManager::ClearSources() { queue_.ClearSources(); }
void ThumbnailManager::CancelRequest(const std::wstring& path) { queue_.Cancel(path); }
bool ThumbnailManager::CanMakeThumbnail(const std::wstring& path) { return queue_.CanMakeThumbnail(path); }

// The cache's reference moves along with the picture, so no count changes for it. Sources and
// queued requests stay under the old path.
void ThumbnailManager::RenamePath(const std::wstring& oldPath, const std::wstring& newPath) {
  for (int size : {256, 96, 48}) {
    std::lock_guard<std::recursive_mutex> lock(imageLock_);
    auto* map = MapOf(size);
    auto it = map->find(shell::Lower(oldPath));
    if (it == map->end()) continue;
    Gdiplus::Image* picture = it->second;
    map->erase(it);
    auto& target = (*map)[shell::Lower(newPath)];
    // The picture the new key held loses the cache's reference rather than leaking it.
    if (target != nullptr && target != picture && GetRefCount(target) >= 0) ReleaseImage(target);
    target = picture;
  }
}

// ---- reference counts ----

int ThumbnailManager::AddRef(Gdiplus::Image* picture) {
  if (picture == nullptr) return -1;
  std::lock_guard<std::recursive_mutex> lock(imageLock_);
  // A picture not seen before starts from 0, so its first reference returns 1.
  return ++refCounts_[picture];
}

// Returns the references left, or -1 for null or an uncounted picture. With the cache and one row
// holding it, the calls give 1 and then 0; at 0 the picture is deleted and the pointer must not be
// used again.
int ThumbnailManager::ReleaseImage(Gdiplus::Image* picture) {
  if (picture == nullptr) return -1;
  std::lock_guard<std::recursive_mutex> lock(imageLock_);
  auto it = refCounts_.find(picture);
  if (it == refCounts_.end()) return -1;
  const int count = --it->second;
  if (count <= 0) {
    refCounts_.erase(it);
    // Entries that still name the picture are cleared now: its address may be handed to a
    // new picture, and the entry would then show that one.
    for (auto* map : {&thumbnails48_, &thumbnails96_, &thumbnails256_})
      for (auto& [key, cell] : *map)
        if (cell == picture) cell = nullptr;
    delete picture;
  }
  return count;
}

int ThumbnailManager::GetRefCount(Gdiplus::Image* picture) {
  if (picture == nullptr) return -1;
  std::lock_guard<std::recursive_mutex> lock(imageLock_);
  auto it = refCounts_.find(picture);
  return it == refCounts_.end() ? -1 : it->second;
}

void ThumbnailManager::DropCachedImage(const std::wstring& path, int size) {
  std::lock_guard<std::recursive_mutex> lock(imageLock_);
  auto* map = MapOf(size);
  if (map == nullptr) return;
  auto it = map->find(shell::Lower(path));
  if (it == map->end() || it->second == nullptr) return;
  // ReleaseImage may null the cell but doesn't remove it, so the iterator is still valid. While
  // rows hold references the entry stays and FindCached goes on returning it.
  if (ReleaseImage(it->second) <= 0) map->erase(it);
}

void ThumbnailManager::Purge() {
  for (int size : {256, 96, 48}) {
    std::lock_guard<std::recursive_mutex> lock(imageLock_);
    auto* map = MapOf(size);
    for (auto it = map->begin(); it != map->end();) {
      // An entry whose picture still has references after this release stays in the map.
      if (it->second == nullptr || ReleaseImage(it->second) <= 0)
        it = map->erase(it);
      else
        ++it;
    }
  }
}

// ---- making and storing ----

Gdiplus::Image* ThumbnailManager::LoadThumbnail(const std::wstring& path, int size) {
  const bool directory = PathIsDirectoryW(path.c_str()) != FALSE;
  TUIImageInfo frame;
  const bool hasFrame = GetShadowFrame(size, frame);
  std::wstring source;
  if (queue_.GetSource(path, source))
    return shell::MakePictureThumbnail(source, size, GetMargin(size), hasFrame ? &frame : nullptr);
  if (!shellThumbnails_ || !PathFileExistsW(path.c_str()) || shell::IsShellExempt(shell::LowerExtension(path)))
    return nullptr;
  return shell::MakeShellThumbnail(path, size, GetMargin(size), !directory && hasFrame ? &frame : nullptr, directory);
}

// Takes the cache's reference and returns the picture that was displaced, whose reference the
// caller must release. For an uncached size the reference is taken all the same, and the caller
// has to give it back.
Gdiplus::Image* ThumbnailManager::StoreImage(const std::wstring& path, Gdiplus::Image* picture, int size) {
  if (picture == nullptr) return nullptr;
  AddRef(picture);
  std::lock_guard<std::recursive_mutex> lock(imageLock_);
  auto* map = MapOf(size);
  if (map == nullptr) return nullptr;
  Gdiplus::Image*& cell = (*map)[shell::Lower(path)];
  Gdiplus::Image* replaced = cell;
  cell = picture;
  return replaced;
}

void ThumbnailManager::WorkOne() {
  ThumbnailRequest request;
  if (!queue_.Take(request)) return;
  // One request is handled per run, so the worker wakes itself for the next; three requests take
  // four runs, the last finding the queue empty. Doing it before the early returns keeps one
  // failed picture from stalling the others.
  worker_.Wake();
  if (request.path.empty()) return;
  Gdiplus::Image* picture = LoadThumbnail(request.path, request.size);
  if (picture == nullptr) return;
  Gdiplus::Image* replaced = StoreImage(request.path, picture, request.size);
  // The replaced picture keeps the references of the rows that show it; the cache's own
  // goes, so it is freed with the last row rather than never.
  if (replaced != nullptr && replaced != picture) ReleaseImage(replaced);
  // The send waits for the window, which can take its own references before the worker's is
  // released below.
  if (!worker_.IsPaused() && request.window != nullptr)
    shell::SendThumbnailReady(request.window, request.size, request.path, picture);
  // A size that is not cached keeps only the references the window took.
  if (MapOf(request.size) == nullptr) ReleaseImage(picture);
}

namespace {
// Guards both pointers. The getters create a manager on first use but don't start its worker;
// Start has to be called for that.
std::mutex g_managersLock;
ThumbnailManager* g_group = nullptr;
ThumbnailManager* g_safeBox = nullptr;
}  // namespace

ThumbnailManager* GetGroupThumbnailManager() {
  std::lock_guard<std::mutex> lock(g_managersLock);
  if (g_group == nullptr) g_group = new ThumbnailManager();
  return g_group;
}

ThumbnailManager* GetSafeBoxThumbnailManager() {
  std::lock_guard<std::mutex> lock(g_managersLock);
  if (g_safeBox == nullptr) g_safeBox = new ThumbnailManager();
  return g_safeBox;
}

void DestroyThumbnailManagers() {
  ThumbnailManager* group = nullptr;
  ThumbnailManager* safeBox = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_managersLock);
    std::swap(group, g_group);
    std::swap(safeBox, g_safeBox);
  }
  // Done outside the lock, since stopping waits for a running job and would hold up the getters
  // meanwhile. A getter called afterwards creates a new manager.
  for (ThumbnailManager* m : {group, safeBox}) {
    if (m == nullptr) continue;
    m->StopWorker();
    delete m;
  }
}
