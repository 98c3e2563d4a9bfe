// The login module: a form POST of account and password to the passport ("/passport/login")
// whose XML reply carries the Q and T cookie values, or the service's errno and errmsg; an
// "avatar" address in it is fetched as the account's picture file.
#include "vexalogin/login_module.h"

#include <curl/curl.h>

#include "maker/wide_text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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

// A body kept up to its limit; past it the transfer fails.
struct Body {
  std::string bytes;
  size_t limit;
};

size_t Collect(char* data, size_t size, size_t count, void* target) {
  auto* body = static_cast<Body*>(target);
  if (body->bytes.size() + size * count > body->limit) return 0;
  body->bytes.append(data, size * count);
  return size * count;
}

constexpr size_t kReplyLimit = 64 * 1024;          // a passport reply is a few hundred bytes
constexpr size_t kPictureLimit = 4 * 1024 * 1024;  // a head image is a small picture

// The folder of the account pictures in the user's data folder.
std::filesystem::path PictureFolder() {
  const char* data = std::getenv("SUITE_DATA_HOME");
  if (data == nullptr || *data == 0) data = std::getenv("XDG_DATA_HOME");
  std::filesystem::path root;
  if (data != nullptr && *data != 0) {
    root = data;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == 0) return {};
    root = std::filesystem::path(home) / ".local/share";
  }
  return root / "VexaLogin" / "pictures";
}

// The account id names the picture's file: only ids that cannot leave the folder.
bool IsPlainId(const std::string& id) {
  return !id.empty() && id.size() <= 64 &&
         id.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_-") == std::string::npos;
}

// A POST of `form`, or a GET without one (then only a 200 reply counts), over the protocols
// named; false when no reply came. `caFile` names the certificate authorities https trusts,
// empty for the system's store.
bool Fetch(const std::string& url, const std::string* form, const char* protocols, const std::string& caFile, size_t limit,
           std::string& body) {
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return false;
  Body collected{{}, limit};
  long status = 0;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  if (form != nullptr) {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form->c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(form->size()));
  }
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &collected);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocols);
  if (!caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
  const CURLcode result = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  if (result != CURLE_OK || (form == nullptr && status != 200)) return false;
  body = std::move(collected.bytes);
  return true;
}

