// The account service: the user's profile (nickname) that both of its doors serve, and its
// encrypted door "api.php", whose whole query travels DES-CBC encrypted in "parad".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "service.h"

namespace cloudservice {

// The account's nickname (its qid until one is set).
std::string AccountNickname(Service& service, const Account& account);
// 1..32 characters of valid UTF-8 without control characters; false (nothing kept) else.
bool SetAccountNickname(Service& service, const Account& account, const std::string& nickname);

// The "&"-separated pieces of a raw query, as sent (empty pieces left out).
std::vector<std::string_view> QueryPieces(std::string_view rawQuery);

// DES-CBC, key = iv = the 8-byte key, PKCS#5 padding; false on a wrong key, a length that
// is not whole blocks or a bad padding.
bool DesCbcCrypt(bool encrypt, const std::string& key, const std::string& in, std::string* out);

// Answers "api.php?parad=...&from=...": the body is the method's reply
// (<method_lower>_response with "errno" and "errmsg" children), DES-encrypted and Base64.
std::string HandleAccountApi(Service& service, const std::string& rawQuery, const ParamList& cookie);

}  // namespace cloudservice
