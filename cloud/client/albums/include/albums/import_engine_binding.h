// The import's engine services over the program's engine binding (ZErozeimpl).
#pragma once
#include <atomic>

#include "albums/import_records.h"

namespace desk {
class ZErozeimpl;
}

namespace skydesk {

class BindingImportEngine : public IImportEngine {
 public:
  explicit BindingImportEngine(desk::ZErozeimpl& binding) : binding_(binding) {}
  CString GetDiskRoot() override;
  // The engine knows the path and has it in the cloud (a remote id, or an in-cloud state).
  bool HasCloudFile(const CString& path) override;
  bool ListFolder(const CString& folder, std::vector<ImportEngineEntry>& out) override;
  uint64_t GetFreeSpace() override;
  DWORD GetStatusTime(bool force) override;
  void PauseSync() override;
  void ResumeSync() override;
  bool IsSyncPaused() override { return paused_.load(); }

 private:
  desk::ZErozeimpl& binding_;
  std::atomic<bool> paused_{false};
};

}  // namespace skydesk
