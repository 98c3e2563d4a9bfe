#include "foundation/client_secrets.h"

#include <gtest/gtest.h>

#include "suite_roots.h"
#include "win/registry.h"

// The first reader of a process takes a usable registry value; a malformed one falls back
// to the built-in default. Runs in a child so the process-wide cache starts empty.
TEST(ClientSecrets, RegistryValueReplacesTheDefault) {
  EXPECT_EXIT(
      {
        SuiteRoots roots;
        const wchar_t* key = L"Software\\VexaCloudUI\\Settings";
        std::wstring secret(32, L'a');
        SHSetValueW(HKEY_CURRENT_USER, key, L"SignSecret", REG_SZ, secret.c_str(),
                    static_cast<DWORD>((secret.size() + 1) * sizeof(wchar_t)));
        std::wstring badKey = L"toolongkey";
        SHSetValueW(HKEY_CURRENT_USER, key, L"RecordKey", REG_SZ, badKey.c_str(),
                    static_cast<DWORD>((badKey.size() + 1) * sizeof(wchar_t)));
        bool ok = GetAppSignSecret() == secret && GetRecordFileKey().size() == 7 &&
                  GetRecordFileKey() != "toolong" && GetAccountSignSecret().size() == 9;
        SetAppSignSecret(L"0123456789abcdef0123456789abcdef");
        ok = ok && GetAppSignSecret() == L"0123456789abcdef0123456789abcdef";
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
