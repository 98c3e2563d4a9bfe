/*
 * Builds parameter lists and checks the texts made from them: query string, cookie string and
 * signature. The list keeps its own order for the query and cookie texts, while signing works on a
 * sorted view and leaves that order as it was. The signature is the MD5 of the sorted name=value
 * pairs, joined without separators and followed by the secret. The second half checks the lenient
 * JSON readers, which answer with 0 or an empty text where a member is absent or has an unsuitable
 * type.
 */
#include "foundation/sign_request.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <string>

#include "foundation/client_secrets.h"
#include "foundation/hash.h"
#include "foundation/json_value.h"

namespace {

// Hashes the bytes exactly as given, so the expected signature input has to be spelled out in
// UTF-8.
CString Md5Of(const std::string& bytes) { return Md5Text(bytes.data(), bytes.size(), 0); }

Json::Value Parse(const char* text) {
  Json::Value value;
  Json::Reader().parse(text, value);
  return value;
}

}  // namespace

TEST(SignRequest, OrderQueryAndSignature) {
  // This secret is shared state that the request does not hold; it steps in when the caller's
  // secret is empty or null.
  SetAppSignSecret(L"0123456789abcdef0123456789abcdef");
  CSignRequest request;
  request.AddParamW(L"b", L"2", true);
  request.AddParamW(L"a", L"1", true);
  // True appends and false puts the parameter in front: b, then b a, then c b a, which is the
  // order the query string shows.
  request.AddParamW(L"c", L"3", false);
  EXPECT_EQ(request.ToQueryString(), L"c=3&b=2&a=1&");
  EXPECT_EQ(request.Sign(L"secret"), Md5Of("a=1b=2c=3secret"));
  EXPECT_EQ(request.Sign(L""), request.Sign(L"0123456789abcdef0123456789abcdef"));
  EXPECT_EQ(request.Sign(nullptr), Md5Of("a=1b=2c=30123456789abcdef0123456789abcdef"));
  EXPECT_EQ(request.ToQueryString(), L"c=3&b=2&a=1&");  // signing leaves the list alone
  EXPECT_EQ(CSignRequest().ToQueryString(), L"");
}

TEST(SignRequest, SignSortsOrdinallyAndHashesUtf8) {
  CSignRequest request;
  request.AddParamW(L"fname", L"照片 1.jpg");
  request.AddParamW(L"Z", L"x");
  // 5000000000 is above 4294967295, the largest 32-bit value, so a narrowed size would change the
  // signature.
  request.AddParamUInt64(L"fsize", 5000000000ull);
  request.AddParamUInt(L"n", 4294967295u);
  // upper-case letters sort before lower-case ones; values are not encoded
  EXPECT_EQ(request.Sign(L"k"), Md5Of("Z=xfname=\xE7\x85\xA7\xE7\x89\x87 1.jpgfsize=5000000000n=4294967295k"));
}

TEST(SignRequest, EncodingOfQueryCookieAndFields) {
  CSignRequest request;
  request.AddParamW(L"q", L"a b/c中");
  request.AddParam("raw", "x-y_z.~");
  EXPECT_EQ(request.ToQueryString(), L"q=a+b%2Fc%E4%B8%AD&raw=x-y_z.%7E&");
  EXPECT_EQ(request.ToCookieString(true), L"q=a+b%2Fc%E4%B8%AD; raw=x-y_z.%7E; ");
  // Without encoding, the values appear as they were added, so a value holding a semicolon would
  // not be told apart from the separator.
  EXPECT_EQ(request.ToCookieString(false), L"q=a b/c中; raw=x-y_z.~; ");
  CString name, value;
  ASSERT_TRUE(request.GetParamAt(0, name, value, true));
  EXPECT_EQ(name, L"q");
  EXPECT_EQ(value, L"a+b%2Fc%E4%B8%AD");
  ASSERT_TRUE(request.GetParamAt(0, name, value, false));
  EXPECT_EQ(value, L"a b/c中");
  // Two parameters have the indexes 0 and 1, so 2 is the first one out of range.
  EXPECT_FALSE(request.GetParamAt(2, name, value, false));
  EXPECT_FALSE(request.GetParamAt(-1, name, value, false));
  EXPECT_EQ(request.GetParam(L"raw"), L"x-y_z.~");
  // Names are matched with their case. An unknown name gives an empty text, so the result cannot
  // tell it from a parameter with an empty value.
  EXPECT_EQ(request.GetParam(L"RAW"), L"");
  EXPECT_EQ(request.GetParam(L"absent"), L"");
}

