// Copies made by the service between a group and the user's own space ("Pan"): the client
// sends node ids and target folders; no file data moves through it.
//
//   to Pan:   DumpToPan --one file command + folders one after another--> WM_GROUP_DUMP_TO_PAN_DONE
//   to group: DumpFromPan --File.getNodeByNames (nids)--> getNodeByNamesForDump (clashes)
//             --questions--> folder commands + one file command --> WM_GROUP_DUMP_TO_GROUP_DONE
//
// Every copy ends with its message, its items failed where they did not go: a failed node
// lookup, a command that could not be sent, or a copy overtaken by a new one.
#include <memory>

#include "foundation/text_format.h"
#include "group_internal.h"
#include "groups/group_manager.h"
#include "win/text.h"

namespace skydesk {

namespace {

// The code of an item whose copy was overtaken by a newer one.
constexpr int kCopyOvertaken = -1;

// "/a/b/" -> "b/", "/a/c.txt" -> "c.txt".
std::wstring DumpItemName(const std::wstring& path, bool folder) {
  std::wstring text = path;
  while (!text.empty() && text.back() == L'/') text.pop_back();
  const size_t slash = text.rfind(L'/');
  // A path without a slash is its own name. "/" is stripped to "", so it gives "/" as a folder and
  // "" as a file.
  std::wstring name = slash == std::wstring::npos ? text : text.substr(slash + 1);
  return folder ? name + L"/" : name;
}

std::wstring Encoded(const std::wstring& text) { return std::wstring(UrlEncodeUtf8(CString(text.c_str())).GetString()); }

}  // namespace

// The result is copied to the heap because the message outlives the caller's local; whoever
// receives the message takes it over.
void CCloudCmdGroup::PostDumpResult(bool toPan, const GroupDumpResult& result) {
  PostHanded(toPan ? WM_GROUP_DUMP_TO_PAN_DONE : WM_GROUP_DUMP_TO_GROUP_DONE, 0, std::make_unique<GroupDumpResult>(result));
}

// Closes the previous copy before a new one begins. Entries still open are failed as overtaken,
// finished ones keep their outcome: with one item copied and two open, the message says copied 1,
// failed 2, last error -1. During the name lookup of DumpFromPan the list is still empty, so
// nothing is posted here and ReadDumpNames reports that copy itself.
void CCloudCmdGroup::StartCopy(bool toPan) {
  bool open = false;
  GroupDumpResult overtaken;
  for (auto& entry : copyList_) {
    if (!entry.done) {
      open = true;
      entry.done = 1;
      entry.errorCode = kCopyOvertaken;
    }
    if (entry.errorCode == 0) {
      ++overtaken.copied;
    } else {
      ++overtaken.failed;
      overtaken.lastError = entry.errorCode;
    }
    overtaken.target = entry.localPath;
  }
  // Must run before copyToPan_ changes below, since the message belongs to the old copy's
  // direction.
  if (open) PostDumpResult(copyToPan_, overtaken);
  // Requests carry the generation they were made under; raising it makes OnDumpReplied drop late
  // replies of the old copy instead of marking entries of the new one.
  ++copyGeneration_;
  copyList_.clear();
  copyQueue_.clear();
  copyToPan_ = toPan;
}

// Takes over `request` whatever the outcome: it either travels as the command's payload until the
// reply is read, or is used up here on failure. Callers must not touch it afterwards, not even to
// log.
bool CCloudCmdGroup::SendDump(const wchar_t* method, int kind, GroupDumpRequest* request, CSignRequest params,
                              const char* formField, const std::wstring& formValue) {
  // The gid is passed as a pointer into the request, so the request has to stay alive until
  // IssueCommand returns.
  Issue issue{.method = method, .kind = kind, .payload = request, .gid = &request->gid};
  if (formField) {
    issue.post = true;
    issue.postFields = {{formField, formValue}};
  }
  // Both lookups share one kind and are told apart by their form field: "names" becomes sub-kind 5
  // and "fnames" sub-kind 6, which ReadDumpNames branches on. The field must therefore not be null
  // for this kind.
  if (kind == kDumpNames) {
    // The node ids come from the personal-space API, the clashes from the group's host.
    const bool panNames = std::string(formField) == "names";
    issue.subKind = panNames ? 5 : 6;
    if (panNames) {
      issue.gid = nullptr;
      issue.hostKind = 0;
    }
  }
  if (IssueCommand(issue, params) >= 0) return true;
  // Not sent: its items fail now, so that the copy still ends.
  for (auto& item : request->items) item.errorCode = GROUP_ERR_NETWORK;
  // A lookup has no entries in copyList_ yet, so there is nothing to mark and the whole copy is
  // reported as failed at once.
  if (kind == kDumpNames) {
    GroupDumpResult result{0, static_cast<int>(request->items.size()), GROUP_ERR_NETWORK, request->target};
    delete request;
    PostDumpResult(false, result);
  } else {
    // Treated like a reply that failed. In a copy to Pan this may send the next queued folder from
    // inside this call, and so on until one is sent or the queue is empty.
    OnDumpReplied(request, kind == kDumpDirToPan || kind == kDumpFilesToPan);
  }
  return false;
}

// ============================================================================
// Group to Pan
// ============================================================================

int CCloudCmdGroup::DumpToPan(const std::wstring& gid, const std::wstring& target,
                              const std::vector<std::wstring>& paths) {
  // Leaving here starts nothing: a running copy is not overtaken and no message is posted. The
  // group's cache is required because node ids and folder flags are read from it.
  if (gid.empty() || target.empty() || paths.empty() || !caches_.count(gid)) return 0;
  StartCopy(true);
  std::vector<GroupTransferItem> files;
  for (const auto& path : paths) {
    GroupTransferItem entry;
    entry.gid = gid;
    entry.localPath = target;
    if (!GetGroupCacheFileInfo(gid, path, entry.file)) continue;
    (entry.file.folder ? copyQueue_.push_back(entry) : files.push_back(entry));
    // copyList_ tracks files and folders alike to tell when the copy is over, while copyQueue_
    // holds just the folders not yet sent. Both are complete before the first command goes out, as
    // a failed send is counted against them immediately.
    copyList_.push_back(entry);
  }
  if (!files.empty()) {
    auto* request = new GroupDumpRequest{gid, {}, target, nullptr, copyGeneration_};
    std::wstring nids, names;
    for (const auto& file : files) {
      GroupDumpItem item;
      item.path = file.file.path;
      item.nid = std::to_wstring(file.file.nid);
      request->items.push_back(item);
      // Ids are joined with "|" between them, so nodes 12 and 15 give "12|15". The names serve the
      // log line only.
      nids += (nids.empty() ? L"" : L"|") + std::to_wstring(file.file.nid);
      names += file.file.path + L"|";
    }
    CSignRequest params = TokenParams();
    params.AddParamW(L"gid", gid.c_str());
    params.AddParamW(L"destpath", NormalizeRemotePath(target, true).c_str());
    if (SendDump(L"GroupFile.dumpFileFromGroupToPan", kDumpFilesToPan, request, params, "group_nids", Encoded(nids)))
      LogLine(L"[req] GroupFile.dumpFileFromGroupToPan " + names + L" -> " + NormalizeRemotePath(target, true));
  }
  // Starts the first folder only; OnDumpReplied sends the next one after each folder's reply.
  if (!copyQueue_.empty()) SendNextFolderDump();
  return 1;
}

int CCloudCmdGroup::SendNextFolderDump() {
  if (copyQueue_.empty()) return 1;
  GroupTransferItem entry = copyQueue_.front();
  // The entry leaves the queue before it is sent, because a failed send comes back here through
  // OnDumpReplied and would otherwise take the same folder again.
  copyQueue_.pop_front();
  GroupDumpItem item;
  item.path = entry.file.path;
  item.nid = std::to_wstring(entry.file.nid);
  item.folder = 1;
  auto* request = new GroupDumpRequest{entry.gid, {item}, entry.localPath, nullptr, copyGeneration_};
  CSignRequest params = TokenParams();
  params.AddParamW(L"gid", entry.gid.c_str());
  params.AddParamW(L"group_nid", item.nid.c_str());
  params.AddParamW(L"destpath", NormalizeRemotePath(entry.localPath, true).c_str());
  if (SendDump(L"GroupFile.dumpDirFromGroupToPan", kDumpDirToPan, request, params, nullptr, L""))
    LogLine(L"[req] GroupFile.dumpDirFromGroupToPan [group " + item.path + L" -> pan " + entry.localPath + L"]");
  return 1;
}

// ============================================================================
// Pan to group
// ============================================================================

int CCloudCmdGroup::DumpFromPan(const std::wstring& gid, const std::wstring& target,
                                const std::vector<std::wstring>& localPaths, IPreImportCallback* callback) {
  if (gid.empty() || target.empty() || !binding_ || localPaths.empty()) return 0;
  // Comes before the request is built, since it raises the generation that the request is stamped
  // with.
  StartCopy(false);
  auto* request = new GroupDumpRequest{gid, {}, target, callback, copyGeneration_};
  std::wstring names;
  for (const auto& local : localPaths) {
    GroupDumpItem item;
    // A path the engine does not know (-1) counts as a file.
    item.folder = Binding()->GetFolderFlag(local) == 1 ? 1 : 0;
    item.path = Binding()->ToCloudPath(local);
    for (auto& c : item.path)
      if (c == L'\\') c = L'/';
    // Folders carry a trailing slash from here on: a folder "\docs\a" becomes "/docs/a/".
    // ReadDumpNames relies on it when it compares names.
    if (item.folder && (item.path.empty() || item.path.back() != L'/')) item.path += L'/';
    names += (names.empty() ? L"" : L"|") + item.path;
    request->items.push_back(item);
  }
  CSignRequest params = TokenParams();
  // On failure SendDump has already posted the result message and freed the request, so this 0
  // comes with a message, unlike the one for bad arguments above.
  if (!SendDump(L"File.getNodeByNames", kDumpNames, request, params, "names", Encoded(names))) return 0;
  LogLine(L"[req] File.getNodeByNames");
  return 1;
}

// Handles both lookups of a copy to the group, one after the other, with the same request: the
// first reply fills in the node ids and sends the second query, the second marks the clashes and
// moves on to the copy itself.
void CCloudCmdGroup::ReadDumpNames(PendingGroupCommand& entry, bool& consumed) {
  consumed = true;
  CloudCmd& command = *entry.command;
  auto* request = static_cast<GroupDumpRequest*>(entry.payload);
  entry.payload = nullptr;
  if (request->generation != copyGeneration_) {
    // Overtaken while its names were looked up: it ends here, nothing copied.
    GroupDumpResult result{0, static_cast<int>(request->items.size()), kCopyOvertaken, request->target};
    delete request;
    PostDumpResult(false, result);
    return;
  }
  const XmlNode* root = command.ParseResponse();
  if (entry.subKind == 5) {
    if (!root) {
      // No node ids, no copy: it ends now, every item failed.
      const int code = FailureCode(command);
      GroupDumpResult result{0, static_cast<int>(request->items.size()), code, request->target};
      delete request;
      PostDumpResult(false, result);
      return;
    }
    for (const XmlNode* e = root->first_node("node_list"); e; e = e->next_sibling("node_list")) {
      const std::wstring nid = ReadAttr(e, "nid");
      std::wstring name = ReadAttr(e, "name");
      for (auto& item : request->items) {
        // A folder may be named with or without its slash in the reply: "/docs/" matches both
        // "/docs/" and "/docs".
        std::wstring bare = item.path;
        if (item.folder && !bare.empty()) bare.pop_back();
        if (item.nid == nid || item.path == name || bare == name) {
          item.nid = nid;
          break;
        }
      }
    }
    // The group is asked for last name parts within the target folder, not for full paths: "/a/b/"
    // and "/a/c.txt" are sent as "b/|c.txt".
    std::wstring fnames;
    for (const auto& item : request->items)
      fnames += (fnames.empty() ? L"" : L"|") + DumpItemName(item.path, item.folder != 0);
    CSignRequest params = TokenParams();
    params.AddParamW(L"gid", request->gid.c_str());
    params.AddParamW(L"dir", request->target.c_str());
    // Copied for the log line, since the request may be gone once SendDump returns.
    const std::wstring target = request->target;
    if (SendDump(L"GroupFile.getNodeByNamesForDump", kDumpNames, request, params, "fnames", Encoded(fnames)))
      LogLine(L"[req] GroupFile.getNodeByNamesForDump [dir " + target + L"] [fnames " + fnames + L"]");
    return;
  }
  // Sub-kind 6: a failed query leaves every item without a clash.
  if (root) {
    for (const XmlNode* e = root->first_node("node_list"); e; e = e->next_sibling("node_list")) {
      const std::wstring name = ReadAttr(e, "name");
      for (auto& item : request->items) {
        // Folder names are compared with their slash, so a file "b" does not clash with a folder
        // "b/". Items already matched are passed over, which lets a further node of the same name
        // reach the next item.
        if (item.exists || DumpItemName(item.path, item.folder != 0) != name) continue;
        item.exists = 1;
        item.ownerQid = ReadAttr(e, "qid");
        break;
      }
    }
  }
  ResolveAndDumpToGroup(request);
}

// Asks about the clashes first and sends commands only after the last answer, so that a cancel
// leaves nothing half copied. The request is freed on return; each command gets a request of its
// own.
void CCloudCmdGroup::ResolveAndDumpToGroup(GroupDumpRequest* request) {
  std::unique_ptr<GroupDumpRequest> owned(request);
  const std::wstring account = accountId_ ? accountId_() : std::wstring();
  copyList_.clear();
  std::vector<GroupDumpItem> going;
  // Without a callback this value stands, so clashing items are skipped.
  int decision = 1;
  bool cancelled = false;
  for (auto item : request->items) {
    if (item.exists) {
      if (request->callback) {
        // With account "5", an existing file owned by "7" gives reason 1; one owned by "5", or a
        // folder, gives 0.
        const int reason = item.folder ? 0 : (item.ownerQid != account ? 1 : 0);
        decision = request->callback->OnNameClash(reason, item, request->target, item.folder);
      }
      if (decision == 4) {
        cancelled = true;
        break;
      }
      if (decision == 1) continue;
      if (decision == 2) item.replace = 1;
      if (decision != 2 && decision != 3) continue;
    }
    going.push_back(item);
  }
  if (cancelled) going.clear();
  // The list is filled completely before any send. If the first command failed at once while later
  // items were missing from the list, OnDumpReplied would find every entry done and end the copy
  // early.
  for (const auto& item : going) {
    GroupTransferItem entry;
    entry.gid = request->gid;
    entry.localPath = request->target;
    entry.file.path = item.path;
    entry.file.folder = item.folder != 0;
    copyList_.push_back(entry);
  }
  // With everything skipped or cancelled no reply will ever arrive, so the empty result is posted
  // here to end the copy.
  if (going.empty()) {
    PostDumpResult(false, GroupDumpResult{0, 0, 0, request->target});
    return;
  }
  std::wstring nids, names;
  auto* files = new GroupDumpRequest{request->gid, {}, request->target, nullptr, copyGeneration_};
  for (const auto& item : going) {
    if (item.folder) {
      // Folders each need a command, and here they are sent without waiting for one another,
      // unlike the queue used by DumpToPan.
      auto* one = new GroupDumpRequest{request->gid, {item}, request->target, nullptr, copyGeneration_};
      CSignRequest params = TokenParams();
      params.AddParamW(L"gid", request->gid.c_str());
      params.AddParamW(L"pan_nid", item.nid.c_str());
      params.AddParamW(L"destpath", request->target.c_str());
      params.AddParamUInt(L"is_rename", item.replace ? 0 : 1);
      if (SendDump(L"GroupFile.dumpDirFromPanToGroup", kDumpDirToGroup, one, params, nullptr, L""))
        LogLine(L"[req] GroupFile.dumpDirFromPanToGroup [Dir Pan " + item.path + L" -> Group " + request->target + L"]");
      continue;
    }
    files->items.push_back(item);
    // The suffix carries the decision per file: "-0" replaces, "-1" lets the service rename. Node
    // 12 to replace and node 15 without a clash give "12-0|15-1".
    nids += (nids.empty() ? L"" : L"|") + item.nid + (item.replace ? L"-0" : L"-1");
    names += item.path + L"|";
  }
  // Only folders were going; their replies end the copy, and the unused file request is freed
  // here.
  if (files->items.empty()) {
    delete files;
    return;
  }
  CSignRequest params = TokenParams();
  params.AddParamW(L"gid", request->gid.c_str());
  params.AddParamW(L"destpath", request->target.c_str());
  if (SendDump(L"GroupFile.dumpFileFromPanToGroup", kDumpFilesToGroup, files, params, "pan_nids", Encoded(nids)))
    LogLine(L"[req] GroupFile.dumpFileFromPanToGroup [Files Pan " + names + L" -> Group " + request->target + L"]");
}

// ============================================================================
// Replies of the copy commands
// ============================================================================

void CCloudCmdGroup::ReadDumpReply(PendingGroupCommand& entry) {
  CloudCmd& command = *entry.command;
  auto* request = static_cast<GroupDumpRequest*>(entry.payload);
  entry.payload = nullptr;
  const XmlNode* root = command.ParseResponse();
  const int code = root ? 0 : FailureCode(command);
  const bool folder = entry.kind == kDumpDirToPan || entry.kind == kDumpDirToGroup;
  if (folder) {
    if (!request->items.empty()) request->items[0].errorCode = code;
  } else if (root) {
    // A file command can succeed in part. Only the listed nodes failed: if 12 and 15 were sent and
    // 15 is listed, 15 gets its errno and 12 keeps 0, which counts as copied.
    for (const XmlNode* e = root->first_node("error_list"); e; e = e->next_sibling("error_list")) {
      const std::wstring nid = ReadAttr(e, "old_nid");
      for (auto& item : request->items) {
        if (item.nid != nid) continue;
        item.errorCode = cloudreq::GetAttrInt(e, "errno", 0);
        break;
      }
    }
  } else {
    for (auto& item : request->items) item.errorCode = code;
  }
  LogLine(L"[resp] " + std::wstring(command.Method().GetString()) + L" " +
          std::wstring(command.Error().Format().GetString()));
  OnDumpReplied(request, entry.kind == kDumpDirToPan || entry.kind == kDumpFilesToPan);
}

// Common end of replies and failed sends: closes the request's entries, then posts the result once
// no entry is open. It frees the request on every path.
void CCloudCmdGroup::OnDumpReplied(GroupDumpRequest* request, bool toPan) {
  std::unique_ptr<GroupDumpRequest> owned(request);
  if (request->generation != copyGeneration_) return;  // overtaken: already reported
  auto mark = [&](const GroupDumpItem& item) {
    for (auto& entry : copyList_) {
      // Entries already done are passed over, so if a path was given twice, each item closes one
      // entry.
      if (entry.done || entry.file.path != item.path) continue;
      entry.done = 1;
      entry.errorCode = item.errorCode;
      return;
    }
  };
  if (request->items.size() == 1 && request->items[0].folder) {
    mark(request->items[0]);
    if (toPan && !copyQueue_.empty()) {
      SendNextFolderDump();
      // The copy cannot be counted here: the next folder is still open, or its send failed and the
      // nested call has already dealt with the rest.
      return;
    }
  } else {
    for (const auto& item : request->items) mark(item);
  }
  GroupDumpResult result;
  for (const auto& entry : copyList_) {
    // Some other command is still out; the reply that closes the last entry posts the result.
    if (!entry.done) return;
    if (entry.errorCode == 0) {
      ++result.copied;
    } else {
      ++result.failed;
      // The last failure in list order wins, not the latest to arrive.
      result.lastError = entry.errorCode;
    }
    result.target = entry.localPath;
  }
  if (copyList_.empty()) return;
  // Emptying the list keeps a finished copy from being reported a second time by the next
  // StartCopy.
  copyList_.clear();
  PostDumpResult(toPan, result);
}

}  // namespace skydesk
