// The rf_* calls over a POSIX serial line.
#include "cardreader/masterrd.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>

#include "cardreader/frame.h"
#include "cardreader/port.h"

namespace cardreader {
namespace {

std::mutex g_mutex;  // guards everything below; the calls may come from any one thread
std::map<int, std::string> g_devices;
std::atomic<int> g_timeoutMs{100};
int g_fd = -1;

speed_t SpeedFor(long baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
  }
}

void CloseLocked() {
  if (g_fd >= 0) ::close(g_fd);
  g_fd = -1;
}

bool WriteAll(int fd, const Bytes& bytes) {
  std::size_t done = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_timeoutMs.load());
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, static_cast<int>(left.count()));
  }
  return true;
}

// Sends one command and waits for its answer. kOk with *answer, or why not.
int Exchange(const Frame& command, Frame* answer) {
  if (g_fd < 0) return kNotOpen;
  ::tcflush(g_fd, TCIFLUSH);  // a late answer to an earlier command is not this one's
  if (!WriteAll(g_fd, EncodeFrame(command))) return kNoAnswer;
  FrameReader reader;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_timeoutMs.load());
  bool sawBad = false;
  for (;;) {
    Frame f;
    for (;;) {
      const auto st = reader.Next(&f);
      if (st == FrameReader::State::kFrame) {
        *answer = std::move(f);
        return kOk;
      }
      if (st == FrameReader::State::kNeedMore) break;
      sawBad = true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return sawBad ? kBadFrame : kNoAnswer;
    pollfd p{g_fd, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) continue;  // the deadline check above ends it
    if (p.revents & (POLLERR | POLLNVAL)) return kNoAnswer;
    std::uint8_t chunk[128];
    const ssize_t n = ::read(g_fd, chunk, sizeof chunk);
    if (n > 0) {
      reader.Feed(chunk, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      return kNoAnswer;  // hung up
    }
  }
}

// One exchange whose answer must carry status 0.
int Call(std::uint8_t code, Bytes data, Frame* answer, int refused) {
  const int r = Exchange(Frame{code, std::move(data)}, answer);
  if (r != kOk) return r;
  return answer->code == 0 ? kOk : refused;
}

}  // namespace

void SetPortDevice(int port, const std::string& path) {
  std::lock_guard lock(g_mutex);
  if (path.empty()) g_devices.erase(port);
  else g_devices[port] = path;
}

std::string PortDevice(int port) {
  {
    std::lock_guard lock(g_mutex);
    if (auto it = g_devices.find(port); it != g_devices.end()) return it->second;
  }
  const std::string var = "CARDREADER_COM" + std::to_string(port);
  if (const char* env = std::getenv(var.c_str()); env && *env) return env;
  return "/dev/ttyS" + std::to_string(port - 1);
}

void SetReplyTimeoutMs(int ms) { g_timeoutMs = ms > 0 ? ms : 1; }
int ReplyTimeoutMs() { return g_timeoutMs.load(); }

}  // namespace cardreader

using namespace cardreader;

extern "C" {

int rf_init_com(int port, long baud) {
  if (port < 1) return kNoPort;
  const std::string device = PortDevice(port);
  const speed_t speed = SpeedFor(baud);
  std::lock_guard lock(g_mutex);
  CloseLocked();  // every attempt opens the port afresh
  if (speed == B0) return kBadArgument;
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return kNoPort;
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) {
    ::close(fd);
    return kNoPort;
  }
  ::cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  ::cfsetispeed(&tio, speed);
  ::cfsetospeed(&tio, speed);
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
    ::close(fd);
    return kNoPort;
  }
  g_fd = fd;
  Frame answer;
  const int r = Call(kCmdPing, {}, &answer, kNoPort);
  if (r != kOk) {
    CloseLocked();
    return r == kNoAnswer || r == kBadFrame ? kNoPort : r;
  }
  return kOk;
}

int rf_request(std::uint16_t, std::uint8_t mode, std::uint16_t* cardType) {
  if (!cardType) return kBadArgument;
  std::lock_guard lock(g_mutex);
  Frame answer;
  const int r = Call(kCmdRequest, {mode}, &answer, kNoCard);
  if (r != kOk) return r;
  if (answer.data.size() != 2) return kBadFrame;
  *cardType = static_cast<std::uint16_t>(answer.data[0] | (answer.data[1] << 8));
  return kOk;
}

int rf_anticoll(std::uint16_t, std::uint8_t, std::uint8_t* serial, std::uint8_t* length) {
  if (!serial || !length) return kBadArgument;
  std::lock_guard lock(g_mutex);
  Frame answer;
  const int r = Call(kCmdAnticoll, {}, &answer, kNoCard);
  if (r != kOk) return r;
  // ISO 14443 A serials have 4, 7 or 10 bytes.
  const std::size_t n = answer.data.size();
  if (n != 4 && n != 7 && n != 10) return kBadFrame;
  std::copy(answer.data.begin(), answer.data.end(), serial);
  *length = static_cast<std::uint8_t>(n);
  return kOk;
}

int rf_beep(std::uint16_t, std::uint8_t msec) {
  std::lock_guard lock(g_mutex);
  Frame answer;
  return Call(kCmdBeep, {msec}, &answer, kNoCard);
}

int rf_select(std::uint16_t, const std::uint8_t* serial, std::uint8_t length, std::uint8_t* size) {
  if (!serial || !size || length == 0 || length > 10) return kBadArgument;
  std::lock_guard lock(g_mutex);
  Frame answer;
  const int r = Call(kCmdSelect, Bytes(serial, serial + length), &answer, kNoCard);
  if (r != kOk) return r;
  if (answer.data.size() != 1) return kBadFrame;
  *size = answer.data[0];
  return kOk;
}

int rf_ClosePort() {
  std::lock_guard lock(g_mutex);
  CloseLocked();
  return kOk;
}

}  // extern "C"
