// The table of built-in control classes: each registered with the control registry
// under its class name and under its lower-case skin tag before the program's entry
// point runs; containers (whose skin children become their child controls) are also
// put into the registry's container set.
#pragma once
#include <vector>

struct UIControlClassRow {
  const char* className;
  const char* tag;
  bool container;
};

// The rows in registration order.
const std::vector<UIControlClassRow>& GetControlClassTable();
