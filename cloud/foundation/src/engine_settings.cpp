#include "foundation/engine_settings.h"

#include <atomic>
#include <string>

#include "foundation/hash.h"
#include "win/crypt.h"
#include "win/text.h"

namespace {

std::atomic<IEngineUserSettings*> g_settings{nullptr};
constexpr const wchar_t* kDescription = L"VexaCloud remembered password";

}  // namespace

void ZErozeimpl::SetInterface(IEngineUserSettings* settings) { g_settings = settings; }

int ZErozeimpl::GetUserInt(const wchar_t* key, int defaultValue) {
  IEngineUserSettings* settings = g_settings;
  return settings ? settings->GetUserInt(key, defaultValue) : defaultValue;
}

int ZErozeimpl::SetUserInt(const wchar_t* key, int value) {
  IEngineUserSettings* settings = g_settings;
  return settings ? settings->SetUserInt(key, value) : 0;
}

int ProtectPassword(const CString& password, CString& out) {
  out.Empty();
  std::string bytes = win::WideToUtf16Le(password.view());
  DATA_BLOB in{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())};
  DATA_BLOB sealed{0, nullptr};
  if (!CryptProtectData(&in, kDescription, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &sealed)) return 0;
  out = BytesToHex(sealed.pbData, sealed.cbData);
  LocalFree(sealed.pbData);
  return 1;
}

int UnprotectPassword(const CString& text, CString& password) {
  password.Empty();
  if (text.IsEmpty() || text.GetLength() % 2 != 0) return 0;
  std::string bytes;
  for (int i = 0; i < text.GetLength(); i += 2) {
    int high = win::HexDigitValue(text[i]);
    int low = win::HexDigitValue(text[i + 1]);
    if (high < 0 || low < 0) return 0;
    bytes += static_cast<char>(high * 16 + low);
  }
  DATA_BLOB in{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())};
  DATA_BLOB plain{0, nullptr};
  LPWSTR description = nullptr;
  if (!CryptUnprotectData(&in, &description, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &plain)) return 0;
  const bool ours = description != nullptr && std::wstring(description) == kDescription;
  LocalFree(description);
  if (ours) password = CString(win::Utf16LeToWide(std::string_view(reinterpret_cast<char*>(plain.pbData), plain.cbData)).c_str());
  if (plain.pbData) {
    std::fill(plain.pbData, plain.pbData + plain.cbData, 0);
    LocalFree(plain.pbData);
  }
  return ours ? 1 : 0;
}
