#include "reply_reading.h"

#include "foundation/json_value.h"

namespace skydesk {

bool ReadJsonReply(CCloudCmdJson& command, Json::Value& root, int& errNo, CString& errmsg) {
  root = command.ParseReply();
  if (command.Errno() != 0) {
    // A status the library took for a failure may come without a transport error: the record
    // must not read as a success then.
    errNo = command.ErrorCode() != 0 ? command.ErrorCode() : command.Errno();
    errmsg = command.ErrorMessage();
    return false;
  }
  if (!root.isObject()) {
    errNo = 60001;
    errmsg = L"服务器返回内容无法解析，请检查您的网络";
    return false;
  }
  return true;
}

const Json::Value& ReplyData(const Json::Value& root) { return JsonMemberValue(root, "data"); }

const Json::Value& ReplyList(const Json::Value& root) {
  static const Json::Value kNone;
  const Json::Value& list = JsonMemberValue(ReplyData(root), "list");
  return list.isArray() ? list : kNone;
}

CString JoinNids(const std::vector<CString>& nids, bool trailing) {
  CString text;
  for (size_t i = 0; i < nids.size(); ++i) {
    text += nids[i];
    if (trailing || i + 1 < nids.size()) text += L"|";
  }
  return text;
}

bool IsPlainFileName(const CString& name) {
  if (name.IsEmpty() || name == L"." || name == L"..") return false;
  return name.Find(L'/') < 0 && name.Find(L'\\') < 0;
}

}  // namespace skydesk
