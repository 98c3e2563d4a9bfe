#include "request/reply_log.h"

#include <cctype>
#include <cstring>

namespace cloudreq {

namespace {

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::string MaskCredentialAttributes(std::string xml) {
  static const char kMask[] = "******";
  for (const char* name : {"token", "key", "iv"}) {
    const size_t n = std::strlen(name);
    for (size_t at = xml.find(name); at != std::string::npos; at = xml.find(name, at + 1)) {
      // A whole attribute name ("pkey" and "ivory" are other names; "sess_key" is a key).
      if (at > 0 && IsNameChar(xml[at - 1])) continue;
      size_t i = at + n;
      while (i < xml.size() && std::isspace(static_cast<unsigned char>(xml[i]))) ++i;
      if (i >= xml.size() || xml[i] != '=') continue;
      ++i;
      while (i < xml.size() && std::isspace(static_cast<unsigned char>(xml[i]))) ++i;
      if (i >= xml.size() || (xml[i] != '"' && xml[i] != '\'')) continue;
      const char quote = xml[i];
      const size_t start = i + 1;
      size_t end = xml.find(quote, start);
      if (end == std::string::npos) end = xml.size();
      xml.replace(start, end - start, kMask);
      at = start;
    }
  }
  return xml;
}

std::wstring BreakBetweenTags(const std::wstring& text) {
  std::wstring spread;
  spread.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    spread += text[i];
    if (text[i] == L'>' && i + 1 < text.size() && text[i + 1] == L'<') spread += L"\r\n";
  }
  return spread;
}

}  // namespace cloudreq
