// The result record of the command bases and its two text forms.
#include "commands/cmd_error.h"

#include <cwchar>

#include "request/error_types.h"

namespace skydesk {

namespace {

CString CodeText(const CmdError& e) {
  if (e.type == kCmdNetwork) {
    if (e.code == kCmdCodeTimeout) return L"timeout";
    if (e.code == kCmdCodeCancelled) return L"cancel";
    if (e.code == kCmdCodeCompress) return L"compress";
  }
  CString text;
  text.Format(L"%d", e.code);
  return text;
}

// The account commands' log knows only the transport and document categories.
const wchar_t* AccountTypeName(int32_t type) {
  switch (type) {
    case kCmdOk: return L"OK";
    case kCmdNetwork: return L"Network";
    case kCmdServer: return L"Server";
    case kCmdServerProtocol: return L"ServerProtocol";
    case kCmdServerData: return L"ServerData";
    default: return L"Unknown";
  }
}

}  // namespace

const wchar_t* CmdErrorTypeName(int32_t type) { return cloudreq::ErrorTypeName(type); }

void CmdError::SetMessage(const wchar_t* text) {
  std::wcsncpy(message, text ? text : L"", 255);
  message[255] = 0;
}

CString CmdError::Format() const {
  if (type == kCmdOk) return L"ok";
  CString text;
  if (type == kCmdLogic) text.Format(L"err: %s", CodeText(*this));
  else text.Format(L"err: %s, code: %s", CmdErrorTypeName(type), CodeText(*this));
  if (message[0]) text.AppendFormat(L":%s", message);
  return text;
}

CString CmdError::FormatEx() const {
  if (type == kCmdOk) return L"ok";
  CString text;
  text.Format(L"err: %s,code: %s", AccountTypeName(type), CodeText(*this));
  if (message[0]) text.AppendFormat(L",msg:%s", message);
  return text;
}

}  // namespace skydesk
