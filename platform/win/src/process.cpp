#include "win/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "win/detail/handle.h"
#include "win/error.h"
#include "win/sync.h"
#include "win/text.h"

extern char** environ;

namespace {

using win::detail::KernelObject;

int PidfdOpen(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  errno = ENOSYS;
  return -1;
#endif
}

int PidfdSignal(int pidfd, int sig) {
#ifdef SYS_pidfd_send_signal
  return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0));
#else
  (void)pidfd;
  (void)sig;
  errno = ENOSYS;
  return -1;
#endif
}

// Fields of /proc/<pid>/stat behind the command name: state, parent, start time.
bool ReadStat(pid_t pid, char* state, DWORD* parent, unsigned long long* start, std::string* comm) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return false;
  size_t open = line.find('('), close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  if (comm) *comm = line.substr(open + 1, close - open - 1);
  std::istringstream rest(line.substr(close + 1));
  std::string field;
  std::vector<std::string> fields;
  while (rest >> field) fields.push_back(field);
  if (fields.size() < 20) return false;
  if (state) *state = fields[0][0];
  if (parent) *parent = static_cast<DWORD>(std::stoul(fields[1]));
  if (start) *start = std::stoull(fields[19]);
  return true;
}

std::wstring ExePath(pid_t pid) {
  char buf[4096];
  ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), buf, sizeof buf - 1);
  if (n <= 0) return L"";
  std::string path(buf, static_cast<size_t>(n));
  const std::string deleted = " (deleted)";
  if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
    path.resize(path.size() - deleted.size());
  return win::Utf8ToWide(path);
}

class ProcessObject : public KernelObject {
 public:
  ProcessObject(pid_t pid, bool child, int pidfd, unsigned long long start)
      : pid_(pid), child_(child), pidfd_(pidfd), start_(start) {}
  ~ProcessObject() override {
    if (child_ && !ended_) {
      // Nobody waits for the child any more: reap it when it ends, so no zombie stays.
      pid_t pid = pid_;
      if (waitpid(pid, nullptr, WNOHANG) == 0) std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    }
    if (pidfd_ >= 0) close(pidfd_);
  }
  bool Waitable() const override { return true; }
  bool Polled() const override { return true; }
  bool IsSignaled(DWORD) override { return PollLocked(); }

  pid_t pid() const { return pid_; }
  bool child() const { return child_; }

  // Caller holds WaitLock().
  bool PollLocked() {
    if (ended_) return true;
    if (child_) {
      int status = 0;
      pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        ended_ = true;
        status_ = status;
      } else if (r < 0 && errno == ECHILD) {
        ended_ = true;  // reaped elsewhere; the status is lost
      }
      return ended_;
    }
    if (pidfd_ >= 0) {
      struct pollfd p = {pidfd_, POLLIN, 0};
      if (poll(&p, 1, 0) > 0) ended_ = true;
      return ended_;
    }
    char state = 0;
    unsigned long long start = 0;
    if (!ReadStat(pid_, &state, nullptr, &start, nullptr) || start != start_ || state == 'Z') ended_ = true;
    return ended_;
  }

  DWORD ExitCode() {
    std::lock_guard<std::mutex> lock(win::detail::WaitLock());
    if (!PollLocked()) return STILL_ACTIVE;
    if (terminated_) return terminateCode_;
    if (WIFEXITED(status_)) return static_cast<DWORD>(WEXITSTATUS(status_));
    if (WIFSIGNALED(status_)) return 128u + static_cast<DWORD>(WTERMSIG(status_));
    return 0;
  }

  bool Terminate(UINT code) {
    std::lock_guard<std::mutex> lock(win::detail::WaitLock());
    if (PollLocked()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
    int r = pidfd_ >= 0 ? PidfdSignal(pidfd_, SIGKILL) : -1;
    if (r != 0 && (pidfd_ < 0 || errno == ENOSYS)) r = kill(pid_, SIGKILL);
    if (r != 0) {
      SetLastErrorFromErrno(errno);
      return false;
    }
    terminated_ = true;
    terminateCode_ = code;
    return true;
  }

 private:
  pid_t pid_;
  bool child_;
  int pidfd_;
  unsigned long long start_;
  bool ended_ = false;
  int status_ = 0;
  bool terminated_ = false;
  DWORD terminateCode_ = 0;
};

