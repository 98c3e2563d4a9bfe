// A stand-in for the usbmux daemon and the Apple devices behind it, for tests. It listens on
// a UNIX socket (point clients at it with USBMUXD_SOCKET_ADDRESS="UNIX:<path>", see
// `SocketAddress`) and serves, in the daemon's plist protocol: ListDevices, Listen (Attached
// and Detached as devices come and go), ReadPairRecord, ReadBUID and Connect. A connection
// to a device's port 62078 is its lockdown service (QueryType, GetValue, StartSession, which
// turns the connection into TLS with the certificates of the pairing record, StartService
// "com.apple.afc", StopSession, Goodbye); to the port StartService names, its AFC service
// (read directory, file info, open, read, close) over a folder standing for the media folder.
//
// Each device has a pairing record unless made unpaired; a locked one refuses the session
// ("PasswordProtected"). What the clients asked is kept, one line per request.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace idevice_sim {

struct SimDevice {
  std::string udid;
  std::string name = "iPhone";       // lockdown's DeviceName
  std::filesystem::path media;       // the folder standing for the media folder
  bool paired = true;                // a pairing record is served for it
  bool locked = false;               // StartSession answers "PasswordProtected"
};

class AppleDeviceSim {
 public:
  static constexpr uint16_t kLockdownPort = 62078;
  static constexpr uint16_t kAfcPort = 49152;

  explicit AppleDeviceSim(std::filesystem::path socketPath);
  ~AppleDeviceSim();
  AppleDeviceSim(const AppleDeviceSim&) = delete;
  AppleDeviceSim& operator=(const AppleDeviceSim&) = delete;

  // Makes the certificates and listens; false when the socket cannot be made.
  bool Start();
  void Stop();
  std::string SocketAddress() const { return "UNIX:" + socket_.string(); }

  // Plugged in: listeners hear "Attached". Answers its device number.
  int Attach(const SimDevice& device);
  // Pulled out: listeners hear "Detached" and its open connections break.
  void Detach(const std::string& udid);

  // An extra entry `name` in the listing of `folder` (an AFC path such as "/DCIM/100APPLE"),
  // read as the file `backing` (relative to the media folder): names no real folder can
  // hold, such as "../x.JPG" or "a/b.JPG".
  void AddListedName(const std::string& udid, const std::string& folder, const std::string& name,
                     const std::string& backing);

  // Called on the connection's thread before each AFC request is answered, with the
  // request's name ("ReadDir", "FileInfo", "Open", "Read", "Close") and path ("" for reads).
  void SetAfcHook(std::function<void(const std::string& udid, const std::string& op, const std::string& path)> hook);

  // What the clients sent, one line each: "usbmux <MessageType>", "lockdown <Request>[ <Key>]",
  // "afc <op> <path>".
  std::vector<std::string> Requests();
  size_t Count(const std::string& line);

 private:
  struct Device {
    SimDevice info;
    int id = 0;
    std::map<std::string, std::string> aliases;  // AFC path -> backing relative path
    std::vector<std::pair<std::string, std::string>> listed;  // folder, extra name
  };
  struct Keys;
  struct Connection;
  void AcceptLoop();
  void Serve(std::shared_ptr<Connection> c);
  void ServeLockdown(std::shared_ptr<Connection> c, std::string udid);
  void ServeAfc(std::shared_ptr<Connection> c, std::string udid);
  void Record(const std::string& line);
  void Broadcast(const std::string& xml);
  std::string PairRecordXml(const std::string& udid);

  std::filesystem::path socket_;
  int listenFd_ = -1;
  int wakeFds_[2] = {-1, -1};
  std::thread acceptor_;
  std::unique_ptr<Keys> keys_;

  std::mutex lock_;
  std::map<std::string, Device> devices_;  // by UDID
  int nextId_ = 1;
  std::vector<std::shared_ptr<Connection>> connections_;
  std::vector<std::thread> threads_;
  std::vector<std::string> requests_;
  std::function<void(const std::string&, const std::string&, const std::string&)> afcHook_;
  bool stopping_ = false;
};

}  // namespace idevice_sim
