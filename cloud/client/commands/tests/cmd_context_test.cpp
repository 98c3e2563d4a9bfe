/*
 * Checks the encrypted account requests and the way their replies are judged. A context signs its
 * parameters, encrypts them into one URL value and sends them through a task from its source; the
 * reply is decrypted, and its root element must fit the method that was asked. The first tests use
 * a recording task and replies encrypted on the spot, the last one a local TLS server reached
 * through the login manager's contexts. Host, cipher key and salt are set through free functions
 * and stay in force after a test, so each test sets what it depends on.
 */
#include "commands/cmd_context.h"

#include <gtest/gtest.h>

#include "command_test_support.h"
#include "commands/new_login_mgr.h"
#include "commands/param_crypt.h"
#include "foundation/client_secrets.h"
#include "suite_roots.h"

using namespace skydesk;
using commands_test::MessageWindow;
using commands_test::RecordingTask;

namespace {

constexpr UINT kAccountReply = WM_USER + 710;

// Gives out its own member each time, so the source must outlive the contexts built on it, and
// only one request can be looked at at a time.
class OneTaskSource : public IHttpTaskSource {
 public:
  IHttpTask* CreateTask() override { return &task; }
  RecordingTask task;
};

// The reply the account service would send: the XML encrypted and in Base64.
std::string EncryptedReply(const std::string& xml) {
  // The key must be set beforehand and hold at least 8 bytes, because 8 are read from it both as
  // key and as initial vector.
  const std::string key = GetAccountParamKey();
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  unsigned char* out = nullptr;
  size_t length = 0;
  DesCbcEncrypt(k, 8, k, 8, reinterpret_cast<const unsigned char*>(xml.data()), xml.size(), &out, &length);
  // Takes over the buffer that the encryption allocated. The raw pointer stays usable in the
  // return, as the buffer is freed only after the Base64 text is built.
  std::unique_ptr<unsigned char[]> owned(out);
  return Base64Encode(out, length);
}

// The order of the pairs matters: the decrypted query is compared as one string.
CSignRequest Captcha() {
  CSignRequest parameters;
  parameters.AddParam("method", "UserIntf.getCaptcha");
  parameters.AddParam("from", "zoz_evova");
  return parameters;
}

}  // namespace

TEST(CmdContext, ReplyRootIsTheMethodInLowerCaseWithUnderscores) {
  // The root is built from the method: lower case, the dot turned into an underscore, and
  // "_response" added.
  EXPECT_EQ(AccountReplyRoot(L"UserIntf.getCaptcha"), "userintf_getcaptcha_response");
  EXPECT_EQ(AccountReplyRoot(L"CommonAccount.getUserInfo"), "commonaccount_getuserinfo_response");
}

// The URL carries only "parad" and "from"; "res_mode" and "sig" travel inside the cipher,
// and the request never falls back to plain http.
TEST(CmdContext, RequestEncryptsTheSignedQueryAndSendsItOverHttps) {
  SuiteRoots roots;
  SetAccountApiHost(L"passport.example");
  SetAccountParamKey("q3mzt5wk");
  SetAccountSignSecret(L"salt12345");
  OneTaskSource source;
  CmdContext context(&source);
  CSignRequest cookies;
  cookies.AddParam("Q", "q v");
  // Request prepares and sends in one step; the start URL is there without a separate Start.
  context.Request(nullptr, kAccountReply, Captcha(), cookies);
  const std::string url = source.task.startUrl;
  ASSERT_EQ(url.rfind("https://passport.example/api.php?parad=", 0), 0u) << url;
  const size_t from = url.find("&from=zoz_evova");
  ASSERT_NE(from, std::string::npos);
  // "&from=zoz_evova" is 15 characters long, so this proves that nothing follows it in the URL.
  EXPECT_EQ(from + 15, url.size());
  // The only retry address is the same https URL, so a retry cannot leave TLS either.
  EXPECT_EQ(source.task.options, (std::vector<std::pair<std::string, std::string>>{{"retry_url", url}}));
  EXPECT_EQ(source.task.intOptions["timeout"], 60);
  EXPECT_EQ(source.task.intOptions["retry"], 2);
  EXPECT_EQ(source.task.headers["Cookie"], "Q=q+v; ");
  // Undo the encoding: the plain query is the signed pairs with res_mode.
  std::string encoded = url.substr(39, from - 39), base64;
  // Undoes percent-encoding only, so a Base64 plus must have been sent as %2B: hex 2B is 43, the
  // code of '+'. The extra step of 2 together with the loop's own skips the three characters of an
  // escape.
  for (size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] == '%') {
      base64 += static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      base64 += encoded[i];
    }
  }
  CSignRequest signedPairs = Captcha();
  // Added before signing, because the signature covers res_mode as well.
  signedPairs.AddParam("res_mode", "1");
  const CString sig = signedPairs.Sign(L"salt12345");
  // Requests and replies share one cipher and key, so the reply decoder can open the request. The
  // plain query ends in '&', after the sig.
  EXPECT_EQ(DecryptReply(base64.data(), base64.size()),
            "method=UserIntf.getCaptcha&from=zoz_evova&res_mode=1&sig=" + win::WideToUtf8(sig.view()) + "&");
  EXPECT_EQ(context.Method(), L"UserIntf.getCaptcha");
  // The salt outlives this test, so the one used by the round trip below is put back.
  SetAccountSignSecret(L"vq7Lm2xK9");
}

