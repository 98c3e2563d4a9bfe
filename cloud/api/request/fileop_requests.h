// Request operations that carry one local change to the cloud: create a folder, delete,
// rename, move and copy. Paths are cloud paths with "\" separators; they go out in server
// form. Each returns the command's sequence number.
#pragma once
#include <cstdint>
#include <string>

namespace skyapi {

class CmdMgr;

// A new folder's request carries its modification time as "fctime" and its creation time as
// "fmtime" (the reverse of the upload requests); the arguments are named by the fields.
uint32_t ReqCreateDir(CmdMgr& mgr, const std::wstring& cloudPath, uint32_t fctime, uint32_t fmtime, uint32_t attr);
uint32_t ReqDelete(CmdMgr& mgr, const std::wstring& cloudPath, bool folder);
uint32_t ReqRename(CmdMgr& mgr, const std::wstring& source, const std::wstring& newPath, bool folder);
uint32_t ReqMove(CmdMgr& mgr, const std::wstring& source, const std::wstring& newPath, bool folder);
uint32_t ReqCopy(CmdMgr& mgr, const std::wstring& source, const std::wstring& destination, bool folder);

// The last part of a destination path and its parent folder ("" when it has none).
std::wstring CopyDestinationName(const std::wstring& destination);
std::wstring CopyDestinationParent(const std::wstring& destination);

}  // namespace skyapi
