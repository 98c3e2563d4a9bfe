#include "request/command_core.h"

#include "engine/sync_log.h"
#include "request/address_registry.h"
#include "request/error_types.h"
#include "win/text.h"

namespace cloudreq {
namespace {

// Transport codes of a lost connection (WinINet's, as the library reports them).
bool IsConnectionLoss(int32_t code) {
  for (int32_t c : {12029, 12030, 12031, 12002, 12152, kHttpErrorNoAttempt})
    if (code == c) return true;
  return false;
}

// "host" or "host:port" of an absolute URL; empty without a path.
std::wstring UrlHostPort(const std::wstring& url) {
  size_t start = 0;
  const size_t scheme = url.find(L"://");
  if (scheme != std::wstring::npos) start = scheme + 3;
  const size_t slash = url.find(L'/', start);
  return slash == std::wstring::npos ? std::wstring() : url.substr(start, slash - start);
}

}  // namespace

std::wstring CommandErrorText(int32_t type, int32_t code, const std::wstring& message) {
  std::wstring text = L"err_type(" + std::to_wstring(type) + L":" + ErrorTypeName(type) + L")";
  if (code != 0) text += L" err_code(" + std::to_wstring(code) + L":" + message + L")";
  return text;
}

bool SettleTransport(HttpTaskResult& r, uint32_t ageMs, IHttpLibrary* library, const YoungErrorRule& rule) {
  if (r.httpStatus == 514) r.state = 3;
  const bool failed = r.httpStatus > 302 || r.state == 3 || r.transportError != 0;
  if (!failed) return false;
  if (r.transportError == 997) r.transportError = 12030;
  const bool counts = rule.connectionLossOnly ? IsConnectionLoss(r.transportError) : r.transportError != 0;
  if (counts && ageMs < rule.windowMs && !(rule.notWhenFailed && r.state == 3)) {
    int connected = 1;
    const bool down = library && library->GetIntOption("network_connect", &connected) && connected == 0;
    if (!down) r.transportError = 0;
  }
  return true;
}

void NoteFailedExchange(const HttpTaskResult& r, uint32_t ageMs, const std::string& url, const std::wstring& trailer,
                        AddressRegistry& registry) {
  const std::wstring wideUrl = win::Utf8ToWide(url);
  const std::wstring host = UrlHostPort(wideUrl);
  if (r.attempts <= 5)
    engine::WriteSyncLog(0,
                       L"[Network] slow or error(%d s). retry(%d), NetErr(%d), HttpCode(%d), Recv_bytes(%d), "
                       L"ip(%s)\r\n%s\r\n%s",
                       static_cast<int>(ageMs / 1000), r.attempts, r.transportError, r.httpStatus,
                       static_cast<int>(r.bodyLength), host, wideUrl, trailer);
  registry.MarkFailed(host);
}

bool NeedsHttpsTest(bool useHttps, const HttpTaskResult& r, bool triggering, const std::wstring& method) {
  if (useHttps || r.httpStatus < 401 || r.httpStatus > 599 || !triggering) return false;
  engine::WriteSyncLog(0, L"[HttpsTest] Need: HttpCode=%d, ErrCode=%d, cmd=%s", r.httpStatus, r.transportError,
                       method);
  return true;
}

CommandError ExchangeError(const HttpTaskResult& r, const std::function<std::string(const char*)>& header,
                           const std::wstring& tag) {
  CommandError error;
  if (r.httpStatus <= 302) {
    error.type = engine::kErrNetwork;
    error.code = r.transportError;
    return error;
  }
  error.type = r.state == 3 ? engine::kErrServerProtocol : engine::kErrServer;
  error.code = r.httpStatus;
  if (r.httpStatus == 514) {
    error.type = engine::kErrLogic;
    if (const int32_t value = ParseErrnoHeader(header("errno")); value != 0) error.code = value;
    // The ANSI code page of this platform is UTF-8: a UTF-8 content type or not, the
    // message decodes the same.
    error.message = win::Utf8ToWide(header("errmsg"));
  }
  engine::WriteSyncLog(0, L"[Network] HTTP(%d), %s %s\r\n", r.httpStatus, tag,
                       CommandErrorText(error.type, error.code, error.message));
  return error;
}

bool LibraryPair::Load(const std::wstring& path) {
  const bool a = a_.Load(path);
  return b_.Load(path) && a;
}

void LibraryPair::Attach(IHttpLibrary* a, IHttpLibrary* b) {
  a_.Attach(a);
  b_.Attach(b);
}

void LibraryPair::Unload() {
  a_.Unload();
  b_.Unload();
}

}  // namespace cloudreq
