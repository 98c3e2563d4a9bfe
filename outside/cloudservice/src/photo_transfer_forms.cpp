// The photo albums' form of the block transfers: under "ofmt=json" the upload and download
// commands take their parameters from the form as well, Upload.request takes the block list
// as JSON ({"request":{"totalblock":N,"block_info":[{"bidx","bsize","boffset","bhash"}]}},
// each block placed by its "bidx": its offset is not read, since the client sends only its
// low 32 bits), and the replies are {"errno","errmsg","data":{...}}. The commands themselves
// are the upload and download families'; these wrappers only translate.
#include <cstdio>

#include "json_replies.h"
#include "photo_space.h"

namespace cloudservice {

namespace {

constexpr int64_t kBlockBytes = 524288;

// The members of one flat JSON object as texts (strings unquoted, numbers as written).
bool ReadFlatObject(const std::string& text, size_t& pos, std::map<std::string, std::string>& out) {
  auto skip = [&] {
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  };
  auto string = [&](std::string& value) {
    if (pos >= text.size() || text[pos] != '"') return false;
    const size_t end = text.find('"', pos + 1);
    if (end == std::string::npos) return false;
    value = text.substr(pos + 1, end - pos - 1);
    pos = end + 1;
    return true;
  };
  skip();
  if (pos >= text.size() || text[pos] != '{') return false;
  ++pos;
  for (;;) {
    skip();
    if (pos < text.size() && text[pos] == '}') return ++pos, true;
    std::string name, value;
    if (!string(name)) return false;
    skip();
    if (pos >= text.size() || text[pos] != ':') return false;
    ++pos;
    skip();
    if (pos < text.size() && text[pos] == '"') {
      if (!string(value)) return false;
    } else {
      const size_t start = pos;
      while (pos < text.size() && (std::isalnum(static_cast<unsigned char>(text[pos])) || text[pos] == '-')) ++pos;
      if (pos == start) return false;
      value = text.substr(start, pos - start);
    }
    out[name] = value;
    skip();
    if (pos < text.size() && text[pos] == ',') ++pos;
  }
}

// The JSON block list as the XML one the upload family reads; empty when it is not one.
std::string BlockListXml(const std::string& json) {
  const size_t total = json.find("\"totalblock\"");
  const size_t list = json.find("\"block_info\"");
  if (total == std::string::npos || list == std::string::npos) return std::string();
  long long count = -1;
  if (std::sscanf(json.c_str() + json.find(':', total) + 1, " %lld", &count) != 1 || count < 0) return std::string();
  std::string xml = "<request totalblock=\"" + std::to_string(count) + "\">";
  size_t pos = json.find('[', list);
  if (pos == std::string::npos) return std::string();
  ++pos;
  for (;;) {
    while (pos < json.size() && (std::isspace(static_cast<unsigned char>(json[pos])) || json[pos] == ',')) ++pos;
    if (pos >= json.size()) return std::string();
    if (json[pos] == ']') break;
    std::map<std::string, std::string> block;
    if (!ReadFlatObject(json, pos, block)) return std::string();
    const long long index = std::atoll(block["bidx"].c_str());
    for (const std::string& key : {block["bidx"], block["bsize"], block["bhash"]}) {
      for (char c : key) {
        if (!std::isalnum(static_cast<unsigned char>(c))) return std::string();
      }
    }
    xml += "<block_info bidx=\"" + block["bidx"] + "\" bsize=\"" + block["bsize"] + "\" boffset=\"" +
           std::to_string((index - 1) * kBlockBytes) + "\" bhash=\"" + block["bhash"] + "\"/>";
  }
  return xml + "</request>";
}

void Wrap(Service& service, const std::string& method, bool blockList) {
  const Command* original = service.Lookup(method);
  if (!original) return;
  Command wrapped = *original;
  wrapped.handler = [handler = original->handler, blockList](Request& r) {
    if (Find(r.query, "ofmt") != "json") return handler(r);
    // The form's fields are the command's parameters as well.
    r.cookie.insert(r.cookie.end(), r.form.begin(), r.form.end());
    if (blockList && r.hasFile && !r.fileData.empty() && r.fileData[0] == '{') {
      r.fileData = BlockListXml(r.fileData);
      if (r.fileData.empty()) return JsonError(kErrBadParam, "bad block list");
    }
    Reply reply = handler(r);
    if (reply.status != 200 || reply.contentType.find("xml") == std::string::npos) return reply;
    std::string json = XmlReplyToDataJson(reply.body);
    if (json.empty()) return reply;
    reply.body = std::move(json);
    reply.contentType = "application/json; charset=utf-8";
    return reply;
  };
  service.Register(std::move(wrapped));
}

}  // namespace

void RegisterPhotoTransferForms(Service& service) {
  Wrap(service, "Upload.request", true);
  for (const char* method : {"Upload.block", "Upload.commit", "Upload.uploadFile", "Download.getMetaInfo"}) {
    Wrap(service, method, false);
  }
}

}  // namespace cloudservice
