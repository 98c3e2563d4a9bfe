// The message queue of a worker thread: first in, first out, under one lock, with a
// manual-reset event that wakes the worker. The album command manager and the picture-backup
// managers share it.
#pragma once
#include <cstdint>
#include <deque>
#include <mutex>

#include "win/sync.h"
#include "win/types.h"

namespace skydesk {

// One queued message. Where `data` carries an object the worker owns it.
struct ThreadMsg {
  uint32_t id = 0;
  uintptr_t data = 0;
  uint32_t value = 0;
  bool operator==(const ThreadMsg& other) const = default;
};

class CThreadMsgQueue {
 public:
  CThreadMsgQueue();
  ~CThreadMsgQueue();
  CThreadMsgQueue(const CThreadMsgQueue&) = delete;
  CThreadMsgQueue& operator=(const CThreadMsgQueue&) = delete;

  // Appends the message, unless it equals the last queued one (so repeated scheduling
  // requests collapse into one); wakes the worker either way.
  void Post(const ThreadMsg& message);
  void PostFront(const ThreadMsg& message);
  // The head message; false (and the event reset) when the queue is empty.
  bool TryGet(ThreadMsg& out);
  // TryGet, else waits for the event at most `timeoutMs` and tries once more.
  bool Get(ThreadMsg& out, DWORD timeoutMs);
  // Removes the first `count` messages when 0 < count < size, else all. The data of removed
  // messages is not freed: the caller takes them out with TryGet when it owns objects.
  void Clear(size_t count = 0);
  void Wake();
  size_t Size() const;

 private:
  mutable std::mutex lock_;
  std::deque<ThreadMsg> list_;
  HANDLE event_;
};

}  // namespace skydesk
