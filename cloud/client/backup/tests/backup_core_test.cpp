// The backup core over a stand-in engine: the folder plan with its skip rules and conflict
// names, single files, the batch grammar and batch runs, the registry's numbering, the
// file cache's throttle, stops, and the strings messages carry.
#include <gtest/gtest.h>

#include <fstream>

#include "backup/batch.h"
#include "backup/commands.h"
#include "backup/file_cache.h"
#include "backup/message_window.h"
#include "fake_backup_engine.h"
#include "win/file.h"
#include "win/time.h"

namespace backup::testing {
namespace {

// Gives the last write time as one 64-bit FILETIME value, high half shifted up by 32 bits, so a
// cloud entry can be given exactly the time of a local file.
uint64_t LocalTime(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA d{};
  GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &d);
  return (static_cast<uint64_t>(d.ftLastWriteTime.dwHighDateTime) << 32) | d.ftLastWriteTime.dwLowDateTime;
}

// Collects the tray tips. Both methods take the lock, so a tip may arrive from another thread
// while a test asks for the count.
struct Tips : IBackupHost {
  std::mutex lock;
  std::vector<std::wstring> tips;
  void ShowTrayTip(const std::wstring& text) override {
    std::lock_guard<std::mutex> hold(lock);
    tips.push_back(text);
  }
  size_t Count() {
    std::lock_guard<std::mutex> hold(lock);
    return tips.size();
  }
};

class BackupCore : public ::testing::Test {
 protected:
  // The mirror root is a real folder in the temporary directory, so tests can look for results on
  // disk as well as in the engine's upload list. The cache is a process-wide instance and gets a
  // fresh engine for each test.
  void SetUp() override {
    engine = std::make_shared<FakeBackupEngine>();
    engine->root = dir.Path("mirror");
    dir.MakeDir("mirror");
    CBackupFileCache::Instance().SetEngine(engine);
    SetBackupHost(&tips);
  }
  // The order matters: commands are stopped while the cache and the host are still there, then the
  // cache is reset. The host is cleared last because it points at the fixture's own tips member,
  // which dies with the test.
  void TearDown() override {
    GetBackupTaskRegistry().StopAll();
    CBackupFileCache::Instance().Reset();
    SetBackupHost(nullptr);
  }
  // Compares the whole mirror path, the first half of each upload pair; the local path is ignored.
  bool HasUpload(const std::wstring& mirror) {
    for (const auto& [m, l] : engine->Uploads())
      if (m == mirror) return true;
    return false;
  }
  // Moves the clock until the cache has fed what is queued and the items polled.
  bool Drive(const std::function<bool()>& test) {
    return win::testing::Drive(test, [&] { clock.Advance(1000); }, kPace);
  }

