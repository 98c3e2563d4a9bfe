// What the view's files share: the statistics click of a control or command, and the file
// name a path ends in.
#pragma once

#include <string>

#include "../net_paths.h"

namespace netdisk_view {

inline std::wstring FileNamePart(const std::wstring& path) {
  return netdisk_paths::FileNameOf(netdisk_paths::TrimSlashes(path));
}

// The usage click of a control or command for the statistics endpoint.
inline std::wstring StatClick(const wchar_t* action, int from, int fangshi) {
  return std::wstring(L"pellor/userclick.html?types=nimbal&action=") + action + L"&from=" + std::to_wstring(from) +
         L"&fangshi=" + std::to_wstring(fangshi) + L"&ver={ver}&mid={mid}&zt={zt}&pid={pid}";
}

}  // namespace netdisk_view
