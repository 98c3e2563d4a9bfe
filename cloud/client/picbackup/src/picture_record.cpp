// The picture key.
#include "picbackup/picture_record.h"

#include <cwctype>

#include "foundation/hash.h"
#include "win/text.h"

namespace picbackup {

std::wstring MakePictureKey(const std::wstring& path) {
  std::wstring lower(path);
  for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
  const std::string bytes = win::WideToUtf8(lower);
  return Md5Text(bytes.data(), bytes.size(), 0).str();
}

}  // namespace picbackup
