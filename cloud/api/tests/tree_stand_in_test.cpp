// The cloud tree fetched from the stand-in page by page, stored, and refreshed by
// increments after changes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "cloud_server_fixture.h"
#include "request/fileop_requests.h"
#include "transfer_harness.h"
#include "tree/cloud_tree.h"

using namespace skyapi;
using namespace skyapi::testing;
namespace cs = cloudservice::testing;
namespace fs = std::filesystem;

namespace {

class TreeHost : public ICloudTreeHost {
 public:
  explicit TreeHost(TransferHarness& h) : h_(h) {}
  CmdMgr& Commands() override { return h_.mgr; }
  int EngineState() override { return state; }
  void ChangeState(int s) override { state = s; }
  void HandleSyncError(int kind, int code) override { errors.emplace_back(kind, code); }
  void CompareCloud(NodeMap& nodes) override {
    ++compares;
    names.clear();
    for (const auto& [nid, node] : nodes) names.insert(node.name);
  }
  int state = 3;
  int compares = 0;
  std::set<std::wstring> names;
  std::vector<std::pair<int, int>> errors;

 private:
  TransferHarness& h_;
};

TEST(TreeStandIn, TreeIsListedStoredAndKeptCurrent) {
  cs::CloudServer server;
  ASSERT_TRUE(server.running());
  auto account = server.CreateAccount("40001", "pw");
  const fs::path dir = fs::path(::testing::TempDir()) / ("tree-stand-in-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);

  TransferHarness h;
  ASSERT_TRUE(h.Bind());
  ASSERT_TRUE(h.SignIn(server.hostPort(), account.qid, account.q, account.t));
  for (const wchar_t* folder : {L"\\a", L"\\a\\b", L"\\c", L"\\d", L"\\e"}) {
    auto made = h.Await(ReqCreateDir(h.mgr, folder, 1, 2, 16));
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->errorType, kErrOk);
  }

  TreeHost host(h);
  const std::wstring path = (dir / "nodes_page.dat").wstring();
  auto run = [&](CloudTree& tree) {
    h.otherCommands = [&](CmdContext& context) { tree.OnCommand(context); };
    const int compares = host.compares;
    tree.ReqGetAllNodes();
    for (int i = 0; i < 100 && host.compares == compares && host.state != CloudTree::kStateInSync && host.errors.empty(); ++i)
      h.Pump(std::chrono::milliseconds(100));
  };

  CloudTree first(host, path, 2);  // pages of two nodes
  run(first);
  ASSERT_TRUE(host.errors.empty());
  EXPECT_EQ(host.compares, 1);
  EXPECT_EQ(host.names, (std::set<std::wstring>{L"a", L"b", L"c", L"d", L"e"}));
  EXPECT_TRUE(fs::exists(path));

  // A new engine reads the stored tree and finds nothing changed; it has not saved the
  // storage itself yet, so it compares once, and its next pass finds it in sync.
  CloudTree second(host, path, 2);
  run(second);
  EXPECT_EQ(host.compares, 2);
  EXPECT_EQ(second.Nodes().size(), 5u);
  run(second);
  EXPECT_EQ(host.state, CloudTree::kStateInSync);
  EXPECT_EQ(host.compares, 2);

  // Changes come in as increments.
  ASSERT_EQ(h.Await(ReqDelete(h.mgr, L"\\c", true))->errorType, kErrOk);
  ASSERT_EQ(h.Await(ReqCreateDir(h.mgr, L"\\f", 1, 2, 16))->errorType, kErrOk);
  host.state = 3;
  CloudTree third(host, path, 2);
  run(third);
  EXPECT_EQ(host.compares, 3);
  EXPECT_EQ(host.names, (std::set<std::wstring>{L"a", L"b", L"d", L"e", L"f"}));
  fs::remove_all(dir);
}

}  // namespace
