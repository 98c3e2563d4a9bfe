// The account API's parameter encryption: the whole query is sent DES-CBC encrypted as the
// single parameter "parad", and the replies come back encrypted the same way.
//
//   query (UTF-8) -> PKCS#5 padding (1..8 bytes) -> DES-CBC (key = iv = the 8-byte key)
//                 -> Base64 without line breaks -> percent-encoded with the reserved characters
//                    (UrlEscapeText(text, true): "+" %2B, "/" %2F, "=" %3D) -> "parad=...&from=zoz_evova"
//
// The key is the setting GetAccountParamKey (foundation/client_secrets.h); the account
// service holds the same value. DES runs on OpenSSL's legacy provider.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mfc/cstring.h"

namespace skydesk {

constexpr const char* kRequestSource = "zoz_evova";  // "from" of the account requests

// The cipher with PKCS#5 padding added: false when a key, iv, data or out argument is
// missing, the first byte of the iv is 0, or either length is not 8. The caller frees the
// buffer with delete[].
bool DesCbcEncrypt(const unsigned char* key, size_t keyLength, const unsigned char* iv, size_t ivLength,
                   const unsigned char* data, size_t length, unsigned char** out, size_t* outLength);
// The plain text with the padding removed: a last byte n of 1..8 must be repeated n times
// (else false); a last byte of 0 or above 8 leaves the text whole. Same argument checks.
bool DesCbcDecrypt(const unsigned char* key, size_t keyLength, const unsigned char* iv, size_t ivLength,
                   const unsigned char* data, size_t length, unsigned char** out, size_t* outLength);

std::string Base64Encode(const unsigned char* data, size_t length);
// Standard alphabet with "=" padding; characters outside it end the decoding. Empty for
// nothing decodable.
std::vector<unsigned char> Base64Decode(const std::string& text);

// "parad=" + the encrypted query + "&from=zoz_evova"; empty when there is nothing to send.
CString EncryptParams(const CString& query);
// The plain reply up to its first zero byte; empty when it cannot be decrypted.
std::string DecryptReply(const char* reply, size_t length);

}  // namespace skydesk
