// Workstations at once (see vcl/testing/stations.h).
#pragma once
#include "vcl/testing/stations.h"

namespace dealer::testing {
using vcl::testing::RunStations;
}  // namespace dealer::testing