  // Declared first and so destroyed last, after the engine, the tips and the folder. Time on this
  // clock stands still unless a test advances it, which is why waits on the cache go through
  // Drive.
  win::ManualClock clock{1000};
  TempDir dir;
  Tips tips;
  std::shared_ptr<FakeBackupEngine> engine;
};

TEST_F(BackupCore, FolderPlanSkipsRenamesClashesAndLeavesOutWhatTheCloudHolds) {
  const std::wstring src = dir.Path("src");
  dir.Write("src/a.txt", "local file where the cloud has a folder");
  dir.Write("src/x/in.txt", "inside a folder where the cloud has a file");
  dir.Write("src/same.txt", "held already");
  // The file is 64 bytes and maxUpload is set to 64 below, so this tests the boundary itself: a
  // size equal to the limit is already too large.
  dir.Write("src/big.bin", std::string(64, 'b'));
  dir.Write("src/changed.txt", "newer");
  dir.Write("src/Sub.QBOX.CACHE/skip.txt", "cache folder");
  dir.Write("src/.qbox.cache.txt", "a file of that name is kept");
  dir.Write("src/~$lock.docx", "office lock");
  dir.Write("src/short.lnk", "a shortcut");
  dir.MakeDir("src/empty");
  // The link leads back to the folder being walked. A walk that followed it would find src inside
  // src again and again.
  std::filesystem::create_directory_symlink(std::filesystem::path(src), std::filesystem::path(src + L"/loop"));
  engine->maxUpload = 64;
  const std::wstring cloud = engine->root + L"/dst";
  engine->Put(cloud, true);
  // The two clashes run in opposite directions: a.txt is a local file but a cloud folder, while x
  // is a local folder but a cloud file.
  engine->Put(cloud + L"/a.txt", true);
  engine->Put(cloud + L"/x", false, 3);
  // "held already" is 12 bytes and the time is copied from the local file, so size and time both
  // match and the file is left out. For changed.txt the size matches too ("newer" is 5 bytes) but
  // the time is 1, so the time alone must cause the upload.
  engine->Put(cloud + L"/same.txt", false, 12, LocalTime(src + L"/same.txt"));
  engine->Put(cloud + L"/changed.txt", false, 5, 1);

  std::vector<int> ids;
  ASSERT_TRUE(GetBackupTaskRegistry().RunInstanceRequest({src, L"/dst", false}, ids));
  ASSERT_EQ(ids.size(), 1u);
  ASSERT_TRUE(Drive([&] { return HasUpload(cloud + L"/changed.txt") && HasUpload(cloud + L"/short.lnk"); }));
  // Waiting for the command's end gives the negative checks below their meaning: before it, a file
  // that should be skipped could simply not have been uploaded yet.
  ASSERT_TRUE(Drive([&] { return GetBackupTaskRegistry().Get(ids[0])->State() == kCmdEnded; }));

  std::vector<std::wstring> names;
  // Cuts off the cloud folder and the slash after it, so ".../dst/x/in.txt" becomes "x/in.txt".
  for (const auto& [m, l] : engine->Uploads()) names.push_back(m.substr(cloud.size() + 1));
  // Only the fixed start of the conflict mark is given, without its closing bracket. The checks
  // compare the start and the end of each name and leave open what stands between. In a file name
  // the mark goes before the extension; on a folder it ends the folder's name, and the files
  // inside keep theirs.
  const std::wstring mark = L"(冲突时的文件备份";
  auto has = [&](const std::function<bool(const std::wstring&)>& p) {
    return std::any_of(names.begin(), names.end(), p);
  };
  EXPECT_TRUE(has([&](const std::wstring& n) { return n.rfind(L"a" + mark, 0) == 0 && n.ends_with(L").txt"); }));
  EXPECT_TRUE(has([&](const std::wstring& n) { return n.rfind(L"x" + mark, 0) == 0 && n.ends_with(L")/in.txt"); }));
  EXPECT_TRUE(has([](const std::wstring& n) { return n == L".qbox.cache.txt"; }));
  EXPECT_FALSE(has([](const std::wstring& n) { return n == L"same.txt" || n == L"big.bin" || n == L"~$lock.docx"; }));
  EXPECT_FALSE(has([](const std::wstring& n) { return n.find(L"QBOX") != std::wstring::npos || n.rfind(L"loop", 0) == 0; }));
  EXPECT_TRUE(std::filesystem::is_directory(cloud + L"/empty")) << "the empty folder is made in the mirror";
  ASSERT_EQ(tips.Count(), 1u) << "the file of exactly the limit is left out with a tip";
  EXPECT_NE(tips.tips[0].find(src + L"/big.bin"), std::wstring::npos);
}

// The clash is in the middle of the target path: docs is a file in the cloud, yet /docs/inner
// needs it as a folder. Only that level gets the mark; inner and one.txt keep their names below
// it.
TEST_F(BackupCore, TargetLevelHeldAsAFileIsRenamedBeforeTheUpload) {
  dir.Write("one.txt", "x");
  engine->Put(engine->root + L"/docs", false, 1);
  std::vector<int> ids;
  ASSERT_TRUE(GetBackupTaskRegistry().RunInstanceRequest({dir.Path("one.txt"), L"/docs/inner", false}, ids));
  ASSERT_TRUE(Drive([&] { return !engine->Uploads().empty(); }));
  const std::wstring target = engine->Uploads()[0].first;
  EXPECT_EQ(target.rfind(engine->root + L"/docs(冲突时的文件备份", 0), 0u) << std::string(target.begin(), target.end());
  EXPECT_TRUE(target.ends_with(L")/inner/one.txt"));
}

TEST(BackupWalk, FolderVanishingMidWalkLeavesTheRestWhole) {
  TempDir dir;
  dir.Write("src/a/1.txt", "1");
  dir.Write("src/b/2.txt", "2");
  dir.Write("src/b/deep/3.txt", "3");
  dir.Write("src/c/4.txt", "4");
  // The walk asks whether it is cancelled before each entry; b goes away while a is walked.
  struct Vanish : file_operate_callback {
    std::filesystem::path victim;
    int calls = 0;
    bool IsCancelled() override {
      // Removes b on the third question, from inside the walk, so that the folder disappears at
      // the same point on each run without a second thread.
      if (++calls == 3) std::filesystem::remove_all(victim);
      return false;
    }
    bool SkipShortcuts() override { return false; }
  } vanish;
  vanish.victim = std::filesystem::path(dir.Path("src/b"));
  std::list<BackupFileRecord> tree;
  ScanLocalFolder(tree, dir.Path("src"), &vanish);
  std::vector<std::wstring> names;
  // Each top-level record becomes "name:children", so "a:1" is folder a with its one file. Only
  // the first and last records are checked; whether b still appears, and with how many children,
  // is left open.
  for (const BackupFileRecord& r : tree) names.push_back(r.name + L":" + std::to_wstring(r.children.size()));
  EXPECT_EQ(names.front(), L"a:1");
  EXPECT_EQ(names.back(), L"c:1");
}

TEST(BackupNames, IgnoredFilesSuffixesAndCloudNames) {
  struct Shortcuts : file_operate_callback {
    bool IsCancelled() override { return false; }
    bool SkipShortcuts() override { return true; }
  } skip;
  for (const wchar_t* name : {L"~$report.docx", L"~WRL0001.tmp", L"ppt1A2B.tmp", L"Thumbs.db", L"desktop.INI",
                              L"~TMPx", L"nzp01.TMP", L"a~RF1.tmp"})
    EXPECT_TRUE(IsAutoBackupIgnoredFile(std::wstring(L"/d/") + name, nullptr)) << name;
  // Near misses: each resembles an ignored name but lacks a part of the pattern, such as the
  // prefix in report.tmp or the extension in a~RF.txt. x.lnk is kept because without a callback
  // nobody asks for shortcuts to be skipped.
  for (const wchar_t* name : {L"report.tmp", L"a~RF.txt", L"x.lnk", L"~rf.tmpx"})
    EXPECT_FALSE(IsAutoBackupIgnoredFile(std::wstring(L"/d/") + name, nullptr)) << name;
  EXPECT_TRUE(IsAutoBackupIgnoredFile(L"/d/x.LNK", &skip));

  // The last argument tells a folder from a file. A file gets the suffix before its extension; a
  // folder gets it at the very end, since the dots in "a.b.c" are no extension there.
  EXPECT_EQ(ApplyConflictSuffix(L"report.doc", L"(S)", false), L"report(S).doc");
  EXPECT_EQ(ApplyConflictSuffix(L"a.b.c", L"(S)", true), L"a.b.c(S)");
  EXPECT_EQ(ApplyConflictSuffix(L"noext", L"(S)", false), L"noext(S)");
  EXPECT_EQ(ApplyConflictSuffix(L"n.txt", L"", false), L"n.txt");

  EXPECT_TRUE(IsValidCloudName(L""));
  EXPECT_TRUE(IsValidCloudName(L"/a/b\\c"));
  // Two dots are refused only when they make up a whole path level: "a..b" and "d.." pass, while
  // "/in/.." and "..\x" do not.
  EXPECT_TRUE(IsValidCloudName(L"/a..b/..c/d.."));
  for (const wchar_t* bad : {L"a:b", L"a*", L"a?", L"<", L">", L"|", L"\"q\"", L"/../etc", L"/in/..", L"..\\x"})
    EXPECT_FALSE(IsValidCloudName(bad)) << bad;
  EXPECT_TRUE(IsValidCloudName(std::wstring(259, L'n')));
  EXPECT_FALSE(IsValidCloudName(std::wstring(260, L'n')));

  // Paths are compared level by level, not as plain text: /m/usb2/a begins with the letters of
  // /m/usb but is not below it. A trailing slash makes no difference.
  EXPECT_TRUE(IsSameOrBelow(L"/m/usb", L"/m/usb/a"));
  EXPECT_TRUE(IsSameOrBelow(L"/m/usb/", L"/m/usb"));
  EXPECT_FALSE(IsSameOrBelow(L"/m/usb", L"/m/usb2/a"));
  // Sizes are equal and the times differ by 10000000, one second in FILETIME's units of 100 ns.
  // The last argument decides whether that difference is tolerated.
  EXPECT_TRUE(IsSameFileRecord(5, 116444736000000000ull + 20000000, 5, 116444736000000000ull + 10000000, true));
  EXPECT_FALSE(IsSameFileRecord(5, 116444736000000000ull + 20000000, 5, 116444736000000000ull + 10000000, false));
}

TEST(BackupBatch, SplitsLinesAsTheGrammarSays) {
  // The less obvious rules: runs of spaces count as one separator, but a tab is none and stays in
  // the word. A quoted argument that ends the line is followed by an empty one, and so is a quote
  // that is never closed, which runs to the line's end. Arguments after the tenth are dropped.
  struct Case {
    std::wstring line, word;
    std::vector<std::wstring> args;
  } cases[] = {
      {L"upload \"/home/a/my folder\" /dst/x", L"upload", {L"/home/a/my folder", L"/dst/x"}},
      {L"upload   /a    /b", L"upload", {L"/a", L"/b"}},
      {L"upload /a \"/cloud x\"", L"upload", {L"/a", L"/cloud x", L""}},
      {L"upload\t/a /b", L"upload\t/a", {L"/b"}},
      {L"upload \"/a b /c", L"upload", {L"/a b /c", L""}},
      {L"delthis", L"delthis", {}},
      {L"upload 1 2 3 4 5 6 7 8 9 10 11", L"upload", {L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9", L"10"}},
  };
  for (const Case& c : cases) {
    std::wstring word;
    std::vector<std::wstring> args;
    SplitBatchLine(c.line, word, args);
    EXPECT_EQ(word, c.word) << std::string(c.line.begin(), c.line.end());
    EXPECT_EQ(args, c.args) << std::string(c.line.begin(), c.line.end());
  }
}

// Eight lines parse into five commands, and the run turns them into two ids. The first is a single
// save command whose composite holds the three usable uploads: f1.txt, my folder and f2.txt. The
// command word is read without regard to case.
TEST_F(BackupCore, BatchMergesUploadsIntoOneCommandAndDeletesItselfAtOnce) {
  dir.Write("f1.txt", "1");
  dir.Write("f2.txt", "2");
  dir.Write("my folder/f3.txt", "3");
  const std::wstring batch = dir.Path("job.txt");
  const std::string d = std::filesystem::path(dir.Path()).string();
  // UTF-16LE with a byte-order mark.
  std::wstring text = L"UPLOAD " + dir.Path("f1.txt") + L" /in\r\nbogus line\r\nDelThis\r\nupload \"" +
                      dir.Path("my folder") + L"\" /in/deep\r\nupload " + dir.Path("f2.txt") + L"\r\nneeddelfile\r\n" +
                      L"upload /missing /in\r\nupload " + dir.Path("f1.txt") + L" /bad:name\r\n";
  {
    std::ofstream out(std::filesystem::path(batch), std::ios::binary);
    out.put(char(0xFF)).put(char(0xFE));
    // Writes the low byte first, then the high byte, so 'U' becomes 55 00 in hex. Only the low 16
    // bits of each character are kept.
    for (wchar_t c : text) out.put(char(c & 0xFF)).put(char((c >> 8) & 0xFF));
  }
  std::deque<std::shared_ptr<CBackupCommandBase>> parsed;
  ASSERT_TRUE(ParseBakbatFile(batch, parsed));
  EXPECT_EQ(parsed.size(), 5u);

  std::vector<int> ids;
  // The registry is shared by the whole process and earlier tests may have used up numbers, so the
  // ids are checked against the last one given out.
  const int before = GetBackupTaskRegistry().LastId();
  ASSERT_TRUE(GetBackupTaskRegistry().RunInstanceRequest({batch, L"", true}, ids));
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids[0], before + 1);
  EXPECT_EQ(ids[1], before + 2);
  auto save = std::dynamic_pointer_cast<CBackupCommand3rdSave>(GetBackupTaskRegistry().Get(ids[0]));
  ASSERT_TRUE(save);
  auto composite = std::dynamic_pointer_cast<CBackupCompositeTaskItem>(save->Task());
  ASSERT_TRUE(composite);
  EXPECT_EQ(composite->Children().size(), 3u);
  // The merged command has no local path of its own; the paths belong to its children.
  EXPECT_EQ(save->GetParam(kParamLocal), L"");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(batch))) << "the batch deletes itself when it starts";
  // The f2.txt line names no target, so the file lands in the root of the mirror. A folder's
  // contents go straight into the target: f3.txt arrives in /in/deep with no "my folder" level
  // between.
  ASSERT_TRUE(Drive([&] {
    return HasUpload(engine->root + L"/in/f1.txt") && HasUpload(engine->root + L"/f2.txt") &&
           HasUpload(engine->root + L"/in/deep/f3.txt");
  }));

