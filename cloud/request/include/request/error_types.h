// Names of the error types of a finished command, as the engines' log lines give them.
#pragma once
#include <cstdint>
#include <string>

namespace cloudreq {

// "OK", "Logic", "CloudFull", "Network", "Server", "ServerProtocol", "ServerData",
// "DiskFull", "DiskWrite", "DiskDir", "FileUsing", "NameTooLong"; "Unknown" for any other.
const wchar_t* ErrorTypeName(int type);

// The "errno" response header of a refused request as a number: 0 when the text is not a
// decimal number (leading blanks and a sign allowed) or lies outside the 32-bit range, so
// that a garbled header never stands in for the HTTP status.
int32_t ParseErrnoHeader(const std::string& text);

}  // namespace cloudreq

namespace skyapi {
using cloudreq::ErrorTypeName;
using cloudreq::ParseErrnoHeader;
}  // namespace skyapi
