// A raw HTTP client of the service API for the tests: signed queries, cookies,
// multipart bodies, as the clients send them.
#pragma once

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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
    return Answer(file ? http_.Post(path, headers, httplib::MultipartFormDataItems{part}) : http_.Get(path, headers));
  }

  // A request whose fields come as a url-encoded form body (`form`, encoded by the caller).
  ApiResult PostForm(const std::string& method, Pairs cookie, const std::string& form) {
    cookie.emplace_back("token", token);
    httplib::Headers headers{{"Cookie", CookieText(cookie)}};
    headers.insert(extraHeaders.begin(), extraHeaders.end());
    return Answer(http_.Post("/intf.php?" + ApiQuery(method, qid, server_.signSecret()), headers, form,
                             "application/x-www-form-urlencoded"));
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
  static ApiResult Answer(const httplib::Result& res) {
    ApiResult out;
    if (!res) return out;
    out.status = res->status;
    out.body = res->body;
    out.headers = res->headers;
    return out;
  }

  CloudServer& server_;
  httplib::Client http_;
};

// Clients of one account, each on a thread of its own, making their requests at the same time:
// `request (client, c, i)` makes round i of client c and gives its reply, or none when that
// round sent nothing to check. Answers how many requests failed: no reply, or a refusal as a
// bad parameter or with one of `alsoFailed`; other refusals ("name exists", "not found") are
// answers. A client that cannot log in fails all its rounds.
inline int RequestsAtOnce(CloudServer& server, const AccountCookies& account, int clients, int rounds,
                          const std::function<std::optional<ApiResult>(ApiClient&, int, int)>& request,
                          const std::vector<std::string>& alsoFailed = {}) {
  std::vector<std::unique_ptr<ApiClient>> logged;
  for (int c = 0; c < clients; ++c) logged.push_back(std::make_unique<ApiClient>(server));
  std::atomic<int> failed{0};
  for (auto& client : logged)
    if (!client->Login(account)) failed += rounds;
  if (failed > 0) return failed;
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      for (int i = 0; i < rounds; ++i) {
        const std::optional<ApiResult> r = request(*logged[c], c, i);
        if (!r) continue;
        const std::string code = r->Errno();
        if (code.empty() || code == "1000" || std::find(alsoFailed.begin(), alsoFailed.end(), code) != alsoFailed.end())
          ++failed;
      }
    });
  }
  for (auto& t : threads) t.join();
  return failed;
}

}  // namespace cloudservice::testing
