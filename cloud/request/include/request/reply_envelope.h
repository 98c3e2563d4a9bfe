// The envelope of the service's XML replies as both engines read it: a body that is there
// and parses, the top-level element "response", and its "errno" and "errmsg". What is inside
// the envelope is each engine's own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/service_errors.h"
#include "request/reply_xml.h"

namespace cloudreq {

// The envelope's error types and codes are the engines' (engine/service_errors.h): kErrOk,
// kErrLogic when "errno" is not 0, kErrServerProtocol with kCodeNoValidReply or
// kCodeCorruptXml when no reply can be read.

struct ReplyEnvelopeOptions {
  std::wstring tag;          // the command in log lines, e.g. "cmd(User.login)"
  std::wstring server, url;  // where the reply came from, for the line on a missing "response"
  // The body carries credentials that are not even written masked: no dump, and the log
  // lines leave the body out.
  bool secret = false;
  // Replies of the connectivity tests: an element "response" is all they need.
  bool errnoFree = false;
  std::wstring dumpFile;  // non-empty: a readable body is written there, credentials masked
};

class ReplyEnvelope {
 public:
  // Reads the body; true when the command's own values may be read from Response().
  // Otherwise type, code and message say why, and the reason is logged.
  bool Open(const char* body, size_t length, const ReplyEnvelopeOptions& options);

  int32_t type() const { return type_; }
  int32_t code() const { return code_; }
  const std::wstring& message() const { return message_; }
  XmlNode* Response() const { return response_; }

 private:
  int32_t type_ = engine::kErrOk;
  int32_t code_ = 0;
  std::wstring message_;
  XmlReplyDocument document_;
  XmlNode* response_ = nullptr;
};

}  // namespace cloudreq

// skyapi names these pieces as its own.
namespace skyapi {
using cloudreq::ReplyEnvelope;
using cloudreq::ReplyEnvelopeOptions;
}  // namespace skyapi
