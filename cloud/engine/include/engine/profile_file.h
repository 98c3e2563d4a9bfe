// INI profile files of the engines: reads with the 8191-character limit the engines use,
// integer writes as decimal text, and new files made as empty UTF-16 files with a
// byte-order mark, so that the profile functions keep writing UTF-16 into them.
#pragma once
#include <string>

namespace engine {

constexpr unsigned kProfileValueChars = 8191;

std::wstring ReadProfileText(const wchar_t* section, const std::wstring& key, const std::wstring& def,
                             const std::wstring& file);
int ReadProfileInt(const wchar_t* section, const std::wstring& key, int def, const std::wstring& file);
int WriteProfileText(const wchar_t* section, const std::wstring& key, const std::wstring& text, const std::wstring& file);
int WriteProfileInt(const wchar_t* section, const std::wstring& key, int value, const std::wstring& file);
// Creates the file (and nothing else) as "\xFF\xFE" when it does not exist.
void EnsureUnicodeProfile(const std::wstring& file);

}  // namespace engine
