// The diagnostic outputs of skydesk's API commands: the protocol folder, where each reply
// is written to a file named after its method, and the client log the account commands
// write their "[req]"/"[resp]" lines to.
#pragma once
#include <cstddef>
#include <string>

#include "mfc/cstring.h"

class CLogWriter;

namespace skydesk {

// The client's data folder followed by "/Protocol/". The client never creates it: a user
// or support creates it to switch the protocol files on.
CString ProtocolLogFolder();

// Writes the reply to "<folder><method>.txt" (replacing an older file) when the folder
// exists. The file is readable by its owner only, and the values of tokens, cookies,
// passwords and keys are written as asterisks. Errors are ignored.
void SaveProtocolLog(const CString& method, const char* data, size_t length);

// Writes the text to the file (created or replaced, readable by its owner only, never through
// a symbolic link). Errors are ignored.
void WriteProtocolFile(const CString& path, const std::string& text);

// The text with the values of credential attributes (name="...") and elements
// (<name>...</name>) masked: token, key, iv, password, pwd, cookie, q, t (names compared
// without regard to case; "sess_key" and the like count as keys).
std::string MaskProtocolText(std::string text);

// The client log of the account commands (the application's "log.txt"); none: not written.
void SetCommandLog(CLogWriter* log);
void CommandLogText(const CString& text);
template <typename... Args>
void CommandLog(const wchar_t* format, const Args&... args) {
  CString text;
  text.Format(format, args...);
  CommandLogText(text);
}

}  // namespace skydesk
