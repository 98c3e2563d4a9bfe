/*
 * Runs the speed test dialog, which moves through three steps: begin, loading and result.
 * HandleMessage is the hub: before a test, reports about the host's own transfers go to
 * OnTaskStatus, and during one the samples and the result from logic_ go to ShowSample and
 * OnResult. StartTest slows a running transfer and takes the window off the status reports;
 * RestoreTransferLimits gives the speed back, whether the test ends, fails to start or the window
 * closes. testRunning_ decides whether messages from logic_ still count.
 */
#include "extras/speed_test_wnd.h"
#include "format_text.h"

#include <cstdarg>

#include "dialogs/task_status.h"
#include "extras/speed_rating.h"
#include "public/public_util.h"
#include "ui/animation.h"
#include "ui/layout.h"
#include "ui/speed_clock.h"

namespace extras {

namespace {

const wchar_t kTitle[] = L"网速测量器";
const wchar_t kQuestionCaption[] = L"Vexa云盘 - 网速测量器";
// One phase at kSampleMs per sample gives about ten samples, and ten times kProgressPerSample
// takes a gauge to 100. Change these three values together.
constexpr DWORD kPhaseMs = 10000;
constexpr DWORD kSampleMs = 1000;
constexpr int kThrottledLimit = 5;  // KiB/s while a test runs
constexpr int kProgressPerSample = 10;

// Report types of WM_TASK_STATUS.
constexpr WPARAM kReportProgress = 0;
constexpr WPARAM kReportFinished = 2;
constexpr WPARAM kReportPaused = 3;
// Engine states in a progress report.
constexpr int32_t kStateDownloading = 3;
constexpr int32_t kStateUploading = 4;

// The order is that of the buttons: BtnQuestion1 shows entry 0 and BtnQuestion3 entry 2.
const wchar_t* const kQuestions[3] = {
    L"问：为什么分为上传和下载速度？\n\n\t\t答：网络的上传速度和下载速度是不同的。\r\n\t\t    "
    L"网络提供商为了吸引眼球，往往只宣传下载速度，\r\n\t\t    所以尽管您的下载速度很高，但可能上传速度很低哦。",
    L"问：为什么我的上传这么慢？\n\n\t\t答：可能原因：\r\n\t\t •  速度受运营商限制，例如4M宽带上传一般只有50K左右\r\n\t\t •  "
    L"有其他软件（如下载、视频）占用网速\r\n\t\t •  同一局域网有其他电脑占用网速",
    L"问：为什么我的网速时快时慢？\n\n\t\t答：可能原因：\r\n\t\t •  有其他软件（如下载、视频）占用网速\r\n\t\t •  "
    L"同一局域网有其他电脑占用网速 \r\n\t\t •  宽带运营商提供的是共享带宽，在上网高峰期速度较慢",
};


// Widened before multiplying: 4194304 KiB is already 2^32 bytes and would wrap to 0 in 32 bits.
std::wstring SpeedText(uint32_t kib) { return pub::FormatSizeShort(static_cast<int64_t>(kib) * 1024); }

}  // namespace

CSpeedTestWnd::CSpeedTestWnd(ISpeedTestHost* host, const CSpeedTestLogic::Places& places)
    : host_(host), logic_(places) {}

// Destroying the window here, while the members still exist, lets the messages sent during
// destruction use them.
CSpeedTestWnd::~CSpeedTestWnd() {
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
}

HWND CSpeedTestWnd::Open(HWND owner) { return Init(owner, L"speed_test\\skin.xml", kTitle, owner); }

// Gives null both for a missing control and for one of another type, so callers check before
// drawing.
CUISpeedClock* CSpeedTestWnd::Gauge(LPCWSTR name) { return dynamic_cast<CUISpeedClock*>(FindControl(name)); }

// The step is an index into groups, and just that group stays visible. A repeated step returns at
// once, which is why WM_CREATE sets step_ to -1 first: a new window's groups must be set even if
// the last one ended on the same step.
void CSpeedTestWnd::SetStep(int step) {
  if (step == step_) return;
  step_ = step;
  const LPCWSTR groups[3] = {L"GroupStepBegin", L"GroupStepLoading", L"GroupStepResult"};
  for (int i = 0; i < 3; ++i) {
    auto* group = dynamic_cast<CUIGroup*>(FindControl(groups[i]));
    if (group != nullptr && group->IsVisible() != (i == step_)) group->SetVisible(i == step_);
  }
}

// Repeated calls in either direction do nothing. The handle is kept in registered_ so that
// unregistering does not depend on m_hWnd. Unregistering also drops autoStart_, so a report still
// in the queue cannot start a second test.
void CSpeedTestWnd::Register(bool on) {
  if (on && registered_ == nullptr && m_hWnd != nullptr) {
    registered_ = m_hWnd;
    host_->RegisterStatusWindow(m_hWnd);
  } else if (!on && registered_ != nullptr) {
    host_->UnregisterStatusWindow(registered_);
    registered_ = nullptr;
    autoStart_ = false;
  }
}

void CSpeedTestWnd::ShowReading(CUISpeedClock* gauge, const SpeedReading& reading) {
  gauge->SetProgress(reading.progress, false);
  // The byte count is held in 64 bits and capped, because the dial takes 32: 5000000 KiB/s is
  // 5120000000 bytes and shows as 4294967295 instead of wrapping to a low speed.
  const uint64_t bytes = static_cast<uint64_t>(reading.kibPerSecond) * 1024;
  gauge->SetSpeed(static_cast<int>(SpeedToDialAngle(bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(bytes))),
                  false);
  gauge->SetSpeedText(FormatText(L"%ls/秒", SpeedText(reading.kibPerSecond).c_str()).c_str(), true);
  gauge->SetText(reading.caption.c_str());
}

// Serves both test samples and live transfer speeds. Live speeds pass fromTest as false, which
// leaves the counters alone and shows progress 0.
void CSpeedTestWnd::ShowSample(LPCWSTR name, bool download, uint32_t kib, bool fromTest) {
  CUISpeedClock* gauge = Gauge(name);
  if (gauge == nullptr) return;
  SetText(L"LoadingText", download ? L"正在测试您的网络<c #990000>下载</c>最大速度，请稍候..."
                                   : L"正在测试您的网络<c #990000>上传</c>最大速度，请稍候...");
  int& progress = download ? downloadProgress_ : uploadProgress_;
  if (fromTest) progress += kProgressPerSample;
  ShowReading(gauge, SpeedReading{kib, fromTest ? progress : 0, L""});
  // Ten samples make exactly 100, which is not enough; the test ends here once both directions
  // have had an eleventh and stand at 110. FinishTest also resets the counters.
  if (fromTest && downloadProgress_ > 100 && uploadProgress_ > 100) FinishTest();
}

void CSpeedTestWnd::StartTest() {
  savedDown_ = {};
  savedUp_ = {};
  if (host_->IsUploading()) {
    // The limit is read before the throttle is written, so the saved value is the one in force
    // until now.
    savedUp_ = {true, host_->GetSpeedLimitUp()};
    host_->SetUserInt(L"speed_limit_up_temp", kThrottledLimit);
  } else if (host_->IsDownloading()) {
    savedDown_ = {true, host_->GetSpeedLimitDown()};
    host_->SetUserInt(L"speed_limit_down_temp", kThrottledLimit);
  }
  logic_.Stop();
  if (!logic_.Start(kPhaseMs, kPhaseMs)) {
    // No test runs: the transfers get their speed back, and the user hears why nothing moves.
    RestoreTransferLimits();
    host_->MessageBox(m_hWnd, L"没有可用的测速地址，无法开始网速测量。", kQuestionCaption, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // Set only after Start has succeeded; without it HandleMessage drops samples and results.
  testRunning_ = true;
  // Live transfer reports would draw over the test's readings and switch back to the begin step.
  Register(false);
  downloadProgress_ = uploadProgress_ = 0;
  for (LPCWSTR name : {L"ClockDownload", L"ClockUpload"})
    if (CUISpeedClock* gauge = Gauge(name)) ShowReading(gauge, SpeedReading{});
  if (auto* animation = dynamic_cast<CUIAnimation*>(FindControl(L"AnimationLoading")); animation && !animation->IsPlaying()) {
    animation->SetFrame(0);
    animation->Play(animation->GetTimerPeriod() > 0 ? animation->GetTimerPeriod() : 80);
  }
  SetStep(kStepLoading);
}

// Writes back only what StartTest saved, then forgets it. A second call, such as closing after a
// finished test, therefore cannot overwrite a limit changed in the meantime.
void CSpeedTestWnd::RestoreTransferLimits() {
  if (savedDown_.valid) host_->SetUserInt(L"speed_limit_down_temp", savedDown_.value);
  if (savedUp_.valid) host_->SetUserInt(L"speed_limit_up_temp", savedUp_.value);
  savedDown_ = {};
  savedUp_ = {};
}

void CSpeedTestWnd::FinishTest() {
  if (!testRunning_) return;
  testRunning_ = false;
  logic_.Stop();
  downloadProgress_ = uploadProgress_ = 0;
  SetStep(kStepResult);
  RestoreTransferLimits();
}

void CSpeedTestWnd::OnResult(uint32_t peakDown, uint32_t peakUp) {
  FinishTest();
  if (CUISpeedClock* up = Gauge(L"ClockUpload")) ShowReading(up, SpeedReading{peakUp, 100, L""});
  if (CUISpeedClock* down = Gauge(L"ClockDownload")) ShowReading(down, SpeedReading{peakDown, 100, L""});
  // Failure means both peaks are 0. With 0 down and 50 up the result is still shown, each
  // direction with its own rating.
  if (peakDown != 0 || peakUp != 0)
    SetText(L"TestSpeedResult",
            FormatText(L"最大上传速度 <c #1da0eb><b>%ls/秒</b></c>，%ls\r\n最大下载速度 <c #1da0eb><b>%ls/秒</b></c>，%ls",
                   SpeedText(peakUp).c_str(), RateSpeed(SpeedDirection::kUpload, peakUp), SpeedText(peakDown).c_str(),
                   RateSpeed(SpeedDirection::kDownload, peakDown))
                .c_str());
  else
    SetText(L"TestSpeedResult", L"<c #990000>测速失败，请检查您的网络连接。</c>");
}

void CSpeedTestWnd::OnTaskStatus(WPARAM type, LPARAM lParam) {
  TaskStatusMessage message(lParam);
  if (type == kReportProgress && message.get() != nullptr) {
    auto* progress = message.As<CTaskStatusProgressInfo>();
    // An empty report returns before autoStart_ is cleared, so it does not prevent the automatic
    // test.
    if (progress == nullptr || (progress->percent == 0 && progress->firstSum == 0)) return;
    autoStart_ = false;
    std::wstring text;
    if (progress->state == kStateDownloading) {
      // A negative value is raised to 0 before the cast; -1 would otherwise become 4294967295
      // KiB/s.
      const uint32_t kib = static_cast<uint32_t>(std::max(0, progress->value12));
      ShowSample(L"ClockDownload", true, kib, false);
      text = FormatText(L"当前<c #1da0eb>下载</c>速度为 <c #1da0eb><b>%ls/秒</b></c>，%ls", SpeedText(kib).c_str(),
                    RateSpeed(SpeedDirection::kDownload, kib));
    } else if (progress->state == kStateUploading) {
      const uint32_t kib = static_cast<uint32_t>(std::max(0, progress->value20));
      ShowSample(L"ClockUpload", false, kib, false);
      text = FormatText(L"当前<c #1da0eb>上传</c>速度为 <c #1da0eb><b>%ls/秒</b></c>，%ls", SpeedText(kib).c_str(),
                    RateSpeed(SpeedDirection::kUpload, kib));
    }
    SetStep(kStepBegin);
    SetText(L"TaskSpeedInfo", text.c_str());
    return;
  }
  if (type == kReportPaused || type == kReportFinished) {
    ShowSample(L"ClockDownload", true, 0, false);
    ShowSample(L"ClockUpload", false, 0, false);
    SetText(L"TaskSpeedInfo", type == kReportPaused ? L"<c #990000>传输暂停</c>" : L"<c #990000>传输完毕</c>");
  }
  // Reached by reports other than progress with data. The first one after creation starts a test
  // by itself, unless a real transfer has been reported before it.
  if (autoStart_) {
    autoStart_ = false;
    StartTest();
  }
}

LRESULT CSpeedTestWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      const LRESULT r = CUIXmlSkinWindow::HandleMessage(msg, wParam, lParam);
      autoStart_ = true;
      step_ = -1;
      SetStep(kStepBegin);
      // The logic gets its window and interval before the registration, since a status report can
      // start a test.
      logic_.SetNotifyWindow(m_hWnd);
      logic_.SetInterval(kSampleMs);
      Register(true);
      autoStart_ = true;
      return r;
    }
    case WM_SPEEDTEST_DOWNLOAD_SAMPLE:
      if (testRunning_) ShowSample(L"ClockDownload", true, static_cast<uint32_t>(wParam), true);
      return 0;
    case WM_SPEEDTEST_UPLOAD_SAMPLE:
      if (testRunning_) ShowSample(L"ClockUpload", false, static_cast<uint32_t>(wParam), true);
      return 0;
    case WM_SPEEDTEST_RESULT:
      // wParam carries the download peak and lParam the upload peak. A result that arrives after
      // the test has ended is dropped.
      if (testRunning_) OnResult(static_cast<uint32_t>(wParam), static_cast<uint32_t>(lParam));
      return 0;
    case WM_TASK_STATUS:
      OnTaskStatus(wParam, lParam);
      return 0;
    case WM_UI_SPEEDCLOCK_PROGRESS:
    case WM_UI_SPEEDCLOCK_SPEED:
      // The step number of one of the two gauges; any other number steps neither.
      CUISpeedClock::HandleStepMessage({Gauge(L"ClockDownload"), Gauge(L"ClockUpload")}, msg, wParam);
      return 0;
    case WM_DESTROY:
      // The gauges' workers post while the window lives: they end here (their queued steps carry
      // numbers only, nothing to free).
      for (LPCWSTR name : {L"ClockDownload", L"ClockUpload"})
        if (CUISpeedClock* gauge = Gauge(name)) gauge->StopAnimations();
      // Unregistered before the queue is emptied, so that the host does not add reports behind the
      // cleanup.
      Register(false);
      ReleaseQueuedTaskStatus(m_hWnd);  // reports still queued are never handled
      break;
    case WM_CLOSE:
      SetText(L"LoadingText", L"正在结束网速测量，请稍候...");
      SetStep(kStepLoading);
      downloadProgress_ = uploadProgress_ = 0;
      autoStart_ = false;
      // Cleared before Stop, so late samples and results are ignored. FinishTest is not used here
      // because it would switch to the result step.
      testRunning_ = false;
      RestoreTransferLimits();
      logic_.Stop();
      break;
    default:
      break;
  }
  return CUIXmlSkinWindow::HandleMessage(msg, wParam, lParam);
}

