#include "front/folder_scan.h"

#include <functional>

#include "engine/file_system.h"
#include "front/status_cache.h"
#include "front/time_util.h"
#include "front/util.h"
#include "win/file.h"
#include "win/time.h"

namespace skyapi {
namespace {

void Walk(const std::wstring& root, const std::wstring& folder, const std::function<void(CloudNode&&)>& take) {
  if (root.empty() || folder.empty()) return;
  WIN32_FIND_DATAW data{};
  HANDLE find = engine::FindFirstFileLong(util::JoinPath(folder, L"*"), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring full = util::JoinPath(folder, name);
    if (IsIgnoredCacheName(full)) continue;
    CloudNode item;
    item.serverPath = full.substr(root.size());
    item.isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
    item.size = item.isFolder ? 0 : MakeInt64(data.nFileSizeLow, data.nFileSizeHigh);
    item.ctime = FileTimeToUnix(win::FileTimeToU64(data.ftCreationTime));
    item.mtime = FileTimeToUnix(win::FileTimeToU64(data.ftLastWriteTime));
    item.attr = data.dwFileAttributes;
    item.name = name;
    const bool folderEntry = item.isFolder;
    take(std::move(item));
    if (folderEntry) Walk(root, full, take);
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

}  // namespace

void ScanFolderToList(std::vector<CloudNode>& out, const std::wstring& root, const std::wstring& folder) {
  Walk(root, folder, [&](CloudNode&& item) { out.push_back(std::move(item)); });
}

void ScanFolderToMap(std::map<std::wstring, CloudNode>& out, const std::wstring& root, const std::wstring& folder) {
  Walk(root, folder, [&](CloudNode&& item) {
    const std::wstring key = item.serverPath;
    out[key] = std::move(item);
  });
}

}  // namespace skyapi
