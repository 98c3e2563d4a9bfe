// Backup batch files ("/bakbat="): one command per line, read as UTF-16LE with a byte-order
// mark or else in the ANSI code page. "upload <local path> [<cloud folder>]" backs a file or
// folder up; "needdelfile", "delafterget", "deletethisfile" and "delthis" delete the batch
// file itself. Arguments are split at spaces; a quoted argument may hold spaces.
#pragma once
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace backup {

class CBackupCommandBase;

constexpr size_t kMaxBatchArguments = 10;

// Shorter than 260 characters, none of : * ? < > | and no double quote, and no ".." level.
bool IsValidCloudName(const std::wstring& text);
// The command word and at most kMaxBatchArguments arguments (later ones are dropped).
void SplitBatchLine(const std::wstring& line, std::wstring& word, std::vector<std::wstring>& arguments);
std::shared_ptr<CBackupCommandBase> CreateBatchCommand(const std::wstring& word,
                                                      const std::vector<std::wstring>& arguments,
                                                      const std::wstring& batchPath);
bool ParseBakbatLine(const std::wstring& line, std::shared_ptr<CBackupCommandBase>& out,
                     const std::wstring& batchPath);
bool ParseBakbatFile(const std::wstring& batchPath, std::deque<std::shared_ptr<CBackupCommandBase>>& out);

}  // namespace backup
