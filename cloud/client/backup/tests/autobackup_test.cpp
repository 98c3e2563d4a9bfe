// The automatic folder backup over a stand-in engine: the task list file, adding and
// removing folders with their refusals and folder marks, changes handed over after 10 s
// of quiet on the layer's clock, the commands' state messages, pause and resume, the
// backup hours driving the timers, volumes leaving and coming back, and sync errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "backup/autobackup.h"
#include "foundation/posted_records.h"
#include "backup/file_cache.h"
#include "fake_backup_engine.h"
#include "win/file.h"
#include "win/profile.h"
#include "win/time.h"

namespace backup::testing {
namespace {

// Plain fields stand behind the host's answers, so a test can change them midway, such as opening
// the backup hours after adding tasks. Both flags start true, so a test that wants no backup on
// AddTask must clear inHours first.
struct Host : IBackupHost {
  bool inHours = true;
  bool loggedIn = true;
  std::wstring desktop, cache;
  HWND main = nullptr;
  bool IsInAutoBackupHours() override { return inHours; }
  bool IsLoggedIn() override { return loggedIn; }
  std::wstring DesktopFolder() override { return desktop; }
  std::wstring CacheRootPath() override { return cache; }
  HWND MainWindow() override { return main; }
};

// Keeps the notices in order of arrival and never drops one, so Saw finds a state the task has
// since left, which StateOf cannot show.
struct States : IAutoBackupObserver {
  std::vector<std::pair<std::wstring, int>> seen;
  void OnTaskStateChanged(const std::wstring& name, int state) override { seen.emplace_back(name, state); }
  bool Saw(const std::wstring& name, int state) const {
    return std::find(seen.begin(), seen.end(), std::make_pair(name, state)) != seen.end();
  }
};

// The main window's side: the driver's timers and the watcher's change messages.
struct MainWindow : CMessageWindow {
  CAutoBackupDriver* driver = nullptr;
  int changes = 0;
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
    // A timer the driver does not claim, or one that fires while no driver is set, falls through
    // to the base window.
    if (message == WM_TIMER && driver && driver->OnTimer(wParam)) return 0;
    if (message == WM_AUTOBACKUP_FILECHANGE) {
      ++changes;
      if (driver) driver->OnFileChangeMessage(wParam);
      std::wstring unused;
      // Claims the string after the driver has had its turn; taking it earlier could leave the
      // driver with a number that no longer leads to a string. Without a driver this is the only
      // claim.
      TakeOwnString(wParam, unused);
      return 0;
    }
    return CMessageWindow::HandleMessage(message, wParam, lParam);
  }
};

class AutoBackup : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before anything else, so that the per-user files, the task list among them, land in the
    // test's temporary folder.
    setenv("SUITE_DATA_HOME", std::filesystem::path(dir.Path("data")).c_str(), 1);
    dir.MakeDir("data/VexaCloudUI/10001");
    engine = InstallFakeEngine(dir);
    main.Create(L"backup-test-main");
    host.main = main.Handle();
    host.desktop = dir.Path("Desktop");
    dir.MakeDir("Desktop");
    SetBackupHost(&host);
    logic().AddObserver(L"test", &states);
  }
  // The logic, the registry and the file cache outlive a single test, so each is emptied here. The
  // observer goes first because it points into the fixture, and the host is withdrawn last because
  // the shutdown steps before it may still ask it something.
  void TearDown() override {
    logic().RemoveObserver(L"test");
    logic().Shutdown(true);
    GetBackupTaskRegistry().StopAll();
    Pump();
    CBackupFileCache::Instance().Reset();
    SetBackupHost(nullptr);
    unsetenv("SUITE_DATA_HOME");
  }
  static CAutoBackupLogic& logic() { return GetAutoBackupLogic(); }
  std::wstring TaskList() { return dir.Path("data/VexaCloudUI/10001/autobackup_tasks.ini"); }
  // Pumps and moves the clock until the test holds.
  bool Drive(const std::function<bool()>& test, ULONGLONG step = 500) {
    // Each round moves the clock by one step and then delivers messages, so at the default 500 ms
    // the 10 s of quiet pass in 20 rounds.
    return win::testing::Drive(test, [&] {
      clock.Advance(step);
      Pump();
    }, kPace);
  }
  int StateOf(const std::wstring& name) {
    const AutoBackupTask* task = logic().Find(name);
    // -1 marks a missing task, since 0 is a real state.
    return task ? task->state : -1;
  }

  // Declared first, hence destroyed last, so the clock is still there while the window and the
  // engine pointer are torn down.
  win::ManualClock clock{1000};
  TempDir dir;
  Host host;
  States states;
  MainWindow main;
  std::shared_ptr<FakeBackupEngine> engine;
};

