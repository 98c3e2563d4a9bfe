#include "request/fileop_requests.h"

#include "engine/sign_request.h"
#include "engine/sync_log.h"
#include "request/cmd_mgr.h"
#include "request/command_table.h"

namespace skyapi {

namespace {

uint32_t SendPair(CmdMgr& mgr, int command, const std::wstring& source, const std::wstring& newPath, bool folder) {
  engine::CSignRequest p;
  p.AddParamW(L"src_name", CmdMgr::ToServerPath(source, folder));
  p.AddParamW(L"new_name", CmdMgr::ToServerPath(newPath, folder));
  return mgr.SendCommand(command, kHostApi, p, L"", 0, nullptr, L"");
}

}  // namespace

std::wstring CopyDestinationName(const std::wstring& destination) {
  std::wstring part = destination;
  size_t at = part.rfind(L'\\');
  if (at != std::wstring::npos) part = part.substr(at + 1);
  at = part.rfind(L'/');
  if (at != std::wstring::npos) part = part.substr(at + 1);
  return part;
}

std::wstring CopyDestinationParent(const std::wstring& destination) {
  size_t at = destination.rfind(L'\\');
  if (at == std::wstring::npos) at = destination.rfind(L'/');
  return at == std::wstring::npos ? std::wstring() : destination.substr(0, at);
}

uint32_t ReqCreateDir(CmdMgr& mgr, const std::wstring& cloudPath, uint32_t fctime, uint32_t fmtime, uint32_t attr) {
  engine::WriteSyncLog(0, L"[req] CreateDir %s\r\n", cloudPath);
  engine::CSignRequest p;
  p.AddParamW(L"fname", CmdMgr::ToServerPath(cloudPath, true));
  p.AddParamUInt("fctime", fctime);
  p.AddParamUInt("fmtime", fmtime);
  p.AddParamUInt("fattr", attr);
  return mgr.SendCommand(kCmdCreateDir, kHostApi, p, L"", 0, nullptr, L"");
}

uint32_t ReqDelete(CmdMgr& mgr, const std::wstring& cloudPath, bool folder) {
  engine::WriteSyncLog(0, L"[req] delete %s\r\n", cloudPath);
  engine::CSignRequest p;
  p.AddParamW(L"fname", CmdMgr::ToServerPath(cloudPath, folder));
  return mgr.SendCommand(kCmdDelete, kHostApi, p, L"", 0, nullptr, L"");
}

uint32_t ReqRename(CmdMgr& mgr, const std::wstring& source, const std::wstring& newPath, bool folder) {
  engine::WriteSyncLog(0, L"[req] rename %s -> %s\r\n", source, newPath);
  return SendPair(mgr, kCmdRename, source, newPath, folder);
}

uint32_t ReqMove(CmdMgr& mgr, const std::wstring& source, const std::wstring& newPath, bool folder) {
  engine::WriteSyncLog(0, L"[req] move %s -> %s\r\n", source, newPath);
  return SendPair(mgr, kCmdMove, source, newPath, folder);
}

uint32_t ReqCopy(CmdMgr& mgr, const std::wstring& source, const std::wstring& destination, bool folder) {
  engine::WriteSyncLog(0, L"[req] copy %s -> %s\r\n", source, destination);
  engine::CSignRequest p;
  p.AddParamW(L"src_name", CmdMgr::ToServerPath(source, folder));
  p.AddParamW(L"new_name", CmdMgr::ToServerPath(CopyDestinationName(destination), folder));
  std::wstring parent = CopyDestinationParent(destination);
  p.AddParamW(L"dest", CmdMgr::ToServerPath(parent.empty() ? std::wstring(L"/") : parent, true));
  return mgr.SendCommand(kCmdCopyFile, kHostApi, p, L"", 0, nullptr, L"");
}

}  // namespace skyapi