  // The same batch in the ANSI code page gives the same commands.
  {
    std::ofstream out(std::filesystem::path(batch), std::ios::binary);
    out << "upload " << d << "/f1.txt /in\ndelthis\n";
  }
  parsed.clear();
  ASSERT_TRUE(ParseBakbatFile(batch, parsed));
  ASSERT_EQ(parsed.size(), 2u);
  EXPECT_EQ(parsed[0]->GetParam(kParamLocal), dir.Path("f1.txt"));
  EXPECT_EQ(parsed[1]->GetParam(kParamDelete), batch);
  // Binary junk makes no command and no crash.
  {
    std::ofstream out(std::filesystem::path(batch), std::ios::binary);
    // 7919 is odd, so each run of 256 bytes holds every byte value once, starting 0, 239, 222. The
    // product stays below the range of int up to the last i.
    for (int i = 0; i < 100000; ++i) out.put(char(i * 7919 % 256));
  }
  parsed.clear();
  EXPECT_TRUE(ParseBakbatFile(batch, parsed));
  EXPECT_TRUE(parsed.empty());
  // False means the file could not be read at all. A readable file without one usable line still
  // returns true, with an empty list.
  EXPECT_FALSE(ParseBakbatFile(dir.Path("absent.txt"), parsed));
}