TEST_F(AutoBackup, HandEditedTaskListLoadsAndEverySaveReplacesTheFileWhole) {
  dir.MakeDir("Docs2");
  dir.MakeDir("Work");
  const std::wstring d2 = dir.Path("Docs2"), work = dir.Path("Work");
  // Of these seven lines three tasks survive. The lines without a name or without a folder and the
  // name made of path levels are dropped, the second Docs replaces the first, the blanks around
  // Work's folder are trimmed, and Gone stays although its folder is missing.
  const std::wstring section = L"[autobackup]\r\nDocs|" + dir.Path("Docs") + L"\r\n|" + dir.Path("X") +
                               L"\r\nPics\r\nWork| " + work + L"  \r\nDocs|" + d2 + L"\r\nGone|" +
                               dir.Path("nowhere") + L"\r\n../../out|" + work + L"\r\n";
  {
    std::ofstream out(std::filesystem::path(TaskList()), std::ios::binary);
    // FF FE is the byte order mark of little-endian UTF-16, and each character follows with its
    // low byte first, which is enough for characters up to U+FFFF.
    out.put(char(0xFF)).put(char(0xFE));
    for (wchar_t c : section) out.put(char(c & 0xFF)).put(char((c >> 8) & 0xFF));
  }
  ASSERT_TRUE(logic().Init());
  EXPECT_EQ(logic().GetTaskCount(), 3u);
  ASSERT_TRUE(logic().Find(L"Docs"));
  EXPECT_EQ(logic().Find(L"Docs")->folder, d2);
  EXPECT_EQ(logic().Find(L"Work")->folder, work);
  EXPECT_TRUE(logic().Find(L"Gone")->unavailable);
  std::vector<AutoBackupTaskRow> rows;
  ASSERT_TRUE(logic().ListTasks(rows));
  EXPECT_EQ(rows.size(), 2u) << "a missing folder is counted but not listed";

  ASSERT_TRUE(logic().RemoveTask(L"Work"));
  // The list is written to a .new file before it takes the place of the old one, so a finished
  // save must leave none behind.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(TaskList() + L".new")));
  std::vector<wchar_t> buffer(32768);
  const DWORD n = GetPrivateProfileSectionW(L"autobackup", buffer.data(), 32768, TaskList().c_str());
  std::vector<std::wstring> lines;
  // The section comes back as null-terminated strings in a row with an empty one at the end, so
  // the loop steps over each terminator and stops at the empty string.
  for (const wchar_t* p = buffer.data(); p < buffer.data() + n && *p; p += wcslen(p) + 1) lines.emplace_back(p);
  // The save writes the tasks as they were loaded, so the rejected lines vanish along with Work,
  // while the unavailable Gone is kept.
  EXPECT_EQ(lines, (std::vector<std::wstring>{L"Docs|" + d2, L"Gone|" + dir.Path("nowhere")}));
  std::ifstream in(std::filesystem::path(TaskList()), std::ios::binary);
  EXPECT_EQ(in.get(), 0xFF);
  EXPECT_EQ(in.get(), 0xFE);
}

