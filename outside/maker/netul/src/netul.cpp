// HTTP library over libcurl's multi interface: one worker thread per library
// object drives every transfer and calls the task callbacks, unless a caller's
// thread took that over ("caller_drives", HttpLibraryPump). With "transfer_threads"
// above 1 the library has lanes beside its own: each a library object of its own
// (curl multi handle, worker, connections) that takes a share of the started tasks
// under the options of the library that made it.
#include "netul/netul.h"

#include <curl/curl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <zlib.h>

#include "maker/wide_text.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

using maker::Narrow;
using maker::Widen;

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

class Task;

struct Part {
  std::string field;
  std::string data;
  std::string path;  // a file on disk instead of data when not empty
  std::string fileName;
  std::string contentType;
  size_t readPos = 0;
  FILE* file = nullptr;  // the open file of a path part while an attempt runs
  int64_t fileSize = 0;
  Task* owner = nullptr;
};

class Library;

class Task final : public IHttpTask {
 public:
  Task(Library* library, int id) : library_(library), id_(id) {
    std::memset(&result_, 0, sizeof(result_));
    result_.version = 1;
    result_.body = "";
    result_.headerText = "";
    result_.diagnostic = "";
    result_.url = "";
  }

  void SetCallback(IHttpTaskCallback* callback) override { callback_ = callback; }
  bool Start(int mode, const wchar_t* url) override { return StartA(mode, Narrow(url).c_str()); }
  bool StartA(int mode, const char* url) override;
  void Release() override;
  void SetHeaderA(const char* name, const char* value) override {
    if (!name) return;
    for (auto& h : headers_) {
      if (EqualNoCase(h.first, name)) {
        h.second = value ? value : "";
        return;
      }
    }
    headers_.emplace_back(name, value ? value : "");
  }
  void SetHeader(const wchar_t* name, const wchar_t* value) override {
    SetHeaderA(Narrow(name).c_str(), Narrow(value).c_str());
  }
  void AddFormFieldA(const char* name, const char* value) override {
    if (name) fields_.emplace_back(name, value ? value : "");
  }
  void AddFormField(const wchar_t* name, const wchar_t* value) override {
    AddFormFieldA(Narrow(name).c_str(), Narrow(value).c_str());
  }
  bool AddFilePath(const char* field, const char* path, const char* fileName, const char* contentType) override {
    if (!field || !path) return false;
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::fclose(f);
    Part p;
    p.field = field;
    p.path = path;
    p.fileName = fileName ? fileName : "";
    p.contentType = contentType ? contentType : "";
    parts_.push_back(std::move(p));
    return true;
  }
  void AddFileData(const char* field, const void* data, size_t size, const char* fileName,
                   const char* contentType) override {
    if (!field) return;
    Part p;
    p.field = field;
    if (data && size) p.data.assign(static_cast<const char*>(data), size);
    p.fileName = fileName ? fileName : "";
    p.contentType = contentType ? contentType : "";
    parts_.push_back(std::move(p));
  }
  bool TakeFileData(const char* field, std::string* data, const char* fileName, const char* contentType) override {
    if (!field || !data || started_) return false;
    Part p;
    p.field = field;
    p.data = std::move(*data);
    data->clear();
    p.fileName = fileName ? fileName : "";
    p.contentType = contentType ? contentType : "";
    parts_.push_back(std::move(p));
    return true;
  }
  int GetTaskId() override { return id_; }
  bool SetSaveFile(const wchar_t* path) override {
    if (started_ || !path || !*path) return false;
    saveFile_ = Narrow(path);
    return true;
  }
  void SetOption(const char* name, const char* value) override {
    if (!name) return;
    const std::string_view n = name, v = value ? value : "";
    if (n == "ungzip") ungzip_ = v != "0";
    else if (n == "retry_url" && !v.empty()) retryUrls_.emplace_back(v);
  }
  void SetOptionInt(const char* name, int value) override {
    if (!name) return;
    const std::string_view n = name;
    if (n == "timeout") timeout_ = value;
    else if (n == "retry") retry_ = value;
    else if (n == "retry_delay") retryDelay_ = value;
    else if (n == "retry_delay_next") retryDelayNext_ = value;
    else if (n == "redirect_mode") redirectMode_ = value;
    else if (n == "retry_url_count") retryUrlCount_ = value;
    else if (n == "ungzip") ungzip_ = value != 0;
  }
  bool GetResult(HttpTaskResult* out) override {
    if (!out) return false;
    std::lock_guard<std::mutex> lock(resultMutex_);
    *out = result_;
    return true;
  }
  bool GetHeader(const wchar_t* name, wchar_t* buffer, int* length) override {
    std::string value;
    if (!FindHeader(Narrow(name), &value)) return false;
    std::wstring w = Widen(value);
    return CopyOut(w, buffer, length);
  }
  bool GetHeaderA(const char* name, char* buffer, int* length) override {
    std::string value;
    if (!name || !FindHeader(name, &value)) return false;
    return CopyOut(value, buffer, length);
  }

  template <typename S, typename C>
  static bool CopyOut(const S& value, C* buffer, int* length) {
    if (!length) return false;
    int capacity = *length;
    int n = static_cast<int>(value.size());
    *length = n;
    if (!buffer || capacity <= 0) return true;
    int copy = std::min(n, capacity - 1);
    std::copy(value.begin(), value.begin() + copy, buffer);
    buffer[copy] = 0;
    return true;
  }

  bool FindHeader(const std::string& name, std::string* value) {
    std::lock_guard<std::mutex> lock(resultMutex_);
    size_t pos = 0;
    bool found = false;
    while (pos < headerText_.size()) {
      size_t end = headerText_.find('\n', pos);
      if (end == std::string::npos) end = headerText_.size();
      std::string line = headerText_.substr(pos, end - pos);
      size_t colon = line.find(':');
      if (colon != std::string::npos && EqualNoCase(Trim(line.substr(0, colon)), name)) {
        *value = Trim(line.substr(colon + 1));
        found = true;
      }
      pos = end + 1;
    }
    return found;
  }

  // ---- worker side ----
  Library* library_;
  const int id_;
  IHttpTaskCallback* callback_ = nullptr;
  std::vector<std::pair<std::string, std::string>> headers_;
  std::vector<std::pair<std::string, std::string>> fields_;
  std::vector<Part> parts_;
  std::vector<std::string> retryUrls_;
  int timeout_ = 60;
  int retry_ = -1;
  int retryDelay_ = 15000;
  int retryDelayNext_ = 20;
  int redirectMode_ = 1;
  int retryUrlCount_ = 0;
  bool ungzip_ = true;
  bool noProxy_ = false;  // the library's "direct_noproxy" when the task was created
  int mode_ = 0;
  std::string startUrl_;
  std::atomic<bool> started_{false};
  bool released_ = false;  // worker: no more events
  // Set under callbackMutex_ by a Release from another thread: no event is delivered after
  // it (the worker holds the mutex while it delivers one), and the worker frees the task later.
  bool releasedByCaller_ = false;
  std::mutex callbackMutex_;
  bool done_ = false;      // worker: final event given

  CURL* easy_ = nullptr;
  curl_mime* mime_ = nullptr;
  curl_slist* headerList_ = nullptr;
  curl_slist* resolveList_ = nullptr;  // the library's host table when the attempt began
  std::string formBody_;
  std::string body_;
  std::string saveFile_;     // the body goes here instead of body_ when set
  FILE* saveOut_ = nullptr;  // worker: the save file while an attempt runs
  std::string headerText_;  // guarded by resultMutex_
  std::string diagnostic_;
  std::string url_;
  char errorBuffer_[CURL_ERROR_SIZE] = {0};
  int attempts_ = 0;
  Clock::time_point startTime_;
  Clock::time_point attemptStart_;
  Clock::time_point retryAt_;
  bool waitingRetry_ = false;
  std::atomic<int64_t> upNow_{0};
  std::atomic<int64_t> downNow_{0};
  std::atomic<int64_t> upTotal_{0};
  int64_t lastUpCounted_ = 0;
  int64_t lastDownCounted_ = 0;
  Clock::time_point lastProgressEvent_;
  int64_t lastProgressValue_ = 0;  // progress events only once bytes moved
  int64_t totalUpload_ = 0;
  bool pausedSend_ = false;  // held back by the upload limit
  bool pausedRecv_ = false;  // held back by the download limit
  bool inMulti_ = false;      // worker: the attempt's handle was added to the multi handle
  bool moveListed_ = false;   // worker: in the library's list of tasks whose bytes moved
  bool pauseListed_ = false;  // worker: in the library's list of paused transfers
  bool counted_ = false;      // started and not ended: counted in its lane's live_

