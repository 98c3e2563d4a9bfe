// A plain client of the service API on one libcurl handle (one kept-alive connection), for
// the benchmarks that set libcurl beside the engine: the signed query, the cookie pairs, an
// optional multipart file, the login token.
#pragma once
#include <curl/curl.h>

#include <string>
#include <utility>

#include "cloud_server_fixture.h"

namespace enginebench {

namespace cs = cloudservice::testing;

class CurlApiClient {
 public:
  CurlApiClient(const std::string& baseUrl, const std::string& secret) : base_(baseUrl), secret_(secret) {
    easy_ = curl_easy_init();
  }
  ~CurlApiClient() { curl_easy_cleanup(easy_); }
  CurlApiClient(const CurlApiClient&) = delete;
  CurlApiClient& operator=(const CurlApiClient&) = delete;

  bool Login(const cs::AccountCookies& account) {
    qid_ = account.qid;
    const std::string reply = Call("User.login", {{"q", account.q}, {"t", account.t}, {"sv", "1"}}, nullptr, false);
    token_ = cs::XmlAttr(reply, "response", "token");
    return !token_.empty();
  }

  // One call between its start on the handle and its end: the reply and what the handle holds.
  struct Pending {
    std::string body;
    curl_slist* headers = nullptr;
    curl_mime* mime = nullptr;
  };

  // Sets the handle up for one call, its reply collected into p->body (p stays put until End);
  // the caller performs it, alone or on a multi handle, and then calls End.
  void Begin(const std::string& method, cs::Pairs cookie, const std::string* file, bool withToken, Pending* p) {
    if (withToken) cookie.emplace_back("token", token_);
    const std::string url = base_ + "/intf.php?" + cs::ApiQuery(method, qid_, secret_);
    p->body.clear();
    p->headers = curl_slist_append(nullptr, ("Cookie: " + cs::CookieText(cookie)).c_str());
    p->headers = curl_slist_append(p->headers, "Expect:");
    curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, p->headers);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlApiClient::Collect);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &p->body);
    if (file) {
      p->mime = curl_mime_init(easy_);
      curl_mimepart* part = curl_mime_addpart(p->mime);
      curl_mime_name(part, "file");
      curl_mime_filename(part, "file.dat");
      curl_mime_data(part, file->data(), file->size());
      curl_easy_setopt(easy_, CURLOPT_MIMEPOST, p->mime);
    } else {
      curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
    }
  }

  void End(Pending* p) {
    curl_easy_setopt(easy_, CURLOPT_MIMEPOST, nullptr);
    curl_mime_free(p->mime);
    curl_slist_free_all(p->headers);
    p->mime = nullptr;
    p->headers = nullptr;
  }

  // The reply body; empty when the exchange failed.
  std::string Call(const std::string& method, cs::Pairs cookie, const std::string* file = nullptr,
                   bool withToken = true) {
    Pending p;
    Begin(method, std::move(cookie), file, withToken, &p);
    const CURLcode code = curl_easy_perform(easy_);
    End(&p);
    return code == CURLE_OK ? std::move(p.body) : std::string();
  }

  CURL* handle() const { return easy_; }
  const std::string& qid() const { return qid_; }
  const std::string& secret() const { return secret_; }

 private:
  static size_t Collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
  }

  CURL* easy_ = nullptr;
  std::string base_;
  std::string secret_;
  std::string qid_;
  std::string token_;
};

}  // namespace enginebench
