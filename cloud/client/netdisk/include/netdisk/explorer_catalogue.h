// BindingExplorerCatalogue: the folder trees' catalogue (IExplorerCatalogue) served from the
// engine binding's mirror: the local cache root and the folders directly inside a path.
#pragma once
#include <string>
#include <vector>

#include "lists/explorer_element.h"

namespace desk {
class ZErozeimpl;
}

class BindingExplorerCatalogue : public IExplorerCatalogue {
 public:
  explicit BindingExplorerCatalogue(desk::ZErozeimpl& binding) : m_binding(binding) {}
  std::wstring GetDiskRoot() override;
  bool ListFolders(const std::wstring& fullPath, std::vector<std::wstring>* folders) override;

 private:
  desk::ZErozeimpl& m_binding;
};
