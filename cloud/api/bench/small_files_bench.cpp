// Many small files uploaded through the whole engine (its worker thread, the transfer
// parts, the HTTP library module) to the cloud service stand-in on loopback, against
// libcurl clients making the same requests for the same files: one client sending one file
// after the other over one kept-alive connection, and the peer that counts, 4 or 8 clients
// on threads of their own, each on its own kept-alive connection, taking the next file's
// number from a shared counter. Each file costs the same five requests on every side, in order:
// address, block comparison, the block, commit, and the add where the service asks for it;
// the file is read and hashed inside the timing on every side, as the engine must.
//
// Every contestant runs in a forked child process of its own, against a fresh server and
// account (so that no one finds content another stored), and the child measures itself:
// wall time from the first file handed over to the last one stored, user + system CPU of
// the child over that time (the engine's threads with its HTTP library module, or the
// curl clients' threads; the server is a process of its own and not counted), and its
// peak resident size (VmHWM, reset just before the timing starts, so it shows the run and
// the process's own base, not the setup before). The child checks the account's node
// count afterwards; a run that lost a file fails, and a failure tells how the server ended
// when it is gone (an engine run stops as soon as it is, as the engine would retry it for
// good). The order of the contestants turns with every repetition and size, so that no one
// always runs on a warmer machine; with more repetitions than one the figures are medians.
// Transfer encryption is off on the engine's side, so that all sides send the same bytes.
//
// The files are one set of distinct incompressible files (a numbered head before
// pseudo-random bytes), made once in a temporary folder for the largest count asked and
// shared by every contestant and count (the first n files serve the count n). They are
// read from the page cache by whoever comes, as it happens; a run too large for the free
// disk (the files and one server's store) is refused before anything is written.
//
//   cloud_api_small_files_bench [--files 1000,10000,100000] [--reps 1] [--kib 100]
//       [--contestants engine,seq,par4,par8] [--engine-max-files N] [--max-rss-mib 12288] [--cold 1]
//
// Contestants: "engine" (its default settings: 10 uploads in flight), "engineN" (the engine
// keeping N uploads in flight, its max_upload_req, to set beside the peer of N connections;
// "engineNtT" also carries its transfers on T threads, its transfer_threads, where the engine
// chooses by the processors otherwise),
// "seq" (one libcurl client), "parN" (N libcurl clients on connections of their own) and
// "parNxK" (the N clients spread in turn over K servers, each with an account of its own: what
// one server gives against what K give), "multiN" (the N clients' handles on one libcurl
// multi handle, driven by one thread) and "multiNtT" (spread over T such threads). The table's "same in flight" column sets engineN
// beside parN when both ran; neither it nor "engine/peer wall" is given for a peer on K
// servers, which has K times the engine's server.
//
// --engine-max-files skips the engine above that count (it is printed as skipped);
// --max-rss-mib stops any contestant whose resident size grows past it (the parent
// watches every child) and reports it as stopped. --cold 1 drops the files from the page
// cache before each contestant, so that all of them read from the disk. The figures mean
// something only in a Release build.
#include <curl/curl.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../../engine/bench/curl_api_client.h"
#include "../engine/tests/test_support.h"
#include "../tests/stand_in_engine.h"
#include "cloud_server_fixture.h"
#include "parts/transfer_parts.h"
#include "win/text.h"
#include "win/testing/wait.h"

