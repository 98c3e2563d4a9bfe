#include "request/reply_xml.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "win/text.h"

namespace cloudreq {

namespace {

// Position after the first occurrence of `pattern` at or after `i`, or `length`.
template <size_t N>
size_t SkipPast(const char* text, size_t length, size_t i, const char (&pattern)[N]) {
  constexpr size_t n = N - 1;
  while (i + n <= length) {
    const void* at = std::memchr(text + i, pattern[0], length - n + 1 - i);
    if (!at) break;
    i = static_cast<size_t>(static_cast<const char*>(at) - text);
    if (std::memcmp(text + i, pattern, n) == 0) return i + n;
    ++i;
  }
  return length;
}

}  // namespace

int MaxElementDepth(const char* text, size_t length, int stopAbove) {
  int depth = 0;
  int deepest = 0;
  size_t i = 0;
  while (i < length) {
    if (text[i] != '<') {
      const void* next = std::memchr(text + i, '<', length - i);
      if (!next) break;
      i = static_cast<size_t>(static_cast<const char*>(next) - text);
    }
    if (i + 1 >= length) break;
    const char next = text[i + 1];
    if (next == '/') {
      if (depth > 0) --depth;
      i = SkipPast(text, length, i + 2, ">");
    } else if (next == '?') {
      i = SkipPast(text, length, i + 2, "?>");
    } else if (next == '!') {
      if (length - i >= 4 && std::memcmp(text + i, "<!--", 4) == 0)
        i = SkipPast(text, length, i + 4, "-->");
      else if (length - i >= 9 && std::memcmp(text + i, "<![CDATA[", 9) == 0)
        i = SkipPast(text, length, i + 9, "]]>");
      else
        i = SkipPast(text, length, i + 2, ">");
    } else {
      // A start tag: quoted attribute values may hold ">".
      size_t j = i + 1;
      char quote = 0;
      bool closed = false;
      for (; j < length; ++j) {
        const char c = text[j];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          closed = true;
          break;
        }
      }
      ++depth;
      if (depth > deepest) deepest = depth;
      if (deepest > stopAbove) return deepest;
      if (closed && j > i + 1 && text[j - 1] == '/') --depth;
      i = j + 1;
    }
  }
  return deepest;
}

bool XmlReplyDocument::Parse(const char* bytes, size_t length) {
  if (!bytes) return false;
  // A document read again drops what the last parse left (its nodes and their memory).
  document_.clear();
  buffer_.reset();
  // Each level takes two bytes at the least ("<>" counts as one): a shorter text cannot nest
  // too deeply and needs no scan.
  if (length >= 2 * (kMaxXmlDepth + 1) && MaxElementDepth(bytes, length, kMaxXmlDepth) > kMaxXmlDepth) return false;
  buffer_.reset(new (std::nothrow) char[length + 4]);
  if (!buffer_) return false;
  std::memcpy(buffer_.get(), bytes, length);
  std::memset(buffer_.get() + length, 0, 4);
  try {
    document_.parse<rapidxml::parse_default>(buffer_.get());
  } catch (const rapidxml::parse_error&) {
    document_.clear();
    return false;
  }
  return true;
}

XmlNode* XmlReplyDocument::Root() { return &document_; }

XmlNode* XmlReplyDocument::Response() { return document_.first_node("response"); }

void SplitAddressTriple(const std::wstring& text, std::wstring (&parts)[3]) {
  std::vector<std::wstring> pieces;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(L',', start);
    pieces.push_back(text.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start));
    if (comma == std::wstring::npos) break;
    start = comma + 1;
  }
  for (auto& p : parts) p.clear();
  if (pieces.size() >= 3)
    for (int i = 0; i < 3; ++i) parts[i] = pieces[static_cast<size_t>(i)];
}

XmlNode* FirstChild(const XmlNode* element, const char* name) {
  return element ? element->first_node(name) : nullptr;
}

namespace {

const rapidxml::xml_attribute<char>* Attr(const XmlNode* element, const char* name) {
  return element ? element->first_attribute(name) : nullptr;
}

std::string Value(const rapidxml::xml_attribute<char>* attribute) {
  return std::string(attribute->value(), attribute->value_size());
}

}  // namespace

int64_t GetAttrInt64(const XmlNode* element, const char* name, int64_t fallback) {
  const auto* attribute = Attr(element, name);
  if (!attribute) return fallback;
  const std::string text = Value(attribute);
  errno = 0;
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  return value;
}

int32_t GetAttrInt(const XmlNode* element, const char* name, int32_t fallback) {
  const auto* attribute = Attr(element, name);
  if (!attribute) return fallback;
  const long long value = std::strtoll(Value(attribute).c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int32_t>(value);
}

std::string GetAttrStrA(const XmlNode* element, const char* name, const std::string& fallback) {
  const auto* attribute = Attr(element, name);
  return attribute ? Value(attribute) : fallback;
}

std::wstring GetAttrStrW(const XmlNode* element, const char* name, const std::wstring& fallback) {
  const auto* attribute = Attr(element, name);
  return attribute ? win::Utf8ToWide(Value(attribute)) : fallback;
}

}  // namespace cloudreq
