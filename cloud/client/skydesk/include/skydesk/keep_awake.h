// Keeping the computer awake while transfers run: one entry per request key, each saying
// whether the display must stay on too. The execution state asked of the power control
// follows the entries: the system (and the display when an entry asks for it) stays on
// while any entry is left; with none, the state is continuous alone.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace desk {

// The execution-state flags the requests combine.
constexpr uint32_t kStateContinuous = 0x80000000u;
constexpr uint32_t kStateSystemRequired = 0x00000001u;
constexpr uint32_t kStateDisplayRequired = 0x00000002u;

class IPowerControl {
 public:
  virtual ~IPowerControl() = default;
  virtual void SetExecutionState(uint32_t flags) = 0;
  virtual bool IsScreenSaverActive() = 0;
  virtual void SetScreenSaverActive(bool active) = 0;
};

// The desktop's power control: the system's sleep (and, for the display, idle) is held
// off by an inhibitor of the login manager (logind) while the state asks for it. Where the
// system bus or logind is missing, the requests are kept and nothing is held.
std::unique_ptr<IPowerControl> MakeLogindPowerControl();

class CKeepAwake {
 public:
  explicit CKeepAwake(IPowerControl* power) : power_(power) {}
  // Adds (remove false) or removes the request of the key (trimmed, lower-cased); for a
  // removal keepDisplay is the removed request's.
  void SetPreventSleep(const std::wstring& key, bool remove, bool keepDisplay);
  size_t Count() const { return entries_.size(); }
  // The session start forgets every request.
  void Reset();

 private:
  bool AnyKeepsDisplay() const;

  IPowerControl* power_;
  std::map<std::wstring, int> entries_;
  bool screenSaverWasActive_ = false;
};

}  // namespace desk