  std::mutex resultMutex_;
  HttpTaskResult result_;
  std::shared_ptr<Task> self_;  // set when the library went away before the task was released
};

class Library final : public IHttpLibrary {
 public:
  explicit Library(Library* root = nullptr, int laneIndex = 0) : root_(root ? root : this), laneIndex_(laneIndex) {
    if (root) held_ = &root->heldTasks_;
    multi_ = curl_multi_init();
    curl_multi_setopt(multi_, CURLMOPT_MAX_TOTAL_CONNECTIONS, static_cast<long>(kMaxInMulti));
    // Idle kept-alive connections stay for as many transfers as may run at once. Left to
    // curl, the cache holds four per transfer in the multi handle at that moment, and as
    // every transfer leaves it when it ends, a lull of one or two requests closed all but a
    // few of the connections the next burst then had to open again.
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, static_cast<long>(kMaxInMulti));
    // curl tells which sockets each transfer waits on and when it wants its next timeout;
    // the worker waits on those sockets and hands curl only the ones that are ready, so a
    // reply on one connection does not make curl look at every other transfer's socket.
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &Library::OnSocket);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &Library::OnTimer);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    worker_ = std::thread([this] { Run(); });
  }
  ~Library() {
    // The lanes' tasks end with their lanes, as this library's own below.
    const int lanes = laneCount_.exchange(0);
    for (int i = 0; i < lanes; ++i) lanes_[i].reset();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    parked_.notify_all();
    Wake();
    worker_.join();
    // Tasks the callers still hold outlive the library: no more events, and their Release frees them.
    // Those released already, whose end had not come round on the worker, go with it.
    for (auto& [id, task] : tasks_) {
      CleanupAttempt(task.get());
      if (task->releasedByCaller_) continue;
      task->released_ = true;
      task->library_ = nullptr;
      task->self_ = task;
    }
    tasks_.clear();
    for (CURL* e : spareEasy_) curl_easy_cleanup(e);
    spareEasy_.clear();
    curl_multi_cleanup(multi_);
    if (wakeFd_ >= 0) close(wakeFd_);
  }

  IHttpTask* CreateTask() override {
    static std::atomic<int> nextId{1};
    auto task = std::make_shared<Task>(this, nextId.fetch_add(1));
    // The switch belongs to the task from its creation on: a test task made with it on
    // keeps bypassing the proxy after the switch goes back.
    task->noProxy_ = noProxy_;
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop_) return nullptr;
    tasks_[task->id_] = task;
    held_->fetch_add(1);
    return task.get();
  }

  bool SetStringOption(const char* name, const char* value) override {
    if (!name) return false;
    std::string n = name, v = value ? value : "";
    if (n == "cancel_task") {
      std::vector<int> ids;
      std::string cur;
      for (char c : v + " ") {
        if (c >= '0' && c <= '9') cur += c;
        else if (!cur.empty()) { ids.push_back(std::atoi(cur.c_str())); cur.clear(); }
      }
      Post([this, ids] {
        for (int id : ids) CancelTask(id);
      });
      ForEachLane([&](Library* lane) { lane->SetStringOption(name, value); });  // a started task may be on any
      return true;
    }
    if (n == "ca_file") {
      std::lock_guard<std::mutex> lock(mutex_);
      caFile_ = v;
      return true;
    }
    if (n == "resolve" || n == "resolve_clear") {
      std::lock_guard<std::mutex> lock(mutex_);
      if (n == "resolve_clear") {
        resolve_.clear();
        return true;
      }
      // "host:port:address": the host name and port as a URL names them, and the address to
      // reach instead of asking the resolver.
      if (std::count(v.begin(), v.end(), ':') < 2) return false;
      resolve_.push_back(v);
      return true;
    }
    return false;
  }

  bool SetIntOption(const char* name, int value) override {
    if (!name) return false;
    std::string n = name;
    if (n == "speed_limit_up" || n == "speed_limit_down") {
      (n == "speed_limit_up" ? limitUp_ : limitDown_) = std::max(0, value);
      Wake();
      ForEachLane([](Library* lane) { lane->Wake(); });  // they share this library's buckets
      return true;
    }
    if (n == "transfer_threads") return SetLanes(value);
    if (n == "caller_drives") return value ? TakeOver() : HandBack();
    if (n == "wait_spin_us") {
      if (value < 0 || value > kMaxWaitSpinUs) return false;
      waitSpinUs_ = value;
      return true;
    }
    if (n == "direct_noproxy") { noProxy_ = value != 0; return true; }
    if (n == "ssl_verify") { sslVerify_ = value != 0; return true; }
    if ((n == "cancel_all_task" || n == "delete_all_task") && value) {
      // The tasks to cancel are the ones started before this call. The worker handles the
      // cancel later; a snapshot taken there would also catch requests that the caller sends
      // right after cancelling (a sign-in cancels everything, then asks for its
      // configuration at once).
      std::vector<int> ids;
      for (auto& t : Snapshot())
        if (t->started_) ids.push_back(t->id_);
      Post([this, ids] {
        for (int id : ids) CancelTask(id);
      });
      ForEachLane([&](Library* lane) { lane->SetIntOption(name, value); });
      return true;
    }
    if (n == "speed_avg_clean") {
      Post([this] {
        samples_.clear();
        speedUp_ = speedDown_ = 0;
      });
      ForEachLane([&](Library* lane) { lane->SetIntOption(name, value); });
      return true;
    }
    return false;
  }

  bool GetStringOption(const char* name, char* buffer, int* length) override {
    if (!name) return false;
    if (std::string(name) == "version") return Task::CopyOut(std::string("netul/1 ") + curl_version(), buffer, length);
    return false;
  }

  bool GetIntOption(const char* name, int* value) override {
    if (!name || !value) return false;
    const std::string_view n = name;
    if (n == "speed_up" || n == "speed_down") {
      const bool up = n == "speed_up";
      int sum = (up ? speedUp_ : speedDown_).load();
      ForEachLane([&](Library* lane) { sum += (up ? lane->speedUp_ : lane->speedDown_).load(); });
      *value = sum;
      return true;
    }
    if (n == "transfer_threads") {
      *value = 1 + laneCount_.load();
      return true;
    }
    if (n == "wait_spin_us") {
      *value = waitSpinUs_.load();
      return true;
    }
    if (n == "network_connect") { *value = NetworkUp() ? 1 : 0; return true; }
    if (n == "task_count") {  // the tasks the callers hold (a released one may still be ending)
      *value = held_->load();
      return true;
    }
    if (n == "caller_drives") {  // 1 while a caller's thread drives the transfers
      std::lock_guard<std::mutex> lock(mutex_);
      *value = callerDrives_ ? 1 : 0;
      return true;
    }
    return false;
  }

  // Lanes: "transfer_threads" N gives the library N - 1 lanes beside its own transfers, made
  // once (a later call may only name the same number). A lane is a library object with this
  // one as its root: its own multi handle, connections and worker, this library's options,
  // host table, speed buckets and task count.
  static constexpr int kMaxLanes = 7;
  bool SetLanes(int threads) {
    if (root_ != this || threads < 1 || threads > kMaxLanes + 1) return false;
    std::lock_guard<std::mutex> lock(lanesMutex_);
    const int have = laneCount_.load();
    if (have != 0 || threads == 1) return threads - 1 == have;
    for (int i = 0; i < threads - 1; ++i) lanes_[i] = std::make_unique<Library>(this, i);
    laneCount_.store(threads - 1, std::memory_order_release);
    return true;
  }

  // Hands each lane made so far to `fn`. The engine asks for the speeds after every reply:
  // no list is made for it.
  template <typename Fn>
  void ForEachLane(Fn&& fn) {
    const int lanes = laneCount_.load(std::memory_order_acquire);
    for (int i = 0; i < lanes; ++i) fn(lanes_[i].get());
  }

  // The lane a start goes to: the one with the fewest tasks under way, this library on a tie
  // (its transfers cost no hand-over when a caller drives them).
  Library* PickLane() {
    const int lanes = laneCount_.load(std::memory_order_acquire);
    Library* best = this;
    int fewest = live_.load();
    for (int i = 0; i < lanes; ++i) {
      const int live = lanes_[i]->live_.load();
      if (live < fewest) {
        fewest = live;
        best = lanes_[i].get();
      }
    }
    return best;
  }

  // Before a start on another lane: the task leaves this library's table (nobody has driven it yet).
  std::shared_ptr<Task> TakeTask(int id) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = tasks_.find(id);
    if (it == tasks_.end()) return nullptr;
    std::shared_ptr<Task> task = std::move(it->second);
    tasks_.erase(it);
    return task;
  }

  // On a lane: takes over a task another library created, and starts it.
  bool Adopt(std::shared_ptr<Task> keep, Task* task) {
    if (!keep) return false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!stop_) {
        task->library_ = this;
        tasks_[task->id_] = keep;
      }
    }
    if (task->library_ != this) {  // the library is going: the caller's Release frees the task
      task->library_ = nullptr;
      task->self_ = std::move(keep);
      return false;
    }
    return StartTask(task);
  }

  void Uncount(Task* t) {
    if (!t->counted_) return;
    t->counted_ = false;
    --live_;
  }

  // Only a command that finds the worker waiting wakes it, once: a worker in its turn looks
  // at the list before it waits again, and it takes the whole list at once (a step that
  // starts ten requests costs one wake-up at most, none while the worker is busy delivering
  // the replies that led to them).
  // A command that can wait (`urgent` false) wakes nobody: the worker takes it at its next
  // turn, within its longest wait.
  void Post(std::function<void()> fn, bool urgent = true) {
    bool wake = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_) return;
      commands_.push_back(std::move(fn));
      wake = urgent && polling_;
      if (wake) polling_ = false;
    }
    if (!wake) return;
    // A lane's start or release from the caller that drives the root waits for the root's next
    // turn (the caller's next HttpLibraryPump, or the worker's while it stands in), where the
    // root's own requests go out too: the lanes that got work in one round of the caller are
    // woken once each.
    if (root_ != this && root_->callerId_.load() == std::this_thread::get_id()) {
      root_->pendingLanes_.fetch_or(1u << laneIndex_);
      return;
    }
    Wake();
  }

  // On the root's driver or its watch: the lanes that the caller's posts left to wake.
  void WakePendingLanes() {
    uint32_t pending = pendingLanes_.exchange(0);
    for (int i = 0; pending != 0; ++i, pending >>= 1)
      if (pending & 1u) lanes_[i]->Wake();
  }

  // Ends the worker's wait at once (from any thread).
  void Wake() {
    const uint64_t one = 1;
    if (wakeFd_ >= 0) (void)!write(wakeFd_, &one, sizeof(one));
  }

  std::shared_ptr<Task> Find(int id) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = tasks_.find(id);
    return it == tasks_.end() ? nullptr : it->second;
  }

  std::vector<std::shared_ptr<Task>> Snapshot() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::shared_ptr<Task>> out;
    out.reserve(tasks_.size());
    for (auto& [id, t] : tasks_) out.push_back(t);
    return out;
  }

  bool StartTask(Task* task) {
    Library* lane = PickLane();
    if (lane != this) return lane->Adopt(TakeTask(task->id_), task);
    ++live_;
    task->counted_ = true;
    Post([this, id = task->id_] {
      auto t = Find(id);
      // A task cancelled before its start came round has had its final event already.
      if (!t || t->released_ || t->done_) return;
      t->startTime_ = Clock::now();
      BeginAttempt(t.get());
    });
    return true;
  }

  // From another thread the release does not wait for the worker (which may be in the middle
  // of a turn): the task gets no event once this returns, and the worker ends its transfer
  // and frees it at its next turn. Only a release while the task's own event is being
  // delivered waits, until that event returns.
  void ReleaseTask(Task* task) {
    const int id = task->id_;
    auto drop = [this, id] {
      std::shared_ptr<Task> keep = Find(id);  // alive while a callback of it runs
      if (!keep) return;
      keep->released_ = true;
      Uncount(keep.get());
      CleanupAttempt(keep.get());
      {
        std::lock_guard<std::mutex> lock(mutex_);
        tasks_.erase(id);
      }
      if (inCallback_ == keep.get()) graveyard_.push_back(keep);
    };
    held_->fetch_sub(1);
    // The driver frees the task itself. The identity is read under mutex_, where it is
    // switched. The caller's thread, outside Pump, counts its step there so that the worker
    // does not begin to stand in while it frees the task; while the worker stands in, the
    // identity is the worker's and the caller's release takes the path of any other thread.
    const std::thread::id self = std::this_thread::get_id();
    bool direct = false;
    bool asCaller = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      direct = driver_.load() == self;
      asCaller = direct && self == callerThread_;
      if (asCaller) ++callerSteps_;
    }
    if (direct) {
      drop();
      if (asCaller) {
        std::lock_guard<std::mutex> lock(mutex_);
        --callerSteps_;
      }
      return;
    }
    {
      std::lock_guard<std::mutex> hold(task->callbackMutex_);
      task->releasedByCaller_ = true;
    }
    // A task that has had its final event holds no transfer: freeing it can wait for the
    // worker's next turn (the engine releases each command just after it starts the next).
    bool ended = false;
    {
      std::lock_guard<std::mutex> lock(task->resultMutex_);
      ended = task->result_.state == 2 || task->result_.state == 3;
    }
    Post(drop, !ended);
  }

 private:
  static bool NetworkUp() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return true;
    bool up = false;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
      if (!a->ifa_addr || !(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK)) continue;
      if (a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6) up = true;
    }
    freeifaddrs(list);
    return up;
  }

  static size_t OnWrite(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Task*>(user);
    Library* lib = t->library_;
    const size_t n = size * count;
    Library* root = lib->root_;
    if (root->limitDown_ > 0 && root->TakeTokens(&Library::downTokens_, n, false) < n) {
      t->pausedRecv_ = true;  // the same bytes come again after the unpause
      ListPaused(t);
      return CURL_WRITEFUNC_PAUSE;
    }
    if (t->saveOut_) {
      // A short write fails the attempt.
      return std::fwrite(data, 1, size * count, t->saveOut_) == size * count ? size * count : 0;
    }
    // A reply of the service is some hundreds of bytes: room for it at the first bytes.
    if (t->body_.capacity() < kReplyRoom) t->body_.reserve(std::max(n, kReplyRoom));
    t->body_.append(data, n);
    return n;
  }

  static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Task*>(user);
    const std::string_view line(data, size * count);
    std::lock_guard<std::mutex> lock(t->resultMutex_);  // GetHeader may read it from another thread
    if (line.substr(0, 5) == "HTTP/") t->headerText_.clear();  // a new response (redirect, 100)
    // The service's replies carry some ten header lines: room for them at once.
    if (t->headerText_.capacity() < kReplyRoom) t->headerText_.reserve(kReplyRoom);
    t->headerText_ += line;
    return size * count;
  }

  static int OnProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
    auto* t = static_cast<Task*>(user);
    if (ultotal > 0) t->upTotal_ = ultotal;
    if (t->upNow_ == ulnow && t->downNow_ == dlnow) return 0;
    t->upNow_ = ulnow;
    t->downNow_ = dlnow;
    if (!t->moveListed_ && t->library_) {
      t->moveListed_ = true;
      t->library_->moved_.push_back(t->id_);
    }
    return 0;
  }

  // A transfer held back by a speed limit is listed so that the worker lets it go on once
  // its bucket has bytes again.
  static void ListPaused(Task* t) {
    if (t->pauseListed_ || !t->library_) return;
    t->pauseListed_ = true;
    t->library_->paused_.push_back(t->id_);
  }

  static size_t OnPartRead(char* buffer, size_t size, size_t count, void* user) {
    auto* p = static_cast<Part*>(user);
    Library* lib = p->owner->library_;
    size_t total = p->file ? static_cast<size_t>(p->fileSize) : p->data.size();
    size_t n = std::min(size * count, total - std::min(total, p->readPos));
    Library* root = lib->root_;
    const bool limited = n > 0 && root->limitUp_ > 0;
    if (limited) {
      n = root->TakeTokens(&Library::upTokens_, n, true);
      if (n == 0) {
        p->owner->pausedSend_ = true;
        ListPaused(p->owner);
        return CURL_READFUNC_PAUSE;
      }
    }
    const size_t granted = n;
    if (p->file) {
      n = std::fread(buffer, 1, n, p->file);
      if (limited && n < granted) root->ReturnTokens(&Library::upTokens_, granted - n);
      if (n == 0 && p->readPos < total) return CURL_READFUNC_ABORT;  // the file shrank
    } else {
      std::memcpy(buffer, p->data.data() + p->readPos, n);
    }
    p->readPos += n;
    return n;
  }

  static int OnPartSeek(void* user, curl_off_t offset, int origin) {
    auto* p = static_cast<Part*>(user);
    size_t total = p->file ? static_cast<size_t>(p->fileSize) : p->data.size();
    if (origin != SEEK_SET || offset < 0 || static_cast<size_t>(offset) > total) return CURL_SEEKFUNC_FAIL;
    if (p->file && fseeko(p->file, static_cast<off_t>(offset), SEEK_SET) != 0) return CURL_SEEKFUNC_FAIL;
    p->readPos = static_cast<size_t>(offset);
    return CURL_SEEKFUNC_OK;
  }

  // The speed limits' buckets are the root library's, shared by its lanes under bucketMutex_.
  // Takes `n` bytes from a bucket: all or none (`partly` false), or as many as it holds.
  size_t TakeTokens(double Library::*bucket, size_t n, bool partly) {
    std::lock_guard<std::mutex> lock(bucketMutex_);
    double& tokens = this->*bucket;
    const size_t have = static_cast<size_t>(std::max(0.0, tokens));
    const size_t take = have >= n ? n : partly ? have : 0;
    tokens -= static_cast<double>(take);
    return take;
  }
  void ReturnTokens(double Library::*bucket, size_t n) {
    std::lock_guard<std::mutex> lock(bucketMutex_);
    this->*bucket += static_cast<double>(n);
  }
  double Tokens(double Library::*bucket) {
    std::lock_guard<std::mutex> lock(bucketMutex_);
    return this->*bucket;
  }

  // Token buckets of the speed limits, filled with the time that passed; a quarter second of burst.
  // On the root, under bucketMutex_ (RefillShared).
  void Refill() {
    auto now = Clock::now();
    double seconds = std::chrono::duration<double>(now - lastRefill_).count();
    lastRefill_ = now;
    auto fill = [seconds](double& tokens, int limit) {
      if (limit <= 0) {
        tokens = 0;
        return;
      }
      double rate = limit * 1024.0;
      tokens = std::min(tokens + rate * seconds, std::max(rate / 4, 65536.0));
    };
    fill(upTokens_, limitUp_);
    fill(downTokens_, limitDown_);
  }
  void RefillShared() {
    std::lock_guard<std::mutex> lock(root_->bucketMutex_);
    root_->Refill();
  }

  const std::string& AttemptUrl(Task* t) const {
    // attempt 1 uses the start URL, the next ones the retry URLs in turn, then again from the start.
    size_t n = t->retryUrls_.size();
    if (t->retryUrlCount_ > 0) n = std::min(n, static_cast<size_t>(t->retryUrlCount_));
    const size_t at = static_cast<size_t>(t->attempts_) % (n + 1);
    return at == 0 ? t->startUrl_ : t->retryUrls_[at - 1];
  }

  void BeginAttempt(Task* t) {
    t->waitingRetry_ = false;
    t->url_ = AttemptUrl(t);
    t->attempts_++;
    t->body_.clear();
    t->errorBuffer_[0] = 0;
    t->upNow_ = 0;
    t->downNow_ = 0;
    t->upTotal_ = 0;
    t->lastUpCounted_ = 0;
    t->lastDownCounted_ = 0;
    t->lastProgressValue_ = 0;
    t->attemptStart_ = Clock::now();
    {
      std::lock_guard<std::mutex> lock(t->resultMutex_);
      t->headerText_.clear();
      t->result_.state = 1;
      t->result_.attempts = t->attempts_;
      t->result_.url = t->url_.c_str();
    }
    if (!t->saveFile_.empty()) {
      t->saveOut_ = std::fopen(t->saveFile_.c_str(), "wb");
      if (!t->saveOut_) {
        FinishTask(t, 3, 0, kHttpErrorNoAttempt, "cannot write " + t->saveFile_);
        return;
      }
    }
    CURL* e = TakeEasy();
    if (!e) {
      CleanupAttempt(t);
      FinishTask(t, 3, 0, kHttpErrorNoAttempt, "no curl handle");
      return;
    }
    t->easy_ = e;
    curl_easy_setopt(e, CURLOPT_PRIVATE, t);
    curl_easy_setopt(e, CURLOPT_URL, t->url_.c_str());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // On by default in current libcurl; set so that an older one does not hold small requests
    // back behind the delayed ACK of the previous one on a kept-alive connection.
    curl_easy_setopt(e, CURLOPT_TCP_NODELAY, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer_);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Library::OnWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Library::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Library::OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, t);
    long timeout = t->timeout_ > 0 ? t->timeout_ : 60;
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, timeout);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, t->redirectMode_ == 1 ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    if (t->ungzip_) curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    if (t->noProxy_) curl_easy_setopt(e, CURLOPT_NOPROXY, "*");
    {
      Library* root = root_;
      std::lock_guard<std::mutex> lock(root->mutex_);
      if (!root->caFile_.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, root->caFile_.c_str());
      for (const auto& entry : root->resolve_) t->resolveList_ = curl_slist_append(t->resolveList_, entry.c_str());
      if (t->resolveList_) curl_easy_setopt(e, CURLOPT_RESOLVE, t->resolveList_);
    }
    if (!root_->sslVerify_) {
      curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 0L);
      curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 0L);
    }
    t->headerList_ = curl_slist_append(nullptr, "Expect:");
    std::string& line = headerLine_;  // one buffer for every line: curl keeps a copy of each
    for (auto& [name, value] : t->headers_) {
      line.assign(name);
      if (value.empty()) {
        line += ';';
      } else {
        line += ": ";
        line += value;
      }
      t->headerList_ = curl_slist_append(t->headerList_, line.c_str());
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList_);

    t->totalUpload_ = 0;
    if (t->mode_ == 1) {
      t->formBody_.clear();
      for (auto& [name, value] : t->fields_) {
        char* n = curl_easy_escape(e, name.c_str(), static_cast<int>(name.size()));
        char* v = curl_easy_escape(e, value.c_str(), static_cast<int>(value.size()));
        if (!t->formBody_.empty()) t->formBody_ += '&';
        t->formBody_ += std::string(n ? n : "") + "=" + (v ? v : "");
        curl_free(n);
        curl_free(v);
      }
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->formBody_.size()));
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->formBody_.c_str());
      t->totalUpload_ = static_cast<int64_t>(t->formBody_.size());
    } else if (t->mode_ == 2) {
      t->mime_ = curl_mime_init(e);
      for (auto& [name, value] : t->fields_) {
        curl_mimepart* part = curl_mime_addpart(t->mime_);
        curl_mime_name(part, name.c_str());
        curl_mime_data(part, value.data(), value.size());
        t->totalUpload_ += static_cast<int64_t>(value.size());
      }
      for (auto& p : t->parts_) {
        curl_mimepart* part = curl_mime_addpart(t->mime_);
        curl_mime_name(part, p.field.c_str());
        p.owner = t;
        p.readPos = 0;
        if (!p.path.empty()) {
          p.file = std::fopen(p.path.c_str(), "rb");
          if (!p.file) {
            CleanupAttempt(t);
            FinishTask(t, 3, 0, kHttpErrorNoAttempt, "cannot open " + p.path);
            return;
          }
          std::fseek(p.file, 0, SEEK_END);
          p.fileSize = std::ftell(p.file);
          std::fseek(p.file, 0, SEEK_SET);
          curl_mime_data_cb(part, static_cast<curl_off_t>(p.fileSize), &Library::OnPartRead, &Library::OnPartSeek, nullptr, &p);
          t->totalUpload_ += p.fileSize;
        } else {
          curl_mime_data_cb(part, static_cast<curl_off_t>(p.data.size()), &Library::OnPartRead, &Library::OnPartSeek,
                            nullptr, &p);
          t->totalUpload_ += static_cast<int64_t>(p.data.size());
        }
        if (!p.fileName.empty()) curl_mime_filename(part, p.fileName.c_str());
        else if (p.path.empty()) curl_mime_filename(part, "file.dat");
        if (!p.contentType.empty()) curl_mime_type(part, p.contentType.c_str());
      }
      curl_easy_setopt(e, CURLOPT_MIMEPOST, t->mime_);
    }
    if (inMulti_ >= kMaxInMulti) {
      waiting_.emplace_back(t->id_, e);  // added once a running transfer has ended
      return;
    }
    AddToMulti(t);
  }

  // An attempt's easy handle: one an ended attempt left, reset to curl's defaults, or a new
  // one. A handle made anew for each request cost its allocations (the handle, its receive
  // buffer and, for a request with a body, its send buffer) on the thread that carries every
  // transfer, twice a request with their release.
  CURL* TakeEasy() {
    if (spareEasy_.empty()) return curl_easy_init();
    CURL* e = spareEasy_.back();
    spareEasy_.pop_back();
    return e;
  }

  // Driver only, out of the multi handle: the handle forgets every option of its attempt and
  // waits for the next one (at most as many as may be with curl at once).
  void GiveBackEasy(CURL* e) {
    if (spareEasy_.size() >= static_cast<size_t>(kMaxInMulti)) {
      curl_easy_cleanup(e);
      return;
    }
    curl_easy_reset(e);
    spareEasy_.push_back(e);
  }

  // Hands the attempt's handle to curl; a failure ends the task.
  void AddToMulti(Task* t) {
    if (curl_multi_add_handle(multi_, t->easy_) != CURLM_OK) {
      CleanupAttempt(t);
      FinishTask(t, 3, 0, kHttpErrorNoAttempt, "cannot add the transfer");
      return;
    }
    t->inMulti_ = true;
    ++inMulti_;
  }

  // Attempts that waited for room go to curl in the order they began; true when one went.
  bool AddWaiting() {
    bool added = false;
    while (inMulti_ < kMaxInMulti && !waiting_.empty()) {
      const auto [id, easy] = waiting_.front();
      waiting_.pop_front();
      std::shared_ptr<Task> t = Find(id);
      // Gone, released, cancelled or on another attempt since: nothing to add.
      if (!t || t->easy_ != easy || t->inMulti_ || t->released_ || t->done_) continue;
      AddToMulti(t.get());
      added = true;
    }
    return added;
  }

  void CleanupAttempt(Task* t) {
    if (t->easy_) {
      if (t->inMulti_) {
        curl_multi_remove_handle(multi_, t->easy_);
        t->inMulti_ = false;
        --inMulti_;
      }
      GiveBackEasy(t->easy_);
      t->easy_ = nullptr;
    }
    if (t->mime_) {
      curl_mime_free(t->mime_);
      t->mime_ = nullptr;
    }
    if (t->resolveList_) {
      curl_slist_free_all(t->resolveList_);
      t->resolveList_ = nullptr;
    }
    if (t->headerList_) {
      curl_slist_free_all(t->headerList_);
      t->headerList_ = nullptr;
    }
    for (auto& p : t->parts_) {
      if (p.file) {
        std::fclose(p.file);
        p.file = nullptr;
      }
    }
    if (t->saveOut_) {
      std::fclose(t->saveOut_);
      t->saveOut_ = nullptr;
    }
    t->pausedSend_ = t->pausedRecv_ = false;
    t->waitingRetry_ = false;
  }

  void FillResult(Task* t) {
    std::lock_guard<std::mutex> lock(t->resultMutex_);
    HttpTaskResult& r = t->result_;
    r.body = t->body_.c_str();
    r.bodyLength = static_cast<uint32_t>(t->body_.size());
    r.headerText = t->headerText_.c_str();
    r.diagnostic = t->diagnostic_.c_str();
    r.url = t->url_.c_str();
    r.attempts = t->attempts_;
    r.sentBytes = static_cast<uint64_t>(t->upNow_.load());
    r.totalUpload = static_cast<uint64_t>(std::max<int64_t>(t->totalUpload_, t->upTotal_.load()));
    int64_t up = t->upNow_.load(), down = t->downNow_.load();
    r.progress = static_cast<int32_t>(std::min<int64_t>(
        (t->totalUpload_ > 0 && up < t->totalUpload_) ? up : (t->totalUpload_ > 0 && down == 0 ? up : down), INT32_MAX));
    r.wireBytes = static_cast<uint64_t>(down);
  }

  void Deliver(Task* t) {
    std::lock_guard<std::mutex> hold(t->callbackMutex_);
    if (t->released_ || t->releasedByCaller_ || !t->callback_) return;
    HttpTaskResult copy;
    {
      std::lock_guard<std::mutex> lock(t->resultMutex_);
      copy = t->result_;
    }
    inCallback_ = t;
    ++delivered_;
    t->callback_->OnHttpTaskEvent(t, &copy);
    inCallback_ = nullptr;
  }

  void FinishTask(Task* t, int state, int status, int transportError, const std::string& diagnostic) {
    t->diagnostic_ = diagnostic;
    FillResult(t);
    {
      std::lock_guard<std::mutex> lock(t->resultMutex_);
      t->result_.state = state;
      t->result_.httpStatus = status;
      t->result_.transportError = transportError;
      if (transportError == kHttpErrorCancelled) t->result_.noResend = 1;
    }
    t->done_ = true;
    Uncount(t);
    Deliver(t);
  }

  void CancelTask(int id) {
    std::shared_ptr<Task> t = Find(id);
    if (!t || !t->started_ || t->done_ || t->released_) return;
    CleanupAttempt(t.get());
    FinishTask(t.get(), 3, 0, kHttpErrorCancelled, "cancelled");
  }

  void OnAttemptDone(Task* t, CURLcode code) {
    long status = 0;
    curl_easy_getinfo(t->easy_, CURLINFO_RESPONSE_CODE, &status);
    char* ip = nullptr;
    curl_easy_getinfo(t->easy_, CURLINFO_PRIMARY_IP, &ip);
    curl_off_t down = 0, upSpeed = 0, downSpeed = 0;
    curl_easy_getinfo(t->easy_, CURLINFO_SIZE_DOWNLOAD_T, &down);
    curl_easy_getinfo(t->easy_, CURLINFO_SPEED_UPLOAD_T, &upSpeed);
    curl_easy_getinfo(t->easy_, CURLINFO_SPEED_DOWNLOAD_T, &downSpeed);
    t->downNow_ = down;
    CountBytes(t);
    // The saved body is complete only once it reached the file.
    if (code == CURLE_OK && t->saveOut_ && std::fflush(t->saveOut_) != 0) code = CURLE_WRITE_ERROR;
    {
      std::lock_guard<std::mutex> lock(t->resultMutex_);
      std::snprintf(t->result_.serverIp, sizeof(t->result_.serverIp), "%s", ip ? ip : "");
      t->result_.speed = static_cast<int32_t>(std::min<curl_off_t>(std::max(upSpeed, downSpeed), INT32_MAX));
    }
    std::string diagnostic = code == CURLE_OK ? std::string() : std::string(curl_easy_strerror(code)) +
                                                                    (t->errorBuffer_[0] ? std::string(": ") + t->errorBuffer_ : "");
    CleanupAttempt(t);
    bool retryable = code != CURLE_OK || (status >= 500 && status != 514);
    int maxRetries = t->retry_ < 0 ? 2 : t->retry_;
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t->startTime_).count();
    bool inWindow = t->retryDelay_ <= 0 || elapsed < t->retryDelay_;
    if (retryable && t->attempts_ <= maxRetries && inWindow) {
      t->waitingRetry_ = true;
      t->retryAt_ = Clock::now() + std::chrono::milliseconds(std::max(0, t->retryDelayNext_));
      retries_.emplace(t->retryAt_, t->id_);
      return;
    }
    int transport = code == CURLE_OK ? 0 : 10000 + static_cast<int>(code);
    int state = (code == CURLE_OK && status > 0 && status < 400) ? 2 : 3;
    FinishTask(t, state, static_cast<int>(status), transport, diagnostic);
  }

  void CountBytes(Task* t) {
    int64_t up = t->upNow_.load(), down = t->downNow_.load();
    if (up > t->lastUpCounted_) { bytesUp_ += up - t->lastUpCounted_; t->lastUpCounted_ = up; }
    if (down > t->lastDownCounted_) { bytesDown_ += down - t->lastDownCounted_; t->lastDownCounted_ = down; }
  }

  void UpdateSpeeds() {
    auto now = Clock::now();
    samples_.push_back({now, bytesUp_, bytesDown_});
    while (samples_.size() > 2 && now - samples_.front().when > std::chrono::seconds(3)) samples_.pop_front();
    const Sample& first = samples_.front();
    double secs = std::chrono::duration<double>(now - first.when).count();
    if (secs < 0.2) return;
    speedUp_ = static_cast<int>((bytesUp_ - first.up) / 1024.0 / secs);
    speedDown_ = static_cast<int>((bytesDown_ - first.down) / 1024.0 / secs);
  }

  // curl's socket and timer wishes (called from inside curl on the worker, and from the
  // destructor's cleanup once the worker is gone).
  static int OnSocket(CURL*, curl_socket_t s, int what, void* user, void*) {
    auto* lib = static_cast<Library*>(user);
    if (what == CURL_POLL_REMOVE) lib->sockets_.erase(s);
    else lib->sockets_[s] = what;
    return 0;
  }

  static int OnTimer(CURLM*, long timeoutMs, void* user) {
    auto* lib = static_cast<Library*>(user);
    lib->timerSet_ = timeoutMs >= 0;
    if (lib->timerSet_) lib->timerAt_ = Clock::now() + std::chrono::milliseconds(timeoutMs);
    return 0;
  }

  // Lets curl act on the sockets the last wait found ready and on its timeout once due.
  void Drive() {
    int running = 0;
    std::vector<std::pair<curl_socket_t, int>> ready;
    ready.swap(ready_);
    for (const auto& [s, bits] : ready) {
      // A socket that curl closed while it acted on an earlier one is not handed back.
      if (sockets_.count(s)) curl_multi_socket_action(multi_, s, bits, &running);
    }
    if (timerSet_ && timerAt_ <= Clock::now()) {
      timerSet_ = false;
      curl_multi_socket_action(multi_, CURL_SOCKET_TIMEOUT, 0, &running);
    }
  }

  // Waits for curl's sockets, the wake-up, the caller's `fd` (when not -1) and at most
  // `waitMs`; notes the ready sockets. True when `fd` became readable. For the first `spinUs`
  // of the wait (never beyond `waitMs`) it looks without going to sleep.
  bool Wait(int waitMs, int fd, int spinUs = 0) {
    if (timerSet_) {
      // Rounded up: a wait cut short of the timer would find it not due yet and come back at
      // once, over and over, for the rest of that millisecond.
      const auto until = std::chrono::ceil<std::chrono::milliseconds>(timerAt_ - Clock::now()).count();
      waitMs = static_cast<int>(std::clamp<int64_t>(until, 0, waitMs));
    }
    pollFds_.clear();
    pollFds_.push_back({wakeFd_, POLLIN, 0});
    pollFds_.push_back({fd, POLLIN, 0});  // a negative fd is left out by poll
    for (const auto& [s, what] : sockets_) {
      short events = 0;
      if (what & CURL_POLL_IN) events |= POLLIN;
      if (what & CURL_POLL_OUT) events |= POLLOUT;
      pollFds_.push_back({s, events, 0});
    }
    int n = 0;
    if (spinUs > 0 && waitMs > 0) {
      const auto start = Clock::now();
      const auto until = start + std::min<Clock::duration>(std::chrono::microseconds(spinUs), std::chrono::milliseconds(waitMs));
      do n = poll(pollFds_.data(), pollFds_.size(), 0);
      while (n == 0 && Clock::now() < until);
      if (n == 0) {
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        n = poll(pollFds_.data(), pollFds_.size(), static_cast<int>(std::max<int64_t>(waitMs - spent, 0)));
      }
    } else {
      n = poll(pollFds_.data(), pollFds_.size(), waitMs);
    }
    waitRanOut_ = n == 0;
    onlyWritable_ = false;
    if (n <= 0) return false;
    if (pollFds_[0].revents) {
      uint64_t count = 0;
      (void)!read(wakeFd_, &count, sizeof(count));
    }
    bool input = pollFds_[0].revents != 0 || (fd >= 0 && pollFds_[1].revents != 0);
    for (size_t i = 2; i < pollFds_.size(); ++i) {
      const short r = pollFds_[i].revents;
      if (!r) continue;
      if (r != POLLOUT) input = true;
      int bits = 0;
      if (r & (POLLIN | POLLHUP)) bits |= CURL_CSELECT_IN;
      if (r & POLLOUT) bits |= CURL_CSELECT_OUT;
      if (r & (POLLERR | POLLNVAL)) bits |= CURL_CSELECT_ERR;
      ready_.emplace_back(pollFds_[i].fd, bits);
    }
    onlyWritable_ = !input;
    return fd >= 0 && pollFds_[1].revents != 0;
  }

  // One turn of the thread that drives the transfers: the posted commands, what curl found
  // on the ready sockets and its timeout, the ended attempts' events, due retries, progress
  // events and paused transfers. Gives the longest wait before the next turn.
  int Turn() {
    WakePendingLanes();  // the root's: whoever drives it now, the caller in Pump or the worker in its stead
    std::deque<std::function<void()>> commands;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_) return 0;
      commands.swap(commands_);
    }
    for (auto& fn : commands) fn();
    graveyard_.clear();
    AddWaiting();

    Drive();
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      Task* t = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
      if (!t) continue;
      auto keep = Find(t->id_);
      if (!keep || keep.get() != t) continue;
      OnAttemptDone(t, msg->data.result);
    }
    graveyard_.clear();

    AddWaiting();  // curl asks for the new transfers' start through its timer
    auto now = Clock::now();
    // Idle: a posted command ends the wait at once. A caller that drives gives its own bound.
    int waitMs = pumpLimitMs_ >= 0 ? pumpLimitMs_ : inMulti_ > 0 ? 100 : 1000;
    // Only the tasks that need the worker are looked at: those whose bytes moved since the
    // last turn, those whose retry is due and those held back by a speed limit. A wake-up
    // then costs the same whether ten or ten thousand tasks are alive.
    StartDueRetries(now, waitMs);
    DeliverProgress(now, waitMs);
    graveyard_.clear();
    RefillShared();
    ResumePaused(waitMs);
    if (now - lastSpeed_ >= std::chrono::milliseconds(250)) {
      UpdateSpeeds();
      lastSpeed_ = now;
    }
    return waitMs;
  }

  // The worker's loop. In worker mode it drives every turn itself. While a caller drives it
  // watches (WatchTheCaller) and, once that caller has stayed out of Pump too long with
  // transfers running, stands in for it: it drives the turns (callbacks on this thread)
  // until the caller enters Pump again or hands back.
  void Run() {
    if (root_ != this) pthread_setname_np(pthread_self(), "netul.lane");  // not the starter's name
    const std::thread::id self = std::this_thread::get_id();
    driver_ = self;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        if (stop_) break;
        if (standing_ && (pumping_ || !callerDrives_)) EndStandIn();
        if (callerDrives_ && !standing_) {
          // This thread still owns the transfers' state here: what it leaves for the
          // watch to look at is read now, before the caller may touch it.
          transfersLive_ = TransfersLive();
          leftPump_ = Clock::now();
          workerParked_ = true;
          parked_.notify_all();
          WatchTheCaller(lock);
          workerParked_ = false;
          if (stop_) break;
          if (callerDrives_) standing_ = true;
          driver_ = self;
        }
      }
      const int waitMs = Turn();
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!commands_.empty() || stop_ || (callerDrives_ && (!standing_ || pumping_))) continue;
        polling_ = true;
      }
      Wait(std::max(waitMs, 1), -1);
      std::lock_guard<std::mutex> lock(mutex_);
      polling_ = false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (standing_) EndStandIn();  // a Pump waiting for the stand-in to end gives up on stop_
  }

  // A caller that drives and stayed out of Pump this long while transfers run has them
  // driven by the worker until it comes back.
  static constexpr std::chrono::milliseconds kStandInAfter{40};

  // Under mutex_, while the worker is parked: returns on stop_, on a hand-back, or once the
  // worker must stand in for the caller (see Run). It looks again every kStandInAfter, so
  // that neither Pump nor a start from the caller's thread has to wake it.
  void WatchTheCaller(std::unique_lock<std::mutex>& lock) {
    for (;;) {
      if (stop_ || !callerDrives_) return;
      const bool away = !pumping_ && callerSteps_ == 0 && callerThread_ != std::thread::id();
      // Lanes' work the caller posted before it went away goes out without its next Pump.
      if (away && Clock::now() - leftPump_ >= kStandInAfter) WakePendingLanes();
      if (away && (transfersLive_ || !commands_.empty())) {
        if (Clock::now() - leftPump_ >= kStandInAfter) return;
        parked_.wait_until(lock, leftPump_ + kStandInAfter);
      } else {
        parked_.wait_for(lock, kStandInAfter);
      }
    }
  }

  // Under mutex_, on the worker: the caller (back in Pump, or handed back) has the
  // transfers again once this returns and the lock is let go.
  void EndStandIn() {
    standing_ = false;
    if (callerDrives_) driver_ = callerThread_;
    handedOver_.notify_all();
  }

  // Driver only: transfers run, wait for room or for their retry.
  bool TransfersLive() const { return inMulti_ > 0 || !waiting_.empty() || !retries_.empty() || !paused_.empty(); }

  // The calling thread becomes the one that drives the transfers (HttpLibraryPump) once the
  // worker has ended its turn. Not from inside a callback of the worker.
  bool TakeOver() {
    const std::thread::id self = std::this_thread::get_id();
    if (self == worker_.get_id()) return false;
    std::unique_lock<std::mutex> lock(mutex_);
    if (stop_) return false;
    if (callerDrives_) return callerThread_ == self;
    callerDrives_ = true;
    Wake();
    parked_.wait(lock, [this] { return workerParked_ || stop_; });
    if (stop_) return false;
    // The watch stands in for no one until the caller's thread is known.
    callerThread_ = self;
    callerId_ = self;
    driver_ = self;
    leftPump_ = Clock::now();
    return true;
  }

  // The worker drives again. Only from the caller's thread, outside HttpLibraryPump. A worker
  // that stands in just goes on driving.
  bool HandBack() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!callerDrives_) return true;
    if (callerThread_ != std::this_thread::get_id() || pumping_) return false;
    callerDrives_ = false;
    callerThread_ = std::thread::id();
    callerId_ = std::thread::id();
    WakePendingLanes();
    if (standing_) standing_ = false;  // it drives on as in worker mode, and parks at a new take-over
    else driver_ = std::thread::id();
    parked_.notify_all();
    return true;
  }

 public:
  // See HttpLibraryPump.
  int Pump(int fd, int timeoutMs) {
    {
      const std::thread::id self = std::this_thread::get_id();
      std::unique_lock<std::mutex> lock(mutex_);
      if (!callerDrives_ || stop_ || pumping_ || callerThread_ != self) return -1;
      // Set first: a worker that stands in ends at the end of its turn, and no new stand-in begins.
      pumping_ = true;
      if (standing_) {
        if (polling_) {  // a worker in its turn sees pumping_ when the turn ends
          polling_ = false;
          Wake();
        }
        handedOver_.wait(lock, [this] { return !standing_; });
      }
      if (stop_) {
        pumping_ = false;
        return -1;
      }
      driver_ = self;
    }
    const uint64_t before = delivered_;
    pumpLimitMs_ = std::max(timeoutMs, 0);
    const int waitMs = Turn();
    bool busy = delivered_ != before;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // A command posted by a callback of this turn (the next request) goes out at the next
      // call, which the caller makes at once after it handled the events.
      if (!commands_.empty() || stop_) busy = true;
      if (!busy) polling_ = true;
    }
    bool ready = false;
    if (!busy) {
      // While replies come one after the other the next one is mostly a few tens of
      // microseconds off: a caller that asked for it looks for that long before it sleeps, and
      // spares the wake-up. Not when nothing is under way, nor after a wait that ran long (an
      // engine whose only transfer is a held poll sleeps at once). With one transfer under
      // way each request waits a whole round trip, mostly longer than the look, and on a busy
      // machine looking would only burn the time the server needs: it looks only after a wait
      // that ended within the look, and a look that found nothing skips the next chance to
      // look, two in a row the next three, and so on up to fifteen, until one finds something.
      // A wait that only found a socket ready to take more of a request body says nothing of
      // when replies come, and counts neither way.
      const int spinUs = waitSpinUs_.load();
      const bool single = inMulti_ == 1;
      bool look = spinUs > 0 && inMulti_ > 0 && (single ? lastWaitWithinLook_ : lastWaitShort_);
      if (look && single && lookSkips_ > 0) {
        --lookSkips_;
        look = false;
      }
      const auto waitStart = Clock::now();
      ready = Wait(waitMs, fd, look ? spinUs : 0);
      const auto waited = Clock::now() - waitStart;
      const bool withinLook = waited < std::min<Clock::duration>(std::chrono::microseconds(spinUs), kShortWait);
      if (!(withinLook && onlyWritable_)) {
        lastWaitShort_ = waited < kShortWait;
        lastWaitWithinLook_ = withinLook;
      }
      if (look && single) {
        const bool found = !waitRanOut_ && waited < std::chrono::microseconds(spinUs);
        lookMisses_ = found ? 0 : std::min(lookMisses_ + 1, 4);
        lookSkips_ = (1 << lookMisses_) - 1;
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        polling_ = false;
      }
      Turn();
    }
    pumpLimitMs_ = -1;
    std::lock_guard<std::mutex> lock(mutex_);
    pumping_ = false;
    transfersLive_ = TransfersLive();
    leftPump_ = Clock::now();
    return busy || ready || !waitRanOut_ || delivered_ != before ? 1 : 0;
  }

 private:
  // Attempts whose retry time has come begin; the wait shrinks to the next one that is due.
  void StartDueRetries(Clock::time_point now, int& waitMs) {
    while (!retries_.empty() && retries_.begin()->first <= now) {
      const int id = retries_.begin()->second;
      retries_.erase(retries_.begin());
      std::shared_ptr<Task> t = Find(id);
      if (!t || t->released_ || t->done_ || !t->waitingRetry_) continue;
      BeginAttempt(t.get());
      waitMs = 1;  // let curl start the new attempt right away
    }
    if (!retries_.empty()) {
      const auto until = std::chrono::duration_cast<std::chrono::milliseconds>(retries_.begin()->first - now).count();
      waitMs = std::min<int>(waitMs, static_cast<int>(until) + 1);
    }
  }

  // Progress events of the tasks whose bytes moved, at most one per task every 100 ms; a
  // task that moved too soon after its last event stays listed for a later turn.
  // Takes a worker list of task ids (it may grow again meanwhile) and hands each task that
  // is still there to `fn`, its listed flag cleared.
  template <typename Fn>
  void TakeListed(std::vector<int>& list, bool Task::*listed, Fn fn) {
    std::vector<int> ids;
    ids.swap(list);
    for (int id : ids) {
      std::shared_ptr<Task> t = Find(id);
      if (!t) continue;
      (*t).*listed = false;
      fn(t.get());
    }
  }

  void DeliverProgress(Clock::time_point now, int& waitMs) {
    TakeListed(moved_, &Task::moveListed_, [&](Task* t) {
      if (t->released_ || t->done_ || !t->easy_) return;
      CountBytes(t);
      const int64_t value = t->upNow_.load() + t->downNow_.load();
      if (value == t->lastProgressValue_) return;
      const auto since = now - t->lastProgressEvent_;
      if (since < std::chrono::milliseconds(100)) {
        t->moveListed_ = true;
        moved_.push_back(t->id_);
        waitMs = std::min<int>(
            waitMs, static_cast<int>(100 - std::chrono::duration_cast<std::chrono::milliseconds>(since).count()) + 1);
        return;
      }
      t->lastProgressValue_ = value;
      t->lastProgressEvent_ = now;
      FillResult(t);
      Deliver(t);
    });
  }

  // Transfers held back by a speed limit go on once their bucket has bytes again.
  void ResumePaused(int& waitMs) {
    TakeListed(paused_, &Task::pauseListed_, [&](Task* t) {
      if (!t->easy_ || !(t->pausedSend_ || t->pausedRecv_)) return;
      waitMs = std::min(waitMs, 10);
      Library* root = root_;
      const bool sendReady = !t->pausedSend_ || root->limitUp_ <= 0 || root->Tokens(&Library::upTokens_) >= 16384;
      const bool recvReady =
          !t->pausedRecv_ || root->limitDown_ <= 0 || root->Tokens(&Library::downTokens_) >= CURL_MAX_WRITE_SIZE;
      if (sendReady && recvReady) {
        t->pausedSend_ = t->pausedRecv_ = false;
        curl_easy_pause(t->easy_, CURLPAUSE_CONT);  // may pause (and list) it again at once
      } else {
        ListPaused(t);
      }
    });
  }

  struct Sample {
    Clock::time_point when;
    int64_t up;
    int64_t down;
  };

  // The library whose options and counters this one uses: itself, or the library a lane belongs to.
  Library* const root_;
  std::atomic<int> heldTasks_{0};  // created and not released (on the root)
  std::atomic<int>* held_ = &heldTasks_;
  std::mutex lanesMutex_;
  std::array<std::unique_ptr<Library>, kMaxLanes> lanes_;
  std::atomic<int> laneCount_{0};  // lanes_ made so far, published once they are
  std::atomic<int> live_{0};       // tasks started here and not ended
  const int laneIndex_;             // a lane's place in its root's lanes_
  std::atomic<std::thread::id> callerId_{};  // callerThread_, for the lanes' posts to read
  std::atomic<uint32_t> pendingLanes_{0};    // lanes whose wake-up waits for the caller's next Pump
  std::mutex bucketMutex_;          // the speed buckets (upTokens_, downTokens_, lastRefill_)
  CURLM* multi_ = nullptr;
  std::thread worker_;
  // The thread that drives the transfers: the worker, or the caller that took over.
  std::atomic<std::thread::id> driver_{};
  std::mutex mutex_;
  bool stop_ = false;
  // Guarded by mutex_: a caller's thread drives ("caller_drives"), the worker watches in
  // `parked_` meanwhile, the caller is inside Pump.
  bool callerDrives_ = false;
  bool workerParked_ = false;
  bool pumping_ = false;
  std::condition_variable parked_;
  // Guarded by mutex_: the thread that took over; the worker drives in its stead (see Run)
  // and a Pump waits in `handedOver_` for that to end; the caller's steps outside Pump that
  // drive (a release); when the caller last left Pump, and whether transfers were live then.
  std::thread::id callerThread_{};
  bool standing_ = false;
  std::condition_variable handedOver_;
  int callerSteps_ = 0;
  Clock::time_point leftPump_{};
  bool transfersLive_ = false;
  uint64_t delivered_ = 0;  // driver only: events handed to callbacks
  int pumpLimitMs_ = -1;    // driver only: the caller's bound on the wait inside Pump
  static constexpr int kMaxWaitSpinUs = 1000000;
  static constexpr std::chrono::milliseconds kShortWait{1};
  // Driver only: the last wait in Pump ended within kShortWait, and within the look
  // ("wait_spin_us", at most kShortWait); with one transfer under way, the looks in a row that
  // found nothing (up to 4) and the chances to look that are still to be skipped after them.
  bool lastWaitShort_ = true;
  bool lastWaitWithinLook_ = true;
  int lookMisses_ = 0;
  int lookSkips_ = 0;
  std::atomic<int> waitSpinUs_{0};  // "wait_spin_us"
  bool waitRanOut_ = false;  // driver only: the last wait ended by its time alone
  bool onlyWritable_ = false;  // driver only: the last wait ended by sockets ready for writing alone
  Clock::time_point lastSpeed_ = Clock::now();
  bool polling_ = false;  // the worker waits in Wait (a command posted now wakes it)
  int wakeFd_ = -1;       // an eventfd: a write ends the worker's wait
  // Worker only: the sockets curl waits on (CURL_POLL_IN / OUT), those the last wait found
  // ready with their CURL_CSELECT bits, and when curl wants its timeout handled.
  std::unordered_map<curl_socket_t, int> sockets_;
  std::vector<std::pair<curl_socket_t, int>> ready_;
  std::vector<pollfd> pollFds_;
  bool timerSet_ = false;
  Clock::time_point timerAt_{};
  std::deque<std::function<void()>> commands_;
  std::map<int, std::shared_ptr<Task>> tasks_;  // worker owns; guarded by mutex_ for inserts/erases seen by others
  std::vector<std::shared_ptr<Task>> graveyard_;
  // Worker only: ids of the tasks that need a look at the next turn (see Run).
  std::vector<int> moved_;
  std::vector<int> paused_;
  std::multimap<Clock::time_point, int> retries_;
  std::string headerLine_;  // whoever drives the transfers: an attempt's header line, made for curl to copy
  // At most this many transfers are with curl at once, the rest wait here in order: as many
  // as curl may open connections, so that curl, which walks every handle it holds on each
  // turn, never holds thousands of queued ones.
  static constexpr int kMaxInMulti = 64;
  // A reply's header text and its body are reserved this much at their first bytes: below the
  // allocator's large sizes, above what most of the service's replies need.
  static constexpr size_t kReplyRoom = 512;
  int inMulti_ = 0;
  std::vector<CURL*> spareEasy_;  // driver only: ended attempts' handles, reset (TakeEasy)
  std::deque<std::pair<int, CURL*>> waiting_;
  Task* inCallback_ = nullptr;
  std::string caFile_;
  std::vector<std::string> resolve_;  // host table: "host:port:address" entries
  double upTokens_ = 0;  // on the root, under bucketMutex_
  double downTokens_ = 0;
  Clock::time_point lastRefill_ = Clock::now();
  std::atomic<int> limitUp_{0};
  std::atomic<int> limitDown_{0};
  std::atomic<bool> noProxy_{false};
  std::atomic<bool> sslVerify_{true};
  int64_t bytesUp_ = 0;
  int64_t bytesDown_ = 0;
  std::deque<Sample> samples_;
  std::atomic<int> speedUp_{0};
  std::atomic<int> speedDown_{0};

  friend class Task;
};

