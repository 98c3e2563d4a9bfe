// The Apple device stand-in (idevice_sim/apple_device_sim.h).
#include "idevice_sim/apple_device_sim.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <plist/plist.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>

namespace idevice_sim {

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kPlistMessage = 8;
// The pairing record carries this id and StartSession compares the client's HostID with it, so
// both have to read the same constant for a session to open.
constexpr const char* kHostId = "5B3C1A7E-2F44-4D0B-9A61-3E0C2B7D9F10";
// Sent both as the ReadBUID answer and as the pairing record's SystemBUID, so the two agree for a
// client that compares them.
constexpr const char* kBuid = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";

// ---- plist helpers ----

struct Plist {
  // Owned: the destructor frees this node with everything below it. Copying is deleted because two
  // owners would free the same tree twice.
  plist_t node = nullptr;
  Plist() = default;
  explicit Plist(plist_t n) : node(n) {}
  ~Plist() {
    if (node) plist_free(node);
  }
  Plist(const Plist&) = delete;
  Plist& operator=(const Plist&) = delete;
  // The item fetched from the dictionary is borrowed and must not be freed, while the string value
  // is a fresh allocation that must be. A missing key, a value of another type and a null node all
  // give "", so callers can compare without checking first.
  std::string String(const char* key) const {
    plist_t item = node ? plist_dict_get_item(node, key) : nullptr;
    if (!item || plist_get_node_type(item) != PLIST_STRING) return std::string();
    char* value = nullptr;
    plist_get_string_val(item, &value);
    std::string out = value ? value : "";
    std::free(value);
    return out;
  }
  // A missing or non-integer value reads as 0. For DeviceID that matches no device, since
  // numbering starts at 1.
  uint64_t Uint(const char* key) const {
    plist_t item = node ? plist_dict_get_item(node, key) : nullptr;
    uint64_t value = 0;
    if (item && plist_get_node_type(item) == PLIST_UINT) plist_get_uint_val(item, &value);
    return value;
  }
};

std::string ToXml(plist_t node) {
  char* xml = nullptr;
  uint32_t length = 0;
  plist_to_xml(node, &xml, &length);
  std::string out(xml ? xml : "", length);
  std::free(xml);
  return out;
}

// The new dictionary takes ownership of every value passed in, so callers free only the outermost
// node, usually by wrapping it in Plist.
plist_t Dict(std::initializer_list<std::pair<const char*, plist_t>> items) {
  plist_t d = plist_new_dict();
  for (const auto& [key, value] : items) plist_dict_set_item(d, key, value);
  return d;
}

// Numbers used below: 0 when the request succeeded, 1 for an unknown message type, 2 for a device
// that is not there or has no pairing record, 3 for a port nobody serves, 6 for a message that is
// not a plist.
std::string ResultXml(uint64_t number) {
  Plist p(Dict({{"MessageType", plist_new_string("Result")}, {"Number", plist_new_uint(number)}}));
  return ToXml(p.node);
}

plist_t Properties(const std::string& udid, int id) {
  return Dict({{"ConnectionSpeed", plist_new_uint(480000000)},
               {"ConnectionType", plist_new_string("USB")},
               {"DeviceID", plist_new_uint(static_cast<uint64_t>(id))},
               {"LocationID", plist_new_uint(0x14100000)},
               {"ProductID", plist_new_uint(0x12a8)},
               {"SerialNumber", plist_new_string(udid.c_str())},
               {"USBSerialNumber", plist_new_string(udid.c_str())}});
}

// The daemon's word that a device is there: a listener hears it as the device comes, and
// ListDevices answers one for each device.
plist_t AttachedMessage(const std::string& udid, int id) {
  return Dict({{"MessageType", plist_new_string("Attached")},
               {"DeviceID", plist_new_uint(static_cast<uint64_t>(id))},
               {"Properties", Properties(udid, id)}});
}

// ---- certificates ----

// What `write` puts into a memory BIO, as text.
template <class Write>
std::string PemText(Write write) {
  // The pointer from BIO_get_mem_data belongs to the BIO, so the text is copied out before
  // BIO_free.
  BIO* bio = BIO_new(BIO_s_mem());
  write(bio);
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  std::string out(data, static_cast<size_t>(n));
  BIO_free(bio);
  return out;
}

std::string Pem(EVP_PKEY* key) {
  return PemText([&](BIO* bio) { PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr); });
}

std::string Pem(X509* cert) {
  return PemText([&](BIO* bio) { PEM_write_bio_X509(bio, cert); });
}

