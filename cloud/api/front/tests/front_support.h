// A temporary folder that holds the data home and the sync folder of one test.
#pragma once
#include "temp_tree.h"

namespace skyapi::testing {
using enginetest::TempTree;
}  // namespace skyapi::testing