TEST_F(BackupCore, StopAllKeepsNumberingWhileCommandsRemainAndRemoveDropsQueues) {
  // A registry of its own, so that the count after StopAll covers this test's commands alone.
  CBackupTaskRegistry registry;
  dir.Write("k.txt", "k");
  // A command without a task does not stop, so it stays; numbering must not restart under it.
  std::vector<int> ids;
  const std::wstring batch = dir.Path("b.txt");
  { std::ofstream(std::filesystem::path(batch)) << "upload " << std::filesystem::path(dir.Path("k.txt")).string() << "\n"; }
  ASSERT_TRUE(registry.RunInstanceRequest({batch, L"", true}, ids));
  const int keep = registry.CreateAutoBackupCommandMulti({}, false);
  auto stays = registry.Get(keep);
  ASSERT_TRUE(stays);
  std::dynamic_pointer_cast<CBackupCommandBackup>(stays)->SetTask(nullptr);  // a command without a task
  // The batch's save command has a task, stops and is dropped; the one without a task remains, so
  // the count is 1 and its id stays taken.
  registry.StopAll();
  EXPECT_EQ(registry.Count(), 1u);
  const int next = registry.CreateAutoBackupCommand(L"/x", dir.Path("k.txt"), false);
  EXPECT_NE(next, keep) << "a new command took a live command's id";
  EXPECT_EQ(registry.Get(keep), stays);
  EXPECT_TRUE(registry.Remove(next));
  EXPECT_FALSE(registry.Remove(next));
}