namespace {

using namespace skyapi;
namespace cs = cloudservice::testing;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double CpuSeconds() {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
         static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

// User + system CPU of the ended and reaped children of this process (the contestant's server).
double ChildrenCpuSeconds() {
  rusage use{};
  getrusage(RUSAGE_CHILDREN, &use);
  return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
         static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A "VmHWM:"/"VmRSS:" line of a /proc/<pid>/status, in KiB; -1 when missing.
long StatusKiB(const std::string& statusPath, const char* key) {
  std::ifstream in(statusPath);
  std::string line;
  const size_t keyLength = std::strlen(key);
  while (std::getline(in, line))
    if (line.compare(0, keyLength, key) == 0) return std::atol(line.c_str() + keyLength);
  return -1;
}

// Peak resident size starts again from the present one (Linux 4.0 and later).
bool ResetPeakMemory() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  out.flush();
  return static_cast<bool>(out);
}

// The machine's load averages (1, 5, 15 minutes) as /proc/loadavg gives them.
std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

std::string FilePath(const fs::path& dir, size_t i) { return (dir / ("f" + std::to_string(i) + ".bin")).string(); }

// Files 0..count-1 of distinct content: the number in the first bytes makes each one new to
// the service; the rest is the same pseudo-random run (incompressible). Files already there
// (of a smaller count made before) are kept.
bool MakeFiles(const fs::path& dir, size_t count, size_t bytes) {
  fs::create_directories(dir);
  std::string data(bytes, '\0');
  uint32_t x = 2166136261u;
  for (char& c : data) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  for (size_t i = 0; i < count; ++i) {
    const std::string path = FilePath(dir, i);
    std::error_code ec;
    if (fs::file_size(path, ec) == bytes) continue;
    const std::string head = "small-files/" + std::to_string(i) + "/";
    std::copy(head.begin(), head.end(), data.begin());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out) return false;
  }
  return true;
}

// Files 0..count-1 leave the page cache (written back first), so that every contestant reads
// them from the disk, as happens when the files and the server's store do not fit in memory
// together (100,000 files of 100 KiB on a machine with some 16 GiB of cache).
void DropFromCache(const fs::path& dir, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const int fd = open(FilePath(dir, i).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
  }
}

// The whole file in one read, as a client that knows its size does.
bool ReadFile(const std::string& path, std::string* data) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0;
  if (ok) {
    data->resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (ok && done < data->size()) {
      const ssize_t n = read(fd, data->data() + done, data->size() - done);
      if (n <= 0) ok = false;
      else done += static_cast<size_t>(n);
    }
  }
  close(fd);
  return ok;
}

// True when the reply says errno 0; else tells on stderr which request was refused and how.
bool Accepted(const char* method, const std::string& reply) {
  if (cs::XmlAttr(reply, "response", "errno") == "0") return true;
  std::fprintf(stderr, "%s refused: %.200s\n", method, reply.c_str());
  return false;
}

// The engine's requests for one file, in order, each made from the reply before it, so that
// one client can send them one at a time and a multi handle can carry several files' at once.
class UploadChain {
 public:
  struct Request {
    const char* method = nullptr;
    cs::Pairs cookie;
    const std::string* body = nullptr;  // the multipart file, or none
  };

  // Reads and hashes the file; false when it cannot be read.
  bool Start(const std::string& path, std::string fname, const std::string& qid, const std::string& secret) {
    step_ = 0;
    stored_ = false;
    fname_ = std::move(fname);
    if (!ReadFile(path, &data_)) return false;
    bhash_ = cs::Sha1Hex(data_);
    fhash_ = cs::Sha1Hex(bhash_);  // one block: the hash of its hash text
    fsize_ = std::to_string(data_.size());
    fsum_ = cs::FileSum(qid, fhash_, fname_, fsize_, secret);
    return true;
  }

  // The request that follows `reply` (the first request: any reply); false once the chain has
  // ended, with Stored() telling whether the file was stored or a request refused.
  bool Next(const std::string& reply, Request* next) {
    *next = Request{};
    switch (step_++) {
      case 0:
        *next = {"Sync.getAddrV4",
                 {{"fname", fname_}, {"fsize", fsize_}, {"fhash", fhash_}, {"fctime", "1700000000"},
                  {"fmtime", "1700000000"}, {"fattr", "0"}, {"fsum", fsum_}, {"feedback", "default"}}};
        return true;
      case 1:
        if (!Accepted("Sync.getAddrV4", reply)) return false;
        if (cs::XmlAttr(reply, "response", "autoCommit") == "1") return stored_ = true, false;
        list_ = "<?xml version=\"1.0\" encoding=\"utf-8\" ?><request totalblock=\"1\"><block_info bidx=\"1\" bsize=\"" +
                fsize_ + "\" boffset=\"0\" bhash=\"" + bhash_ + "\"/></request>";
        *next = {"Upload.request",
                 {{"fname", fname_}, {"fsize", fsize_}, {"fhash", fhash_}, {"fctime", "1700000000"},
                  {"fmtime", "1700000000"}, {"fattr", "0"}, {"tk", cs::XmlAttr(reply, "response", "tk")}},
                 &list_};
        return true;
      case 2:
        if (!Accepted("Upload.request", reply)) return false;
        tid_ = cs::XmlAttr(reply, "response", "tid");
        *next = {"Upload.block",
                 {{"tid", tid_}, {"bhash", bhash_}, {"bidx", "1"}, {"boffset", "0"}, {"bsize", fsize_}},
                 &data_};
        return true;
      case 3:
        if (!Accepted("Upload.block", reply)) return false;
        *next = {"Upload.commit", {{"tid", tid_}}};
        return true;
      case 4:
        if (!Accepted("Upload.commit", reply)) return false;
        if (cs::XmlAttr(reply, "response", "autoCommit") == "1") return stored_ = true, false;
        *next = {"Sync.addFile",
                 {{"fname", fname_},
                  {"tk", cs::XmlAttr(reply, "response", "tk")},
                  {"etk", cs::XmlAttr(reply, "response", "etk")}}};
        return true;
      case 5:
        stored_ = Accepted("Sync.addFile", reply);
        return false;
      default:
        return false;
    }
  }

