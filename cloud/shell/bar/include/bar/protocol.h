// The bar window protocol: WM_COPYDATA records between skybar's hidden bar windows (one per
// file-manager window) and skydesk's cloud-bar window.
//
//   bar  --33790 create (2136 B)----->  client   bar window, account id, user, host window
//   bar  <--33769 created (72 B)-------  client   the client's bar dialog
//   bars <--33782 state 4 (2116 B)-----  client   the bar height (39)
//   band --33776 move (88 B)---------->  client   dialog, 0, 0, band width, band height
//   bar  --33788 selection count (76 B)> client   on every change between none and some
//   band --33782 state 2 (2116 B)----->  client   this window's bar goes away
//   bars <--33775 reload (64 B)--------  client   load the account table again
//
// Records are little-endian with the offsets the encoders below write; window handles travel
// as u64, text as UTF-16LE. The account id is 32 UTF-16 units at offset 0 of most records:
// at most 31 characters, NUL-terminated, zero-filled. Every record has an encoder and a
// decoder; a decoder answers false for a missing or short record and reads nothing beyond
// the record's own size (a longer record is read up to that size).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "win/user.h"

namespace bar {

inline constexpr const wchar_t* kClientWindowClass = L"{BCAF2C68-3943-4326-9225-2BCBC2894705}";
inline constexpr const wchar_t* kBarWindowClass = L"{8BA97DD6-174C-4880-BDBC-9E5E73477DE2}";

enum BarCode : ULONG_PTR {
  ZIZUDODU_CMD_DIALOG_CREATED = 33769,
  ZIZUDODU_CMD_SHOW = 33771,
  ZIZUDODU_CMD_SHOW_EX = 33772,
  ZIZUDODU_CMD_CLOSE_EXPLORER = 33774,
  ZIZUDODU_CMD_RELOAD_ACCOUNT = 33775,
  ZIZUDODU_CMD_MOVE_DIALOG = 33776,
  ZIZUDODU_CMD_CREATE_DIALOG_SYNC = 33777,
  ZIZUDODU_CMD_OPEN_WEB = 33779,
  ZIZUDODU_CMD_RECOVER_DELETED = 33780,
  ZIZUDODU_CMD_SAVE_TO_CLOUD = 33781,
  ZIZUDODU_CMD_BAR_STATE = 33782,
  ZIZUDODU_CMD_QUERY_SELECTION = 33783,
  ZIZUDODU_CMD_SELECTION = 33784,
  ZIZUDODU_CMD_UPLOAD_FIRST = 33786,
  ZIZUDODU_CMD_SHARE = 33787,
  ZIZUDODU_CMD_SELECTION_CHANGED = 33788,
  ZIZUDODU_CMD_PROBE = 33789,
  ZIZUDODU_CMD_CREATE_DIALOG = 33790,
};

// States of ZizudOduStateInfo.
enum BarState : uint32_t {
  kStateMaximize = 1,   // -> bar: maximise the file-manager window
  kStateBarClosing = 2, // bar -> client: this window's bar goes away
  kStateRefresh = 3,    // -> bar: refresh the active view
  kStateHeight = 4,     // client -> bar: the bar height in `value`
};

constexpr size_t kAccountIdUnits = 32;
constexpr size_t kAccountIdMax = 31;
constexpr size_t kUserNameUnits = 1024;

constexpr size_t kCreateInfoSize = 2136;
constexpr size_t kDialogInfoSize = 72;
constexpr size_t kShowInfoSize = 68;
constexpr size_t kAccountInfoSize = 64;
constexpr size_t kMoveInfoSize = 88;
constexpr size_t kStateInfoSize = 2116;
constexpr size_t kSelectionQuerySize = 72;
constexpr size_t kSelectionCountSize = 76;
constexpr size_t kProbeInfoSize = 12;
// Headers before the path text of the variable records (the record adds one zero byte).
constexpr size_t kSelectionPathsHeader = 80;
constexpr size_t kShareInfoHeader = 16;

using Bytes = std::vector<uint8_t>;

// Account ids compare on their first 31 characters, ASCII letters without regard to case.
bool AccountIdEquals(const std::wstring& a, const std::wstring& b);

struct CreateInfo {      // 33790, 33777
  uint64_t barWindow = 0;
  std::wstring accountId;
  std::wstring userName;  // at most 1023 characters are written
  uint32_t userType = 1;
  uint32_t startFlag = 0;
  uint64_t hostWindow = 0;
};
Bytes Encode(const CreateInfo& r);
bool Decode(const void* data, size_t size, CreateInfo& r);

struct DialogInfo {  // 33769; also the layout of ZizudOduSelectionQuery (33783)
  std::wstring accountId;
  uint64_t dialog = 0;
};
Bytes Encode(const DialogInfo& r);
bool Decode(const void* data, size_t size, DialogInfo& r);

struct ShowInfo {  // 33771, 33772: bytes 0-63 are not examined
  uint32_t show = 0;
};
Bytes Encode(const ShowInfo& r);
bool Decode(const void* data, size_t size, ShowInfo& r);

struct AccountInfo {  // 33775
  std::wstring accountId;
};
Bytes Encode(const AccountInfo& r);
bool Decode(const void* data, size_t size, AccountInfo& r);

struct MoveInfo {  // 33776: right and bottom serve as width and height
  std::wstring accountId;
  uint64_t dialog = 0;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};
Bytes Encode(const MoveInfo& r);
bool Decode(const void* data, size_t size, MoveInfo& r);

struct StateInfo {  // 33782
  std::wstring accountId;
  uint32_t state = 0;
  uint32_t value = 0;
};
Bytes Encode(const StateInfo& r);
bool Decode(const void* data, size_t size, StateInfo& r);

struct SelectionPaths {  // 33784: N + 81 bytes
  std::wstring accountId;
  uint64_t dialog = 0;
  std::vector<std::wstring> paths;
};
Bytes Encode(const SelectionPaths& r);
bool Decode(const void* data, size_t size, SelectionPaths& r);

struct SelectionCount {  // 33788
  std::wstring accountId;
  uint64_t explorerWindow = 0;
  uint32_t count = 0;
};
Bytes Encode(const SelectionCount& r);
bool Decode(const void* data, size_t size, SelectionCount& r);

struct ProbeInfo {  // 33789: bytes 0-7 are not examined
  uint32_t field = 0;
};
Bytes Encode(const ProbeInfo& r);
bool Decode(const void* data, size_t size, ProbeInfo& r);

// PathListBlock (33781, 33786): N + 9 bytes.
Bytes EncodePathList(const std::vector<std::wstring>& paths);

struct ShareInfo {  // 33787: N + 17 bytes
  uint64_t window = 0;
  std::vector<std::wstring> paths;
};
Bytes Encode(const ShareInfo& r);
bool Decode(const void* data, size_t size, ShareInfo& r);

// The path text of a selection or path list: each path and one NUL, then one more NUL (two
// NULs for none), as UTF-16LE.
std::string PathText(const std::vector<std::wstring>& paths);

// Handles as the records carry them. The client is a 32-bit program that sign-extends the
// handles it writes, so only the low 32 bits name a window.
uint64_t HandleField(HWND window);
HWND WindowOf(uint64_t field);

// ---- sending -----------------------------------------------------------------------------

constexpr UINT kSendTimeoutMs = 500;
constexpr DWORD kRetryPauseMs = 20;

// Whether a code is sent a second time after a time-out.
bool RetriesOnTimeout(ULONG_PTR code);

// Finds the client's cloud-bar window (never cached) and sends it the record, 500 ms; the
// codes of RetriesOnTimeout are sent once more after 20 ms when the first send timed out
// (ERROR_TIMEOUT). An empty record is sent with no data. False when the window is missing or
// the record did not get through (the last send timed out or failed); the reply is not used.
bool SendToClient(ULONG_PTR code, const Bytes& record);
// One send to a known window (500 ms, no retry); false when it failed.
bool SendRecord(HWND to, ULONG_PTR code, const Bytes& record);

// The older sync client's start command. Each switch is one quoted argument, so a user name
// or account id with blanks or quotes stays inside its own switch.
std::wstring OlderClientCommand(const std::wstring& program, uint64_t barWindow, const std::wstring& accountId,
                                const std::wstring& userName);

}  // namespace bar
