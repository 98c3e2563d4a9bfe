/*
 * Runs the Win32-style handles, waits and thread calls of the layer on a POSIX host and compares
 * results and last-error codes with the Win32 contract. Many tests put a lambda on a layer thread
 * through Start, wait on the returned handle and read the lambda's verdict back as the thread's
 * exit code. The tests for named objects need a second process, so they start a probe test with an
 * environment variable set; without that variable the probe skips itself. Zero time-outs ask for
 * an object's state without blocking, but on an auto-reset event, a semaphore or a mutex a
 * successful one also takes the object.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "child_process.h"
#include "win/error.h"
#include "win/sync.h"
#include "win/time.h"

namespace {

// Runs fn on a layer thread and returns its handle.
template <class F>
HANDLE Start(F* fn, DWORD flags = 0, DWORD* id = nullptr) {
  // The captureless lambda converts to a plain thread routine, and fn travels as its parameter.
  // The callable is not copied: it must outlive the thread, and several threads may share one.
  return CreateThread(nullptr, 0, [](LPVOID p) -> DWORD { return (*static_cast<F*>(p))(); }, fn, flags, id);
}

}  // namespace

TEST(Sync, AutoResetEventReleasesExactlyOneWaiterPerSet) {
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  // Exit code 7 tells a normal wake-up from any other wait result, which gives 1.
  auto waiter = [event]() -> DWORD { return WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0 ? 7 : 1; };
  HANDLE threads[2] = {Start(&waiter), Start(&waiter)};

  ASSERT_TRUE(SetEvent(event));
  // The wait returns WAIT_OBJECT_0 plus the index of the finished thread. A failure leaves a huge
  // unsigned number, so the check below must come before the value is used as an index.
  const DWORD first = WaitForMultipleObjects(2, threads, FALSE, INFINITE) - WAIT_OBJECT_0;
  ASSERT_LT(first, 2u);
  HANDLE other = threads[1 - first];
  EXPECT_EQ(WaitForSingleObject(other, 0), WAIT_TIMEOUT);  // the set was consumed by one waiter
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);

  // The second set belongs to the remaining waiter. A lost wake-up would show as a hang in the
  // next wait, not as a failed expectation.
  ASSERT_TRUE(SetEvent(event));
  EXPECT_EQ(WaitForSingleObject(other, INFINITE), WAIT_OBJECT_0);
  for (HANDLE t : threads) {
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_TRUE(CloseHandle(t));
  }
  CloseHandle(event);
}

TEST(Sync, ManualResetEventReleasesEveryWaiterUntilReset) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  auto waiter = [event]() -> DWORD { return WaitForSingleObject(event, INFINITE); };
  HANDLE threads[3] = {Start(&waiter), Start(&waiter), Start(&waiter)};
  SetEvent(event);
  // Holds whether a thread was already waiting at the set or reaches its wait later, because the
  // event stays signalled.
  EXPECT_EQ(WaitForMultipleObjects(3, threads, TRUE, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);  // still set
  ResetEvent(event);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  for (HANDLE t : threads) CloseHandle(t);
  CloseHandle(event);
}

TEST(Sync, WaitAllTakesEverythingOrNothing) {
  // The event starts signalled and the semaphore at zero, so a wait for both must time out.
  HANDLE event = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  HANDLE semaphore = CreateSemaphoreW(nullptr, 0, 2, nullptr);
  HANDLE both[2] = {event, semaphore};
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);  // not consumed by the failed wait-all
  // The single wait above consumed the event, so it has to be set again before the wait-all can
  // succeed.
  SetEvent(event);
  LONG previous = -1;
  ASSERT_TRUE(ReleaseSemaphore(semaphore, 2, &previous));
  EXPECT_EQ(previous, 0);
  // Takes the event and one of the two units. The wait-any that follows therefore finds the event
  // reset and reports index 1, using up the last unit.
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);  // one unit left
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
  // The count is 0 and the maximum 2, so adding 3 is refused as a whole.
  EXPECT_FALSE(ReleaseSemaphore(semaphore, 3, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
  EXPECT_EQ(CreateSemaphoreW(nullptr, 3, 2, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  CloseHandle(event);
  CloseHandle(semaphore);
}

TEST(Sync, BadHandlesFailWithoutCrashing) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Created before the event is closed, so the mutex cannot be given the closed handle's value,
  // which the loop uses as a stale handle.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
  ASSERT_TRUE(CloseHandle(event));
  for (HANDLE bad : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE, event}) {
    // Clears the code left by the previous round, which would otherwise satisfy the check after
    // the wait.
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(bad, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SetEvent(bad));
    // In Win32 the value -1 is also the pseudo-handle of the current process, which CloseHandle
    // accepts, so null takes its place here.
    EXPECT_FALSE(CloseHandle(bad == INVALID_HANDLE_VALUE ? nullptr : bad));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  EXPECT_FALSE(SetEvent(mutex));  // a handle of another kind
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // An empty handle list is a parameter error, not a handle error.
  EXPECT_EQ(WaitForMultipleObjects(0, nullptr, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  DWORD code;
  EXPECT_FALSE(GetExitCodeThread(mutex, &code));
  CloseHandle(mutex);
}

TEST(Sync, WaitTimeoutFollowsTheManualClock) {
  win::ManualClock clock(1000);
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Returns the time measured on the manual clock, or 0 if the wait ended for another reason,
  // which fails the lower bound below.
  auto waiter = [event]() -> DWORD {
    const ULONGLONG start = GetTickCount64();
    if (WaitForSingleObject(event, 500) != WAIT_TIMEOUT) return 0;
    return static_cast<DWORD>(GetTickCount64() - start);
  };
  // The clock moves in small steps until the thread ends, because the waiter may read its start
  // time after some steps have already passed. One advance of 500 could come too early and leave
  // it waiting forever. The poll uses a zero time-out so that this thread, which drives the clock,
  // does not block on it.
  HANDLE thread = Start(&waiter);
  while (WaitForSingleObject(thread, 0) == WAIT_TIMEOUT) clock.Advance(50);
  DWORD waited = 0;
  GetExitCodeThread(thread, &waited);
  // Only a lower bound holds: the clock may advance again between the time-out and the waiter's
  // second reading.
  EXPECT_GE(waited, 500u);  // never before the clock passed the time-out
  CloseHandle(thread);
  CloseHandle(event);
}

TEST(Sync, CriticalSectionIsRecursive) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EXPECT_TRUE(TryEnterCriticalSection(&cs));
  // The probe needs a thread of its own, since a try by the owner succeeds through recursion. It
  // leaves again after a successful entry, so asking does not change the state, and the join
  // finishes the write to entered before it is read.
  auto othersCanEnter = [&cs] {
    bool entered = false;
    std::thread([&] {
      entered = TryEnterCriticalSection(&cs);
      if (entered) LeaveCriticalSection(&cs);
    }).join();
    return entered;
  };
  EXPECT_FALSE(othersCanEnter());
  // Two entries need two leaves: after this one the depth is 1 and other threads are still kept
  // out.
  LeaveCriticalSection(&cs);
  EXPECT_FALSE(othersCanEnter());
  LeaveCriticalSection(&cs);
  EXPECT_TRUE(othersCanEnter());
  DeleteCriticalSection(&cs);
}

TEST(Sync, MutexOwnershipRecursionAndAbandonment) {
  HANDLE mutex = CreateMutexW(nullptr, TRUE, nullptr);
  // The mutex was created owned, so this wait raises the depth to 2, matched by the two successful
  // releases further down.
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // recursive for the owner
  auto other = [mutex]() -> DWORD {
    const DWORD wait = WaitForSingleObject(mutex, 0);
    const BOOL released = ReleaseMutex(mutex);
    // The last error belongs to the calling thread, so it must be read here and folded into the
    // exit code; the main thread could not see it.
    return wait == WAIT_TIMEOUT && !released && GetLastError() == ERROR_NOT_OWNER ? 1 : 0;
  };
  HANDLE t = Start(&other);
  WaitForSingleObject(t, INFINITE);
  DWORD code = 0;
  GetExitCodeThread(t, &code);
  EXPECT_EQ(code, 1u);
  CloseHandle(t);
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_FALSE(ReleaseMutex(mutex));

  // A thread that ends while owning the mutex leaves it abandoned.
  auto grab = [mutex]() -> DWORD { return WaitForSingleObject(mutex, INFINITE); };
  t = Start(&grab);
  WaitForSingleObject(t, INFINITE);
  // An abandoned result still hands over ownership. The next wait then only adds a level of
  // recursion, which is why two releases follow.
  EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_ABANDONED_0);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // reported once
  ReleaseMutex(mutex);
  ReleaseMutex(mutex);
  CloseHandle(t);
  CloseHandle(mutex);
}

TEST(Thread, SuspendedThreadRunsOnResumeAndSignalsItsHandle) {
  std::atomic<bool> ran{false};
  // Starts at 0 so that a match with id proves that the body stored it.
  std::atomic<DWORD> seenId{0};
  auto body = [&]() -> DWORD {
    ran = true;
    seenId = GetCurrentThreadId();
    return 42;
  };
  DWORD id = 0;
  HANDLE t = Start(&body, CREATE_SUSPENDED, &id);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(GetThreadId(t), id);
  EXPECT_NE(id, GetCurrentThreadId());
  EXPECT_EQ(id % 4, 0u);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  // A thread that has not finished, even one that has not started, reports STILL_ACTIVE as its
  // exit code.
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_TIMEOUT);
  // Both calls return the count before the change. CREATE_SUSPENDED starts it at 1, this call
  // makes it 2, the first resume brings it back to 1, and only the second resume reaches 0 and
  // lets the body run.
  EXPECT_EQ(SuspendThread(t), 1u);
  EXPECT_EQ(ResumeThread(t), 2u);
  EXPECT_FALSE(ran.load());
  EXPECT_EQ(ResumeThread(t), 1u);
  EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(ran.load());
  EXPECT_EQ(seenId.load(), id);
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 42u);
  // The handle stays usable after the thread has ended: there is nothing left to resume, but the
  // priority can still be set and read.
  EXPECT_EQ(ResumeThread(t), 0u);
  EXPECT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_BELOW_NORMAL));
  EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_BELOW_NORMAL);
  // Outside the ordinary levels -2 to 2, and neither of the two extremes -15 and 15.
  EXPECT_FALSE(SetThreadPriority(t, 7));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  CloseHandle(t);
  EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_ERROR_RETURN);
}

TEST(Thread, BeginThreadExAndCurrentThreadPseudoHandle) {
  unsigned id = 0;
  unsigned nine = 9;
  const std::uintptr_t h = _beginthreadex(nullptr, 0, [](void* arg) -> unsigned { return *static_cast<unsigned*>(arg); },
                                          &nine, 0, &id);
  // Unlike _beginthread, this call reports failure as 0. The caller owns the returned handle and
  // closes it.
  ASSERT_NE(h, 0u);
  HANDLE t = reinterpret_cast<HANDLE>(h);
  EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(t, &code);
  EXPECT_EQ(code, 9u);
  CloseHandle(t);

  // GetCurrentThread yields a pseudo-handle that means whichever thread uses it. Duplicating it
  // gives a real handle to this thread, which was not started by CreateThread and is unsignalled
  // while it runs.
  HANDLE self = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0, FALSE,
                              DUPLICATE_SAME_ACCESS));
  EXPECT_EQ(GetThreadId(self), GetCurrentThreadId());
  EXPECT_EQ(WaitForSingleObject(self, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(CloseHandle(self));
  // Closing the pseudo-handle succeeds without ending the use of the thread.
  EXPECT_TRUE(CloseHandle(GetCurrentThread()));
}

// A waiter that sees the handle signalled may end the process and tear libraries down, so
// the per-thread cleanup those libraries registered must have run by then.
TEST(Thread, HandleIsSignalledAfterThePerThreadCleanupOfLibraries) {
  // Static because the key's destructor is a plain function pointer and cannot capture a local.
  static std::atomic<bool> cleaned{false};
  pthread_key_t key;
  // The delay widens the gap between the end of the body and the end of the cleanup. Without it, a
  // handle signalled too early could still pass by luck.
  ASSERT_EQ(pthread_key_create(&key, [](void*) {
              std::this_thread::sleep_for(std::chrono::milliseconds(50));
              cleaned = true;
            }),
            0);
  auto body = [&key]() -> DWORD {
    // The value must not be null, since pthreads runs a key's destructor only for threads that
    // hold a non-null value.
    pthread_setspecific(key, &key);
    return 3;
  };
  HANDLE t = Start(&body);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(cleaned.load());
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 3u);
  CloseHandle(t);
  pthread_key_delete(key);
}

TEST(Thread, TlsSlotsArePerThreadAndClearedByFree) {
  const DWORD slot = TlsAlloc();
  ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
  int here = 1;
  ASSERT_TRUE(TlsSetValue(slot, &here));
  // Starts non-null so that the null seen afterwards must come from the other thread's slot.
  void* seen = &here;
  std::thread([&] { seen = TlsGetValue(slot); }).join();
  EXPECT_EQ(seen, nullptr);
  EXPECT_EQ(TlsGetValue(slot), &here);
  // A stored null and a failed call both return null, so a successful read sets the last error to
  // ERROR_SUCCESS to tell them apart.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  ASSERT_TRUE(TlsFree(slot));
  EXPECT_FALSE(TlsFree(slot));
  EXPECT_EQ(TlsGetValue(slot), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // This thread's pointer was still stored when the slot was freed, and would show here if the
  // same index came back uncleared.
  const DWORD again = TlsAlloc();
  EXPECT_EQ(TlsGetValue(again), nullptr);  // a reused slot starts empty
  TlsFree(again);
}

TEST(Sync, InterlockedOperations) {
  volatile LONG counter = 0;
  auto work = [&counter]() -> DWORD {
    // A plain increment would lose updates when threads overlap; four threads of 10000 steps must
    // give exactly 40000.
    for (int i = 0; i < 10000; ++i) InterlockedIncrement(&counter);
    return 0;
  };
  HANDLE threads[4] = {Start(&work), Start(&work), Start(&work), Start(&work)};
  WaitForMultipleObjects(4, threads, TRUE, INFINITE);
  for (HANDLE t : threads) CloseHandle(t);
  EXPECT_EQ(counter, 40000);
  // The arguments are target, new value, expected value, and the result is the old value.
  EXPECT_EQ(InterlockedCompareExchange(&counter, 5, 1), 40000);  // no match: unchanged
  EXPECT_EQ(InterlockedCompareExchange(&counter, 5, 40000), 40000);
  EXPECT_EQ(InterlockedExchange(&counter, 9), 5);
  // Returns the old 9 and leaves 12; the decrement returns the new value instead, hence 11.
  EXPECT_EQ(InterlockedExchangeAdd(&counter, 3), 9);
  EXPECT_EQ(InterlockedDecrement(&counter), 11);
}

TEST(Sync, NamedMutexIsSharedWithOtherProcesses) {
  char dir[] = "/tmp/winbase-mutex-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // Must be set before the first named object is used. The child inherits it through fork and
  // exec.
  setenv("SUITE_RUNTIME_DIR", dir, 1);
  const wchar_t* name = L"Global\\winbase test/mutex";

  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, name), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  HANDLE mine = CreateMutexW(nullptr, TRUE, name);
  ASSERT_NE(mine, nullptr);
  // The failed open left ERROR_FILE_NOT_FOUND behind, so creating a new object has to reset the
  // last error. Callers rely on this to tell a new object from an existing one.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  // The Global and Local prefixes lead to the same object, as does the bare name used by the
  // probe.
  HANDLE again = CreateMutexW(nullptr, FALSE, L"Local\\winbase test/mutex");
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(CreateEventW(nullptr, FALSE, FALSE, name), nullptr);  // one namespace for all kinds

  // Another process sees it exist and cannot take it while this thread owns it.
  auto child = [&](bool expectOwnable) {
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("WINBASE_MUTEX_CHILD", expectOwnable ? "ownable" : "owned", 1);
      // Running this binary afresh gives the child its own layer state instead of a forked copy,
      // and the filter limits it to the probe.
      execl("/proc/self/exe", "platform_win_tests", "--gtest_filter=NamedMutexProbe.OtherProcess", nullptr);
      // Reached only if exec fails. 98 here and 99 for a child that did not exit normally both
      // differ from the 0 of a passed probe.
      _exit(98);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
  };
  EXPECT_EQ(child(false), 0);
  ASSERT_TRUE(ReleaseMutex(mine));
  EXPECT_EQ(child(true), 0);

  CloseHandle(mine);
  CloseHandle(again);
  unsetenv("SUITE_RUNTIME_DIR");
  std::filesystem::remove_all(dir);
}

// The other process of NamedMutexIsSharedWithOtherProcesses (started by it).
TEST(NamedMutexProbe, OtherProcess) {
  const char* mode = std::getenv("WINBASE_MUTEX_CHILD");
  if (mode == nullptr) GTEST_SKIP() << "runs only as the child of NamedMutexIsSharedWithOtherProcesses";
  HANDLE h = CreateMutexW(nullptr, FALSE, L"winbase test/mutex");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  HANDLE opened = OpenMutexW(SYNCHRONIZE, FALSE, L"Global\\winbase test/mutex");
  EXPECT_NE(opened, nullptr);
  // The zero time-out matters: the parent sits in waitpid and could not release the mutex while
  // the child waited for it.
  EXPECT_EQ(WaitForSingleObject(h, 0), std::string(mode) == "ownable" ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
}

TEST(Sync, NamedEventIsSharedWithOtherProcesses) {
  char dir[] = "/tmp/winbase-event-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  setenv("SUITE_RUNTIME_DIR", dir, 1);
  EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, L"winbase test/go"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  HANDLE go = CreateEventW(nullptr, FALSE, FALSE, L"Global\\winbase test/go");
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, L"winbase test/done");
  ASSERT_NE(go, nullptr);
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

  pid_t pid = testchild::Start("NamedEventProbe.OtherProcess", "WINBASE_EVENT_CHILD", "1");
  testchild::Guard guard{pid};
  // One signal of the auto-reset event releases the other process's wait and is used up there.
  ASSERT_TRUE(SetEvent(go));
  // The set above may come before the child has opened the event, as it stays signalled until a
  // wait takes it. The limit of ten seconds keeps a failed child from hanging the test.
  EXPECT_EQ(WaitForSingleObject(done, 10000), WAIT_OBJECT_0);
  // Meaningful only after done is set, because the child sets done after its own wait has consumed
  // go.
  EXPECT_EQ(WaitForSingleObject(go, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(done, 0), WAIT_OBJECT_0);  // manual: stays set
  // The probe does not close its handles, so its exit is what lets go of them. It must be over
  // before the name can be free.
  EXPECT_EQ(testchild::Wait(pid), 0);

  // With every holder gone the name is free, and a new event starts from its own state.
  CloseHandle(go);
  CloseHandle(done);
  EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, L"winbase test/done"), nullptr);
  done = CreateEventW(nullptr, TRUE, FALSE, L"winbase test/done");
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  // The earlier event of this name was left set, so an unsignalled state shows that nothing was
  // carried over.
  EXPECT_EQ(WaitForSingleObject(done, 0), WAIT_TIMEOUT);
  CloseHandle(done);
  unsetenv("SUITE_RUNTIME_DIR");
  std::filesystem::remove_all(dir);
}

// The other process of NamedEventIsSharedWithOtherProcesses (started by it).
TEST(NamedEventProbe, OtherProcess) {
  if (std::getenv("WINBASE_EVENT_CHILD") == nullptr) GTEST_SKIP() << "runs only as the child of NamedEventIsShared...";
  HANDLE go = OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, L"winbase test/go");
  ASSERT_NE(go, nullptr);
  // The event exists already, so this gives a second handle to the same object.
  HANDLE again = CreateEventW(nullptr, FALSE, FALSE, L"winbase test/go");
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // The name is an event's in the other process: not a mutex here either.
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, L"winbase test/go"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(WaitForSingleObject(go, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_TIMEOUT);  // taken by the wait above
  HANDLE done = OpenEventW(EVENT_MODIFY_STATE, FALSE, L"winbase test/done");
  ASSERT_NE(done, nullptr);
  // Comes last because it tells the parent that go has been consumed.
  EXPECT_TRUE(SetEvent(done));
}
