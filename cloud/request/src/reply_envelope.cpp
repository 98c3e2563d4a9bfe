#include "request/reply_envelope.h"

#include <algorithm>
#include <cstring>

#include "engine/file_system.h"
#include "engine/sync_log.h"
#include "request/reply_log.h"
#include "win/file.h"
#include "win/text.h"

namespace cloudreq {

namespace {

// The first 4 KiB of the body for a log line, credentials masked; nothing for a secret body.
std::wstring Head(const char* body, size_t length, bool secret) {
  if (secret || !body) return std::wstring();
  return win::Utf8ToWide(MaskCredentialAttributes(std::string(body, std::min<size_t>(length, 4096))));
}

void Dump(const std::wstring& file, const char* body, size_t length) {
  engine::CreateDirectoryTree(file, false);
  HANDLE h = engine::CreateFileLongPath(file, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  const std::string masked = MaskCredentialAttributes(std::string(body, length));
  DWORD written = 0;
  WriteFile(h, masked.data(), static_cast<DWORD>(masked.size()), &written, nullptr);
  CloseHandle(h);
}

}  // namespace

bool ReplyEnvelope::Open(const char* body, size_t length, const ReplyEnvelopeOptions& options) {
  type_ = engine::kErrServerProtocol;
  code_ = engine::kCodeNoValidReply;
  message_.clear();
  response_ = nullptr;
  if (!body || length == 0) {
    engine::WriteSyncLog(0, L"[XMLParse]: ERROR %s, pHttpData:%p, HttpDataLen:%u\r\n", options.tag,
                         static_cast<const void*>(body), static_cast<unsigned>(length));
    return false;
  }
  // The shared reading refuses documents nested deeper than any the service sends, before
  // the recursive parser could exhaust the stack.
  if (!document_.Parse(body, length)) {
    engine::WriteSyncLog(0, L"[XMLParse] %s, XML Corrupt\r\n%s\r\n", options.tag, Head(body, length, options.secret));
    if (length >= 5 && std::memcmp(body, "<?xml", 5) == 0) code_ = engine::kCodeCorruptXml;
    return false;
  }
  if (!options.dumpFile.empty() && !options.secret && length > 10) Dump(options.dumpFile, body, length);
  response_ = document_.Response();
  if (!response_) {
    engine::WriteSyncLog(0, L"[XMLParse] %s, not find response. ip:%s, url:%s, data is\r\n%s\r\n", options.tag,
                         options.server, options.url, Head(body, length, options.secret));
    return false;
  }
  type_ = engine::kErrOk;
  code_ = 0;
  if (options.errnoFree) return true;
  code_ = GetAttrInt(response_, "errno", 0);
  if (code_ == 0) return true;
  type_ = engine::kErrLogic;
  message_ = GetAttrStrW(response_, "errmsg", L"");
  engine::WriteSyncLog(0, L"[XMLParse] %s err_type(%d:Logic) err_code(%d:%s)\r\n", options.tag, type_, code_, message_);
  return false;
}

}  // namespace cloudreq
