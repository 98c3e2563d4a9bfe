// Reading the service's XML replies: a guarded in-place parse and the attribute readers.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include <rapidxml.hpp>

namespace cloudreq {

using XmlNode = rapidxml::xml_node<char>;

// Deepest element nesting a reply may have; deeper documents are refused before parsing.
constexpr int kMaxXmlDepth = 256;

// A document parsed in place in its own copy of the bytes (NUL-terminated).
class XmlReplyDocument {
 public:
  // False for a document that is not well-formed or nests too deeply.
  bool Parse(const char* bytes, size_t length);
  // The top-level element "response", or null.
  XmlNode* Response();
  XmlNode* Root();

 private:
  std::unique_ptr<char[]> buffer_;
  rapidxml::xml_document<char> document_;
};

// Element nesting of a text as the parser would descend into it.
int MaxElementDepth(const char* text, size_t length, int stopAbove);

int32_t GetAttrInt(const XmlNode* element, const char* name, int32_t fallback);
int64_t GetAttrInt64(const XmlNode* element, const char* name, int64_t fallback);
std::string GetAttrStrA(const XmlNode* element, const char* name, const std::string& fallback);
std::wstring GetAttrStrW(const XmlNode* element, const char* name, const std::wstring& fallback);
// "a,b,c[,...]" into three parts; fewer than three pieces leave all three empty.
void SplitAddressTriple(const std::wstring& text, std::wstring (&parts)[3]);

// The first child element of that name.
XmlNode* FirstChild(const XmlNode* element, const char* name);

}  // namespace cloudreq

// skyapi names these pieces as its own.
namespace skyapi {
using cloudreq::XmlNode;
using cloudreq::kMaxXmlDepth;
using cloudreq::XmlReplyDocument;
using cloudreq::MaxElementDepth;
using cloudreq::GetAttrInt;
using cloudreq::GetAttrInt64;
using cloudreq::GetAttrStrA;
using cloudreq::GetAttrStrW;
using cloudreq::SplitAddressTriple;
using cloudreq::FirstChild;
}  // namespace skyapi
