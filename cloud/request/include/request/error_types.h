// Names of the error types of a finished command, as the engines' log lines give them.
#pragma once

namespace cloudreq {

// "OK", "Logic", "CloudFull", "Network", "Server", "ServerProtocol", "ServerData",
// "DiskFull", "DiskWrite", "DiskDir", "FileUsing", "NameTooLong"; "Unknown" for any other.
const wchar_t* ErrorTypeName(int type);

}  // namespace cloudreq

namespace skyapi {
using cloudreq::ErrorTypeName;
}  // namespace skyapi
