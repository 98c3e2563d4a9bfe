// The engine's side of the task dump and the environment line (see task_dump.h).
#include "engine/task_dump.h"

#include "engine/local_store_mgr.h"
#include "engine/sync_log.h"
#include "engine/system_version.h"
#include "public/machine_id.h"
#include "win/text.h"
#include "win/time.h"

namespace skyapi {

std::string SystemVersion() { return engine::SystemVersionText(); }

void CLocalStoreMgr::LogEnvironment() {
  if (env_.devId.empty()) {
    char buffer[64] = {};
    if (pub::GetMachineIdA(buffer, sizeof buffer) > 0) env_.devId = buffer;
  }
  EnvironmentFields f;
  // This platform keeps no version resources: the library carries the host's version.
  f.libraryVersion = env_.clientVersion;
  f.devType = env_.devType;
  f.clientVersion = env_.clientVersion;
  f.osVersion = SystemVersion();
  f.devId = env_.devId;
  f.devName = win::WideToUtf8(env_.devName);
  engine::WriteSyncLog(0, L"%s\r\n", win::Utf8ToWide(FormatEnvironmentLine(f)));
}

void CLocalStoreMgr::DumpTasks() {
  if (!engine::IsLogCategoryOn(engine::kLogQueue)) return;
  const uint32_t now = GetTickCount();
  if (!taskDump_.Take(now)) return;
  std::vector<TaskDumpEntry> changes;
  uint32_t downloads = 0, uploads = 0;
  parts_->CollectTaskDump(changes, downloads, uploads);
  if (settings_.dataRoot.empty()) return;
  std::wstring path = settings_.dataRoot;
  if (path.back() != L'/') path += L'/';
  WriteTaskDumpFile(path + L"tasks.txt", FormatTaskDump(changes, downloads, uploads, now));
}

}  // namespace skyapi
