#include "sync/file_record.h"

#include <functional>

#include "engine/file_system.h"
#include "sync/util.h"
#include "win/file.h"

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

void Scan(const std::wstring& folder, const std::wstring& root,
          const std::function<void(SyncFileRecord&&, const std::wstring& full)>& take) {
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
    const bool isFolder = item.type != 0;
    take(std::move(item), full);
    if (isFolder) Scan(full, root, take);
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

}  // namespace

bool FillItemFromFile(const std::wstring& path, SyncFileRecord& item) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
  FillFrom(data, item);
  return true;
}

void ScanLocalFolderToList(std::list<SyncFileRecord>& list, const std::wstring& folder, const std::wstring& root) {
  Scan(folder, root, [&](SyncFileRecord&& item, const std::wstring&) { list.push_back(std::move(item)); });
}

void ScanLocalFolderToMap(std::map<std::wstring, SyncFileRecord>& map, const std::wstring& folder,
                          const std::wstring& root) {
  Scan(folder, root, [&](SyncFileRecord&& item, const std::wstring&) {
    const std::wstring key = LowerAscii(item.serverPath);
    map[key] = std::move(item);
  });
}

}  // namespace skysync
