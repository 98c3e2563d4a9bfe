// The picture backup list file named with "/picbackuplist=" (or forwarded by a second
// start): one path a line, a folder to walk or a picture file. It is read once, at the
// start of the next scan, and then deleted; a list that cannot be read stays for the next.
#pragma once
#include <functional>
#include <string>

namespace picbackup {

// Reads the list at path (UTF-16LE with BOM or the ANSI code page, the client's line
// reader), deletes it, empties path and hands every line naming an existing path to add
// (CPictureBackupManager::AddListedPath). False, with the file and path left alone, when
// it does not exist, is a folder or cannot be read. log receives the parser's lines.
bool ParsePicBackupList(std::wstring& path, const std::function<void(const std::wstring&)>& add,
                        const std::function<void(const std::wstring&)>& log = {});

}  // namespace picbackup
