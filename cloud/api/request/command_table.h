// The API command numbers and their method names as they travel in "method".
#pragma once
#include <string>

namespace skyapi {

enum CommandId : int {
  kCmdGetConfigV4 = 1,
  kCmdLogin = 2,
  kCmdLogout = 3,
  kCmdUserDetail = 4,
  kCmdGetVersion = 5,
  kCmdActive = 6,
  kCmdQueryConfigV4 = 7,
  kCmdUserSpace = 8,
  kCmdPoll = 9,
  kCmdGetAllNodesV2 = 10,
  kCmdGetNodeList = 11,
  kCmdGetNodeListPaged = 13,
  kCmdGetThumb = 14,
  kCmdGetBgsp = 15,
  kCmdGlobalNodes = 16,
  kCmdIncrGlobal = 17,
  kCmdCreateDir = 20,
  kCmdDelete = 21,
  kCmdRename = 22,
  kCmdMove = 23,
  kCmdCopyFile = 24,
  kCmdDownloadInfo = 30,
  kCmdMetaInfo = 31,
  kCmdDownloadBlock = 32,
  kCmdUploadAddr = 40,
  kCmdUploadRequest = 41,
  kCmdUploadBlock = 42,
  kCmdUploadCommit = 43,
  kCmdAddFile = 44,
  kCmdUploadFile = 45,
  kCmdSetFavorite = 50,
  kCmdUnsetFavorite = 51,
  kCmdUserDevices = 60,
  kCmdTaskInfo = 61,
  kCmdSignIn = 62,
  kCmdLevelInfo = 63,
  kCmdLevelLogin = 64,
  kCmdSmsIssue = 72,
  kCmdHttpsTest = 73,
  kCmdDirectTest = 77,
  kCmdProxyTest = 78,
  kCmdShareCreate = 90,
  kCmdShareCancelLink = 91,
  kCmdShareCancelNode = 92,
  kCmdSharePassword = 93,
  kCmdShareSendLink = 94,
  kCmdShareNames = 95,
  kCmdShareList = 96,
  kCmdClientTask = 100,
  kCmdGroupDownloadInfo = 200,
  kCmdGroupUploadAddr = 201,
  kCmdGroupAddFile = 202,
  kCmdVideoPlayUrl = 300,
  kCmdGroupVideoUrl = 301,
  kCmdSafeBoxVideoUrl = 302,
  kCmdSafeBoxDownloadInfo = 400,
  kCmdSafeBoxUploadAddr = 401,
  kCmdSafeBoxAddFile = 402,
};

// The method name of a command number; "unknown" for numbers that name no command.
const wchar_t* GetCommandMethod(int command);

// The commands that ask for a transfer address (download information or an upload
// address, of the own space, a group or the safe box).
bool IsTransferAddressCommand(int command);

// The commands whose answer a window waits for: the share commands and the play addresses.
bool AWindowWaitsFor(int command);

}  // namespace skyapi
