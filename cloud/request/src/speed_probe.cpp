#include "request/speed_probe.h"

#include "win/text.h"
#include "win/time.h"

namespace cloudreq {

int32_t ProbeSpeed(int32_t bytes, int32_t elapsedMs) {
  if (elapsedMs < kShortestProbeMs) elapsedMs = kShortProbeStandIn;
  return bytes / elapsedMs;
}

CDirectSpeedTest::~CDirectSpeedTest() { ReleaseTask(); }

void CDirectSpeedTest::ReleaseTask() {
  IHttpTask* task = nullptr;
  {
    std::lock_guard<std::mutex> hold(lock_);
    task = task_;
    task_ = nullptr;
    done_ = true;
  }
  if (task) task->Release();
}

void CDirectSpeedTest::Measure(uint32_t bytes) {
  bytes_ = static_cast<int32_t>(bytes);
  endTick_ = GetTickCount();
  elapsed_ = static_cast<int32_t>(endTick_ - startTick_);
  if (elapsed_ < kShortestProbeMs) elapsed_ = kShortProbeStandIn;
  speed_ = bytes_ / elapsed_;
}

bool CDirectSpeedTest::Start() {
  IHttpTask* task = library_ ? library_->CreateTask() : nullptr;
  if (!task) return false;
  task->SetCallback(this);
  task->SetHeaderA("User-Agent", userAgent_.c_str());
  task->SetOptionInt("timeout", 300);
  task->SetOptionInt("retry", 0);
  task->SetOptionInt("ungzip", 0);
  task->SetHeader(L"Host", host_.c_str());
  task->SetHeader(L"X-DRAVIK-HOST", host_.c_str());
  {
    std::lock_guard<std::mutex> hold(lock_);
    task_ = task;
    done_ = false;
    speed_ = bytes_ = elapsed_ = 0;
    startTick_ = GetTickCount();
  }
  // From here the library's thread may report, and even end, the probe.
  return task->Start(0, url_.c_str());
}

void CDirectSpeedTest::OnHttpTaskEvent(IHttpTask* task, const HttpTaskResult* result) {
  if (!result) return;
  IHttpTask* release = nullptr;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (task != task_) return;  // released already (closed by Unload)
    if (!done_) Measure(result->bodyLength);
    if (result->state == 2) {
      done_ = true;
    } else if (result->state == 3) {
      if (!done_) bytes_ = speed_ = 0;
      done_ = true;
    } else {
      return;
    }
    release = task_;
    task_ = nullptr;
  }
  release->Release();
}

void CDirectSpeedTest::Finish() {
  std::lock_guard<std::mutex> hold(lock_);
  if (done_) return;
  done_ = true;
  if (!task_) {
    bytes_ = speed_ = 0;
    return;
  }
  HttpTaskResult current{};
  if (task_->GetResult(&current)) Measure(current.bodyLength);
}

CDirectSpeedTest::Figures CDirectSpeedTest::Read() const {
  std::lock_guard<std::mutex> hold(lock_);
  return {speed_, bytes_, elapsed_, done_};
}

SpeedProbePair::~SpeedProbePair() { Unload(); }

bool SpeedProbePair::LoadLibrary(const std::wstring& path) {
  if (loaded_) return true;
  loaded_ = binding_.Load(path);
  if (loaded_) {
    a_.SetLibrary(binding_.Library());
    b_.SetLibrary(binding_.Library());
  }
  return loaded_;
}

void SpeedProbePair::Attach(IHttpLibrary* library) {
  binding_.Attach(library);
  loaded_ = library != nullptr;
  a_.SetLibrary(library);
  b_.SetLibrary(library);
}

void SpeedProbePair::SetUserAgent(const std::string& agent) {
  a_.SetUserAgent(agent);
  b_.SetUserAgent(agent);
}

void SpeedProbePair::Start(const std::wstring& host, const std::wstring& url1, const std::wstring& url2) {
  a_.SetHost(host);
  a_.SetUrl(url1);
  b_.SetHost(host);
  b_.SetUrl(url2);
  a_.Start();
  b_.Start();
}

void SpeedProbePair::FinishAll() {
  a_.Finish();
  b_.Finish();
}

void SpeedProbePair::Unload() {
  // A probe still downloading gives its task back before the library goes.
  a_.ReleaseTask();
  b_.ReleaseTask();
  binding_.Unload();
  loaded_ = false;
}

}  // namespace cloudreq
