// Recursive scans of a local folder into engine items keyed by their path relative to the
// scan root (depth first, a folder followed by its content).
#pragma once
#include <map>
#include <string>
#include <vector>

#include "request/cloud_node.h"

namespace skyapi {

void ScanFolderToList(std::vector<CloudNode>& out, const std::wstring& root, const std::wstring& folder);
void ScanFolderToMap(std::map<std::wstring, CloudNode>& out, const std::wstring& root, const std::wstring& folder);

}  // namespace skyapi
