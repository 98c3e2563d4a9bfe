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