// Fetches the account's picture into its file; the file's path, or empty.
std::string FetchPicture(const std::string& address, const std::string& qid, bool tls, const std::string& caFile) {
  if (address.empty() || !IsPlainId(qid)) return {};
  const std::filesystem::path folder = PictureFolder();
  std::string picture;
  // Under TLS the picture comes over it too.
  if (folder.empty() || !Fetch(address, nullptr, tls ? "https" : "http,https", caFile, kPictureLimit, picture) || picture.empty())
    return {};
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const std::filesystem::path file = folder / (qid + ".jpg"), part = folder / (qid + ".jpg.part");
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(picture.data(), static_cast<std::streamsize>(picture.size()));
    if (!out.flush()) return {};
  }
  std::filesystem::rename(part, file, error);
  return error ? std::string() : file.string();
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

  int32_t SetCaFile(const wchar_t* path) override {
    std::lock_guard<std::mutex> hold(lock_);
    caFile_ = path != nullptr ? maker::Narrow(path) : std::string();
    return 1;
  }

  int32_t Login(const wchar_t* account, const wchar_t* password, wchar_t* credential, uint32_t chars,
                wchar_t* errorText, uint32_t errorChars) override {
    CopyOut(credential, chars, L"");
    CopyOut(errorText, errorChars, L"");
    {
      std::lock_guard<std::mutex> hold(lock_);
      state_ = kStateLoggingIn;
    }
    Answer answer;
    const int32_t code = Ask(account, password, answer);
    // Fetched before the state says signed in: a caller that sees it finds the file there.
    const bool named = code == kLoginOk && !answer.avatar.empty();
    const std::string picture = named ? FetchPicture(answer.avatar, answer.qid, answer.tls, answer.caFile) : std::string();
    std::lock_guard<std::mutex> hold(lock_);
    picture_ = picture;
    pictureMissed_ = named && picture.empty();
    if (code != kLoginOk) {
      state_ = kStateFailed;
      CopyOut(errorText, errorChars, maker::Widen(answer.message));
      return code;
    }
    state_ = kStateSignedIn;
    CopyOut(credential, chars, maker::Widen("Q=" + answer.q + ";T=" + answer.t + ";"));
    return kLoginOk;
  }

  int32_t CheckPassword(const wchar_t* account, const wchar_t* password) override {
    Answer answer;
    return Ask(account, password, answer);
  }

  int32_t GetAvatarPath(wchar_t* path, uint32_t chars) override {
    std::lock_guard<std::mutex> hold(lock_);
    CopyOut(path, chars, state_ == kStateSignedIn ? maker::Widen(picture_) : std::wstring());
    if (state_ != kStateSignedIn) return kLoginBadArgument;
    if (pictureMissed_) return kLoginNetwork;
    return picture_.empty() ? kLoginBadArgument : kLoginOk;
  }

  int32_t GetState() override {
    std::lock_guard<std::mutex> hold(lock_);
    return state_;
  }

  void Logout() override {
    std::lock_guard<std::mutex> hold(lock_);
    state_ = kStateIdle;
    picture_.clear();
    pictureMissed_ = false;
  }

 private:
  // What the passport answered, and the TLS rule it was asked under.
  struct Answer {
    std::string qid, q, t, message, avatar;
    bool tls = false;
    std::string caFile;
  };

  int32_t Ask(const wchar_t* account, const wchar_t* password, Answer& answer) {
    std::string server;
    {
      std::lock_guard<std::mutex> hold(lock_);
      server = server_;
      answer.tls = tls_;
      answer.caFile = caFile_;
    }
    const bool tls = answer.tls;
    const std::string user = maker::Narrow(account), secret = maker::Narrow(password);
    if (server.empty() || user.empty() || secret.empty()) return kLoginBadArgument;
    CURL* curl = curl_easy_init();
    if (curl == nullptr) return kLoginNetwork;
    char* user8 = curl_easy_escape(curl, user.c_str(), static_cast<int>(user.size()));
    char* secret8 = curl_easy_escape(curl, secret.c_str(), static_cast<int>(secret.size()));
    std::string form = std::string("qid=") + (user8 ? user8 : "") + "&password=" + (secret8 ? secret8 : "");
    curl_free(user8);
    curl_free(secret8);
    curl_easy_cleanup(curl);
    const std::string url = std::string(tls ? "https://" : "http://") + server + "/passport/login";
    std::string body;
    const bool answered = Fetch(url, &form, tls ? "https" : "http", answer.caFile, kReplyLimit, body);
    // The form held the password: it is wiped before the memory goes back.
    std::fill(form.begin(), form.end(), '\0');
    if (!answered) return kLoginNetwork;
    std::string errnoText;
    if (!Attribute(body, "errno", errnoText)) return kLoginBadReply;
    Attribute(body, "errmsg", answer.message);
    const int32_t code = static_cast<int32_t>(std::strtol(errnoText.c_str(), nullptr, 10));
    if (code != 0) return code;
    if (!Attribute(body, "q", answer.q) || !Attribute(body, "t", answer.t) || !IsCookieValue(answer.q) ||
        !IsCookieValue(answer.t))
      return kLoginBadReply;
    Attribute(body, "qid", answer.qid);
    Attribute(body, "avatar", answer.avatar);
    return kLoginOk;
  }

  std::mutex lock_;
  std::string server_;
  bool tls_ = false;
  std::string caFile_;  // empty: the system's certificate store
  int32_t state_ = kStateIdle;
  std::string picture_;  // the signed-in account's picture file, empty for none
  bool pictureMissed_ = false;  // the passport named a picture that could not be fetched
};

}  // namespace
}  // namespace vexalogin

extern "C" __attribute__((visibility("default"))) vexalogin::ILoginModule* LoginGetModuleW(const wchar_t*) {
  static auto* module = new vexalogin::LoginModule();  // lives as long as the process
  return module;
}