// Makes a certificate for `key`, signed by `signer`. A null issuer makes it self-signed: its own
// subject becomes the issuer name, which is why the CN is added before the issuer is set. The
// caller owns the result.
X509* MakeCert(EVP_PKEY* key, EVP_PKEY* signer, X509* issuer, long serial, const char* cn, bool ca) {
  X509* cert = X509_new();
  // X.509 counts versions from zero, so 2 means version 3, the one that may carry extensions.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  // Valid from an hour ago, so a peer whose clock runs slightly behind still accepts it.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24 * 365);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
  X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer ? issuer : cert, cert, nullptr, nullptr, 0);
  if (X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_basic_constraints, ca ? "critical,CA:TRUE" : "critical,CA:FALSE")) {
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
  // Signing comes last because the signature covers all the fields and extensions set above.
  X509_sign(cert, signer, EVP_sha256());
  return cert;
}

// ---- socket helpers ----

bool SendAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// True only when all `size` bytes came. A peer closing halfway and a shutdown from Detach or Stop
// both give false, which is how the serving loops learn to end.
bool RecvAll(int fd, void* data, size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = ::recv(fd, p, size, 0);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Builds the number from the last byte down, whatever the host's byte order: 28 00 00 00 00 00 00
// 00 (hex) gives 40. The unsigned char cast keeps bytes above 0x7F from being sign-extended into
// the higher bits.
uint64_t Le64(const char* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

// The reverse of Le64, appending eight bytes: 300 goes out as 2C 01 followed by six zero bytes.
void PutLe64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A path of the media folder, ".." and "." taken lexically; false when it leaves the folder.
bool Resolve(const fs::path& media, const std::string& afcPath, fs::path& out) {
  std::vector<std::string> parts;
  size_t start = 0;
  // `<=` lets the last part through, and an empty path makes one turn with an empty part, giving
  // the media folder itself. "/DCIM/../x" leaves the single part "x"; "/../x" meets ".." with
  // nothing to pop and fails.
  while (start <= afcPath.size()) {
    size_t slash = afcPath.find('/', start);
    if (slash == std::string::npos) slash = afcPath.size();
    const std::string part = afcPath.substr(start, slash - start);
    if (part == "..") {
      if (parts.empty()) return false;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = slash + 1;
  }
  out = media;
  for (const std::string& p : parts) out /= p;
  return true;
}

// One spelling for paths used as keys: "DCIM//100APPLE/" becomes "/DCIM/100APPLE" and "" becomes
// "/". Unlike Resolve it keeps "." and "..", which the extra listed names depend on.
std::string Normal(const std::string& afcPath) {
  std::string out;
  for (char c : afcPath) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  if (out.empty() || out[0] != '/') out.insert(out.begin(), '/');
  return out;
}

}  // namespace

// The PEM texts go into the pairing record. The device's certificate and key are also loaded in
// `ctx`, from which every lockdown TLS session is made, so a client can check the session against
// the record it read.
struct AppleDeviceSim::Keys {
  std::string rootCert, rootKey, hostCert, hostKey, deviceCert, deviceKey;
  SSL_CTX* ctx = nullptr;
  ~Keys() {
    if (ctx) SSL_CTX_free(ctx);
  }
};

// One accepted socket, shared by its serving thread, by `connections_` and for a moment by
// Broadcast, so it lives until the last of them lets go. `udid` and `listener` are written and
// read under the simulator's lock_.
struct AppleDeviceSim::Connection {
  int fd = -1;
  std::string udid;  // the device it is connected to, once it is
  bool listener = false;
  std::mutex writeLock;
  SSL* ssl = nullptr;
  // SSL_set_fd leaves the descriptor with its caller, so it is closed here, after the SSL object
  // that uses it is gone.
  ~Connection() {
    if (ssl) SSL_free(ssl);
    if (fd >= 0) ::close(fd);
  }
  // One usbmux frame: header (length, version 1, plist, tag), then the XML.
  bool SendMux(const std::string& xml, uint32_t tag) {
    // A listener can be written to by its own thread and by a thread in Broadcast. The lock keeps
    // header and body together so that two frames never mix.
    std::lock_guard<std::mutex> hold(writeLock);
    // The length counts the 16 header bytes too: 300 bytes of XML give 316. Replies repeat the
    // request's tag, and the unasked Attached and Detached messages use 0.
    uint32_t header[4] = {static_cast<uint32_t>(16 + xml.size()), 1, kPlistMessage, tag};
    return SendAll(fd, header, sizeof header) && SendAll(fd, xml.data(), xml.size());
  }
  // Plain until `ssl` is set and TLS from then on, so the lockdown code reads the same way before
  // and after StartSession. SSL_read may return less than asked, for instance at the end of a TLS
  // record, hence the loop.
  bool Read(void* data, size_t size) {
    if (!ssl) return RecvAll(fd, data, size);
    char* p = static_cast<char*>(data);
    while (size > 0) {
      const int n = SSL_read(ssl, p, static_cast<int>(size));
      if (n <= 0) return false;
      p += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }
  bool Write(const void* data, size_t size) {
    if (!ssl) return SendAll(fd, data, size);
    return SSL_write(ssl, data, static_cast<int>(size)) == static_cast<int>(size);
  }
  // Lockdown's frame: a big-endian length, then the plist.
  bool ReadPlist(Plist& out) {
    uint32_t length = 0;
    if (!Read(&length, 4)) return false;
    length = ntohl(length);
    // Checked before the buffer is allocated, so a nonsense length cannot ask for gigabytes.
    // Exactly 1 MiB still passes.
    if (length == 0 || length > (1u << 20)) return false;
    std::string body(length, '\0');
    if (!Read(body.data(), length)) return false;
    plist_from_memory(body.data(), length, &out.node);
    return out.node != nullptr;
  }
  bool WritePlist(plist_t node) {
    const std::string xml = ToXml(node);
    const uint32_t length = htonl(static_cast<uint32_t>(xml.size()));
    return Write(&length, 4) && Write(xml.data(), xml.size());
  }
};

AppleDeviceSim::AppleDeviceSim(fs::path socketPath) : socket_(std::move(socketPath)) {}

// The threads must be joined before their members go: destroying a joinable std::thread ends the
// program.
AppleDeviceSim::~AppleDeviceSim() { Stop(); }

bool AppleDeviceSim::Start() {
  ::signal(SIGPIPE, SIG_IGN);  // a TLS write to a client that went must not end the program
  // Each Start makes a fresh root and two certificates signed by it, one for the host and one for
  // the device. Clients get them only through ReadPairRecord.
  keys_ = std::make_unique<Keys>();
  EVP_PKEY* rootKey = EVP_RSA_gen(2048);
  EVP_PKEY* hostKey = EVP_RSA_gen(2048);
  EVP_PKEY* deviceKey = EVP_RSA_gen(2048);
  X509* root = MakeCert(rootKey, rootKey, nullptr, 1, "Root", true);
  X509* host = MakeCert(hostKey, rootKey, root, 2, "Host", false);
  X509* device = MakeCert(deviceKey, rootKey, root, 3, "Device", false);
  keys_->rootCert = Pem(root);
  keys_->rootKey = Pem(rootKey);
  keys_->hostCert = Pem(host);
  keys_->hostKey = Pem(hostKey);
  keys_->deviceCert = Pem(device);
  keys_->deviceKey = Pem(deviceKey);
  keys_->ctx = SSL_CTX_new(TLS_server_method());
  // OpenSSL 3 refuses TLS 1.0 at its higher security levels, so level 0 is what makes the minimum
  // version on the next line take effect.
  SSL_CTX_set_security_level(keys_->ctx, 0);
  SSL_CTX_set_min_proto_version(keys_->ctx, TLS1_VERSION);
  SSL_CTX_use_certificate(keys_->ctx, device);
  SSL_CTX_use_PrivateKey(keys_->ctx, deviceKey);
  // The client is not asked for a certificate; StartSession tells a paired host by its HostID
  // alone.
  SSL_CTX_set_verify(keys_->ctx, SSL_VERIFY_NONE, nullptr);
  // The context holds its own references to the device's certificate and key, so the local ones
  // can all be released here.
  X509_free(root);
  X509_free(host);
  X509_free(device);
  EVP_PKEY_free(rootKey);
  EVP_PKEY_free(hostKey);
  EVP_PKEY_free(deviceKey);

  std::error_code ec;
  // A socket file left by an earlier run would make bind fail with "address in use".
  fs::remove(socket_, ec);
  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = socket_.string();
  // sun_path must also hold the terminating zero, so a path exactly as long as the array is
  // refused too. The copy below takes size + 1 bytes for that zero.
  if (listenFd_ < 0 || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listenFd_, 16) != 0)
    return false;
  // Made before the thread starts, since AcceptLoop polls its read end from the first turn.
  if (::pipe2(wakeFds_, O_CLOEXEC) != 0) return false;
  acceptor_ = std::thread([this] { AcceptLoop(); });
  return true;
}

// The order matters: first the acceptor ends, so no connection can be added; then the sockets are
// shut down to wake threads blocked in a read; then those threads are joined; only then are the
// connections dropped and descriptors closed. A second call finds nothing left to do.
void AppleDeviceSim::Stop() {
  if (acceptor_.joinable()) {
    const char stop = 1;
    (void)!::write(wakeFds_[1], &stop, 1);
    acceptor_.join();
  }
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
    for (const auto& c : connections_) ::shutdown(c->fd, SHUT_RDWR);
    // The threads are moved out and joined without lock_, because a serving thread may need that
    // lock on its way out and would otherwise never finish.
    threads.swap(threads_);
  }
  for (std::thread& t : threads) t.join();
  {
    std::lock_guard<std::mutex> hold(lock_);
    connections_.clear();
  }
  for (int& fd : wakeFds_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    listenFd_ = -1;
    std::error_code ec;
    fs::remove(socket_, ec);
  }
}

void AppleDeviceSim::AcceptLoop() {
  for (;;) {
    // Waits without a timeout on the listening socket and the wake pipe. Stop writes a byte to the
    // pipe, which is the one way out of a quiet wait.
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    auto c = std::make_shared<Connection>();
    c->fd = fd;
    std::lock_guard<std::mutex> hold(lock_);
    if (stopping_) return;
    // Registered before its thread starts, so Broadcast, Detach and Stop can already find the
    // connection when its first request is served. The lambda holds its own reference.
    connections_.push_back(c);
    threads_.emplace_back([this, c] { Serve(c); });
  }
}

void AppleDeviceSim::Record(const std::string& line) {
  std::lock_guard<std::mutex> hold(lock_);
  requests_.push_back(line);
}

std::vector<std::string> AppleDeviceSim::Requests() {
  std::lock_guard<std::mutex> hold(lock_);
  // A copy, so the caller can go through it while other threads keep recording.
  return requests_;
}

size_t AppleDeviceSim::Count(const std::string& line) {
  std::lock_guard<std::mutex> hold(lock_);
  // Whole lines are compared: counting "lockdown GetValue" does not include "lockdown GetValue
  // DeviceName".
  return static_cast<size_t>(std::count(requests_.begin(), requests_.end(), line));
}

void AppleDeviceSim::SetAfcHook(std::function<void(const std::string&, const std::string&, const std::string&)> hook) {
  std::lock_guard<std::mutex> hold(lock_);
  afcHook_ = std::move(hook);
}

// Picks the listeners under the lock but sends without it, so a client slow to read does not hold
// up the other threads. The shared pointers keep the connections alive meanwhile.
void AppleDeviceSim::Broadcast(const std::string& xml) {
  std::vector<std::shared_ptr<Connection>> listeners;
  {
    std::lock_guard<std::mutex> hold(lock_);
    for (const auto& c : connections_)
      if (c->listener) listeners.push_back(c);
  }
  for (const auto& c : listeners) c->SendMux(xml, 0);
}

int AppleDeviceSim::Attach(const SimDevice& device) {
  int id = 0;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Attaching a UDID that is already there replaces its info and gives it a new number but keeps
    // its extra listed names. Numbers only count up: a device detached as 1 and attached again
    // comes back as 2 or higher.
    Device& d = devices_[device.udid];
    d.info = device;
    d.id = id = nextId_++;
  }
  Plist message(AttachedMessage(device.udid, id));
  Broadcast(ToXml(message.node));
  return id;
}

