// The lines of a list placed in content coordinates (each a top and a height, in
// content order without overlaps): which of them meet a span of the content.
#pragma once
#include <utility>
#include <vector>

// Lines [first, last) that meet the content span [top, bottom).
inline std::pair<int, int> LinesMeeting(const std::vector<int>& lineTop, const std::vector<int>& lineHeight, int top,
                                        int bottom) {
  const int count = static_cast<int>(lineHeight.size());
  int lo = 0, hi = count;
  while (lo < hi) {  // the first line whose bottom reaches top
    const int mid = (lo + hi) / 2;
    if (lineTop[static_cast<size_t>(mid)] + lineHeight[static_cast<size_t>(mid)] < top) lo = mid + 1;
    else hi = mid;
  }
  int last = lo;
  while (last < count && lineTop[static_cast<size_t>(last)] < bottom) ++last;
  return {lo, last};
}