  bool Stored() const { return stored_; }

 private:
  int step_ = 0;
  bool stored_ = false;
  std::string fname_, data_, bhash_, fhash_, fsize_, fsum_, list_, tid_;
};

// The engine's requests on the shared libcurl client.
class CurlClient : public enginebench::CurlApiClient {
 public:
  using CurlApiClient::CurlApiClient;

  // The engine's requests for one file, one after the other; false when the service refused one.
  bool Upload(const std::string& path, const std::string& fname) {
    UploadChain chain;
    if (!chain.Start(path, fname, qid(), secret())) return false;
    UploadChain::Request request;
    std::string reply;
    while (chain.Next(reply, &request)) reply = Call(request.method, std::move(request.cookie), request.body);
    return chain.Stored();
  }

  // Present nodes of the account.
  int64_t NodeCount() {
    const std::string detail = Call("User.getUserDetail", {});
    const std::string count = cs::XmlAttr(detail, "response", "count_node");
    return count.empty() ? -1 : std::stoll(count);
  }
};

// What a contestant's child process sends back through its pipe.
struct Measure {
  int ok = 0;
  double seconds = 0;
  double cpuSeconds = 0;
  long peakKiB = 0;
  int peakFromStart = 0;  // the reset of the peak was refused: it includes the setup
  double childSeconds = 0;  // the child's whole life, setup and teardown included (filled in by the parent)
  int treePasses = -1;      // the engine's comparisons of the cloud tree during the timing (-1: not the engine)
  double serverCpuSeconds = -1;  // the stand-in server's user + system CPU over its whole life (-1: not known)
  char error[240] = {};
};

void Fail(Measure* m, const std::string& text) { std::snprintf(m->error, sizeof m->error, "%s", text.c_str()); }

// The contestant's child has one child of its own, its stand-in server. When that ended, how
// (left unreaped, so that the fixture's Stop still collects it); empty while it runs.
std::string ServerEnd() {
  siginfo_t info{};
  if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0) return {};
  const std::string who = "the server (pid " + std::to_string(info.si_pid) + ") ";
  if (info.si_code == CLD_EXITED) return who + "exited with status " + std::to_string(info.si_status);
  return who + "was killed by signal " + std::to_string(info.si_status) + (info.si_code == CLD_DUMPED ? " (core dumped)" : "");
}

