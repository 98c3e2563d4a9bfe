#include "extras/binding_services.h"

#include <algorithm>
#include <cstring>

#include "binding/virtual_paths.h"
#include "binding/zeroze_impl.h"
#include "front/file_item.h"

namespace extras {

int BindingDuplicateEngine::SyncState() {
  return static_cast<int>(binding_.GetSyncStatus(0).U32(skyapi::SyncStatusRecord::kDisplayStatus));
}

int BindingDuplicateEngine::FindDuplicateFiles(const std::wstring& folder, HWND window) {
  return binding_.FindDuplicateFiles(folder, window);
}

void BindingDuplicateEngine::StopFindDuplicate() { binding_.StopFindDuplicate(); }

void BindingDuplicateEngine::FreePathInfoList(skyapi::PathInfoEntry* array) {
  if (array != nullptr) binding_.FreePathInfoList(array);
}

std::wstring BindingDuplicateEngine::GetDiskRoot() { return binding_.GetDiskRoot(); }

void BindingDuplicateEngine::RequestRefresh() { binding_.RequestRefresh(); }

bool BindingDuplicateEngine::ListFolder(const std::wstring& folder, std::vector<CatalogueEntry>* entries) {
  entries->clear();
  uint32_t count = 0;
  skyapi::PathInfoEntry* list = binding_.GetPathInfoList(folder, 0, &count);
  if (list == nullptr) {
    // The engine gives no block for a folder without entries as for one it does not know:
    // the catalogue's own folders (and the mirror's root) are empty, anything else failed.
    const std::wstring root = desk::TrimTrailingSlashes(binding_.GetDiskRoot());
    if (!root.empty() && desk::TrimTrailingSlashes(folder) == root) return true;
    skyapi::FileItemRecord record;
    skyapi::Zero(record);
    return binding_.GetFileInfo(folder, record) && record.isFolder != 0;
  }
  count = PackedEntryCount(list, count);
  for (uint32_t i = 0; i < count; ++i) {
    // The entry's head is the head of a file record: the folder flag is read from it.
    skyapi::CacheItem head{};
    std::memcpy(&head, list[i].head, sizeof head);
    if (list[i].path != nullptr) entries->push_back(CatalogueEntry{list[i].path, head.isFolder != 0});
  }
  binding_.FreePathInfoList(list);
  return true;
}

bool BindingDuplicateEngine::FileStamp(const std::wstring& file, CopyStamp* stamp) {
  skyapi::FileItemRecord record;
  skyapi::Zero(record);
  if (!binding_.GetFileInfo(file, record) || record.isFolder != 0) return false;
  *stamp = CopyStamp{record.size, record.modified, record.version};
  return true;
}

bool BindingDuplicateEngine::FolderRecord(const std::wstring& folder, uint64_t* filetime) {
  skyapi::FileItemRecord record;
  skyapi::Zero(record);
  // Known to the service: it carries the service's id, or a version the service gave it (the
  // engine keeps no id for the folders it made itself).
  if (!binding_.GetFileInfo(folder, record) || (record.id == 0 && record.version <= 0)) return false;
  *filetime = record.modified;
  return true;
}

}  // namespace extras

#include "foundation/ui_config.h"
#include "ui/message_box.h"

namespace extras {

bool BindingSpeedTestHost::IsUploading() { return binding_.IsUploading(); }
bool BindingSpeedTestHost::IsDownloading() { return binding_.IsDownloading(); }
void BindingSpeedTestHost::SetUserInt(const std::wstring& key, int value) { binding_.SetUserInt(key, value); }
int BindingSpeedTestHost::GetSpeedLimitUp() { return config_.GetSpeedLimitUp(); }
int BindingSpeedTestHost::GetSpeedLimitDown() { return config_.GetSpeedLimitDown(); }
int BindingSpeedTestHost::MessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags) {
  return UIMessageBoxWnd(owner, text.c_str(), caption.c_str(), flags);
}

}  // namespace extras
