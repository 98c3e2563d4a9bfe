// The crash handler: dump, backup copy and the uploader's start, all from signal context.
#include "foundation/crash_handler.h"

#include <atomic>
#include <cwchar>

namespace {

using DumpFunction = bool (*)(int fd, DWORD type, DWORD threadId, const EXCEPTION_POINTERS* exception, DWORD* error);

constexpr DWORD kDumpType = MiniDumpWithHandleData | MiniDumpWithUnloadedModules |
                            MiniDumpWithIndirectlyReferencedMemory;  // 0x64
constexpr size_t kPathChars = 1024;                                 // stored: at most 1023
constexpr DWORD kSecondCrashWaitMs = 2000;

struct HandlerState {
  wchar_t dumpPath[kPathChars] = {};
  wchar_t uploaderPath[kPathChars] = {};
  win::crash::Path dump;      // the same paths, ready for the system calls
  win::crash::Path backup;    // dump path + "_bak.dmp"
  win::crash::Path uploader;  // empty: no upload
  std::atomic<DumpFunction> dumpFunction{nullptr};  // set: installed
  std::atomic<bool> inFilter{false};
  std::atomic<bool> uploadDisabled{false};
};

HandlerState g_state;

void CopyCut(wchar_t (&target)[kPathChars], const wchar_t* source) {
  target[0] = 0;
  if (source) std::wcsncat(target, source, kPathChars - 1);
}

// Steps 1 to 5 of a dump for an already prepared path; used from the filter.
int WriteDumpTo(const win::crash::Path& path, EXCEPTION_POINTERS* exception) {
  DWORD error = 0;
  int fd = win::crash::CreateAlways(path, &error);
  if (fd < 0) return 0;
  bool written = false;
  if (DumpFunction dump = g_state.dumpFunction.load()) {
    written = dump(fd, kDumpType, win::crash::CurrentThreadId(), exception, &error);
    if (!written) {
      unsigned char code[4] = {static_cast<unsigned char>(error), static_cast<unsigned char>(error >> 8),
                               static_cast<unsigned char>(error >> 16), static_cast<unsigned char>(error >> 24)};
      win::crash::ReplaceContents(fd, code, sizeof(code));
    }
  }
  win::crash::Close(fd);
  if (!written) return 0;
  if (!g_state.uploader.Empty() && win::crash::Exists(path) && !g_state.uploadDisabled.load()) {
    win::crash::Copy(path, g_state.backup);
    char program[1023];
    win::crash::ProgramPath(program, sizeof(program));
    const char* argv[] = {g_state.uploader.text, g_state.dump.text, program, "0", nullptr};
    win::crash::Spawn(argv);  // a failed start is ignored
  }
  return 1;
}

}  // namespace

void SetupCrashHandler(const wchar_t* dumpPath, const wchar_t* uploaderPath) {
  if (g_state.dumpFunction.load()) return;
  _set_invalid_parameter_handler(&TrapInvalidParameter);
  CopyCut(g_state.dumpPath, dumpPath);
  CopyCut(g_state.uploaderPath, uploaderPath);
  std::wstring backup = std::wstring(g_state.dumpPath) + L"_bak.dmp";
  if (backup.size() > 1022) backup.resize(1022);
  if (!g_state.dump.Set(g_state.dumpPath) || !g_state.backup.Set(backup)) return;
  if (!g_state.uploader.Set(g_state.uploaderPath)) g_state.uploader.text[0] = 0;
  g_state.dumpFunction.store(&win::crash::WriteDump);
  SetUnhandledExceptionFilter(&CrashExceptionFilter);
  LockExceptionFilter();
}

bool IsCrashHandlerInstalled() { return g_state.dumpFunction.load() != nullptr; }

void DisableDumpUpload() { g_state.uploadDisabled.store(true); }

int WriteCrashDump(const wchar_t* dumpPath, EXCEPTION_POINTERS* exception) {
  win::crash::Path path;
  if (!dumpPath || !path.Set(dumpPath)) return 0;
  return WriteDumpTo(path, exception);
}

LONG CrashExceptionFilter(EXCEPTION_POINTERS* exception) {
  if (g_state.inFilter.exchange(true)) {
    win::crash::Sleep(kSecondCrashWaitMs);
    return EXCEPTION_EXECUTE_HANDLER;
  }
  WriteDumpTo(g_state.dump, exception);
  return EXCEPTION_EXECUTE_HANDLER;
}

void TrapInvalidParameter(const wchar_t*, const wchar_t*, const wchar_t*, unsigned, UINT_PTR) { DebugBreak(); }

void LockExceptionFilter() { win::LockUnhandledExceptionFilter(); }
