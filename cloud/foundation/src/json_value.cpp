#include "foundation/json_value.h"

#include <cstdlib>
#include <string>

#include "win/text.h"

namespace {

const Json::Value& Member(const Json::Value& value, const char* name) { return JsonMemberValue(value, name); }

// JsonCpp keeps non-negative integers as "int" too; only the signed-integer kind counts.
bool IsSignedInt(const Json::Value& value) { return value.type() == Json::intValue; }

}  // namespace

const Json::Value& JsonMemberValue(const Json::Value& value, const char* name) {
  static const Json::Value kNull;
  if (name == nullptr || !value.isObject()) return kNull;
  const Json::Value* found = value.find(name, name + std::char_traits<char>::length(name));
  return found ? *found : kNull;
}

unsigned JsonMemberSize(const Json::Value& value, const char* name) {
  const Json::Value& member = Member(value, name);
  return member.isNull() ? 0u : member.size();
}

unsigned JsonNestedMemberSize(const Json::Value& value, const char* name1, const char* name2) {
  const Json::Value& first = Member(value, name1);
  if (!first.isObject()) return 0;
  const Json::Value& second = Member(first, name2);
  return second.isNull() ? 0u : second.size();
}

int JsonToInt(const Json::Value& value) {
  if (IsSignedInt(value)) {
    Json::Int64 v = value.asInt64();
    return static_cast<int>(v);
  }
  if (value.isString()) return std::atoi(value.asCString());
  return 0;
}

std::int64_t JsonToInt64(const Json::Value& value) {
  if (IsSignedInt(value)) return value.asInt64();
  // JsonCpp keeps integers above the 32-bit range as unsigned; 64-bit sizes must survive.
  if (value.type() == Json::uintValue && value.isInt64()) return value.asInt64();
  if (value.isString()) return std::strtoll(value.asCString(), nullptr, 10);
  return 0;
}

int JsonMemberInt(const Json::Value& value, const char* name) { return JsonToInt(Member(value, name)); }

CString JsonToText(const Json::Value& value) {
  if (value.isString()) {
    const char* begin = nullptr;
    const char* end = nullptr;
    value.getString(&begin, &end);
    return CString(win::Utf8ToWide(std::string_view(begin, static_cast<size_t>(end - begin))).c_str());
  }
  if (IsSignedInt(value)) {
    CString text;
    text.Format(L"%d", static_cast<int>(value.asInt64()));
    return text;
  }
  return CString();
}

CString JsonMemberText(const Json::Value& value, const char* name) { return JsonToText(Member(value, name)); }

CString JsonToUtf8Text(const Json::Value& value) {
  if (value.isString()) {
    std::string narrow = value.asString();
    return CString(win::Utf8ToWide(narrow).c_str());
  }
  return JsonToText(value);
}

CString JsonMemberUtf8Text(const Json::Value& value, const char* name) { return JsonToUtf8Text(Member(value, name)); }
