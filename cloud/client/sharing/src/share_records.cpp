// Reading and writing the share callbacks' records.
#include "sharing/share_records.h"

#include "request/byte_record.h"

namespace skydesk {

namespace {

// Field offsets (bytes) and capacities (UTF-16 units) of the layouts.
namespace created {
constexpr size_t kKind = 4, kCode = 8, kMessage = 12, kTitle = 412, kUrl = 1012, kShortUrl = 2036, kPassword = 3060,
                 kPicture = 3660;
constexpr size_t kMessageUnits = 200, kTitleUnits = 300, kUrlUnits = 512, kPasswordUnits = 300;
}  // namespace created
namespace cancelled {
constexpr size_t kShortUrl = 0, kKind = 1024, kCode = 1028, kMessage = 1032;
constexpr size_t kShortUrlUnits = 512, kMessageUnits = 200;
}  // namespace cancelled
namespace password {
constexpr size_t kShortUrl = 0, kPassword = 1024, kKind = 2048, kCode = 2052, kMessage = 2056;
constexpr size_t kShortUrlUnits = 512, kPasswordUnits = 512, kMessageUnits = 200;
}  // namespace password
namespace sent {
constexpr size_t kKind = 4, kCode = 8, kStatus = 12, kMessage = 16;
constexpr size_t kMessageUnits = 512;
}  // namespace sent
namespace listed {
constexpr size_t kPath = 0, kSid = 1024, kNid = 1032, kUpdate = 1040, kHits = 1048, kUsesPassword = 1052,
                 kPassword = 1056, kHash = 1066, kNodeCount = 1148, kSize = 1156, kStatus = 1164, kUrl = 1168,
                 kThumb = 2192;
constexpr size_t kPathUnits = 512, kPasswordUnits = 5, kHashUnits = 41, kUrlUnits = 512;
}  // namespace listed

int32_t I32(const unsigned char* bytes, size_t at) { return static_cast<int32_t>(cloudreq::GetU32LE(bytes + at)); }
int64_t I64(const unsigned char* bytes, size_t at) { return static_cast<int64_t>(cloudreq::GetU64LE(bytes + at)); }
std::wstring Text(const unsigned char* bytes, size_t at, size_t units) { return cloudreq::GetUtf16Field(bytes + at, units); }

// The head from a record's kind, code and message; false when the record failed.
bool FillHead(TextIntPair& head, int32_t kind, int32_t code, std::wstring message, const wchar_t* fixedFailure) {
  head.code = code;
  if (kind == kShareKindOk) {
    head.state = kShareSucceeded;
    head.message = std::move(message);
    return true;
  }
  head.state = kShareFailed;
  head.message = kind == kShareKindServiceMessage ? std::move(message) : std::wstring(fixedFailure);
  return false;
}

// The bytes of a record long enough for its layout; null (and the head failed with the
// fixed text) otherwise.
const unsigned char* Whole(const void* record, uint32_t length, uint32_t size, TextIntPair& head,
                           const wchar_t* fixedFailure) {
  if (record && length >= size) return static_cast<const unsigned char*>(record);
  head.state = kShareFailed;
  head.code = 0;
  head.message = fixedFailure;
  return nullptr;
}

void PutI32(std::vector<unsigned char>& bytes, size_t at, int32_t value) {
  cloudreq::PutU32LE(bytes.data() + at, static_cast<uint32_t>(value));
}
void PutI64(std::vector<unsigned char>& bytes, size_t at, int64_t value) {
  cloudreq::PutU64LE(bytes.data() + at, static_cast<uint64_t>(value));
}
void PutText(std::vector<unsigned char>& bytes, size_t at, size_t units, const std::wstring& text) {
  cloudreq::PutUtf16Field(bytes.data() + at, units, text);
}

}  // namespace

ShareLinkInfo DecodeShareCreated(const void* record, uint32_t length) {
  ShareLinkInfo info;
  const unsigned char* b = Whole(record, length, kShareCreatedBytes, info, kShareCreateFailedText);
  if (!b) return info;
  using namespace created;
  if (FillHead(info, I32(b, kKind), I32(b, kCode), Text(b, kMessage, kMessageUnits), kShareCreateFailedText)) {
    info.title = Text(b, kTitle, kTitleUnits);
    info.url = Text(b, kUrl, kUrlUnits);
    info.shortUrl = Text(b, kShortUrl, kUrlUnits);
    info.password = Text(b, kPassword, kPasswordUnits);
    info.pictureUrl = Text(b, kPicture, kUrlUnits);
  }
  return info;
}

ShareCancelState DecodeShareCancelled(const void* record, uint32_t length) {
  ShareCancelState state;
  const unsigned char* b = Whole(record, length, kShareCancelledBytes, state, kShareCancelFailedText);
  if (!b) return state;
  using namespace cancelled;
  FillHead(state, I32(b, kKind), I32(b, kCode), Text(b, kMessage, kMessageUnits), kShareCancelFailedText);
  state.shortUrl = Text(b, kShortUrl, kShortUrlUnits);
  return state;
}

SharePasswordState DecodeSharePassword(const void* record, uint32_t length) {
  SharePasswordState state;
  const unsigned char* b = Whole(record, length, kSharePasswordBytes, state, kSharePasswordFailedText);
  if (!b) return state;
  using namespace password;
  state.shortUrl = Text(b, kShortUrl, kShortUrlUnits);
  if (FillHead(state, I32(b, kKind), I32(b, kCode), Text(b, kMessage, kMessageUnits), kSharePasswordFailedText)) {
    state.password = Text(b, kPassword, kPasswordUnits);
  }
  return state;
}

ShareSendState DecodeLinkSent(const void* record, uint32_t length) {
  ShareSendState state;
  const unsigned char* b = Whole(record, length, kLinkSentBytes, state, kShareSendFailedText);
  if (!b) return state;
  using namespace sent;
  std::wstring message = Text(b, kMessage, kMessageUnits);
  if (FillHead(state, I32(b, kKind), I32(b, kCode), message, kShareSendFailedText) && I32(b, kStatus) != 0) {
    state.state = kShareFailed;
  }
  return state;
}

std::vector<ShareListEntry> DecodeShareList(const void* data, uint32_t count) {
  std::vector<ShareListEntry> entries;
  if (!data) return entries;
  entries.reserve(count);
  using namespace listed;
  for (uint32_t i = 0; i < count; ++i) {
    const auto* b = static_cast<const unsigned char*>(data) + static_cast<size_t>(i) * kShareListRecordBytes;
    ShareListEntry e;
    e.path = Text(b, kPath, kPathUnits);
    e.sid = I64(b, kSid);
    e.nid = I64(b, kNid);
    e.updateTime = I64(b, kUpdate);
    e.totalHits = I32(b, kHits);
    e.usesPassword = I32(b, kUsesPassword);
    e.password = Text(b, kPassword, kPasswordUnits);
    e.fileHash = Text(b, kHash, kHashUnits);
    e.nodeCount = I64(b, kNodeCount);
    e.fileSize = I64(b, kSize);
    e.status = I32(b, kStatus);
    e.url = Text(b, kUrl, kUrlUnits);
    e.thumb = Text(b, kThumb, kUrlUnits);
    entries.push_back(std::move(e));
  }
  return entries;
}

std::vector<unsigned char> EncodeShareCreated(int32_t kind, int32_t code, const ShareLinkInfo& info) {
  using namespace created;
  std::vector<unsigned char> bytes(kShareCreatedBytes, 0);
  PutI32(bytes, kKind, kind);
  PutI32(bytes, kCode, code);
  PutText(bytes, kMessage, kMessageUnits, info.message);
  PutText(bytes, kTitle, kTitleUnits, info.title);
  PutText(bytes, kUrl, kUrlUnits, info.url);
  PutText(bytes, kShortUrl, kUrlUnits, info.shortUrl);
  PutText(bytes, kPassword, kPasswordUnits, info.password);
  PutText(bytes, kPicture, kUrlUnits, info.pictureUrl);
  return bytes;
}

std::vector<unsigned char> EncodeShareCancelled(int32_t kind, int32_t code, const ShareCancelState& state) {
  using namespace cancelled;
  std::vector<unsigned char> bytes(kShareCancelledBytes, 0);
  PutText(bytes, kShortUrl, kShortUrlUnits, state.shortUrl);
  PutI32(bytes, kKind, kind);
  PutI32(bytes, kCode, code);
  PutText(bytes, kMessage, kMessageUnits, state.message);
  return bytes;
}

std::vector<unsigned char> EncodeSharePassword(int32_t kind, int32_t code, const SharePasswordState& state) {
  using namespace password;
  std::vector<unsigned char> bytes(kSharePasswordBytes, 0);
  PutText(bytes, kShortUrl, kShortUrlUnits, state.shortUrl);
  PutText(bytes, kPassword, kPasswordUnits, state.password);
  PutI32(bytes, kKind, kind);
  PutI32(bytes, kCode, code);
  PutText(bytes, kMessage, kMessageUnits, state.message);
  return bytes;
}

std::vector<unsigned char> EncodeLinkSent(int32_t kind, int32_t code, int32_t replyStatus, const std::wstring& message) {
  using namespace sent;
  std::vector<unsigned char> bytes(kLinkSentBytes, 0);
  PutI32(bytes, kKind, kind);
  PutI32(bytes, kCode, code);
  PutI32(bytes, kStatus, replyStatus);
  PutText(bytes, kMessage, kMessageUnits, message);
  return bytes;
}

std::vector<unsigned char> EncodeShareListEntry(const ShareListEntry& e) {
  using namespace listed;
  std::vector<unsigned char> bytes(kShareListRecordBytes, 0);
  PutText(bytes, kPath, kPathUnits, e.path);
  PutI64(bytes, kSid, e.sid);
  PutI64(bytes, kNid, e.nid);
  PutI64(bytes, kUpdate, e.updateTime);
  PutI32(bytes, kHits, e.totalHits);
  PutI32(bytes, kUsesPassword, e.usesPassword);
  PutText(bytes, kPassword, kPasswordUnits, e.password);
  PutText(bytes, kHash, kHashUnits, e.fileHash);
  PutI64(bytes, kNodeCount, e.nodeCount);
  PutI64(bytes, kSize, e.fileSize);
  PutI32(bytes, kStatus, e.status);
  PutText(bytes, kUrl, kUrlUnits, e.url);
  PutText(bytes, kThumb, kUrlUnits, e.thumb);
  return bytes;
}

}  // namespace skydesk
