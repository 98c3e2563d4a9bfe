#include "request/usage_stats.h"

#include <algorithm>
#include <vector>

#include "engine/service_errors.h"
#include "engine/sync_log.h"
#include "win/text.h"
#include "win/time.h"

namespace cloudreq {

// ---- sender ----

CStat::~CStat() { Unload(); }

bool CStat::Load(const std::wstring& libraryPath) {
  std::lock_guard<std::mutex> hold(lock_);
  if (state_ == 0) state_ = binding_.Load(libraryPath) ? 1 : 2;
  return state_ == 1;
}

void CStat::Attach(IHttpLibrary* library) {
  std::lock_guard<std::mutex> hold(lock_);
  binding_.Attach(library);
  state_ = library ? 1 : 2;
}

void CStat::Unload() {
  std::set<IHttpTask*> open;
  {
    std::lock_guard<std::mutex> hold(lock_);
    open.swap(inFlight_);
  }
  // Outside the lock: a release waits for a callback of its task that may be waiting for it.
  for (IHttpTask* task : open) task->Release();
  std::lock_guard<std::mutex> hold(lock_);
  binding_.Unload();
  state_ = 0;
}

void CStat::SetHost(const std::wstring& host) {
  std::lock_guard<std::mutex> hold(lock_);
  host_ = host;
}

void CStat::SetGate(std::function<bool()> allowed) {
  std::lock_guard<std::mutex> hold(lock_);
  allowed_ = std::move(allowed);
}

std::wstring CStat::QueryText(const engine::CSignRequest& params) const {
  if (style_ == StatQueryStyle::kListOrder) return params.ToQueryString();
  std::vector<const engine::CSignRequest::Entry*> sorted;
  for (const auto& e : params.Entries())
    if (e.include) sorted.push_back(&e);
  std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->name < b->name; });
  std::wstring query;
  for (const auto* e : sorted) {
    if (!query.empty()) query += L'&';
    query += e->name + L'=' + win::Utf8ToWide(engine::UrlEncode(e->value));
  }
  return query;
}

IHttpTask* CStat::NewTask(bool sendFlag) {
  if (!sendFlag || !allowed_ || !allowed_()) return nullptr;
  IHttpLibrary* library = state_ == 1 ? binding_.Library() : nullptr;
  IHttpTask* task = library ? library->CreateTask() : nullptr;
  if (!task) return nullptr;
  task->SetCallback(this);
  task->SetHeaderA("Connection", "Close");
  task->SetOptionInt("timeout", 20);
  return task;
}

bool CStat::Fire(IHttpTask* task, const std::wstring& url, const std::wstring& logged) {
  engine::WriteSyncLog(0, L"[stat] %s\r\n", logged);
  inFlight_.insert(task);
  if (!task->Start(0, url.c_str())) {
    inFlight_.erase(task);
    task->Release();
    return false;
  }
  return true;
}

bool CStat::SendParams(const engine::CSignRequest& params, bool sendFlag) {
  std::lock_guard<std::mutex> hold(lock_);
  IHttpTask* task = NewTask(sendFlag);
  if (!task) return false;
  const std::wstring query = QueryText(params);
  return Fire(task, L"http://" + host_ + L"/pellor/s.htm?" + query, query);
}

bool CStat::SendUrl(const std::wstring& url, bool sendFlag) {
  std::lock_guard<std::mutex> hold(lock_);
  IHttpTask* task = NewTask(sendFlag);
  return task && Fire(task, url, url);
}

void CStat::OnHttpTaskEvent(IHttpTask* task, const HttpTaskResult* result) {
  if (!task || !result || (result->state != 2 && result->state != 3)) return;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (inFlight_.erase(task) == 0) return;  // released by Unload already
  }
  task->Release();
}

// ---- collector ----

StatCollector::StatCollector(CStat& sender) : sender_(sender), startTick_(GetTickCount()) {}

engine::CSignRequest StatCollector::NewReport(const char* type) const {
  engine::CSignRequest report(encoding_);
  report.AddParam("type", type);
  return report;
}

bool StatCollector::Send(engine::CSignRequest& report) {
  if (common_) common_(report);
  return sender_.SendParams(report, true);
}

void StatCollector::OnCommand(const CommandStat& stat, const std::wstring& methodName) {
  switch (stat.command) {
    case 1:
    case 2:
    case 7:
    case 10:
      engine::WriteSyncLog(0, L"[stat] command %s, %dms\r\n", methodName, stat.elapsedMs);
      return;
    case 32:
      maxDown_ = std::max(maxDown_, stat.speedDown);
      return;
    case 40:
    case 42:
      maxUp_ = std::max(maxUp_, stat.speedUp);
      // Speeds outside this band are a stalled start or a local burst, not the line.
      if (maxUp_ > 50 && maxUp_ < 1024 && uploadSpeedSink_) uploadSpeedSink_(maxUp_);
      return;
    default: return;
  }
}

void StatCollector::ResetErrors() {
  std::lock_guard<std::mutex> hold(lock_);
  errCount_ = errType_ = errCode_ = errState_ = 0;
  errCmd_.clear();
  errExt_.clear();
  throttle_.clear();
}

