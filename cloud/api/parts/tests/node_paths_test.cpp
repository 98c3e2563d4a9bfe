#include "parts/node_paths.h"

#include <gtest/gtest.h>

#include "../../engine/tests/test_support.h"
#include "engine/record_text.h"
#include "win/time.h"

namespace skyapi {
namespace {

CloudNode Node(const std::wstring& nid, const std::wstring& pid, const std::wstring& name) {
  CloudNode n;
  n.nid = nid;
  n.pid = pid;
  n.name = name;
  return n;
}

NodeMap Map(std::initializer_list<CloudNode> nodes) {
  NodeMap map;
  for (const CloudNode& n : nodes) map[n.nid] = n;
  return map;
}

struct PathCase {
  const char* story;
  NodeMap nodes;
  const wchar_t* nid;
  bool good;
  const wchar_t* path;  // checked when good
};

TEST(BuildServerPath, GoodChainsGivePathsAndBrokenOnesEndAsBadNodes) {
  const PathCase cases[] = {
      {"under the root", Map({Node(L"1", L"0", L"a.txt")}), L"1", true, L"\\a.txt"},
      {"empty parent id is the root", Map({Node(L"1", L"", L"a")}), L"1", true, L"\\a"},
      {"three levels", Map({Node(L"1", L"0", L"A"), Node(L"2", L"1", L"B"), Node(L"3", L"2", L"c.doc")}), L"3", true,
       L"\\A\\B\\c.doc"},
      {"missing parent", Map({Node(L"3", L"9", L"c")}), L"3", false, nullptr},
      {"parent is its own parent", Map({Node(L"1", L"1", L"A"), Node(L"2", L"1", L"b")}), L"2", false, nullptr},
      {"two-node cycle", Map({Node(L"1", L"2", L"A"), Node(L"2", L"1", L"B"), Node(L"3", L"1", L"c")}), L"3", false,
       nullptr},
      {"long cycle", Map({Node(L"1", L"4", L"A"), Node(L"2", L"1", L"B"), Node(L"3", L"2", L"C"), Node(L"4", L"3", L"D"),
                          Node(L"5", L"4", L"e")}),
       L"5", false, nullptr},
      {"empty name", Map({Node(L"1", L"0", L"")}), L"1", false, nullptr},
      {"dot-dot name", Map({Node(L"1", L"0", L".."), Node(L"2", L"1", L"x")}), L"2", false, nullptr},
      {"dot name", Map({Node(L"1", L"0", L".")}), L"1", false, nullptr},
      {"separator in own name", Map({Node(L"1", L"0", L"..\\..\\etc")}), L"1", false, nullptr},
      {"slash in an ancestor's name", Map({Node(L"1", L"0", L"a/b"), Node(L"2", L"1", L"x")}), L"2", false, nullptr},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.story);
    NodeMap nodes = c.nodes;
    auto it = nodes.find(c.nid);
    ASSERT_NE(it, nodes.end());
    EXPECT_EQ(BuildServerPath(nodes, it), c.good);
    if (c.good) {
      EXPECT_EQ(it->second.serverPath, c.path);
    }
  }
}

TEST(BuildServerPath, SelfParentIsLoggedWithTheChainBuiltSoFar) {
  testing::LogCapture log;
  NodeMap nodes = Map({Node(L"7", L"7", L"Loop"), Node(L"8", L"7", L"f.txt")});
  EXPECT_FALSE(BuildServerPath(nodes, nodes.find(L"8")));
  EXPECT_TRUE(log.Has(L"Allnode Error, nid = pid:7,Loop\\f.txt"));
}

TEST(TransferPaths, PathKeysAreCaseSensitiveAndRememberedDownloadsReplace) {
  TransferPaths paths;
  paths.AddDownloadingPath(L"\\Docs\\a.txt");
  EXPECT_TRUE(paths.IsDownloadingPath(L"\\Docs\\a.txt"));
  EXPECT_FALSE(paths.IsDownloadingPath(L"\\docs\\a.txt"));
  paths.AddUploadingPath(L"\\b.txt", 42);
  EXPECT_TRUE(paths.IsUploadingPath(L"\\b.txt"));
  EXPECT_FALSE(paths.IsUploadingPath(L"\\B.txt"));
  EXPECT_EQ(paths.UploadTaskOf(L"\\b.txt"), 42u);
  paths.RemoveUploadingPath(L"\\b.txt");
  EXPECT_FALSE(paths.IsUploadingPath(L"\\b.txt"));

  RememberedDownload first, second;
  first.localPath = second.localPath = L"/sync/a";
  first.priority = 1;
  second.priority = 2;
  paths.RememberDownloads({first});
  paths.RememberDownloads({second});
  auto copy = paths.CopyRememberedDownloads();
  ASSERT_EQ(copy.size(), 1u);
  EXPECT_EQ(copy[L"/sync/a"].priority, 2);
  paths.ForgetDownload(L"/sync/a");
  EXPECT_TRUE(paths.CopyRememberedDownloads().empty());
}

RememberedDownload Asked(const std::wstring& localPath, const std::wstring& outFolder) {
  RememberedDownload r;
  r.localPath = localPath;
  r.item.name = outFolder;
  return r;
}

// The request paths a new run reads back from the file.
std::vector<std::wstring> PathsKeptIn(const std::wstring& file) {
  TransferPaths reader;
  reader.KeepRememberedDownloadsIn(file);
  std::vector<std::wstring> paths;
  for (const auto& [path, request] : reader.CopyRememberedDownloads()) paths.push_back(path);
  return paths;
}

// The remembered downloads kept in a file come back in a new run as they were asked, those
// forgotten stay away, and any character of a path survives the file.
TEST(TransferPaths, RememberedDownloadsKeptInAFileComeBackInTheNextRun) {
  TempDir dir;
  const std::wstring file = dir.Wide("down.dat");
  const std::wstring odd = L"/sync/a:1\t\n10:b \u4e2d.bin";
  {
    TransferPaths run;
    run.KeepRememberedDownloadsIn(file);
    run.RememberDownloads({Asked(odd, L"")});
    run.RememberDownloads({Asked(L"/sync/copy.txt", L"/home/u/out")});
    run.RememberDownloads({Asked(L"/sync/done.txt", L"")});
    run.ForgetDownload(L"/sync/done.txt");
  }
  TransferPaths next;
  next.RememberDownloads({Asked(L"/sync/stale", L"")});  // memory before the load does not stay
  next.KeepRememberedDownloadsIn(file);
  auto kept = next.CopyRememberedDownloads();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[odd].localPath, odd);
  EXPECT_EQ(kept[odd].item.name, L"");
  EXPECT_EQ(kept[L"/sync/copy.txt"].item.name, L"/home/u/out");

