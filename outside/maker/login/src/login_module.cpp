// The login module: a form POST of account and password to the passport ("/passport/login")
// whose XML reply carries the Q and T cookie values, or the service's errno and errmsg.
#include "vexalogin/login_module.h"

#include <curl/curl.h>

#include "maker/wide_text.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

namespace vexalogin {
namespace {

constexpr long kTimeoutSeconds = 30;

void CopyOut(wchar_t* buffer, uint32_t chars, const std::wstring& text) {
  if (buffer == nullptr || chars == 0) return;
  const size_t n = std::min<size_t>(text.size(), chars - 1);
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), buffer);
  buffer[n] = 0;
}

// The value of name="..." in the reply's first element; XML entities of the values the
// passport writes (&amp; &lt; &gt; &quot; &apos;) are undone.
bool Attribute(const std::string& reply, const std::string& name, std::string& value) {
  const std::string key = " " + name + "=\"";
  const size_t at = reply.find(key);
  if (at == std::string::npos) return false;
  const size_t start = at + key.size();
  const size_t end = reply.find('"', start);
  if (end == std::string::npos) return false;
  value.clear();
  for (size_t i = start; i < end; ++i) {
    if (reply[i] != '&') {
      value += reply[i];
      continue;
    }
    static const struct {
      const char* entity;
      char c;
    } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    bool matched = false;
    for (const auto& e : kEntities) {
      const size_t len = std::strlen(e.entity);
      if (reply.compare(i, len, e.entity) == 0) {
        value += e.c;
        i += len - 1;
        matched = true;
        break;
      }
    }
    if (!matched) value += '&';
  }
  return true;
}

size_t Collect(char* data, size_t size, size_t count, void* target) {
  auto* body = static_cast<std::string*>(target);
  if (body->size() > 64 * 1024) return 0;  // a passport reply is a few hundred bytes
  body->append(data, size * count);
  return size * count;
}

// A cookie value goes into "Q=..;T=..;" as it stands: one with a separator would change the
// credential's meaning.
bool IsCookieValue(const std::string& value) {
  return !value.empty() && value.find_first_of(";= \r\n") == std::string::npos;
}

class LoginModule final : public ILoginModule {
 public:
  int32_t SetServer(const wchar_t* hostPort, int32_t tls) override {
    std::lock_guard<std::mutex> hold(lock_);
    server_ = maker::Narrow(hostPort);
    tls_ = tls != 0;
    return server_.empty() ? 0 : 1;
  }

  int32_t Login(const wchar_t* account, const wchar_t* password, wchar_t* credential, uint32_t chars,
                wchar_t* errorText, uint32_t errorChars) override {
    CopyOut(credential, chars, L"");
    CopyOut(errorText, errorChars, L"");
    {
      std::lock_guard<std::mutex> hold(lock_);
      state_ = kStateLoggingIn;
    }
    std::string q, t, message;
    const int32_t code = Ask(account, password, q, t, message);
    std::lock_guard<std::mutex> hold(lock_);
    if (code != kLoginOk) {
      state_ = kStateFailed;
      CopyOut(errorText, errorChars, maker::Widen(message));
      return code;
    }
    state_ = kStateSignedIn;
    CopyOut(credential, chars, maker::Widen("Q=" + q + ";T=" + t + ";"));
    return kLoginOk;
  }

  int32_t CheckPassword(const wchar_t* account, const wchar_t* password) override {
    std::string q, t, message;
    return Ask(account, password, q, t, message);
  }

  int32_t GetState() override {
    std::lock_guard<std::mutex> hold(lock_);
    return state_;
  }

  void Logout() override {
    std::lock_guard<std::mutex> hold(lock_);
    state_ = kStateIdle;
  }

 private:
  int32_t Ask(const wchar_t* account, const wchar_t* password, std::string& q, std::string& t, std::string& message) {
    std::string server;
    bool tls;
    {
      std::lock_guard<std::mutex> hold(lock_);
      server = server_;
      tls = tls_;
    }
    const std::string user = maker::Narrow(account), secret = maker::Narrow(password);
    if (server.empty() || user.empty() || secret.empty()) return kLoginBadArgument;
    CURL* curl = curl_easy_init();
    if (curl == nullptr) return kLoginNetwork;
    char* user8 = curl_easy_escape(curl, user.c_str(), static_cast<int>(user.size()));
    char* secret8 = curl_easy_escape(curl, secret.c_str(), static_cast<int>(secret.size()));
    std::string form = std::string("qid=") + (user8 ? user8 : "") + "&password=" + (secret8 ? secret8 : "");
    curl_free(user8);
    curl_free(secret8);
    const std::string url = std::string(tls ? "https://" : "http://") + server + "/passport/login";
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(form.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, tls ? "https" : "http");
    const CURLcode result = curl_easy_perform(curl);
    // The form held the password: it is wiped before the memory goes back.
    std::fill(form.begin(), form.end(), '\0');
    curl_easy_cleanup(curl);
    if (result != CURLE_OK) return kLoginNetwork;
    std::string errnoText;
    if (!Attribute(body, "errno", errnoText)) return kLoginBadReply;
    Attribute(body, "errmsg", message);
    const int32_t code = static_cast<int32_t>(std::strtol(errnoText.c_str(), nullptr, 10));
    if (code != 0) return code;
    if (!Attribute(body, "q", q) || !Attribute(body, "t", t) || !IsCookieValue(q) || !IsCookieValue(t))
      return kLoginBadReply;
    return kLoginOk;
  }

  std::mutex lock_;
  std::string server_;
  bool tls_ = false;
  int32_t state_ = kStateIdle;
};

}  // namespace
}  // namespace vexalogin

extern "C" __attribute__((visibility("default"))) vexalogin::ILoginModule* LoginGetModuleW(const wchar_t*) {
  static auto* module = new vexalogin::LoginModule();  // lives as long as the process
  return module;
}