void AppleDeviceSim::Detach(const std::string& udid) {
  int id = 0;
  {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = devices_.find(udid);
    // An unknown UDID is ignored, and listeners hear nothing.
    if (it == devices_.end()) return;
    id = it->second.id;
    // Erased before its connections are broken, so a service thread that still gets a request in
    // finds no device and ends. The extra names from AddListedName go with the entry. Sockets are
    // shut down rather than closed because their threads still use the descriptors.
    devices_.erase(it);
    for (const auto& c : connections_)
      if (c->udid == udid) ::shutdown(c->fd, SHUT_RDWR);
  }
  Plist message(Dict({{"MessageType", plist_new_string("Detached")}, {"DeviceID", plist_new_uint(static_cast<uint64_t>(id))}}));
  Broadcast(ToXml(message.node));
}

void AppleDeviceSim::AddListedName(const std::string& udid, const std::string& folder, const std::string& name,
                                   const std::string& backing) {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = devices_.find(udid);
  if (it == devices_.end()) return;
  // Kept twice: `listed` makes ReadDir show the name, `aliases` makes FileInfo and Open find its
  // file. For "/DCIM/100APPLE" and "../x.JPG" the alias key is "/DCIM/100APPLE/../x.JPG". The
  // device must be attached first, otherwise nothing is stored.
  it->second.listed.emplace_back(Normal(folder), name);
  it->second.aliases[Normal(folder) + "/" + name] = backing;
}

