// Kernel-object handles, waits, events, critical sections, named mutexes and threads.
#pragma once
#include "win/types.h"

// ---- handles and waits ----
BOOL CloseHandle(HANDLE h);
// Within this process only (both process handles GetCurrentProcess()); the copy names
// the same object. Pseudo handles (GetCurrentThread()) become real handles.
BOOL DuplicateHandle(HANDLE srcProcess, HANDLE src, HANDLE dstProcess, HANDLE* dst, DWORD access,
                     BOOL inherit, DWORD options);
constexpr DWORD DUPLICATE_CLOSE_SOURCE = 0x1;
constexpr DWORD DUPLICATE_SAME_ACCESS = 0x2;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED = 0x80;
constexpr DWORD WAIT_ABANDONED_0 = 0x80;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;
DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

// ---- events (named ones are shared by all processes of the user) ----
// A named event lives in a file of the runtime folder while some process has it open; a
// change made by another process is seen by waits here within a few milliseconds.
// Mutexes and events share one namespace: a name in use by the other kind fails with
// ERROR_INVALID_HANDLE.
HANDLE CreateEventW(void* security, BOOL manualReset, BOOL initialState, LPCWSTR name);  // ERROR_ALREADY_EXISTS
// ERROR_FILE_NOT_FOUND when no process has the event open.
HANDLE OpenEventW(DWORD access, BOOL inherit, LPCWSTR name);
constexpr DWORD EVENT_MODIFY_STATE = 0x0002;
constexpr DWORD EVENT_ALL_ACCESS = 0x1F0003;
BOOL SetEvent(HANDLE h);
BOOL ResetEvent(HANDLE h);

// ---- critical sections (recursive, never time out) ----
struct CRITICAL_SECTION {
  void* impl = nullptr;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
void InitializeCriticalSection(LPCRITICAL_SECTION cs);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spin);
void DeleteCriticalSection(LPCRITICAL_SECTION cs);
void EnterCriticalSection(LPCRITICAL_SECTION cs);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);
void LeaveCriticalSection(LPCRITICAL_SECTION cs);

// ---- mutexes (unnamed: in-process; named: shared by all processes of the user, on lock files) ----
// A mutex whose owner thread ends without releasing it is abandoned: the next wait that
// gets it returns WAIT_ABANDONED_0 + index. Names may carry a "Global\" or "Local\" prefix.
HANDLE CreateMutexW(void* security, BOOL initialOwner, LPCWSTR name);  // ERROR_ALREADY_EXISTS when it existed
HANDLE OpenMutexW(DWORD access, BOOL inherit, LPCWSTR name);
BOOL ReleaseMutex(HANDLE h);
constexpr DWORD SYNCHRONIZE = 0x00100000;
constexpr DWORD MUTEX_ALL_ACCESS = 0x1F0001;

// ---- semaphores (named ones are shared within the process only) ----
HANDLE CreateSemaphoreW(void* security, LONG initial, LONG maximum, LPCWSTR name);
BOOL ReleaseSemaphore(HANDLE h, LONG count, LONG* previous);

// ---- interlocked ----
LONG InterlockedIncrement(volatile LONG* v);
LONG InterlockedDecrement(volatile LONG* v);
LONG InterlockedExchange(volatile LONG* v, LONG value);
LONG InterlockedCompareExchange(volatile LONG* v, LONG exchange, LONG comparand);
LONG InterlockedExchangeAdd(volatile LONG* v, LONG value);  // returns the old value
LONGLONG InterlockedIncrement64(volatile LONGLONG* v);
LONGLONG InterlockedDecrement64(volatile LONGLONG* v);
PVOID InterlockedExchangePointer(PVOID volatile* target, PVOID value);
PVOID InterlockedCompareExchangePointer(PVOID volatile* target, PVOID exchange, PVOID comparand);

// ---- threads ----
using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);
HANDLE CreateThread(void* security, SIZE_T stack, LPTHREAD_START_ROUTINE start, LPVOID param, DWORD flags,
                    LPDWORD threadId);
// C run-time thread start; the result is a thread HANDLE cast to uintptr_t (0 on failure).
std::uintptr_t _beginthreadex(void* security, unsigned stack, unsigned (*start)(void*), void* arg,
                              unsigned initflag, unsigned* threadId);
constexpr DWORD CREATE_SUSPENDED = 0x4;
DWORD GetCurrentThreadId();
HANDLE GetCurrentThread();
DWORD GetCurrentProcessId();
HANDLE GetCurrentProcess();
BOOL GetExitCodeThread(HANDLE h, LPDWORD code);
constexpr DWORD STILL_ACTIVE = 259;
// Suspension is cooperative here: a suspended thread stops at its next call into the
// layer (waits, message-queue calls, Sleep) until resumed. Counts follow Windows.
DWORD SuspendThread(HANDLE h);
DWORD ResumeThread(HANDLE h);
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;
// Stored per thread and applied as the thread's nice value where the system permits
// (raising a priority usually is not); GetThreadPriority returns what was set.
BOOL SetThreadPriority(HANDLE h, int priority);
int GetThreadPriority(HANDLE h);
DWORD GetThreadId(HANDLE h);

// ---- thread-local storage (TlsFree clears the slot in every thread) ----
constexpr DWORD TLS_OUT_OF_INDEXES = 0xFFFFFFFFu;
DWORD TlsAlloc();
BOOL TlsFree(DWORD index);
LPVOID TlsGetValue(DWORD index);
BOOL TlsSetValue(DWORD index, LPVOID value);