TEST_F(BackupCore, CacheRefusesWithoutEngineAndOverTheLimitAndHoldsBackWhileTheEngineIsBusy) {
  CBackupFileCache& cache = CBackupFileCache::Instance();
  // Takes away the engine that SetUp installed, to reach the state in which offers are refused.
  cache.Reset();
  std::weak_ptr<CBackupCommandBase> none;
  EXPECT_FALSE(cache.AddUpload(L"/m/a", L"/l/a", none));
  cache.SetEngine(engine);
  // Set before the queue is filled: if entries were fed meanwhile, the queue would have room again
  // and the offer past the limit would not be refused.
  engine->running = 600;
  dir.Write("q.txt", "q");
  for (size_t i = 0; i < CBackupFileCache::kQueueLimit; ++i)
    ASSERT_TRUE(cache.AddUpload(engine->root + L"/q" + std::to_wstring(i), dir.Path("q.txt"), none));
  EXPECT_FALSE(cache.AddUpload(engine->root + L"/over", dir.Path("q.txt"), none));
  // With 500 or more engine tasks nothing is fed: the clock moves on until the status
  // thread has read the busy count six more times (some 12 s), past the feeder's longest
  // pause (10 s), so a feeder that ignored the count would have fed by then.
  ASSERT_TRUE(Drive([&] { return cache.Running() == 600; }));
  const int asked = engine->runningAsks.load();
  ASSERT_TRUE(Drive([&] { return engine->runningAsks.load() >= asked + 6; }));
  EXPECT_TRUE(engine->Uploads().empty());
  engine->running = 0;
  ASSERT_TRUE(Drive([&] { return cache.QueuedCount() == 0; }));
  // Draining to zero is not enough; the equal count shows that holding back lost no entry and sent
  // none twice.
  EXPECT_EQ(engine->Uploads().size(), CBackupFileCache::kQueueLimit);
  EXPECT_TRUE(cache.AddUpload(engine->root + L"/over", dir.Path("q.txt"), none));
}

