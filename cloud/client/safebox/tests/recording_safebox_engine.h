// A safe-box engine binding for tests that only need the mirror's root and the remote paths
// of the downloads the manager hands to the engine.
#pragma once
#include <string>
#include <vector>

#include "safebox/safebox_manager.h"

namespace safebox_test {

class RecordingSafeBoxEngine : public skydesk::ISafeBoxEngineBinding {
 public:
  std::wstring GetDiskRoot() override { return L"/mirror"; }
  void CleanSafeBoxThumbnails() override {}
  void SetThumbSize(const std::wstring&) override {}
  void AddThumbItems(const std::vector<skydesk::GroupThumbItem>&) override {}
  std::wstring ToCloudPath(const std::wstring& local) override { return local; }
  int GetFolderFlag(const std::wstring&) override { return -1; }
  void SafeBoxAddDownload(const std::wstring&, const std::wstring&, const std::wstring& remotePath,
                          const std::wstring&) override {
    downloads.push_back(remotePath);
  }
  void SafeBoxCancelDownload(const std::wstring&, const std::wstring&, int) override {}
  void SafeBoxAddUpload(const std::wstring&, const std::wstring&, const std::wstring&) override {}
  void SafeBoxCancelUpload(const std::wstring&) override {}

  std::vector<std::wstring> downloads;  // remote paths, in order
};

}  // namespace safebox_test
