// Processes with Win32 names: starting them (posix_spawn with a command line split the
// Windows way), waitable process handles, exit codes, ending them, and the process list
// from /proc. Process ids are the system's pids.
#pragma once
#include <string>
#include <vector>

#include "win/types.h"

constexpr DWORD CREATE_NEW_CONSOLE = 0x00000010;
constexpr DWORD CREATE_NO_WINDOW = 0x08000000;
constexpr DWORD DETACHED_PROCESS = 0x00000008;
constexpr DWORD CREATE_UNICODE_ENVIRONMENT = 0x00000400;
constexpr DWORD NORMAL_PRIORITY_CLASS = 0x00000020;
constexpr DWORD STARTF_USESHOWWINDOW = 0x00000001;

struct STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  BYTE* lpReserved2;
  HANDLE hStdInput, hStdOutput, hStdError;
};
using LPSTARTUPINFOW = STARTUPINFOW*;

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// Starts a program. With applicationName null the first token of commandLine names it
// (searched on PATH when it holds no '/'); the other tokens become its arguments, split
// as Windows programs split their command line. environment (with
// CREATE_UNICODE_ENVIRONMENT a wide block, else UTF-8) and currentDirectory are honoured;
// handle inheritance and window flags have no meaning here. CREATE_SUSPENDED is refused
// (ERROR_NOT_SUPPORTED). hThread is a second handle to the process.
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, void* processAttributes, void* threadAttributes,
                    BOOL inheritHandles, DWORD creationFlags, LPVOID environment, LPCWSTR currentDirectory,
                    LPSTARTUPINFOW startupInfo, LPPROCESS_INFORMATION processInformation);

constexpr DWORD PROCESS_TERMINATE = 0x0001;
constexpr DWORD PROCESS_VM_READ = 0x0010;
constexpr DWORD PROCESS_QUERY_INFORMATION = 0x0400;
constexpr DWORD PROCESS_QUERY_LIMITED_INFORMATION = 0x1000;
constexpr DWORD PROCESS_ALL_ACCESS = 0x001FFFFF;

// A handle to a running process: ERROR_INVALID_PARAMETER when there is none, and
// ERROR_ACCESS_DENIED when PROCESS_TERMINATE is asked for a process of another user.
HANDLE OpenProcess(DWORD access, BOOL inherit, DWORD processId);
DWORD GetProcessId(HANDLE process);
// STILL_ACTIVE while it runs; then its exit status, the code given to TerminateProcess
// when this process ended it, or 128 + the signal that ended it.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
// Ends the process at once (SIGKILL). Needs a handle opened with PROCESS_TERMINATE (or
// one from CreateProcessW).
BOOL TerminateProcess(HANDLE process, UINT exitCode);

// Process list.
constexpr DWORD TH32CS_SNAPPROCESS = 0x00000002;
struct PROCESSENTRY32W {
  DWORD dwSize;
  DWORD cntUsage;
  DWORD th32ProcessID;
  ULONG_PTR th32DefaultHeapID;
  DWORD th32ModuleID;
  DWORD cntThreads;
  DWORD th32ParentProcessID;
  LONG pcPriClassBase;
  DWORD dwFlags;
  WCHAR szExeFile[MAX_PATH];  // the executable's file name
};
HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId);
BOOL Process32FirstW(HANDLE snapshot, PROCESSENTRY32W* entry);
BOOL Process32NextW(HANDLE snapshot, PROCESSENTRY32W* entry);
BOOL EnumProcesses(DWORD* ids, DWORD bytes, DWORD* bytesReturned);
// Main executable of a process (module must be null): full path, or file name.
DWORD GetModuleFileNameExW(HANDLE process, HMODULE module, LPWSTR buffer, DWORD size);
DWORD GetModuleBaseNameW(HANDLE process, HMODULE module, LPWSTR buffer, DWORD size);
BOOL QueryFullProcessImageNameW(HANDLE process, DWORD flags, LPWSTR buffer, LPDWORD size);

namespace win {
// Splits a command line as Windows programs do: white space separates arguments, double
// quotes group, 2n backslashes before a quote give n backslashes and a quote mark, 2n+1
// give n backslashes and a literal quote, "" inside quotes gives a quote. The first
// token (the program) ends at the next space or closing quote, backslashes literal.
std::vector<std::wstring> SplitCommandLine(const std::wstring& commandLine);
// Joins arguments into a command line that SplitCommandLine splits back into them.
std::wstring JoinCommandLine(const std::vector<std::wstring>& arguments);

struct ProcessFacts {
  DWORD pid = 0;
  DWORD parentPid = 0;
  DWORD uid = 0;
  std::wstring exePath;  // empty when it cannot be read (another user's process)
  std::wstring name;     // file name of the executable (or the kernel's short name)
};
std::vector<ProcessFacts> ListProcesses();
bool ReadProcessFacts(DWORD pid, ProcessFacts& facts);
DWORD CurrentUserId();
}  // namespace win