TEST_F(AutoBackup, AddTaskRefusalsDesktopFirstAndFolderMarks) {
  host.inHours = false;  // nothing starts
  host.cache = dir.Path("cache");
  dir.MakeDir("b/Docs");
  dir.MakeDir("a/Docs");
  dir.MakeDir("cache/inner");
  dir.MakeDir("cache2");
  // The sub level was never created, so the dots have to be resolved from the text of the path.
  // The empty second argument leaves the name to be taken from the folder, here Docs.
  ASSERT_EQ(logic().AddTask(dir.Path("b/Docs/sub/.."), L""), kAddOk);
  ASSERT_TRUE(logic().Find(L"Docs")) << "dot levels are resolved before the name is taken";
  // A path that differs only in case is the same folder, while a/Docs is a different folder and is
  // refused for its name.
  EXPECT_EQ(logic().AddTask(dir.Path("B/DOCS"), L""), kAddSameFolder);
  EXPECT_EQ(logic().AddTask(dir.Path("a/Docs"), L""), kAddSameName);
  EXPECT_EQ(logic().AddTask(dir.Path("cache/inner"), L""), kAddCacheFolder);
  EXPECT_EQ(logic().AddTask(dir.Path("cache2"), L""), kAddOk) << "the cache test compares whole components";
  ASSERT_EQ(logic().AddTask(dir.Path("Desktop"), L""), kAddOk);
  ASSERT_TRUE(logic().Find(kDesktopTaskName));
  std::vector<AutoBackupTaskRow> rows;
  ASSERT_TRUE(logic().ListTasks(rows));
  // The desktop comes first in the list although it was the third task added.
  EXPECT_EQ(rows[0].name, kDesktopTaskName);
  EXPECT_EQ(rows[0].text, L"等待备份");
  // The desktop task leaves its folder unmarked, unlike b/Docs, whose mark is checked next.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.Path("Desktop/Desktop.ini"))));

  const std::wstring mark = dir.Path("b/Docs/Desktop.ini");
  wchar_t icon[512] = {};
  GetPrivateProfileStringW(L".ShellClassInfo", L"IconFile", L"", icon, 512, mark.c_str());
  EXPECT_TRUE(std::wstring(icon).ends_with(L"/new_desktop_win7.ico"));
  const DWORD attributes = GetFileAttributesW(mark.c_str());
  // Both bits must be set, so the comparison is with the full mask and not merely with nonzero.
  EXPECT_EQ(attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  ASSERT_TRUE(logic().RemoveTask(logic().FindTaskNameByFolder(dir.Path("b/Docs"))));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(mark)));

  // Three tasks were added and one removed, so the loop starts at 2 and adds f2 to f49, which
  // makes 50. The folder tried after it would be the 51st.
  for (int i = logic().GetTaskCount(); i < 50; ++i) {
    dir.MakeDir("many/f" + std::to_string(i));
    ASSERT_EQ(logic().AddTask(dir.Path("many/f" + std::to_string(i)), L""), kAddOk) << i;
  }
  dir.MakeDir("many/last");
  EXPECT_EQ(logic().AddTask(dir.Path("many/last"), L""), kAddFull);
  EXPECT_EQ(AddChosenFolder(dir.Path("many/last"), L""), L"目前最多只能备份50个哦");
  EXPECT_EQ(AddChosenFolder(L"/", L""), L"选择路径不能为磁盘根目录");
  // An end hour below the start hour runs past midnight, so 22 to 6 names the next day and 8 to 18
  // does not. Both 0 to 24 and two equal hours read as the whole day.
  EXPECT_EQ(AutoBackupHoursText(22, 6), L"云盘将在 22 时至次日 6 时自动备份");
  EXPECT_EQ(AutoBackupHoursText(8, 18), L"云盘将在 8 时至 18 时自动备份");
  EXPECT_EQ(AutoBackupHoursText(0, 24), L"云盘将在任一时段自动备份");
  EXPECT_EQ(AutoBackupHoursText(5, 5), L"云盘将在任一时段自动备份");
  // The second argument is the sync folder of the same account, and a choice below it is refused.
  EXPECT_EQ(AddChosenFolder(dir.Path("sync/x"), dir.Path("sync")), L"不能选择您同一帐号的同步版文件夹");
}

