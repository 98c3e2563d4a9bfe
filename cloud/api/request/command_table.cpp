#include "request/command_table.h"

namespace skyapi {

namespace {

struct Row {
  int command;
  const wchar_t* method;
};

constexpr Row kTable[] = {
    {1, L"User.getConfigV4"},
    {2, L"User.login"},
    {3, L"User.logout"},
    {4, L"User.getUserDetail"},
    {5, L"File.getVersion"},
    {6, L"Webapi.active"},
    {7, L"User.queryConfigV4"},
    {8, L"User.getUserDetail"},
    {9, L"ClientPush/poll"},
    {10, L"File.getAllNodesV2"},
    {11, L"File.getNodeList"},
    {13, L"File.getNodeList"},
    {14, L"File.getThumb"},
    {15, L"Incr.getBgsp"},
    {16, L"Incr.getGlobalNodes"},
    {17, L"Incr.getIncrGlobal"},
    {20, L"File.createDir"},
    {21, L"File.delete"},
    {22, L"File.renameV2"},
    {23, L"File.move"},
    {24, L"File.copyFile"},
    {30, L"Sync.getDownloadInfoV4"},
    {31, L"Download.getMetaInfo"},
    {32, L"Download.downloadBlock"},
    {40, L"Sync.getAddrV4"},
    {41, L"Upload.request"},
    {42, L"Upload.block"},
    {43, L"Upload.commit"},
    {44, L"Sync.addFile"},
    {45, L"Upload.uploadFile"},
    {50, L"File.setFavorite"},
    {51, L"File.unsetFavorite"},
    {60, L"User.getUserDevices"},
    {61, L"Task.getInfo"},
    {62, L"Webapi.signin"},
    {63, L"User.getUserLevelInfo"},
    {64, L"User.login"},
    {72, L"Sms.issue"},
    {73, L"User.getConfigV4"},
    {77, L"User.DirectTest"},
    {78, L"User.ProxyTest"},
    {90, L"Link.createFile"},
    {91, L"Link.cancelShareLink"},
    {92, L"Link.cancelShareNode"},
    {93, L"Link.setShareLinkPwd"},
    {94, L"Link.sendSmsOremail"},
    {95, L"Link.getShareNodeNamesByQid"},
    {96, L"Link.getShareListByQid"},
    {100, L"Task.clientTask"},
    {200, L"GroupSync.getDownloadInfo"},
    {201, L"GroupSync.getAddr"},
    {202, L"GroupSync.addFile"},
    {300, L"Video.getPlayUrlByPath"},
    {301, L"GroupSync.getVideoDownLoadUrl"},
    {302, L"Video.getPlayUrlByPath"},
    {400, L"SSync.getDownloadInfoV4"},
    {401, L"SSync.getAddr"},
    {402, L"SSync.addFile"},
};

}  // namespace

const wchar_t* GetCommandMethod(int command) {
  for (const Row& row : kTable)
    if (row.command == command) return row.method;
  return L"unknown";
}

bool IsTransferAddressCommand(int command) {
  switch (command) {
    case kCmdDownloadInfo:
    case kCmdUploadAddr:
    case kCmdGroupDownloadInfo:
    case kCmdGroupUploadAddr:
    case kCmdSafeBoxDownloadInfo:
    case kCmdSafeBoxUploadAddr:
      return true;
    default:
      return false;
  }
}

bool AWindowWaitsFor(int command) {
  return (command >= kCmdShareCreate && command <= kCmdShareList) ||
         (command >= kCmdVideoPlayUrl && command <= kCmdSafeBoxVideoUrl);
}

}  // namespace skyapi
