// Six one-request commands: making a group folder, a group's space figures, the daily
// sign-in, the client configuration (its advertisement), a personal-space node lookup and the
// groups the first-run guide offers.
#include <cstring>
#include <memory>

#include "group_internal.h"
#include "groups/group_manager.h"
#include "win/text.h"
#include "win/user.h"

namespace skydesk {

// Puts one slash between folder and name, whatever the folder ends with: "/docs//" and "a" give
// "/docs/a", and an empty folder gives "/a".
std::wstring CCloudCmdGroup::JoinRemotePath(const std::wstring& folder, const std::wstring& name) {
  if (folder == L"/") return folder + name;
  std::wstring base = folder;
  while (!base.empty() && base.back() == L'/') base.pop_back();
  return base + L"/" + name;
}

// Asks for a new folder in the group. The outcome arrives later as WM_GROUP_DIR_CREATED with the
// request record, which ReadSmallReply fills in.
int CCloudCmdGroup::CreateDir(const std::wstring& gid, const std::wstring& path) {
  std::wstring remote = path;
  // A local group-cache path (an absolute local path here) gives its remote part.
  std::wstring ignoredGid, local;
  // Remote paths start with a slash as well, so the slash alone decides nothing: the path is
  // replaced if SplitGroupLocalPath recognises it, and is otherwise sent as given. The gid found
  // in the path is ignored in favour of the caller's.
  if (!path.empty() && path.front() == L'/' && SplitGroupLocalPath(path, ignoredGid, local)) remote = local;
  auto request = std::make_unique<GroupRenameRequest>();
  request->gid = gid;
  // The record is shared with renaming; here oldPath holds the path of the folder to be made.
  request->oldPath = remote;
  CSignRequest params = TokenParams();
  params.AddParamW(L"gid", gid.c_str());
  params.AddParamW(L"dname", remote.c_str());
  if (IssueCommand({.method = L"GroupFile.createDir", .kind = kCreateDir, .payload = request.get(), .gid = &gid},
                   params) < 0)
    return 0;
  // Ownership passes to the pending command at this point. On the failure return above, the
  // unique_ptr still holds the record and frees it.
  request.release();
  LogLine(L"[req] GroupFile.createDir [createDir " + remote + L"]");
  return 1;
}

// Works for groups in the loaded list; for an unknown gid nothing is sent. The payload is the
// window handle itself, not a heap record, so there is nothing to free if the request fails.
int CCloudCmdGroup::QueryGroupSpace(const std::wstring& gid, HWND window) {
  CloudGroupInfo info;
  if (!GetGroupInfo(gid, info)) return 0;
  CSignRequest params = TokenParams();
  params.AddParamW(L"gids", gid.c_str());
  if (IssueCommand({.method = L"Group.getGroups", .kind = kGroupSpace, .payload = window, .gid = &gid}, params) < 0)
    return 0;
  LogLine(L"[req] Group.getGroups");
  return 1;
}

// Copies the entry, so the caller's data does not change when a later reply rewrites groups_. When
// the gid is not found, out is left untouched.
int CCloudCmdGroup::GetGroupInfo(const std::wstring& gid, CloudGroupInfo& out) const {
  for (const auto& group : groups_) {
    if (group.gid != gid) continue;
    out = group;
    return 1;
  }
  return 0;
}

int CCloudCmdGroup::SignIn(const std::wstring& gid) {
  CSignRequest params = TokenParams();
  params.AddParamW(L"gid", gid.c_str());
  if (IssueCommand({.method = L"Group.signIn", .kind = kSignIn, .gid = &gid}, params) < 0) return 0;
  LogLine(L"[req] Group.signIn");
  return 1;
}

// The answer is not posted to the owner: ReadSmallReply passes the advertisement's attributes to
// advertSink_, if one is set.
int CCloudCmdGroup::RequestConfig(HWND replyWindow) {
  if (IssueCommand({.method = L"Sys.getConfig", .kind = kConfig, .hostKind = 5, .replyWindow = replyWindow},
                   TokenParams()) < 0)
    return 0;
  LogLine(L"[req] Sys.getConfig");
  return 1;
}

// Needs the engine binding, which turns the local path into a cloud path. The answer comes as
// WM_GROUP_NODE_FOUND.
int CCloudCmdGroup::FindNodeByName(const std::wstring& localPath) {
  if (!binding_) return 0;
  std::wstring cloudPath = Binding()->ToCloudPath(localPath);
  // The server is asked with forward slashes, so "\docs\a.txt" goes out as "/docs/a.txt".
  for (auto& c : cloudPath)
    if (c == L'\\') c = L'/';
  CSignRequest params = TokenParams();
  params.AddParamW(L"name", cloudPath.c_str());
  if (IssueCommand({.method = L"File.getNodeByName", .kind = kNodeByName, .hostKind = 0}, params) < 0) return 0;
  LogLine(L"[req] File.getNodeByName serverpath " + cloudPath);
  return 1;
}

int CCloudCmdGroup::RequestGuideGroups(HWND window) {
  CSignRequest params;  // no token: the guide is shown before anything else
  params.AddParamUInt(L"new", 1);
  if (IssueCommand({.method = L"GroupInfo.pcHD", .kind = kGuideGroups, .payload = window}, params) < 0) return 0;
  LogLine(L"[req] GroupInfo.pcHD");
  return 1;
}

// Finishes a command according to its kind. Cases with a payload take it out of the entry and set
// the field to null, so that the entry does not keep a pointer to something that now has another
// owner. Kinds not handled here are left alone.
void CCloudCmdGroup::ReadSmallReply(PendingGroupCommand& entry) {
  CloudCmd& command = *entry.command;
  const std::wstring method(command.Method().GetString());
  const std::wstring status(command.Error().Format().GetString());
  switch (entry.kind) {
    case kCreateDir: {
      int code = 0;
      const int parsed = ReadSimpleReply(command, code);
      auto* request = static_cast<GroupRenameRequest*>(entry.payload);
      entry.payload = nullptr;
      request->result = code;
      // The record is posted after a failure too: the message carries the parse result and the
      // record carries the server's code, so the receiver learns which folder was meant either
      // way.
      PostHanded(WM_GROUP_DIR_CREATED, parsed, std::unique_ptr<GroupRenameRequest>(request));
      LogLine(L"[resp] " + method + L" " + std::wstring(command.Error().Format().GetString()));
      break;
    }
    case kGroupSpace: {
      HWND window = static_cast<HWND>(entry.payload);
      entry.payload = nullptr;
      int64_t countNode = 0;
      const XmlNode* root = command.ParseResponse();
      const XmlNode* item = root ? root->first_node("group_list") : nullptr;
      if (item) {
        const std::wstring gid = ReadAttr(item, "gid");
        const uint64_t total = static_cast<uint64_t>(cloudreq::GetAttrInt64(item, "total_size", 0));
        const uint64_t used = static_cast<uint64_t>(cloudreq::GetAttrInt64(item, "used_size", 0));
        countNode = cloudreq::GetAttrInt64(item, "count_node", 0);
        // The list may have been reloaded since the question was asked. If the group is gone from
        // it, the figures are dropped and just the node count goes to the window.
        for (auto& group : groups_) {
          if (group.gid != gid) continue;
          group.totalSize = total;
          group.usedSize = used;
        }
        LogLine(L"[resp] " + method + L" " + status + L" [strGID " + gid + L"] [total_size " + std::to_wstring(total) +
                L"] [used_size " + std::to_wstring(used) + L"]");
      }
      // The window may have been closed while the request was under way. If it still exists it
      // gets an answer even after a failure, with a count of 0.
      if (window && IsWindow(window)) PostMessageW(window, WM_GROUP_GROUPS_RESULT, static_cast<WPARAM>(countNode), 0);
      break;
    }
    case kSignIn: {
      const XmlNode* root = command.ParseResponse();
      if (root) {
        // Success sends 0 together with a record; failure sends the failure code and no record.
        PostHanded(WM_GROUP_SIGNIN_RESULT, 0,
                   std::make_unique<GroupSignInResult>(GroupSignInResult{
                       static_cast<uint64_t>(cloudreq::GetAttrInt64(root, "size", 0)),
                       cloudreq::GetAttrInt(root, "people_num", 0)}));
      } else {
        PostToOwner(WM_GROUP_SIGNIN_RESULT, static_cast<WPARAM>(FailureCode(command)), 0);
      }
      LogLine(L"[resp] " + method + L" " + std::wstring(command.Error().Format().GetString()));
      break;
    }
    case kConfig: {
      const XmlNode* root = command.ParseResponse();
      if (root && advertSink_)
        advertSink_(ReadAttr(root, "ad_url"), ReadAttr(root, "ad_desc"), ReadAttr(root, "ui_version"));
      LogLine(L"[resp] " + method + L" " + std::wstring(command.Error().Format().GetString()));
      break;
    }
    case kNodeByName: {
      const XmlNode* root = command.ParseResponse();
      const int code = root ? 0 : FailureCode(command);
      // There are three outcomes: an id is posted as text; a valid reply without an id gives code
      // 0 and no text; a failed reply gives its code and no text. Code 0 alone therefore does not
      // mean that the node was found.
      const std::string nid = root ? cloudreq::GetAttrStrA(root, "nid", "") : std::string();
      if (nid.empty()) {
        PostToOwner(WM_GROUP_NODE_FOUND, static_cast<WPARAM>(code), 0);
      } else {
        PostText<WM_GROUP_NODE_FOUND>(0, win::Utf8ToWide(nid));
      }
      LogLine(L"[resp] " + method + L" " + std::wstring(command.Error().Format().GetString()));
      break;
    }
    case kGuideGroups: {
      HWND window = static_cast<HWND>(entry.payload);
      entry.payload = nullptr;
      // Made before the reply is parsed, so a failed request still hands the window a list, an
      // empty one. The message's first parameter, 1 or 0, tells a failure from a reply without
      // groups.
      auto groups = std::make_unique<std::vector<CloudGroupInfo>>();
      const XmlNode* root = command.ParseResponse();
      if (root) {
        for (const XmlNode* e = root->first_node("group_list"); e; e = e->next_sibling("group_list")) {
          CloudGroupInfo g;
          g.gid = ReadAttr(e, "gid");
          g.cqid = ReadAttr(e, "cqid");
          g.name = FullWidthName(ReadAttr(e, "name"));
          g.code = ReadAttr(e, "code");
          g.remark = ReadAttr(e, "remark");
          g.logo = ReadAttr(e, "logo");
          groups->push_back(std::move(g));
        }
      }
      LogLine(L"[resp] " + method + L" " + std::wstring(command.Error().Format().GetString()) + L" " +
              std::to_wstring(groups->size()) + L" items");
      if (window && IsWindow(window)) {
        const std::uintptr_t number = PostedRecords<std::vector<CloudGroupInfo>>::Hand(std::move(groups));
        // The message carries the record's number, not a pointer. If the post fails nobody will
        // collect the record, so it is taken back here and freed.
        if (!PostMessageW(window, WM_GROUP_GUIDE_GROUPS, root ? 1 : 0, static_cast<LPARAM>(number)))
          PostedRecords<std::vector<CloudGroupInfo>>::Take(number);
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace skydesk
