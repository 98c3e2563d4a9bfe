// The maker's HTTP library ("VexaNetUL").
//
// HttpInit() gives a library object; each library object runs its own worker
// thread that drives every transfer of its tasks and calls the task callbacks, unless
// one thread of the caller takes that over ("caller_drives", HttpLibraryPump).
// A task is configured by its creator (headers, options, form fields, file
// parts) and then started once; it ends with exactly one final event (state 2
// finished or 3 failed) unless it is released first. After Release() returns
// no further event reaches the callback, even when Release() is called from
// inside the callback. A cancelled task ends failed with transport error 50001.
// HttpUninit stops every transfer without further events; a task the caller
// still holds then only answers GetResult/GetHeader, and its Release frees it.
// HttpUninit must not be called from a callback.
//
// Library options (SetIntOption): "speed_limit_up", "speed_limit_down" (KB/s,
// 0 = none), "cancel_all_task" (1: cancels the tasks started before the call, not those
// started after it returns), "delete_all_task" (1: the same),
// "direct_noproxy" (1: no proxy for tasks created from now on), "speed_avg_clean"
// (1: forget the speed figures), "ssl_verify" (0: accept any certificate).
// SetStringOption: "cancel_task" (task ids separated by blanks or commas),
// "ca_file" (extra certificate authority file for https), "resolve" (adds "host:port:address"
// to the library's host table: tasks started from then on reach that host name and port at
// the address without asking the resolver), "resolve_clear" (empties the table for tasks started later; connections already made to a
// name may still be reused).
// "caller_drives" (1: the calling thread drives the transfers from now on through
// HttpLibraryPump and receives the callbacks there, while the worker stands by; false from a
// callback of the worker. 0: the worker drives again; only from the thread that took over,
// not from inside HttpLibraryPump).
// While a caller drives, the transfers do not wait for it: once that thread has stayed out of
// HttpLibraryPump for 40 ms with transfers running, started or waiting for their retry, the
// worker drives them in its stead (its turns, the callbacks on the worker thread as without
// "caller_drives"), until the caller enters HttpLibraryPump again; that call first waits for
// the worker's current turn to end, then drives on in the caller's thread. One thread at a
// time drives: the driver's identity changes only under the library's lock, the worker takes
// over only from its stand-by, never while the caller is inside HttpLibraryPump or inside a
// Release that frees a task itself, and a Release or cancel from the caller's thread while
// the worker drives takes the same path as one from any other thread (no event after it
// returns, the worker frees the task). Every other rule above holds in either hand.
// "transfer_threads" (N from 1 to 8: the library gets N - 1 lanes beside its own driving,
// each a thread with its own curl multi handle and connections; a task started from then on
// goes to the one with the fewest tasks under way, the library's own on a tie, and its events
// come on that one's thread. The options, host table, speed limits (one bucket for all),
// cancels, task count and speed figures stay the library's. Made once: a later call may only
// name the same number. The lanes never hand their transfers to a caller.)
// "wait_spin_us" (0 to 1000000, 0 by default: inside HttpLibraryPump, while transfers are
// under way and the last such wait ended within a millisecond, the wait first looks at the
// sockets, requests and `fd` without sleeping for at most that many microseconds and at most
// the call's `timeoutMs`; an idle library, or one whose last wait ran long, sleeps at once.
// With a single transfer under way it looks only after a wait that ended within the look,
// and after a look that found nothing the next 1, then 3, 7 and at most 15 chances to look
// are skipped, until a look finds something.)
// GetIntOption: "network_connect", "speed_up", "speed_down" (KB/s), "task_count",
// "transfer_threads", "wait_spin_us",
// "caller_drives" (1 from a caller's take-over to its hand-back, the worker's stand-ins included).
//
// Task options (SetOptionInt): "timeout" (seconds without progress, also the
// connect limit), "retry" (attempts after the first; -1 = library default 2),
// "retry_delay" (ms since the start during which failed attempts are repeated),
// "retry_delay_next" (ms between attempts), "redirect_mode" (1 follows
// redirects), "retry_url_count" (how many retry URLs are used, 0 = all).
// SetOption: "ungzip" ("0" turns gzip decoding off), "retry_url" (repeatable:
// alternate URLs, tried in turn after the start URL). SetSaveFile: the body goes to a file.
// Start modes: 0 plain GET, 1 form fields as an url-encoded POST, 2 multipart
// POST with the form fields and the file parts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Result record of a task. The pointers stay valid until the task is released.
struct HttpTaskResult {
  int32_t version;          // layout version, 1
  int32_t state;            // 0 new, 1 running, 2 finished, 3 failed
  int32_t httpStatus;       // 0 when none
  int32_t transportError;   // 0 none, 50001 cancelled, 50002 no attempt possible, else curl code + 10000
  const char* body;         // received body (decoded), zero-terminated
  uint32_t bodyLength;      // received byte count
  uint32_t reserved0;
  const char* headerText;   // raw response header block of the final response
  const char* diagnostic;   // narrow text describing a failure, empty when none
  int32_t speed;            // bytes per second of the last attempt's transfer
  char serverIp[64];        // address that answered
  const char* url;          // the URL of the last attempt
  int32_t noResend;         // non-zero: the command must not be sent again (cancelled)
  int32_t progress;         // bytes so far of the current direction (upload, then download)
  int32_t attempts;         // attempts made
  uint64_t wireBytes;       // body bytes received on the wire (before gzip decoding)
  uint64_t sentBytes;       // request body bytes sent
  uint64_t totalUpload;     // request body size
};

