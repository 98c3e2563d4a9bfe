/*
 * Compares the speed of two download hosts, at most once in the life of the object. MaybeStart
 * checks the file size, the pair of addresses and the time since the last test, then sends one
 * request to each host. OnReply takes the two answers in either order and reports them together
 * once both are in. started_ and closed_ carry the state between the two calls, so a reply counts
 * only after the start and before the close.
 */
#include "sync/transfer/down_speed_test.h"

#include "engine/sync_log.h"

namespace skysync {

// With the list " a, b" and except "a", the first item trims to "a" and is skipped, and the second
// gives "b". The result is empty when no other address is left.
std::wstring FirstOtherAddress(const std::wstring& list, const std::wstring& except) {
  size_t start = 0;
  // The <= gives an empty list one pass with an empty item; a start equal to the size is still
  // valid for substr.
  while (start <= list.size()) {
    size_t comma = list.find(L',', start);
    if (comma == std::wstring::npos) comma = list.size();
    std::wstring item = list.substr(start, comma - start);
    const size_t first = item.find_first_not_of(L' ');
    const size_t last = item.find_last_not_of(L' ');
    item = first == std::wstring::npos ? std::wstring() : item.substr(first, last - first + 1);
    if (!item.empty() && item != except) return item;
    start = comma + 1;
  }
  return {};
}

void CDownSpeedTest::MaybeStart(uint64_t fileSize, const std::wstring& host, const std::wstring& further) {
  if (started_ || closed_) return;
  if (fileSize < kMinFileSize) return;  // a later, larger file may still start it
  // Both addresses are needed; a download with a single address leaves the test to a later one.
  const std::wstring second = FirstOtherAddress(further, host);
  if (host.empty() || second.empty()) return;
  if (lastTime_ == 0 && hooks_.readLastTime) lastTime_ = hooks_.readLastTime();
  const int64_t now = hooks_.now ? hooks_.now() : 0;
  if (now - lastTime_ < kSpacingSeconds) {  // a time in the future counts as recent too
    closed_ = true;
    return;
  }
  started_ = true;
  hostA_ = host;
  hostB_ = second;
  if (hooks_.send) {
    hooks_.send(hostA_);
    hooks_.send(hostB_);
  }
}

void CDownSpeedTest::OnReply(const std::wstring& replyHost, int32_t speed) {
  if (!started_ || closed_) return;
  if (replyHost == hostA_) {
    doneA_ = true;
    resultA_ = speed;
    engine::WriteSyncLog(1, L"[DownSpeedTest] [%s,%d]\r\n", hostA_, resultA_);
  } else if (replyHost == hostB_) {
    doneB_ = true;
    resultB_ = speed;
    engine::WriteSyncLog(1, L"[DownSpeedTest] [%s,%d]\r\n", hostB_, resultB_);
  } else {
    engine::WriteSyncLog(1, L"[DownSpeedTest] error [%s|%s|%s]\r\n", replyHost, hostA_, hostB_);
    return;
  }
  if (!doneA_ || !doneB_) return;
  closed_ = true;
  if (hooks_.report) hooks_.report(hostA_, resultA_, hostB_, resultB_);
  const int64_t now = hooks_.now ? hooks_.now() : 0;
  if (hooks_.storeLastTime) hooks_.storeLastTime(now);
  engine::WriteSyncLog(1, L"[DownSpeedTest] End\r\n");
}

}  // namespace skysync