void CSpeedTestWnd::Notify(TNotifyUI& msg) {
  if (msg.Type == NotifyClick && msg.pSender != nullptr) {
    const CStdString name = msg.pSender->GetName();
    if (name == L"BtnStartTest" || name == L"BtnRestart") {
      StartTest();
    } else if (name.Left(11) == L"BtnQuestion" && name.GetLength() == 12) {
      // The twelfth character is the question number: "BtnQuestion2" gives index 1, while
      // "BtnQuestion4" gives 3 and is ignored.
      const int i = name[11] - L'1';
      if (i >= 0 && i < 3) host_->MessageBox(m_hWnd, kQuestions[i], kQuestionCaption, MB_OK);
    } else if (name == L"BtnClose") {
      // Posted rather than sent, so the window closes after this click has been handled.
      PostMessage(WM_CLOSE);
      return;
    }
  }
  CUIXmlSkinWindow::Notify(msg);
}

void CSpeedTestWnd::OnFinalMessage(HWND hwnd) {
  // Does nothing if WM_DESTROY has already unregistered the window.
  Register(false);
  CUIXmlSkinWindow::OnFinalMessage(hwnd);
}

void ShowSpeedTestWindow(HWND owner, ISpeedTestHost* host) {
  // One object serves every call and its window is created anew when gone. The constructor sees
  // only the first call's host, hence SetHost before each reopening; a window that still exists
  // keeps its host.
  static CSpeedTestWnd* window = new CSpeedTestWnd(host);
  if (window->GetHWND() == nullptr || !IsWindow(window->GetHWND())) {
    window->SetHost(host);
    if (window->Open(owner) == nullptr) return;
  }
  window->ShowModal();
}

}  // namespace extras