TEST_F(BackupCore, StoppedCompositeEndsWhileAChildWaitsForTheCacheAndReportsNothing) {
  CBackupFileCache::Instance().Reset();  // no engine: every offer is refused
  dir.Write("s1.txt", "1");
  engine->Put(engine->root + L"/s", true);
  // Built by hand instead of through the registry, so the test keeps the command and its composite
  // and can ask both directly.
  auto command = std::make_shared<CBackupCommand3rdSave>();
  command->SetId(77);
  auto composite = std::make_shared<CBackupCompositeTaskItem>();
  CBackupFileCache::Instance().SetEngine(engine);
  auto child = std::make_shared<CBackup3rdSaveSingleFileTaskItem>();
  child->SetPaths(dir.Path("s1.txt"), L"/s");
  composite->Add(child);
  command->SetTask(composite);
  // A second reset empties the queue, so the loop below fills it from zero up to the limit.
  CBackupFileCache::Instance().Reset();
  CBackupFileCache::Instance().SetEngine(engine);
  // Fill the queue so that the child's offers are refused.
  std::weak_ptr<CBackupCommandBase> none;
  for (size_t i = 0; i < CBackupFileCache::kQueueLimit; ++i) CBackupFileCache::Instance().AddUpload(L"/m", L"/gone", none);
  // More than the 500 tasks at which feeding pauses, so the full queue does not drain and the
  // child goes on waiting.
  engine->running = 900;
  ASSERT_TRUE(command->Start());
  EXPECT_TRUE(composite->Start(command)) << "a second start runs no second thread";
  // The child's last look at the cloud comes just before it offers its upload.
  ASSERT_TRUE(win::testing::WaitFor([&] { return engine->InfoAsks(engine->root + L"/s/s1.txt") > 0; }, kPace));
  clock.Advance(600);
  // Measured in real time, because the test's clock no longer moves: a Stop that waited for the
  // child's pause to run out on that clock would not return.
  const auto began = std::chrono::steady_clock::now();
  EXPECT_TRUE(command->Stop());
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
  EXPECT_EQ(command->State(), kCmdStopped) << "a stopped item reports no end";
}

