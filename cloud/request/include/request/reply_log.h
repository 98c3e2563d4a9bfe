// Reply bodies as the engines write them to their log and protocol folder: credentials
// masked, and the tags of the usually one-line XML put on lines of their own.
#pragma once
#include <string>

namespace cloudreq {

// The text with the value of every attribute "token", "key" and "iv" (also "sess_key" and
// the like, never "pkey") written as six asterisks, in either quote style. A value that is
// not closed is masked to the end of the text.
std::string MaskCredentialAttributes(std::string xml);

// ">\r\n<" in place of every "><".
std::wstring BreakBetweenTags(const std::wstring& text);

}  // namespace cloudreq
