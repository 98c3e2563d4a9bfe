#include "foundation/client_secrets.h"

#include <mutex>
#include <optional>

#include "win/error.h"
#include "win/registry.h"
#include "win/text.h"

namespace {

constexpr const wchar_t* kSettingsKey = L"Software\\VexaCloudUI\\Settings";
constexpr const wchar_t* kDefaultAppSecret = L"5c1f0e7a93b24d68a0e1c9f3b7d2a6e4";
constexpr const wchar_t* kDefaultAccountSecret = L"vq7Lm2xK9";
constexpr const char* kDefaultRecordKey = "Ar0#kz2";
constexpr const char* kDefaultAccountParamKey = "q3mzt5wk";

std::mutex g_lock;
std::optional<std::wstring> g_appSecret;
std::optional<std::wstring> g_accountSecret;
std::optional<std::string> g_recordKey;
std::optional<std::string> g_accountParamKey;

bool IsPlainAscii(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E) return false;
  return true;
}

}  // namespace

std::wstring ReadClientSetting(const wchar_t* name) {
  wchar_t buffer[256] = {};
  DWORD size = sizeof(buffer) - sizeof(wchar_t);
  DWORD type = 0;
  if (SHGetValueW(HKEY_CURRENT_USER, kSettingsKey, name, &type, buffer, &size) != ERROR_SUCCESS || type != REG_SZ)
    return std::wstring();
  return std::wstring(buffer);
}

bool IsSignSecretText(const std::wstring& text) {
  if (text.size() != 32) return false;
  for (wchar_t c : text)
    if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'))) return false;
  return true;
}

std::wstring GetAppSignSecret() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_appSecret) {
    std::wstring stored = ReadClientSetting(L"SignSecret");
    g_appSecret = IsSignSecretText(stored) ? stored : kDefaultAppSecret;
  }
  return *g_appSecret;
}

void SetAppSignSecret(const std::wstring& secret) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_appSecret = secret;
}

std::wstring GetAccountSignSecret() {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_accountSecret) return *g_accountSecret;
  }
  std::wstring stored = ReadClientSetting(L"SignSalt");
  return stored.size() == 9 ? stored : std::wstring(kDefaultAccountSecret);
}

void SetAccountSignSecret(const std::wstring& secret) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_accountSecret = secret;
}

std::string GetAccountParamKey() {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_accountParamKey) return *g_accountParamKey;
  }
  std::string stored = win::WideToUtf8(ReadClientSetting(L"ParamKey"));
  return (stored.size() == 8 && IsPlainAscii(stored)) ? stored : std::string(kDefaultAccountParamKey);
}

void SetAccountParamKey(const std::string& key) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_accountParamKey = key;
}

std::string GetRecordFileKey() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_recordKey) {
    std::string stored = win::WideToUtf8(ReadClientSetting(L"RecordKey"));
    g_recordKey = (stored.size() == 7 && IsPlainAscii(stored)) ? stored : std::string(kDefaultRecordKey);
  }
  return *g_recordKey;
}

void SetRecordFileKey(const std::string& key) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_recordKey = key;
}
