// Two computers on one account: two skysync processes, each with its own sync folder and
// data folder, against the cloud service stand-in. Both edit the same file (one of them
// offline, both at once, one renaming or deleting it, one killed in the middle of its
// upload), both make a folder of the same name, or one makes a copy of a file both have
// under a name the other uses for a file of its own. Whatever the order, no version is lost:
// each ends in both sync folders and on the service, under the name or beside it, and the
// two folders settle on the same files without copies piling up.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../../../../platform/win/tests/child_process.h"
#include "cloud_server_fixture.h"
#include "../sync_temp.h"
#include "service_listing.h"
#include "stand_in_account.h"
#include "sync_child.h"
#include "win/shell.h"
#include "win/testing/wait.h"
#include "win/text.h"

using namespace skysync;
namespace cs = cloudservice::testing;
namespace fs = std::filesystem;

namespace {

// A sync folder's files and folders ("a/b.txt", folders end in "/") with the files' bytes;
// the engine's cache folder left out.
using Snapshot = std::map<std::string, std::string>;

Snapshot Take(const fs::path& box) {
  Snapshot files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(box, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const std::string rel = fs::relative(it->path(), box).generic_string();
    if (rel.starts_with(".Vexacache")) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_directory()) {
      files[rel + "/"];
      continue;
    }
    std::ifstream in(it->path(), std::ios::binary);
    files[rel] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// The snapshot's paths as the service names them.
std::vector<std::wstring> ServerPaths(const Snapshot& files) {
  std::vector<std::wstring> paths;
  for (const auto& [rel, bytes] : files) {
    std::string path = "\\" + rel;
    for (char& c : path)
      if (c == '/') c = '\\';
    paths.push_back(win::Utf8ToWide(path));
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// The bytes of every file whose name starts with `stem` (the file itself and its conflict
// backups), sorted.
std::vector<std::string> VersionsOf(const Snapshot& files, const std::string& stem) {
  std::vector<std::string> versions;
  for (const auto& [rel, bytes] : files)
    if (rel.starts_with(stem) && !rel.ends_with("/")) versions.push_back(bytes);
  std::sort(versions.begin(), versions.end());
  return versions;
}

std::string Describe(const Snapshot& files) {
  std::string text;
  for (const auto& [rel, bytes] : files) text += "  " + rel + " = \"" + bytes + "\"\n";
  return text;
}

struct Client {
  std::string name;  // its folder in the test's tree
  fs::path box;
  skysync::testing::SyncChildBrief brief;
  pid_t pid = 0;
  int ended = -1;  // the wait status of a process that ended by itself
};

class TwoClients : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.running());
    // This process only reads the service, as the account's third client.
    account_ = skysync::testing::UseStandInAccount(server_, tree_, "10021");
    ASSERT_FALSE(account_.qid.empty());
    for (Client* c : {&a_, &b_}) {
      c->name = c == &a_ ? "a" : "b";
      c->box = fs::path(win::WideToUtf8(tree_.Path(c->name + "/box")));
      fs::create_directories(c->box);
      c->brief = {tree_.Write(c->name + "/prog/sync.ini", skysync::testing::StandInIni(server_)),
                  tree_.Path(c->name + "/appdata"),
                  account_.qid,
                  account_.LoginText(),
                  win::Utf8ToWide(c->box.string()),
                  "device-" + c->name};
    }
  }
  void TearDown() override {
    for (Client* c : {&a_, &b_}) Kill(*c);
  }

  void Start(Client& c) {
    c.ended = -1;
    c.pid = skysync::testing::StartSyncChild(tree_, c.name + "/child.txt", c.brief);
  }
  // Off the network at once, as a computer that is switched off or loses its process.
  void Kill(Client& c) {
    if (c.pid <= 0) return;
    kill(c.pid, SIGKILL);
    testchild::Wait(c.pid);
  }
  bool Alive(Client& c) {
    int status = 0;
    if (c.pid > 0 && waitpid(c.pid, &status, WNOHANG) == c.pid) {
      c.ended = status;
      c.pid = 0;
    }
    return c.pid > 0;
  }
  std::string Log(const Client& c) const { return skysync::testing::SyncChildLog(tree_, c.name + "/appdata"); }
  // Both logs and both folders, for a failure's message.
  std::string State() {
    std::string text;
    for (Client* c : {&a_, &b_})
      text += "client " + c->name + " (" + (c->pid > 0 ? "running" : "stopped, status " + std::to_string(c->ended)) +
              "):\n" + Describe(Take(c->box));
    text += "service:\n";
    for (const SyncFileRecord& f : Service()) text += "  " + win::WideToUtf8(f.serverPath) + " " + std::to_string(f.size) + "\n";
    for (Client* c : {&a_, &b_}) text += "---- log of " + c->name + "\n" + Log(*c);
    return text;
  }
  std::vector<SyncFileRecord> Service() {
    return skysync::testing::ServiceFiles(account_.LoginText(), tree_.Path("checker.db"), tree_.Path("checker"));
  }
  bool ServiceHasSize(size_t size) {
    for (const SyncFileRecord& f : Service())
      if (!f.IsFolder() && f.size == static_cast<int64_t>(size)) return true;
    return false;
  }
  int64_t ServiceSize(const std::wstring& serverPath) {
    for (const SyncFileRecord& f : Service())
      if (f.serverPath == serverPath) return f.size;
    return -1;
  }

  // Checks `holds` every 250 ms while the running clients stay alive; false when one ended or
  // the time is up.
  bool Until(const std::function<bool()>& holds, std::chrono::seconds limit = std::chrono::seconds(120)) {
    bool ended = false;
    const bool done = win::testing::WaitFor(
        [&] {
          for (Client* c : {&a_, &b_})
            if (c->ended != -1 || (c->pid > 0 && !Alive(*c))) return ended = true;
          return holds();
        },
        {.limit = limit, .step = std::chrono::milliseconds(250)});
    return done && !ended;
  }
  // Both folders and the service hold the same files, and `accept` agrees with them.
  bool Converged(const std::function<bool(const Snapshot&)>& accept) {
    const Snapshot a = Take(a_.box);
    return a == Take(b_.box) && accept(a) && ServerPaths(a) == skysync::testing::ServicePaths(
                                                                   account_.LoginText(), tree_.Path("checker.db"),
                                                                   tree_.Path("checker"));
  }
  // Until the two folders and the service agree and `accept` holds; then one more change goes
  // through both clients and nothing else may have moved meanwhile (no copy of a copy).
  void ExpectSettled(const std::function<bool(const Snapshot&)>& accept) {
    ASSERT_TRUE(Until([&] { return Converged(accept); })) << State();
    const Snapshot settled = Take(a_.box);
    const std::string marker = "marker " + std::to_string(++markers_) + ".txt";
    std::ofstream(a_.box / marker, std::ios::binary) << "marker";
    ASSERT_TRUE(Until([&] { return Converged([&](const Snapshot& s) { return s.contains(marker); }); })) << State();
    Snapshot after = Take(a_.box);
    after.erase(marker);
    EXPECT_EQ(after, settled) << State();
    fs::remove(a_.box / marker);
    ASSERT_TRUE(Until([&] { return Converged([&](const Snapshot& s) { return !s.contains(marker); }); })) << State();
  }

  // How many files in the recycle bin whose names start with `stem` hold `bytes`.
  static int InRecycleBin(const std::string& stem, const std::string& bytes) {
    const std::vector<std::string> binned = VersionsOf(Take(fs::path(win::WideToUtf8(win::TrashDir())) / "files"), stem);
    return static_cast<int>(std::count(binned.begin(), binned.end(), bytes));
  }

  // Both clients running with `seed` synced into both folders.
  void StartBoth(const std::string& seed) {
    std::ofstream(a_.box / "edit.txt", std::ios::binary) << seed;
    Start(a_);
    ASSERT_TRUE(Until([&] { return ServiceSize(L"\\edit.txt") == static_cast<int64_t>(seed.size()); })) << State();
    Start(b_);
    ASSERT_TRUE(Until([&] { return Take(b_.box) == Snapshot{{"edit.txt", seed}}; })) << State();
    // Both journals hold the file (a client stopped after this knows the version it had).
    for (Client* c : {&a_, &b_}) {
      JournalHolds(*c, 0, c == &a_ ? "add ok, new_ver" : "sync success \\edit.txt");
      if (HasFatalFailure()) return;
    }
  }
  // The log of `c` past `from` shows `line` and then the end of a pass, whose journal then
  // holds what the line names.
  void JournalHolds(Client& c, size_t from, const std::string& line) {
    ASSERT_TRUE(Until([&] {
      const std::string log = Log(c);
      const size_t synced = log.find(line, from);
      return synced != std::string::npos && log.find("--------- sync finish", synced) != std::string::npos;
    })) << State();
  }
  static void Write(const Client& c, const std::string& rel, const std::string& bytes) {
    fs::create_directories((c.box / rel).parent_path());
    std::ofstream(c.box / rel, std::ios::binary) << bytes;
  }

  cs::CloudServer server_;
  cs::AccountCookies account_;
  skysync::testing::TempTree tree_;
  Client a_, b_;
  int markers_ = 0;
};

const std::string kSeed = "the version both computers had";
const std::string kMine = "the edit made on computer a";
const std::string kTheirs = "the edit made on computer b, a longer one";

// Both versions of edit.txt and nothing else.
bool BothEdits(const Snapshot& s) {
  return VersionsOf(s, "edit") == std::vector<std::string>{kMine, kTheirs} && s.size() == 2;
}

TEST_F(TwoClients, BothEditsStayWhenOneWasOfflineMeanwhile) {
  StartBoth(kSeed);
  if (HasFatalFailure()) return;
  Kill(b_);
  Write(b_, "edit.txt", kTheirs);
  Write(a_, "edit.txt", kMine);
  ASSERT_TRUE(Until([&] { return ServiceSize(L"\\edit.txt") == static_cast<int64_t>(kMine.size()); })) << State();
  Start(b_);
  ExpectSettled(BothEdits);
  // The version the service had first keeps the name; the one that came back is beside it.
  EXPECT_EQ(Take(a_.box)["edit.txt"], kMine) << State();
}

// The same with two edits of one size and one modification time (a character changed on
// each side within the same second): only their bytes tell them apart.
TEST_F(TwoClients, BothEditsOfTheSameSizeAndTimeStay) {
  const std::string mine = "the edit made on computer a", theirs = "the edit made on computer b";
  StartBoth(kSeed);
  if (HasFatalFailure()) return;
  Kill(b_);
  Write(b_, "edit.txt", theirs);
  Write(a_, "edit.txt", mine);
  fs::last_write_time(b_.box / "edit.txt", fs::last_write_time(a_.box / "edit.txt"));
  ASSERT_TRUE(Until([&] { return ServiceSize(L"\\edit.txt") == static_cast<int64_t>(mine.size()); })) << State();
  Start(b_);
  ExpectSettled([&](const Snapshot& s) {
    return VersionsOf(s, "edit") == std::vector<std::string>{mine, theirs} && s.size() == 2;
  });
}

TEST_F(TwoClients, BothEditsStayWhenMadeAtOnce) {
  StartBoth(kSeed);
  if (HasFatalFailure()) return;
  Write(a_, "edit.txt", kMine);
  Write(b_, "edit.txt", kTheirs);
  ExpectSettled(BothEdits);
}

// One client edits the file while the other renames or deletes it; one of them is offline
// while the other's change reaches the service.
struct MoveCase {
  const char* name;
  bool rename;         // else deleted
  bool editorOffline;  // else the one that renames or deletes is offline
};

class EditAgainstMove : public TwoClients, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(EditAgainstMove, TheEditStays) {
  const MoveCase& m = GetParam();
  StartBoth(kSeed);
  if (HasFatalFailure()) return;
  Client& editor = b_;
  Client& mover = a_;
  Client& offline = m.editorOffline ? editor : mover;
  Client& online = m.editorOffline ? mover : editor;
  Kill(offline);
  if (m.rename)
    fs::rename(mover.box / "edit.txt", mover.box / "moved.txt");
  else
    fs::remove(mover.box / "edit.txt");
  Write(editor, "edit.txt", kTheirs);
  // The online client's change is on the service before the other comes back.
  ASSERT_TRUE(Until([&] {
    if (&online == &editor) return ServiceSize(L"\\edit.txt") == static_cast<int64_t>(kTheirs.size());
    return ServiceSize(L"\\edit.txt") == -1;
  })) << State();
  Start(offline);
  ExpectSettled([&](const Snapshot& s) {
    // The edit under a name the user finds it by; a rename keeps its name.
    const std::vector<std::string> edits = VersionsOf(s, "edit");
    const bool editKept = std::count(edits.begin(), edits.end(), kTheirs) == 1;
    return editKept && (!m.rename || s.contains("moved.txt"));
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, EditAgainstMove,
                         ::testing::Values(MoveCase{"RenamedWhileTheEditorWasOffline", true, true},
                                           MoveCase{"RenamedOfflineAfterTheEdit", true, false},
                                           MoveCase{"DeletedWhileTheEditorWasOffline", false, true},
                                           MoveCase{"DeletedOfflineAfterTheEdit", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The other client's edit reaches the service while this one, not told of it yet, renames
// or deletes the version it knows. A rename takes the edit along to the new name; a delete
// takes the file off the service and the other client's disk, and the edit is kept in that
// client's recycle bin.
class StaleMove : public TwoClients, public ::testing::WithParamInterface<bool> {};

TEST_P(StaleMove, TheEditIsKept) {
  const bool rename = GetParam();
  StartBoth(kSeed);
  if (HasFatalFailure()) return;
  // Neither client hears of the service's new version for a while.
  ASSERT_TRUE(server_.SetFault({.method = "File.getVersion", .count = 20, .delayMs = 6000}));
  Write(b_, "edit.txt", kTheirs);
  ASSERT_TRUE(Until([&] { return ServiceSize(L"\\edit.txt") == static_cast<int64_t>(kTheirs.size()); })) << State();
  const size_t before = Log(a_).size();
  if (rename)
    fs::rename(a_.box / "edit.txt", a_.box / "moved.txt");
  else
    fs::remove(a_.box / "edit.txt");
  const std::string request = rename ? "[req] rename \\edit.txt -> \\moved.txt" : "[req] delete \\edit.txt";
  ASSERT_TRUE(Until([&] { return Log(a_).find(request, before) != std::string::npos; })) << State();
  ASSERT_TRUE(server_.ClearFaults());
  if (rename) {
    ExpectSettled([](const Snapshot& s) { return s == Snapshot{{"moved.txt", kTheirs}}; });
    return;
  }
  ExpectSettled([](const Snapshot& s) { return s.empty(); });
  EXPECT_EQ(InRecycleBin("edit", kTheirs), 1) << State();
}

INSTANTIATE_TEST_SUITE_P(Cases, StaleMove, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Renamed" : "Deleted"); });

// The same with a file added to a folder that the other client, not told of it yet, deletes.
TEST_F(TwoClients, AFileAddedToAFolderTheOtherDeletesIsKeptInTheRecycleBin) {
  StartBoth(kSeed);
  if (HasFatalFailure()) return;
  Write(a_, "d/old.txt", "old");
  ASSERT_TRUE(Until([&] { return Converged([](const Snapshot& s) { return s.contains("d/old.txt"); }); })) << State();
  ASSERT_TRUE(server_.SetFault({.method = "File.getVersion", .count = 20, .delayMs = 6000}));
  Write(b_, "d/new.txt", kTheirs);
  ASSERT_TRUE(Until([&] { return ServiceSize(L"\\d\\new.txt") == static_cast<int64_t>(kTheirs.size()); })) << State();
  const size_t before = Log(a_).size();
  fs::remove_all(a_.box / "d");
  ASSERT_TRUE(Until([&] { return Log(a_).find("[req] delete \\d", before) != std::string::npos; })) << State();
  ASSERT_TRUE(server_.ClearFaults());
  ExpectSettled([](const Snapshot& s) { return s == Snapshot{{"edit.txt", kSeed}}; });
  EXPECT_EQ(InRecycleBin("new", kTheirs), 1) << State();
}

// Both make a folder of the same name, each with a file of its own, at once or with one of
// them offline: the folders merge.
TEST_F(TwoClients, FoldersOfTheSameNameMerge) {
  StartBoth(kSeed);
  if (HasFatalFailure()) return;
  Kill(b_);
  Write(a_, "d/from a.txt", "a");
  Write(b_, "d/from b.txt", "b");
  Write(b_, "d/same.txt", "made on b");
  Write(a_, "d/same.txt", "made on a, longer");
  ASSERT_TRUE(Until([&] { return ServiceSize(L"\\d\\same.txt") != -1; })) << State();
  Start(b_);
  ExpectSettled([](const Snapshot& s) {
    return s.contains("d/from a.txt") && s.contains("d/from b.txt") &&
           VersionsOf(s, "d/same") == std::vector<std::string>{"made on a, longer", "made on b"} && s.size() == 6;
  });
  if (HasFatalFailure()) return;
  Write(a_, "e/from a.txt", "a");
  Write(b_, "e/from b.txt", "b");
  ExpectSettled([](const Snapshot& s) { return s.contains("e/from a.txt") && s.contains("e/from b.txt"); });
}

// One client makes a file as a copy of one both have while the other, offline, makes its own
// file of that name: the copy comes down as a copy of the file it has, and its own stays.
TEST_F(TwoClients, AFileMadeOfflineStaysWhenTheOtherMakesACopyOfAKnownFileUnderItsName) {
  StartBoth(kSeed);
  if (HasFatalFailure()) return;
  Kill(b_);
  Write(b_, "report.txt", kTheirs);
  Write(a_, "report.txt", kSeed);
  ASSERT_TRUE(Until([&] { return ServiceSize(L"\\report.txt") == static_cast<int64_t>(kSeed.size()); })) << State();
  Start(b_);
  ExpectSettled([](const Snapshot& s) {
    return VersionsOf(s, "report") == std::vector<std::string>{kTheirs, kSeed} && s.size() == 3;  // sorted
  });
}

// One computer, offline, puts a folder where a file was (or a file where a folder was), or
// makes one where the other computer has just made the other kind. The cloud's item keeps
// its name and content; the one made offline goes aside under its conflict name, with all it
// holds, and reaches the service and the other computer there.
struct KindCase {
  const char* name;
  bool folderOffline;  // b makes a folder "x" offline (else a file "x")
  bool known;          // both had "x" (as the other kind) before b went offline
  bool cloudChanged;   // a changes the cloud's "x" meanwhile (always, when not known)
};

class KindAgainstKind : public TwoClients, public ::testing::WithParamInterface<KindCase> {};

const std::string kCloudFile = "the file x on the service";
const std::string kOfflineFile = "the file x made offline on computer b";

TEST_P(KindAgainstKind, TheCloudsItemKeepsItsNameAndTheOtherGoesAside) {
  const KindCase& k = GetParam();
  StartBoth(kSeed);
  if (HasFatalFailure()) return;
  // What the cloud holds at "x" in the end.
  Snapshot cloud;
  if (k.folderOffline)
    cloud["x"] = k.cloudChanged ? kCloudFile + ", edited on a" : kCloudFile;
  else
    cloud = k.cloudChanged ? Snapshot{{"x/", ""}, {"x/in.txt", "in"}, {"x/more.txt", "more"}}
                           : Snapshot{{"x/", ""}, {"x/in.txt", "in"}};
  if (k.known) {
    const size_t before = Log(b_).size();
    if (k.folderOffline)
      Write(a_, "x", kCloudFile);
    else
      Write(a_, "x/in.txt", "in");
    JournalHolds(b_, before, k.folderOffline ? "sync success \\x" : "sync success \\x\\in.txt");
    if (HasFatalFailure()) return;
  }
  Kill(b_);
  fs::remove_all(b_.box / "x");
  if (k.folderOffline) {
    Write(b_, "x/one.txt", "one");
    Write(b_, "x/sub/two.txt", "two");
  } else {
    Write(b_, "x", kOfflineFile);
  }
  if (k.cloudChanged || !k.known) {
    for (const auto& [rel, bytes] : cloud)
      if (!rel.ends_with("/")) Write(a_, rel, bytes);
    ASSERT_TRUE(Until([&] {
      for (const auto& [rel, bytes] : cloud)
        if (!rel.ends_with("/") && ServiceSize(ServerPaths({{rel, bytes}}).front()) != static_cast<int64_t>(bytes.size()))
          return false;
      return true;
    })) << State();
  }
  Start(b_);
  ExpectSettled([&](const Snapshot& s) {
    // The cloud's "x" as it was, edit.txt, and b's item under one conflict name beside them.
    Snapshot rest = s;
    for (const auto& [rel, bytes] : cloud) {
      auto it = rest.find(rel);
      if (it == rest.end() || it->second != bytes) return false;
      rest.erase(it);
    }
    auto seed = rest.find("edit.txt");
    if (seed == rest.end() || seed->second != kSeed) return false;
    rest.erase(seed);
    if (rest.empty()) return false;
    const std::string aside = rest.begin()->first;  // the first in order: the folder itself
    if (!aside.starts_with("x(") || aside.find('/') != (k.folderOffline ? aside.size() - 1 : std::string::npos))
      return false;
    if (!k.folderOffline) return rest == Snapshot{{aside, kOfflineFile}};
    return rest == Snapshot{{aside, ""}, {aside + "one.txt", "one"}, {aside + "sub/", ""}, {aside + "sub/two.txt", "two"}};
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, KindAgainstKind,
                         ::testing::Values(KindCase{"FolderMadeOfflineInPlaceOfAFile", true, true, false},
                                           KindCase{"FolderMadeOfflineInPlaceOfAFileTheOtherEdited", true, true, true},
                                           KindCase{"FolderMadeOfflineWhereTheOtherMadeAFile", true, false, true},
                                           KindCase{"FileMadeOfflineInPlaceOfAFolder", false, true, false},
                                           KindCase{"FileMadeOfflineInPlaceOfAFolderTheOtherAddedTo", false, true, true},
                                           KindCase{"FileMadeOfflineWhereTheOtherMadeAFolder", false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// One client's process ends while the service holds its upload of an edit; the other edits
// the same file meanwhile; the first starts again.
TEST_F(TwoClients, AnEditWhoseUploadWasCutByAKillStaysBesideTheOthersEdit) {
  StartBoth(kSeed);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(server_.SetFault({.method = "Sync.addFile", .count = 1, .delayMs = 3000}));
  const size_t before = Log(b_).size();
  Write(b_, "edit.txt", kTheirs);
  ASSERT_TRUE(Until([&] { return Log(b_).find("\\edit.txt, add\r\n", before) != std::string::npos; })) << State();
  Kill(b_);
  ASSERT_TRUE(server_.ClearFaults());
  Write(a_, "edit.txt", kMine);
  // Under the name, or beside it when the cut upload still reached the service first.
  ASSERT_TRUE(Until([&] { return ServiceHasSize(kMine.size()); })) << State();
  Start(b_);
  ExpectSettled(BothEdits);
}

}  // namespace
