// skydesk's command line: the switches other programs start it with, the two records a
// second start hands to the running client (a backup command and a privilege task), and
// the parsers that fill the application's flags from the arguments.
//
// Who starts skydesk with what:
//   the installer          /autostart, /renametip
//   the file manager menu  /fromshell /share=0|1          (paths in "$Vexacloudtest$.ini")
//   backup features        /baksrc=F /bakdst=D, /bakbat=F, /picbackup, /picbackuplist="L"
//   the security suite     /tasksafepri /taskid= /tasknotifywin= /usertaskid= /username= /usertype=
//                          and the account hand-over /pid= /username= /qid= /cookie=
//   itself                 /selfrestart, /zizudodu, /uninstall
//
// A malformed switch never stops the start: the parser that meets it stops and leaves
// what it had not filled cleared.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace desk {

// Text fields of the records are UTF-16 code units, as the peers write them.
#pragma pack(push, 4)
// A backup command (WM_COPYDATA code 2), 6216 bytes.
struct InstanceCommand {
  uint8_t reserved[64];        // zero
  char16_t source[2048];       // NUL-terminated: folder or file to back up
  char16_t destination[1024];  // NUL-terminated: cloud folder, may be empty
  int32_t batch;               // 1 when the source came with /bakbat=
  int32_t valid;               // 1 for a complete record
};
// The security suite's privilege task (WM_COPYDATA code 1), 4116 bytes.
struct SuitePrivilegeTask {
  char16_t TaskId[1024];
  int64_t UserTaskId;
  int64_t NotifyWindow;  // a window handle of the caller
  int32_t UserType;
  char16_t szUserName[1024];
};
#pragma pack(pop)
static_assert(sizeof(InstanceCommand) == 6216);
static_assert(sizeof(SuitePrivilegeTask) == 4116);

// The result of a privilege task, sent to the suite's notify window (WM_COPYDATA 6790).
#pragma pack(push, 1)
struct SuitePrivilegeResult {
  int64_t UserTaskId;
  int64_t Result;  // 1 claimed, 0 not
  uint8_t Reserved[272];
};
#pragma pack(pop)
static_assert(sizeof(SuitePrivilegeResult) == 288);
constexpr uint32_t kSuitePrivilegeResultCode = 6790;

// The picture-backup list travels as 2048 UTF-16 units (WM_COPYDATA code 4).
constexpr size_t kPictureListUnits = 2048;

// Copies text into a fixed UTF-16 field, cut to units - 1 and NUL-terminated.
void CopyToField(char16_t* field, size_t units, const std::wstring& text);
// The text of a fixed field up to its first NUL; nullopt-like empty + false when the field
// holds no NUL within its units (the record is then not to be trusted).
bool FieldText(const char16_t* field, size_t units, std::wstring& out);

// The flags and records the command line fills.
struct CommandLineFlags {
  std::wstring partnerId;
  int partnerDesktop = 0;  // partnerId is the maker's desktop product
  std::wstring userName, qid, cookie;
  int qidLogin = 0;        // qid and cookie both given: the account is handed over
  SuitePrivilegeTask task{};
  int suiteTaskFlag = 0;   // task holds a complete privilege task
  std::deque<InstanceCommand> instanceCommands;
  int fromShell = 0, shareFlag = 0;
  int pictureBackupStart = 0;
  std::wstring pictureBackupList;
  int uninstall = 0, selfRestart = 0, silentStart = 0, renameTip = 0, zizudOdu = 0;
  // "/crash=" seen: accepted and ignored.
  int crashSwitch = 0;
};

// The text after the first "=", trimmed; empty without "=".
std::wstring GetSwitchValue(const std::wstring& argument);
// GetSwitchValue without double quotes, "C:dir" as "C:\dir", "/" as "\", no doubled "\".
std::wstring GetPathValue(const std::wstring& argument);

// Runs every parser over the arguments (without the program name). desktopPartnerId is
// the partner id of the maker's desktop product (a setting).
void ParseCommandLine(const std::vector<std::wstring>& arguments, const std::wstring& desktopPartnerId,
                      CommandLineFlags& out);

}  // namespace desk
