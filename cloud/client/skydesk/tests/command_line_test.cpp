// The command line: each family of switches, the malformed values that stop a parser, and
// the path clean-up of the backup switches.
#include <gtest/gtest.h>

#include "skydesk/command_line.h"

namespace desk {
namespace {

std::wstring Text(const char16_t* field, size_t units) {
  std::wstring out;
  EXPECT_TRUE(FieldText(field, units, out));
  return out;
}

CommandLineFlags Parse(const std::vector<std::wstring>& args, const std::wstring& desktopPid = L"") {
  CommandLineFlags flags;
  ParseCommandLine(args, desktopPid, flags);
  return flags;
}

TEST(SkydeskCommandLine, PathValuesLoseQuotesGainTheDriveBackslashAndFoldDoubledSeparators) {
  struct Case {
    const wchar_t* argument;
    const wchar_t* path;
  } cases[] = {
      {L"/baksrc=D:/photos", L"D:\\photos"},
      {L"/bakdst=/backup", L"\\backup"},
      {L"/baksrc=\"C:dir\"", L"C:\\dir"},
      {L"/baksrc= C://a///b ", L"C:\\a\\b"},
      {L"/baksrc", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(GetPathValue(c.argument), c.path) << c.argument;
}

TEST(SkydeskCommandLine, BackupSwitchesMakeACompleteRecordOnlyWithTwoCountedValues) {
  CommandLineFlags flags = Parse({L"/baksrc=D:/photos", L"/bakdst=/backup"});
  ASSERT_EQ(flags.instanceCommands.size(), 1u);
  const InstanceCommand& r = flags.instanceCommands.front();
  EXPECT_EQ(Text(r.source, 2048), L"D:\\photos");
  EXPECT_EQ(Text(r.destination, 1024), L"\\backup");
  EXPECT_EQ(r.batch, 0);
  EXPECT_EQ(r.valid, 1);

  flags = Parse({L"/bakbat=x"});
  ASSERT_EQ(flags.instanceCommands.size(), 1u);
  EXPECT_EQ(flags.instanceCommands.front().batch, 1);
  EXPECT_EQ(Text(flags.instanceCommands.front().destination, 1024), L"");

  EXPECT_TRUE(Parse({L"/baksrc=x"}).instanceCommands.empty());
  // Too long or empty: the parser stops and queues nothing.
  EXPECT_TRUE(Parse({L"/baksrc=" + std::wstring(2047, L'a'), L"/bakdst=b"}).instanceCommands.empty());
  EXPECT_TRUE(Parse({L"/baksrc=", L"/bakdst=b"}).instanceCommands.empty());
  EXPECT_TRUE(Parse({L"/baksrc=a", L"/bakdst=" + std::wstring(1023, L'b')}).instanceCommands.empty());
  EXPECT_EQ(Parse({L"/baksrc=" + std::wstring(2046, L'a'), L"/bakdst=b"}).instanceCommands.size(), 1u);
}

TEST(SkydeskCommandLine, TheShellStartNeedsBothSwitches) {
  for (const auto& args : std::vector<std::vector<std::wstring>>{{L"/share=1", L"/fromshell"}, {L"/fromshell", L"/share=1"}}) {
    const CommandLineFlags flags = Parse(args);
    EXPECT_EQ(flags.fromShell, 1);
    EXPECT_EQ(flags.shareFlag, 1);
  }
  EXPECT_EQ(Parse({L"/fromshell"}).fromShell, 0);
  EXPECT_EQ(Parse({L"/fromshell", L"/share="}).fromShell, 0);
}

TEST(SkydeskCommandLine, APrivilegeTaskIsReadLowerCasedAndCompleteWithThreeValues) {
  CommandLineFlags flags = Parse({L"/TaskSafePri", L"/taskid=7", L"/username=Abc", L"/usertype=2", L"/tasknotifywin=99"});
  EXPECT_EQ(flags.suiteTaskFlag, 1);
  EXPECT_EQ(Text(flags.task.TaskId, 1024), L"7");
  EXPECT_EQ(Text(flags.task.szUserName, 1024), L"abc");
  EXPECT_EQ(flags.task.UserType, 2);
  const int64_t notifyWindow = flags.task.NotifyWindow;  // a packed field: read by value
  EXPECT_EQ(notifyWindow, 99);

  EXPECT_EQ(Parse({L"/tasksafepri", L"/taskid=7", L"/username=a"}).suiteTaskFlag, 0);  // fewer than 4
  flags = Parse({L"/tasksafepri", L"/taskid=", L"/username=a", L"/usertype=1"});
  EXPECT_EQ(flags.suiteTaskFlag, 0);
  EXPECT_EQ(Text(flags.task.szUserName, 1024), L"");  // the parser stopped before it
}

TEST(SkydeskCommandLine, TheAccountHandOverKeepsTheLastPartnerIdAndNeedsQidAndCookie) {
  CommandLineFlags flags = Parse({L"/pid=a", L"/pid=desk", L"/username=u", L"/qid=5", L"/cookie=Q=1;T=2;"}, L"desk");
  EXPECT_EQ(flags.partnerId, L"desk");
  EXPECT_EQ(flags.partnerDesktop, 1);
  EXPECT_EQ(flags.qidLogin, 1);
  EXPECT_EQ(flags.cookie, L"Q=1;T=2;");
  EXPECT_EQ(Parse({L"/pid=a", L"/qid=5"}).qidLogin, 0);
}

TEST(SkydeskCommandLine, APictureListMustEndInAQuoteButTheStartIsKeptRegardless) {
  CommandLineFlags flags = Parse({L"/picbackuplist=x"});
  EXPECT_EQ(flags.pictureBackupStart, 1);
  EXPECT_EQ(flags.pictureBackupList, L"");
  flags = Parse({L"/picbackuplist=\"C:/pics/list.txt\""});
  EXPECT_EQ(flags.pictureBackupList, L"C:\\pics\\list.txt");
}

TEST(SkydeskCommandLine, ModesTakeTheFirstMatchAndACrashSwitchEndsThem) {
  CommandLineFlags flags = Parse({L"/autostart", L"/selfrestart", L"/crash=3", L"/uninstall"});
  EXPECT_EQ(flags.silentStart, 1);
  EXPECT_EQ(flags.selfRestart, 1);
  EXPECT_EQ(flags.crashSwitch, 1);
  EXPECT_EQ(flags.uninstall, 0);
  EXPECT_EQ(Parse({L"/zizudodu"}).zizudOdu, 1);
  // Unknown and bare switches change nothing.
  flags = Parse({L"/nonsense", L"=", L"", L"/share"});
  EXPECT_EQ(flags.fromShell + flags.uninstall + flags.zizudOdu + flags.suiteTaskFlag, 0);
  EXPECT_TRUE(flags.instanceCommands.empty());
}

}  // namespace
}  // namespace desk