// A task list that cannot be written keeps the tasks as they were stored: an add is refused
// with a result of its own and marks no folder, a removal keeps its task with its mark, the
// folder the user chose is answered with the failure, and the next session reads the same.
TEST_F(AutoBackup, AnAddOrRemovalWhoseTaskListCannotBeSavedChangesNothing) {
  host.inHours = false;
  dir.MakeDir("Kept");
  dir.MakeDir("New");
  ASSERT_EQ(logic().AddTask(dir.Path("Kept"), L""), kAddOk);
  // A folder that is not empty stands where the new list is written first.
  dir.Write("data/VexaCloudUI/10001/autobackup_tasks.ini.new/in_the_way", "x");
  const auto exists = [&](const std::string& rel) { return std::filesystem::exists(std::filesystem::path(dir.Path(rel))); };
  // Collects the names a user would see, so the same check serves before and after a restart of
  // the logic.
  const auto shown = [&] {
    std::vector<AutoBackupTaskRow> rows;
    logic().ListTasks(rows);
    std::vector<std::wstring> names;
    for (const AutoBackupTaskRow& row : rows) names.push_back(row.name);
    return names;
  };

  EXPECT_EQ(logic().AddTask(dir.Path("New"), L""), kAddNotSaved);
  EXPECT_EQ(logic().Find(L"New"), nullptr);
  EXPECT_FALSE(exists("New/Desktop.ini"));
  EXPECT_EQ(AddChosenFolder(dir.Path("New"), L""), kAddNotSavedText);
  // The desktop task, added under its fixed name, must be rolled back in the same way as an
  // ordinary folder.
  EXPECT_EQ(logic().AddTask(dir.Path("Desktop"), kDesktopTaskName), kAddNotSaved);
  EXPECT_EQ(logic().Find(kDesktopTaskName), nullptr);
  EXPECT_FALSE(logic().RemoveTask(L"Kept"));
  ASSERT_NE(logic().Find(L"Kept"), nullptr);
  EXPECT_TRUE(exists("Kept/Desktop.ini")) << "the kept task's folder keeps its mark";
  EXPECT_EQ(shown(), std::vector<std::wstring>{L"Kept"});

  // Shutting down and initialising again makes the logic read the file, which shows that memory
  // and disk agree after the refusals.
  logic().Shutdown(false);
  ASSERT_TRUE(logic().Init());
  EXPECT_EQ(shown(), std::vector<std::wstring>{L"Kept"}) << "the next session reads what was shown";

  // Once the list can be written again both go through.
  std::filesystem::remove_all(std::filesystem::path(TaskList() + L".new"));
  EXPECT_EQ(logic().AddTask(dir.Path("New"), L""), kAddOk);
  EXPECT_TRUE(logic().RemoveTask(L"Kept"));
  EXPECT_FALSE(exists("Kept/Desktop.ini"));
  logic().Shutdown(false);
  ASSERT_TRUE(logic().Init());
  EXPECT_EQ(shown(), std::vector<std::wstring>{L"New"});
}

TEST_F(AutoBackup, ChangesGoUpAfterQuietAndTheCommandsMessagesMoveTheState) {
  dir.Write("Docs/a/b.txt", "b");
  dir.Write("Docs/c.txt", "c");
  ASSERT_EQ(logic().AddTask(dir.Path("Docs"), L""), kAddOk);
  // In the hours the new task is compared in full at once.
  ASSERT_TRUE(Drive([&] { return StateOf(L"Docs") == 5; }));
  // States 1 and 3 are passed on the way to 5, so only the recorded notices can still show them.
  EXPECT_TRUE(states.Saw(L"Docs", 1));
  EXPECT_TRUE(states.Saw(L"Docs", 3));
  const std::wstring cloud = engine->root + L"/我的自动备份文件夹/Docs";
  EXPECT_TRUE(Drive([&] {
    bool b = false, c = false;
    // The uploads are searched as a whole, since nothing here fixes the order in which the two
    // files go up.
    for (const auto& [m, l] : engine->Uploads()) b |= m == cloud + L"/a/b.txt", c |= m == cloud + L"/c.txt";
    return b && c;
  }));

  // Created only now, so the first comparison above ran without the driver's timers.
  CAutoBackupDriver driver(main.Handle());
  main.driver = &driver;
  const size_t before = engine->Uploads().size();
  dir.Write("Docs/a/new.txt", "n");
  dir.Write("Docs/c.txt", "changed");
  logic().OnFileChanged(dir.Path("Docs/a"));
  logic().OnFileChanged(dir.Path("Docs/a/new.txt"));  // covered by the changed folder
  logic().OnFileChanged(dir.Path("Docs/c.txt"));
  logic().OnFileChanged(dir.Path("Docs/c.txt"));       // recorded twice
  logic().OnFileChanged(dir.Path("Docs/~$c.docx"));    // ignored
  logic().OnFileChanged(dir.Path("Docs2/x.txt"));      // not below the task
  // Six reports leave one folder, Docs/a, and two file entries, both for c.txt: a repeat is
  // recorded again and not merged at this point.
  ASSERT_EQ(logic().Find(L"Docs")->changedFolders.size(), 1u);
  EXPECT_EQ(logic().Find(L"Docs")->changedFiles.size(), 2u);
  EXPECT_EQ(StateOf(L"Docs"), 0);
  // A change message restarts the 10 s timer; before 10 s of quiet nothing goes up.
  PostOwnString(main.Handle(), WM_AUTOBACKUP_FILECHANGE, dir.Path("Docs/c.txt"));
  Pump();
  clock.Advance(9000);
  Pump();
  // Nine seconds after the message the timer still has one second to run, so the upload count must
  // not have moved.
  EXPECT_EQ(engine->Uploads().size(), before);
  EXPECT_FALSE(logic().Find(L"Docs")->changedFiles.empty());
  ASSERT_TRUE(Drive([&] { return logic().Find(L"Docs")->changedFiles.empty(); }, 200));
  // The change lists empty when the work is handed over, which is before it has finished, so the
  // upload and the return to state 5 are waited for separately.
  ASSERT_TRUE(Drive([&] {
    bool n = false;
    for (const auto& [m, l] : engine->Uploads()) n |= m == cloud + L"/a/new.txt";
    return n && StateOf(L"Docs") == 5;
  }));

  // Pause shows 4 and records nothing; resume compares again.
  ASSERT_TRUE(logic().PauseTask(L"Docs"));
  EXPECT_EQ(StateOf(L"Docs"), 4);
  EXPECT_EQ(AutoBackupStateText(4, true), L"已暂停");
  logic().OnFileChanged(dir.Path("Docs/c.txt"));
  EXPECT_TRUE(logic().Find(L"Docs")->changedFiles.empty());
  ASSERT_TRUE(logic().ResumeTask(L"Docs"));
  ASSERT_TRUE(Drive([&] { return StateOf(L"Docs") == 5; }));
}

