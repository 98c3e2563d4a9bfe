#include "foundation/album_answers.h"

#include "foundation/json_value.h"
#include "win/text.h"

namespace {

const Json::Value& Member(const Json::Value& value, const char* name) { return JsonMemberValue(value, name); }

std::int64_t MemberInt64(const Json::Value& value, const char* name) { return JsonToInt64(Member(value, name)); }

}  // namespace

bool ParseAlbumAddress(const CString& text, const CString& defaultHost, AlbumAddress& address) {
  std::vector<CString> parts;
  int start = 0;
  for (;;) {
    int comma = text.Find(L',', start);
    parts.push_back(comma < 0 ? text.Mid(start) : text.Mid(start, comma - start));
    if (comma < 0) break;
    start = comma + 1;
  }
  if (parts.size() != 3) return false;
  address.host = parts[0];
  address.second = parts[1];
  address.type = parts[2];
  if (address.host.IsEmpty()) {
    address.host = defaultHost;
    address.type = L"d";
  }
  return true;
}

std::unique_ptr<DownloadInfoAnswer> ParseDownloadInfoAnswer(const Json::Value& root, const CString& nodeId) {
  auto answer = std::make_unique<DownloadInfoAnswer>();
  const std::string key = win::WideToUtf8(nodeId.view());
  const Json::Value& entry = Member(Member(Member(root, "data"), "file_info"), key.c_str());
  if (!entry.isObject()) return answer;
  CloudFileRecord& record = answer->record;
  record.path = JsonMemberUtf8Text(entry, "fpath");
  record.fileHash = JsonMemberText(entry, "fhash");
  record.size = MemberInt64(entry, "fsize");
  record.createTime = static_cast<std::int32_t>(MemberInt64(entry, "create_time"));
  record.modifyTime = static_cast<std::int32_t>(MemberInt64(entry, "modify_time"));
  record.nodeId = nodeId;
  answer->downloadToken = JsonMemberText(entry, "dt");
  answer->compress = JsonMemberInt(entry, "compress");
  answer->http = JsonMemberText(entry, "http");
  for (const char* name : {"addr_1", "addr_2"}) {
    AlbumAddress address;
    if (ParseAlbumAddress(JsonMemberText(entry, name), answer->http, address)) answer->addresses.push_back(address);
  }
  answer->backup = JsonMemberText(entry, "backup");
  return answer;
}

std::unique_ptr<BlockListAnswer> ParseBlockListAnswer(const Json::Value& root) {
  auto answer = std::make_unique<BlockListAnswer>();
  const Json::Value& data = Member(root, "data");
  answer->fileSize = MemberInt64(data, "fsize");
  answer->blockTotal = JsonMemberInt(data, "btotal");
  const Json::Value& blocks = Member(data, "block_info");
  if (!blocks.isArray()) return answer;
  for (const Json::Value& block : blocks) {
    BlockListEntry entry;
    const std::int64_t size = MemberInt64(block, "bsize");
    entry.size = size > 0 && size <= 0xFFFFFFFF ? static_cast<std::uint32_t>(size) : 0;
    entry.offset = MemberInt64(block, "boffset");
    entry.hash = JsonMemberText(block, "bhash");
    entry.token = JsonMemberText(block, "dt");
    answer->blocks.push_back(entry);
  }
  return answer;
}
