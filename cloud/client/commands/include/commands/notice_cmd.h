// The notice count, the smallest feature command: how many notices the user has not read
// and the time of the newest. The main window sends it and receives the reply as its
// message (WM_NOTICE_COUNT); the newest time the user has seen is the per-user setting
// "NoticeLastRead".
#pragma once
#include "commands/cloud_cmd.h"

class CUIConfig;

namespace skydesk {

constexpr const wchar_t* kNoticeCountMethod = L"Notice.getNoticeCount";
constexpr int kNoticeServerKind = 5;

// Sends "Notice.getNoticeCount" on the hosts of kind 5 with the cookie "token".
void RequestNoticeCount(CloudCmd& command, HWND window, UINT message);
// The newest notice time when there are unread notices newer than the one last read
// (compared as texts), else empty. Logs the result and resets the command.
CString OnNoticeCountReply(CloudCmd& command, CUIConfig& config);
void MarkNoticesRead(CUIConfig& config, const CString& time);

}  // namespace skydesk
