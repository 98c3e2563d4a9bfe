// The reader's line protocol: one frame per command and one per answer.
//
//   STX(0x02) LEN CODE DATA... SUM ETX(0x03)
//
// LEN counts CODE and DATA (1..64); SUM is the XOR of LEN, CODE and DATA. A command's CODE
// names the command; an answer's CODE is its status (0 success). Example: a request for all
// cards is 02 02 01 52 51 03; the answer "card of type 0x0004" is 02 03 00 04 00 07 03.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace cardreader {

using Bytes = std::vector<std::uint8_t>;

enum Command : std::uint8_t {
  kCmdPing = 0x00,
  kCmdRequest = 0x01,
  kCmdAnticoll = 0x02,
  kCmdBeep = 0x03,
  kCmdSelect = 0x04,
};

inline constexpr std::uint8_t kStx = 0x02;
inline constexpr std::uint8_t kEtx = 0x03;
inline constexpr std::size_t kMaxBody = 64;  // CODE and DATA together

struct Frame {
  std::uint8_t code = 0;
  Bytes data;
};

Bytes EncodeFrame(const Frame& f);

// Reads frames out of a byte stream as they arrive.
class FrameReader {
 public:
  enum class State { kNeedMore, kFrame, kBad };
  // Adds bytes; then Next() until it says kNeedMore.
  void Feed(const std::uint8_t* p, std::size_t n);
  // kFrame: *out holds the next frame. kBad: the bytes up to the next STX are dropped.
  // Bytes before a STX are skipped silently.
  State Next(Frame* out);

 private:
  Bytes buf_;
};

}  // namespace cardreader
