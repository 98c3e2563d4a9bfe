#include "sync/tree/node_tree.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/record_file.h"
#include "sync_temp.h"
#include "win/text.h"

using namespace skysync;
using skysync::testing::TempTree;

namespace {

SyncFileRecord Node(const std::wstring& nid, const std::wstring& pid, const std::wstring& name, int64_t nv = 1) {
  SyncFileRecord node;
  node.nodeId = nid;
  node.parentNodeId = pid;
  node.name = name;
  node.nodeVersion = nv;
  node.size = 12;
  node.contentHash = L"ab";
  return node;
}

std::vector<std::wstring> Paths(const NodeTreeList& list) {
  std::vector<std::wstring> paths;
  for (const SyncFileRecord& f : list.files) paths.push_back(f.serverPath);
  return paths;
}

TEST(NodeTreeConversion, NodesGetFullPathsAndBrokenChainsAreLeftOut) {
  SyncNodeMap nodes;
  for (const SyncFileRecord& n : {Node(L"1", L"0", L"docs"), Node(L"2", L"1", L"a.txt"), Node(L"3", L"", L"top.txt"),
                                  Node(L"4", L"99", L"orphan.txt"), Node(L"5", L"6", L"loop1"),
                                  Node(L"6", L"5", L"loop2"), Node(L"7", L"0", L".VexaSysLib"),
                                  Node(L"8", L"7", L"hidden.txt")})
    nodes[n.nodeId] = n;
  const NodeTreeList list = ConvertNodeTree(nodes);
  EXPECT_EQ(Paths(list), (std::vector<std::wstring>{L"\\docs", L"\\docs\\a.txt", L"\\top.txt"}));
  EXPECT_TRUE(list.missingParent);
  EXPECT_FALSE(list.duplicatePath);
}

TEST(NodeTreeConversion, ANameThatCouldLeaveTheFolderIsBadLikeAMissingParent) {
  for (const std::wstring bad : {L"", L".", L"..", L"a\\b", L"a/b"}) {
    SyncNodeMap nodes;
    nodes[L"1"] = Node(L"1", L"0", bad);
    nodes[L"2"] = Node(L"2", L"1", L"under.txt");
    nodes[L"3"] = Node(L"3", L"0", L"fine.txt");
    const NodeTreeList list = ConvertNodeTree(nodes);
    EXPECT_EQ(Paths(list), std::vector<std::wstring>{L"\\fine.txt"}) << win::WideToUtf8(bad);
    EXPECT_TRUE(list.missingParent);
  }
}

TEST(NodeTreeConversion, TwoNodesOfOnePathBothReachTheList) {
  SyncNodeMap nodes;
  nodes[L"1"] = Node(L"1", L"0", L"same.txt");
  nodes[L"2"] = Node(L"2", L"0", L"same.txt");
  const NodeTreeList list = ConvertNodeTree(nodes);
  EXPECT_EQ(list.files.size(), 2u);
  EXPECT_TRUE(list.duplicatePath);
}

class NodeStore : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(win::WideToUtf8(tree_.Path("u")));
    store_.path = tree_.Path("u/nodes_page.dat");
  }
  TempTree tree_;
  NodeStorage store_;
};

TEST_F(NodeStore, ATreeComesBackWithEveryFieldAndAnEmptyTreeIsNeverStored) {
  store_.baseGsp = L"12345678901";
  EXPECT_FALSE(store_.Save());  // empty
  EXPECT_FALSE(tree_.Exists("u/nodes_page.dat"));

  SyncFileRecord node = Node(L"n1", L"0", L"a|b\nc", 77);
  node.type = 1;
  node.status = 0;
  node.createTime = 1700000000;
  node.modifyTime = 1700000001;
  node.attributes = 32;
  node.version = 4;
  store_.nodes[node.nodeId] = node;
  store_.nodes[L"n2"] = Node(L"n2", L"n1", L"b.txt");
  ASSERT_TRUE(store_.Save());

  NodeStorage again;
  again.path = store_.path;
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.baseGsp, L"12345678901");
  ASSERT_EQ(again.nodes.size(), 2u);
  const SyncFileRecord& read = again.nodes[L"n1"];
  EXPECT_EQ(read.name, L"a b c");
  EXPECT_EQ(read.parentNodeId, L"0");
  EXPECT_EQ(read.type, 1);
  EXPECT_EQ(read.size, 12);
  EXPECT_EQ(read.createTime, 1700000000u);
  EXPECT_EQ(read.modifyTime, 1700000001u);
  EXPECT_EQ(read.attributes, 32u);
  EXPECT_EQ(read.contentHash, L"ab");
  EXPECT_EQ(read.version, 4u);
  EXPECT_EQ(read.nodeVersion, 77);
}

TEST_F(NodeStore, BrokenLinesAreSkippedAndAPageOfAnotherSaveOrAMissingPageDropsTheStore) {
  store_.baseGsp = L"5";
  store_.nodes[L"n1"] = Node(L"n1", L"0", L"a.txt");
  ASSERT_TRUE(store_.Save());
  // A page with a broken line among good ones, written with the header values of this save.
  engine::NodeStoreHeader header;
  ASSERT_TRUE(engine::ReadNodeStoreHeader(store_.path, header));
  const std::string page = win::WideToUtf16Le(L"n1|0|a.txt|0|12|0|1|2|3|ab|4|5\nbroken|line\nn2|0|b.txt|0|1|0|1|2|3|cd|4|5\n");
  ASSERT_EQ(engine::WriteArchiveFile((store_.path + L".1").c_str(), page.data(), static_cast<int>(page.size()),
                                     header.random, header.tick, 5, 0),
            1);
  NodeStorage loaded;
  loaded.path = store_.path;
  ASSERT_TRUE(loaded.Load());
  EXPECT_EQ(loaded.nodes.size(), 2u);

  // The same page tied to another save.
  ASSERT_EQ(engine::WriteArchiveFile((store_.path + L".1").c_str(), page.data(), static_cast<int>(page.size()),
                                     header.random + 1, header.tick, 5, 0),
            1);
  EXPECT_FALSE(loaded.Load());
  EXPECT_TRUE(loaded.nodes.empty());
  EXPECT_TRUE(loaded.baseGsp.empty());
  EXPECT_FALSE(tree_.Exists("u/nodes_page.dat"));  // deleted: the next cycle lists in full

  ASSERT_TRUE(store_.Save());
  std::filesystem::remove(win::WideToUtf8(store_.path + L".1"));
  EXPECT_FALSE(loaded.Load());
}

}  // namespace
