// The phone app for a connected Android phone: CExtAndroidService fetches the app's package
// with the maker's update engine (CExtAndroidUpdate over the update runner, module mode) and
// hands it to the installer program "ExtAndroid" beside the client, which answers the
// after-login window with WM_COPYDATA code 7.
//
//   UpdateVexaPellor(key) -> Start -> begun (status 0)
//     runner thread: list, package into "<work>/modules" -> result + stop posted
//   result (ok, "package|version") -> "ExtAndroid" "\"package|version|key\"" (status 5) -> Stop
//
// Everything the runner's thread learns reaches the service as messages to the updater's
// hidden window, so the service runs on the user-interface thread only.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/update_runner.h"
#include "ui/window_wnd.h"
#include "win/message.h"

class CUIConfig;

namespace device {

// ---- trace ----
// Lines "[tag] YYYY-mm-dd HH:MM:SS text\r\n" go to the debugger output (standard error here)
// when the program runs with "--enable-logging"; otherwise nothing is written.
void WriteExtAndroidLog(const wchar_t* tag, const wchar_t* format, ...);
// "--enable-logging" in the process command line, looked at once per process.
bool ExtAndroidLoggingEnabled();
// Overrides what the command line said (tests; a program that decides otherwise).
void SetExtAndroidLogging(bool enabled);
// Where the trace lines go; null restores standard error.
using ExtAndroidTraceSink = void (*)(const std::wstring& line);
void SetExtAndroidTraceSink(ExtAndroidTraceSink sink);

// ---- the installer program's answer ----
// WM_COPYDATA code 7 to the after-login window: int32 result code (little-endian) at 0, the
// device key at 4 as 33 UTF-16LE units (32 hex digits and a terminating 0). 70 bytes.
constexpr ULONG_PTR kExtAndroidResultCode = 7;
constexpr size_t kExtAndroidResultSize = 70;
constexpr int kExtAndroidInstalledFirst = 671;
constexpr int kExtAndroidInstalledLast = 673;
struct ExtAndroidResult {
  std::int32_t code = 0;
  std::wstring deviceKey;
};
std::vector<std::uint8_t> EncodeExtAndroidResult(std::int32_t code, const std::wstring& deviceKey);
// False for a record of another size or a key that is not 32 hex digits and its 0.
bool DecodeExtAndroidResult(const void* data, size_t size, ExtAndroidResult& out);
// The after-login window's code 7: codes 671 to 673 mark the device as having the app.
// TRUE when it was marked.
LRESULT OnExtAndroidCopyData(const COPYDATASTRUCT& data, CUIConfig& config);

// ---- settings ----
constexpr const wchar_t* kPellorListUrl = L"https://update.vexacloud.example/Vexacloud/Vexapellor_apk.cab";
constexpr const wchar_t* kPellorListFile = L"Vexapellor_apk.ini";
constexpr const wchar_t* kPellorKind = L"apk";
constexpr const wchar_t* kPellorDefaultFile = L"Vexapellor_android.apk";
constexpr const wchar_t* kExtAndroidProgram = L"ExtAndroid";
// Told of each start of the installer just before it is started (its path and argument), so
// that a test knows what was started without waiting on the program; null: nobody is told.
using ExtAndroidStartWatch = void (*)(const std::wstring& program, const std::wstring& argument);
void SetExtAndroidStartWatch(ExtAndroidStartWatch watch);

struct ExtAndroidSettings {
  std::wstring listUrl = kPellorListUrl;  // the package list's address (http or https)
  std::wstring workFolder;                // empty: the client's data folder + "/update"
  std::wstring enginePath;                // empty: the runner's default
};

class CExtAndroidUpdate : public CWindowWnd, public maker::IUpdateControl {
 public:
  class Delegate {
   public:
    virtual void OnUpdateStatus(int status, int result, const std::wstring& text) = 0;

   protected:
    ~Delegate() = default;
  };
  enum : UINT {
    WM_EXTANDROID_BEGUN = WM_USER + 4096,   // 0 / 0
    WM_EXTANDROID_RESULT = WM_USER + 4097,  // ok / 0: the text waits in the updater
    WM_EXTANDROID_STOP = WM_USER + 4098,    // 0 / 0
  };

  CExtAndroidUpdate(Delegate* delegate, const ExtAndroidSettings& settings);
  ~CExtAndroidUpdate() override;

  // A run: non-zero when the runner started.
  int Start();
  // Ends the run and waits for the runner's thread; never from that thread.
  void Stop();
  bool IsStopped() const { return stopped_.load() != 0; }

  const std::wstring& WorkFolder() const { return workFolder_; }
  UpdateRunner& Runner() { return runner_; }

  LPCWSTR GetWindowClassName() const override { return L"ExtAndroidUpdate"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnFinalMessage(HWND) override {}

  // IUpdateControl, on the runner's thread.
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
  void Log(const std::wstring& line);
  void Notify(UINT msg, WPARAM wParam, LPARAM lParam, bool send);
  std::wstring ConfigFile() const;

  UpdateRunner runner_;
  std::atomic<long> stopped_{0};
  std::atomic<HWND> target_{nullptr};  // the window while it takes messages
  std::wstring workFolder_;
  std::wstring listFile_, file_, version_;  // the run's, on the runner's thread
  std::mutex resultLock_;
  std::wstring result_;  // the last result's text, taken by WM_EXTANDROID_RESULT
  Delegate* delegate_;
};

class CExtAndroidService : public CExtAndroidUpdate::Delegate {
 public:
  enum : int { kRunning = 0, kIdle = 5 };
  explicit CExtAndroidService(const ExtAndroidSettings& settings = {});
  ~CExtAndroidService();

  bool Enable();
  void Disable();
  // 1 at once while an update runs; else the updater's start (0 when it could not start).
  int UpdateVexaPellor(const std::wstring& deviceKey);
  void OnUpdateStatus(int status, int result, const std::wstring& text) override;

  int Status() const { return status_; }
  bool Enabled() const { return enabled_; }
  const std::wstring& DeviceKey() const { return deviceKey_; }
  CExtAndroidUpdate& Updater() { return updater_; }

  // "package|version": starts "ExtAndroid" beside the program with the quoted package,
  // version and device key, when the package and the installer are there and signed.
  bool InstallVexaPellor(const std::wstring& packageText);

 private:
  bool enabled_ = false;
  CExtAndroidUpdate updater_;
  int status_ = kIdle;
  std::wstring deviceKey_;
};

}  // namespace device
