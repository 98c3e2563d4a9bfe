// The control registry: factories by class name or skin tag, filled before the
// program starts, and the container tag set. Names are 8-bit text; lookups that
// create or test tags fall back to a comparison without regard to case.
#pragma once
#include <functional>
#include <map>
#include <set>
#include <string>

class CUIControl;

class ControlRegistry {
 public:
  using Factory = std::function<CUIControl*(const char* name)>;
  // Stores the factory under the name; a name registered again replaces it.
  static void Register(const char* name, Factory factory);
  static void RegisterContainer(const char* name);
  static const std::map<std::string, Factory>& Controls();
  static const std::set<std::string>& Containers();
};

// A new control for the name (the caller owns it), or null when no factory matches.
CUIControl* CreateUIControl(const char* name);
bool IsUIControlTag(const char* name);
bool IsUIContainerTag(const char* name);
