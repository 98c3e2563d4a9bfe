// Encoding and decoding of the reader's frames.
#include "cardreader/frame.h"

#include <algorithm>

namespace cardreader {

Bytes EncodeFrame(const Frame& f) {
  const auto len = static_cast<std::uint8_t>(1 + f.data.size());
  Bytes out{kStx, len, f.code};
  std::uint8_t sum = len ^ f.code;
  for (std::uint8_t b : f.data) {
    out.push_back(b);
    sum ^= b;
  }
  out.push_back(sum);
  out.push_back(kEtx);
  return out;
}

void FrameReader::Feed(const std::uint8_t* p, std::size_t n) { buf_.insert(buf_.end(), p, p + n); }

FrameReader::State FrameReader::Next(Frame* out) {
  // Skip noise before a frame's start.
  auto stx = std::find(buf_.begin(), buf_.end(), kStx);
  buf_.erase(buf_.begin(), stx);
  if (buf_.size() < 2) return State::kNeedMore;
  const std::size_t len = buf_[1];
  auto dropFrameStart = [this] {
    buf_.erase(buf_.begin());  // the next STX, if any, starts over
    return State::kBad;
  };
  if (len < 1 || len > kMaxBody) return dropFrameStart();
  if (buf_.size() < len + 4) return State::kNeedMore;
  std::uint8_t sum = 0;
  for (std::size_t i = 1; i < len + 2; ++i) sum ^= buf_[i];
  if (buf_[len + 2] != sum || buf_[len + 3] != kEtx) return dropFrameStart();
  out->code = buf_[2];
  out->data.assign(buf_.begin() + 3, buf_.begin() + 2 + static_cast<std::ptrdiff_t>(len));
  buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(len + 4));
  return State::kFrame;
}

}  // namespace cardreader
