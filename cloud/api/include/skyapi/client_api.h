// What the engine hands to the client: the callback seam (function and context pointer),
// the callback codes and the fixed-size little-endian records the engine fills. Records are
// zero-filled except for the fields named here; texts are zero-terminated UTF-16 arrays.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

#include "request/byte_record.h"

namespace skyapi {

// The client's event callback: (context, callback code, data size, data pointer). The data
// is only borrowed for the call.
using CloudCallback = void (*)(void* context, uint32_t code, uint32_t size, const void* data);

enum CloudMessage : uint32_t {
  CLOUDMSG_STATUS = 100,
  CLOUDMSG_ERROR_TEXT = 102,
  CLOUDMSG_TASK_INFO = 301,
  CLOUDMSG_FLUSH_VIEW = 400,
  CLOUDMSG_FINISH_COUNT = 402,
  CLOUDMSG_FAST_UPLOAD_STATS = 403,
  CLOUDMSG_USER_TASK = 500,
  CLOUDMSG_SIGN_RESULT = 501,
  CLOUDMSG_DEVICES = 600,
  CLOUDMSG_SHARE_CREATED = 703,
  CLOUDMSG_SHARE_CANCELLED = 704,
  CLOUDMSG_SHARE_PASSWORD = 705,
  CLOUDMSG_LINK_SENT = 706,
  CLOUDMSG_GROUP_EVENT = 4001,
  CLOUDMSG_SAFEBOX_EVENT = 4501,
  CLOUDMSG_PLAY_URL = 5001,
  CLOUDMSG_SHARE_LIST = 5005,
};

// The stored callback with its context.
class ClientCallback {
 public:
  void Set(CloudCallback callback, void* context) {
    std::lock_guard<std::mutex> hold(lock_);
    callback_ = callback;
    context_ = context;
  }
  // Calls the client when a callback is set; does nothing otherwise.
  void Notify(uint32_t code, uint32_t size, const void* data) {
    CloudCallback callback;
    void* context;
    {
      std::lock_guard<std::mutex> hold(lock_);
      callback = callback_;
      context = context_;
    }
    if (callback) callback(context, code, size, data);
  }

 private:
  std::mutex lock_;
  CloudCallback callback_ = nullptr;
  void* context_ = nullptr;
};

// A record of fixed size with little-endian fields at byte offsets.
template <size_t N>
struct ClientRecord {
  static constexpr size_t kSize = N;
  unsigned char bytes[N] = {};

  void Zero() { std::memset(bytes, 0, N); }
  void PutU32(size_t at, uint32_t v) { cloudreq::PutU32LE(bytes + at, v); }
  void PutU64(size_t at, uint64_t v) { cloudreq::PutU64LE(bytes + at, v); }
  void PutF32(size_t at, float v) {
    uint32_t raw;
    std::memcpy(&raw, &v, 4);
    PutU32(at, raw);
  }
  // At most capacity - 1 UTF-16 units, then zeros.
  void PutText(size_t at, size_t capacity, const std::wstring& text) { cloudreq::PutUtf16Field(bytes + at, capacity, text); }
  uint32_t U32(size_t at) const { return cloudreq::GetU32LE(bytes + at); }
  uint64_t U64(size_t at) const { return cloudreq::GetU64LE(bytes + at); }
  float F32(size_t at) const {
    const uint32_t raw = U32(at);
    float v;
    std::memcpy(&v, &raw, 4);
    return v;
  }
  std::wstring Text(size_t at, size_t capacity) const { return cloudreq::GetUtf16Field(bytes + at, capacity); }
};

// The status record of CLOUDMSG_STATUS and CLOUDMSG_TASK_INFO (1324 bytes).
struct SyncStatusRecord : ClientRecord<1324> {
  enum Offset : size_t {
    kDisplayStatus = 0,
    kLastPassMoved = 4,
    kDownloadItems = 8,
    kDownloadSpeed = 12,
    kUploadItems = 16,
    kUploadSpeed = 20,
    kTimeLeft = 24,
    kPercent = 28,
    kTotalSpace = 32,
    kFreeSpace = 40,
    kUsedSpace = 48,
    kUsedPercent = 56,
    kErrorKind = 60,
    kErrorText = 64,  // 200 UTF-16 units
    kErrorCode = 464,
    kErrorDetail = 468,  // 300 UTF-16 units
    kLargestFile = 1068,
    kLevel = 1076,
    kExperience = 1080,
    kNextExperience = 1084,
    kCertified = 1088,
    kBytesLeft = 1092,
    kNodeCountAtStart = 1100,
    kNodeCount = 1104,
    kPausedDownloads = 1108,
    kPausedUploads = 1112,
  };
  static constexpr size_t kErrorTextUnits = 200;
  static constexpr size_t kErrorDetailUnits = 300;
};

// CLOUDMSG_FAST_UPLOAD_STATS (1044 bytes): pending count, total count, total bytes, seconds saved.
struct FastUploadStatsRecord : ClientRecord<1044> {};
// CLOUDMSG_USER_TASK (8220 bytes): result, can sign in today.
struct UserTaskRecord : ClientRecord<8220> {};
// CLOUDMSG_SIGN_RESULT (4108 bytes): result, award (64-bit at offset 4).
struct SignResultRecord : ClientRecord<4108> {};
// CLOUDMSG_SAFEBOX_EVENT (2960 bytes): cloud path (1280 units), nid at 2560 (64 units),
// finished flag at 2688, the caller's value at 2692, error kind at 2696 and code at 2700.
// CLOUDMSG_GROUP_EVENT uses the same record with the group text at 2560 and the percent
// and finished flag swapped.
struct SafeBoxEventRecord : ClientRecord<2960> {};
// CLOUDMSG_DEVICES (133652 bytes): the device list reply with the result at offset 0 and
// 30 at offset 133136; on failure only the result.
struct DeviceListRecord : ClientRecord<133652> {};

// CLOUDMSG_THUMB_READY (401): the thumbnails made or found, each entry the file's full path
// and its thumbnail's cache path (empty: the file has none), and the size text they are of.
struct ThumbReadyRecord {
  uint32_t count;
  struct Entry {
    wchar_t localPath[1280];
    wchar_t thumbPath[512];
  } entries[20];
  wchar_t sizeText[256];
};

}  // namespace skyapi
