// skysync's file-status pipe as its clients (the file manager's extensions) speak it: one
// request per connection on "\\.\pipe\Vexacloudbox_0".
//
// Request (little-endian): byte 0 the command (0 state, 1 sync root, 3 state as stored);
// commands 0 and 3 then carry a signed 32-bit byte length L (1..4095) and L bytes of the
// path in UTF-16 (an odd L loses its last byte). Replies: command 0: byte 0 and the int32
// state, where 5 (down) is sent as 3 (up); command 3: byte 3 and the state as it is;
// command 1: byte 1, the int32 byte length N of the root and its N bytes of UTF-16. Anything
// else, a length that runs past the bytes received, or a root too long for the 4096-byte
// reply answers the single byte 2.
#pragma once
#include <cstddef>
#include <cstdint>

namespace skysync {

enum FileStatusCommand : uint8_t {
  FSCOMMOND_GET_FILE = 0,
  FSCOMMOND_GET_SYNC_ROOT = 1,
  FSCOMMOND_ERROR = 2,
  FSCOMMOND_GET_FILE_EX = 3,
};

constexpr size_t kFileStatusMessage = 4096;
constexpr const wchar_t* kFileStatusPipe = L"\\\\.\\pipe\\Vexacloudbox_0";

}  // namespace skysync
