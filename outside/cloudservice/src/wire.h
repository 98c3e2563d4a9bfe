// Wire helpers of the cloud service: parameter lists, URL coding, the request
// signature, digests, the AES and zlib forms of transfer blocks and XML replies.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cloudservice {

using Param = std::pair<std::string, std::string>;
using ParamList = std::vector<Param>;

std::string UrlDecode(std::string_view text, bool plusIsSpace = true);
// Well-formed UTF-8: no stray or missing continuation bytes, no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool ValidUtf8(std::string_view text);
std::string UrlEncode(std::string_view text);
// "a=1&b=2&" -> pairs in order, values decoded.
ParamList ParseQuery(std::string_view query);
// "a=1; b=2; " -> pairs in order, values decoded.
ParamList ParseCookie(std::string_view cookie);
// "a|b||c" -> {"a", "b", "c"}: the pieces between bars, empty ones dropped.
std::vector<std::string> SplitBar(std::string_view text);
// First value whose name equals name (ASCII case ignored); empty when absent.
std::string Find(const ParamList& list, std::string_view name, bool* found = nullptr);

// The request signature: pairs sorted stably by name (ASCII case folded), joined
// as name=value without separators, the secret appended, MD5 in lower-case hex.
std::string SignPairs(const ParamList& pairs, std::string_view secret);

std::string Md5Hex(std::string_view data);
std::string Sha1Hex(std::string_view data);
std::string Sha256Hex(std::string_view data);
std::string RandomToken(size_t chars, std::string_view alphabet = "0123456789abcdef");
bool ConstantTimeEqual(std::string_view a, std::string_view b);
std::string Base64Encode(std::string_view data);

// AES-256-CBC with PKCS#7 padding; key is 32 bytes, iv 16 bytes. False on bad input.
bool AesEncrypt(std::string_view key, std::string_view iv, std::string_view plain, std::string* out);
bool AesDecrypt(std::string_view key, std::string_view iv, std::string_view cipher, std::string* out);
std::string ZlibCompress(std::string_view data, int level = 6);
// Inflates into at most maxSize bytes; false on a broken stream or when it would be larger.
bool ZlibUncompress(std::string_view data, size_t maxSize, std::string* out);

// PBKDF2-HMAC-SHA256 of a password with the salt, hex.
std::string HashPassword(std::string_view password, std::string_view salt);

// A reply document: <response errno=".." errmsg=".." attrs...>children</response>.
class XmlReply {
 public:
  XmlReply& Attr(std::string_view name, std::string_view value);
  XmlReply& Attr(std::string_view name, int64_t value);
  // A child element with attributes; call Attr on the returned builder.
  XmlReply& Child(std::string_view name);
  std::string Finish(int errnoValue = 0, std::string_view errmsg = {}) const;

 private:
  std::string attrs_;
  std::string children_;
  bool inChild_ = false;
};

std::string XmlEscape(std::string_view text);
std::string ErrorXml(int errnoValue, std::string_view errmsg);

}  // namespace cloudservice
