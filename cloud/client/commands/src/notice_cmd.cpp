// The notice count command.
#include "commands/notice_cmd.h"

#include "commands/cloud_api_link.h"
#include "foundation/ui_config.h"
#include "win/text.h"

namespace skydesk {

void RequestNoticeCount(CloudCmd& command, HWND window, UINT message) {
  CUserToken token;
  token.Fill();
  CSignRequest cookies;
  cookies.AddParam("token", token.token);
  command.Request(kNoticeCountMethod, kNoticeServerKind, window, message, cookies);
  command.Start();
  CloudCmdLog(L"[req] %s", CString(kNoticeCountMethod));
}

CString OnNoticeCountReply(CloudCmd& command, CUIConfig& config) {
  CmdDocument document;
  const XmlNode* response = command.ParseResponse(&document);
  int unread = 0;
  CString result;
  if (response) {
    unread = cloudreq::GetAttrInt(response, "unread_num", 0);
    const CString newest = win::Utf8ToWide(cloudreq::GetAttrStrA(response, "new_notice_time", ""));
    const CString lastRead = config.GetNoticeLastRead();
    if (unread != 0 && newest.Compare(lastRead.GetString()) > 0) result = newest;
  }
  CloudCmdLog(L"[resp] %s %s, unread %d, time:%s", command.Method(), command.Error().Format(), unread, result);
  command.Reset();
  return result;
}

void MarkNoticesRead(CUIConfig& config, const CString& time) { config.SetNoticeLastRead(time); }

}  // namespace skydesk