bool Task::StartA(int mode, const char* url) {
  if (!library_ || started_ || !url || mode < 0 || mode > 2) return false;
  started_ = true;
  mode_ = mode;
  startUrl_ = url;
  return library_->StartTask(this);
}

void Task::Release() {
  if (library_) {
    library_->ReleaseTask(this);
    return;
  }
  std::shared_ptr<Task> last = std::move(self_);  // the library is gone; this was the last owner
}

std::once_flag g_curlInit;

}  // namespace

extern "C" {

IHttpLibrary* HttpInit() {
  std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_ALL); });
  return new Library();
}

void HttpUninit(IHttpLibrary* library) { delete static_cast<Library*>(library); }

int HttpLibraryPump(IHttpLibrary* library, int fd, int timeoutMs) {
  return library ? static_cast<Library*>(library)->Pump(fd, timeoutMs) : -1;
}

int zlib_compress(unsigned char* dest, unsigned long* destLen, const unsigned char* source, unsigned long sourceLen) {
  return compress(dest, destLen, source, sourceLen);
}

int zlib_uncompress(unsigned char* dest, unsigned long* destLen, const unsigned char* source, unsigned long sourceLen) {
  return uncompress(dest, destLen, source, sourceLen);
}

unsigned long zlib_compressBound(unsigned long sourceLen) { return compressBound(sourceLen); }
}
