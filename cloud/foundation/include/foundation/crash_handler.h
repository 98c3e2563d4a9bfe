// skydesk's crash handler: on a crash it writes a dump of the process to a fixed file,
// keeps a backup copy beside it ("<dump>_bak.dmp") and starts the crash uploader with
//   uploader "<dump path>" "<program path>" "0"
// (each argument as it stands, the program path read at the crash). After
// DisableDumpUpload (log-out, exit) a crash writes the dump only.
//
// Everything the handler does at a crash is async-signal-safe: the paths are converted and
// stored when it is installed, the dump is written by the window layer's signal-safe
// writer, and the uploader is started by fork and exec without waiting. The in-filter flag
// is atomic, so of two threads that crash at once exactly one writes the dump; the other
// waits 2000 ms and then ends the process.
#pragma once
#include "win/crash.h"
#include "win/types.h"

// Installs the handler once per process; later calls do nothing. Paths are cut to 1023
// characters. An empty or unusable dump path installs nothing (a later call may try again).
// Once installed, nobody else in the process can replace the exception filter.
void SetupCrashHandler(const wchar_t* dumpPath, const wchar_t* uploaderPath);
bool IsCrashHandlerInstalled();
// No backup copy and no upload from now on.
void DisableDumpUpload();
// Writes a dump to `dumpPath` (exception pointers may be null); 1 when a dump was written.
// When the dump cannot be made the file holds the 4-byte Windows error code instead and 0
// is answered. Starts the uploader (for the installed dump path) when it should.
int WriteCrashDump(const wchar_t* dumpPath, EXCEPTION_POINTERS* exception);
// The process's exception filter; always EXCEPTION_EXECUTE_HANDLER.
LONG CrashExceptionFilter(EXCEPTION_POINTERS* exception);
// The run-time library's invalid-argument handler: a breakpoint, so the crash reaches the
// filter.
void TrapInvalidParameter(const wchar_t* expression, const wchar_t* function, const wchar_t* file, unsigned line,
                          UINT_PTR reserved);
// Makes later SetUnhandledExceptionFilter calls in the process ineffective.
void LockExceptionFilter();
