// The automatic updater: one module-mode run of the update engine per main window.
#include "skydesk/v3_update_obj.h"

#include <algorithm>

#include "public/public_dll.h"
#include "win/module.h"
#include "win/shell.h"

namespace desk {

CV3UpdateObj::CV3UpdateObj(UpdateCheckSettings settings) {
  m_runner.SetCallback(this);
  m_runner.SetParams(kAutoUpdateProduct, settings.updateHost + kAutoPackagePath, kAutoVersionFileName, maker::kModuleMode);
  if (!settings.workFolder.empty()) m_runner.SetWorkFolder(settings.workFolder);
  if (!settings.installedVersion.empty()) m_runner.SetInstalledVersion(settings.installedVersion);
  if (!settings.enginePath.empty()) m_runner.SetEnginePath(settings.enginePath);
}

CV3UpdateObj::~CV3UpdateObj() {
  m_runner.Stop();
  m_runner.SetCallback(nullptr);
  for (auto it = m_loaded.rbegin(); it != m_loaded.rend(); ++it) FreeLibrary(it->module);
}

int CV3UpdateObj::LoadModules() {
  const Run run = LastRun();
  if (!run.finished || !run.succeeded) return 0;
  int loaded = 0;
  for (const std::wstring& path : run.modules) {
    const bool known = std::any_of(m_loaded.begin(), m_loaded.end(), [&](const LoadedModule& m) { return m.path == path; });
    if (known) continue;
    // Checked again now: the file may have changed since the engine checked its download.
    if (!PathFileExistsW(path.c_str()) || !pub::IsModuleTrusted(path.c_str())) {
      m_runner.Log().Write(0, L"V3Obj模块未通过签名检查 file=[%s]", path.c_str());
      continue;
    }
    HMODULE module = LoadLibraryW(path.c_str());
    m_runner.Log().Write(0, L"V3Obj加载模块 file=[%s],succeed=[%d]", path.c_str(), module != nullptr ? 1 : 0);
    if (module == nullptr) continue;
    m_loaded.push_back(LoadedModule{path, module});
    ++loaded;
  }
  return loaded;
}

std::vector<std::wstring> CV3UpdateObj::LoadedModules() const {
  std::vector<std::wstring> paths;
  for (const LoadedModule& m : m_loaded) paths.push_back(m.path);
  return paths;
}

bool CV3UpdateObj::Start() {
  if (m_runner.IsRunning()) return false;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_run = Run{};
  }
  const bool started = m_runner.Start();
  if (!started) m_runner.Log().Write(0, L"V3Obj启动失败");
  std::lock_guard<std::mutex> hold(m_lock);
  // The worker may have ended already; only the start itself is recorded here.
  m_run.started = started;
  return started;
}

void CV3UpdateObj::Stop() { m_runner.Stop(); }

CV3UpdateObj::Run CV3UpdateObj::LastRun() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_run;
}

std::wstring CV3UpdateObj::ConfigFile() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_configFile;
}

// ---- the runner's callbacks (its worker) ----

int CV3UpdateObj::OnBegin() {
  m_runner.Log().Write(0, L"V3Obj开始");
  return 1;
}

int CV3UpdateObj::OnVersionFileDownloadBegin(const wchar_t* url) {
  m_runner.Log().Write(0, L"V3Obj开始下载ini: %s", url);
  return 1;
}

int CV3UpdateObj::OnVersionFileDownloadEnd(const wchar_t* path, int succeeded) {
  m_runner.Log().Write(0, L"V3Obj结束下载ini file=[%s],succeed=[%d]", path, succeeded);
  // A download that reports success without leaving the file is a failed one.
  if (!succeeded || path == nullptr || !PathFileExistsW(path)) return 0;
  std::lock_guard<std::mutex> hold(m_lock);
  m_run.configFile = path;
  m_configFile = path;
  return 1;
}

int CV3UpdateObj::OnVersionCheckBegin() {
  m_runner.Log().Write(0, L"V3Obj开始检查版本");
  return 1;
}

int CV3UpdateObj::OnNewerItemFound(const wchar_t* item) {
  m_runner.Log().Write(0, L"V3Obj文件比对 Item=[%s]", item);
  return 1;
}

int CV3UpdateObj::OnFileDownloadBegin(const wchar_t* list, int isApplication) {
  m_runner.Log().Write(0, L"V3Obj开始下载文件 list=[%s],isapp=[%d]", list, isApplication);
  // A program to start is never fetched without the user: that is the manual check's.
  return isApplication ? 0 : 1;
}

int CV3UpdateObj::OnDownloadProgress(const maker::UpdateProgress&) { return 1; }

int CV3UpdateObj::OnFileDownloadEnd(int succeeded, int isApplication) {
  m_runner.Log().Write(0, L"V3Obj结束下载文件 succeed=[%d],isapp=[%d]", succeeded, isApplication);
  return 1;
}

int CV3UpdateObj::OnNewFilesDetected() {
  m_runner.Log().Write(0, L"V3Obj检测到新版本文件");
  return 1;
}

int CV3UpdateObj::OnFileUpdated(const wchar_t* file, int rebootNeeded) {
  m_runner.Log().Write(0, L"V3Obj更新文件 file=[%s],reboot=[%d]", file, rebootNeeded);
  if (file != nullptr) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_run.modules.emplace_back(file);
  }
  return 1;
}

int CV3UpdateObj::OnEnd(int succeeded, int rebootNeeded) {
  m_runner.Log().Write(0, L"V3Obj结束 succeed=[%d],reboot=[%d]", succeeded, rebootNeeded);
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_run.finished = true;
    m_run.succeeded = succeeded != 0;
  }
  if (succeeded != 0 && !m_runner.StopRequested())
    if (const HWND window = m_notify.load(); window != nullptr) PostMessageW(window, WM_UPDATE_MODULES_READY, 0, 0);
  return 1;
}

}  // namespace desk
