#include "sync/tree/file_record.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/file_system.h"
#include "sync/base/util.h"
#include "win/file.h"
#include "win/fs_path.h"

namespace skysync {
namespace {

uint32_t UnixOf(const FILETIME& t) {
  return static_cast<uint32_t>(FileTimeToUnixTime((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime));
}

// Find data and attribute data carry the same fields.
template <typename Data>
void FillFrom(const Data& data, SyncFileRecord& item) {
  item.type = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
  item.size = item.type ? 0 : (static_cast<int64_t>(data.nFileSizeHigh) << 32) + data.nFileSizeLow;
  item.createTime = UnixOf(data.ftCreationTime);
  item.modifyTime = UnixOf(data.ftLastWriteTime);
  item.attributes = data.dwFileAttributes;
}

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  if (!folder.empty() && (folder.back() == L'/' || folder.back() == L'\\')) return folder + name;
  return folder + L"/" + name;
}

// Relative path in server form: the root cut off, "\" between names.
std::wstring Relative(const std::wstring& path, const std::wstring& root) {
  std::wstring rel = path.size() >= root.size() ? path.substr(root.size()) : path;
  for (wchar_t& c : rel)
    if (c == L'/') c = L'\\';
  return rel;
}

using Take = std::function<void(SyncFileRecord&&, const std::wstring& full)>;

// The entries directly in one folder, in the layer's order, with their full paths.
void ListEntries(const std::wstring& folder, const std::wstring& root, const Take& take) {
  if (folder.empty()) return;  // names no folder (joined with a name it would be the root's)
  WIN32_FIND_DATAW data{};
  HANDLE find = engine::FindFirstFileLong(Join(folder, L"*.*"), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L".." || IsCacheFolderPath(name)) continue;
    SyncFileRecord item;
    FillFrom(data, item);
    item.name = name;
    const std::wstring full = Join(folder, name);
    item.serverPath = Relative(full, root);
    take(std::move(item), full);
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

// True when the linked folder `full` leads back to `folder` or a folder above it: going in
// would walk the same folders again without end.
bool LinksToAncestor(const std::wstring& folder, const std::wstring& full) {
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::canonical(win::FsPath(folder), ec);
  if (ec) return true;
  const std::filesystem::path target = std::filesystem::canonical(win::FsPath(full), ec);
  if (ec) return true;
  auto h = here.begin();
  for (auto t = target.begin(); t != target.end(); ++t, ++h)
    if (h == here.end() || *h != *t) return false;
  return true;
}

// Whether the scan goes into an entry of `folder`: folders, but no link back up the tree.
bool Walks(const std::wstring& folder, const SyncFileRecord& item, const std::wstring& full) {
  if (!item.IsFolder()) return false;
  return (item.attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 || !LinksToAncestor(folder, full);
}

// Everything below a folder, each folder before its contents.
void Scan(const std::wstring& folder, const std::wstring& root, const Take& take) {
  ListEntries(folder, root, [&](SyncFileRecord&& item, const std::wstring& full) {
    const bool walk = Walks(folder, item, full);
    take(std::move(item), full);
    if (walk) Scan(full, root, take);
  });
}

// Listing a large sync folder waits on the file system item by item (a stat and an attribute
// read each), so the folders directly inside the scanned one are listed side by side. What
// `take` gets, and in which order, is what `Scan` gives on one thread.
constexpr size_t kScanThreads = 4;

void ScanSideBySide(const std::wstring& folder, const std::wstring& root, const Take& take) {
  struct Top {
    SyncFileRecord item;
    std::wstring full;
    std::vector<std::pair<SyncFileRecord, std::wstring>> below;  // a folder's contents, in order
  };
  std::vector<Top> top;
  ListEntries(folder, root, [&](SyncFileRecord&& item, const std::wstring& full) { top.push_back({std::move(item), full, {}}); });
  std::vector<Top*> folders;
  for (Top& t : top)
    if (Walks(folder, t.item, t.full)) folders.push_back(&t);
  if (folders.size() < 2) {
    for (Top& t : top) {
      const bool walk = Walks(folder, t.item, t.full);
      take(std::move(t.item), t.full);
      if (walk) Scan(t.full, root, take);
    }
    return;
  }
  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t k; (k = next.fetch_add(1)) < folders.size();) {
      Top& t = *folders[k];
      Scan(t.full, root, [&t](SyncFileRecord&& item, const std::wstring& full) { t.below.emplace_back(std::move(item), full); });
    }
  };
  std::vector<std::thread> helpers;
  for (size_t n = 1; n < std::min(kScanThreads, folders.size()); ++n) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no thread to be had: this one lists the rest
    }
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  for (Top& t : top) {
    take(std::move(t.item), t.full);
    for (auto& [item, full] : t.below) take(std::move(item), full);
  }
}

}  // namespace

bool FillItemFromFile(const std::wstring& path, SyncFileRecord& item) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
  FillFrom(data, item);
  return true;
}

void ScanLocalFolderToList(std::list<SyncFileRecord>& list, const std::wstring& folder, const std::wstring& root) {
  ScanSideBySide(folder, root, [&](SyncFileRecord&& item, const std::wstring&) { list.push_back(std::move(item)); });
}

void ScanLocalFolderToMap(std::map<std::wstring, SyncFileRecord>& map, const std::wstring& folder,
                          const std::wstring& root) {
  ScanSideBySide(folder, root, [&](SyncFileRecord&& item, const std::wstring&) {
    const std::wstring key = LowerAscii(item.serverPath);
    map[key] = std::move(item);
  });
}

}  // namespace skysync
