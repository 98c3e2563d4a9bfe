#include "ui/control_registry.h"

#include <strings.h>

#include "ui/control.h"

// The built-in control table registers itself from its own source unit; keeping its
// marker's address here links that unit wherever the registry is linked.
extern const int g_uiControlTableLinked;
[[gnu::used]] static const int* const kControlTableLink = &g_uiControlTableLinked;

namespace {
std::map<std::string, ControlRegistry::Factory>& ControlMap() {
  static auto* m = new std::map<std::string, ControlRegistry::Factory>();
  return *m;
}
std::set<std::string>& ContainerSet() {
  static auto* s = new std::set<std::string>();
  return *s;
}
template <typename C>
bool HoldsName(const C& names, const char* name, const std::string& (*key)(const typename C::value_type&)) {
  if (name == nullptr) return false;
  for (const auto& e : names)
    if (key(e) == name) return true;
  for (const auto& e : names)
    if (strcasecmp(key(e).c_str(), name) == 0) return true;
  return false;
}
const std::string& MapKey(const std::pair<const std::string, ControlRegistry::Factory>& e) { return e.first; }
const std::string& SetKey(const std::string& e) { return e; }
}  // namespace

void ControlRegistry::Register(const char* name, Factory factory) {
  if (name == nullptr) return;
  ControlMap()[name] = std::move(factory);
}

void ControlRegistry::RegisterContainer(const char* name) {
  if (name != nullptr) ContainerSet().insert(name);
}

const std::map<std::string, ControlRegistry::Factory>& ControlRegistry::Controls() { return ControlMap(); }
const std::set<std::string>& ControlRegistry::Containers() { return ContainerSet(); }

CUIControl* CreateUIControl(const char* name) {
  if (name == nullptr) return nullptr;
  for (const auto& [key, factory] : ControlMap())
    if (strcasecmp(key.c_str(), name) == 0) return factory ? factory(name) : nullptr;
  return nullptr;
}

bool IsUIControlTag(const char* name) { return HoldsName(ControlMap(), name, MapKey); }
bool IsUIContainerTag(const char* name) { return HoldsName(ContainerSet(), name, SetKey); }
