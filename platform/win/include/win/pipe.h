// Named pipes ("\\.\pipe\NAME") between the user's processes, and the overlapped-I/O
// record their callers use.
//
// A pipe is a SOCK_SEQPACKET Unix socket at <runtime>/pipe/NAME (the runtime folder is
// 0700, see win/folders.h); every message keeps its bytes and its bounds. Both ends also
// check that the peer runs as the same user (SO_PEERCRED), which stands in for the
// security descriptor a Windows server passes: the `security` argument is not read.
//
// What the Windows pipe does and this one keeps:
// - A server instance listens from its creation on; a client that opens the pipe takes a
//   listening instance, or fails with ERROR_PIPE_BUSY (231) when none is free.
//   WaitNamedPipeW waits until one is (ERROR_SEM_TIMEOUT after the time-out, and
//   ERROR_FILE_NOT_FOUND when nobody serves the name).
// - ConnectNamedPipe answers ERROR_PIPE_CONNECTED (535) when a client came first and,
//   with an OVERLAPPED, ERROR_IO_PENDING (997) while it waits; its event is set when a
//   client arrives.
// - In message read mode a message longer than the read buffer gives its first part and
//   ERROR_MORE_DATA (234); the rest comes with the next reads. A peer that went away gives
//   ERROR_BROKEN_PIPE (109) on reads and ERROR_NO_DATA (232) on writes.
// - TransactNamedPipe writes one message and reads the reply; with an OVERLAPPED it may
//   answer ERROR_IO_PENDING, and CancelIo ends the pending operation before it returns,
//   so the caller's buffers and OVERLAPPED are free afterwards.
// Differences: one process serves a name (other processes get ERROR_ACCESS_DENIED when they
// create instances of it); a message holds at most kMaxPipeMessage bytes (longer writes fail
// with ERROR_INVALID_PARAMETER); zero-byte writes send nothing; the handles are not waitable
// (wait on the OVERLAPPED event or with GetOverlappedResult).
#pragma once
#include "win/types.h"

struct OVERLAPPED {
  ULONG_PTR Internal;      // the operation's result code while/after it runs
  ULONG_PTR InternalHigh;  // bytes transferred
  DWORD Offset;
  DWORD OffsetHigh;
  HANDLE hEvent;  // manual-reset event set when the operation ends (optional)
};
using LPOVERLAPPED = OVERLAPPED*;

constexpr DWORD PIPE_ACCESS_INBOUND = 0x00000001;
constexpr DWORD PIPE_ACCESS_OUTBOUND = 0x00000002;
constexpr DWORD PIPE_ACCESS_DUPLEX = 0x00000003;
constexpr DWORD FILE_FLAG_FIRST_PIPE_INSTANCE = 0x00080000;
constexpr DWORD PIPE_TYPE_BYTE = 0x00000000;
constexpr DWORD PIPE_TYPE_MESSAGE = 0x00000004;
constexpr DWORD PIPE_READMODE_BYTE = 0x00000000;
constexpr DWORD PIPE_READMODE_MESSAGE = 0x00000002;
constexpr DWORD PIPE_WAIT = 0x00000000;
constexpr DWORD PIPE_NOWAIT = 0x00000001;
constexpr DWORD PIPE_UNLIMITED_INSTANCES = 255;
constexpr DWORD NMPWAIT_USE_DEFAULT_WAIT = 0x00000000;
constexpr DWORD NMPWAIT_WAIT_FOREVER = 0xFFFFFFFFu;

constexpr DWORD ERROR_SEM_TIMEOUT = 121;
constexpr DWORD ERROR_BAD_PIPE = 230;
constexpr DWORD ERROR_PIPE_CONNECTED = 535;
constexpr DWORD ERROR_PIPE_LISTENING = 536;

// The largest message one write may carry.
constexpr DWORD kMaxPipeMessage = 64 * 1024;

// Creates one instance of the pipe (the first one of a name creates the socket). Fails
// with ERROR_INVALID_NAME for a name without the "\\.\pipe\" prefix, ERROR_PIPE_BUSY when
// maxInstances are open, ERROR_ACCESS_DENIED when another process serves the name or
// FILE_FLAG_FIRST_PIPE_INSTANCE finds one. Buffer sizes and the default time-out are
// advisory; an unset default time-out means 50 ms for WaitNamedPipeW.
HANDLE CreateNamedPipeW(LPCWSTR name, DWORD openMode, DWORD pipeMode, DWORD maxInstances, DWORD outBufferSize,
                        DWORD inBufferSize, DWORD defaultTimeout, void* security);
BOOL ConnectNamedPipe(HANDLE pipe, LPOVERLAPPED overlapped);
// Drops the instance's client (its reads then fail with ERROR_BROKEN_PIPE); the instance
// listens again after the next ConnectNamedPipe.
BOOL DisconnectNamedPipe(HANDLE pipe);
BOOL WaitNamedPipeW(LPCWSTR name, DWORD timeout);
// Only the read mode can be changed (PIPE_READMODE_BYTE or PIPE_READMODE_MESSAGE).
BOOL SetNamedPipeHandleState(HANDLE pipe, LPDWORD mode, LPDWORD maxCollectionCount, LPDWORD collectDataTimeout);
BOOL TransactNamedPipe(HANDLE pipe, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, LPDWORD read,
                       LPOVERLAPPED overlapped);
// Bytes of the next message (or of the rest of a partly read one) without taking them.
BOOL PeekNamedPipe(HANDLE pipe, LPVOID buffer, DWORD size, LPDWORD read, LPDWORD available, LPDWORD leftInMessage);
// With wait, blocks until the operation ends; without, ERROR_IO_INCOMPLETE while it runs.
BOOL GetOverlappedResult(HANDLE handle, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL wait);
// Ends the handle's pending operations with ERROR_OPERATION_ABORTED; when it returns they
// no longer touch their buffers.
BOOL CancelIo(HANDLE handle);

inline HANDLE CreateNamedPipe(LPCWSTR n, DWORD o, DWORD p, DWORD m, DWORD ob, DWORD ib, DWORD t, void* s) {
  return CreateNamedPipeW(n, o, p, m, ob, ib, t, s);
}
inline BOOL WaitNamedPipe(LPCWSTR n, DWORD t) { return WaitNamedPipeW(n, t); }

namespace win::detail {
// Hooks of the file functions for pipe handles and "\\.\pipe\" names (pipe.cpp).
bool IsPipeName(LPCWSTR path);
HANDLE OpenPipeClient(LPCWSTR path, DWORD access, DWORD flags);
// -1 when h is not a pipe handle; else the BOOL result of the operation.
int PipeReadFile(HANDLE h, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped);
int PipeWriteFile(HANDLE h, LPCVOID buffer, DWORD size, LPDWORD written, LPOVERLAPPED overlapped);
bool IsPipeHandle(HANDLE h);
}  // namespace win::detail
