// The folder trees' catalogue over the engine binding.
#include "netdisk/explorer_catalogue.h"

#include <cwchar>

#include "binding/zeroze_impl.h"

std::wstring BindingExplorerCatalogue::GetDiskRoot() { return m_binding.GetDiskRoot(); }

bool BindingExplorerCatalogue::ListFolders(const std::wstring& fullPath, std::vector<std::wstring>* folders) {
  std::vector<skyapi::FileItemRecord> records;
  if (!m_binding.GetPathInfoTree(fullPath, 0, records, 1)) return false;
  for (const skyapi::FileItemRecord& record : records)
    folders->emplace_back(record.localPath, wcsnlen(record.localPath, skyapi::kPathChars));
  return true;
}