void StatCollector::OnEngineState(uint32_t oldState, uint32_t newState) {
  if (oldState != newState) ResetErrors();
  if (conflicts_ != 0) {
    SendConflict();
    conflicts_ = 0;
    conflictMsg_.clear();
    conflictExt_.clear();
  }
  const uint32_t now = GetTickCount();
  if (newState == kStatCheckCloud) {
    down_ = Pass{};
    maxDown_ = maxUp_ = 0;
    down_.time = now;
  } else if (oldState == kStatCheckCloud && newState == kStatCheckOffline) {
    down_.time = now - down_.time;
    if (down_.count != 0) SendPass(true);
    down_ = Pass{};
    maxDown_ = maxUp_ = 0;
  } else if (newState == kStatMonitor) {
    up_ = Pass{};
    maxDown_ = maxUp_ = 0;
    up_.time = now;
  } else if (oldState == kStatMonitor && newState == kStatOk) {
    up_.time = now - up_.time;
    if (up_.count != 0) SendPass(false);
    up_ = Pass{};
    maxDown_ = maxUp_ = 0;
  }
}

bool StatCollector::ReportError(int32_t type, int32_t code, int32_t state, const std::string& cmd,
                                const std::wstring& ext) {
  engine::CSignRequest report = NewReport("error");
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Logic and server errors are told apart by their code; other kinds by kind alone.
    const bool byCode = type == engine::kErrLogic || type == engine::kErrServer;
    const int64_t key = byCode ? (int64_t(type) << 32 | uint32_t(code)) : int64_t(type) << 32;
    const uint32_t now = GetTickCount();
    auto it = throttle_.find(key);
    if (it != throttle_.end() && it->second != 0 && now - it->second < kErrorQuietMs) return false;
    throttle_[key] = now;
    ++errCount_;
    errType_ = type;
    errCode_ = code;
    errState_ = state;
    errCmd_ = cmd;
    errExt_ = ext;
    report.AddParamUInt("errtype", static_cast<uint32_t>(errType_));
    report.AddParamUInt("errcode", static_cast<uint32_t>(errCode_));
    report.AddParamUInt("errcounts", static_cast<uint32_t>(errCount_));
    report.AddParamUInt("st", static_cast<uint32_t>(errState_));
    report.AddParam("cmd", errCmd_.c_str());
    report.AddParamW(L"ext", errExt_);
  }
  Send(report);
  return true;
}

int32_t StatCollector::ErrorCount() {
  std::lock_guard<std::mutex> hold(lock_);
  return errCount_;
}

void StatCollector::OnDownloadDone(uint64_t size, uint64_t have) {
  ++down_.count;
  down_.size += size;
  down_.have += have;
}

void StatCollector::OnUploadDone(uint64_t size, uint64_t have, uint64_t zip) {
  ++up_.count;
  up_.size += size;
  up_.have += have;
  up_.zip += zip;
}

void StatCollector::OnConflict(const std::wstring& fileExt, const std::string& reason) {
  ++conflicts_;
  conflictExt_ = fileExt;
  conflictMsg_ = reason;
}

void StatCollector::SetLimits(int32_t downKb, int32_t upKb) {
  limDown_ = downKb;
  limUp_ = upKb;
}

void StatCollector::SendConflict() {
  engine::CSignRequest report = NewReport("conflict");
  report.AddParamUInt("counts", static_cast<uint32_t>(conflicts_));
  report.AddParam("msg", conflictMsg_.c_str());
  report.AddParamW(L"fileext", conflictExt_);
  Send(report);
}

void StatCollector::SendPass(bool download) {
  const Pass& p = download ? down_ : up_;
  engine::CSignRequest report = NewReport(download ? "dlspeed" : "upspeed");
  report.AddParamUInt("count", static_cast<uint32_t>(p.count));
  report.AddParamUInt64("size", p.size);
  report.AddParamUInt64("have", p.have);
  if (!download) report.AddParamUInt64("zip", p.zip);
  report.AddParamUInt("time", p.time);
  report.AddParamUInt("maxdl", maxDown_);
  report.AddParamUInt("maxup", maxUp_);
  report.AddParamUInt("limdl", static_cast<uint32_t>(limDown_));
  report.AddParamUInt("limup", static_cast<uint32_t>(limUp_));
  Send(report);
}

bool StatCollector::SendProxyTest(const ProxyTestStat& s) {
  route_ = s.proxy;
  engine::CSignRequest report = NewReport("proxy");
  report.AddParamW(L"name", s.name);
  report.AddParamUInt("proxy", static_cast<uint32_t>(s.proxy));
  report.AddParamUInt("time", static_cast<uint32_t>(s.time));
  report.AddParamW(L"dapi", s.dapi);
  report.AddParamW(L"papi", s.papi);
  report.AddParamUInt("dsize", static_cast<uint32_t>(s.dsize));
  report.AddParamUInt("psize", static_cast<uint32_t>(s.psize));
  report.AddParamUInt("dspd", static_cast<uint32_t>(s.dspd));
  report.AddParamUInt("pspd", static_cast<uint32_t>(s.pspd));
  report.AddParamUInt("old", static_cast<uint32_t>(s.old));
  return Send(report);
}

bool StatCollector::SendIeProxyTest(int32_t useProxy, int32_t directOk, int32_t proxyOk) {
  engine::CSignRequest report = NewReport("ieproxy");
  report.AddParamUInt("bUseIEProxy", static_cast<uint32_t>(useProxy));
  report.AddParamUInt("bDirectOK", static_cast<uint32_t>(directOk));
  report.AddParamUInt("bProxyOK", static_cast<uint32_t>(proxyOk));
  return Send(report);
}

bool StatCollector::SendHostSpeedTest(const std::wstring& host1, int32_t speed1, const std::wstring& host2,
                                      int32_t speed2) {
  engine::CSignRequest report = NewReport("tsspeed");
  report.AddParamW(L"host1", host1);
  report.AddParamUInt("speed1", static_cast<uint32_t>(speed1));
  report.AddParamW(L"host2", host2);
  report.AddParamUInt("speed2", static_cast<uint32_t>(speed2));
  return Send(report);
}

}  // namespace cloudreq