// Every device gets the same record, as there is one set of keys per Start; whether a device has
// one at all is decided in Serve.
std::string AppleDeviceSim::PairRecordXml(const std::string& udid) {
  (void)udid;
  auto data = [](const std::string& s) { return plist_new_data(s.data(), s.size()); };
  Plist record(Dict({{"DeviceCertificate", data(keys_->deviceCert)},
                     {"HostCertificate", data(keys_->hostCert)},
                     {"HostPrivateKey", data(keys_->hostKey)},
                     {"RootCertificate", data(keys_->rootCert)},
                     {"RootPrivateKey", data(keys_->rootKey)},
                     {"HostID", plist_new_string(kHostId)},
                     {"SystemBUID", plist_new_string(kBuid)},
                     {"WiFiMACAddress", plist_new_string("00:00:00:00:00:00")}}));
  return ToXml(record.node);
}

// The daemon's side of a client connection: requests until it closes, a listener's wait, or
// a Connect that hands the connection to a device's service.
void AppleDeviceSim::Serve(std::shared_ptr<Connection> c) {
  for (;;) {
    uint32_t header[4] = {};
    // The length includes the header, so less than 16 cannot be right and exactly 16 means an
    // empty body. Anything above 1 MiB ends the connection before a buffer is made.
    if (!RecvAll(c->fd, header, sizeof header) || header[0] < 16 || header[0] > (1u << 20)) return;
    std::string body(header[0] - 16, '\0');
    if (!RecvAll(c->fd, body.data(), body.size())) return;
    const uint32_t tag = header[3];
    if (header[2] != kPlistMessage) {
      c->SendMux(ResultXml(6), tag);  // only the plist protocol is spoken here
      continue;
    }
    Plist request;
    plist_from_memory(body.data(), static_cast<uint32_t>(body.size()), &request.node);
    // A body that gave no plist leaves the node null, so the type is "" and the last branch
    // answers with 1.
    const std::string type = request.String("MessageType");
    Record("usbmux " + type);
    if (type == "ListDevices") {
      plist_t list = plist_new_array();
      {
        std::lock_guard<std::mutex> hold(lock_);
        for (const auto& [udid, d] : devices_)
          plist_array_append_item(list, AttachedMessage(udid, d.id));
      }
      Plist reply(Dict({{"DeviceList", list}}));
      c->SendMux(ToXml(reply.node), tag);
    } else if (type == "Listen") {
      std::vector<std::string> attached;
      {
        std::lock_guard<std::mutex> hold(lock_);
        c->listener = true;
        for (const auto& [udid, d] : devices_) {
          Plist m(AttachedMessage(udid, d.id));
          attached.push_back(ToXml(m.node));
        }
        // Sent while lock_ is still held. Broadcast needs that lock to pick its listeners, so no
        // news can reach this client before its Result and the list of devices already there.
        c->SendMux(ResultXml(0), tag);
        for (const std::string& xml : attached) c->SendMux(xml, 0);
      }
      // A listener sends nothing more that matters. Its bytes are thrown away until it closes or
      // Stop shuts the socket down, while Broadcast writes to it from other threads.
      char byte;
      while (::recv(c->fd, &byte, 1, 0) > 0) {
      }
      return;
    } else if (type == "ReadBUID") {
      Plist reply(Dict({{"BUID", plist_new_string(kBuid)}}));
      c->SendMux(ToXml(reply.node), tag);
    } else if (type == "ReadPairRecord") {
      const std::string udid = request.String("PairRecordID");
      bool paired = false;
      {
        std::lock_guard<std::mutex> hold(lock_);
        auto it = devices_.find(udid);
        // A locked device still has its record served; the lock shows only later, in StartSession.
        paired = it != devices_.end() && it->second.info.paired;
      }
      if (!paired) {
        c->SendMux(ResultXml(2), tag);
        continue;
      }
      const std::string xml = PairRecordXml(udid);
      // The record travels as XML text inside a data node, so the client parses a second plist out
      // of the first.
      Plist reply(Dict({{"PairRecordData", plist_new_data(xml.data(), xml.size())}}));
      c->SendMux(ToXml(reply.node), tag);
    } else if (type == "Connect") {
      const int id = static_cast<int>(request.Uint("DeviceID"));
      // The client sends the port in network byte order inside an ordinary integer. On a
      // little-endian machine 62078 (0xF27E) arrives as 32498 (0x7EF2), and ntohs turns it back.
      const uint16_t port = ntohs(static_cast<uint16_t>(request.Uint("PortNumber")));
      std::string udid;
      {
        std::lock_guard<std::mutex> hold(lock_);
        for (const auto& [u, d] : devices_)
          if (d.id == id) udid = u;
        // Set under the same lock as the lookup: a Detach either comes first and the device is not
        // found, or comes later, sees the UDID here and breaks this connection.
        if (!udid.empty()) c->udid = udid;
      }
      if (udid.empty()) {
        c->SendMux(ResultXml(2), tag);
        return;
      }
      if (port != kLockdownPort && port != kAfcPort) {
        c->SendMux(ResultXml(3), tag);
        return;
      }
      Record("connect " + std::to_string(port));
      // The last usbmux frame on this connection. From here on the bytes belong to the chosen
      // service, and its return ends the thread's work.
      if (!c->SendMux(ResultXml(0), tag)) return;
      if (port == kLockdownPort) ServeLockdown(c, udid);
      else ServeAfc(c, udid);
      return;
    } else {
      c->SendMux(ResultXml(1), tag);
    }
  }
}

