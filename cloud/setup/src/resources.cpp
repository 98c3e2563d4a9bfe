#include "setup/resources.h"

#include <map>
#include <mutex>
#include <utility>

namespace setup {
namespace {

std::mutex g_lock;
std::map<std::pair<std::wstring, std::wstring>, ResourceBytes>& Table() {
  static std::map<std::pair<std::wstring, std::wstring>, ResourceBytes> table;
  return table;
}

}  // namespace

void RegisterResource(const std::wstring& name, const std::wstring& type, const void* data, size_t size) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (data == nullptr) Table().erase({name, type});
  else Table()[{name, type}] = ResourceBytes{data, size};
}

bool FindResourceBytes(const std::wstring& name, const std::wstring& type, ResourceBytes& out) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto it = Table().find({name, type});
  if (it == Table().end() || it->second.size == 0) return false;
  out = it->second;
  return true;
}

}  // namespace setup
