// Unhandled exceptions on signals, and the async-signal-safe helpers a crash filter uses.
#include "win/crash.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "win/error.h"
#include "win/text.h"

// Turns fatal signals into exception records, hands them to one process-wide filter, and gives
// that filter helpers that write dumps, copy files and start programs through system calls and
// stack buffers. Setting a filter installs the signal handlers once; on a signal the handler
// builds the record, calls the filter and acts on its answer. The filter pointer is atomic because
// the handler reads it without a lock. Path::Set allocates, so paths are to be prepared before a
// crash, and the later calls then use the ready bytes. A dump is a fixed header followed by
// streams, each with its own head.
extern char** environ;

namespace {

// ---- the filter ----

constexpr DWORD kWriteFault = 29;     // ERROR_WRITE_FAULT
constexpr DWORD kFileTooLarge = 223;  // ERROR_FILE_TOO_LARGE

std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> g_filter{nullptr};
// One-way: nothing here sets it back to false.
std::atomic<bool> g_locked{false};
std::atomic<bool> g_handlersInstalled{false};
std::atomic<_invalid_parameter_handler> g_invalidParameter{nullptr};

// Spawn walks this list too, so a signal added here is also reset in the child. Keep CodeOf and
// the switch in WriteDump in step with it.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
// On the installing thread the filter runs within this space as well: Copy alone takes 8 KiB of it
// for its buffer.
constexpr size_t kAltStackSize = 64 * 1024;

DWORD CodeOf(int sig, const siginfo_t* info) {
  switch (sig) {
    case SIGSEGV: return EXCEPTION_ACCESS_VIOLATION;
    case SIGBUS: return EXCEPTION_IN_PAGE_ERROR;
    case SIGILL: return EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGFPE:
      return info && (info->si_code == FPE_INTDIV) ? EXCEPTION_INT_DIVIDE_BY_ZERO : EXCEPTION_FLT_INVALID_OPERATION;
    case SIGTRAP: return EXCEPTION_BREAKPOINT;
    // SIGABRT lands here; WriteDump maps this code back to SIGABRT.
    default: return STATUS_FATAL_APP_EXIT;
  }
}

// The instruction or stack address of an interrupted thread's machine context.
enum class Register { Instruction, Stack };
// Gives 0 for a null context or another processor; WriteDump takes a zero stack address as the
// sign to leave the stack stream out.
ULONG_PTR RegisterOf(const void* context, Register which) {
  if (!context) return 0;
  const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return static_cast<ULONG_PTR>(uc->uc_mcontext.gregs[which == Register::Instruction ? REG_RIP : REG_RSP]);
#elif defined(__aarch64__)
  return static_cast<ULONG_PTR>(which == Register::Instruction ? uc->uc_mcontext.pc : uc->uc_mcontext.sp);
#else
  (void)uc;
  (void)which;
  return 0;
#endif
}

void OnSignal(int sig, siginfo_t* info, void* context) {
  // The interrupted code may be about to look at errno, so it is put back if execution continues.
  int saved = errno;
  EXCEPTION_RECORD record{};
  record.ExceptionCode = CodeOf(sig, info);
  record.ExceptionAddress = reinterpret_cast<PVOID>(RegisterOf(context, Register::Instruction));
  if (sig == SIGSEGV || sig == SIGBUS) {
    record.NumberParameters = 2;
    record.ExceptionInformation[0] = 0;  // read or write is not known here
    record.ExceptionInformation[1] = reinterpret_cast<ULONG_PTR>(info ? info->si_addr : nullptr);
  }
  // ContextRecord carries the ucontext_t pointer the kernel passed; RegisterOf and WriteDump read
  // it back as that type.
  EXCEPTION_POINTERS pointers{&record, static_cast<CONTEXT*>(context)};
  LPTOP_LEVEL_EXCEPTION_FILTER filter = g_filter.load();
  LONG answer = filter ? filter(&pointers) : EXCEPTION_CONTINUE_SEARCH;
  // Returning resumes the interrupted code. After a fault the same instruction runs again, so a
  // filter should answer this only if it has removed the cause.
  if (answer == EXCEPTION_CONTINUE_EXECUTION) {
    errno = saved;
    return;
  }
  // SIGSEGV is 11 on Linux, so the exit status is then 139. _exit runs no exit handlers, which
  // could touch broken state.
  if (answer == EXCEPTION_EXECUTE_HANDLER) _exit(128 + sig);
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(sig, &plain, nullptr);
  // The signal is blocked while its own handler runs, so this one stays pending until the return
  // and then meets SIG_DFL. The process thus ends with the signal's true status.
  raise(sig);
}

void InstallHandlers() {
  // The exchange lets just one caller through, even when two threads set their first filter
  // together.
  if (g_handlersInstalled.exchange(true)) return;
  // The alternate stack belongs to the installing thread and lives as long as the process, so it
  // is a static block rather than memory a leak checker would count as lost at exit.
  alignas(16) static char altStack[kAltStackSize];
  stack_t ss{};
  ss.ss_sp = altStack;
  ss.ss_size = kAltStackSize;
  // Together with SA_ONSTACK this lets a stack overflow be handled, since the overflowed stack has
  // no room left for the handler's frame.
  sigaltstack(&ss, nullptr);
  struct sigaction action {};
  action.sa_sigaction = &OnSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int sig : kSignals) sigaction(sig, &action, nullptr);
}

