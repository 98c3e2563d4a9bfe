// The import's engine services over the engine binding.
#include "albums/import_engine_binding.h"

#include <cstddef>
#include <cstring>

#include "binding/zeroze_impl.h"

namespace skydesk {

namespace {

constexpr uint32_t kStateInCloud = 2;
constexpr uint32_t kStateInCloudShared = 10;

}  // namespace

CString BindingImportEngine::GetDiskRoot() { return CString(binding_.GetDiskRoot().c_str()); }

bool BindingImportEngine::HasCloudFile(const CString& path) {
  skyapi::FileItemRecord record{};
  if (!binding_.GetFileInfo(path.GetString(), record)) return false;
  return record.id != 0 || record.state == kStateInCloud || record.state == kStateInCloudShared;
}

bool BindingImportEngine::ListFolder(const CString& folder, std::vector<ImportEngineEntry>& out) {
  uint32_t count = 0;
  skyapi::PathInfoEntry* list = binding_.GetPathInfoList(folder.GetString(), 1, &count);
  if (!list) return false;
  for (uint32_t i = 0; i < count; ++i) {
    // The entry's head is the head of a file record: its state and size are read from it.
    skyapi::CacheItem head{};
    std::memcpy(&head, list[i].head, sizeof head);
    out.push_back(ImportEngineEntry{CString(list[i].path ? list[i].path : L""), head.state,
                                    static_cast<uint64_t>(head.size < 0 ? 0 : head.size)});
  }
  binding_.FreePathInfoList(list);
  return true;
}

uint64_t BindingImportEngine::GetFreeSpace() { return binding_.GetFreeSpace(); }

DWORD BindingImportEngine::GetStatusTime(bool force) {
  return binding_.GetSyncStatus(force ? 1 : 0).U32(skyapi::SyncStatusRecord::kTimeLeft);
}

void BindingImportEngine::PauseSync() {
  paused_ = true;
  binding_.StopSync();
}

void BindingImportEngine::ResumeSync() {
  binding_.StartSync();
  paused_ = false;
}

}  // namespace skydesk
