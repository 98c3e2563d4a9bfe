// Recursive scans of a local folder into engine items keyed by their path relative to the
// scan root (depth first, a folder followed by its content).
#pragma once
#include <map>
#include <string>
#include <vector>

#include "request/cloud_node.h"

namespace win {
class FindRecordMemo;
}

namespace skyapi {

void ScanFolderToList(std::vector<CloudNode>& out, const std::wstring& root, const std::wstring& folder);
// With a memo, the entries' stored attribute records are read again only where their files
// changed since an earlier scan with the same memo (what the scan finds is the same).
void ScanFolderToMap(std::map<std::wstring, CloudNode>& out, const std::wstring& root, const std::wstring& folder,
                     win::FindRecordMemo* memo = nullptr);
// What ScanFolderToMap finds, in no particular order.
void ScanFolderToEntries(std::vector<CloudNode>& out, const std::wstring& root, const std::wstring& folder,
                         win::FindRecordMemo* memo = nullptr);

}  // namespace skyapi
