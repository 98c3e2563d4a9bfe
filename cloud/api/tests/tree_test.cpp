// The node page store on disk and the cloud tree's handling of listing replies.
#include <gtest/gtest.h>

#include <filesystem>

#include "fake_http.h"
#include "null_sink.h"
#include "request/cmd_mgr.h"
#include "request/command_table.h"
#include "request/reply_records.h"
#include "tree/cloud_tree.h"
#include "tree/node_page_store.h"
#include "win/text.h"

using namespace skyapi;
using namespace skyapi::testing;
namespace fs = std::filesystem;

namespace {

CloudNode Node(const std::wstring& nid, const std::wstring& name, int64_t nv = 0, int status = 0) {
  CloudNode n;
  n.nid = nid;
  n.pid = L"0";
  n.name = name;
  n.size = 5000000000ull;
  n.ctime = 1;
  n.mtime = 2;
  n.attr = 32;
  n.hash = L"abc";
  n.ver = 3;
  n.nv = nv;
  n.status = status;
  return n;
}

class PageStore : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(::testing::TempDir()) / ("pages-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    base = (dir / "nodes_page.dat").wstring();
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
  std::wstring base;
};

TEST_F(PageStore, NodesRoundTripWithTheirFieldsAndCleanedNames) {
  NodeMap nodes{{L"1", Node(L"1", L"a|b\nc")}, {L"2", Node(L"2", L"plain", 9000000000ll, 1)}};
  ASSERT_TRUE(SaveNodePages(L"12345678901", nodes, base));
  NodeStoreHeader header;
  ASSERT_TRUE(ReadNodeStoreHeader(base, header));
  EXPECT_EQ(header.pageCount, 1u);
  EXPECT_EQ(header.point, 12345678901ll);
  NodeMap loaded;
  std::wstring point;
  ASSERT_TRUE(LoadNodeStore(base, loaded, point));
  EXPECT_EQ(point, L"12345678901");
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[L"1"].name, L"a b c");
  EXPECT_EQ(loaded[L"2"].nv, 9000000000ll);
  EXPECT_EQ(loaded[L"2"].status, 1);
  EXPECT_EQ(loaded[L"2"].size, 5000000000ull);
  EXPECT_EQ(loaded[L"2"].hash, L"abc");

  // The same point again writes nothing.
  const auto written = fs::last_write_time(base + L".1");
  NodeMap other{{L"9", Node(L"9", L"x")}};
  ASSERT_TRUE(SaveNodePages(L"12345678901", other, base));
  EXPECT_EQ(fs::last_write_time(base + L".1"), written);

  // An empty map: one empty page, read back as an empty map.
  ASSERT_TRUE(SaveNodePages(L"7", {}, base));
  ASSERT_TRUE(LoadNodeStore(base, loaded = {}, point));
  EXPECT_TRUE(loaded.empty());
}

TEST_F(PageStore, PagesSplitAfterTheLineThatCrossesTheLimitAndBreakTogether) {
  NodeMap nodes;
  const std::wstring longName(1000, L'n');
  for (int i = 0; i < 1500; ++i) {
    wchar_t nid[16];
    std::swprintf(nid, 16, L"%05d", i);
    nodes[nid] = Node(nid, longName);
  }
  ASSERT_TRUE(SaveNodePages(L"5", nodes, base));
  NodeStoreHeader header;
  ASSERT_TRUE(ReadNodeStoreHeader(base, header));
  ASSERT_EQ(header.pageCount, 3u);
  // Page 1 ends with the line that crossed 524288 units.
  size_t units = 0, onFirst = 0;
  for (const auto& [nid, node] : nodes) {
    units += FormatNodeLine(node).size();
    ++onFirst;
    if (units > kNodePageUnits) break;
  }
  NodeMap loaded;
  std::wstring point;
  ASSERT_TRUE(LoadNodeStore(base, loaded, point));
  EXPECT_EQ(loaded.size(), nodes.size());
  EXPECT_EQ(fs::file_size(base + L".1") > onFirst * 2000, true);

  // A page from another save, or a missing page, discards the store; deleting stops at the
  // first missing page.
  fs::remove(base + L".2");
  EXPECT_FALSE(LoadNodeStore(base, loaded, point));
  EXPECT_TRUE(loaded.empty());
  EXPECT_FALSE(fs::exists(base));
  EXPECT_FALSE(fs::exists(base + L".1"));
  EXPECT_TRUE(fs::exists(base + L".3"));

  ASSERT_TRUE(SaveNodePages(L"6", {{L"1", Node(L"1", L"x")}}, base));
  const fs::path keep = dir / "page1.keep";
  fs::copy_file(base + L".1", keep);
  ASSERT_TRUE(SaveNodePages(L"8", {{L"1", Node(L"1", L"y")}}, base));
  fs::copy_file(keep, base + L".1", fs::copy_options::overwrite_existing);
  EXPECT_FALSE(LoadNodeStore(base, loaded, point));
}

// ---- the tree ----