TEST_F(AutoBackup, ProcessChangesWaitsWhileABusyTaskHoldsChanges) {
  dir.Write("A/x.txt", "x");
  dir.Write("B/y.txt", "y");
  // Both tasks are added outside the hours so that neither starts by itself; then A alone is
  // started, which leaves one busy and one idle task.
  host.inHours = false;
  ASSERT_EQ(logic().AddTask(dir.Path("A"), L""), kAddOk);
  ASSERT_EQ(logic().AddTask(dir.Path("B"), L""), kAddOk);
  host.inHours = true;
  logic().StartTask(L"A", false);
  Pump();
  ASSERT_EQ(StateOf(L"A"), 3);
  logic().OnFileChanged(dir.Path("A/x.txt"));
  logic().OnFileChanged(dir.Path("B/y.txt"));
  // B is idle and could be served, yet the result is false because A is in state 3 and still holds
  // a change. False tells the caller to try again later.
  EXPECT_FALSE(logic().ProcessChanges()) << "A's change would be stranded if the timer stopped now";
  EXPECT_FALSE(logic().Find(L"A")->changedFiles.empty());
  // B's changes went up meanwhile; once both are done, A's waiting change goes too.
  ASSERT_TRUE(Drive([&] { return StateOf(L"A") == 5 && StateOf(L"B") == 5; }));
  EXPECT_TRUE(logic().ProcessChanges());
  EXPECT_TRUE(logic().Find(L"A")->changedFiles.empty());
}

TEST_F(AutoBackup, HoursOpenStartEveryTaskAndTheirEndStopsThem) {
  dir.Write("Night/n.txt", "n");
  host.inHours = false;
  ASSERT_EQ(logic().AddTask(dir.Path("Night"), L""), kAddOk);
  CAutoBackupDriver driver(main.Handle());
  main.driver = &driver;
  driver.OnCreated();
  clock.Advance(1000);
  Pump();
  EXPECT_FALSE(driver.HoursOpen());
  EXPECT_FALSE(logic().IsInitialised()) << "outside the hours the engine is shut down";
  host.inHours = true;  // 22:00 came
  driver.OnHoursChanged();
  clock.Advance(100);
  Pump();
  EXPECT_TRUE(driver.HoursOpen());
  // By now 4.1 s have passed since the hours changed. The driver is open, but opening and the full
  // comparison are separate steps, so nothing may have been uploaded.
  clock.Advance(4000);
  Pump();
  EXPECT_TRUE(engine->Uploads().empty()) << "the full comparison waits for timer 2022";
  ASSERT_TRUE(Drive([&] { return !engine->Uploads().empty(); }));
  ASSERT_TRUE(Drive([&] { return StateOf(L"Night") == 5; }));
  // 06:00: the next tick of 2024 stops every task and its commands.
  logic().StartTask(L"Night", false);
  Pump();
  ASSERT_EQ(StateOf(L"Night"), 3);
  // Night is in state 3 at this moment, so the end of the hours has a running command to stop, and
  // the empty registry below shows that it did.
  host.inHours = false;
  clock.Advance(60000);
  Pump();
  EXPECT_FALSE(driver.HoursOpen());
  EXPECT_EQ(GetBackupTaskRegistry().Count(), 0u);
  EXPECT_FALSE(logic().IsInitialised());
}

