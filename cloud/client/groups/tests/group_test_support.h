// What the group manager tests share: the stand-in with one signed-in account linked as
// skyapi's interface object, the group hosts in the HTTP library's host table, and an owner
// window whose queue is pumped the way the groups window would (every command reply handed
// to the manager, every result kept).
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "command_test_support.h"
#include "reply_pump.h"
#include "groups/group_manager.h"
#include "suite_roots.h"

namespace groups_test {

using manager_test::Posted;
using manager_test::TakeHanded;

// The owner window of a group manager.
class Owner : public manager_test::ReplyPump {
 public:
  explicit Owner(skydesk::CCloudCmdGroup& manager)
      : ReplyPump(
            skydesk::WM_GROUP_COMMAND_REPLY, [&manager](int task) { manager.OnCommandReply(task); },
            [&manager] { return manager.PendingCount(); }) {}
};

// The stand-in with the account `qid` signed in; the default group host "grp.test" and the
// cluster hosts "grp7.test" and "grp12.test" reach the stand-in through the HTTP library's
// host table, "grp13.test" reaches nothing.
class GroupStandIn {
 public:
  explicit GroupStandIn(const std::string& qid) : standIn(qid) {
    if (!standIn.signedIn) return;
    const std::string port = std::to_string(standIn.server.port());
    for (const char* host : {"grp.test", "grp7.test", "grp12.test"})
      standIn.library->get()->SetStringOption("resolve", (std::string(host) + ":" + port + ":127.0.0.1").c_str());
    // Cluster 13's host is an address where nothing listens: every request fails to connect.
    standIn.library->get()->SetStringOption("resolve", ("grp13.test:" + port + ":127.0.0.2").c_str());
    defaultHost = win::Utf8ToWide("grp.test:" + port);
  }
  bool ready() const { return standIn.signedIn; }
  cloudservice::testing::CloudServer& server() { return standIn.server; }

  commands_test::SignedInStandIn standIn;
  std::wstring defaultHost;
};

// The engine binding as the manager sees it: a mirror root, a sync folder whose paths map to
// cloud paths, and a record of the pictures asked for.
class FakeBinding : public skydesk::IGroupEngineBinding {
 public:
  std::wstring GetDiskRoot() override { return L"/mirror"; }
  void AddObserver(void*) override { ++observers; }
  void RemoveObserver(void*) override { --observers; }
  std::wstring ToCloudPath(const std::wstring& localPath) override {
    return localPath.rfind(L"/mirror", 0) == 0 ? localPath.substr(7) : localPath;
  }
  void SetThumbSize(const std::wstring& sizeText) override { thumbSize = sizeText; }
  void AddThumbItems(const std::vector<skydesk::GroupThumbItem>& added) override {
    items.insert(items.end(), added.begin(), added.end());
    lastBatch = added;  // what the engine fetches: its last request only
    ++batches;
  }
  void GroupAddDownload(const std::wstring& remotePath, const std::wstring& gid, const std::wstring& host,
                        const std::wstring& localFolder) override {
    {
      std::lock_guard<std::mutex> hold(lock);
      downloads.push_back({remotePath, gid, host, localFolder});
    }
    if (onDownload) onDownload(downloads.back());
  }
  void GroupQueueUpload(const std::wstring& localPath, const std::wstring& host, const std::wstring& gid,
                        const std::wstring& remotePath) override {
    {
      std::lock_guard<std::mutex> hold(lock);
      uploads.push_back({remotePath, gid, host, localPath});
    }
    if (onUpload) onUpload(uploads.back());
  }
  void GroupCancelUpload(const std::wstring& remotePath, const std::wstring& gid) override {
    cancels.push_back(gid + remotePath);
    if (onCancel) onCancel();
  }
  void GroupCancelDownload(const std::wstring& remotePath, const std::wstring& gid, int) override {
    cancels.push_back(gid + remotePath);
    if (onCancel) onCancel();
  }
  int GetFolderFlag(const std::wstring& localPath) override { return folders.count(localPath) ? 1 : 0; }
  std::set<std::wstring> folders;  // the local paths that are folders
  struct Transfer {
    std::wstring remotePath, gid, host, local;
  };
  std::mutex lock;
  std::vector<Transfer> downloads, uploads;
  std::vector<std::wstring> cancels;
  std::function<void()> onCancel;
  std::function<void(const Transfer&)> onDownload;  // runs inside the hand-out, on its thread
  std::function<void(const Transfer&)> onUpload;    // likewise
  int observers = 0;
  int batches = 0;
  std::wstring thumbSize;
  std::vector<skydesk::GroupThumbItem> items, lastBatch;
};

}  // namespace groups_test
