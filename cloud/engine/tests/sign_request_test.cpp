#include "engine/sign_request.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/hash.h"
#include "foundation/client_secrets.h"
#include "temp_dir.h"
#include "win/registry.h"
#include "win/text.h"

using namespace engine;

namespace {

std::wstring Md5(const std::wstring& text) {
  const std::string bytes = win::WideToUtf8(text);
  return HashBuffer(bytes.data(), bytes.size(), kHashMd5);
}

const std::wstring kSecret = L"0123456789abcdef0123456789abcdef";

TEST(SignRequest, RendersInListOrderAndSignsInFoldedNameOrder) {
  CSignRequest r;
  r.AddParam("b", "2");
  r.AddParam("A", "1");
  EXPECT_EQ(r.ToQueryString(), L"b=2&A=1&");
  EXPECT_EQ(r.ToCookieString(), L"b=2; A=1; ");
  EXPECT_EQ(r.Sign(kSecret), Md5(L"A=1b=2" + kSecret));
  // Without a secret of its own the request is signed with the process-wide one (set here,
  // so that the test reads no settings of the user who runs it).
  SetApiSignSecret(kSecret);
  EXPECT_EQ(r.Sign(), Md5(L"A=1b=2" + kSecret));

  CSignRequest m;
  m.AddParam("Token", "t");
  m.AddParam("method", "x");
  EXPECT_EQ(m.Sign(kSecret), Md5(L"method=xToken=t" + kSecret));

  CSignRequest dup;
  dup.AddParam("qid", "1");
  dup.AddParam("QID", "2");
  dup.AddParam("a", "0");
  EXPECT_EQ(dup.Sign(kSecret), Md5(L"a=0qid=1QID=2" + kSecret));
}

TEST(SignRequest, ValuesAreEncodedOnlyWhenRendered) {
  CSignRequest r;
  r.AddParamW(L"p", L"a b/c");
  r.AddParamW(L"n", L"中文-._~");
  EXPECT_EQ(r.ToQueryString(), L"p=a+b%2Fc&n=%E4%B8%AD%E6%96%87-._%7E&");
  EXPECT_EQ(r.ToCookieString(), L"p=a+b%2Fc; n=%E4%B8%AD%E6%96%87-._%7E; ");
  EXPECT_EQ(r.Sign(kSecret), Md5(L"n=中文-._~p=a b/c" + kSecret));
}

// The wire texts are made straight from the wide pairs; they must equal what converting the
// whole value to UTF-8 and encoding it byte by byte gives, for runs of ASCII longer than any
// piece, characters of every UTF-8 length between them and values UTF-8 cannot hold (which
// go as U+FFFD), in both encodings.
TEST(SignRequest, WireTextsEqualTheEncodedUtf8OfEveryValue) {
  auto reference = [](const std::wstring& value, bool keepSlash) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : win::WideToUtf8(value)) {
      const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      if (alnum || c == '-' || c == '.' || c == '_' || (keepSlash && c == '/')) {
        out += static_cast<char>(c);
      } else if (c == ' ' && !keepSlash) {
        out += '+';
      } else {
        out += '%';
        out += digits[c >> 4];
        out += digits[c & 15];
      }
    }
    return out;
  };
  const std::wstring longRun(150, L'a');
  const std::wstring values[] = {
      L"",
      longRun,
      longRun + L"\u00e9" + std::wstring(63, L'b') + L"/ x",
      std::wstring(64, L'c') + L"\u4e2d" + std::wstring(65, L'd'),
      L"\u00e9\u4e2d\U0001F600~!*'()/ +%&=;",
      std::wstring(1, static_cast<wchar_t>(0xD800)) + L"z" + std::wstring(1, static_cast<wchar_t>(0x110000)) +
          std::wstring(1, static_cast<wchar_t>(-1)) + L"end",
  };
  for (const ValueEncoding encoding : {ValueEncoding::kForm, ValueEncoding::kKeepSlash}) {
    const bool keepSlash = encoding == ValueEncoding::kKeepSlash;
    CSignRequest r(encoding);
    std::string query, cookie;
    std::wstring signed_;
    int n = 0;
    for (const std::wstring& value : values) {
      const std::wstring name = L"n\u00e4me" + std::to_wstring(n++);
      r.AddParamW(name, value);
      SCOPED_TRACE(win::WideToUtf8(name));
      EXPECT_EQ(keepSlash ? UrlEncodeKeepSlash(value) : UrlEncode(value), reference(value, keepSlash));
      std::string appended = "x";
      AppendUrlEncoded(appended, value, encoding);
      EXPECT_EQ(appended, "x" + reference(value, keepSlash));
      query += win::WideToUtf8(name) + "=" + reference(value, keepSlash) + "&";
      cookie += win::WideToUtf8(name) + "=" + reference(value, keepSlash) + "; ";
      signed_ += name + L"=" + value;
    }
    EXPECT_EQ(r.ToQueryUtf8(), query);
    EXPECT_EQ(r.ToCookieUtf8(), cookie);
    EXPECT_EQ(r.ToQueryString(), win::Utf8ToWide(query));
    EXPECT_EQ(r.ToCookieString(), win::Utf8ToWide(cookie));
    EXPECT_EQ(r.Sign(kSecret), Md5(signed_ + kSecret));
  }
}

TEST(SignRequest, FrontInsertionHiddenPairsAndLookUp) {
  CSignRequest r;
  r.AddParam("m", "1");
  r.AddParam("z", "0", false);
  r.AddParam("hidden", "h", true, 0);
  r.AddParamUInt("u", 4294967295u);
  r.AddParamUInt64("w", 18446744073709551615ull);
  EXPECT_EQ(r.ToQueryString(), L"z=0&m=1&u=4294967295&w=18446744073709551615&");
  EXPECT_EQ(r.ToCookieString().find(L"hidden"), std::wstring::npos);
  EXPECT_EQ(r.Sign(kSecret), Md5(L"m=1u=4294967295w=18446744073709551615z=0" + kSecret));
  EXPECT_EQ(r.GetParam(L"HIDDEN"), L"h");
  EXPECT_EQ(r.GetParam(L"nope"), L"");

  CSignRequest empty;
  EXPECT_EQ(empty.ToQueryString(), L"");
  EXPECT_EQ(empty.Sign(kSecret), Md5(kSecret));
}

// The first reader of a process takes a usable "ApiSignSecret" setting and falls back to the
// built-in secret for a malformed one. Each case runs in a freshly started child (not a fork,
// which would inherit the secret set above), with its own settings folder.
TEST(SignRequest, SecretComesFromTheSettingsWhenUsable) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    std::wstring stored;
    bool used;
  };
  for (const Case& c : {Case{std::wstring(32, L'b'), true}, Case{L"0123456789ABCDEF0123456789abcdef", false},
                        Case{L"short", false}}) {
    EXPECT_EXIT(
        {
          TempDir dir;
          ::setenv("SUITE_CONFIG_HOME", dir.Path().c_str(), 1);
          SHSetValueW(HKEY_CURRENT_USER, L"Software\\VexaCloudUI\\Settings", L"ApiSignSecret", REG_SZ,
                      c.stored.c_str(), static_cast<DWORD>((c.stored.size() + 1) * sizeof(wchar_t)));
          const std::wstring secret = GetApiSignSecret();
          const bool ok = (secret == c.stored) == c.used && IsSignSecretText(secret);
          std::error_code ec;
          std::filesystem::remove_all(dir.Path(), ec);
          std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
