// Apple devices over the usbmux daemon (idevice/apple_link.h).
#include "idevice/apple_link.h"

#include <libimobiledevice/afc.h>
#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>
#include <usbmuxd.h>

#include <cstdlib>
#include <cstring>

namespace idevice {

namespace {

// Asks usbmuxd for the device list, events and pair records, and uses libimobiledevice for
// lockdown and AFC. AfcSession::Open climbs a fixed ladder of device handle, name, pair record,
// handshake, AFC service and AFC client; a session is handed out after the last rung, and a
// failure on the way returns the matching Access. Later requests pass their result through Check,
// which also remembers a broken connection. DeviceWatch is independent of sessions: the library's
// thread enters State::Callback, and a mutex orders it against Stop.
constexpr const char* kLabel = "skydesk";

// The list alternates keys and values and ends with a null. A null list or a missing key gives an
// empty string; the result is a copy, so it outlives the freeing of the list.
std::string Field(char** info, const char* key) {
  for (int i = 0; info && info[i] && info[i + 1]; i += 2)
    if (std::strcmp(info[i], key) == 0) return info[i + 1];
  return std::string();
}

// A missing field arrives as empty text and becomes 0, the same as a real zero.
int64_t Number(const std::string& text) { return text.empty() ? 0 : std::strtoll(text.c_str(), nullptr, 10); }

}  // namespace

std::vector<std::string> AttachedDevices() {
  std::vector<std::string> out;
  usbmuxd_device_info_t* list = nullptr;
  // A negative count reports an error; the loop then does not run and the list stays empty.
  const int count = usbmuxd_get_device_list(&list);
  for (int i = 0; i < count; ++i)
    if (list[i].conn_type == CONNECTION_TYPE_USB) out.emplace_back(list[i].udid);
  if (list) usbmuxd_device_list_free(&list);
  return out;
}

bool IsAttached(const std::string& udid) {
  for (const std::string& u : AttachedDevices())
    if (u == udid) return true;
  return false;
}

// ---- the watch ----

struct DeviceWatch::State {
  std::mutex lock;  // held while the function runs and while Stop detaches it
  std::function<void(const DeviceEvent&)> onEvent;
  usbmuxd_subscription_context_t context = nullptr;

