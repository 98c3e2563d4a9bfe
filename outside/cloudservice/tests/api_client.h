// A raw HTTP client of the service API for the tests: signed queries, cookies,
// multipart bodies, as the clients send them.
#pragma once

#include <httplib.h>

#include <string>

#include "cloud_server_fixture.h"

namespace cloudservice::testing {

struct ApiResult {
  int status = 0;
  std::string body;
  httplib::Headers headers;
  std::string Attr(const std::string& name, const std::string& element = "response") const {
    return XmlAttr(body, element, name);
  }
  std::string Errno() const { return Attr("errno"); }
};

class ApiClient {
 public:
  explicit ApiClient(CloudServer& server) : server_(server), http_(server.baseUrl()) {
    http_.enable_server_certificate_verification(false);
    http_.set_read_timeout(60, 0);
  }

  // A request with the common signed query and the given cookie pairs; the login token is added when known.
  ApiResult Call(const std::string& method, Pairs cookie = {}, const std::string* file = nullptr, bool withToken = true) {
    if (withToken) cookie.emplace_back("token", token);
    std::string path = "/intf.php?" + ApiQuery(method, qid, server_.signSecret());
    httplib::Headers headers{{"Cookie", CookieText(cookie)}};
    headers.insert(extraHeaders.begin(), extraHeaders.end());
    httplib::MultipartFormData part;
    part.name = "file";
    part.filename = "file.dat";
    if (file) part.content = *file;
    httplib::Result res = file ? http_.Post(path, headers, httplib::MultipartFormDataItems{part}) : http_.Get(path, headers);
    ApiResult out;
    if (!res) return out;
    out.status = res->status;
    out.body = res->body;
    out.headers = res->headers;
    return out;
  }

  // A request whose fields come as a url-encoded form body (`form`, encoded by the caller).
  ApiResult PostForm(const std::string& method, Pairs cookie, const std::string& form) {
    cookie.emplace_back("token", token);
    httplib::Headers headers{{"Cookie", CookieText(cookie)}};
    headers.insert(extraHeaders.begin(), extraHeaders.end());
    auto res = http_.Post("/intf.php?" + ApiQuery(method, qid, server_.signSecret()), headers, form,
                          "application/x-www-form-urlencoded");
    ApiResult out;
    if (!res) return out;
    out.status = res->status;
    out.body = res->body;
    out.headers = res->headers;
    return out;
  }

  // Logs the account in with its Q and T values: sets qid, token, key and iv.
  bool Login(const AccountCookies& account) {
    auto r = Call("User.login", {{"q", account.q}, {"t", account.t}, {"sv", "1"}}, nullptr, true);
    if (r.Errno() != "0") return false;
    qid = r.Attr("qid");
    token = r.Attr("token");
    key = r.Attr("key");
    iv = r.Attr("iv");
    return !token.empty();
  }

  httplib::Client& http() { return http_; }

  // What a second client does: stores content the service already holds (an instant
  // upload) under the path, replacing the file there. True when the service took it.
  bool StoreKnownContent(const std::string& path, const std::string& content) {
    const std::string hash = ContentHash(content), size = std::to_string(content.size());
    const ApiResult r = Call("Sync.getAddrV4", {{"fname", path},
                                                {"fsize", size},
                                                {"fhash", hash},
                                                {"fctime", "1600000000"},
                                                {"fmtime", "1600000001"},
                                                {"fattr", "32"},
                                                {"fsum", FileSum(qid, hash, path, size, server_.signSecret())},
                                                {"feedback", "default"}});
    return r.Errno() == "0" && r.Attr("autoCommit") == "1";
  }

  // Sent with every call (for example "Accept-Encoding").
  httplib::Headers extraHeaders;

  std::string qid;
  std::string token;
  std::string key;
  std::string iv;

 private:
  CloudServer& server_;
  httplib::Client http_;
};

}  // namespace cloudservice::testing
