// The task dump "tasks.txt" and the environment line of the engine log.
#include "engine/task_dump.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "../../../engine/tests/temp_dir.h"
#include "engine/local_store_mgr.h"
#include "test_support.h"
#include "win/time.h"

using namespace skyapi;
using skyapi::testing::LogCapture;

namespace {

// The UTF-16LE file back as wide text; the mark is checked apart.
std::wstring ReadUtf16(const std::filesystem::path& file, bool* hasMark) {
  const std::string bytes = TempDir::Read(file);
  *hasMark = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
  std::wstring text;
  // Starting at 2 skips the mark, and the i + 1 test drops an odd last byte. The unsigned casts
  // keep a byte of 0x80 or more from sign-extending into the other half: bytes 00 4E give 0x4E00,
  // the 一 used below.
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
  return text;
}

// Hands the engine a queue that the test fills; the fixed counts 2 and 3 come back in the dump's
// first line as down:2, up:3.
struct DumpParts : NoEngineParts {
  void CollectTaskDump(std::vector<TaskDumpEntry>& out, uint32_t& downloads, uint32_t& uploads) override {
    out = changes;
    downloads = 2;
    uploads = 3;
  }
  std::vector<TaskDumpEntry> changes;
};

class TaskDump : public ::testing::Test {
 protected:
  TaskDump() : clock(100000) {}
  void SetUp() override {
    settings.dataRoot = dir.Wide();
    engine.SetParts(&parts);
  }
  // The log object is shared between tests, so categories left on here would carry into the next
  // one.
  void TearDown() override { engine::SyncLog().SetCategories({}); }
  bool Written() const { return std::filesystem::exists(dir.Path("tasks.txt")); }

  win::ManualClock clock;
  LogCapture log;
  TempDir dir;
  ApiEnvironment env;
  EngineSettings settings;
  DumpParts parts;
  // Declared last, so it is destroyed first, while the parts, settings and environment it was
  // given still exist.
  CLocalStoreMgr engine{env, settings};
};

}  // namespace

TEST(TaskDumpText, EmptyQueueGivesThreeLinesAndUnknownKindsAreNamedSo) {
  EXPECT_EQ(FormatTaskDump({}, 1, 0, 42),
            L"changes: 0, down:1, up:0, tick:42\r\n--------------changes-----------------\r\n"
            L"--------------end-----------------\r\n");
  const std::wstring text = FormatTaskDump({{7, 2, 900, L"a.doc"}, {8, 7, 901, L"b"}, {9, 4, 902, L"c"}}, 0, 0, 1);
  EXPECT_NE(text.find(L"req:7, type:2(ren), tick:900, a.doc\r\n"), std::wstring::npos);
  EXPECT_NE(text.find(L"req:8, type:7(unknown), tick:901, b\r\n"), std::wstring::npos);
  EXPECT_NE(text.find(L"req:9, type:4(not_found), tick:902, c\r\n"), std::wstring::npos);
}

TEST(TaskDumpText, ALongNameIsWrittenWhole) {
  // 600 characters would show up a line cut by a fixed-length buffer.
  const std::wstring name(600, L'名');
  EXPECT_NE(FormatTaskDump({{1, 0, 2, name}}, 0, 0, 3).find(L"tick:2, " + name + L"\r\n"), std::wstring::npos);
}

TEST_F(TaskDump, NothingIsWrittenWhileTheQueueCategoryIsOff) {
  engine::SyncLog().SetCategories({1, 2});
  // Past the five-second limit, so the interval cannot be what holds the dump back.
  clock.Advance(6000);
  engine.DumpTasks();
  EXPECT_FALSE(Written());
}

TEST_F(TaskDump, AtMostOneDumpInFiveSecondsWithTheQueueInOrder) {
  engine::SyncLog().SetCategories({engine::kLogQueue});
  parts.changes = {{5, 0, 99000, L"一.txt"}, {6, 3, 99500, L"two"}};
  engine.DumpTasks();
  bool mark = false;
  std::wstring text = ReadUtf16(dir.Path("tasks.txt"), &mark);
  EXPECT_TRUE(mark);
  EXPECT_EQ(text, L"changes: 2, down:2, up:3, tick:100000\r\n--------------changes-----------------\r\n"
                  L"req:5, type:0(add), tick:99000, 一.txt\r\nreq:6, type:3(del), tick:99500, two\r\n"
                  L"--------------end-----------------\r\n");
  // With the queue emptied, a file that still says "changes: 2," proves that no later dump has
  // replaced it.
  parts.changes.clear();
  clock.Advance(100);
  engine.DumpTasks();
  clock.Advance(4900);  // exactly 5000 ms after the dump: not yet
  engine.DumpTasks();
  EXPECT_NE(ReadUtf16(dir.Path("tasks.txt"), &mark).find(L"changes: 2,"), std::wstring::npos);
  // Now 100 + 4900 + 1 = 5001 ms have passed since the dump. The two refused calls did not restart
  // the interval, or this one would come only 1 ms after the last.
  clock.Advance(1);
  engine.DumpTasks();
  EXPECT_EQ(ReadUtf16(dir.Path("tasks.txt"), &mark).substr(0, 11), L"changes: 0,");
}

TEST_F(TaskDump, AReadOnlyFileIsReplacedAndAnUnwritableFolderSkipsTheDump) {
  TempDir::Write(dir.Path("tasks.txt"), "old");
  std::filesystem::permissions(dir.Path("tasks.txt"), std::filesystem::perms::owner_read);
  EXPECT_TRUE(WriteTaskDumpFile(dir.Wide("tasks.txt"), L"x"));
  // The explicit length 4 keeps the final zero byte: the mark FF FE, then x as 78 00.
  EXPECT_EQ(TempDir::Read(dir.Path("tasks.txt")), std::string("\xFF\xFEx\0", 4));
  EXPECT_FALSE(WriteTaskDumpFile(dir.Wide("missing/tasks.txt"), L"x"));
}

TEST_F(TaskDump, TheEnvironmentLineCarriesTheDeviceIdSetBeforeTheStart) {
  env.devType = "pc";
  env.clientVersion = "2.1.0.5";
  env.devId = "given-id";
  env.devName = L"桌面";
  engine.LogEnvironment();
  const std::wstring text = log.Text();
  EXPECT_NE(text.find(L"DLL[2.1.0.5] DEV[pc 2.1.0.5] os"), std::wstring::npos) << text;
  EXPECT_NE(text.find(L" given-id 桌面\r\n"), std::wstring::npos) << text;
}

TEST_F(TaskDump, WithoutADeviceIdTheMachineIdentifierIsTaken) {
  env.devId.clear();
  engine.LogEnvironment();
  // LogEnvironment writes the identifier back into env, which the engine shares with the test, so
  // the next check can look for that same value in the log.
  EXPECT_FALSE(env.devId.empty());
  EXPECT_NE(log.Text().find(win::Utf8ToWide(" " + env.devId + " ")), std::wstring::npos);
}
