#include <curl/curl.h>

#include <mutex>

#include "smsgateway_client/services.h"

namespace dealer::sms {

namespace {

std::mutex g_settingsMutex;
GatewaySettings g_settings;

struct Sink {
  std::string* body;
  size_t limit;
  bool overflow = false;
};

size_t Write(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  size_t n = size * count;
  if (sink->body->size() + n > sink->limit) {
    sink->overflow = true;
    return 0;  // aborts the transfer
  }
  sink->body->append(data, n);
  return n;
}

void InitCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

GatewaySettings CurrentGatewaySettings() {
  std::lock_guard lock(g_settingsMutex);
  return g_settings;
}

void SetGatewaySettings(const GatewaySettings& settings) {
  std::lock_guard lock(g_settingsMutex);
  g_settings = settings;
}

HttpTransport::HttpTransport(GatewaySettings settings) : settings_(std::move(settings)) { InitCurl(); }

HttpReply HttpTransport::Get(const std::string& url) { return Perform(url, nullptr, nullptr); }

HttpReply HttpTransport::Post(const std::string& url, const std::string& soapAction, const std::string& body) {
  return Perform(url, &soapAction, &body);
}

HttpReply HttpTransport::Perform(const std::string& url, const std::string* soapAction, const std::string* body) {
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) throw GatewayError("The HTTP transport could not be created.");
  HttpReply reply;
  Sink sink{&reply.body, settings_.maxReplyBytes};
  char error[CURL_ERROR_SIZE] = {0};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, settings_.connectTimeoutMs);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, settings_.timeoutMs);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Write);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "smsgateway-client/1.0");
  curl_slist* headers = nullptr;
  if (body) {
    headers = curl_slist_append(headers, "Content-Type: text/xml; charset=utf-8");
    headers = curl_slist_append(headers, ("SOAPAction: \"" + *soapAction + "\"").c_str());
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  }
  CURLcode rc = curl_easy_perform(c);
  curl_slist_free_all(headers);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
  // A request whose every byte went out before a failure or a broken answer may have been
  // carried out.
  curl_off_t uploaded = 0;
  long headerBytes = 0;
  reply.requestSent = body && curl_easy_getinfo(c, CURLINFO_REQUEST_SIZE, &headerBytes) == CURLE_OK && headerBytes > 0 &&
                      curl_easy_getinfo(c, CURLINFO_SIZE_UPLOAD_T, &uploaded) == CURLE_OK &&
                      uploaded == static_cast<curl_off_t>(body->size());
  if (sink.overflow)
    throw GatewayError("The gateway's reply is larger than " + std::to_string(settings_.maxReplyBytes) + " bytes.",
                       reply.outcomeUnknown());
  if (rc != CURLE_OK) throw GatewayError(std::string(error[0] ? error : curl_easy_strerror(rc)), reply.outcomeUnknown());
  const char* type = nullptr;
  if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) reply.contentType = type;
  return reply;
}

}  // namespace dealer::sms