void AppleDeviceSim::ServeLockdown(std::shared_ptr<Connection> c, std::string udid) {
  for (;;) {
    Plist request;
    if (!c->ReadPlist(request)) return;
    const std::string name = request.String("Request");
    const std::string key = request.String("Key");
    Record("lockdown " + name + (key.empty() ? "" : " " + key));
    // Copied afresh for each request, so attaching the same UDID again with `locked` cleared lets
    // an already open connection start a session on its next try. A detached device ends the loop.
    SimDevice device;
    {
      std::lock_guard<std::mutex> hold(lock_);
      auto it = devices_.find(udid);
      if (it == devices_.end()) return;
      device = it->second.info;
    }
    Plist reply(Dict({{"Request", plist_new_string(name.c_str())}}));
    // Adds the error to the reply already begun, so the client still sees which request it
    // answers.
    auto error = [&](const char* text) { plist_dict_set_item(reply.node, "Error", plist_new_string(text)); };
    if (name == "QueryType") {
      plist_dict_set_item(reply.node, "Type", plist_new_string("com.apple.mobile.lockdown"));
    } else if (name == "GetValue") {
      std::map<std::string, std::string> values = {{"DeviceName", device.name},
                                                   {"ProductVersion", "16.7"},
                                                   {"ProductType", "iPhone14,2"},
                                                   {"DeviceClass", "iPhone"},
                                                   {"UniqueDeviceID", device.udid}};
      if (!key.empty()) plist_dict_set_item(reply.node, "Key", plist_new_string(key.c_str()));
      // Without a key the whole dictionary is the value; with one, only that entry, and a key not
      // in the table gives "MissingValue".
      if (key.empty()) {
        plist_t all = plist_new_dict();
        for (const auto& [k, v] : values) plist_dict_set_item(all, k.c_str(), plist_new_string(v.c_str()));
        plist_dict_set_item(reply.node, "Value", all);
      } else if (values.count(key)) {
        plist_dict_set_item(reply.node, "Value", plist_new_string(values[key].c_str()));
      } else {
        error("MissingValue");
      }
    } else if (name == "StartSession") {
      // Pairing is checked before the lock, so a device both unpaired and locked answers
      // "InvalidHostID".
      if (!device.paired || request.String("HostID") != kHostId) {
        error("InvalidHostID");
      } else if (device.locked) {
        error("PasswordProtected");
      } else {
        plist_dict_set_item(reply.node, "SessionID", plist_new_string("7A1C0D4E-0000-4000-8000-000000000001"));
        plist_dict_set_item(reply.node, "EnableSessionSSL", plist_new_bool(1));
        // This reply must go out before `ssl` is set, because Write switches to TLS as soon as it
        // is. The client reads it in plain and then starts the handshake that SSL_accept waits
        // for.
        if (!c->WritePlist(reply.node)) return;
        c->ssl = SSL_new(keys_->ctx);
        SSL_set_fd(c->ssl, c->fd);
        if (SSL_accept(c->ssl) != 1) {
          Record("lockdown TLS failed");
          return;
        }
        Record("lockdown TLS");
        // The reply has already been sent, so this skips the common WritePlist at the end of the
        // loop.
        continue;
      }
    } else if (name == "StartService") {
      const std::string service = request.String("Service");
      plist_dict_set_item(reply.node, "Service", plist_new_string(service.c_str()));
      // `ssl` doubles as the sign of a session: it is set only after StartSession succeeded.
      if (!c->ssl) {
        error("NoRunningSession");
      } else if (service != "com.apple.afc") {
        error("InvalidService");
      } else {
        // An ordinary number here, unlike the swapped one in Connect. EnableServiceSSL is false
        // because ServeAfc reads and writes the bare socket.
        plist_dict_set_item(reply.node, "Port", plist_new_uint(kAfcPort));
        plist_dict_set_item(reply.node, "EnableServiceSSL", plist_new_bool(0));
      }
    } else if (name == "StopSession") {
      // Answered in TLS; the client then leaves TLS, which this side does by closing.
      c->WritePlist(reply.node);
      return;
    } else if (name == "Goodbye") {
      c->WritePlist(reply.node);
      return;
    } else {
      error("NotSupported");
    }
    if (!c->WritePlist(reply.node)) return;
  }
}