class IHttpTask;

class IHttpTaskCallback {
 public:
  virtual void OnHttpTaskEvent(IHttpTask* task, const HttpTaskResult* result) = 0;

 protected:
  ~IHttpTaskCallback() = default;
};

class IHttpTask {
 public:
  virtual void SetCallback(IHttpTaskCallback* callback) = 0;                                // 0
  virtual bool Start(int mode, const wchar_t* url) = 0;                                    // 1
  virtual bool StartA(int mode, const char* url) = 0;                                      // 2
  virtual void Release() = 0;                                                              // 3
  virtual void SetHeaderA(const char* name, const char* value) = 0;                        // 4
  virtual void SetHeader(const wchar_t* name, const wchar_t* value) = 0;                   // 5
  virtual void AddFormFieldA(const char* name, const char* value) = 0;                     // 6
  virtual void AddFormField(const wchar_t* name, const wchar_t* value) = 0;                // 7
  virtual bool AddFilePath(const char* field, const char* path, const char* fileName,
                           const char* contentType) = 0;                                   // 8
  virtual void AddFileData(const char* field, const void* data, size_t size, const char* fileName,
                           const char* contentType) = 0;                                   // 9
  virtual int GetTaskId() = 0;                                                             // 10
  virtual void SetOption(const char* name, const char* value) = 0;                         // 11
  virtual void SetOptionInt(const char* name, int value) = 0;                              // 12
  virtual bool GetResult(HttpTaskResult* out) = 0;                                         // 13
  virtual bool GetHeader(const wchar_t* name, wchar_t* buffer, int* length) = 0;           // 14
  virtual bool GetHeaderA(const char* name, char* buffer, int* length) = 0;                // 15
  // Before the start: every attempt writes the received body (decoded) into this file,
  // made anew or emptied when the attempt begins, instead of keeping it in memory. The
  // result's body is then empty (bodyLength 0); the file is closed before the final event. A file that cannot be made fails the attempt (50002), a write
  // that fails fails it like a transport error. False after the start or for an empty path.
  // A task object that does not save bodies answers false.
  virtual bool SetSaveFile(const wchar_t* path) {                                          // 16
    (void)path;
    return false;
  }
  // Before the start: a file part from memory whose bytes the task takes over from *data,
  // which is left empty, so that they are sent without a copy (AddFileData copies them);
  // the task frees them with itself. A task object that cannot take them over answers false
  // and leaves *data as it was.
  virtual bool TakeFileData(const char* field, std::string* data, const char* fileName,   // 17
                            const char* contentType) {
    (void)field, (void)data, (void)fileName, (void)contentType;
    return false;
  }

 protected:
  ~IHttpTask() = default;
};

class IHttpLibrary {
 public:
  virtual IHttpTask* CreateTask() = 0;                                  // 0
  virtual bool SetStringOption(const char* name, const char* value) = 0; // 1
  virtual bool SetIntOption(const char* name, int value) = 0;           // 2
  virtual bool GetStringOption(const char* name, char* buffer, int* length) = 0;  // 3
  virtual bool GetIntOption(const char* name, int* value) = 0;          // 4

 protected:
  ~IHttpLibrary() = default;
};

// Transport error of a cancelled task.
constexpr int32_t kHttpErrorCancelled = 50001;
// Transport error when no attempt could be made (bad URL, no handle).
constexpr int32_t kHttpErrorNoAttempt = 50002;

#define NETUL_EXPORT __attribute__((visibility("default")))

// The entry points, also exported by the loadable module "VexaNetUL.so".
extern "C" {
NETUL_EXPORT IHttpLibrary* HttpInit();
NETUL_EXPORT void HttpUninit(IHttpLibrary* library);
// For a library whose "caller_drives" the calling thread set: one turn of the transfers in
// this thread (requests started meanwhile go out, callbacks of ended attempts, progress and
// retries run here), once the turn of a worker that drove in this thread's stead has ended.
// When that turn gave no event and no request waits, it waits at most
// `timeoutMs` for the transfers' sockets, a request or release from another thread, or `fd`
// (a descriptor of the caller, -1 for none, left unread) to become readable, and takes
// another turn. 0 when that wait ran its whole time without an event, 1 otherwise; -1 when this thread does not drive the library (or is already inside the call,
// from a callback). A start or release from the driving thread itself wakes nobody: it is
// taken at the next call.
NETUL_EXPORT int HttpLibraryPump(IHttpLibrary* library, int fd, int timeoutMs);
NETUL_EXPORT int zlib_compress(unsigned char* dest, unsigned long* destLen, const unsigned char* source,
                               unsigned long sourceLen);
NETUL_EXPORT int zlib_uncompress(unsigned char* dest, unsigned long* destLen, const unsigned char* source,
                                 unsigned long sourceLen);
NETUL_EXPORT unsigned long zlib_compressBound(unsigned long sourceLen);
}
