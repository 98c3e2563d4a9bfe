#include "extras/speed_test.h"

#include <chrono>
#include <exception>
#include <filesystem>

#include "foundation/path_util.h"
#include "foundation/record_file.h"
#include "win/text.h"
#include "win/user.h"

namespace extras {

namespace {

// Paths go to the file system as UTF-8 (a wide path would go through the C locale).
namespace fs = std::filesystem;

std::wstring JoinFolder(const std::wstring& folder, const std::wstring& name) {
  return static_cast<LPCWSTR>(JoinPath(folder.c_str(), name.c_str()));
}

// The UTF-16 code unit order of a code point: surrogate pairs (0xD800..0xDBFF first unit)
// sort below the code points 0xE000..0xFFFF.
uint32_t Utf16Rank(wchar_t c) {
  uint32_t cp = static_cast<uint32_t>(c);
  if (cp > 0xFFFF) return 0xD800 + ((cp - 0x10000) >> 10);
  return cp;
}

std::wstring TrimBlanks(const std::wstring& text) {
  const wchar_t* blanks = L" \t\r\n";
  size_t first = text.find_first_not_of(blanks);
  if (first == std::wstring::npos) return {};
  size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

std::vector<std::wstring> SectionLines(const CIniFile& ini, const wchar_t* section) {
  std::vector<std::wstring> lines;
  for (const CString& line : ReadIniSection(ini, section)) lines.emplace_back(static_cast<LPCWSTR>(line));
  return lines;
}

}  // namespace

bool Utf16Less::operator()(const std::wstring& a, const std::wstring& b) const {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;
    uint32_t ra = Utf16Rank(a[i]), rb = Utf16Rank(b[i]);
    if (ra != rb) return ra < rb;
    // Same first unit of a pair: the code points order the second units too.
    return static_cast<uint32_t>(a[i]) < static_cast<uint32_t>(b[i]);
  }
  return a.size() < b.size();
}

SpeedTargets ParseSpeedTargets(const std::vector<std::wstring>& lines) {
  SpeedTargets targets;
  for (const std::wstring& line : lines) {
    size_t bar = line.find(L'|');
    if (bar == std::wstring::npos) continue;
    targets[line.substr(0, bar)] = TrimBlanks(line.substr(bar + 1));
  }
  return targets;
}

ISpeedTester::~ISpeedTester() {
  if (task_) task_->Release();
}

int ISpeedTester::Launch(cloudreq::CVexaNetULLoader& loader, const std::wstring& url, int mode,
                         const std::function<bool(IHttpTask*)>& fill) {
  IHttpLibrary* library = loader.Library();
  if (!library) return -1;
  IHttpTask* task = library->CreateTask();
  if (!task) return -1;
  try {
    task->SetHeaderA("Pragma", "no-cache");
    task->SetHeaderA("Connection", "close");
    task->SetOptionInt("timeout", 30);
    task->SetOption("ungzip", "0");
    if ((fill && !fill(task)) || !task->Start(mode, url.c_str())) {
      task->Release();
      return -1;
    }
  } catch (const std::exception&) {
    task->Release();
    return -1;
  }
  task_ = task;
  return task->GetTaskId();
}

int CSpeedDownloadTester::Start(cloudreq::CVexaNetULLoader& loader, const std::wstring& url) {
  return Launch(loader, url, 0, [this](IHttpTask* task) {
    // The body goes to "<task id>.zip" in the scratch folder, not into memory.
    const std::wstring file = JoinFolder(scratchFolder_, std::to_wstring(task->GetTaskId()) + L".zip");
    return task->SetSaveFile(file.c_str());
  });
}

int CSpeedUploadTester::Start(cloudreq::CVexaNetULLoader& loader, const std::wstring& url) {
  return Launch(loader, url, 2, [](IHttpTask* task) {
    // 2 MiB of zeros, built for this request and released once the task holds its copy.
    std::vector<char> zeros(kUploadBytes, 0);
    task->AddFileData("file", zeros.data(), zeros.size(), "test.dat", "");
    return true;
  });
}

CSpeedTestLogic::CSpeedTestLogic() : CSpeedTestLogic(Places{}) {}

CSpeedTestLogic::CSpeedTestLogic(const Places& places) { Load(places); }

CSpeedTestLogic::~CSpeedTestLogic() {
  Stop();
  loader_.Unload();
}

void CSpeedTestLogic::Load(const Places& places) {
  std::wstring listFile = places.listFile;
  if (listFile.empty()) listFile = static_cast<LPCWSTR>(FindBesideOrAbove(L"NetTest.ini"));
  CIniFile ini;
  SetIniFile(ini, listFile.c_str());
  uploadList_ = ParseSpeedTargets(SectionLines(ini, L"ulspeed"));
  downloadList_ = ParseSpeedTargets(SectionLines(ini, L"dlspeed"));
  scratchFolder_ = places.scratchFolder;
  if (scratchFolder_.empty()) scratchFolder_ = JoinFolder(static_cast<LPCWSTR>(GetAppDataDir(false)), L"speedtest");
  std::wstring libraryFile = places.libraryFile;
  if (libraryFile.empty()) libraryFile = static_cast<LPCWSTR>(FindBesideOrAbove(L"VexaNetUL.so"));
  loader_.Load(libraryFile);
}

void CSpeedTestLogic::SetInterval(DWORD milliseconds) {
  std::lock_guard<std::mutex> hold(lock_);
  interval_ = milliseconds;
}

bool CSpeedTestLogic::Start(DWORD downloadMs, DWORD uploadMs) {
  if (!notifyWindow_ || !IsWindow(notifyWindow_)) return false;
  if (running_) return false;
  if (uploadList_.empty() || downloadList_.empty()) return false;
  downloadMs_ = downloadMs;
  uploadMs_ = uploadMs;
  std::error_code failed;
  fs::create_directories(win::WideToUtf8(scratchFolder_), failed);  // without it every download fails and counts nothing
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopped_ = false;
  }
  running_ = true;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void CSpeedTestLogic::Stop() {
  if (running_) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stopped_ = true;
    }
    stopSignal_.notify_all();
    if (thread_.joinable()) thread_.join();
    running_ = false;
  }
  Command("delete_all_task");
  // Releasing the tasks closes their files; then nothing of the test stays behind.
  testers_.clear();
  std::error_code failed;
  fs::remove_all(win::WideToUtf8(scratchFolder_), failed);
}