// Access rights asked for when the handle was opened.
class ProcessHandleObject : public KernelObject {
 public:
  ProcessHandleObject(std::shared_ptr<ProcessObject> process, DWORD access)
      : process_(std::move(process)), access_(access) {}
  bool Waitable() const override { return true; }
  bool Polled() const override { return true; }
  bool IsSignaled(DWORD tid) override { return process_->IsSignaled(tid); }
  ProcessObject& process() { return *process_; }
  DWORD access() const { return access_; }

 private:
  std::shared_ptr<ProcessObject> process_;
  DWORD access_;
};

// Children started here, so that OpenProcess on one shares its exit status.
std::mutex g_childrenLock;
std::map<pid_t, std::weak_ptr<ProcessObject>>& Children() {
  static auto* children = new std::map<pid_t, std::weak_ptr<ProcessObject>>;
  return *children;
}

std::shared_ptr<ProcessHandleObject> LookupProcess(HANDLE h) {
  return win::detail::LookupHandleAs<ProcessHandleObject>(h);
}

class SnapshotObject : public KernelObject {
 public:
  std::vector<win::ProcessFacts> processes;
  size_t next = 0;
};

bool FillEntry(SnapshotObject& snap, PROCESSENTRY32W* entry) {
  if (!entry || entry->dwSize < sizeof(PROCESSENTRY32W)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (snap.next >= snap.processes.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return false;
  }
  const win::ProcessFacts& p = snap.processes[snap.next++];
  const DWORD size = entry->dwSize;
  std::memset(entry, 0, sizeof *entry);
  entry->dwSize = size;
  entry->th32ProcessID = p.pid;
  entry->th32ParentProcessID = p.parentPid;
  entry->cntThreads = 1;
  std::wstring name = p.name.substr(0, MAX_PATH - 1);
  std::wmemcpy(entry->szExeFile, name.c_str(), name.size() + 1);
  return true;
}

std::vector<std::string> EnvironmentBlock(LPVOID block, bool wide) {
  std::vector<std::string> out;
  if (wide) {
    for (auto* p = static_cast<const wchar_t*>(block); *p; p += std::wcslen(p) + 1) out.push_back(win::WideToUtf8(p));
  } else {
    for (auto* p = static_cast<const char*>(block); *p; p += std::strlen(p) + 1) out.emplace_back(p);
  }
  return out;
}

DWORD CopyOut(const std::wstring& text, LPWSTR buffer, DWORD size) {
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  DWORD n = static_cast<DWORD>(std::min<size_t>(text.size(), size - 1));
  std::wmemcpy(buffer, text.c_str(), n);
  buffer[n] = L'\0';
  if (n < text.size()) SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return n;
}

}  // namespace

