// CV3UpdateObj: the automatic updater the main window holds. It is made and dropped with
// the window; when the window is created it starts one run of the update engine in module
// mode, and when the window goes it stops the run and waits for it.
//
//   Start ─► the engine (worker): the update configuration "skydesk_auto.ini" from the
//            update host, then each module its [auto] "files" lists into "<work>/modules"
//            (kept only with the maker's signature on it) ─► OnEnd
//   Stop  ─► the transfer under way ends, the worker is joined
//
// Nothing it fetches is started: a new program comes only from the manual check, on the
// user's go-ahead. The downloaded configuration stays in the work folder for the readers
// of its switches (ConfigFile). The callbacks run on the runner's worker and only record
// what they see, under a lock; a run that ended well is told to the notify window
// (WM_UPDATE_MODULES_READY), which loads the modules on its own thread (LoadModules):
// each is checked again for the maker's signature right before it is loaded, so a file
// changed after its download is never loaded. They stay loaded until the object goes.
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/update_runner.h"
#include "skydesk/check_update_dlg.h"

namespace desk {

constexpr const wchar_t* kAutoUpdateProduct = L"auto";
constexpr const wchar_t* kAutoPackagePath = L"/Vexacloud/skydesk_auto.cab";
constexpr const wchar_t* kAutoVersionFileName = L"skydesk_auto.ini";
// Posted to the notify window when a run ended well (its modules are there to load).
constexpr UINT WM_UPDATE_MODULES_READY = WM_USER + 1120;

class CV3UpdateObj : public maker::IUpdateControl {
 public:
  // What a run saw so far (a copy).
  struct Run {
    bool started = false;   // Start gave the run to the engine
    bool finished = false;  // the engine reported the end
    bool succeeded = false;
    std::wstring configFile;           // the downloaded configuration, empty until fetched
    std::vector<std::wstring> modules;  // signed modules written into "<work>/modules"
  };

  // The settings of the manual check: update host, and for tests the work folder, the
  // installed version and the engine.
  explicit CV3UpdateObj(UpdateCheckSettings settings);
  ~CV3UpdateObj();  // stops and waits
  CV3UpdateObj(const CV3UpdateObj&) = delete;
  CV3UpdateObj& operator=(const CV3UpdateObj&) = delete;

  // Starts a run; false while one runs, or when the runner refuses (no engine, an engine
  // that fails the signature check, no work folder).
  bool Start();
  // Ends the run under way and waits for its worker.
  void Stop();
  bool IsRunning() const { return m_runner.IsRunning(); }
  Run LastRun() const;
  // The last configuration a run fetched (empty when none did).
  std::wstring ConfigFile() const;
  // Where the end of a good run is told (null: nowhere).
  void SetNotifyWindow(HWND window) { m_notify.store(window); }
  // Loads the modules the last good run kept that are not loaded yet, each only when it
  // passes the module signature check now; the number loaded by this call. The window's
  // thread.
  int LoadModules();
  // The modules loaded so far, in their load order.
  std::vector<std::wstring> LoadedModules() const;
  UpdateRunner& Runner() { return m_runner; }

  // IUpdateControl (the runner's worker)
  int OnBegin() override;
  int OnVersionFileDownloadBegin(const wchar_t* url) override;
  int OnVersionFileDownloadEnd(const wchar_t* path, int succeeded) override;
  int OnVersionCheckBegin() override;
  int OnNewerItemFound(const wchar_t* item) override;
  int OnFileDownloadBegin(const wchar_t* list, int isApplication) override;
  int OnDownloadProgress(const maker::UpdateProgress& progress) override;
  int OnFileDownloadEnd(int succeeded, int isApplication) override;
  int OnNewFilesDetected() override;
  int OnFileUpdated(const wchar_t* file, int rebootNeeded) override;
  int OnEnd(int succeeded, int rebootNeeded) override;

 private:
  UpdateRunner m_runner;
  mutable std::mutex m_lock;  // m_run, m_configFile
  Run m_run;
  std::wstring m_configFile;
  std::atomic<HWND> m_notify{nullptr};
  struct LoadedModule {
    std::wstring path;
    HMODULE module;
  };
  std::vector<LoadedModule> m_loaded;  // the window's thread
};

}  // namespace desk
