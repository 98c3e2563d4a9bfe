// The simulated reader: a thread answering frames on the master side of a pseudo-terminal.
#include "cardreader/simulated_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace cardreader {

SimulatedReader::SimulatedReader() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    if (master_ >= 0) ::close(master_);
    throw std::runtime_error("no pseudo-terminal for the simulated card reader");
  }
  char name[128];
  if (::ptsname_r(master_, name, sizeof name) != 0) {
    ::close(master_);
    throw std::runtime_error("no pseudo-terminal name for the simulated card reader");
  }
  path_ = name;
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios tio{};
  if (slave_ < 0 || ::tcgetattr(slave_, &tio) != 0 || (::cfmakeraw(&tio), ::tcsetattr(slave_, TCSANOW, &tio)) != 0 ||
      ::pipe2(wake_, O_CLOEXEC) != 0) {
    if (slave_ >= 0) ::close(slave_);
    ::close(master_);
    throw std::runtime_error("cannot set up the simulated card reader's terminal");
  }
  thread_ = std::thread([this] { Run(); });
}

SimulatedReader::~SimulatedReader() {
  const char stop = 'x';
  (void)!::write(wake_[1], &stop, 1);
  thread_.join();
  ::close(wake_[0]);
  ::close(wake_[1]);
  ::close(slave_);
  ::close(master_);
}

void SimulatedReader::PutCard(Bytes serial) {
  std::lock_guard lock(mutex_);
  card_ = std::move(serial);
}

void SimulatedReader::TakeCard() {
  std::lock_guard lock(mutex_);
  card_.clear();
}

void SimulatedReader::SetMode(Mode m) {
  std::lock_guard lock(mutex_);
  mode_ = m;
}

void SimulatedReader::Run() {
  FrameReader reader;
  for (;;) {
    pollfd p[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) continue;
    if (p[1].revents) return;
    if (!(p[0].revents & POLLIN)) {
      // No client has the terminal open at the moment: wait a little for one.
      pollfd w{wake_[0], POLLIN, 0};
      if (::poll(&w, 1, 5) > 0) return;
      continue;
    }
    std::uint8_t chunk[128];
    const ssize_t n = ::read(master_, chunk, sizeof chunk);
    if (n <= 0) continue;
    reader.Feed(chunk, static_cast<std::size_t>(n));
    Frame f;
    for (FrameReader::State st; (st = reader.Next(&f)) != FrameReader::State::kNeedMore;) {
      if (st == FrameReader::State::kFrame) Answer(f);
    }
  }
}

void SimulatedReader::Answer(const Frame& command) {
  Mode mode;
  Bytes card;
  {
    std::lock_guard lock(mutex_);
    mode = mode_;
    card = card_;
  }
  if (mode == Mode::kOff) return;
  constexpr std::uint8_t kRefused = 1;
  Frame answer{0, {}};
  switch (command.code) {
    case kCmdPing:
      break;
    case kCmdRequest:
      if (card.empty()) answer.code = kRefused;
      else answer.data = {0x04, 0x00};
      break;
    case kCmdAnticoll:
      if (card.empty()) answer.code = kRefused;
      else answer.data = card;
      break;
    case kCmdBeep:
      ++beeps_;
      break;
    case kCmdSelect: {
      // The card answers to the first bytes of its serial.
      const bool matches = !card.empty() && command.data.size() <= card.size() &&
                           std::equal(command.data.begin(), command.data.end(), card.begin());
      if (mode == Mode::kFailSelect || !matches) {
        answer.code = kRefused;
      } else {
        ++selections_;
        answer.data = {0x08};
      }
      break;
    }
    default:
      answer.code = kRefused;
  }
  Bytes bytes = EncodeFrame(answer);
  if (mode == Mode::kGarbled) bytes[bytes.size() - 2] ^= 0x5A;
  if (mode == Mode::kTruncated) bytes.resize(bytes.size() / 2);
  (void)!::write(master_, bytes.data(), bytes.size());
}

}  // namespace cardreader