class FakeTreeHost : public ICloudTreeHost {
 public:
  FakeTreeHost() : mgr(env, sink) {
    auto config = std::make_shared<ConfigReply>();
    config->api.http = L"api.host";
    config->wapi.http = L"wapi.host";
    env.SetHostConfig(config);
    mgr.AttachLibraries(&first, &second);
  }
  ~FakeTreeHost() override { mgr.AttachLibraries(nullptr, nullptr); }
  CmdMgr& Commands() override { return mgr; }
  int EngineState() override { return state; }
  void ChangeState(int s) override { state = s; }
  void HandleSyncError(int kind, int code) override { errors.emplace_back(kind, code); }
  void CompareCloud(NodeMap& nodes) override { compared.push_back(nodes.size()); }
  void ArmPollTimer(uint32_t tick) override { pollTick = tick; }
  uint32_t KnownServerVersion() override { return known; }
  void SetKnownServerVersion(uint32_t v) override { known = v; }
  void RequestUserInfo(int) override { ++userInfo; }
  void OnTreeReady(NodeMap& nodes) override { handedOver.emplace_back(state, nodes.size()); }

  // The method and own parameters of the last command.
  std::string LastMethod() {
    const std::string url = first.Last() ? first.Last()->url : "";
    return GetMethodFromUrl(url);
  }
  std::string LastCookie() { return first.Last() ? first.Last()->Header("Cookie") : ""; }

  ApiEnvironment env;
  NullSink sink;
  FakeLibrary first, second;  // outlive the manager, which releases the tasks it holds
  CmdMgr mgr;
  int state = 3;
  uint32_t known = 0;
  int userInfo = 0;
  uint32_t pollTick = 0;
  std::vector<std::pair<int, int>> errors;
  std::vector<size_t> compared;
  std::vector<std::pair<int, size_t>> handedOver;  // the engine's state and the tree's size, as handed over
};

class Tree : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(::testing::TempDir()) / ("tree-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // A finished context of the command with the reply record and the count it asked for.
  template <class T>
  std::unique_ptr<CmdContext> Reply(int command, std::unique_ptr<T> reply, uint32_t count = 2, int error = 0) {
    auto context = std::make_unique<CmdContext>(&host.mgr);
    context->command = command;
    context->errorType = error ? kErrLogic : kErrOk;
    context->errorCode = error;
    context->commandParams.AddParamUInt("count", count);
    context->reply = std::move(reply);
    return context;
  }
  std::unique_ptr<GlobalNodesReply> Page(std::vector<CloudNode> nodes, const std::wstring& gsp, int ver = 5) {
    auto r = std::make_unique<GlobalNodesReply>();
    for (auto& n : nodes) r->nodes[n.nid] = n;
    r->retnum = static_cast<int>(nodes.size());
    r->gsp = gsp;
    r->ver = ver;
    return r;
  }
  std::unique_ptr<IncrGlobalReply> Incr(std::vector<CloudNode> nodes, const std::wstring& gsp, int retnum = -1) {
    auto r = std::make_unique<IncrGlobalReply>();
    for (auto& n : nodes) r->nodes[n.nid] = n;
    r->retnum = retnum >= 0 ? retnum : static_cast<int>(nodes.size());
    r->gsp = gsp;
    return r;
  }

  FakeTreeHost host;
  fs::path dir;
};

TEST_F(Tree, FirstRunListsPagesThenIncrementsThenSavesAndCompares) {
  CloudTree tree(host, (dir / "nodes_page.dat").wstring(), 2);
  tree.ReqGetAllNodes();
  EXPECT_EQ(host.LastMethod(), "Incr.getBgsp");

  auto bgsp = std::make_unique<BgspReply>();
  bgsp->bgsp = L"100";
  tree.OnCommand(*Reply(kCmdGetBgsp, std::move(bgsp)));
  EXPECT_EQ(host.LastMethod(), "Incr.getGlobalNodes");

  // A full page with a position asks for more, even when the next one is empty.
  tree.OnCommand(*Reply(kCmdGlobalNodes, Page({Node(L"1", L"a"), Node(L"2", L"b")}, L"100")));
  EXPECT_EQ(host.LastMethod(), "Incr.getGlobalNodes");
  tree.OnCommand(*Reply(kCmdGlobalNodes, Page({}, L"100")));
  EXPECT_EQ(host.LastMethod(), "Incr.getIncrGlobal");
  EXPECT_NE(host.LastCookie().find("gsp=100; count=2"), std::string::npos);

  // Two entries for one node: the later change (higher nv) stays.
  tree.OnCommand(*Reply(kCmdIncrGlobal, Incr({Node(L"3", L"new", 5), Node(L"1", L"", 0, 1)}, L"120", 2)));
  EXPECT_EQ(host.LastMethod(), "Incr.getIncrGlobal");
  tree.OnCommand(*Reply(kCmdIncrGlobal, Incr({Node(L"3", L"older", 3)}, L"130")));
  ASSERT_NE(host.second.Last(), nullptr);
  EXPECT_EQ(GetMethodFromUrl(host.second.Last()->url), "Link.getShareNodeNamesByQid");
  ASSERT_EQ(host.compared.size(), 1u);
  EXPECT_EQ(tree.Nodes().size(), 2u);
  EXPECT_EQ(tree.Nodes().at(L"3").name, L"new");
  EXPECT_EQ(tree.Nodes().count(L"1"), 0u);
  EXPECT_EQ(tree.Bgsp(), L"130");

  // Restart: the stored tree is read and one incremental pass brings no change; a new
  // engine has not saved the storage yet, so it saves and compares all the same (what
  // changed on the disk meanwhile is found only by that pass).
  const int stateBefore = host.state;
  CloudTree again(host, (dir / "nodes_page.dat").wstring(), 2);
  EXPECT_TRUE(again.NotSaved());
  again.ReqGetAllNodes();
  EXPECT_EQ(again.Nodes().size(), 2u);
  EXPECT_NE(host.LastCookie().find("gsp=130"), std::string::npos);
  again.OnCommand(*Reply(kCmdIncrGlobal, Incr({}, L"130")));
  EXPECT_EQ(host.compared.size(), 2u);
  EXPECT_EQ(host.state, stateBefore);
  EXPECT_FALSE(again.NotSaved());

  // The next pass of the same engine with no change means "in sync".
  again.ReqGetAllNodes();
  again.OnCommand(*Reply(kCmdIncrGlobal, Incr({}, L"130")));
  EXPECT_EQ(host.state, CloudTree::kStateInSync);
  EXPECT_EQ(host.pollTick, 1u);
  EXPECT_EQ(host.compared.size(), 2u);

  // A reset (the engine's data reset, every transfer cancelled) makes it compare again.
  again.Reset();
  host.state = stateBefore;
  again.ReqGetAllNodes();
  EXPECT_EQ(again.Nodes().size(), 2u);
  again.OnCommand(*Reply(kCmdIncrGlobal, Incr({}, L"130")));
  EXPECT_EQ(host.compared.size(), 3u);
}

