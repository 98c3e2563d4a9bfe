// The keep-awake requests and the desktop's power control over logind.
#include "skydesk/keep_awake.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>

#include <unistd.h>

#include <cwctype>

namespace desk {
namespace {

std::wstring KeyOf(const std::wstring& key) {
  size_t a = 0, b = key.size();
  while (a < b && std::iswspace(key[a])) ++a;
  while (b > a && std::iswspace(key[b - 1])) --b;
  std::wstring out = key.substr(a, b - a);
  for (wchar_t& c : out) c = static_cast<wchar_t>(std::towlower(c));
  return out;
}

// An inhibitor lock of logind: held while its descriptor is open.
class Inhibitor {
 public:
  ~Inhibitor() { Release(); }
  void Hold(const char* what) {
    if (fd_ >= 0 && what_ == what) return;
    Release();
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return;
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                                       "org.freedesktop.login1.Manager", "Inhibit");
    call << QString::fromLatin1(what) << QStringLiteral("skydesk") << QStringLiteral("文件传输中")
         << QStringLiteral("block");
    QDBusReply<QDBusUnixFileDescriptor> reply = bus.call(call, QDBus::Block, 5000);
    if (!reply.isValid() || !reply.value().isValid()) return;
    fd_ = dup(reply.value().fileDescriptor());
    what_ = what;
  }
  void Release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    what_.clear();
  }

 private:
  int fd_ = -1;
  std::string what_;
};

class LogindPowerControl final : public IPowerControl {
 public:
  void SetExecutionState(uint32_t flags) override {
    if (flags & kStateDisplayRequired) inhibitor_.Hold("sleep:idle");
    else if (flags & kStateSystemRequired) inhibitor_.Hold("sleep");
    else inhibitor_.Release();
  }
  // The idle inhibitor holds the screen saver off already: there is no setting to switch.
  bool IsScreenSaverActive() override { return false; }
  void SetScreenSaverActive(bool) override {}

 private:
  Inhibitor inhibitor_;
};

}  // namespace

std::unique_ptr<IPowerControl> MakeLogindPowerControl() { return std::make_unique<LogindPowerControl>(); }

bool CKeepAwake::AnyKeepsDisplay() const {
  for (const auto& [key, display] : entries_)
    if (display) return true;
  return false;
}

void CKeepAwake::SetPreventSleep(const std::wstring& rawKey, bool remove, bool keepDisplay) {
  if (power_ == nullptr) return;
  const std::wstring key = KeyOf(rawKey);
  if (!remove) {
    // While a request holds the screen saver off, the setting read now is our own: the
    // user's one stays the one read before.
    if (!AnyKeepsDisplay()) screenSaverWasActive_ = power_->IsScreenSaverActive();
    entries_[key] = keepDisplay ? 1 : 0;
    if (screenSaverWasActive_ && keepDisplay) power_->SetScreenSaverActive(false);
    if (keepDisplay) power_->SetExecutionState(kStateContinuous | kStateDisplayRequired | kStateSystemRequired);
    else if (!AnyKeepsDisplay()) power_->SetExecutionState(kStateContinuous | kStateSystemRequired);
    return;
  }
  entries_.erase(key);
  if (!entries_.empty()) {
    if (!AnyKeepsDisplay() && keepDisplay && screenSaverWasActive_) {
      power_->SetScreenSaverActive(true);
      power_->SetExecutionState(kStateContinuous | kStateSystemRequired);
    }
    return;
  }
  if (screenSaverWasActive_ && keepDisplay) power_->SetScreenSaverActive(true);
  power_->SetExecutionState(kStateContinuous);
}

void CKeepAwake::Reset() {
  if (!entries_.empty() && power_ != nullptr) power_->SetExecutionState(kStateContinuous);
  entries_.clear();
  screenSaverWasActive_ = false;
}

}  // namespace desk
