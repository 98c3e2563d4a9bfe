#include "ui/ui_resource.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {
std::mutex& TableMutex() {
  static std::mutex m;
  return m;
}
std::map<HINSTANCE, std::map<UINT, std::wstring>>& Tables() {
  static auto* t = new std::map<HINSTANCE, std::map<UINT, std::wstring>>();
  return *t;
}
}  // namespace

void RegisterUIStringTable(HINSTANCE module, std::map<UINT, std::wstring> strings) {
  std::lock_guard<std::mutex> lock(TableMutex());
  Tables()[module] = std::move(strings);
}

void UnregisterUIStringTable(HINSTANCE module) {
  std::lock_guard<std::mutex> lock(TableMutex());
  Tables().erase(module);
}

int LoadUIString(HINSTANCE module, UINT id, LPWSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = 0;
  std::lock_guard<std::mutex> lock(TableMutex());
  auto t = Tables().find(module);
  if (t == Tables().end()) return 0;
  auto s = t->second.find(id);
  if (s == t->second.end()) return 0;
  const int n = std::min(static_cast<int>(s->second.size()), size - 1);
  std::memcpy(buffer, s->second.data(), sizeof(wchar_t) * static_cast<size_t>(n));
  buffer[n] = 0;
  return n;
}