  // Runs on the library's thread. Network connections and event kinds other than add and remove
  // are dropped, which keeps the events in line with AttachedDevices.
  static void Callback(const usbmuxd_event_t* event, void* data) {
    auto* self = static_cast<State*>(data);
    if (!event || event->device.conn_type != CONNECTION_TYPE_USB) return;
    DeviceEvent e;
    if (event->event == UE_DEVICE_ADD) e.kind = DeviceEvent::kAttached;
    else if (event->event == UE_DEVICE_REMOVE) e.kind = DeviceEvent::kDetached;
    else return;
    e.udid = event->device.udid;
    // Held during the call, so Stop waits for a call in progress. The mutex is not recursive: the
    // function must not stop, restart or destroy its own watch.
    std::lock_guard<std::mutex> hold(self->lock);
    if (self->onEvent) self->onEvent(e);
  }
};

DeviceWatch::~DeviceWatch() { Stop(); }

bool DeviceWatch::Start(std::function<void(const DeviceEvent&)> onEvent) {
  Stop();
  auto state = std::make_shared<State>();
  // Set before subscribing, because the first arrivals can come in on the other thread before the
  // subscription call returns.
  state->onEvent = std::move(onEvent);
  if (usbmuxd_events_subscribe(&state->context, &State::Callback, state.get()) != 0) return false;
  // The library has just a raw pointer to the state; this member keeps it alive until Stop.
  state_ = std::move(state);
  return true;
}

void DeviceWatch::Stop() {
  if (!state_) return;
  {
    // Released before the unsubscription: that may join a thread waiting for this same lock in
    // Callback, and neither would move on.
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->onEvent = nullptr;
  }
  // Joins the library's thread when no other watch runs; while one does, the thread goes on
  // and may still be handing this state an event it took before the unsubscription. The
  // state, which calls nothing any more, is kept for the process rather than freed under it.
  usbmuxd_events_unsubscribe(state_->context);
  // Watches may be stopped from different threads, and all of them share this one list.
  static std::mutex retiredLock;
  static std::vector<std::shared_ptr<State>> retired;
  std::lock_guard<std::mutex> hold(retiredLock);
  // The move leaves state_ empty, so a second Stop, such as the destructor's, returns at once.
  retired.push_back(std::move(state_));
}

// ---- AFC ----

struct AfcSession::Handles {
  idevice_t device = nullptr;
  afc_client_t afc = nullptr;
  ~Handles() {
    // The AFC client goes first because its connection runs over the device handle. Either may be
    // null when Open gave up early.
    if (afc) afc_client_free(afc);
    if (device) idevice_free(device);
  }
};

AfcSession::AfcSession(std::string udid, std::unique_ptr<Handles> handles)
    : udid_(std::move(udid)), handles_(std::move(handles)) {}

AfcSession::~AfcSession() = default;

// `session` is set on kReady alone and otherwise left as it was. It may be null to ask just for
// name and access; the connection is then closed again on return.
DeviceAccess AfcSession::Open(const std::string& udid, std::unique_ptr<AfcSession>* session) {
  DeviceAccess out;
  // A refusal that is no answer of the device's: it went, or the link failed.
  auto failedOrGone = [&] { return IsAttached(udid) ? Access::kFailed : Access::kGone; };
  auto handles = std::make_unique<Handles>();
  if (idevice_new(&handles->device, udid.c_str()) != IDEVICE_E_SUCCESS) {
    out.access = Access::kGone;
    return out;
  }
  // The name is read before any session: a device that has not paired answers it too.
  lockdownd_client_t lockdown = nullptr;
  lockdownd_error_t error = lockdownd_client_new(handles->device, &lockdown, kLabel);
  if (error != LOCKDOWN_E_SUCCESS) {
    out.access = failedOrGone();
    out.detail = lockdownd_strerror(error);
    return out;
  }
  char* name = nullptr;
  // A device that gives no name is no failure; the name stays empty and opening goes on.
  if (lockdownd_get_device_name(lockdown, &name) == LOCKDOWN_E_SUCCESS && name) out.name = name;
  std::free(name);
  lockdownd_client_free(lockdown);
  lockdown = nullptr;
  // Without a pairing record the handshake would ask the device to pair (its trust prompt):
  // this reader never pairs.
  char* record = nullptr;
  uint32_t recordSize = 0;
  // Just the presence of a record counts here. Whether the device still accepts it shows in the
  // handshake, where a refused host identifier ends as kNotPaired too.
  if (usbmuxd_read_pair_record(udid.c_str(), &record, &recordSize) != 0 || !record || recordSize == 0) {
    std::free(record);
    out.access = Access::kNotPaired;
    return out;
  }
  std::free(record);
  error = lockdownd_client_new_with_handshake(handles->device, &lockdown, kLabel);
  if (error != LOCKDOWN_E_SUCCESS) {
    out.detail = lockdownd_strerror(error);
    if (error == LOCKDOWN_E_PASSWORD_PROTECTED) out.access = Access::kLocked;
    else if (error == LOCKDOWN_E_INVALID_HOST_ID || error == LOCKDOWN_E_PAIRING_FAILED) out.access = Access::kNotPaired;
    else out.access = failedOrGone();
    return out;
  }
  lockdownd_service_descriptor_t service = nullptr;
  error = lockdownd_start_service(lockdown, AFC_SERVICE_NAME, &service);
  // Freed before the result is checked, so the returns below need not do it.
  lockdownd_client_free(lockdown);
  if (error != LOCKDOWN_E_SUCCESS || !service) {
    if (service) lockdownd_service_descriptor_free(service);
    out.detail = lockdownd_strerror(error);
    // The passcode can still be demanded at this point, after a good handshake.
    out.access = error == LOCKDOWN_E_PASSWORD_PROTECTED ? Access::kLocked : failedOrGone();
    return out;
  }
  const afc_error_t afcError = afc_client_new(handles->device, service, &handles->afc);
  lockdownd_service_descriptor_free(service);
  if (afcError != AFC_E_SUCCESS) {
    out.access = failedOrGone();
    out.detail = "AFC error " + std::to_string(static_cast<int>(afcError));
    return out;
  }
  out.access = Access::kReady;
  if (session) session->reset(new AfcSession(udid, std::move(handles)));
  return out;
}

// broken_ is set and never reset, so a session once broken stays so. Errors about a path, such as
// a missing file, return false without touching it.
bool AfcSession::Check(int error) {
  if (error == AFC_E_MUX_ERROR || error == AFC_E_SERVICE_NOT_CONNECTED || error == AFC_E_NOT_ENOUGH_DATA ||
      error == AFC_E_OP_HEADER_INVALID)
    broken_ = true;
  return error == AFC_E_SUCCESS;
}

bool AfcSession::ReadDir(const std::string& path, std::vector<std::string>& names) {
  char** list = nullptr;
  if (!Check(afc_read_directory(handles_->afc, path.c_str(), &list))) return false;
  // Names are appended: what the caller's vector already holds stays in it.
  for (int i = 0; list && list[i]; ++i)
    if (std::strcmp(list[i], ".") != 0 && std::strcmp(list[i], "..") != 0) names.emplace_back(list[i]);
  if (list) afc_dictionary_free(list);
  return true;
}

bool AfcSession::Stat(const std::string& path, FileStat& out) {
  char** info = nullptr;
  if (!Check(afc_get_file_info(handles_->afc, path.c_str(), &info))) return false;
  const std::string type = Field(info, "st_ifmt");
  out.folder = type == "S_IFDIR";
  out.link = type == "S_IFLNK";
  out.size = static_cast<uint64_t>(Number(Field(info, "st_size")));
  out.modifiedNs = Number(Field(info, "st_mtime"));
  out.createdNs = Number(Field(info, "st_birthtime"));
  if (info) afc_dictionary_free(info);
  // An answer without a file type counts as a failure, though `out` has been filled by then.
  return !type.empty();
}

bool AfcSession::ReadFile(const std::string& path, const std::function<bool(const char*, size_t)>& sink) {
  uint64_t handle = 0;
  if (!Check(afc_file_open(handles_->afc, path.c_str(), AFC_FOPEN_RDONLY, &handle))) return false;
  // With full reads, a file of 700000 bytes arrives as 262144, 262144 and 175712 bytes, and a read
  // of 0 ends the loop. An empty file succeeds without a call to `sink`.
  std::vector<char> buffer(256 * 1024);
  bool ok = true;
  for (;;) {
    uint32_t read = 0;
    if (!Check(afc_file_read(handles_->afc, handle, buffer.data(), static_cast<uint32_t>(buffer.size()), &read))) {
      ok = false;
      break;
    }
    if (read == 0) break;
    if (!sink(buffer.data(), read)) {
      // A stop by `sink` returns false just like a read error; the caller has to remember which it
      // was.
      ok = false;
      break;
    }
  }
  // Reached from each way out of the loop, so an opened handle is closed after errors too.
  afc_file_close(handles_->afc, handle);
  return ok;
}

}  // namespace idevice