TEST(CmdContext, RepliesAreDecryptedAndJudgedByTheirRootAndErrnoChild) {
  SuiteRoots roots;
  // Has to come before the table, whose rows already encrypt their bodies with this key.
  SetAccountParamKey("q3mzt5wk");
  struct Case {
    const char* name;
    int state, status;
    // Here errno is a child element, not an attribute of the root. The "bad padding" row keeps 24
    // Base64 characters, which decode to 18 bytes and so do not fill whole 8-byte DES blocks. A
    // document that decrypts but stops in the middle of a tag gets 60001, the other unusable
    // bodies 60000.
    std::string body;
    int type, code;
    std::string formatEx;
  } cases[] = {
      {"ok", 2, 200, EncryptedReply("<userintf_getcaptcha_response><errno>0</errno><sc>1</sc></userintf_getcaptcha_response>"),
       kCmdOk, 0, "ok"},
      {"no errno", 2, 200, EncryptedReply("<userintf_getcaptcha_response/>"), kCmdOk, 0, "ok"},
      {"logic", 2, 200,
       EncryptedReply("<userintf_getcaptcha_response><errno>1001</errno><errmsg>签名错误</errmsg></userintf_getcaptcha_response>"),
       kCmdLogic, 1001, "err: Unknown,code: 1001,msg:签名错误"},
      {"root response", 2, 200, EncryptedReply("<response><errno>0</errno></response>"), kCmdServerProtocol, 60000,
       "err: ServerProtocol,code: 60000"},
      {"cut document", 2, 200, EncryptedReply("<userintf_getcaptcha_response><errno>0</er"), kCmdServerProtocol, 60001,
       "err: ServerProtocol,code: 60001"},
      {"not encrypted", 2, 200, "<userintf_getcaptcha_response/>", kCmdServerProtocol, 60000,
       "err: ServerProtocol,code: 60000"},
      {"bad padding", 2, 200, EncryptedReply("<userintf_getcaptcha_response/>").substr(0, 24), kCmdServerProtocol, 60000,
       "err: ServerProtocol,code: 60000"},
      {"empty", 2, 200, "", kCmdNetwork, 0, "err: Network,code: 0"},
      {"514", 3, 514, "", kCmdServer, 514, "err: Server,code: 514"},
  };
  OneTaskSource source;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CmdContext context(&source);
    // Also fixes the method, from which the expected root element of the reply follows.
    context.Request(nullptr, kAccountReply, Captcha(), CSignRequest());
    source.task.Finish(c.state, c.status, c.body);
    const XmlNode* root = context.ParseResponse();
    EXPECT_EQ(root != nullptr, c.type == kCmdOk);
    EXPECT_EQ(context.Error().type, c.type);
    EXPECT_EQ(context.Error().code, c.code);
    // FormatEx words its text differently from Format: a Logic result starts with "err: Unknown",
    // and the message follows "msg:".
    EXPECT_EQ(win::WideToUtf8(context.Error().FormatEx().view()), c.formatEx);
  }
}

TEST(CmdContext, WithoutALibraryNothingIsSent) {
  CNewLoginMgr manager;
  // A manager with no library attached has no task to give, and the context must accept the null.
  EXPECT_EQ(manager.CreateTask(), nullptr);
  CmdContext& context = manager.Context(CNewLoginMgr::kSmsContext);
  context.Request(nullptr, kAccountReply, Captcha(), CSignRequest());
  EXPECT_EQ(context.Task(), nullptr);
  // With no task there are no headers, so even the call with a null buffer and size 0 must simply
  // answer 0.
  EXPECT_EQ(context.GetResponseHeader(L"errno", nullptr, 0), 0);
}