// Records messages from WM_APP upwards, with the string taken from wParam or "<refused>" when it
// is not accepted. Lower ones, such as those of window creation, go to the base class.
struct Recorder : CMessageWindow {
  std::vector<std::pair<UINT, std::wstring>> got;
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message >= WM_APP) {
      std::wstring text;
      got.emplace_back(message, TakeOwnString(wParam, text) ? text : L"<refused>");
      return 0;
    }
    return CMessageWindow::HandleMessage(message, wParam, lParam);
  }
};

TEST(BackupMessageWindow, FoundByCaptionTakesOwnStringsOnlyOnce) {
  Recorder a, b;
  ASSERT_TRUE(a.Create(L"backup-test-window-a"));
  ASSERT_TRUE(b.Create(L"backup-test-window-b"));
  EXPECT_EQ(FindMessageWindow(L"backup-test-window-b"), b.Handle());
  ASSERT_TRUE(PostOwnString(a.Handle(), WM_APP + 1215, L"/media/usb"));
  // The same value is posted twice. Taking it the first time uses it up, so the second message
  // must be refused instead of reading a string that is already gone.
  const WPARAM taken = MakeOwnString(L"twice");
  PostMessageW(a.Handle(), WM_APP + 1216, taken, 0);
  PostMessageW(a.Handle(), WM_APP + 1216, taken, 0);
  PostMessageW(a.Handle(), WM_APP + 1217, 0x12345678, 0);  // a number, as another process could post
  const std::wstring live = L"live";
  PostMessageW(a.Handle(), WM_APP + 1217, reinterpret_cast<WPARAM>(&live), 0);  // an address of this process
  MSG msg;
  // The passes are limited, so a lost message fails the count below instead of hanging the test.
  for (int i = 0; i < 50 && a.got.size() < 5; ++i)
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  ASSERT_EQ(a.got.size(), 5u);
  EXPECT_EQ(a.got[0].second, L"/media/usb");
  EXPECT_EQ(a.got[1].second, L"twice");
  EXPECT_EQ(a.got[2].second, L"<refused>");
  EXPECT_EQ(a.got[3].second, L"<refused>");
  EXPECT_EQ(a.got[4].second, L"<refused>");
  // The refused address belonged to a living string; it must be neither emptied nor freed by the
  // attempt.
  EXPECT_EQ(live, L"live");
  a.Destroy();
  EXPECT_EQ(FindMessageWindow(L"backup-test-window-a"), nullptr);
}

}  // namespace
}  // namespace backup::testing