// ---- signal-safe output ----

DWORD WindowsError(int err) {
  switch (err) {
    // When creating a file, ENOENT points to a missing folder on the way, hence the path code.
    case ENOENT: return ERROR_PATH_NOT_FOUND;
    case EACCES: case EPERM: case EROFS: return ERROR_ACCESS_DENIED;
    case ENOSPC: return ERROR_DISK_FULL;
    case EFBIG: return kFileTooLarge;
    case EISDIR: return ERROR_ACCESS_DENIED;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE: case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EFAULT: return ERROR_NOACCESS;
    // An errno without an entry, 0 included, still gives a nonzero code.
    default: return kWriteFault;
  }
}

// write() may take fewer bytes than asked, hence the loop. A result of 0 counts as failure, or the
// loop could spin forever; a count of 0 succeeds without a call.
bool WriteAll(int fd, const void* bytes, size_t count) {
  const char* p = static_cast<const char*>(bytes);
  while (count) {
    ssize_t n = write(fd, p, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

// Lowest byte first whatever the machine's byte order, and with no alignment needed: 0x01020304 is
// stored as 04 03 02 01.
void Put32(unsigned char* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}
void Put64(unsigned char* at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}

// A stream whose size is known only at its end: the head is written first and patched.
struct Stream {
  int fd;
  off_t head = -1;
  std::uint64_t size = 0;
  bool ok = true;

  // The 16-byte head holds the kind in bytes 0 to 3 and the size in bytes 8 to 15, which stay zero
  // until End. A descriptor that cannot seek clears ok at once.
  Stream(int fd, DWORD kind) : fd(fd) {
    head = lseek(fd, 0, SEEK_CUR);
    unsigned char h[16] = {};
    Put32(h, kind);
    ok = head >= 0 && WriteAll(fd, h, sizeof(h));
  }
  // The first failure clears ok for good: later calls write nothing and End reports it, so callers
  // need to check only there.
  void Add(const void* bytes, size_t count) {
    if (ok && WriteAll(fd, bytes, count)) size += count;
    else ok = false;
  }
  bool End() {
    if (!ok) return false;
    unsigned char s[8];
    Put64(s, size);
    off_t end = lseek(fd, 0, SEEK_CUR);
    // pwrite leaves the file offset at the end, where the next stream begins. With a head at 64
    // and 100 bytes added, the size goes to offset 72 and the next head to 180.
    return end >= 0 && pwrite(fd, s, 8, head + 8) == 8;
  }
};

// Copies a file of the system (such as /proc/self/maps) into the stream.
void AddFile(Stream& s, const char* path) {
  int in = open(path, O_RDONLY | O_CLOEXEC);
  // A file that cannot be opened leaves an empty stream and does not fail the dump.
  if (in < 0) return;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(in, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    s.Add(buffer, static_cast<size_t>(n));
  }
  close(in);
}

// Digits are produced last first and then reversed: 407 is collected as 7, 0, 4. The do loop gives
// 0 its one digit, and 24 places hold the 20 digits of the largest 64-bit value. No terminator is
// written.
size_t FormatNumber(char* out, unsigned long long v) {
  char digits[24];
  size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  for (size_t i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  return n;
}

void AddDescriptors(Stream& s) {
  struct rlimit limit {};
  // An unlimited or unreadable limit falls back to 4096, which bounds the scan; a limit of 1024
  // tries 0 to 1023.
  int highest = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 4096 ? static_cast<int>(limit.rlim_cur) : 4096;
  for (int fd = 0; fd < highest; ++fd) {
    char link[64] = "/proc/self/fd/";
    size_t at = std::strlen(link);
    at += FormatNumber(link + at, static_cast<unsigned>(fd));
    link[at] = 0;
    char target[1024];
    ssize_t n = readlink(link, target, sizeof(target));
    // Numbers that are not open fail here and are skipped. readlink adds no terminator, so the
    // length n is what counts from here on.
    if (n <= 0) continue;
    // The longest line is 4 digits, 4 for the arrow, 1024 of target and a newline, 1033 in all.
    char line[1100];
    size_t len = FormatNumber(line, static_cast<unsigned>(fd));
    std::memcpy(line + len, " -> ", 4);
    len += 4;
    std::memcpy(line + len, target, static_cast<size_t>(n));
    len += static_cast<size_t>(n);
    line[len++] = '\n';
    s.Add(line, len);
  }
}

}  // namespace

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
  // This null looks the same as having had no previous filter; IsUnhandledExceptionFilterLocked
  // tells the two apart.
  if (g_locked.load()) return nullptr;
  InstallHandlers();
  return g_filter.exchange(filter);
}

void DebugBreak() { raise(SIGTRAP); }

_invalid_parameter_handler _set_invalid_parameter_handler(_invalid_parameter_handler handler) {
  return g_invalidParameter.exchange(handler);
}

void _invalid_parameter(const wchar_t* expression, const wchar_t* function, const wchar_t* file, unsigned line,
                        UINT_PTR reserved) {
  // A handler may return, and control then goes back to the caller. Without one, abort raises
  // SIGABRT, which reaches OnSignal if the handlers are in.
  if (_invalid_parameter_handler h = g_invalidParameter.load()) {
    h(expression, function, file, line, reserved);
    return;
  }
  std::abort();
}

namespace win {

void LockUnhandledExceptionFilter() { g_locked.store(true); }
bool IsUnhandledExceptionFilterLocked() { return g_locked.load(); }

namespace crash {

// On failure the text stays empty. An embedded null is refused because open() would stop at it and
// use a shorter path.
bool Path::Set(std::wstring_view path) {
  text[0] = 0;
  std::string narrow = WideToUtf8(path);
  if (narrow.empty() || narrow.size() >= sizeof(text) || narrow.find('\0') != std::string::npos) return false;
  std::memcpy(text, narrow.c_str(), narrow.size() + 1);
  return true;
}

int CreateAlways(const Path& path, DWORD* error) {
  int fd = open(path.text, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 && error) *error = WindowsError(errno);
  return fd;
}

void Close(int fd) {
  if (fd >= 0) close(fd);
}

// The descriptor must be able to seek, as each stream patches its head. Optional streams are left
// out entirely, so a reader has to go by the kind in each head. A null exception gives zero fields
// and a 0 at offset 28.
bool WriteDump(int fd, DWORD type, DWORD threadId, const EXCEPTION_POINTERS* exception, DWORD* error) {
  const EXCEPTION_RECORD* record = exception ? exception->ExceptionRecord : nullptr;
  const void* context = exception ? exception->ContextRecord : nullptr;
  unsigned char header[kDumpHeaderSize] = {};
  std::memcpy(header, kDumpMagic, 8);
  Put32(header + 8, type);
  Put32(header + 12, static_cast<std::uint32_t>(getpid()));
  Put32(header + 16, threadId);
  Put32(header + 20, record ? record->ExceptionCode : 0);
  // The record holds no signal number, so it is worked back from the code; an unknown code gives
  // 0.
  int sig = 0;
  if (record) {
    switch (record->ExceptionCode) {
      case EXCEPTION_ACCESS_VIOLATION: sig = SIGSEGV; break;
      case EXCEPTION_IN_PAGE_ERROR: sig = SIGBUS; break;
      case EXCEPTION_ILLEGAL_INSTRUCTION: sig = SIGILL; break;
      case EXCEPTION_INT_DIVIDE_BY_ZERO: case EXCEPTION_FLT_INVALID_OPERATION: sig = SIGFPE; break;
      case EXCEPTION_BREAKPOINT: sig = SIGTRAP; break;
      case STATUS_FATAL_APP_EXIT: sig = SIGABRT; break;
      default: break;
    }
  }
  Put32(header + 24, static_cast<std::uint32_t>(sig));
  Put32(header + 28, record ? 1 : 0);
  Put64(header + 32, record && record->NumberParameters >= 2 ? record->ExceptionInformation[1] : 0);
  Put64(header + 40, record ? reinterpret_cast<ULONG_PTR>(record->ExceptionAddress) : 0);
  ULONG_PTR sp = RegisterOf(context, Register::Stack);
  Put64(header + 48, sp);
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  Put64(header + 56, static_cast<std::uint64_t>(now.tv_sec));
  auto fail = [&] {
    if (error) *error = WindowsError(errno);
    return false;
  };
  if (!WriteAll(fd, header, sizeof(header))) return fail();

  if (context) {
    Stream regs(fd, kStreamRegisters);
    regs.Add(&static_cast<const ucontext_t*>(context)->uc_mcontext, sizeof(mcontext_t));
    if (!regs.End()) return fail();
  }
  Stream modules(fd, kStreamModules);
  AddFile(modules, "/proc/self/maps");
  if (!modules.End()) return fail();
  if ((type & MiniDumpWithIndirectlyReferencedMemory) && sp) {
    // Page by page from the stack address: write() refuses unmapped memory with EFAULT
    // instead of faulting, so the copy stops at the end of the stack.
    Stream stack(fd, kStreamStack);
    ULONG_PTR at = sp;
    ULONG_PTR end = sp + 64 * 1024;
    while (at < end && stack.ok) {
      // The first piece ends at a page boundary: from 0x7ffc1234 it runs to 0x7ffc2000, 3532
      // bytes. Later pieces are whole pages until end cuts the last.
      ULONG_PTR pageEnd = (at | 4095) + 1;
      size_t count = static_cast<size_t>((pageEnd < end ? pageEnd : end) - at);
      ssize_t n = write(fd, reinterpret_cast<const void*>(at), count);
      // Written past Stream::Add on purpose of the size count: reaching unmapped memory must end
      // the copy without clearing ok, so size is kept by hand.
      if (n <= 0) break;
      stack.size += static_cast<std::uint64_t>(n);
      at += static_cast<ULONG_PTR>(n);
    }
    if (!stack.End()) return fail();
  }
  if (type & MiniDumpWithHandleData) {
    Stream handles(fd, kStreamHandles);
    AddDescriptors(handles);
    if (!handles.End()) return fail();
  }
  return true;
}

bool ReplaceContents(int fd, const void* bytes, size_t count) {
  // Truncating does not move the file offset; without the seek the new bytes would follow a gap of
  // zeros.
  if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) return false;
  return WriteAll(fd, bytes, count);
}

bool Exists(const Path& path) {
  struct stat st {};
  return stat(path.text, &st) == 0 && S_ISREG(st.st_mode);
}

bool Copy(const Path& from, const Path& to) {
  int in = open(from.text, O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  // The old contents go at this point, so after a false result the target may hold only part of
  // the data.
  int out = open(to.text, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    close(in);
    return false;
  }
  bool ok = true;
  char buffer[8192];
  for (;;) {
    ssize_t n = read(in, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (!WriteAll(out, buffer, static_cast<size_t>(n))) {
      ok = false;
      break;
    }
  }
  close(in);
  close(out);
  return ok;
}

bool Spawn(const char* const argv[]) {
  // execve does not search PATH, so argv[0] must be a usable path, and the array must end with a
  // null pointer.
  if (!argv || !argv[0] || !argv[0][0]) return false;
  // The raw system call: the library's fork() runs handlers that are not signal-safe.
#if defined(SYS_fork)
  pid_t pid = static_cast<pid_t>(syscall(SYS_fork));
#else
  pid_t pid = static_cast<pid_t>(syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0));
#endif
  if (pid < 0) return false;
  if (pid == 0) {
    // The child starts with the default signal actions and no inherited mask.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    for (int sig : kSignals) sigaction(sig, &plain, nullptr);
    sigset_t none;
    sigemptyset(&none);
    // A signal mask survives execve, and a filter called from OnSignal runs with the crashing
    // signal blocked.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(argv[0], const_cast<char* const*>(argv), environ);
    // Reached only if execve failed. The parent has already returned true, so a failed start shows
    // only as the child's exit status 127.
    _exit(127);
  }
  return true;
}

size_t ProgramPath(char* buffer, size_t capacity) {
  if (!buffer || capacity == 0) return 0;
  // readlink adds no terminator, so one byte is kept for it. A longer path is cut, and a failure
  // gives an empty text and 0.
  ssize_t n = readlink("/proc/self/exe", buffer, capacity - 1);
  if (n < 0) n = 0;
  buffer[n] = 0;
  return static_cast<size_t>(n);
}

DWORD CurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }

void Sleep(DWORD milliseconds) {
  // nanosleep refuses a billion nanoseconds or more, hence the split: 1500 becomes 1 s and
  // 500000000 ns.
  struct timespec left {static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  // The time still left is written back, so an interrupted sleep goes on instead of starting over.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace crash
}  // namespace win
