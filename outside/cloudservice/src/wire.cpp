/*
 * Turns the service's data into its wire forms and back: parameter lists, signatures, digests, AES
 * and zlib blocks, and XML replies. Parsing splits a list first and decodes each piece afterwards,
 * and SignPairs works on such decoded pairs. The digests share one hex path, and both AES
 * directions share one cipher routine. Apart from XmlReply, which collects its text across calls,
 * the functions keep no state between calls. Bad input is reported by a false or empty result,
 * while a failing random source throws.
 */
#include "wire.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace cloudservice {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string ToHex(const unsigned char* data, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out(n * 2, '0');
  for (size_t i = 0; i < n; ++i) {
    out[2 * i] = digits[data[i] >> 4];
    out[2 * i + 1] = digits[data[i] & 15];
  }
  return out;
}

std::string Digest(const EVP_MD* md, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), out, &len, md, nullptr);
  return ToHex(out, len);
}

// Folds ASCII letters only, whatever the locale, so the bytes of UTF-8 names pass unchanged and
// the signature's order is the same everywhere.
char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

ParamList ParseList(std::string_view text, char separator) {
  ParamList out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(separator, pos);
    // Needed for the last item: npos + 1 would wrap to 0 and start the list over without end.
    if (end == std::string_view::npos) end = text.size();
    std::string_view item = text.substr(pos, end - pos);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    if (!item.empty()) {
      size_t eq = item.find('=');
      // Decoding after the split keeps an encoded separator inside its value: "a=1%262" gives
      // "1&2". Only the first '=' divides, so "a=b=c" gives the value "b=c", and an item without
      // one gets an empty value.
      if (eq == std::string_view::npos) out.emplace_back(UrlDecode(item), "");
      else out.emplace_back(UrlDecode(item.substr(0, eq)), UrlDecode(item.substr(eq + 1)));
    }
    pos = end + 1;
  }
  return out;
}

// Runs one AES-256-CBC pass in either direction. A longer key or iv is accepted, but only its
// first 32 or 16 bytes count. `in` must not view `*out`, which is resized before the input is
// read.
bool Cipher(bool encrypt, std::string_view key, std::string_view iv, std::string_view in, std::string* out) {
  if (key.size() < 32 || iv.size() < 16) return false;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (!ctx) return false;
  bool ok = EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                              reinterpret_cast<const unsigned char*>(iv.data()), encrypt ? 1 : 0) == 1;
  // Padding makes the output up to one block longer than the input, so the buffer has room to
  // spare and is cut to size at the end.
  out->resize(in.size() + 32);
  int n1 = 0, n2 = 0;
  ok = ok && EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(out->data()), &n1,
                              reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size())) == 1;
  // Final handles the padding: 20 plain bytes give 16 from Update and 16 from here, and decrypting
  // those 32 gives 16 and then 4. A wrong key usually shows up here, as bad padding.
  ok = ok && EVP_CipherFinal_ex(ctx, reinterpret_cast<unsigned char*>(out->data()) + n1, &n2) == 1;
  // The steps above are chained by `ok` rather than returning early, so that the context is freed
  // on every path.
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) {
    out->clear();
    return false;
  }
  out->resize(static_cast<size_t>(n1 + n2));
  return true;
}

}  // namespace

std::string UrlDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Both digits must lie inside the text. A cut-off or malformed escape such as "%2" or "%zz" is
    // kept as it stands instead of failing.
    if (c == '%' && i + 2 < text.size()) {
      int h = HexValue(text[i + 1]), l = HexValue(text[i + 2]);
      if (h >= 0 && l >= 0) {
        out += static_cast<char>(h * 16 + l);
        i += 2;
        continue;
      }
    }
    out += (c == '+' && plusIsSpace) ? ' ' : c;
  }
  return out;
}

// Rebuilds each code point from its lead byte and continuation bytes, then checks its range. E2 82
// AC starts as 2, becomes 0x82 and ends as 0x20AC, which is above the three-byte minimum of 0x800.
bool ValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    size_t extra;
    uint32_t code, minimum;
    if (b < 0x80) {
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      extra = 1, code = b & 0x1F, minimum = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2, code = b & 0x0F, minimum = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3, code = b & 0x07, minimum = 0x10000;
    } else {
      return false;
    }
    if (i + extra >= text.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      code = (code << 6) | (c & 0x3F);
    }
    // The minimum catches overlong forms: C0 80 decodes to 0, which is below 0x80 and belongs in
    // one byte.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

std::string UrlEncode(std::string_view text) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: a negative char would be invalid for isalnum and would index
  // outside `digits`.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

ParamList ParseQuery(std::string_view query) { return ParseList(query, '&'); }
ParamList ParseCookie(std::string_view cookie) { return ParseList(cookie, ';'); }

std::string Find(const ParamList& list, std::string_view name, bool* found) {
  for (const auto& [n, v] : list) {
    // The sizes are compared first because std::equal is given no end for `name`. `found` lets a
    // caller tell a parameter with an empty value from an absent one.
    if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) { return Fold(a) == Fold(b); })) {
      if (found) *found = true;
      return v;
    }
  }
  if (found) *found = false;
  return {};
}

std::string SignPairs(const ParamList& pairs, std::string_view secret) {
  ParamList sorted = pairs;
  // Stable, because pairs whose names differ only in case compare as equal and their order changes
  // the digest. With the secret "s", b=2 and A=1 are hashed as "A=1b=2s"; folding affects the
  // order, not the text.
  std::stable_sort(sorted.begin(), sorted.end(), [](const Param& a, const Param& b) {
    return std::lexicographical_compare(a.first.begin(), a.first.end(), b.first.begin(), b.first.end(),
                                        [](char x, char y) { return Fold(x) < Fold(y); });
  });
  std::string text;
  for (const auto& [n, v] : sorted) text += n + "=" + v;
  text += secret;
  return Md5Hex(text);
}

