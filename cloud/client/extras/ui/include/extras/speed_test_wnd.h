// CSpeedTestWnd: the "网速测量器" window. It runs the network speed test (CSpeedTestLogic)
// and shows the upload and download speed on two gauges, rates the peaks in words and
// answers three fixed questions. While the user's own transfers run it shows their live
// speed (from the transfer-status reports) and waits for "BtnStartTest"; otherwise a test
// starts by itself. During a test one running direction of the client's transfers is
// throttled through the engine's temporary limit and restored when the test ends or the
// window closes.
//
// Steps: 0 begin ("GroupStepBegin"), 1 loading (a test runs, or the window closes),
// 2 result. Everything runs on the window's thread; the test thread reaches it only by
// the posted samples and the result.
#pragma once
#include <memory>
#include <string>

#include "extras/speed_test.h"
#include "ui/popup_window.h"

class CUISpeedClock;

namespace extras {

// What the window needs of the engine binding, the settings and the application.
class ISpeedTestHost {
 public:
  virtual ~ISpeedTestHost() = default;
  virtual bool IsUploading() = 0;
  virtual bool IsDownloading() = 0;
  virtual void SetUserInt(const std::wstring& key, int value) = 0;
  virtual int GetSpeedLimitUp() = 0;
  virtual int GetSpeedLimitDown() = 0;
  // Registration for WM_TASK_STATUS; registering posts the latest report at once.
  virtual void RegisterStatusWindow(HWND window) = 0;
  virtual void UnregisterStatusWindow(HWND window) = 0;
  virtual int MessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags) = 0;
};

struct SpeedReading {
  uint32_t kibPerSecond = 0;
  int progress = 0;
  std::wstring caption;
};

struct SavedSpeedLimit {
  bool valid = false;
  int value = 0;
};

class CSpeedTestWnd : public CUIXmlSkinWindow {
 public:
  enum Step { kStepBegin = 0, kStepLoading = 1, kStepResult = 2 };

  CSpeedTestWnd(ISpeedTestHost* host, const CSpeedTestLogic::Places& places = {});
  ~CSpeedTestWnd() override;

  // Creates the window over the owner (not yet modal); null when the skin is missing.
  HWND Open(HWND owner);
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Notify(TNotifyUI& msg) override;
  void OnFinalMessage(HWND hwnd) override;

  void StartTest();
  // The host of the next opening (the window is made once per process; its host follows the session).
  void SetHost(ISpeedTestHost* host) { host_ = host; }
  int GetStep() const { return step_; }
  bool IsTestRunning() const { return testRunning_; }
  bool IsAutoStartPending() const { return autoStart_; }
  CSpeedTestLogic& Logic() { return logic_; }
  CUISpeedClock* Gauge(LPCWSTR name);

 private:
  void SetStep(int step);
  void ShowSample(LPCWSTR gauge, bool download, uint32_t kib, bool fromTest);
  void ShowReading(CUISpeedClock* gauge, const SpeedReading& reading);
  void OnTaskStatus(WPARAM type, LPARAM record);
  void OnResult(uint32_t peakDown, uint32_t peakUp);
  void FinishTest();
  void RestoreTransferLimits();
  void Register(bool on);

  ISpeedTestHost* host_;
  CSpeedTestLogic logic_;
  int downloadProgress_ = 0;
  int uploadProgress_ = 0;
  bool autoStart_ = false;
  bool testRunning_ = false;
  int step_ = kStepBegin;
  SavedSpeedLimit savedDown_;
  SavedSpeedLimit savedUp_;
  HWND registered_ = nullptr;
};

// The one speed test window of the process: made on the first call, shown modally over
// the owner (the main window).
void ShowSpeedTestWindow(HWND owner, ISpeedTestHost* host);

}  // namespace extras
