#include "public/machine_id.h"

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <strings.h>

#include "win/error.h"
#include "win/registry.h"
#include "win/text.h"

namespace pub {
namespace {

std::atomic<MachineHardware*> g_hardware{nullptr};

const wchar_t kCacheKey[] = L"Software\\Gardel\\Kestrun";
const wchar_t kCacheValue[] = L"mid";
const char kFailedText[] = "Mid2Failed";

void RemoveTrailingSpaces(std::string& s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
}

bool ReadCachedMachineId(std::string& id) {
  wchar_t data[513] = {};
  DWORD size = 1024;
  DWORD type = 0;
  if (SHGetValueW(HKEY_LOCAL_MACHINE, kCacheKey, kCacheValue, &type, data, &size) != ERROR_SUCCESS || type != REG_SZ)
    return false;
  std::string value = win::WideToAnsi(data);
  if (value.size() != 64) return false;
  std::string first = value.substr(0, 32);
  std::string check = value.substr(32);
  if (strcasecmp(MachineIdDigest(first).c_str(), check.c_str()) != 0) return false;
  id = first;
  return true;
}

void WriteCachedMachineId(const std::string& id) {
  std::wstring value = win::AnsiToWide(id + MachineIdDigest(id));
  // Without write access to the machine hive nothing is cached; that is not an error.
  SHSetValueW(HKEY_LOCAL_MACHINE, kCacheKey, kCacheValue, REG_SZ, value.c_str(),
              static_cast<DWORD>(value.size() * sizeof(wchar_t)));
}

}  // namespace

MachineHardware* SetMachineHardware(MachineHardware* hardware) { return g_hardware.exchange(hardware); }

std::string MachineIdDigest(const std::string& text) {
  const std::string m = text.substr(0, 259);
  MD5_CTX ctx;
  MD5_Init(&ctx);
  MD5_Update(&ctx, m.data(), m.size());
  unsigned char first[16];
  MD5_CTX done = ctx;
  MD5_Final(first, &done);
  // Padded message length N (congruent to 56 modulo 64) and its last 56 bytes X.
  std::string padded = m + '\x80';
  while (padded.size() % 64 != 56) padded += '\0';
  const std::uint64_t n = padded.size();
  const std::string x = padded.substr(padded.size() - 56);
  // Continue the compression from the state of the first digest over two blocks.
  MD5_CTX more;
  MD5_Init(&more);
  auto word = [&](int i) {
    return static_cast<MD5_LONG>(first[i * 4]) | (static_cast<MD5_LONG>(first[i * 4 + 1]) << 8) |
           (static_cast<MD5_LONG>(first[i * 4 + 2]) << 16) | (static_cast<MD5_LONG>(first[i * 4 + 3]) << 24);
  };
  more.A = word(0);
  more.B = word(1);
  more.C = word(2);
  more.D = word(3);
  unsigned char block[64] = {};
  std::memcpy(block, x.data(), 56);
  block[56] = 0x80;
  MD5_Transform(&more, block);
  std::memset(block, 0, sizeof block);
  const std::uint64_t bits = 8 * n;
  for (int i = 0; i < 8; ++i) block[56 + i] = static_cast<unsigned char>(bits >> (8 * i));
  MD5_Transform(&more, block);
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (MD5_LONG w : {more.A, more.B, more.C, more.D})
    for (int i = 0; i < 4; ++i) {
      unsigned char b = static_cast<unsigned char>(w >> (8 * i));
      out += kDigits[b >> 4];
      out += kDigits[b & 15];
    }
  return out;
}

std::string BuildHardwareText(MachineHardware& hardware) {
  std::string text, part;
  if (hardware.CpuText(part)) text += part;
  part.clear();
  if (hardware.DiskSerial(part)) {
    RemoveTrailingSpaces(part);
    text += part;
  }
  part.clear();
  if (hardware.NetworkAddress(part)) text += part;
  return text.empty() ? kFailedText : text;
}

void BuildMachineId(char* buffer, int capacity) {
  if (!buffer || capacity < 32) return;
  std::string id;
  if (!ReadCachedMachineId(id)) {
    MachineHardware* hw = g_hardware.load();
    const std::string text = BuildHardwareText(hw ? *hw : SystemMachineHardware());
    id = MachineIdDigest(text);
    if (text != kFailedText) WriteCachedMachineId(id);
  }
  const size_t n = std::min(id.size(), static_cast<size_t>(capacity - 1));
  std::memcpy(buffer, id.data(), n);
  buffer[n] = '\0';
}

int GetMachineIdA(char* buffer, int capacity) {
  if (!buffer || capacity <= 0) return 0;
  std::memset(buffer, 0, static_cast<size_t>(capacity));
  BuildMachineId(buffer, capacity);
  return 1;
}

int GetMachineId(wchar_t* buffer, int capacity) {
  if (!buffer || capacity <= 0) return 0;
  char narrow[260] = {};
  BuildMachineId(narrow, sizeof narrow);
  std::fill(buffer, buffer + capacity, L'\0');
  const std::wstring wide = win::AnsiToWide(narrow);
  const size_t n = std::min(wide.size(), static_cast<size_t>(capacity - 1));
  std::copy(wide.begin(), wide.begin() + static_cast<long>(n), buffer);
  return 1;
}

}  // namespace pub
