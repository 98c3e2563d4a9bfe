// The account service's encrypted door "api.php".
#include "account_api.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace cloudservice {

namespace {

constexpr size_t kDesBlock = 8;

// Single DES is in OpenSSL's legacy provider, loaded into a library context of our own.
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

std::string Base64Decode(const std::string& text) {
  std::string clean;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) clean += c;
  if (clean.empty() || clean.size() % 4 != 0) return {};
  std::string out(clean.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(clean.data()), static_cast<int>(clean.size()));
  if (n < 0) return {};
  size_t size = static_cast<size_t>(n);
  for (size_t i = clean.size(); i > 0 && clean[i - 1] == '='; --i) --size;  // EVP counts the padding as bytes
  out.resize(size);
  return out;
}

std::string ReplyRoot(const std::string& method) {
  std::string root = method.empty() ? "error" : method;
  for (char& c : root) c = c == '.' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return root + "_response";
}

// <root><errno>n</errno><errmsg>text</errmsg>body</root>
std::string Document(const std::string& root, int errnoValue, const std::string& errmsg, const std::string& body = {}) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><" + root + "><errno>" + std::to_string(errnoValue) +
         "</errno><errmsg>" + XmlEscape(errmsg) + "</errmsg>" + body + "</" + root + ">";
}

std::string Element(const std::string& name, const std::string& value) {
  return "<" + name + ">" + XmlEscape(value) + "</" + name + ">";
}

// The signature of the account commands: the pairs but "sig" sorted by name (byte-wise),
// joined name=value, the salt appended, MD5 in hex.
bool SigValid(const ParamList& pairs, const std::string& salt) {
  ParamList sorted;
  std::string sig;
  for (const auto& pair : pairs) {
    if (pair.first == "sig") sig = pair.second;
    else sorted.push_back(pair);
  }
  std::stable_sort(sorted.begin(), sorted.end(), [](const Param& a, const Param& b) { return a.first < b.first; });
  std::string text;
  for (const auto& [name, value] : sorted) text += name + "=" + value;
  return !sig.empty() && ConstantTimeEqual(Md5Hex(text + salt), sig);
}

std::string Answer(Service& service, const std::string& rawQuery, const ParamList& cookie) {
  std::string parad;
  for (std::string_view piece : QueryPieces(rawQuery))
    if (piece.rfind("parad=", 0) == 0) parad = UrlDecode(piece.substr(6), false);
  std::string plain;
  if (!DesCbcCrypt(false, service.settings().accountParamKey, Base64Decode(parad), &plain))
    return Document(ReplyRoot(""), kErrBadParam, "parameters cannot be read");
  const ParamList pairs = ParseQuery(plain);
  const std::string method = Find(pairs, "method");
  const std::string root = ReplyRoot(method);
  if (!SigValid(pairs, service.settings().accountSignSalt)) return Document(root, kErrBadSign, "bad signature");
  if (method == "UserIntf.getCaptcha") {
    const std::string sc = RandomToken(16);
    return Document(root, 0, "",
                    Element("sc", sc) + Element("captcha_url", service.SelfUrl() + "/captcha.php?sc=" + sc));
  }
  const bool known = method == "CommonAccount.getUserInfo" || method == "UserIntf.modifyNickName";
  if (!known) return Document(root, kErrUnknownMethod, "unknown method");
  auto account = service.store().AccountByCookies(Find(cookie, "q"), Find(cookie, "t"));
  if (!account) return Document(root, kErrLogin, "login failed");
  if (method == "UserIntf.modifyNickName") {
    const std::string nickname = Find(pairs, "nickname");
    if (!SetAccountNickname(service, *account, nickname)) return Document(root, kErrBadParam, "bad nickname");
    return Document(root, 0, "", Element("nickname", nickname));
  }
  return Document(root, 0, "",
                  "<user>" + Element("qid", account->qid) + Element("nickname", AccountNickname(service, *account)) +
                      "</user>");
}

}  // namespace

std::vector<std::string_view> QueryPieces(std::string_view rawQuery) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (start <= rawQuery.size()) {
    size_t amp = rawQuery.find('&', start);
    if (amp == std::string_view::npos) amp = rawQuery.size();
    if (amp > start) pieces.push_back(rawQuery.substr(start, amp - start));
    start = amp + 1;
  }
  return pieces;
}

bool DesCbcCrypt(bool encrypt, const std::string& key, const std::string& in, std::string* out) {
  const EVP_CIPHER* cipher = DesCbc();
  if (!cipher || key.size() != kDesBlock || !out) return false;
  std::string data = in;
  if (encrypt) {
    const size_t pad = kDesBlock - data.size() % kDesBlock;
    data.append(pad, static_cast<char>(pad));
  } else if (data.empty() || data.size() % kDesBlock != 0) {
    return false;
  }
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  std::string result(data.size(), '\0');
  int written = 0, last = 0;
  if (!ctx || EVP_CipherInit_ex2(ctx.get(), cipher, k, k, encrypt ? 1 : 0, nullptr) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
      EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(result.data()), &written,
                       reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size())) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(result.data()) + written, &last) != 1)
    return false;
  if (!encrypt) {
    const unsigned char n = static_cast<unsigned char>(result.back());
    if (n < 1 || n > kDesBlock || n > result.size()) return false;
    for (size_t i = result.size() - n; i < result.size(); ++i)
      if (static_cast<unsigned char>(result[i]) != n) return false;
    result.resize(result.size() - n);
  }
  *out = std::move(result);
  return true;
}

std::string HandleAccountApi(Service& service, const std::string& rawQuery, const ParamList& cookie) {
  std::string cipher;
  DesCbcCrypt(true, service.settings().accountParamKey, Answer(service, rawQuery, cookie), &cipher);
  return Base64Encode(cipher);
}

}  // namespace cloudservice