// Against the stand-in over TLS: a captcha and the user's details through the account
// manager's contexts, and the service's refusals and broken replies as codes.
TEST(CmdContextStandIn, AccountApiRoundTripAndBrokenReplies) {
  SuiteRoots roots;
  SetAccountParamKey("q3mzt5wk");
  SetAccountSignSecret(L"vq7Lm2xK9");
  cloudservice::testing::CloudServer server({.tls = true});
  ASSERT_TRUE(server.running());
  auto account = server.CreateAccount("40001");
  SetAccountApiHost(win::Utf8ToWide(server.hostPort()));
  commands_test::Library library(server);
  MessageWindow window;
  // Declared after the library and the window, so it is destroyed before them.
  CNewLoginMgr manager;
  manager.AttachHttpLibrary(library.get());
  CSignRequest cookies;
  cookies.AddParam("Q", account.q.c_str());
  cookies.AddParam("T", account.t.c_str());

  // Sends through one context, waits for its message and returns the context named there. The
  // reference is to the manager's own object, so a later send with the same id changes what it
  // refers to.
  auto send = [&](CNewLoginMgr::ContextId id, const CSignRequest& parameters) -> CmdContext& {
    EXPECT_TRUE(manager.Send(id, window.hwnd, kAccountReply, parameters, cookies));
    MSG msg{};
    EXPECT_TRUE(window.WaitFor(kAccountReply, &msg));
    // The message must name the very context that was used, since the manager holds several that
    // share one window and message number.
    EXPECT_EQ(reinterpret_cast<CmdContext*>(msg.lParam), &manager.Context(id));
    return *reinterpret_cast<CmdContext*>(msg.lParam);
  };

  CmdContext& captcha = send(CNewLoginMgr::kCaptchaContext, Captcha());
  const XmlNode* root = captcha.ParseResponse();
  ASSERT_NE(root, nullptr) << win::WideToUtf8(captcha.Error().FormatEx().view());
  EXPECT_EQ(cloudreq::FirstChild(root, "sc")->value_size(), 16u);
  // Returned to its idle state, as this context is used again below; `root` is not read again
  // before it is reassigned.
  captcha.Reset();

  CSignRequest info;
  info.AddParam("method", "CommonAccount.getUserInfo");
  // A context is not tied to a method: the mail context serves just as well for the user's
  // details.
  CmdContext& user = send(CNewLoginMgr::kMailContext, info);
  root = user.ParseResponse();
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(cloudreq::FirstChild(cloudreq::FirstChild(root, "user"), "nickname")->value(), "40001");

  CSignRequest rename;
  rename.AddParam("method", "UserIntf.modifyNickName");
  // The empty name is refused by the service itself, so its code and text must come through in the
  // error.
  rename.AddParam("nickname", "");
  CmdContext& refused = send(CNewLoginMgr::kSmsContext, rename);
  EXPECT_EQ(refused.ParseResponse(), nullptr);
  EXPECT_EQ(win::WideToUtf8(refused.Error().FormatEx().view()), "err: Unknown,code: 1000,msg:bad nickname");

  // A salt the service does not share: its signature check refuses the request.
  SetAccountSignSecret(L"other9chr");
  CmdContext& unsigned_ = send(CNewLoginMgr::kCaptchaContext, Captcha());
  EXPECT_EQ(unsigned_.ParseResponse(), nullptr);
  EXPECT_EQ(unsigned_.Error().code, 1001);
  // Put back before the faults are tried; otherwise the signature refusal could hide them.
  SetAccountSignSecret(L"vq7Lm2xK9");

  struct Broken {
    cloudservice::testing::FaultSpec fault;
    // -1 means that the code is not compared and only the type counts.
    int type, code;
  } broken[] = {
      {{.method = "api.php", .count = 10, .truncate = true}, kCmdServerProtocol, -1},
      {{.method = "api.php", .count = 10, .drop = true}, kCmdNetwork, -1},
      {{.method = "api.php", .count = 10, .errnoValue = 5, .httpStatus = 514, .errmsg = "busy"}, kCmdServer, 5},
      {{.method = "api.php", .count = 10, .httpStatus = 200}, kCmdNetwork, 0},
  };
  for (const Broken& b : broken) {
    ASSERT_TRUE(server.SetFault(b.fault));
    CmdContext& context = send(CNewLoginMgr::kCaptchaContext, Captcha());
    // None of the faults may yield a document, whichever stage they strike.
    EXPECT_EQ(context.ParseResponse(), nullptr);
    EXPECT_EQ(context.Error().type, b.type) << win::WideToUtf8(context.Error().FormatEx().view());
    if (b.code >= 0) {
      EXPECT_EQ(context.Error().code, b.code);
    }
    // Cleared on each turn, so that one fault is in force at a time.
    server.ClearFaults();
  }
  // Unloaded while the library, server and window still exist.
  manager.Unload();
}
