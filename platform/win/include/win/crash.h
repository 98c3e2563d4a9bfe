// Unhandled exceptions on POSIX signals, and dump files of our own format.
//
// SetUnhandledExceptionFilter installs handlers for SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT and SIGTRAP (on an alternate stack of the installing thread, so a stack overflow
// there still reaches the filter). The filter gets an EXCEPTION_POINTERS whose record has
// the Windows exception code of the signal, the instruction address and, for access
// faults, the faulting data address in ExceptionInformation[1]; ContextRecord is the
// signal's ucontext_t. The filter's answer decides: EXCEPTION_EXECUTE_HANDLER ends the
// process at once with exit status 128 + signal and no core file; EXCEPTION_CONTINUE_SEARCH
// restores the default action and raises the signal again; EXCEPTION_CONTINUE_EXECUTION
// returns to the interrupted code.
//
// win::LockUnhandledExceptionFilter makes every later SetUnhandledExceptionFilter answer
// null and change nothing, so no library can take the process's crashes away.
//
// A filter runs when the program is already broken: it may only call what is
// async-signal-safe. The functions of win::crash are: no allocation, no locks, paths
// prepared before the crash.
#pragma once
#include <cstddef>
#include <string_view>

#include "win/types.h"

constexpr DWORD EXCEPTION_ACCESS_VIOLATION = 0xC0000005u;
constexpr DWORD EXCEPTION_IN_PAGE_ERROR = 0xC0000006u;
constexpr DWORD EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001Du;
constexpr DWORD EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094u;
constexpr DWORD EXCEPTION_FLT_INVALID_OPERATION = 0xC0000090u;
constexpr DWORD EXCEPTION_BREAKPOINT = 0x80000003u;
constexpr DWORD STATUS_FATAL_APP_EXIT = 0x40000015u;  // abort()

constexpr LONG EXCEPTION_EXECUTE_HANDLER = 1;
constexpr LONG EXCEPTION_CONTINUE_SEARCH = 0;
constexpr LONG EXCEPTION_CONTINUE_EXECUTION = -1;

constexpr DWORD EXCEPTION_MAXIMUM_PARAMETERS = 15;
struct EXCEPTION_RECORD {
  DWORD ExceptionCode;
  DWORD ExceptionFlags;
  EXCEPTION_RECORD* ExceptionRecord;
  PVOID ExceptionAddress;
  DWORD NumberParameters;
  ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
};
struct CONTEXT;  // the signal's ucontext_t
struct EXCEPTION_POINTERS {
  EXCEPTION_RECORD* ExceptionRecord;
  CONTEXT* ContextRecord;
};
using PEXCEPTION_POINTERS = EXCEPTION_POINTERS*;
using LPTOP_LEVEL_EXCEPTION_FILTER = LONG (*)(EXCEPTION_POINTERS*);

// Answers the previous filter (null the first time, and always null once locked).
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);

// Raises a breakpoint exception (SIGTRAP).
void DebugBreak();

// The run-time library's handler for invalid arguments. _invalid_parameter is what a
// run-time function of this layer calls on one: the installed handler, else abort().
using _invalid_parameter_handler = void (*)(const wchar_t* expression, const wchar_t* function, const wchar_t* file,
                                            unsigned line, UINT_PTR reserved);
_invalid_parameter_handler _set_invalid_parameter_handler(_invalid_parameter_handler handler);
void _invalid_parameter(const wchar_t* expression, const wchar_t* function, const wchar_t* file, unsigned line,
                        UINT_PTR reserved);

// Dump contents (the MINIDUMP_TYPE bits that choose what a dump holds).
constexpr DWORD MiniDumpNormal = 0x0;
constexpr DWORD MiniDumpWithHandleData = 0x4;
constexpr DWORD MiniDumpWithUnloadedModules = 0x20;
constexpr DWORD MiniDumpWithIndirectlyReferencedMemory = 0x40;

namespace win {

void LockUnhandledExceptionFilter();
bool IsUnhandledExceptionFilterLocked();

namespace crash {

// A file path in the narrow form the system calls take, made before any crash.
struct Path {
  char text[4096] = {};
  // False (and empty) when the text is empty or too long.
  bool Set(std::wstring_view path);
  bool Empty() const { return text[0] == 0; }
};

// The dump file format (all numbers little-endian):
//   header, 64 bytes: "LXDUMP01", type, process id, thread id, exception code, signal,
//   flags (1: exception information present) as 32-bit values; fault address,
//   instruction address, stack address, time (Unix seconds) as 64-bit values;
//   then streams, each a 16-byte head (kind, 0, 64-bit size) and its bytes:
//   1 registers (the raw machine context), 2 modules (the process's memory map, always),
//   3 stack memory from the stack address, up to 64 KiB (MiniDumpWithIndirectlyReferencedMemory),
//   4 open descriptors, "fd -> target" lines (MiniDumpWithHandleData).
constexpr char kDumpMagic[8] = {'L', 'X', 'D', 'U', 'M', 'P', '0', '1'};
constexpr size_t kDumpHeaderSize = 64;
enum DumpStream : DWORD { kStreamRegisters = 1, kStreamModules = 2, kStreamStack = 3, kStreamHandles = 4 };

// Creates the file anew (0644, truncating an old one); the descriptor, or -1 with the
// Windows error code in *error.
int CreateAlways(const Path& path, DWORD* error);
void Close(int fd);
// Writes a dump of the calling process into fd; false with the Windows error code in
// *error when a write failed.
bool WriteDump(int fd, DWORD type, DWORD threadId, const EXCEPTION_POINTERS* exception, DWORD* error);
// Empties the file and writes these bytes instead.
bool ReplaceContents(int fd, const void* bytes, size_t count);
bool Exists(const Path& path);
// Copies a file, replacing the target.
bool Copy(const Path& from, const Path& to);
// Starts a program with these arguments (argv[0] is its path) and the process's own
// environment and folder, without waiting; false when it could not be started.
bool Spawn(const char* const argv[]);
// The running program's full path, cut to capacity - 1 bytes; its length.
size_t ProgramPath(char* buffer, size_t capacity);
DWORD CurrentThreadId();
void Sleep(DWORD milliseconds);

}  // namespace crash
}  // namespace win