void AppleDeviceSim::ServeAfc(std::shared_ptr<Connection> c, std::string udid) {
  enum : uint64_t { kStatus = 1, kData = 2, kReadDir = 3, kFileInfo = 0x0A, kOpen = 0x0D, kOpenResult = 0x0E,
                    kRead = 0x0F, kClose = 0x14 };
  enum : uint64_t { kSuccess = 0, kUnknown = 1, kNotFound = 8, kIsDir = 9 };
  // Open files belong to this connection: handles count from 1 in each, and whatever the client
  // did not close is closed when the function returns.
  std::map<uint64_t, std::shared_ptr<std::ifstream>> files;
  uint64_t nextHandle = 1;
  for (;;) {
    char header[40];
    if (!RecvAll(c->fd, header, sizeof header) || std::memcmp(header, "CFA6LPAA", 8) != 0) return;
    // The header is five 8-byte fields: the magic, the whole length, this part's length (not
    // looked at), the packet number that the reply repeats, and the operation.
    const uint64_t entire = Le64(header + 8), number = Le64(header + 24), op = Le64(header + 32);
    if (entire < 40 || entire > (1u << 20)) return;
    std::string body(entire - 40, '\0');
    if (!RecvAll(c->fd, body.data(), body.size())) return;
    std::string path;
    // Going through c_str() cuts the path at its terminating zero. Open has eight bytes in front
    // of the path, which are skipped.
    if (op == kReadDir || op == kFileInfo) path = std::string(body.c_str());
    else if (op == kOpen && body.size() > 8) path = std::string(body.c_str() + 8);
    static const std::map<uint64_t, std::string> names = {
        {kReadDir, "ReadDir"}, {kFileInfo, "FileInfo"}, {kOpen, "Open"}, {kRead, "Read"}, {kClose, "Close"}};
    const std::string opName = names.count(op) ? names.at(op) : "op" + std::to_string(op);
    Record("afc " + opName + (path.empty() ? "" : " " + path));
    std::function<void(const std::string&, const std::string&, const std::string&)> hook;
    Device device;
    {
      std::lock_guard<std::mutex> hold(lock_);
      hook = afcHook_;
    }
    // Called without lock_, so a hook may itself call Attach, Detach or AddListedName without
    // deadlocking.
    if (hook) hook(udid, opName, path);
    {
      std::lock_guard<std::mutex> hold(lock_);
      // Looked up only after the hook, so a Detach made there already breaks this very request.
      // The copy lets the file work below run without the lock.
      auto it = devices_.find(udid);
      if (it == devices_.end()) return;
      device = it->second;
    }
    uint64_t replyOp = kStatus;
    std::string payload;
    uint64_t status = kSuccess;
    // The file a path stands for: an extra listed name's backing file, else the tree's.
    auto locate = [&](const std::string& p, fs::path& out) {
      // The alias comes first: Resolve would fold "/DCIM/100APPLE/../x.JPG" into "/DCIM/x.JPG" and
      // miss the backing file.
      auto alias = device.aliases.find(Normal(p));
      if (alias != device.aliases.end()) {
        out = device.info.media / alias->second;
        return true;
      }
      return Resolve(device.info.media, p, out);
    };
    fs::path target;
    std::error_code ec;
    if (op == kReadDir) {
      if (!locate(path, target) || !fs::is_directory(target, ec)) {
        status = kNotFound;
      } else {
        replyOp = kData;
        // Five bytes: ".", zero, "..", zero. The length is given because a plain C string would
        // stop at the first zero.
        payload.append(".\0..\0", 5);
        std::vector<std::string> entries;
        for (const auto& e : fs::directory_iterator(target, ec)) entries.push_back(e.path().filename().string());
        // directory_iterator promises no order, so sorting makes listings repeatable. The extra
        // names follow in the order they were added.
        std::sort(entries.begin(), entries.end());
        for (const auto& [folder, extra] : device.listed)
          if (folder == Normal(path)) entries.push_back(extra);
        for (const std::string& e : entries) payload.append(e.c_str(), e.size() + 1);
      }
    } else if (op == kFileInfo) {
      // symlink_status looks at the link itself, so a link whose target is missing is still
      // reported, as S_IFLNK. Open uses exists, which follows links, and answers kNotFound for it.
      if (!locate(path, target) || !fs::exists(fs::symlink_status(target, ec))) {
        status = kNotFound;
      } else {
        replyOp = kData;
        const auto st = fs::symlink_status(target, ec);
        const bool folder = fs::is_directory(st), link = fs::is_symlink(st);
        const uint64_t size = folder || link ? 0 : fs::file_size(target, ec);
        const auto written = fs::last_write_time(target, ec);
        // The file clock may count from another epoch than the system clock, so the time is
        // converted first. Both time fields then carry nanoseconds since 1970.
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::file_clock::to_sys(written).time_since_epoch())
                            .count();
        // Names and values alternate, each ended by a zero. Blocks are rounded up to units of 512:
        // 1000 bytes give (1000 + 511) / 512 = 2, and an empty file gives 0.
        const std::vector<std::pair<std::string, std::string>> info = {
            {"st_size", std::to_string(size)},
            {"st_blocks", std::to_string((size + 511) / 512)},
            {"st_nlink", "1"},
            {"st_ifmt", folder ? "S_IFDIR" : link ? "S_IFLNK" : "S_IFREG"},
            {"st_mtime", std::to_string(ns)},
            {"st_birthtime", std::to_string(ns)}};
        for (const auto& [k, v] : info) {
          payload.append(k.c_str(), k.size() + 1);
          payload.append(v.c_str(), v.size() + 1);
        }
      }
    } else if (op == kOpen) {
      if (!locate(path, target) || !fs::exists(target, ec)) {
        status = kNotFound;
      } else if (fs::is_directory(target, ec)) {
        status = kIsDir;
      } else {
        auto file = std::make_shared<std::ifstream>(target, std::ios::binary);
        if (!*file) {
          status = kUnknown;
        } else {
          replyOp = kOpenResult;
          files[nextHandle] = file;
          PutLe64(payload, nextHandle++);
        }
      }
    } else if (op == kRead && body.size() >= 16) {
      auto it = files.find(Le64(body.data()));
      // At most 1 MiB is given per request; a client that asks for more gets a shorter answer and
      // reads again.
      const uint64_t want = std::min<uint64_t>(Le64(body.data() + 8), 1u << 20);
      if (it == files.end()) {
        status = kUnknown;
      } else {
        replyOp = kData;
        payload.resize(want);
        it->second->read(payload.data(), static_cast<std::streamsize>(want));
        // Cut to what was really read. With a 3000-byte file and reads of 4096, the first gives
        // 3000 bytes and the next an empty payload, which marks the end of the file. Each read
        // goes on where the last one stopped.
        payload.resize(static_cast<size_t>(it->second->gcount()));
      }
    } else if (op == kClose && body.size() >= 8) {
      // Dropping the stream closes the file. A handle that is not open is ignored and still
      // answered with success.
      files.erase(Le64(body.data()));
    } else {
      // Also reached by a Read or Close whose body is too short to hold its numbers.
      status = kUnknown;
    }
    // Only a status reply carries the status, as eight bytes, for a whole length of 48. Data and
    // open replies have filled the payload themselves.
    if (replyOp == kStatus) PutLe64(payload, status);
    // As a device answers: the header alone is this packet's part, the payload follows it
    // (a client takes the part in one read and the rest in as many as it needs).
    std::string reply("CFA6LPAA", 8);
    // A read that returned 3000 bytes sends 3040 here and 40 in the next field.
    PutLe64(reply, 40 + payload.size());
    PutLe64(reply, 40);
    PutLe64(reply, number);
    PutLe64(reply, replyOp);
    reply += payload;
    if (!SendAll(c->fd, reply.data(), reply.size())) return;
  }
}

}  // namespace idevice_sim