bool CSpeedTestLogic::WaitStop(DWORD milliseconds) {
  std::unique_lock<std::mutex> hold(lock_);
  return stopSignal_.wait_for(hold, std::chrono::milliseconds(milliseconds), [this] { return stopped_; });
}

void CSpeedTestLogic::Command(const char* name) {
  if (IHttpLibrary* library = loader_.Library()) library->SetIntOption(name, 1);
}

uint32_t CSpeedTestLogic::Query(const char* name) {
  int value = 0;
  if (IHttpLibrary* library = loader_.Library()) library->GetIntOption(name, &value);
  return static_cast<uint32_t>(value);
}

void CSpeedTestLogic::Post(UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsWindow(notifyWindow_)) PostMessageW(notifyWindow_, message, wParam, lParam);
}

void CSpeedTestLogic::StartTesters(const SpeedTargets& targets, const std::function<std::unique_ptr<ISpeedTester>()>& make) {
  for (const auto& [label, url] : targets) {
    // The requests start 100 ms apart; a stop still lets the phase's testers start, and the
    // thread ends at the phase's first sampling wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::unique_ptr<ISpeedTester> tester = make();
    int id = tester->Start(loader_, url);
    if (id != -1) testers_[id] = std::move(tester);
  }
}

bool CSpeedTestLogic::SamplePhase(DWORD duration, const char* query, UINT message, uint32_t* peak) {
  *peak = 0;
  uint64_t elapsed = 0;
  for (;;) {
    DWORD interval;
    {
      std::lock_guard<std::mutex> hold(lock_);
      interval = interval_;
    }
    if (WaitStop(interval)) return false;
    elapsed += interval;
    if (elapsed > duration) return true;
    uint32_t value = Query(query);
    Post(message, value, 0);
    if (value > *peak) *peak = value;
  }
}

void CSpeedTestLogic::Run() {
  Command("speed_avg_clean");
  StartTesters(uploadList_, [this] { return std::make_unique<CSpeedUploadTester>(this); });
  uint32_t peakUp = 0, peakDown = 0;
  if (!SamplePhase(uploadMs_, "speed_up", WM_SPEEDTEST_UPLOAD_SAMPLE, &peakUp)) return;
  Command("delete_all_task");
  Command("speed_avg_clean");
  StartTesters(downloadList_, [this] { return std::make_unique<CSpeedDownloadTester>(this, scratchFolder_); });
  if (!SamplePhase(downloadMs_, "speed_down", WM_SPEEDTEST_DOWNLOAD_SAMPLE, &peakDown)) return;
  Post(WM_SPEEDTEST_RESULT, peakDown, peakUp);
}

}  // namespace extras
