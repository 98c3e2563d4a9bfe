#include "request/address_registry.h"

#include "win/time.h"

namespace cloudreq {

std::vector<std::wstring> SplitAddressList(const std::wstring& list) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(L',', start);
    if (comma == std::wstring::npos) comma = list.size();
    if (comma > start) parts.push_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  return parts;
}

std::map<std::wstring, int>& AddressRegistry::FamilyOf(int command) {
  if (command == 30) return download_;
  if (command == 40) return upload_;
  return other_;
}

void AddressRegistry::SetFailureWindows(uint32_t plainMs, uint32_t typedMs) {
  std::lock_guard<std::mutex> hold(lock_);
  plainWindow_ = plainMs;
  typedWindow_ = typedMs;
}

void AddressRegistry::AddTypedAddresses(const std::wstring& part1, const std::wstring&, const std::wstring& part3,
                                        int command) {
  if (part1.empty() || part3 != L"p") return;
  std::lock_guard<std::mutex> hold(lock_);
  FamilyOf(command)[part1] = kTyped;
}

void AddressRegistry::AddBackupAddresses(const std::wstring& list, int command) {
  if (list.empty()) return;
  std::lock_guard<std::mutex> hold(lock_);
  auto& family = FamilyOf(command);
  for (const std::wstring& piece : SplitAddressList(list)) family[piece] = kBackup;
}

void AddressRegistry::MarkFailed(const std::wstring& address) {
  if (address.empty()) return;
  std::lock_guard<std::mutex> hold(lock_);
  failures_[address] = GetTickCount();
}

std::string AddressRegistry::GetAddrTypeSuffix(const std::wstring& address, int command) {
  std::lock_guard<std::mutex> hold(lock_);
  auto& family = FamilyOf(command);
  auto it = family.find(address);
  if (it == family.end()) return std::string();
  if (it->second == kTyped) return "&addrtype=p";
  if (it->second == kBackup) return "&addrtype=b";
  return std::string();
}

bool AddressRegistry::IsTypedLocked(const std::wstring& address) {
  for (auto* family : {&download_, &upload_, &other_}) {
    auto it = family->find(address);
    if (it != family->end()) return it->second == kTyped || it->second == kBackup;
  }
  return false;
}

bool AddressRegistry::IsTypedAddress(const std::wstring& address) {
  std::lock_guard<std::mutex> hold(lock_);
  return IsTypedLocked(address);
}

void AddressRegistry::MoveRecentFailuresLast(std::vector<std::wstring>& list) {
  std::lock_guard<std::mutex> hold(lock_);
  if (failures_.empty()) return;
  const uint32_t now = GetTickCount();
  std::vector<std::wstring> fine, failed;
  for (const std::wstring& address : list) {
    const uint32_t window = IsTypedLocked(address) ? typedWindow_ : plainWindow_;
    auto it = failures_.find(address);
    if (it != failures_.end() && static_cast<uint32_t>(now - it->second) < window)
      failed.push_back(address);
    else
      fine.push_back(address);
  }
  if (failed.empty()) return;
  fine.insert(fine.end(), failed.begin(), failed.end());
  list.swap(fine);
}

}  // namespace cloudreq