  // Forgetting the last one leaves nothing for the run after.
  next.ForgetDownload(odd);
  next.ForgetDownload(L"/sync/copy.txt");
  TransferPaths third;
  third.KeepRememberedDownloadsIn(file);
  EXPECT_TRUE(third.CopyRememberedDownloads().empty());
}

// Under a write hold the file is not rewritten at each forget but once, at the end of the
// outermost hold; requests remembered are on disk at return, hold or not, with the forgets
// held so far. A sign-out writes what a hold kept back; a clear of the user's data does not.
TEST(TransferPaths, ChangesUnderAWriteHoldReachTheFileOnceAtItsEnd) {
  TempDir dir;
  const std::wstring file = dir.Wide("down.dat");
  using Paths = std::vector<std::wstring>;
  TransferPaths paths;
  paths.KeepRememberedDownloadsIn(file);
  paths.RememberDownloads({Asked(L"/sync/a", L""), Asked(L"/sync/b", L""), Asked(L"/sync/c", L"")});
  {
    TransferPaths::WriteHold step(paths);
    paths.ForgetDownload(L"/sync/a");
    {
      TransferPaths::WriteHold inner(paths);
      paths.ForgetDownload(L"/sync/b");
    }
    EXPECT_EQ(PathsKeptIn(file), (Paths{L"/sync/a", L"/sync/b", L"/sync/c"})) << "rewritten inside the hold";
    paths.RememberDownloads({Asked(L"/sync/d", L""), Asked(L"/sync/e", L"/home/u/out")});
    EXPECT_EQ(PathsKeptIn(file), (Paths{L"/sync/c", L"/sync/d", L"/sync/e"})) << "an ask is not on disk at return";
    paths.ForgetDownload(L"/sync/c");
    EXPECT_EQ(PathsKeptIn(file).size(), 3u);
  }
  EXPECT_EQ(PathsKeptIn(file), (Paths{L"/sync/d", L"/sync/e"})) << "the hold's end did not write what it kept back";

  for (const bool signOut : {true, false}) {
    {
      TransferPaths::WriteHold step(paths);
      paths.ForgetDownload(L"/sync/d");
      if (signOut) paths.LeaveRememberedDownloads();
      else paths.LeaveRememberedDownloads(file);
    }
    EXPECT_EQ(PathsKeptIn(file), signOut ? Paths{L"/sync/e"} : (Paths{L"/sync/d", L"/sync/e"})) << "sign-out " << signOut;
    paths.KeepRememberedDownloadsIn(file);
    paths.RememberDownloads({Asked(L"/sync/d", L"")});
  }
}