// A failure, with the server's end when it is gone or going (a server that refuses because it
// is stopping gets a few seconds to end).
void FailWithServer(Measure* m, const std::string& text) {
  std::string end;
  for (const auto until = Clock::now() + std::chrono::seconds(3); end.empty() && Clock::now() < until;) {
    end = ServerEnd();
    if (end.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  Fail(m, end.empty() ? text : text + "; " + end);
}

// The timed part's start and end, shared by every contestant.
struct Timing {
  double cpu = 0;
  Clock::time_point start;
  void Start(Measure* m) {
    m->peakFromStart = ResetPeakMemory() ? 0 : 1;
    cpu = CpuSeconds();
    start = Clock::now();
  }
  void End(Measure* m) {
    m->seconds = Seconds(start);
    m->cpuSeconds = CpuSeconds() - cpu;
    m->peakKiB = StatusKiB("/proc/self/status", "VmHWM:");
  }
};

bool CheckCount(cs::CloudServer& server, const cs::AccountCookies& account, size_t count, Measure* m) {
  CurlClient check(server.baseUrl(), server.signSecret());
  if (!check.Login(account)) {
    // The reply of a second sign-in, to tell a refusal from a server that is gone.
    const std::string reply = check.Call("User.login", {{"q", account.q}, {"t", account.t}, {"sv", "1"}}, nullptr, false);
    return FailWithServer(m, "the check's sign-in failed (again: \"" + reply.substr(0, 60) + "\")"), false;
  }
  const int64_t nodes = check.NodeCount();
  if (nodes != static_cast<int64_t>(count))
    return FailWithServer(m, "the account holds " + std::to_string(nodes) + " nodes, not " + std::to_string(count)), false;
  return true;
}

// The clients' handles on one libcurl multi handle, driven by the calling thread: each client
// keeps one file's chain going and takes the next file's number as it ends one. Returns the
// files stored; sets *refused when the service refused a request (the others' then end).
size_t MultiUploads(const std::vector<CurlClient*>& clients, size_t count, const fs::path& files,
                    std::atomic<size_t>& next, std::atomic<bool>& refused) {
  struct Slot {
    UploadChain chain;
    enginebench::CurlApiClient::Pending pending;
  };
  CURLM* multi = curl_multi_init();
  std::vector<Slot> slots(clients.size());
  size_t stored = 0, running = 0;
  // Sends slot c's request after `reply`, or its next file's first one.
  auto advance = [&](size_t c, const std::string& reply) {
    Slot& slot = slots[c];
    UploadChain::Request request;
    bool more = slot.chain.Next(reply, &request);
    while (!more) {
      if (slot.chain.Stored()) ++stored;
      else refused = true;
      size_t i;
      if (refused || (i = next++) >= count) return;
      slot.chain = UploadChain{};
      if (!slot.chain.Start(FilePath(files, i), "/f" + std::to_string(i) + ".bin", clients[c]->qid(), clients[c]->secret())) {
        refused = true;
        return;
      }
      more = slot.chain.Next({}, &request);
    }
    clients[c]->Begin(request.method, std::move(request.cookie), request.body, true, &slot.pending);
    curl_easy_setopt(clients[c]->handle(), CURLOPT_PRIVATE, reinterpret_cast<void*>(c));
    curl_multi_add_handle(multi, clients[c]->handle());
    ++running;
  };
  for (size_t c = 0; c < clients.size(); ++c) {
    size_t i;
    if ((i = next++) >= count) break;
    if (!slots[c].chain.Start(FilePath(files, i), "/f" + std::to_string(i) + ".bin", clients[c]->qid(), clients[c]->secret())) {
      refused = true;
      break;
    }
    advance(c, {});
  }
  while (running > 0) {
    int active = 0;
    curl_multi_perform(multi, &active);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      CURL* easy = msg->easy_handle;
      const CURLcode code = msg->data.result;
      void* tag = nullptr;
      curl_easy_getinfo(easy, CURLINFO_PRIVATE, &tag);
      const size_t c = reinterpret_cast<size_t>(tag);
      curl_multi_remove_handle(multi, easy);
      --running;
      clients[c]->End(&slots[c].pending);
      advance(c, code == CURLE_OK ? slots[c].pending.body : std::string());
    }
    if (running > 0) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
  curl_multi_cleanup(multi);
  return stored;
}

// `connections` libcurl clients (1: the sequential one) over the first `count` files, spread
// in turn over `servers` stand-in servers of their own (an account on each); with
// `multiThreads`, the clients' handles carried on that many threads, each driving its share
// on one multi handle, instead of a thread of their own each.
void CurlRun(size_t count, size_t connections, size_t servers, size_t multiThreads, const fs::path& files, Measure* m) {
  std::vector<std::unique_ptr<cs::CloudServer>> hosts;
  std::vector<cs::AccountCookies> accounts;
  for (size_t s = 0; s < servers; ++s) {
    hosts.push_back(std::make_unique<cs::CloudServer>(cs::ServerOptions{.quota = int64_t(64) << 30}));
    if (!hosts.back()->running()) return Fail(m, "the server did not start");
    accounts.push_back(hosts.back()->CreateAccount("61001", "pw"));
  }
  std::vector<std::unique_ptr<CurlClient>> clients;
  for (size_t c = 0; c < connections; ++c) {
    cs::CloudServer& server = *hosts[c % servers];
    clients.push_back(std::make_unique<CurlClient>(server.baseUrl(), server.signSecret()));
    if (!clients.back()->Login(accounts[c % servers])) return Fail(m, "a client's sign-in failed");
  }
  std::vector<std::atomic<size_t>> stored(servers);
  std::atomic<size_t> next{0};
  std::atomic<bool> refused{false};
  auto work = [&](size_t c) {
    for (size_t i; !refused && (i = next++) < count;) {
      if (!clients[c]->Upload(FilePath(files, i), "/f" + std::to_string(i) + ".bin")) refused = true;
      else ++stored[c % servers];
    }
  };
  Timing timing;
  timing.Start(m);
  if (multiThreads > 0) {
    // Client c on thread c % multiThreads; one server (the parser refuses more).
    std::vector<std::thread> threads;
    for (size_t t = 0; t < multiThreads; ++t)
      threads.emplace_back([&, t] {
        std::vector<CurlClient*> mine;
        for (size_t c = t; c < connections; c += multiThreads) mine.push_back(clients[c].get());
        stored[0] += MultiUploads(mine, count, files, next, refused);
      });
    for (auto& t : threads) t.join();
  } else if (connections == 1) {
    work(0);
  } else {
    std::vector<std::thread> threads;
    for (size_t c = 0; c < connections; ++c) threads.emplace_back(work, c);
    for (auto& t : threads) t.join();
  }
  timing.End(m);
  if (refused) return FailWithServer(m, "the service refused a request");
  m->ok = true;
  for (size_t s = 0; s < servers && m->ok; ++s) m->ok = CheckCount(*hosts[s], accounts[s], stored[s], m);
}

// `inFlight`: the uploads the engine keeps going at once; `carriers`: the threads carrying its
// transfers (0: its defaults).
void EngineRun(size_t count, size_t inFlight, size_t carriers, const fs::path& files, const fs::path& dir, Measure* m) {
  cs::CloudServer server(cs::ServerOptions{.quota = int64_t(64) << 30});
  if (!server.running()) return Fail(m, "the server did not start");
  const cs::AccountCookies account = server.CreateAccount("62001", "pw");
  std::error_code ec;
  fs::remove_all(dir, ec);
  bool done = false;
  {
    skyapi::testing::StandInEngine standIn(server, account, dir, "dev-bench");
    standIn.env.transEncrypt = 0;
    if (inFlight != 0) standIn.settings.maxUploadReq = static_cast<uint32_t>(inFlight);
    if (carriers != 0) standIn.settings.transferThreads = static_cast<uint32_t>(carriers);
    CLocalStoreMgr& engine = standIn.engine;
    TransferParts& parts = standIn.parts;
    std::atomic<int> compares{0};
    parts.SetCompareHandler([&](NodeMap&) { ++compares; });
    skyapi::testing::StopOnExit stopFirst(engine);
    if (!standIn.StartAndSignIn()) return Fail(m, "the engine did not start (HTTP library missing?)");
    if (!win::testing::WaitFor([&] { return compares.load() >= 1; }, {.limit = std::chrono::seconds(60), .step = std::chrono::milliseconds(2)}))
      return Fail(m, "the engine's first listing did not come");
    Timing timing;
    timing.Start(m);
    const int comparesBefore = compares.load();
    // Each path is made as it is handed over, as a folder walk does: a list of them all
    // would count in the engine's peak (some 20 MiB of wide strings at 100,000 files).
    for (size_t i = 0; i < count; ++i) {
      const std::string path = FilePath(files, i);
      CloudNode item;
      item.serverPath = L"\\f" + std::to_wstring(i) + L".bin";
      item.size = static_cast<int64_t>(fs::file_size(path));
      item.mtime = item.ctime = 1700000000;
      parts.QueueUpload(win::Utf8ToWide(path), item);
    }
    // The engine retries a server that is gone without end: a run stops when it is.
    std::string serverEnd;
    done = win::testing::WaitFor([&] { return parts.RunningTasks() == 0 || !(serverEnd = ServerEnd()).empty(); },
                                 {.limit = std::chrono::seconds(3600), .step = std::chrono::milliseconds(2)});
    timing.End(m);
    m->treePasses = compares.load() - comparesBefore;
    engine.Stop();
    if (!serverEnd.empty())
      return Fail(m, "uploads stopped after " + std::to_string(static_cast<long>(m->seconds)) + " s: " + serverEnd);
  }
  if (!done) return FailWithServer(m, "the uploads did not end within an hour");
  m->ok = CheckCount(server, account, count, m);
}

struct Contestant {
  std::string name;  // "engine", "engine8", "seq", "par4", "par8", "par16x2"
  size_t connections = 0;  // 0: the engine
  size_t inFlight = 0;     // the engine's uploads at once (0: its default)
  size_t servers = 1;      // the curl clients' stand-in servers
  size_t multiThreads = 0;  // the threads carrying the clients on multi handles (0: a thread each)
  size_t engineThreads = 0;  // the engine's transfer_threads (0: its default)
  std::string Label() const {
    if (connections == 0) {
      std::string label = inFlight ? "engine, " + std::to_string(inFlight) + " in flight" : "engine";
      if (engineThreads) label += " on " + std::to_string(engineThreads) + (engineThreads == 1 ? " thread" : " threads");
      return label;
    }
    if (multiThreads > 0)
      return "multi, " + std::to_string(connections) + " on " + std::to_string(multiThreads) +
             (multiThreads == 1 ? " thread" : " threads");
    if (connections == 1) return "curl, 1 connection";
    if (servers > 1) return "curl, " + std::to_string(connections) + " on " + std::to_string(servers) + " servers";
    return "curl, " + std::to_string(connections) + " connections";
  }
};

// Runs one contestant in a child process and watches its resident size from here.
Measure RunChild(const Contestant& who, size_t count, const fs::path& files, const fs::path& work, long maxRssKiB) {
  Measure m;
  int fds[2];
  if (pipe(fds) != 0) return Fail(&m, "no pipe"), m;
  std::fflush(nullptr);
  const auto born = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) return Fail(&m, "no fork"), m;
  if (pid == 0) {
    close(fds[0]);
    Measure mine;
    if (who.connections == 0) EngineRun(count, who.inFlight, who.engineThreads, files, work / "engine", &mine);
    else CurlRun(count, who.connections, who.servers, who.multiThreads, files, &mine);
    // The server was stopped and reaped when its run returned: its CPU is the children's.
    mine.serverCpuSeconds = ChildrenCpuSeconds();
    const ssize_t written = write(fds[1], &mine, sizeof mine);
    _exit(written == static_cast<ssize_t>(sizeof mine) ? 0 : 1);
  }
  close(fds[1]);
  const std::string status = "/proc/" + std::to_string(pid) + "/status";
  long stoppedAt = 0;
  int wstatus = 0;
  while (waitpid(pid, &wstatus, WNOHANG) == 0) {
    const long rss = StatusKiB(status, "VmRSS:");
    if (maxRssKiB > 0 && rss > maxRssKiB && stoppedAt == 0) {
      stoppedAt = rss;
      kill(pid, SIGKILL);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const ssize_t got = read(fds[0], &m, sizeof m);
  close(fds[0]);
  m.childSeconds = Seconds(born);
  if (stoppedAt)
    m = Measure{}, Fail(&m, "stopped at " + std::to_string(stoppedAt / 1024) + " MiB resident (over --max-rss-mib)");
  else if (got != static_cast<ssize_t>(sizeof m))
    m = Measure{}, Fail(&m, "the child ended without a result (status " + std::to_string(wstatus) + ")");
  return m;
}

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = std::min(text.find(',', start), text.size());
    if (comma > start) parts.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return parts;
}

struct Options {
  std::vector<size_t> counts{1000, 10000, 100000};
  int reps = 1;
  size_t kib = 100;
  std::vector<Contestant> contestants{{"engine", 0}, {"seq", 1}, {"par4", 4}, {"par8", 8}};
  size_t engineMaxFiles = 0;  // 0: no limit
  long maxRssMib = 12288;
  bool cold = false;  // the files leave the page cache before each contestant
};

bool ParseArgs(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    const std::string value = hasValue ? argv[i + 1] : "";
    if (!hasValue) return false;
    ++i;
    if (arg == "--files") {
      o->counts.clear();
      for (const std::string& n : Split(value)) o->counts.push_back(std::stoul(n));
    } else if (arg == "--reps") {
      o->reps = std::max(1, std::atoi(value.c_str()));
    } else if (arg == "--kib") {
      o->kib = std::max<size_t>(1, std::stoul(value));
    } else if (arg == "--engine-max-files") {
      o->engineMaxFiles = std::stoul(value);
    } else if (arg == "--max-rss-mib") {
      o->maxRssMib = std::atol(value.c_str());
    } else if (arg == "--cold") {
      o->cold = value == "1";
    } else if (arg == "--contestants") {
      o->contestants.clear();
      for (const std::string& name : Split(value)) {
        if (name == "engine") o->contestants.push_back({name, 0});
        else if (name.rfind("engine", 0) == 0 && std::atoi(name.c_str() + 6) > 0) {
          const size_t t = name.find('t', 6);
          const int threads = t == std::string::npos ? 0 : std::atoi(name.c_str() + t + 1);
          if (t != std::string::npos && (threads < 1 || threads > 8)) return false;
          o->contestants.push_back({name, 0, static_cast<size_t>(std::atoi(name.c_str() + 6)), 1, 0, static_cast<size_t>(threads)});
        }
        else if (name == "seq") o->contestants.push_back({name, 1});
        else if (name.rfind("par", 0) == 0 && std::atoi(name.c_str() + 3) > 1) {
          const size_t x = name.find('x');
          const int servers = x == std::string::npos ? 1 : std::atoi(name.c_str() + x + 1);
          if (servers < 1) return false;
          o->contestants.push_back({name, static_cast<size_t>(std::atoi(name.c_str() + 3)), 0, static_cast<size_t>(servers)});
        }
        else if (name.rfind("multi", 0) == 0 && std::atoi(name.c_str() + 5) > 0) {
          const size_t t = name.find('t', 5);
          const int threads = t == std::string::npos ? 1 : std::atoi(name.c_str() + t + 1);
          const int connections = std::atoi(name.c_str() + 5);
          if (threads < 1 || threads > connections) return false;
          o->contestants.push_back({name, static_cast<size_t>(connections), 0, 1, static_cast<size_t>(threads)});
        }
        else return false;
      }
    } else {
      return false;
    }
  }
  return !o->counts.empty() && !o->contestants.empty();
}

struct Figures {
  std::vector<double> seconds, cpuMsPerFile, peakMib, serverMsPerFile;
  std::string error;
  bool skipped = false;
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  bool parsed = false;
  try {
    parsed = ParseArgs(argc, argv, &o);
  } catch (const std::exception&) {  // a number that is not one
  }
  if (!parsed) {
    std::fprintf(stderr,
                 "usage: %s [--files 1000,10000,100000] [--reps N] [--kib 100] [--contestants engine,engine8,seq,par4,par8,par16x2]\n"
                 "          [--engine-max-files N] [--max-rss-mib 12288] [--cold 1]\n",
                 argv[0]);
    return 2;
  }
  const size_t bytes = o.kib * 1024;
  const size_t maxCount = *std::max_element(o.counts.begin(), o.counts.end());
  const fs::path root = fs::temp_directory_path() / ("small-files-bench-" + std::to_string(getpid()));
  const fs::path files = root / "files";
  const fs::path work = root / "work";
  fs::create_directories(work / "tmp");
  // The servers' data folders and everything else the children leave go under the run's folder.
  setenv("TMPDIR", (work / "tmp").c_str(), 1);

  struct statvfs disk {};
  const double need = static_cast<double>(maxCount) * static_cast<double>(bytes) * 2.2 + (2.0 * (1 << 30));
  if (statvfs(root.c_str(), &disk) == 0 &&
      static_cast<double>(disk.f_bavail) * static_cast<double>(disk.f_frsize) < need) {
    std::fprintf(stderr, "not enough free disk under %s: %.1f GiB wanted (the files and one server's store)\n",
                 root.c_str(), need / (1 << 30));
    fs::remove_all(root);
    return 1;
  }
  curl_global_init(CURL_GLOBAL_ALL);
  char today[32];
  const std::time_t now = std::time(nullptr);
  std::strftime(today, sizeof today, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
#ifdef NDEBUG
  const char* build = "optimized build";
#else
  const char* build = "DEBUG BUILD (figures not meaningful)";
#endif
  std::printf("small files upload, %s, %s, %u cores seen, load average %s\n", today, build,
              std::thread::hardware_concurrency(), LoadAverage().c_str());
  std::printf("files: %zu KiB each, distinct incompressible content, one set shared by every contestant (%s)\n",
              o.kib, o.cold ? "read from the disk: --cold 1" : "page cache");
  std::printf("each contestant: a forked child against a fresh stand-in server on loopback; five requests per file;\n"
              "file read and hashed inside the timing; CPU = the child's user+system over the timed part (the server\n"
              "not counted); peak = the child's VmHWM, reset when the timing starts; reps: %d (%s)\n\n",
              o.reps, o.reps > 1 ? "medians" : "single runs");
  std::fflush(stdout);

  std::map<std::pair<size_t, std::string>, Figures> results;
  bool failed = false;
  for (size_t ci = 0; ci < o.counts.size(); ++ci) {
    const size_t count = o.counts[ci];
    const auto made = Clock::now();
    if (!MakeFiles(files, count, bytes)) {
      std::fprintf(stderr, "cannot write the files under %s\n", files.c_str());
      failed = true;
      break;
    }
    std::fprintf(stderr, "%zu files ready (%.1f s)\n", count, Seconds(made));
    for (int r = 0; r < o.reps; ++r) {
      std::vector<Contestant> order = o.contestants;
      std::rotate(order.begin(), order.begin() + static_cast<long>((ci + r) % order.size()), order.end());
      for (const Contestant& who : order) {
        Figures& f = results[{count, who.name}];
        if (who.connections == 0 && o.engineMaxFiles && count > o.engineMaxFiles) {
          f.skipped = true;
          continue;
        }
        if (!f.error.empty()) continue;
        if (o.cold) DropFromCache(files, count);
        const Measure m = RunChild(who, count, files, work, o.maxRssMib * 1024);
        std::error_code ec;
        fs::remove_all(work / "engine", ec);
        if (!m.ok) {
          f.error = m.error;
          failed = true;
          std::fprintf(stderr, "%zu files, %s: FAILED: %s\n", count, who.Label().c_str(), m.error);
          continue;
        }
        f.seconds.push_back(m.seconds);
        f.cpuMsPerFile.push_back(m.cpuSeconds * 1000 / static_cast<double>(count));
        f.peakMib.push_back(static_cast<double>(m.peakKiB) / 1024);
        f.serverMsPerFile.push_back(m.serverCpuSeconds * 1000 / static_cast<double>(count));
        const std::string passes =
            m.treePasses >= 0 ? ", " + std::to_string(m.treePasses) + " passes over the cloud tree" : std::string();
        std::fprintf(stderr, "%zu files, repetition %d, %s: %.2f s, %.3f ms CPU/file, server %.3f ms CPU/file, peak %.0f MiB%s%s (child %.1f s)\n",
                     count, r + 1, who.Label().c_str(), m.seconds, f.cpuMsPerFile.back(), f.serverMsPerFile.back(), f.peakMib.back(),
                     m.peakFromStart ? " (peak includes the setup)" : "", passes.c_str(), m.childSeconds);
      }
    }
  }

  std::printf("%-22s %8s %9s %9s %16s %15s %12s %11s %14s\n", "contestant", "files", "wall s", "files/s", "engine/peer wall",
              "same in flight", "CPU ms/file", "VmHWM MiB", "server ms/file");
  for (size_t count : o.counts) {
    const auto engine = results.find({count, "engine"});
    const double engineSeconds = engine != results.end() && engine->second.error.empty() && !engine->second.seconds.empty()
                                     ? Median(engine->second.seconds)
                                     : 0;
    for (const Contestant& who : o.contestants) {
      const Figures& f = results[{count, who.name}];
      if (f.skipped || !f.error.empty() || f.seconds.empty()) {
        std::printf("%-22s %8zu  %s\n", who.Label().c_str(), count,
                    f.skipped ? "skipped (--engine-max-files)" : f.error.empty() ? "not run" : ("failed: " + f.error).c_str());
        continue;
      }
      const double seconds = Median(f.seconds);
      char ratio[32] = "-", same[32] = "-";
      // Only a peer on one server, as the engine has: one on K servers is set beside the peer on one.
      const bool peer = who.connections != 0 && who.servers == 1;
      if (peer && engineSeconds > 0) std::snprintf(ratio, sizeof ratio, "%.2f", engineSeconds / seconds);
      // The engine keeping as many uploads going as this peer has connections.
      const auto alike = results.find({count, "engine" + std::to_string(who.connections)});
      if (peer && alike != results.end() && alike->second.error.empty() && !alike->second.seconds.empty())
        std::snprintf(same, sizeof same, "%.2f", Median(alike->second.seconds) / seconds);
      std::printf("%-22s %8zu %9.2f %9.0f %16s %15s %12.3f %11.0f %14.3f\n", who.Label().c_str(), count, seconds,
                  static_cast<double>(count) / seconds, ratio, same, Median(f.cpuMsPerFile), Median(f.peakMib),
                  Median(f.serverMsPerFile));
    }
  }
  std::printf("\nload average at the end: %s\n", LoadAverage().c_str());
  std::printf("\nengine/peer wall: the engine's wall time over the peer's (above 1: the engine takes longer), for\n"
              "peers on one server as the engine is\n"
              "same in flight: the engine keeping as many uploads going as the peer has connections, over the peer\n"
              "server ms/file: the stand-in server's user+system CPU over its whole life (sign-in and the final\n"
              "count included) over the number of files\n");
  curl_global_cleanup();
  std::error_code ec;
  fs::remove_all(root, ec);
  return failed ? 1 : 0;
}
