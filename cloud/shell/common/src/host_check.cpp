// Host process and signature checks of the extensions.
#include "shell/host_check.h"

#include <cwctype>

#include "public/zr_cert.h"
#include "win/folders.h"

namespace shell {

bool IsFileManagerProcess() {
  const std::wstring image = win::ProgramPath();
  const size_t slash = image.find_last_of(L'/');
  std::wstring name = slash == std::wstring::npos ? image : image.substr(slash + 1);
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towlower(c));
  return name == L"explorer" || name == L"explorer.exe";
}

bool CheckFileCertificate(const std::wstring& path) {
  std::int32_t verdict = zr::kVerdictNone;
  if (!zr::CheckFileSignature(path.c_str(), nullptr, &verdict)) return false;
  return verdict != zr::kVerdictNone && verdict != zr::kVerdictInvalid;
}

}  // namespace shell
