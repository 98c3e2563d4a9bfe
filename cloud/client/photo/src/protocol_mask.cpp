// Masking credentials in JSON reply bodies.
#include "photo/protocol_mask.h"

#include <algorithm>
#include <cctype>

#include "commands/protocol_log.h"

namespace skydesk {

namespace {

bool IsMaskedMember(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  static const char* const kNames[] = {"tk", "etk", "key", "token", "sess_key", "password", "pwd", "cookie", "q", "t", "iv"};
  for (const char* n : kNames) {
    if (name == n) return true;
  }
  return name.size() > 4 && name.compare(name.size() - 4, 4, "_key") == 0;
}

// The end of the JSON string that starts at `open` (a quote), honouring escapes.
size_t StringEnd(const std::string& text, size_t open) {
  for (size_t i = open + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i;
    }
  }
  return std::string::npos;
}

}  // namespace

std::string MaskAlbumProtocolText(std::string text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '"') {
      out += text[i++];
      continue;
    }
    const size_t close = StringEnd(text, i);
    if (close == std::string::npos) return MaskProtocolText(out + text.substr(i));
    const std::string name = text.substr(i + 1, close - i - 1);
    out.append(text, i, close - i + 1);
    i = close + 1;
    size_t colon = i;
    while (colon < text.size() && std::isspace(static_cast<unsigned char>(text[colon]))) ++colon;
    if (colon >= text.size() || text[colon] != ':' || !IsMaskedMember(name)) continue;
    size_t value = colon + 1;
    while (value < text.size() && std::isspace(static_cast<unsigned char>(text[value]))) ++value;
    out.append(text, i, value - i);
    if (value < text.size() && text[value] == '"') {
      const size_t end = StringEnd(text, value);
      out += "\"******\"";
      if (end == std::string::npos) return MaskProtocolText(out);
      i = end + 1;
    } else {
      size_t end = value;
      while (end < text.size() && text[end] != ',' && text[end] != '}' && text[end] != ']' &&
             !std::isspace(static_cast<unsigned char>(text[end]))) {
        ++end;
      }
      if (end > value) out += "******";
      i = end;
    }
  }
  return MaskProtocolText(out);
}

}  // namespace skydesk
