// Server addresses of the service: which addresses are "p" or backup addresses (by command
// family, so that requests to them carry "&addrtype=p" or "&addrtype=b"), and when each
// address last failed, so that recently failed addresses are tried last.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace cloudreq {

class AddressRegistry {
 public:
  enum Kind : int { kTyped = 1, kBackup = 2 };

  void SetFailureWindows(uint32_t plainMs, uint32_t typedMs);
  void AddTypedAddresses(const std::wstring& part1, const std::wstring& part2, const std::wstring& part3,
                         int command);
  void AddBackupAddresses(const std::wstring& list, int command);
  void MarkFailed(const std::wstring& address);
  std::string GetAddrTypeSuffix(const std::wstring& address, int command);
  bool IsTypedAddress(const std::wstring& address);
  void MoveRecentFailuresLast(std::vector<std::wstring>& list);

 private:
  std::map<std::wstring, int>& FamilyOf(int command);
  bool IsTypedLocked(const std::wstring& address);

  uint32_t plainWindow_ = 300000;
  uint32_t typedWindow_ = 1800000;
  std::mutex lock_;
  std::map<std::wstring, uint32_t> failures_;
  std::map<std::wstring, int> download_;
  std::map<std::wstring, int> other_;
  std::map<std::wstring, int> upload_;
};

// Splits at "," and drops empty parts.
std::vector<std::wstring> SplitAddressList(const std::wstring& list);

}  // namespace cloudreq

// skyapi names these pieces as its own.
namespace skyapi {
using cloudreq::AddressRegistry;
using cloudreq::SplitAddressList;
}  // namespace skyapi