std::string Md5Hex(std::string_view data) { return Digest(EVP_md5(), data); }
std::string Sha1Hex(std::string_view data) { return Digest(EVP_sha1(), data); }
std::string Sha256Hex(std::string_view data) { return Digest(EVP_sha256(), data); }

std::string RandomToken(size_t chars, std::string_view alphabet) {
  std::string out(chars, '0');
  std::vector<unsigned char> bytes(chars);
  if (RAND_bytes(bytes.data(), static_cast<int>(chars)) != 1) throw std::runtime_error("no random source");
  // With the default 16 characters each one is equally likely, as 256 is a multiple of 16. The
  // alphabet must not be empty, since its size is the divisor.
  for (size_t i = 0; i < chars; ++i) out[i] = alphabet[bytes[i] % alphabet.size()];
  return out;
}

bool ConstantTimeEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // Differences are gathered over the whole length instead of stopping at the first, so the time
  // does not tell how many leading bytes match. Only a difference in length returns early.
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

std::string Base64Encode(std::string_view data) {
  // The extra byte is for the NUL that EVP_EncodeBlock writes but does not count: 4 input bytes
  // need 9 here, and `n` is 8.
  std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(data.data()),
                          static_cast<int>(data.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

bool AesEncrypt(std::string_view key, std::string_view iv, std::string_view plain, std::string* out) {
  return Cipher(true, key, iv, plain, out);
}

bool AesDecrypt(std::string_view key, std::string_view iv, std::string_view cipher, std::string* out) {
  // Encryption always pads to whole blocks of 16 bytes, so even an empty plaintext has a
  // ciphertext of 16.
  if (cipher.empty() || cipher.size() % 16 != 0) return false;
  return Cipher(false, key, iv, cipher, out);
}

std::string ZlibCompress(std::string_view data, int level) {
  uLongf len = compressBound(static_cast<uLong>(data.size()));
  std::string out(len, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(data.data()),
                static_cast<uLong>(data.size()), level) != Z_OK) {
    // Empty means failure without doubt, since even empty data compresses to a stream with a
    // header.
    return {};
  }
  out.resize(len);
  return out;
}

bool ZlibUncompress(std::string_view data, size_t maxSize, std::string* out) {
  // The whole limit is allocated before inflating, whatever the real size, so `maxSize` sets the
  // memory each call takes.
  out->assign(maxSize, '\0');
  uLongf len = static_cast<uLongf>(maxSize);
  int rc = uncompress(reinterpret_cast<Bytef*>(out->data()), &len, reinterpret_cast<const Bytef*>(data.data()),
                      static_cast<uLong>(data.size()));
  if (rc != Z_OK) {
    out->clear();
    return false;
  }
  out->resize(len);
  return true;
}

std::string HashPassword(std::string_view password, std::string_view salt) {
  unsigned char out[32];
  // The salt and the round count shape the result, so a hash made with another count no longer
  // matches for the same password.
  PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), reinterpret_cast<const unsigned char*>(salt.data()),
                    static_cast<int>(salt.size()), 20000, EVP_sha256(), sizeof(out), out);
  return ToHex(out, sizeof(out));
}

std::string XmlEscape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and
        // would be taken for control characters.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
          out += "&#" + std::to_string(static_cast<int>(c)) + ";";
        } else {
          out += c;
        }
    }
  }
  return out;
}

XmlReply& XmlReply::Attr(std::string_view name, std::string_view value) {
  // Attributes go to the latest child once there is one, so those of the response itself must be
  // set before the first Child call. The value is escaped, but the name is written as given.
  std::string& target = inChild_ ? children_ : attrs_;
  target += " ";
  target += name;
  target += "=\"" + XmlEscape(value) + "\"";
  return *this;
}

XmlReply& XmlReply::Attr(std::string_view name, int64_t value) { return Attr(name, std::to_string(value)); }

XmlReply& XmlReply::Child(std::string_view name) {
  // A child's tag stays open for its attributes until the next Child or Finish closes it, so
  // children are always siblings and never nested.
  if (inChild_) children_ += "/>";
  children_ += "<";
  children_ += name;
  inChild_ = true;
  return *this;
}

// Leaves the builder unchanged. Attr("a", 1), Child("f") and Attr("n", "x") finish as a response
// with errno 0 and a="1" that holds one closed f element with n="x".
std::string XmlReply::Finish(int errnoValue, std::string_view errmsg) const {
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?><response errno=\"" + std::to_string(errnoValue) + "\"";
  if (errnoValue != 0 || !errmsg.empty()) out += " errmsg=\"" + XmlEscape(errmsg) + "\"";
  out += attrs_;
  if (children_.empty()) return out + "/>";
  return out + ">" + children_ + (inChild_ ? "/>" : "") + "</response>";
}

std::string ErrorXml(int errnoValue, std::string_view errmsg) { return XmlReply().Finish(errnoValue, errmsg); }

std::vector<std::string> SplitBar(std::string_view text) {
  std::vector<std::string> parts;
  size_t start = 0;
  // After the last piece `start` is one past the size, which ends the loop; an empty text yields
  // no pieces.
  while (start <= text.size()) {
    size_t bar = text.find('|', start);
    if (bar == std::string_view::npos) bar = text.size();
    if (bar > start) parts.emplace_back(text.substr(start, bar - start));
    start = bar + 1;
  }
  return parts;
}

}  // namespace cloudservice
