// The maker's update engine ("Tirrel.so" beside the program): fetches a product's version
// file and package from the update host and reports each step to an IUpdateControl.
//
//   CreateUpdateServer() -> IUpdateServer::Run(params, control) on the caller's thread:
//     OnBegin
//     OnVersionFileDownloadBegin(url) .. OnVersionFileDownloadEnd(path, ok)
//     OnVersionCheckBegin
//     [newer "ver" in the product's section] OnNewerItemFound(product)   (may block: the
//        caller's decision)
//       OnFileDownloadBegin(url, 1), OnDownloadProgress..., OnFileDownloadEnd(ok, 1)
//       OnNewFilesDetected
//       [package passes the module signature check] OnFileUpdated(path, 0), package started
//     OnEnd(ok, 0)
// Every answer of 0 stops the run; it then ends with OnEnd(0, 0). A package that fails the
// signature check is deleted and never started (OnEnd(0, 0)).
//
// The version file is fetched from the folder of the package address ("<folder>/<name>").
// The package address is the caller's (a setting), never one read from the version file.
//
// Mode kModuleMode fetches files instead of a program: the product's "files" in the version
// file lists them (plain names, split at ","), and for each one
//     OnNewerItemFound(name)
//   OnFileDownloadBegin("a,b", 0), OnDownloadProgress... (count, index), OnFileDownloadEnd(ok, 0)
//   OnNewFilesDetected, OnFileUpdated("<work>/modules/a", 0)...
//   OnEnd(ok, 0)
// Each file comes from "<folder>/<name>" into "<work>/modules/<name>" and is kept only when
// it passes the module signature check (else the run fails); nothing is started.
#pragma once
#include <cstdint>

namespace maker {

// One download progress report (slot 6).
struct UpdateProgress {
  std::int32_t fileCount = 0;
  std::int32_t fileIndex = 0;
  std::uint32_t done = 0;   // bytes
  std::uint32_t total = 0;  // bytes; 0 when the host sent no length
};

// The engine's callbacks, in slot order. Answers: non-zero goes on, 0 stops.
class IUpdateControl {
 public:
  virtual int OnBegin() = 0;                                                           // 0
  virtual int OnVersionFileDownloadBegin(const wchar_t* url) = 0;                      // 1
  virtual int OnVersionFileDownloadEnd(const wchar_t* path, int succeeded) = 0;        // 2
  virtual int OnVersionCheckBegin() = 0;                                               // 3
  virtual int OnNewerItemFound(const wchar_t* item) = 0;                               // 4
  virtual int OnFileDownloadBegin(const wchar_t* list, int isApplication) = 0;         // 5
  virtual int OnDownloadProgress(const UpdateProgress& progress) = 0;                  // 6
  virtual int OnFileDownloadEnd(int succeeded, int isApplication) = 0;                 // 7
  virtual int OnNewFilesDetected() = 0;                                                // 8
  virtual int OnFileUpdated(const wchar_t* file, int rebootNeeded) = 0;                // 9
  virtual int OnEnd(int succeeded, int rebootNeeded) = 0;                              // 10
  // Slots 11 to 13 are not called by this engine's runs; their defaults answer as the
  // engine expects.
  virtual int OnSingleFileDownloadBegin(const wchar_t*, int, int) { return 1; }        // 11
  virtual int OnReserved12() { return 0; }                                             // 12
  virtual int OnReserved13() { return 1; }                                             // 13

 protected:
  ~IUpdateControl() = default;
};

constexpr int kApplicationMode = 1;  // the program's own package, started when signed
constexpr int kModuleMode = 0;       // signed files into "<work>/modules", never started

struct UpdateParams {
  const wchar_t* product = nullptr;           // the section of the version file
  const wchar_t* packageUrl = nullptr;        // http(s) address of the package
  const wchar_t* versionFileName = nullptr;   // plain file name, no folder part
  int mode = 0;
  const wchar_t* workFolder = nullptr;        // downloads land here
  const wchar_t* installedVersion = nullptr;  // "a.b.c.d"; the version file's "ver" must be newer
};

class IUpdateServer {
 public:
  // Runs one check (and update) to its OnEnd; 1 when it ended in success.
  virtual int Run(const UpdateParams& params, IUpdateControl* control) = 0;
  // From any thread: the transfer under way ends at once and the run ends as failed (the
  // callbacks alone reach the engine only between transfers).
  virtual void Cancel() = 0;
  virtual void Release() = 0;

 protected:
  ~IUpdateServer() = default;
};

using CreateUpdateServerProc = IUpdateServer* (*)();

}  // namespace maker

extern "C" maker::IUpdateServer* CreateUpdateServer();