TEST(JsonValue, ConversionsByType) {
  Json::Value doc = Parse(R"({"i":-42,"big":5000000000,"s":"12abc","r":3.5,"b":true,"n":null,
                               "t":"相册","arr":[1,2,3],"obj":{"inner":{"x":1,"y":2},"list":[1]},"s64":"6000000000"})");
  struct Case {
    const char* member;
    int asInt;
    std::int64_t asInt64;
    const wchar_t* text;
  };
  const Case cases[] = {
      {"i", -42, -42, L"-42"},        {"s", 12, 12, L"12abc"}, {"r", 0, 0, L""},   {"b", 0, 0, L""},
      {"n", 0, 0, L""},               {"t", 0, 0, L"相册"},    {"arr", 0, 0, L""}, {"missing", 0, 0, L""},
      {"s64", static_cast<int>(std::atoi("6000000000")), 6000000000, L"6000000000"},
  };
  for (const Case& c : cases) {
    // Indexing a non-const Json::Value with an unknown name inserts a null member, so the name is
    // tested first; otherwise the last check of this test would fail.
    const Json::Value& member = doc.isMember(c.member) ? doc[c.member] : Json::Value::nullSingleton();
    EXPECT_EQ(JsonToInt(member), c.asInt) << c.member;
    EXPECT_EQ(JsonMemberInt(doc, c.member), c.asInt) << c.member;
    EXPECT_EQ(JsonToInt64(member), c.asInt64) << c.member;
    EXPECT_EQ(JsonMemberText(doc, c.member), c.text) << c.member;
    EXPECT_EQ(JsonMemberUtf8Text(doc, c.member), c.text) << c.member;
  }
  EXPECT_EQ(JsonToInt64(doc["big"]), 5000000000);  // kept whole, unlike the 32-bit reader
  // The value does not fit in 32 bits and gives 0 rather than its low bits. The unsigned 64-bit
  // maximum below meets the same rule in the 64-bit reader.
  EXPECT_EQ(JsonToInt(doc["big"]), 0);
  EXPECT_EQ(JsonToInt64(Parse(R"({"u":18446744073709551615})")["u"]), 0);
  EXPECT_FALSE(doc.isMember("missing"));  // reading never inserts
}

TEST(JsonValue, MemberSizes) {
  const Json::Value doc = Parse(R"({"arr":[1,2,3],"obj":{"inner":{"x":1,"y":2},"list":[1]},"s":"x"})");
  EXPECT_EQ(JsonMemberSize(doc, "arr"), 3u);
  EXPECT_EQ(JsonMemberSize(doc, "obj"), 2u);
  EXPECT_EQ(JsonMemberSize(doc, "none"), 0u);
  EXPECT_EQ(JsonMemberSize(Json::Value(), "arr"), 0u);
  // Asking an array for a named member counts as finding nothing. The nested form follows the same
  // rule at both levels, so callers need not check types first.
  EXPECT_EQ(JsonMemberSize(doc["arr"], "arr"), 0u);
  EXPECT_EQ(JsonNestedMemberSize(doc, "obj", "inner"), 2u);
  EXPECT_EQ(JsonNestedMemberSize(doc, "obj", "list"), 1u);
  EXPECT_EQ(JsonNestedMemberSize(doc, "arr", "inner"), 0u);
  EXPECT_EQ(JsonNestedMemberSize(doc, "obj", "none"), 0u);
  EXPECT_EQ(JsonNestedMemberSize(doc, "none", "inner"), 0u);
}
