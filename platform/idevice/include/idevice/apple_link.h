// Apple devices attached through the usbmux daemon (USB only): which are there, their
// arrivals and removals, lockdown's name for each and whether it lets this computer in, and
// the device's media folder read over AFC. Texts are UTF-8; AFC paths start at the media
// folder ("/DCIM/100APPLE").
//
// Nothing here knows windows or threads of the caller: a watch calls its function on the
// library's own thread, and the caller hands the event on to its own.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace idevice {

// The UDIDs of the devices attached by USB now; empty when the daemon cannot be reached.
std::vector<std::string> AttachedDevices();
bool IsAttached(const std::string& udid);

struct DeviceEvent {
  enum Kind { kAttached, kDetached };
  Kind kind = kAttached;
  std::string udid;
};

// Arrivals and removals as the daemon reports them, from Start until Stop (or destruction).
// The daemon reports every device already attached as an arrival first. `onEvent` runs on
// the library's thread, one event at a time; once Stop returned it is not called again.
class DeviceWatch {
 public:
  DeviceWatch() = default;
  ~DeviceWatch();
  DeviceWatch(const DeviceWatch&) = delete;
  DeviceWatch& operator=(const DeviceWatch&) = delete;
  bool Start(std::function<void(const DeviceEvent&)> onEvent);
  void Stop();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// How far this computer gets into a device.
enum class Access {
  kReady,      // paired, unlocked: its media folder can be read
  kNotPaired,  // no pairing record: the device has not been told to trust this computer
  kLocked,     // the device asks for its passcode
  kGone,       // not attached (any more)
  kFailed,     // any other refusal; `detail` says which
};

struct DeviceAccess {
  Access access = Access::kFailed;
  std::string name;    // lockdown's DeviceName; may be empty when the device did not answer
  std::string detail;  // the library's error text when not ready
};

struct FileStat {
  bool folder = false;
  bool link = false;
  uint64_t size = 0;
  int64_t modifiedNs = 0;  // nanoseconds since 1970
  int64_t createdNs = 0;
};

// One AFC connection to a device's media folder. Not for use from two threads at once.
class AfcSession {
 public:
  ~AfcSession();
  AfcSession(const AfcSession&) = delete;
  AfcSession& operator=(const AfcSession&) = delete;

  // The name and access of a device; with kReady and `session`, the AFC connection too.
  static DeviceAccess Open(const std::string& udid, std::unique_ptr<AfcSession>* session);

  const std::string& Udid() const { return udid_; }
  // The names in a folder (without "." and ".."); false when it cannot be read.
  bool ReadDir(const std::string& path, std::vector<std::string>& names);
  bool Stat(const std::string& path, FileStat& out);
  // The file's bytes, chunk by chunk, to `sink` (false from it stops the read); false when
  // the file cannot be opened or a read fails before its end.
  bool ReadFile(const std::string& path, const std::function<bool(const char*, size_t)>& sink);
  // A request failed because the connection broke (the device went, or the daemon did).
  bool Broken() const { return broken_; }

 private:
  struct Handles;
  AfcSession(std::string udid, std::unique_ptr<Handles> handles);
  bool Check(int error);

  std::string udid_;
  std::unique_ptr<Handles> handles_;
  bool broken_ = false;
};

}  // namespace idevice
