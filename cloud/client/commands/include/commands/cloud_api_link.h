// What skydesk's own API commands take from skyapi's interface object: HTTP tasks with
// skyapi's options, the hosts of a server kind, signed API addresses, the signed-in user's
// credentials and skyapi's log. The engine binding links the interface object when it has
// bound skyapi and unlinks it when it stops:
//
//   skydesk::LinkCloudApi(std::make_unique<skydesk::CloudApiLinkOf<skyapi::ZEroze>>(api));
//   ...
//   skydesk::UnlinkCloudApi();   // releases every task still held, then forgets the object
//
// Every function here runs on the calling thread and none waits for the network.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "mfc/cstring.h"

class IHttpTask;

namespace skydesk {

// The credentials record skyapi fills: the "Q" and "T" cookies and the login token, each
// narrow and zero-terminated (9472 bytes, token at byte 8192).
struct CUserToken {
  char q[4096] = {};
  char t[4096] = {};
  char token[1280] = {};
  // Has skyapi fill the record when it is linked; leaves it zeroed otherwise.
  void Fill();
};
static_assert(sizeof(CUserToken) == 9472);

// The operations of skyapi's interface object the commands use.
class ICloudApiLink {
 public:
  virtual ~ICloudApiLink() = default;
  virtual IHttpTask* CreateHttpTask() = 0;
  virtual std::wstring GetHost(int kind) = 0;
  virtual std::wstring GetHostList(int kind) = 0;  // comma-separated
  virtual std::wstring GetSignedApiUrl(const std::wstring& host, const std::wstring& method) = 0;
  // Q, T and token as the three texts of the record.
  virtual void FillUserToken(CUserToken& record) = 0;
  virtual void WriteLog(int level, const std::wstring& text) = 0;
  virtual void RefreshUserInfo() = 0;
};

// The link over skyapi's interface object (or anything with its operations).
template <class Api>
class CloudApiLinkOf : public ICloudApiLink {
 public:
  explicit CloudApiLinkOf(Api* api) : api_(api) {}
  IHttpTask* CreateHttpTask() override { return api_->CreateHttpTask(); }
  std::wstring GetHost(int kind) override { return Read([&](wchar_t* b, uint32_t n) { api_->GetHost(kind, b, n); }); }
  std::wstring GetHostList(int kind) override {
    return Read([&](wchar_t* b, uint32_t n) { api_->GetHostList(kind, b, n); });
  }
  std::wstring GetSignedApiUrl(const std::wstring& host, const std::wstring& method) override {
    return Read([&](wchar_t* b, uint32_t n) { api_->GetSignedApiUrl(host.c_str(), method.c_str(), b, n); });
  }
  void FillUserToken(CUserToken& record) override {
    decltype(TokenRecord(&Api::GetQTCookie)) native{};
    api_->GetQTCookie(&native);
    Copy(record.q, sizeof record.q, native.q);
    Copy(record.t, sizeof record.t, native.t);
    Copy(record.token, sizeof record.token, native.token);
  }
  void WriteLog(int level, const std::wstring& text) override { api_->WriteLog(level, text.c_str()); }
  void RefreshUserInfo() override { api_->RefreshUserInfo(); }

 private:
  // The record type the object's GetQTCookie takes (declared only, for decltype).
  template <class A, class R>
  static R TokenRecord(void (A::*)(R*));
  template <size_t N>
  static void Copy(char* out, size_t size, const char (&in)[N]) {
    size_t n = 0;
    while (n + 1 < size && n < N && in[n]) out[n] = in[n], ++n;
    out[n] = 0;
  }
  template <class F>
  static std::wstring Read(F fill) {
    wchar_t buffer[1024] = {};
    fill(buffer, 1024);
    buffer[1023] = 0;
    return buffer;
  }
  Api* api_;
};

// Links skyapi's interface object; the previous link is dropped (its tasks released).
void LinkCloudApi(std::unique_ptr<ICloudApiLink> link);
// Releases every task still registered and forgets the object.
void UnlinkCloudApi();
// The engine binding's refresh of the user's details and space; without one the
// interface object is asked directly.
void SetRefreshUserInfoHandler(std::function<void()> handler);

// ---- the shared functions of the command bases ----

bool IsCloudApiBound();
// A new task of skyapi, recorded in the task registry with its id; null when not bound.
IHttpTask* CreateCloudHttpTask();
// Releases a task of the registry; a task not in it is left alone.
void ReleaseCloudHttpTask(IHttpTask* task);
// Releases every recorded task and empties the registry.
void ReleaseAllCloudHttpTasks();
size_t CloudHttpTaskCount();
CString GetServerHost(int kind);
CString GetServerHostList(int kind);
CString BuildApiUrl(const CString& host, const CString& method);
void RefreshCloudUserInfo();
// "[CloudCmd] " and the text in skyapi's log (level 0); nothing when not bound.
void CloudCmdLogText(const CString& text);
template <typename... Args>
void CloudCmdLog(const wchar_t* format, const Args&... args) {
  if (!IsCloudApiBound()) return;
  CString text;
  text.Format(format, args...);
  CloudCmdLogText(text);
}

}  // namespace skydesk
