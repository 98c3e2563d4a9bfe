// Virtual roots and categories as the binding applies them: the view folder's kind and
// category, conversions between local, cloud and virtual paths, whether an engine item
// belongs to the folder on screen, whether files may go into a folder, and switching the
// views to another folder.
#include "binding/virtual_paths.h"
#include "binding/zeroze_impl.h"
#include "win/file.h"
#include "win/shell.h"
#include "win/sync.h"

namespace desk {

namespace {

// The engine needs a moment to learn of a category's real folder once it is made.
constexpr int kFolderWaitRounds = 11;
// Eleven rounds of 100 ms make a wait of about 1.1 seconds at most.
constexpr DWORD kFolderWaitMs = 100;

// "/a/Clip.MP4" gives "*.mp4" and "x.tar.gz" gives "*.gz"; a name without a dot gives an empty
// pattern, which belongs to no category.
std::wstring ExtensionPattern(const std::wstring& path) {
  const std::wstring name = NamePart(path);
  const size_t dot = name.rfind(L'.');
  return dot == std::wstring::npos ? std::wstring() : L"*" + LowerCasePath(name.substr(dot));
}

}  // namespace

// The index fixes the category: 0 documents, 1 pictures, 2 music, 3 videos. The comparison is
// exact, so a trailing slash or different case does not match.
bool ZErozeimpl::IsCategoryDocuments(const std::wstring& path) const { return path == CategoryFolderPath(0); }
bool ZErozeimpl::IsCategoryPictures(const std::wstring& path) const { return path == CategoryFolderPath(1); }
bool ZErozeimpl::IsCategoryMusic(const std::wstring& path) const { return path == CategoryFolderPath(2); }
bool ZErozeimpl::IsCategoryVideos(const std::wstring& path) const { return path == CategoryFolderPath(3); }
bool ZErozeimpl::IsCategoryRoot(const std::wstring& path) const { return IsCategoryRootPath(path); }
// The desk:: prefix is needed: the member hides the free function of the same name, and without it
// the call would recurse forever.
bool ZErozeimpl::IsRecycleBinPath(const std::wstring& path) const { return desk::IsRecycleBinPath(path); }
bool ZErozeimpl::IsSearchResultPath(const std::wstring& path) const { return desk::IsSearchResultPath(path); }
bool ZErozeimpl::IsPlayableVideo(const std::wstring& path) const { return desk::IsPlayableVideo(path); }

std::vector<std::wstring> ZErozeimpl::GetCategoryFolders() {
  // Filled on first use in index order, so element 2 is the folder of category 2.
  if (categoryFolders_.empty())
    for (int i = 0; i < 4; ++i) categoryFolders_.push_back(CategoryFolderPath(i));
  return categoryFolders_;
}

int ZErozeimpl::GetCategoryIndex(const std::wstring& path) const { return CategoryFolderIndex(path); }

// Takes a pattern with its star, such as "*.mp3", in any case. An unknown pattern gives -1, which
// equals no category index.
int ZErozeimpl::GetFileTypeCategory(const std::wstring& pattern) {
  std::lock_guard<std::mutex> hold(extLock_);
  auto it = extensionMap_.find(LowerCasePath(pattern));
  return it == extensionMap_.end() ? -1 : it->second;
}

int ZErozeimpl::IsExtensionInViewCategory(const std::wstring& extension) {
  const int index = GetCategoryIndex(GetViewPath());
  // Outside a category view there is nothing to filter, so every extension passes.
  if (index < 0) return 1;
  if (extension.empty()) return 0;
  std::wstring ext = extension;
  while (!ext.empty() && ext[0] == L'*') ext.erase(0, 1);
  // Leading stars are stripped and one is put back, so ".jpg" and "*.jpg" look up the same key.
  // The dot is not added: "jpg" becomes "*jpg".
  return GetFileTypeCategory(L"*" + ext) == index ? 1 : 0;
}

std::wstring ZErozeimpl::GetCategoryFilter(const std::wstring* path) {
  // A null path stands for the folder on screen.
  const std::wstring p = path ? *path : GetViewPath();
  const int index = GetCategoryIndex(p);
  if (index >= 0) return CategoryExtFilter(index);
  if (IsPhotosFolderName(p)) return kPhotosExtFilter;
  if (desk::IsSearchResultPath(p)) {
    // The first character is skipped and the key ends before the next quote: "cat" in quotes has
    // its closing quote at 4, so three characters from 1 are taken. Without a closing quote the
    // rest is the key.
    const size_t end = p.find(L'"', 1);
    return end == std::wstring::npos ? p.substr(1) : p.substr(1, end - 1);
  }
  return p;
}

std::wstring ZErozeimpl::ToCloudPath(const std::wstring& path) {
  const std::wstring root = TrimTrailingSlashes(GetDiskRoot());
  if (root.empty() || !StartsWithNoCase(path, root)) return path;
  const std::wstring rest = path.substr(root.size());
  if (rest.empty()) return L"/";
  // A path that only shares a prefix with the root ("/cache/bob2" for "/cache/bob") is no
  // path of the mirror.
  if (rest[0] != L'/') return path;
  // With root "/cache/bob", "/cache/bob/docs/a.txt" becomes "/docs/a.txt" and the root itself "/".
  // Paths outside the root come back unchanged.
  return rest;
}

std::wstring ZErozeimpl::MapVirtualPath(const std::wstring& path) {
  if (IsCategoryOrVirtualPath(path)) return JoinPath(GetDiskRoot(), NamePart(path));
  if (IsFromBrowserPath(path)) return JoinPath(GetDiskRoot(), path);
  // Empty means the path is not virtual; ToLocalPath tests for that before calling.
  return {};
}

std::wstring ZErozeimpl::ToLocalPath(const std::wstring& path) {
  if (IsCategoryOrVirtualPath(path) || IsFromBrowserPath(path)) return MapVirtualPath(path);
  const std::wstring root = TrimTrailingSlashes(GetDiskRoot());
  // A path already under the root is returned as it is, so converting twice does not add the root
  // twice.
  if (!root.empty() && IsAtOrUnder(path, root)) return path;
  return JoinPath(root, path);
}

std::wstring ZErozeimpl::GetDisplayPath(const std::wstring& path) {
  if (desk::IsSearchResultPath(path)) return kSearchResultName;
  const std::wstring root = TrimTrailingSlashes(GetDiskRoot());
  if (root.empty() || !IsAtOrUnder(path, root)) return path;
  return std::wstring(kAllFilesName) + ToCloudPath(path);
}

// Mind the sense of the answer: 0 means the item belongs to the folder on screen, 1 that it does
// not.
int ZErozeimpl::IsInCurrentView(const FileItemRecord& item) {
  std::wstring_view path(item.localPath, wcsnlen(item.localPath, skyapi::kPathChars));
  while (!path.empty() && path.back() == L'/') path.remove_suffix(1);
  if (path.empty()) return 1;  // no name
  const std::wstring view = TrimTrailingSlashes(GetViewPath());
  if (GetCategoryIndex(view) >= 0) {
    // Category views show files only.
    if (item.isFolder) return 1;
    return IsExtensionInViewCategory(ExtensionPattern(std::wstring(path))) ? 0 : 1;
  }
  if (desk::IsSearchResultPath(view) || IsPhotosFolderName(view)) return 0;
  if (IsFromBrowserPath(view)) return item.isFolder ? 1 : 0;
  // A direct child of the view folder.
  if (path.size() > view.size() && StartsWithNoCase(path, view) && path.rfind(L'/') == view.size()) return 0;
  // For view "/c/bob/docs", 11 characters long, "/c/bob/docs/a.txt" has its last slash at 11 and
  // belongs; "/c/bob/docs/x/a.txt" has it at 13 and does not.
  return 1;
}

int ZErozeimpl::CanUploadTo(const std::vector<std::wstring>& sources, const std::wstring& target,
                            std::wstring& message) {
  message.clear();
  const int index = GetCategoryIndex(target);
  // Only category targets are restricted; for any other folder the sources are not even checked
  // for existence.
  if (index < 0) return 1;
  for (const std::wstring& source : sources) {
    if (!PathFileExistsW(source.c_str())) {
      message = L"无效的文件";
      return 0;
    }
    if (PathIsDirectoryW(source.c_str())) {
      message = L"资料分类暂不支持文件夹操作，请在“我的云盘”中上传";
      return 0;
    }
  }
  // A second pass, so a missing file or a folder anywhere in the list is reported before a wrong
  // type.
  for (const std::wstring& source : sources)
    if (GetFileTypeCategory(ExtensionPattern(source)) != index) {
      message = L"无法上传不属于该分类的文件";
      return 0;
    }
  const std::wstring real = MapVirtualPath(target);
  if (PathIsDirectoryW(real.c_str())) return 1;
  // The result is not checked: the folder counts as ready only once GetFileInfo finds it.
  CreateDirectoryW(real.c_str(), nullptr);
  FileItemRecord record;
  for (int round = 0; round < kFolderWaitRounds; ++round) {
    // A signalled stopEvent_ ends the wait early. This blocks the calling thread, and running out
    // of rounds returns 0 with an empty message.
    if (stopEvent_) WaitForSingleObject(stopEvent_, kFolderWaitMs);
    if (GetFileInfo(real, record)) return 1;
  }
  return 0;
}

int ZErozeimpl::RefreshView(const std::wstring& rawFolder, int keepRows) {
  const std::wstring folder = TrimTrailingSlashes(rawFolder);
  // What was queued for the old folder is discarded before the new one is set, so that it does not
  // land in the new view.
  ClearPendingPaths();
  DropQueuedListings();
  {
    std::lock_guard<std::mutex> hold(thumbMapLock_);
    thumbMap_.clear();
  }
  {
    std::lock_guard<std::mutex> hold(queueLock_);
    searchKey_.clear();
  }
  ZEroze* api = engine_.load();
  int answer = 0;
  const bool virtualView = IsCategoryOrVirtualPath(folder) || desk::IsSearchResultPath(folder) ||
                           IsPhotosFolderName(folder) || IsFromBrowserPath(folder);
  FileItemRecord record;
  if (virtualView) {
    {
      std::lock_guard<std::mutex> hold(statusLock_);
      // Set before the engine is asked, so the new listing cannot arrive while viewFolder_ still
      // names the old folder.
      viewFolder_ = folder;
    }
    if (!keepRows) {
      OnDirReset();
      pruneAfterUpdate_.store(0);
    } else {
      // Kept rows are not reset, so the flag is set for rows that the new listing no longer
      // contains.
      pruneAfterUpdate_.store(1);
    }
    navigationPending_.store(1);
    if (api) {
      if (IsFromBrowserPath(folder)) api->ViewBrowserFolder(folder.c_str(), -1);
      else api->ViewCategory(GetCategoryFilter(&folder).c_str(), -1);
    }
    firstUpdate_.store(1);
    answer = 1;
  } else if (!EqualsNoCase(folder, TrimTrailingSlashes(GetDiskRoot())) &&
             !(GetFileInfo(folder, record) && record.isFolder)) {
    if (!keepRows) OnDirReset();
    // The folder is unknown or is a file: viewFolder_ stays, the engine is not asked, and an empty
    // update is closed at once. The answer is 0.
    OnItemUpdateEnd(0, L"", 0);
  } else {
    {
      std::lock_guard<std::mutex> hold(statusLock_);
      viewFolder_ = folder;
    }
    int flags;
    if (keepRows) {
      pruneAfterUpdate_.store(1);
      flags = -1;
    } else {
      OnDirReset();
      pruneAfterUpdate_.store(0);
      flags = 1000;
    }
    navigationPending_.store(1);
    // Without an engine the view still switches and the answer is 1, but no listing is requested.
    if (api) api->ViewDirectory(folder.c_str(), flags);
    firstUpdate_.store(1);
    answer = 1;
  }
  // Done on all three paths, also when the folder was refused.
  engineReady_.store(0);
  std::lock_guard<std::mutex> hold(abortLock_);
  abortUpdates_ = 0;
  return answer;
}

}  // namespace desk