// A duplicate search asks an engine in sync for the tree. A tree with changes (the engine's own
// uploads, not taken up yet) is compared with the disk next, which builds the status cache
// anew: the engine is out of sync before the tree is handed over, and the comparison runs.
// A tree without changes leaves the engine in sync.
TEST_F(Tree, AnEngineInSyncLeavesSyncBeforeItHandsOverATreeWithChanges) {
  const std::wstring path = (dir / "nodes_page.dat").wstring();
  ASSERT_TRUE(SaveNodePages(L"50", {{L"1", Node(L"1", L"a")}}, path));
  CloudTree tree(host, path, 2);
  tree.ReqGetAllNodes();
  tree.OnCommand(*Reply(kCmdIncrGlobal, Incr({}, L"50")));  // the start's pass, saved and compared
  ASSERT_FALSE(tree.NotSaved());
  ASSERT_EQ(host.compared.size(), 1u);
  host.state = CloudTree::kStateInSync;

  tree.ReqGetAllNodes();
  tree.OnCommand(*Reply(kCmdIncrGlobal, Incr({}, L"50")));
  EXPECT_EQ(host.state, CloudTree::kStateInSync);
  EXPECT_EQ(host.compared.size(), 1u);

  tree.ReqGetAllNodes();
  tree.OnCommand(*Reply(kCmdIncrGlobal, Incr({Node(L"2", L"uploaded", 4)}, L"60")));
  EXPECT_EQ(host.handedOver, (std::vector<std::pair<int, size_t>>{
                                 {3, 1}, {CloudTree::kStateInSync, 1}, {CloudTree::kStateLoginOk, 2}}));
  EXPECT_EQ(host.compared, (std::vector<size_t>{1, 2}));
}

TEST_F(Tree, BadPositionDiscardsTheStoreOnceThenReportsAndVersionsRestartTheRefresh) {
  const std::wstring path = (dir / "nodes_page.dat").wstring();
  ASSERT_TRUE(SaveNodePages(L"50", {{L"1", Node(L"1", L"a")}}, path));
  CloudTree tree(host, path, 2);
  tree.ReqGetAllNodes();
  tree.OnCommand(*Reply<IncrGlobalReply>(kCmdIncrGlobal, nullptr, 2, 3203));
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(host.LastMethod(), "Incr.getBgsp");
  EXPECT_TRUE(host.errors.empty());
  tree.OnCommand(*Reply<IncrGlobalReply>(kCmdIncrGlobal, nullptr, 2, 3203));
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0], std::make_pair(static_cast<int>(kErrLoginRefused), 3203));

  host.state = CloudTree::kStateInSync;
  host.known = 7;
  auto same = std::make_unique<VersionReply>();
  same->ver = 7;
  tree.OnCommand(*Reply(kCmdGetVersion, std::move(same)));
  EXPECT_EQ(host.userInfo, 0);
  auto newer = std::make_unique<VersionReply>();
  newer->ver = 8;
  tree.OnCommand(*Reply(kCmdGetVersion, std::move(newer)));
  EXPECT_EQ(host.userInfo, 1);
  EXPECT_EQ(host.known, 8u);
  EXPECT_EQ(host.state, CloudTree::kStateLoginOk);
}

}  // namespace
