// The engine's diagnostics and the figures it takes from its own work: the task dump
// "tasks.txt", the client information line at thread start, the statistics of finished
// commands, the disk activity sampler of the monitoring pass and the cache files a finished
// pass leaves behind.
#include <cstring>

#include "engine/disk_perf.h"
#include "engine/file_system.h"
#include "engine/sync_log.h"
#include "engine/system_version.h"
#include "public/machine_id.h"
#include "request/task_dump.h"
#include "sync/request/catalogue.h"
#include "sync/engine/engine.h"
#include "sync/base/settings.h"
#include "win/error.h"
#include "win/registry.h"
#include "win/text.h"
#include "win/time.h"

namespace skysync {

namespace {

constexpr const wchar_t* kUninstallKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vexa云盘（网盘版）";

// "pid" of the product's uninstall entry, cut to 32 characters; empty when it is missing.
std::wstring ProductPid() {
  wchar_t buffer[261] = {};
  DWORD size = sizeof(buffer) - sizeof(wchar_t);
  DWORD type = 0;
  if (SHGetValueW(HKEY_LOCAL_MACHINE, kUninstallKey, L"pid", &type, buffer, &size) != ERROR_SUCCESS) return {};
  std::wstring pid(buffer);
  if (pid.size() > 32) pid.resize(32);
  return pid;
}

}  // namespace

std::wstring CLocalStoreMgr::CacheFolder() {
  const std::wstring root = Settings().SyncFolder();
  return root.empty() ? std::wstring() : root + L"/.Vexacache";
}

void CLocalStoreMgr::DumpTasks() {
  if (!engine::IsLogCategoryOn(engine::kLogQueue)) return;
  const uint32_t now = GetTickCount();
  if (!taskDump_.Take(now)) return;
  std::vector<cloudreq::TaskDumpEntry> changes;
  changes.reserve(events_.size());
  for (const SyncEvent& e : events_)
    changes.push_back({e.requestId, static_cast<uint32_t>(e.type), e.dueTick, e.file.name});
  const std::wstring& folder = Settings().DataFolder();
  if (folder.empty()) return;
  const uint32_t downloads = transfers_ ? static_cast<uint32_t>(transfers_->DownloadCount()) : 0;
  const uint32_t uploads = transfers_ ? static_cast<uint32_t>(transfers_->UploadCount()) : 0;
  cloudreq::WriteTaskDumpFile(folder + L"/tasks.txt", cloudreq::FormatTaskDump(changes, downloads, uploads, now, false));
}

void CLocalStoreMgr::LogClientInfo() {
  CSyncSettings& settings = Settings();
  // Values the client gave already stay.
  char id[65] = {};
  if (settings.deviceId.empty() && pub::GetMachineIdA(id, sizeof id - 1) > 0) settings.deviceId = id;
  if (settings.productId.empty()) settings.productId = ProductPid();
  cloudreq::EnvironmentFields f;
  // This platform keeps no version resources: the host program's and this library's
  // versions are the one the client gave (empty when none).
  f.libraryVersion = settings.version;
  f.devType = settings.ModeAnsi();
  f.clientVersion = settings.version;
  f.osVersion = engine::SystemVersionText();
  f.devId = settings.deviceId;
  f.devName = win::WideToUtf8(settings.deviceName);
  engine::WriteSyncLog(0, L"%s\r\n", win::Utf8ToWide(cloudreq::FormatEnvironmentLine(f)));
}

void CLocalStoreMgr::ReportCommandStat(const SyncCommand& command) {
  cloudreq::CommandStat stat;
  stat.command = command.plan().command;
  stat.elapsedMs = static_cast<int32_t>(command.AgeMs());
  int down = 0, up = 0;
  if (IHttpLibrary* library = CommandManager().LibraryA()) {
    library->GetIntOption("speed_down", &down);
    library->GetIntOption("speed_up", &up);
  }
  stat.speedDown = static_cast<uint32_t>(down);
  stat.speedUp = static_cast<uint32_t>(up);
  statCollector_.OnCommand(stat, command.plan().method);
}

void CLocalStoreMgr::StartDiskSampler() {
  if (diskSampler_) return;
  diskSampler_ = std::make_unique<engine::DiskPerfMonitor>();
  diskSampler_->Start();
}

void CLocalStoreMgr::StopDiskSampler() { diskSampler_.reset(); }

void CLocalStoreMgr::SetDiskSampling(bool on) {
  if (diskSampler_) diskSampler_->SetMeasuring(on);
}

uint32_t CLocalStoreMgr::DiskBytesPerSecond() const { return diskSampler_ ? diskSampler_->BytesPerSecond() : 0; }

void CLocalStoreMgr::ClearCacheFiles() {
  const std::wstring cache = CacheFolder();
  if (cache.empty()) return;
  for (const wchar_t* sub : {L"/blocks", L"/files"}) {
    const std::wstring folder = cache + sub;
    std::vector<std::wstring> files;
    engine::ListFilesRecursive(folder, files, L"");
    for (const std::wstring& file : files) {
      // The part files of downloads that have not finished stay for their next attempt.
      if (std::wstring(sub) == L"/files" && engine::IsKeptDownloadPartFile(file.substr(file.rfind(L'/') + 1), file))
        continue;
      engine::RemoveFile(file);
    }
  }
}

}  // namespace skysync
