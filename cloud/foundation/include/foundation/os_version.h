// The operating system's version as one number, for log lines and version checks.
#pragma once

// Major × 10 + minor of the version API (GetVersionExW), computed once and kept; 0 when
// the call fails.
int IsWindowsVersionAtLeast();