namespace win {

std::vector<std::wstring> SplitCommandLine(const std::wstring& line) {
  std::vector<std::wstring> args;
  size_t i = 0;
  const size_t n = line.size();
  auto space = [](wchar_t c) { return c == L' ' || c == L'\t'; };
  while (i < n && space(line[i])) ++i;
  if (i >= n) return args;
  // The program name: quotes group, backslashes are literal.
  std::wstring first;
  if (line[i] == L'"') {
    ++i;
    while (i < n && line[i] != L'"') first += line[i++];
    if (i < n) ++i;
  } else {
    while (i < n && !space(line[i])) first += line[i++];
  }
  args.push_back(first);
  for (;;) {
    while (i < n && space(line[i])) ++i;
    if (i >= n) break;
    std::wstring arg;
    bool quoted = false;
    while (i < n && (quoted || !space(line[i]))) {
      size_t slashes = 0;
      while (i < n && line[i] == L'\\') {
        ++slashes;
        ++i;
      }
      if (i < n && line[i] == L'"') {
        arg.append(slashes / 2, L'\\');
        if (slashes % 2) {
          arg += L'"';
          ++i;
        } else if (quoted && i + 1 < n && line[i + 1] == L'"') {
          arg += L'"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        arg.append(slashes, L'\\');
        if (i < n && (quoted || !space(line[i]))) arg += line[i++];
      }
    }
    args.push_back(arg);
  }
  return args;
}

std::wstring JoinCommandLine(const std::vector<std::wstring>& arguments) {
  std::wstring line;
  for (size_t k = 0; k < arguments.size(); ++k) {
    const std::wstring& a = arguments[k];
    if (k) line += L' ';
    if (k == 0) {
      line += L'"' + a + L'"';
      continue;
    }
    if (!a.empty() && a.find_first_of(L" \t\"") == std::wstring::npos) {
      line += a;
      continue;
    }
    line += L'"';
    size_t slashes = 0;
    for (wchar_t c : a) {
      if (c == L'\\') {
        ++slashes;
        continue;
      }
      line.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
      slashes = 0;
      line += c;
    }
    line.append(slashes * 2, L'\\');
    line += L'"';
  }
  return line;
}

DWORD CurrentUserId() { return static_cast<DWORD>(getuid()); }

bool ReadProcessFacts(DWORD pid, ProcessFacts& facts) {
  std::string comm;
  DWORD parent = 0;
  if (!ReadStat(static_cast<pid_t>(pid), nullptr, &parent, nullptr, &comm)) return false;
  struct stat st;
  if (stat(("/proc/" + std::to_string(pid)).c_str(), &st) != 0) return false;
  facts.pid = pid;
  facts.parentPid = parent;
  facts.uid = st.st_uid;
  facts.exePath = ExePath(static_cast<pid_t>(pid));
  if (!facts.exePath.empty()) {
    size_t slash = facts.exePath.rfind(L'/');
    facts.name = slash == std::wstring::npos ? facts.exePath : facts.exePath.substr(slash + 1);
  } else {
    facts.name = Utf8ToWide(comm);
  }
  return true;
}

std::vector<ProcessFacts> ListProcesses() {
  std::vector<ProcessFacts> out;
  DIR* dir = opendir("/proc");
  if (!dir) return out;
  while (dirent* e = readdir(dir)) {
    char* end = nullptr;
    unsigned long pid = std::strtoul(e->d_name, &end, 10);
    if (*end || pid == 0) continue;
    ProcessFacts facts;
    if (ReadProcessFacts(static_cast<DWORD>(pid), facts)) out.push_back(std::move(facts));
  }
  closedir(dir);
  return out;
}

}  // namespace win

BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, void*, void*, BOOL, DWORD creationFlags,
                    LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFOW, LPPROCESS_INFORMATION info) {
  if (creationFlags & CREATE_SUSPENDED) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  std::vector<std::wstring> args = win::SplitCommandLine(commandLine ? commandLine : L"");
  std::wstring program = applicationName && *applicationName ? applicationName : (args.empty() ? L"" : args[0]);
  if (program.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (args.empty()) args.push_back(program);
  std::vector<std::string> argStrings, envStrings;
  for (const std::wstring& a : args) argStrings.push_back(win::WideToUtf8(a));
  std::vector<char*> argv;
  for (std::string& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  if (environment) {
    envStrings = EnvironmentBlock(environment, creationFlags & CREATE_UNICODE_ENVIRONMENT);
    for (std::string& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string cwd = currentDirectory && *currentDirectory ? win::WideToUtf8(currentDirectory) : "";
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  const std::string path = win::WideToUtf8(program);
  pid_t pid = 0;
  int rc;
  {
    // The child must not be reaped before its object exists.
    std::lock_guard<std::mutex> lock(g_childrenLock);
    char** env = environment ? envp.data() : environ;
    rc = path.find('/') == std::string::npos ? posix_spawnp(&pid, path.c_str(), &actions, &attr, argv.data(), env)
                                             : posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), env);
    if (rc == 0) {
      auto process = std::make_shared<ProcessObject>(pid, true, PidfdOpen(pid), 0);
      Children()[pid] = process;
      if (info) {
        info->hProcess = win::detail::AddHandle(std::make_shared<ProcessHandleObject>(process, PROCESS_ALL_ACCESS));
        info->hThread = win::detail::AddHandle(std::make_shared<ProcessHandleObject>(process, PROCESS_ALL_ACCESS));
        info->dwProcessId = static_cast<DWORD>(pid);
        info->dwThreadId = static_cast<DWORD>(pid);
      }
    }
  }
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    SetLastError(rc == ENOEXEC ? ERROR_BAD_EXE_FORMAT : ErrnoToWin32(rc));
    return FALSE;
  }
  return TRUE;
}

HANDLE OpenProcess(DWORD access, BOOL, DWORD processId) {
  const pid_t pid = static_cast<pid_t>(processId);
  std::shared_ptr<ProcessObject> process;
  {
    std::lock_guard<std::mutex> lock(g_childrenLock);
    auto it = Children().find(pid);
    if (it != Children().end()) process = it->second.lock();
  }
  if (!process) {
    char state = 0;
    unsigned long long start = 0;
    if (processId == 0 || !ReadStat(pid, &state, nullptr, &start, nullptr) || state == 'Z') {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    if (access & PROCESS_TERMINATE) {
      if (kill(pid, 0) != 0 && errno == EPERM) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
      }
    }
    int pidfd = PidfdOpen(pid);
    unsigned long long check = 0;
    if (!ReadStat(pid, nullptr, nullptr, &check, nullptr) || check != start) {  // the id was reused meanwhile
      if (pidfd >= 0) close(pidfd);
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    process = std::make_shared<ProcessObject>(pid, false, pidfd, start);
  }
  return win::detail::AddHandle(std::make_shared<ProcessHandleObject>(process, access));
}

DWORD GetProcessId(HANDLE h) {
  if (h == GetCurrentProcess()) return GetCurrentProcessId();
  auto p = LookupProcess(h);
  return p ? static_cast<DWORD>(p->process().pid()) : 0;
}

BOOL GetExitCodeProcess(HANDLE h, LPDWORD exitCode) {
  auto p = LookupProcess(h);
  if (!p || !exitCode) return FALSE;
  *exitCode = p->process().ExitCode();
  return TRUE;
}

BOOL TerminateProcess(HANDLE h, UINT exitCode) {
  auto p = LookupProcess(h);
  if (!p) return FALSE;
  if (!(p->access() & PROCESS_TERMINATE)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return p->process().Terminate(exitCode) ? TRUE : FALSE;
}

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD) {
  if (!(flags & TH32CS_SNAPPROCESS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  auto snap = std::make_shared<SnapshotObject>();
  snap->processes = win::ListProcesses();
  return win::detail::AddHandle(snap);
}

BOOL Process32FirstW(HANDLE h, PROCESSENTRY32W* entry) {
  auto snap = win::detail::LookupHandleAs<SnapshotObject>(h);
  if (!snap) return FALSE;
  snap->next = 0;
  return FillEntry(*snap, entry) ? TRUE : FALSE;
}

BOOL Process32NextW(HANDLE h, PROCESSENTRY32W* entry) {
  auto snap = win::detail::LookupHandleAs<SnapshotObject>(h);
  if (!snap) return FALSE;
  return FillEntry(*snap, entry) ? TRUE : FALSE;
}

BOOL EnumProcesses(DWORD* ids, DWORD bytes, DWORD* bytesReturned) {
  if (!ids || !bytesReturned) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<win::ProcessFacts> list = win::ListProcesses();
  const size_t room = bytes / sizeof(DWORD);
  size_t n = std::min(room, list.size());
  for (size_t i = 0; i < n; ++i) ids[i] = list[i].pid;
  *bytesReturned = static_cast<DWORD>(n * sizeof(DWORD));
  return TRUE;
}

namespace {
bool ProcessOfHandle(HANDLE h, HMODULE module, pid_t* pid) {
  if (module) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (h == GetCurrentProcess()) {
    *pid = getpid();
    return true;
  }
  auto p = LookupProcess(h);
  if (!p) return false;
  *pid = p->process().pid();
  return true;
}
}  // namespace

DWORD GetModuleFileNameExW(HANDLE h, HMODULE module, LPWSTR buffer, DWORD size) {
  pid_t pid = 0;
  if (!ProcessOfHandle(h, module, &pid)) return 0;
  std::wstring path = ExePath(pid);
  if (path.empty()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  return CopyOut(path, buffer, size);
}

DWORD GetModuleBaseNameW(HANDLE h, HMODULE module, LPWSTR buffer, DWORD size) {
  pid_t pid = 0;
  if (!ProcessOfHandle(h, module, &pid)) return 0;
  win::ProcessFacts facts;
  if (!win::ReadProcessFacts(static_cast<DWORD>(pid), facts) || facts.exePath.empty()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  return CopyOut(facts.name, buffer, size);
}

BOOL QueryFullProcessImageNameW(HANDLE h, DWORD, LPWSTR buffer, LPDWORD size) {
  pid_t pid = 0;
  if (!size || !ProcessOfHandle(h, nullptr, &pid)) return FALSE;
  std::wstring path = ExePath(pid);
  if (path.empty()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!buffer || *size <= path.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::wmemcpy(buffer, path.c_str(), path.size() + 1);
  *size = static_cast<DWORD>(path.size());
  return TRUE;
}
