// DES-CBC with PKCS#5 padding, Base64 and the reserved-character encoding of "parad".
#include "commands/param_crypt.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstring>
#include <memory>
#include <mutex>

#include "foundation/client_secrets.h"
#include "foundation/text_format.h"
#include "win/text.h"

namespace skydesk {

namespace {

constexpr size_t kBlock = 8;

// Single DES lives in OpenSSL's legacy provider, loaded into a library context of our own
// so that the process's default context stays as it is.
const EVP_CIPHER* DesCbc() {
  static std::once_flag once;
  static EVP_CIPHER* cipher = nullptr;
  std::call_once(once, [] {
    OSSL_LIB_CTX* context = OSSL_LIB_CTX_new();
    if (!context) return;
    OSSL_PROVIDER_load(context, "legacy");
    OSSL_PROVIDER_load(context, "default");
    cipher = EVP_CIPHER_fetch(context, "DES-CBC", nullptr);
  });
  return cipher;
}

bool ArgumentsOk(const unsigned char* key, size_t keyLength, const unsigned char* iv, size_t ivLength,
                 const unsigned char* data, unsigned char** out, size_t* outLength) {
  return key && iv && data && out && outLength && iv[0] != 0 && keyLength == kBlock && ivLength == kBlock;
}

// Runs the cipher over whole blocks without padding of its own.
bool Run(bool encrypt, const unsigned char* key, const unsigned char* iv, const unsigned char* in, size_t length,
         unsigned char* out) {
  const EVP_CIPHER* cipher = DesCbc();
  if (!cipher || length % kBlock != 0) return false;
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int written = 0, last = 0;
  return ctx && EVP_CipherInit_ex2(ctx.get(), cipher, key, iv, encrypt ? 1 : 0, nullptr) == 1 &&
         EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1 &&
         EVP_CipherUpdate(ctx.get(), out, &written, in, static_cast<int>(length)) == 1 &&
         EVP_CipherFinal_ex(ctx.get(), out + written, &last) == 1 && static_cast<size_t>(written + last) == length;
}

const std::string& ParamKeyBytes(std::string& holder) {
  holder = GetAccountParamKey();
  return holder;
}

}  // namespace

bool DesCbcEncrypt(const unsigned char* key, size_t keyLength, const unsigned char* iv, size_t ivLength,
                   const unsigned char* data, size_t length, unsigned char** out, size_t* outLength) {
  if (!ArgumentsOk(key, keyLength, iv, ivLength, data, out, outLength)) return false;
  const size_t pad = kBlock - length % kBlock;  // 1..8: a whole block when already aligned
  std::unique_ptr<unsigned char[]> plain(new unsigned char[length + pad]);
  std::memcpy(plain.get(), data, length);
  std::memset(plain.get() + length, static_cast<int>(pad), pad);
  std::unique_ptr<unsigned char[]> cipher(new unsigned char[length + pad]);
  if (!Run(true, key, iv, plain.get(), length + pad, cipher.get())) return false;
  *out = cipher.release();
  *outLength = length + pad;
  return true;
}

bool DesCbcDecrypt(const unsigned char* key, size_t keyLength, const unsigned char* iv, size_t ivLength,
                   const unsigned char* data, size_t length, unsigned char** out, size_t* outLength) {
  if (!ArgumentsOk(key, keyLength, iv, ivLength, data, out, outLength)) return false;
  if (length == 0 || length % kBlock != 0) return false;
  std::unique_ptr<unsigned char[]> plain(new unsigned char[length + 1]);
  if (!Run(false, key, iv, data, length, plain.get())) return false;
  size_t size = length;
  const unsigned char n = plain[length - 1];
  if (n >= 1 && n <= kBlock) {
    for (size_t i = length - n; i < length; ++i)
      if (plain[i] != n) return false;
    size -= n;
  }
  plain[size] = 0;
  *out = plain.release();
  *outLength = size;
  return true;
}

std::string Base64Encode(const unsigned char* data, size_t length) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((length + 2) / 3 * 4);
  for (size_t i = 0; i < length; i += 3) {
    const uint32_t a = data[i], b = i + 1 < length ? data[i + 1] : 0, c = i + 2 < length ? data[i + 2] : 0;
    const uint32_t triple = (a << 16) | (b << 8) | c;
    text += kAlphabet[(triple >> 18) & 63];
    text += kAlphabet[(triple >> 12) & 63];
    text += i + 1 < length ? kAlphabet[(triple >> 6) & 63] : '=';
    text += i + 2 < length ? kAlphabet[triple & 63] : '=';
  }
  return text;
}

std::vector<unsigned char> Base64Decode(const std::string& text) {
  std::vector<unsigned char> bytes;
  uint32_t bits = 0;
  int count = 0;
  for (char ch : text) {
    int value;
    if (ch >= 'A' && ch <= 'Z') value = ch - 'A';
    else if (ch >= 'a' && ch <= 'z') value = ch - 'a' + 26;
    else if (ch >= '0' && ch <= '9') value = ch - '0' + 52;
    else if (ch == '+') value = 62;
    else if (ch == '/') value = 63;
    else if (ch == '\r' || ch == '\n') continue;
    else break;  // "=" or anything outside the alphabet ends the data
    bits = (bits << 6) | static_cast<uint32_t>(value);
    if (++count == 4) {
      bytes.push_back(static_cast<unsigned char>(bits >> 16));
      bytes.push_back(static_cast<unsigned char>(bits >> 8));
      bytes.push_back(static_cast<unsigned char>(bits));
      bits = 0;
      count = 0;
    }
  }
  if (count == 3) {
    bytes.push_back(static_cast<unsigned char>(bits >> 10));
    bytes.push_back(static_cast<unsigned char>(bits >> 2));
  } else if (count == 2) {
    bytes.push_back(static_cast<unsigned char>(bits >> 4));
  }
  return bytes;
}

CString EncryptParams(const CString& query) {
  const std::string plain = win::WideToUtf8(query.view());
  if (plain.empty()) return CString();
  std::string key;
  ParamKeyBytes(key);
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  unsigned char* cipher = nullptr;
  size_t length = 0;
  if (!DesCbcEncrypt(k, key.size(), k, key.size(), reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                     &cipher, &length))
    return CString();
  std::unique_ptr<unsigned char[]> owned(cipher);
  const std::string encoded = UrlEscapeText(Base64Encode(cipher, length), true);
  return CString(win::Utf8ToWide("parad=" + encoded + "&from=" + kRequestSource));
}

std::string DecryptReply(const char* reply, size_t length) {
  if (!reply) return std::string();
  const std::vector<unsigned char> cipher = Base64Decode(std::string(reply, strnlen(reply, length)));
  if (cipher.empty()) return std::string();
  std::string key;
  ParamKeyBytes(key);
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  unsigned char* plain = nullptr;
  size_t size = 0;
  if (!DesCbcDecrypt(k, key.size(), k, key.size(), cipher.data(), cipher.size(), &plain, &size)) return std::string();
  std::unique_ptr<unsigned char[]> owned(plain);
  return std::string(reinterpret_cast<const char*>(plain), strnlen(reinterpret_cast<const char*>(plain), size));
}

}  // namespace skydesk