TEST_F(AutoBackup, RemovedVolumeHidesItsTaskAndItsReturnRestartsIt) {
  dir.Write("media/usb/Photos/p.jpg", "p");
  dir.Write("media/usb2/Other/o.txt", "o");
  dir.Write("Home/h.txt", "h");
  host.inHours = false;
  ASSERT_EQ(logic().AddTask(dir.Path("media/usb/Photos"), L""), kAddOk);
  ASSERT_EQ(logic().AddTask(dir.Path("media/usb2/Other"), L""), kAddOk);
  ASSERT_EQ(logic().AddTask(dir.Path("Home"), L""), kAddOk);
  host.inHours = true;
  // The window can be found by its title alone, and it must be the one the logic itself uses.
  HWND window = FindMessageWindow(kAutoBackupWindowTitle);
  ASSERT_EQ(window, logic().Handle());
  PostMessageW(window, WM_AUTOBACKUP_VOLUME_REMOVED, 0x4242, 0);  // not a string of this process
  ASSERT_TRUE(PostOwnString(window, WM_AUTOBACKUP_VOLUME_REMOVED, dir.Path("media/usb")));
  Pump();
  EXPECT_TRUE(logic().Find(L"Photos")->unavailable);
  EXPECT_FALSE(logic().Find(L"Other")->unavailable) << "usb2 is another volume";
  EXPECT_TRUE(states.Saw(L"Photos", kNoticeVolumeGone));
  std::vector<AutoBackupTaskRow> rows;
  logic().ListTasks(rows);
  EXPECT_EQ(rows.size(), 2u);
  // The other folders are still watched: a change there reaches the main window.
  const int before = main.changes;
  dir.Write("Home/fresh.txt", "f");
  // The watcher reports real file events, which the manual clock cannot bring about, so this wait
  // pumps messages without moving the clock.
  ASSERT_TRUE(win::testing::WaitFor([&] {
    Pump();
    return main.changes > before;
  }, kPace));

  ASSERT_TRUE(PostOwnString(window, WM_AUTOBACKUP_VOLUME_ARRIVED, dir.Path("media/usb")));
  Pump();
  EXPECT_FALSE(logic().Find(L"Photos")->unavailable);
  EXPECT_TRUE(states.Saw(L"Photos", kNoticeVolumeBack));
  // Photos was added outside the hours and had not been started, so p.jpg among the uploads shows
  // that the volume's return began the backup.
  ASSERT_TRUE(Drive([&] {
    for (const auto& [m, l] : engine->Uploads())
      if (m == engine->root + L"/我的自动备份文件夹/Photos/p.jpg") return true;
    return false;
  }));
  EXPECT_EQ(logic().FindTaskByPath(engine->root + L"/我的自动备份文件夹/Photos/p.jpg", true), L"Photos");
  // The lookup compares whole components: Photos2 begins with Photos but belongs to no task, and
  // the answer is then an empty name.
  EXPECT_EQ(logic().FindTaskByPath(engine->root + L"/我的自动备份文件夹/Photos2/p.jpg", true), L"");
}

