// The update runner: the engine module's verified load, the worker thread and the relay
// that stands between the engine and the owner's callbacks.
#include "foundation/update_runner.h"

#include "foundation/install_info.h"
#include "foundation/path_util.h"
#include "public/public_dll.h"
#include "win/file.h"
#include "win/module.h"
#include "win/shell.h"

namespace {

constexpr const wchar_t* kEngineFile = L"Tirrel.so";
constexpr const wchar_t* kLogFile = L"v3.log";

// The engine's entry, loaded once per path and kept (the module is never unloaded).
maker::CreateUpdateServerProc LoadEngine(const std::wstring& path) {
  static std::mutex lock;
  static std::wstring loadedPath;
  static maker::CreateUpdateServerProc entry = nullptr;
  std::lock_guard<std::mutex> hold(lock);
  if (entry != nullptr && loadedPath == path) return entry;
  // A missing or unsigned engine is no engine: the check is refused, the program goes on.
  if (path.empty() || !PathFileExistsW(path.c_str()) || !pub::IsModuleTrusted(path.c_str())) return nullptr;
  HMODULE module = LoadLibraryW(path.c_str());
  if (module == nullptr) return nullptr;
  auto create = reinterpret_cast<maker::CreateUpdateServerProc>(GetProcAddress(module, "CreateUpdateServer"));
  if (create == nullptr) return nullptr;
  entry = create;
  loadedPath = path;
  return entry;
}

}  // namespace

// Hands each engine callback to the owner; once the stop flag is up (or without an owner)
// every callback but OnEnd answers 0 without reaching the owner.
class UpdateRunner::Relay final : public maker::IUpdateControl {
 public:
  explicit Relay(UpdateRunner& runner) : r_(runner) {}
  int OnBegin() override { return Pass([](auto* c) { return c->OnBegin(); }); }
  int OnVersionFileDownloadBegin(const wchar_t* url) override {
    return Pass([&](auto* c) { return c->OnVersionFileDownloadBegin(url); });
  }
  int OnVersionFileDownloadEnd(const wchar_t* path, int ok) override {
    return Pass([&](auto* c) { return c->OnVersionFileDownloadEnd(path, ok); });
  }
  int OnVersionCheckBegin() override { return Pass([](auto* c) { return c->OnVersionCheckBegin(); }); }
  int OnNewerItemFound(const wchar_t* item) override { return Pass([&](auto* c) { return c->OnNewerItemFound(item); }); }
  int OnFileDownloadBegin(const wchar_t* list, int isApp) override {
    return Pass([&](auto* c) { return c->OnFileDownloadBegin(list, isApp); });
  }
  int OnDownloadProgress(const maker::UpdateProgress& p) override {
    return Pass([&](auto* c) { return c->OnDownloadProgress(p); });
  }
  int OnFileDownloadEnd(int ok, int isApp) override { return Pass([&](auto* c) { return c->OnFileDownloadEnd(ok, isApp); }); }
  int OnNewFilesDetected() override { return Pass([](auto* c) { return c->OnNewFilesDetected(); }); }
  int OnFileUpdated(const wchar_t* file, int reboot) override {
    return Pass([&](auto* c) { return c->OnFileUpdated(file, reboot); });
  }
  // The owner always learns how the run ended, stop or not.
  int OnEnd(int ok, int reboot) override {
    maker::IUpdateControl* c = r_.Callback();
    return c != nullptr ? c->OnEnd(ok, reboot) : 0;
  }
  int OnSingleFileDownloadBegin(const wchar_t* file, int pos, int max) override {
    return Pass([&](auto* c) { return c->OnSingleFileDownloadBegin(file, pos, max); });
  }
  int OnReserved12() override { return Pass([](auto* c) { return c->OnReserved12(); }); }
  int OnReserved13() override { return Pass([](auto* c) { return c->OnReserved13(); }); }

 private:
  template <class Call>
  int Pass(Call call) {
    if (r_.stop_.load()) return 0;
    maker::IUpdateControl* c = r_.Callback();
    return c != nullptr ? call(c) : 0;
  }
  UpdateRunner& r_;
};

UpdateRunner::UpdateRunner() = default;

UpdateRunner::~UpdateRunner() { Stop(); }

void UpdateRunner::SetCallback(maker::IUpdateControl* callback) {
  std::lock_guard<std::mutex> hold(lock_);
  callback_ = callback;
}

maker::IUpdateControl* UpdateRunner::Callback() {
  std::lock_guard<std::mutex> hold(lock_);
  return callback_;
}

void UpdateRunner::SetParams(const std::wstring& kind, const std::wstring& listUrl, const std::wstring& listFile, int mode) {
  kind_ = kind;
  listUrl_ = listUrl;
  listFile_ = listFile;
  mode_ = mode;
}

void UpdateRunner::SetWorkFolder(const std::wstring& folder) { workFolder_ = folder; }
void UpdateRunner::SetInstalledVersion(const std::wstring& version) { installedVersion_ = version; }
void UpdateRunner::SetEnginePath(const std::wstring& path) { enginePath_ = path; }

bool UpdateRunner::Start() {
  if (worker_.joinable()) {
    if (running_.load()) return false;
    worker_.join();  // the last run ended by itself
  }
  const std::wstring enginePath = enginePath_.empty() ? std::wstring(FindBesideOrAbove(kEngineFile).GetString()) : enginePath_;
  maker::CreateUpdateServerProc create = LoadEngine(enginePath);
  if (create == nullptr) return false;
  if (workFolder_.empty()) workFolder_ = std::wstring(GetAppDataDir(true).GetString()) + L"/update";
  if (SHCreateDirectoryExW(nullptr, workFolder_.c_str(), nullptr) != 0 && !PathFileExistsW(workFolder_.c_str())) return false;
  log_.Open((workFolder_ + L"/" + kLogFile).c_str(), CLogWriter::kDefaultMaxSize, 1, 1, 1);
  if (installedVersion_.empty()) installedVersion_ = GetExeVersionCached().GetString();
  maker::IUpdateServer* server = create();
  if (server == nullptr) return false;
  stop_.store(false);
  running_.store(true);
  {
    std::lock_guard<std::mutex> hold(lock_);
    server_ = server;
  }
  worker_ = std::thread([this, server] { Run(server); });
  return true;
}

void UpdateRunner::Run(maker::IUpdateServer* server) {
  Relay relay(*this);
  maker::UpdateParams params;
  params.product = kind_.c_str();
  params.packageUrl = listUrl_.c_str();
  params.versionFileName = listFile_.c_str();
  params.mode = mode_;
  params.workFolder = workFolder_.c_str();
  params.installedVersion = installedVersion_.c_str();
  server->Run(params, &relay);
  {
    std::lock_guard<std::mutex> hold(lock_);
    server_ = nullptr;
  }
  server->Release();
  running_.store(false);
}

void UpdateRunner::Stop() {
  stop_.store(true);
  {
    // A transfer under way ends now rather than when the host gives up.
    std::lock_guard<std::mutex> hold(lock_);
    if (server_ != nullptr) server_->Cancel();
  }
  if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}
