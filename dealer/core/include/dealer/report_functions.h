// Functions the dealership's report templates call (e.g. "NtoC", money in capital words).
#pragma once

namespace dealer {
// Registers them with the report engine; call once after the application object exists.
void RegisterReportFunctions();
}  // namespace dealer