// The backup window's volume and cancel messages and the main window's change message carry
// numbers of strings handed out in this process. Made-up numbers, the addresses of live
// strings and a number handed for another record hide, pause and record nothing; the handed
// strings still do.
TEST_F(AutoBackup, StringMessagesWithNumbersNotHandedOutHidePauseAndRecordNothing) {
  host.inHours = false;  // added without a backup running
  for (const auto& [folder, file] : {std::pair{"media/usb/Photos", "/p.jpg"}, std::pair{"Docs", "/c.txt"}}) {
    dir.Write(std::string(folder) + file, "x");
    ASSERT_EQ(logic().AddTask(dir.Path(folder), L""), kAddOk);
  }
  host.inHours = true;
  CAutoBackupDriver driver(main.Handle());
  main.driver = &driver;
  const HWND window = logic().Handle();
  const std::wstring volume = dir.Path("media/usb");
  const std::wstring changed = dir.Path("Docs/c.txt");
  const std::wstring mirror = engine->root + L"/我的自动备份文件夹/Docs/c.txt";
  // A number that is valid, but for a plain wstring record and not for a string message, so the
  // receivers have to tell the two kinds apart.
  const std::uintptr_t otherRecord = PostedRecords<std::wstring>::Hand(std::make_unique<std::wstring>(volume));
  const int docsState = StateOf(L"Docs");
  const struct {
    const char* what;
    HWND to;
    UINT message;
    // A reference and not a copy, so that the addresses sent below are those of the live strings
    // in this test.
    const std::wstring& text;
  } messages[] = {
      {"volume removed", window, WM_AUTOBACKUP_VOLUME_REMOVED, volume},
      {"cancel upload", window, WM_AUTOBACKUP_CANCEL_UPLOAD, mirror},
      {"file change", main.Handle(), WM_AUTOBACKUP_FILECHANGE, changed},
  };
  // Each of the three messages is sent with four wrong numbers: a made-up one, the address of the
  // string object, the address of its characters and the other record's number. After each message
  // no volume may be hidden, no state moved and no change recorded.
  for (const auto& m : messages) {
    for (WPARAM bad : {WPARAM{0x4242}, reinterpret_cast<WPARAM>(&m.text), reinterpret_cast<WPARAM>(m.text.c_str()),
                       static_cast<WPARAM>(otherRecord)})
      SendMessageW(m.to, m.message, bad, 0);
    Pump();
    EXPECT_FALSE(logic().Find(L"Photos")->unavailable) << m.what;
    EXPECT_EQ(StateOf(L"Docs"), docsState) << m.what;
    EXPECT_TRUE(logic().Find(L"Docs")->changedFiles.empty()) << m.what;
  }
  // The string whose address was sent must be intact, so nothing was moved out of it or freed
  // through that address.
  EXPECT_EQ(volume, dir.Path("media/usb"));
  EXPECT_NE(PostedRecords<std::wstring>::Take(otherRecord), nullptr) << "another record's number stays handed out";

  // The same messages with properly handed strings do take effect, which shows that the checks
  // above did not pass merely because the windows ignore everything.
  ASSERT_TRUE(PostOwnString(main.Handle(), WM_AUTOBACKUP_FILECHANGE, changed));
  Pump();
  EXPECT_FALSE(logic().Find(L"Docs")->changedFiles.empty());
  ASSERT_TRUE(PostOwnString(window, WM_AUTOBACKUP_VOLUME_REMOVED, volume));
  Pump();
  EXPECT_TRUE(logic().Find(L"Photos")->unavailable);
}

TEST_F(AutoBackup, SyncErrorOutsideTheTasksFailsThemUntilResumed) {
  dir.Write("E/e.txt", "e");
  host.inHours = false;
  ASSERT_EQ(logic().AddTask(dir.Path("E"), L""), kAddOk);
  host.inHours = true;
  logic().OnSyncError(L"quota", L"", true);
  EXPECT_EQ(StateOf(L"E"), 0) << "an error flagged to be ignored changes nothing";
  logic().OnSyncError(L"quota", L"", false);
  EXPECT_EQ(StateOf(L"E"), 6);
  EXPECT_TRUE(logic().HasFailedTask());
  EXPECT_EQ(logic().GetLastErrorText(), L"quota");
  // Two errors were reported but only the second counted, so the engine has been restarted once.
  EXPECT_EQ(engine->restarts.load(), 1);
  // The call succeeds as a whole while it passes over the failed task; only ResumeTask brings that
  // one out of state 6.
  EXPECT_TRUE(logic().StartAllTasks());
  EXPECT_EQ(StateOf(L"E"), 6) << "a failed task waits for the user";
  ASSERT_TRUE(logic().ResumeTask(L"E"));
  ASSERT_TRUE(Drive([&] { return StateOf(L"E") == 5; }));
  EXPECT_FALSE(logic().HasFailedTask());
}

}  // namespace
}  // namespace backup::testing
