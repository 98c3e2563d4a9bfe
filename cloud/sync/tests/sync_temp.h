// The engines' per-test folder for skysync's tests.
#pragma once
#include "temp_tree.h"

namespace skysync::testing {
using enginetest::TempTree;
}  // namespace skysync::testing
