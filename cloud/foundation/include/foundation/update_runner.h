// UpdateRunner: runs the maker's update engine ("Tirrel.so", loaded only after its module
// signature check) on a worker thread of its own and hands the engine's callbacks to the
// owner's IUpdateControl.
//
//   SetCallback, SetParams -> Start (worker: engine Run ... OnEnd) -> Stop (waits)
//
// Stop raises the stop flag, cancels the engine's transfer under way and waits for the
// worker without limit: from then on every callback but OnEnd answers 0 to the engine, so
// a run ends at its next callback. A
// callback that blocks (the owner's decision) must be released by the owner before Stop.
// Start after a finished run (or after Stop) starts a fresh run. The runner keeps the
// engine's trace lines in "v3.log" in its work folder.
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "foundation/log_writer.h"
#include "maker/update_engine.h"

class UpdateRunner {
 public:
  UpdateRunner();
  ~UpdateRunner();  // stops
  UpdateRunner(const UpdateRunner&) = delete;
  UpdateRunner& operator=(const UpdateRunner&) = delete;

  // Null detaches the owner (callbacks then answer 0).
  void SetCallback(maker::IUpdateControl* callback);
  // kind: the product (the version file's section); listUrl: the package address;
  // listFile: the version file's name; mode: the engine's mode.
  void SetParams(const std::wstring& kind, const std::wstring& listUrl, const std::wstring& listFile, int mode);
  // Where downloads and "v3.log" go; default: the client's data folder + "/update".
  void SetWorkFolder(const std::wstring& folder);
  // The version a newer "ver" is compared with; default: the program's own version.
  void SetInstalledVersion(const std::wstring& version);
  // The engine module; default: "Tirrel.so" beside the program (or one folder up).
  void SetEnginePath(const std::wstring& path);

  // Starts a run; false when one is running, the engine is missing, fails the signature
  // check or has no entry, or the work folder cannot be made.
  bool Start();
  // Raises the stop flag and waits for the worker. Never from a callback.
  void Stop();
  // A run is under way (its worker has not returned from the engine).
  bool IsRunning() const { return running_.load(); }
  bool StopRequested() const { return stop_.load(); }

  // The update log the callbacks write their lines to.
  CLogWriter& Log() { return log_; }

 private:
  class Relay;
  void Run(maker::IUpdateServer* server);
  maker::IUpdateControl* Callback();

  std::mutex lock_;  // callback_, server_
  maker::IUpdateControl* callback_ = nullptr;
  maker::IUpdateServer* server_ = nullptr;  // the run under way (released when it returns)
  std::wstring kind_, listUrl_, listFile_, workFolder_, installedVersion_, enginePath_;
  int mode_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
  std::thread worker_;
  CLogWriter log_;
};
