// Two diagnostics of the engine (shared with skysync, request/task_dump.h): the environment
// line written to the engine log once per engine start, and the task dump "tasks.txt".
#pragma once
#include <string>

#include "request/task_dump.h"

namespace skyapi {

using cloudreq::ChangeKindName;
using cloudreq::EnvironmentFields;
using cloudreq::FormatEnvironmentLine;
using cloudreq::FormatTaskDump;
using cloudreq::TaskDumpEntry;
using cloudreq::TaskDumpThrottle;
using cloudreq::WriteTaskDumpFile;

// "major.minor" of the running kernel (the operating-system version of reports).
std::string SystemVersion();

}  // namespace skyapi
