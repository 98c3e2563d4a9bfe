// The error types of a finished command and their names as the engines' log lines give them
// (engine/service_errors.h), and the "errno" header of a refused request.
#pragma once
#include <cstdint>
#include <string>

#include "engine/service_errors.h"

namespace cloudreq {

using engine::ErrorTypeName;

// The "errno" response header of a refused request as a number: 0 when the text is not a
// decimal number (leading blanks and a sign allowed) or lies outside the 32-bit range, so
// that a garbled header never stands in for the HTTP status.
int32_t ParseErrnoHeader(const std::string& text);

}  // namespace cloudreq

namespace skyapi {
using cloudreq::ErrorTypeName;
using cloudreq::ParseErrnoHeader;
}  // namespace skyapi
