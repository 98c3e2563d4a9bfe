// The download speed test: at most once every ten days, the first large enough download
// has one small file fetched from each of its two download addresses, and the two speeds go
// to the statistics ("tsspeed"). Engine thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace skysync {

struct DownSpeedTestHooks {
  // The [user] value "DownSpeedTestTime": Unix seconds of the last finished test.
  std::function<int64_t()> readLastTime;
  std::function<void(int64_t)> storeLastTime;
  std::function<int64_t()> now;  // Unix seconds
  // Sends the test request to the host; false when nothing was sent.
  std::function<bool(const std::wstring& host)> send;
  std::function<void(const std::wstring& host1, int32_t speed1, const std::wstring& host2, int32_t speed2)> report;
};

class CDownSpeedTest {
 public:
  static constexpr uint64_t kMinFileSize = 524288;
  static constexpr int64_t kSpacingSeconds = 864000;

  explicit CDownSpeedTest(DownSpeedTestHooks hooks) : hooks_(std::move(hooks)) {}

  // A download task sent a block request to `host`; `further` is its comma-separated list
  // of further addresses, the first of which is the second address tested.
  void MaybeStart(uint64_t fileSize, const std::wstring& host, const std::wstring& further);
  // The reply of a test request that went to `replyHost`, with the library's speed figure.
  void OnReply(const std::wstring& replyHost, int32_t speed);

  bool Started() const { return started_; }
  bool Closed() const { return closed_; }

 private:
  DownSpeedTestHooks hooks_;
  int64_t lastTime_ = 0;
  bool started_ = false, closed_ = false;
  bool doneA_ = false, doneB_ = false;
  std::wstring hostA_, hostB_;
  int32_t resultA_ = 0, resultB_ = 0;
};

// The first address of a comma-separated list that is not `except` (spaces trimmed).
std::wstring FirstOtherAddress(const std::wstring& list, const std::wstring& except);

}  // namespace skysync
