#include "front/folder_scan.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "engine/file_system.h"
#include "front/status_cache.h"
#include "front/time_util.h"
#include "front/util.h"
#include "win/file.h"
#include "win/time.h"

namespace skyapi {
namespace {

// Threads of a scan by map: the folders are read faster side by side, up to a few at once.
constexpr size_t kScanThreads = 4;

void Walk(const std::wstring& root, const std::wstring& folder, const std::function<void(CloudNode&&)>& take,
          win::FindRecordMemo* memo, bool recurse = true) {
  if (root.empty() || folder.empty()) return;
  // The ignored names hold no separator, so a path is ignored when its folder or its own
  // name is: the folder is looked at once, not again in every entry's path.
  if (IsIgnoredCacheName(folder)) return;
  // A listed name holds no "/", so its path is the folder's joined path and the name: the
  // folder is joined once, not again for every entry.
  const std::wstring base = util::JoinPath(folder, std::wstring());
  WIN32_FIND_DATAW data{};
  const std::wstring pattern = base + L"*";
  HANDLE find = memo ? win::FindFirstFileRemembering(pattern.c_str(), &data, *memo)
                     : engine::FindFirstFileLong(pattern, &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    if (IsIgnoredCacheName(name)) continue;
    CloudNode item;
    // The path relative to the root: the full path without the root's length.
    const size_t skip = std::min(root.size(), base.size() + name.size());
    if (skip <= base.size()) {
      item.serverPath.reserve(base.size() - skip + name.size());
      item.serverPath.assign(base, skip).append(name);
    } else {
      item.serverPath.assign(name, skip - base.size());
    }
    item.isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
    item.size = item.isFolder ? 0 : MakeInt64(data.nFileSizeLow, data.nFileSizeHigh);
    item.ctime = FileTimeToUnix(win::FileTimeToU64(data.ftCreationTime));
    item.mtime = FileTimeToUnix(win::FileTimeToU64(data.ftLastWriteTime));
    item.attr = data.dwFileAttributes;
    const std::wstring subfolder = item.isFolder && recurse ? base + name : std::wstring();
    item.name = std::move(name);
    take(std::move(item));
    if (!subfolder.empty()) Walk(root, subfolder, take, memo);
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

}  // namespace

void ScanFolderToList(std::vector<CloudNode>& out, const std::wstring& root, const std::wstring& folder) {
  Walk(root, folder, [&](CloudNode&& item) { out.push_back(std::move(item)); }, nullptr);
}

namespace {

// The folder's own entries first; its subfolders are then walked side by side, most of a
// scan being the file system's answers. The entries come in no particular order.
// `reserve` learns how many entries the subfolders' walks found before they are kept.
void ScanSideBySide(const std::wstring& root, const std::wstring& folder, win::FindRecordMemo* memo,
                    const std::function<void(CloudNode&&)>& keep, const std::function<void(size_t)>& reserve) {
  std::vector<std::wstring> subfolders;
  Walk(
      root, folder,
      [&](CloudNode&& item) {
        if (item.isFolder) subfolders.push_back(util::JoinPath(folder, item.name));
        keep(std::move(item));
      },
      memo, false);
  const size_t workers = std::min<size_t>({kScanThreads, subfolders.size(),
                                           std::max(1u, std::thread::hardware_concurrency())});
  if (workers <= 1) {
    for (const std::wstring& sub : subfolders) Walk(root, sub, keep, memo);
    return;
  }
  std::vector<std::vector<CloudNode>> found(workers);
  std::atomic<size_t> next{0};
  std::vector<std::thread> threads;
  for (size_t w = 0; w < workers; ++w)
    threads.emplace_back([&, w] {
      for (size_t i = next++; i < subfolders.size(); i = next++)
        Walk(root, subfolders[i], [&](CloudNode&& item) { found[w].push_back(std::move(item)); }, memo);
    });
  for (std::thread& t : threads) t.join();
  size_t total = 0;
  for (const std::vector<CloudNode>& items : found) total += items.size();
  reserve(total);
  for (std::vector<CloudNode>& items : found)
    for (CloudNode& item : items) keep(std::move(item));
}

}  // namespace

void ScanFolderToMap(std::map<std::wstring, CloudNode>& out, const std::wstring& root, const std::wstring& folder,
                     win::FindRecordMemo* memo) {
  ScanSideBySide(
      root, folder, memo,
      [&](CloudNode&& item) {
        std::wstring key = item.serverPath;
        out.insert_or_assign(std::move(key), std::move(item));
      },
      [](size_t) {});
}

void ScanFolderToEntries(std::vector<CloudNode>& out, const std::wstring& root, const std::wstring& folder,
                         win::FindRecordMemo* memo) {
  ScanSideBySide(
      root, folder, memo, [&](CloudNode&& item) { out.push_back(std::move(item)); },
      [&](size_t more) { out.reserve(out.size() + more); });
}

}  // namespace skyapi
