// What the safe-box manager tests share: a recording engine binding and a fixture with the
// stand-in signed in and a reply window pumped the way the safe-box window pumps it.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "reply_pump.h"
#include "safebox/safebox_manager.h"

namespace safebox_test {

using manager_test::Posted;
using manager_test::TakeHanded;
using skydesk::CCloudSafeBoxMgr;
using skydesk::CloudFileInfo;
using skydesk::GroupThumbItem;
using skydesk::SafeBoxNameRequest;

constexpr const char* kMe = "63001";

// How many requests of `method` the service counted since SetFault watched `watched` of them
// (a fault used up leaves the service's list).
inline int RequestsCounted(cloudservice::testing::CloudServer& server, const std::string& method, int watched) {
  for (const std::string& line : server.PendingFaults())
    if (line.rfind(method + " ", 0) == 0) return watched - std::stoi(line.substr(method.size() + 1));
  return watched;
}

class FakeBinding : public skydesk::ISafeBoxEngineBinding {
 public:
  std::wstring GetDiskRoot() override { return diskRoot; }
  void CleanSafeBoxThumbnails() override {
    ++cleans;
    if (onClean) onClean();
  }
  void SetThumbSize(const std::wstring& size) override { thumbSize = size; }
  void AddThumbItems(const std::vector<GroupThumbItem>& added) override {
    items.insert(items.end(), added.begin(), added.end());
  }
  std::wstring ToCloudPath(const std::wstring& local) override { return local.substr(7); }  // "/mirror"
  int GetFolderFlag(const std::wstring& local) override {
    if (local.find(L"unknown") != std::wstring::npos) return -1;
    return folders.count(local) ? 1 : 0;
  }
  void SafeBoxAddDownload(const std::wstring& key, const std::wstring& nid, const std::wstring& remotePath,
                          const std::wstring& localFolder) override {
    Record({remotePath, localFolder, key, nid});
  }
  void SafeBoxCancelDownload(const std::wstring&, const std::wstring& remotePath, int) override { Cancel(remotePath); }
  void SafeBoxAddUpload(const std::wstring& key, const std::wstring& remotePath,
                        const std::wstring& localFile) override {
    Record({remotePath, localFile, key, L""});
  }
  void SafeBoxCancelUpload(const std::wstring& remotePath) override { Cancel(remotePath); }

  struct Transfer {
    std::wstring remotePath, local, key, nid;
  };
  std::vector<Transfer> Transfers() {
    std::lock_guard<std::mutex> hold(lock);
    return transfers;
  }
  void Record(const Transfer& transfer) {
    {
      std::lock_guard<std::mutex> hold(lock);
      transfers.push_back(transfer);
    }
    if (onAdd) onAdd(transfer.remotePath);
  }
  void Cancel(const std::wstring& remotePath) {
    cancels.push_back(remotePath);
    if (onCancel) onCancel();
  }
  std::wstring diskRoot = L"/mirror";  // a case that writes into the cache gives a folder of its own
  std::set<std::wstring> folders;  // the local paths that are folders
  std::mutex lock;
  std::vector<Transfer> transfers;
  std::vector<std::wstring> cancels;
  std::function<void()> onCancel;  // runs inside the engine's cancel
  std::function<void(const std::wstring& remotePath)> onAdd;  // runs inside the engine's add
  std::function<void()> onClean;  // runs inside the thumbnail clean, the first step of a lock
  int cleans = 0;
  std::wstring thumbSize;
  std::vector<GroupThumbItem> items;
};

class SafeBoxManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(standIn.signedIn);
    manager.SetBinding(&binding);
    manager.SetReplyWindow(owner.hwnd());
    manager.AddNotifyWindow(owner.hwnd());
  }
  void TearDown() override { EXPECT_TRUE(Drain()); }

  bool WaitFor(UINT message, Posted* out = nullptr) { return owner.WaitFor(message, out); }
  bool Drain() { return owner.Drain(); }
  int Result(UINT message) {
    Posted posted;
    if (!WaitFor(message, &posted)) return -1;
    return static_cast<int>(posted.wParam);
  }
  void Open() {
    ASSERT_TRUE(standIn.server.EnableSafeBox(kMe, "密码pw", 600));
    ASSERT_TRUE(manager.CheckPassword(L"密码pw"));
    ASSERT_EQ(Result(skydesk::WM_SAFEBOX_PASSWORD_RESULT), 0);
    ASSERT_FALSE(manager.GetSafeKey().empty());
  }
  // Makes the folder in the safe box; its result code.
  int MakeDir(const std::wstring& path) {
    EXPECT_TRUE(manager.CreateDir(path));
    Posted made;
    if (!WaitFor(skydesk::WM_SAFEBOX_MKDIR_RESULT, &made)) return -1;
    auto request = TakeHanded<SafeBoxNameRequest>(made.lParam);
    EXPECT_EQ(request->path, path);
    return request->result;
  }
  // Lists the folder from the service; its entries' names.
  std::vector<std::wstring> List(const std::wstring& folder) {
    EXPECT_TRUE(manager.ListFolder(folder, true));
    Posted listed;
    if (!WaitFor(skydesk::WM_SAFEBOX_LISTING, &listed)) return {};
    EXPECT_EQ(*TakeHanded<std::wstring>(listed.lParam), folder);
    std::vector<CloudFileInfo> children;
    manager.GetCachedChildren(folder, children);
    std::vector<std::wstring> names;
    for (const auto& child : children) names.push_back(child.name);
    return names;
  }
  std::string Call(const std::string& method, cloudservice::testing::Pairs pairs, const char* attr = "errno") {
    return standIn.client->Call(method, pairs).Attr(attr);
  }

  commands_test::SignedInStandIn standIn{kMe};
  FakeBinding binding;
  CCloudSafeBoxMgr manager;
  manager_test::ReplyPump owner{skydesk::WM_SAFEBOX_CMD_REPLY, [this](int task) { manager.OnCommandReply(task); },
                                [this] { return manager.PendingCount(); }};
};

}  // namespace safebox_test
