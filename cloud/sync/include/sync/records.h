// skysync's callback as its client receives it: the function the client hands over, the
// message codes and the fixed records that travel with them. Records are little-endian with
// UTF-16 texts (a text[N] holds at most N-1 characters and a zero); they are zeroed before
// they are filled, so unlisted bytes are zero. Records that carry a heap array hold a native
// pointer first, then the fields in the same order; the client frees the array with
// ISync3::FreeBuffer. Header only: the client includes it without linking the engine.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

namespace skysync {

// Client callback: context, message code, data size in bytes, data -> ignored result.
using SyncCallback = int (*)(void* context, int32_t code, int32_t size, const void* data);

enum SyncCallbackCode : int32_t {
  SYNCCB_STATUS = 100,          // SyncStatusRecord
  SYNCCB_USER_DETAIL_FAILED = 101,
  SYNCCB_NOTICE = 102,          // wide notice text
  SYNCCB_STATUS_TICK = 103,     // SyncStatusRecord
  SYNCCB_NODE_LIST = 104,       // NodeListReply
  SYNCCB_DEVICES = 105,         // DeviceListReply
  SYNCCB_TASK_REWARD = 106,     // TaskRewardReply
  SYNCCB_SMS = 107,             // SmsReply
  SYNCCB_SIGN_INFO = 108,       // SignInfoReply
  SYNCCB_SIGN_IN = 109,         // SignInReply
  SYNCCB_PASS_DONE = 110,
  SYNCCB_TASK_LIST = 111,       // TaskListRecord
  SYNCCB_LOCAL_TIPS = 112,      // LocalTipsRecord
  SYNCCB_PROMOTE_MOBILE = 113,
  SYNCCB_FIRST_PASS = 114,
  SYNCCB_FIRST_DELETE = 115,    // FileNoticeRecord
  SYNCCB_BIG_FILE = 116,        // BigFileRecord
  SYNCCB_CLOUD_FULL = 117,
  SYNCCB_SHARE_CREATED = 118,   // ShareCreateReply
  SYNCCB_SHARE_CANCELLED = 119, // ShareCancelReply
  SYNCCB_SHARE_PASSWORD = 120,  // SharePasswordReply
  SYNCCB_LINK_SENT = 121,       // SendLinkReply
};

// The records are native structures: their bytes are the little-endian layout only here.
static_assert(std::endian::native == std::endian::little);

#pragma pack(push, 4)

// 1324 bytes: codes 100 and 103, and ISync3::GetSyncStatus.
struct SyncStatusRecord {
  int32_t publicState;      // 0
  int32_t zero4;            // 4
  int32_t downloadCount;    // 8
  uint32_t downloadSpeed;   // 12 KB/s
  int32_t uploadCount;      // 16
  uint32_t uploadSpeed;     // 20 KB/s
  int32_t secondsLeft;      // 24
  int32_t percent;          // 28
  int64_t totalSize;        // 32
  int64_t freeSize;         // 40
  int64_t usedSize;         // 48
  float usedPercent;        // 56
  int32_t errorCode;        // 60
  char16_t errorText[200];  // 64
  int32_t errorValue;       // 464
  char16_t errorDetail[300];  // 468
  int32_t activated;        // 1068
  int64_t downloadTotal;    // 1072
  int64_t uploadTotal;      // 1080
  int32_t level;            // 1088
  int32_t experience;       // 1092
  int32_t nextLevelExperience;  // 1096
  int32_t runningDownloads; // 1100
  int64_t maxFileSize;      // 1104
  uint8_t zero1112[212];    // 1112
};
static_assert(sizeof(SyncStatusRecord) == 1324);
static_assert(offsetof(SyncStatusRecord, errorValue) == 464 && offsetof(SyncStatusRecord, activated) == 1068);
static_assert(offsetof(SyncStatusRecord, runningDownloads) == 1100 && offsetof(SyncStatusRecord, maxFileSize) == 1104);

// 2160 bytes: one entry of a task list or of the local tips.
enum TaskItemKind : int32_t { kTaskFinished = 2, kTaskUpload = 3, kTaskError = 4, kTaskDownload = 5 };
struct TaskItemRecord {
  char16_t path[512];  // 0
  char16_t name[512];  // 1024
  int32_t kind;        // 2048
  int64_t size;        // 2052
  int32_t percent;     // 2060
  int32_t extra;       // 2064
  int32_t added;       // 2068 Unix seconds
  char16_t hash[44];   // 2072
};
static_assert(sizeof(TaskItemRecord) == 2160 && offsetof(TaskItemRecord, size) == 2052);
static_assert(offsetof(TaskItemRecord, hash) == 2072);

// Code 111.
struct TaskListRecord {
  TaskItemRecord* items;  // heap array, freed by the client
  int32_t count;
  int32_t total;          // kind 0: tasks before clipping; kind 1: finish_task_count
  int32_t kind;           // 0 running, 1 finished
  int32_t haveCount;
  int64_t haveSize;
  int32_t saveTime;
};

// Code 104: entries of 1028 bytes (folder path, flag).
struct NodeListEntry {
  char16_t path[512];
  int32_t flag;
};
static_assert(sizeof(NodeListEntry) == 1028);
struct NodeListReply {
  NodeListEntry* entries;  // heap array, freed by the client
  int32_t count;
  int32_t errorType;
  int32_t errorNo;
  uint8_t zero[256];
  char16_t folder[512];
};

// Code 105 (133652 bytes): up to 256 devices, newest first.
struct DeviceEntry {
  char16_t type[64];  // 0
  char16_t id[64];    // 128
  char16_t name[64];  // 256
  int64_t lastTime;   // 384, Windows time stamp
  uint8_t zero[128];
};
static_assert(sizeof(DeviceEntry) == 520);
struct DeviceListReply {
  int32_t errorType;
  int32_t count;
  DeviceEntry devices[256];
  int64_t serverTime;  // 133128
  uint8_t zero[516];
};
static_assert(sizeof(DeviceListReply) == 133652 && offsetof(DeviceListReply, serverTime) == 133128);

// Code 106 (1288 bytes).
struct TaskRewardReply {
  char16_t taskId[64];
  int32_t errorType;  // 128
  int32_t errorNo;    // 132
  char16_t text[512]; // 136
  int64_t reward;     // 1160
  int64_t rewardTo;   // 1168
  uint8_t zero[112];
};
static_assert(sizeof(TaskRewardReply) == 1288 && offsetof(TaskRewardReply, reward) == 1160);

// Code 107 (1160 bytes).
struct SmsReply {
  int32_t errorType;
  int32_t errorNo;
  char16_t text[512];
  uint8_t zero[128];
};
static_assert(sizeof(SmsReply) == 1160);

// Code 108 (1064 bytes).
struct SignInfoReply {
  int32_t errorType;
  int32_t zero4;
  int32_t canSign;  // 8
  uint8_t zero[1052];
};
static_assert(sizeof(SignInfoReply) == 1064);

// Code 109 (1036 bytes).
struct SignInReply {
  int32_t errorType;
  int64_t award;  // 4
  uint8_t zero[1024];
};
static_assert(sizeof(SignInReply) == 1036 && offsetof(SignInReply, award) == 4);

// Code 112: 2064 bytes with a 4-byte pointer; the pointer field is native, so here the
// count and the zero tail lie 4 bytes further on.
struct LocalTipsRecord {
  char16_t name[512];
  int32_t deleted;     // 1024
  int32_t downloaded;  // 1028
  TaskItemRecord* items;  // 1032, heap array, freed by the client
  int32_t count;
  uint8_t zero[1024];
};
static_assert(sizeof(LocalTipsRecord) == 2060 + sizeof(void*) && offsetof(LocalTipsRecord, items) == 1032);
static_assert(offsetof(LocalTipsRecord, count) == 1032 + sizeof(void*));

// Code 115 (2064 bytes).
struct FileNoticeRecord {
  char16_t name[512];
  uint8_t zero[1040];
};
static_assert(sizeof(FileNoticeRecord) == 2064);

// Code 116 (2064 bytes).
struct BigFileRecord {
  char16_t path[512];
  int64_t size;         // 1024
  int64_t maxFileSize;  // 1032
  uint8_t zero[1024];
};
static_assert(sizeof(BigFileRecord) == 2064);

// Code 118 (4940 bytes).
struct ShareCreateReply {
  int32_t tag;
  int32_t errorType;
  int32_t errorNo;
  char16_t errorText[200];  // 12
  char16_t name[300];       // 412
  char16_t url[512];        // 1012
  char16_t shortUrl[512];   // 2036
  char16_t password[300];   // 3060
  char16_t previewUrl[512]; // 3660
  uint8_t zero[256];
};
static_assert(sizeof(ShareCreateReply) == 4940 && offsetof(ShareCreateReply, previewUrl) == 3660);

// Code 119 (1692 bytes).
struct ShareCancelReply {
  int32_t tag;
  int32_t errorType;
  int32_t errorNo;
  char16_t errorText[200];
  char16_t shortUrl[512];  // 412
  uint8_t zero[256];
};
static_assert(sizeof(ShareCancelReply) == 1692);

// Code 120 (2716 bytes).
struct SharePasswordReply {
  int32_t tag;
  int32_t errorType;
  int32_t errorNo;
  char16_t errorText[200];
  char16_t shortUrl[512];  // 412
  char16_t password[512];  // 1436
  uint8_t zero[256];
};
static_assert(sizeof(SharePasswordReply) == 2716 && offsetof(SharePasswordReply, password) == 1436);

// Code 121 (1296 bytes).
struct SendLinkReply {
  int32_t tag;
  int32_t errorType;
  int32_t errorNo;
  int32_t status;     // 12
  char16_t text[512]; // 16
  uint8_t zero[256];
};
static_assert(sizeof(SendLinkReply) == 1296);

#pragma pack(pop)

}  // namespace skysync
