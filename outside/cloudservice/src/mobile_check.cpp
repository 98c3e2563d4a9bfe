/*
 * Decrypts the device id from a request's query and answers from a table that the admin endpoints
 * fill. Answer takes "para" from the raw query, Decrypt undoes the URL escapes, Base64 and AES in
 * that order, and Param then reads the fields of the plain text. The table and the list of ids
 * asked for share one lock, while decryption runs outside it.
 */
#include "mobile_check.h"

#include <httplib.h>
#include <openssl/evp.h>

#include <memory>

namespace cloudservice {

namespace {

std::string UrlDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A "+" that belongs to the Base64 text must therefore arrive as "%2B", or it turns into a
    // space.
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Returns the first match without decoding it. A missing name and an empty value both give "",
// which the callers treat alike.
std::string Param(const std::string& query, const std::string& name) {
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string pair = query.substr(start, end - start);
    const size_t eq = pair.find('=');
    if (eq != std::string::npos && pair.substr(0, eq) == name) return pair.substr(eq + 1);
    start = end + 1;
  }
  return "";
}

}  // namespace

std::string MobileDeviceCheck::Decrypt(const std::string& para) const {
  const std::string base64 = UrlDecode(para);
  // AES-128 reads 16 bytes each through the raw key and IV pointers, so other lengths are refused
  // before the call.
  if (base64.empty() || base64.size() % 4 != 0 || key_.size() != 16 || iv_.size() != 16) return "";
  std::string cipher(base64.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(cipher.data()),
                                reinterpret_cast<const unsigned char*>(base64.data()), static_cast<int>(base64.size()));
  if (n < 0) return "";
  size_t length = static_cast<size_t>(n);
  // EVP_DecodeBlock counts padding as zero bytes, so one byte is taken off for each "=". A 16-byte
  // cipher text is 24 characters ending in "==": 18 bytes decoded, 16 kept.
  if (base64.back() == '=') --length;
  if (base64.size() > 1 && base64[base64.size() - 2] == '=') --length;
  if (length == 0 || length % 16 != 0) return "";
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  // The spare block is the room OpenSSL asks for beyond the input length when decrypting.
  std::string plain(length + 16, '\0');
  int written = 0, last = 0;
  if (!ctx ||
      EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key_.data()),
                         reinterpret_cast<const unsigned char*>(iv_.data())) != 1 ||
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &written,
                        reinterpret_cast<const unsigned char*>(cipher.data()), static_cast<int>(length)) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + written, &last) != 1)
    return "";
  plain.resize(static_cast<size_t>(written + last));
  return plain;
}

std::pair<int, std::string> MobileDeviceCheck::Answer(const std::string& query) {
  const std::string plain = Decrypt(Param(query, "para"));
  const std::string id = Param(plain, "id");
  if (plain.empty() || id.empty() || Param(plain, "os") != "3") return {400, ""};
  std::lock_guard<std::mutex> hold(lock_);
  // Accepted requests are noted whether or not the table knows the id, and repeats are kept; those
  // answered 400 are not noted.
  asked_.push_back(id);
  auto it = answers_.find(id);
  return {200, it != answers_.end() ? it->second : "1"};
}

void MobileDeviceCheck::Set(const std::string& id, const std::string& answer) {
  std::lock_guard<std::mutex> hold(lock_);
  answers_[id] = answer;
}

std::vector<std::string> MobileDeviceCheck::Asked() {
  std::lock_guard<std::mutex> hold(lock_);
  return asked_;
}

// The handlers keep a reference to check, so it must outlive the server's use of them;
// adminAllowed is copied into each. When it returns false, the handler adds nothing to the
// response.
void RegisterMobileCheckAdmin(httplib::Server& http, MobileDeviceCheck& check, AdminCheck adminAllowed) {
  http.Post("/admin/mobile_device", [&check, adminAllowed](const httplib::Request& req, httplib::Response& res) {
    if (!adminAllowed(req, res)) return;
    check.Set(req.get_param_value("id"), req.get_param_value("answer"));
    res.set_content("<?xml version=\"1.0\" encoding=\"utf-8\"?><response errno=\"0\" errmsg=\"\"/>",
                    "text/xml; charset=utf-8");
  });
  http.Get("/admin/mobile_checks", [&check, adminAllowed](const httplib::Request& req, httplib::Response& res) {
    if (!adminAllowed(req, res)) return;
    std::string body;
    for (const std::string& id : check.Asked()) body += id + "\n";
    res.set_content(body, "text/plain");
  });
}

}  // namespace cloudservice