// A request whose downloads all ended leaves memory at once and the file with the next
// write, or with the first chance some seconds after the write before: a step's end, another
// done request, a sign-out. A cancel and an ask are written as before.
TEST(TransferPaths, DoneRequestsLeaveTheFileWithTheNextWriteOrSomeSecondsLater) {
  win::ManualClock clock(100000);
  TempDir dir;
  const std::wstring file = dir.Wide("down.dat");
  using Paths = std::vector<std::wstring>;
  TransferPaths paths;
  paths.KeepRememberedDownloadsIn(file);
  paths.RememberDownloads({Asked(L"/sync/a", L""), Asked(L"/sync/b", L""), Asked(L"/sync/c", L""),
                           Asked(L"/sync/d", L""), Asked(L"/sync/e", L"")});
  paths.ForgetDoneDownload(L"/sync/a");
  EXPECT_EQ(paths.CopyRememberedDownloads().count(L"/sync/a"), 0u) << "a done request stayed in memory";
  EXPECT_EQ(PathsKeptIn(file).size(), 5u) << "written at once after the write before";
  clock.Advance(TransferPaths::kDoneWriteMs - 1);
  paths.ForgetDoneDownload(L"/sync/b");
  EXPECT_EQ(PathsKeptIn(file).size(), 5u);
  clock.Advance(1);
  paths.ForgetDoneDownload(L"/sync/c");
  EXPECT_EQ(PathsKeptIn(file), (Paths{L"/sync/d", L"/sync/e"})) << "the done requests never reached the file";

  // Held back in a step: its end writes them once they waited long enough.
  clock.Advance(TransferPaths::kDoneWriteMs);
  {
    TransferPaths::WriteHold step(paths);
    paths.ForgetDoneDownload(L"/sync/d");
    EXPECT_EQ(PathsKeptIn(file).size(), 2u) << "rewritten inside the hold";
  }
  EXPECT_EQ(PathsKeptIn(file), Paths{L"/sync/e"});

  // An ask writes a done request's going along with it; a cancel is written at once.
  paths.RememberDownloads({Asked(L"/sync/f", L""), Asked(L"/sync/g", L"")});
  paths.ForgetDoneDownload(L"/sync/e");
  EXPECT_EQ(PathsKeptIn(file), (Paths{L"/sync/e", L"/sync/f", L"/sync/g"}));
  paths.RememberDownloads({Asked(L"/sync/h", L"")});
  EXPECT_EQ(PathsKeptIn(file), (Paths{L"/sync/f", L"/sync/g", L"/sync/h"}));
  paths.ForgetDownload(L"/sync/h");
  EXPECT_EQ(PathsKeptIn(file), (Paths{L"/sync/f", L"/sync/g"})) << "a cancel waited";

  // A sign-out writes what waits; a clear of the user's data writes nothing.
  paths.ForgetDoneDownload(L"/sync/f");
  paths.LeaveRememberedDownloads();
  EXPECT_EQ(PathsKeptIn(file), Paths{L"/sync/g"});
  paths.KeepRememberedDownloadsIn(file);
  paths.ForgetDoneDownload(L"/sync/g");
  paths.LeaveRememberedDownloads(file);
  EXPECT_EQ(PathsKeptIn(file), Paths{L"/sync/g"});
}

// A missing file or one cut short gives the requests read before the damage; no file keeps
// them in memory only.
TEST(TransferPaths, ADamagedDownloadFileKeepsWhatCameBeforeTheDamage) {
  TempDir dir;
  const std::wstring file = dir.Wide("down.dat");
  TransferPaths missing;
  missing.KeepRememberedDownloadsIn(file);
  EXPECT_TRUE(missing.CopyRememberedDownloads().empty());

  for (const std::wstring& text : {std::wstring(L"7:/sync/a0:9:/sync/b"), std::wstring(L"7:/sync/a0:x:/sync/b0:"),
                                   std::wstring(L"7:/sync/a0:99:/sync/b0:")}) {
    ASSERT_TRUE(engine::WriteTextRecord(file, text));
    TransferPaths run;
    run.KeepRememberedDownloadsIn(file);
    const auto kept = run.CopyRememberedDownloads();
    ASSERT_EQ(kept.size(), 1u) << win::WideToUtf8(text);
    EXPECT_EQ(kept.begin()->first, L"/sync/a");
  }

  TransferPaths memoryOnly;
  memoryOnly.KeepRememberedDownloadsIn(L"");
  memoryOnly.RememberDownloads({Asked(L"/sync/a", L"")});
  EXPECT_EQ(memoryOnly.CopyRememberedDownloads().size(), 1u);
}

}  // namespace
}  // namespace skyapi
