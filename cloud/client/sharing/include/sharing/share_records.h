// The records of share links as the engine reports them: the fixed-layout records of the
// share callbacks (703 created, 704 cancelled, 705 password, 706 sent, 5005 the list) read
// into value records. The callbacks run on the engine's thread and borrow the engine's
// bytes for the call, so a decoded record is a copy that can travel with a posted message.
//
// Every decoder reads only inside the record's length: a record shorter than its layout is
// a failure, and a text that fills its field without a terminator ends at the field's end.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace skydesk {

// Record sizes and the engine's result kinds.
constexpr uint32_t kShareCreatedBytes = 4940;
constexpr uint32_t kShareCancelledBytes = 1688;
constexpr uint32_t kSharePasswordBytes = 2712;
constexpr uint32_t kLinkSentBytes = 1296;
constexpr uint32_t kShareListRecordBytes = 3216;
constexpr int32_t kShareKindOk = 0;
constexpr int32_t kShareKindServiceMessage = 10;  // the service said why, in the message
// The service asks for the account's personal verification before it shares.
constexpr int32_t kShareErrNeedsVerification = 28120;

enum ShareResultState : int32_t {
  kShareNothingYet = 0,
  kShareFailed = 1,
  kShareSucceeded = 2,
};

// The head of each result record.
struct TextIntPair {
  int32_t state = kShareNothingYet;
  int32_t code = 0;  // the service's error code, 0 on success
  std::wstring message;
};

struct ShareLinkInfo : TextIntPair {
  std::wstring title;     // the shared item's name
  std::wstring url;       // the public link
  std::wstring shortUrl;  // the link's identifier for cancel and password requests
  std::wstring password;  // as created
  std::wstring pictureUrl;
};

struct ShareCancelState : TextIntPair {
  std::wstring shortUrl;  // or the path of a cancel by path
};

struct SharePasswordState : TextIntPair {
  std::wstring shortUrl;
  std::wstring password;
};

struct ShareSendState : TextIntPair {};

// The fixed messages of failures that carry no usable text from the service.
constexpr const wchar_t* kShareCreateFailedText = L"分享地址获取失败，请稍候再试。";
constexpr const wchar_t* kShareCancelFailedText = L"分享地址取消失败";
constexpr const wchar_t* kSharePasswordFailedText = L"网络不通，请稍候再试";
constexpr const wchar_t* kShareSendFailedText = L"发送失败，请稍候再试。";

// Kind 0: succeeded with the record's texts; kind 10: failed with the record's message; any
// other kind, or a record too short for its layout: failed with the fixed message.
ShareLinkInfo DecodeShareCreated(const void* record, uint32_t length);
ShareCancelState DecodeShareCancelled(const void* record, uint32_t length);
SharePasswordState DecodeSharePassword(const void* record, uint32_t length);
// A reply of kind 0 whose status is not 0 (the service did not send) fails with its message.
ShareSendState DecodeLinkSent(const void* record, uint32_t length);

// One share of the user's share list (an element of the 5005 array).
struct ShareListEntry {
  std::wstring path;  // the first shared item's cloud path
  int64_t sid = 0;
  int64_t nid = 0;
  int64_t updateTime = 0;  // seconds since 1970
  int32_t totalHits = 0;   // downloads
  int32_t usesPassword = 0;
  std::wstring password;
  std::wstring fileHash;
  int64_t nodeCount = 0;  // items in the share
  int64_t fileSize = 0;
  int32_t status = 0;
  std::wstring url;
  std::wstring thumb;
};

// The 5005 array: `count` records of 3216 bytes each (the callback's size argument is the
// count, not a byte length). Null data gives an empty list.
std::vector<ShareListEntry> DecodeShareList(const void* data, uint32_t count);

// Writers of the same layouts, for tests and the stand-in binding.
std::vector<unsigned char> EncodeShareCreated(int32_t kind, int32_t code, const ShareLinkInfo& info);
std::vector<unsigned char> EncodeShareCancelled(int32_t kind, int32_t code, const ShareCancelState& state);
std::vector<unsigned char> EncodeSharePassword(int32_t kind, int32_t code, const SharePasswordState& state);
std::vector<unsigned char> EncodeLinkSent(int32_t kind, int32_t code, int32_t replyStatus, const std::wstring& message);
std::vector<unsigned char> EncodeShareListEntry(const ShareListEntry& entry);

}  // namespace skydesk
