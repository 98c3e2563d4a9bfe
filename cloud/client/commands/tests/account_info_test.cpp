/*
 * Checks the account requests and the tip files, first without a network and then against a local
 * TLS server. The offline tests compare a signed URL, feed small ini files to the tip parser and
 * confirm that a requester without a library refuses its work. The round trip attaches a library,
 * starts requests and waits for a window message before it reads the matching callback's result.
 * Salt and service host are set through free functions, so a test has to set them before it builds
 * or sends a request.
 */
#include "commands/account_info.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "command_test_support.h"
#include "foundation/client_secrets.h"
#include "foundation/install_info.h"
#include "suite_roots.h"

using namespace skydesk;
using commands_test::MessageWindow;

namespace {

// Overwrites the same file on each call, so only the latest body can be parsed. The body brings
// its own CRLF line ends.
std::filesystem::path WriteTip(const SuiteRoots& roots, const std::string& body) {
  const std::filesystem::path file = roots.Root("SUITE_DATA_HOME") / "downloaded_tip.ini";
  std::ofstream(file) << "[skydesk_tip]\r\n" << body;
  return file;
}

// Channel and version are fixed to the values that the matching Pid and Ver lines below name; only
// the draw varies.
TipClient Client(uint64_t draw) {
  TipClient client;
  client.channel = L"ch01";
  client.version = L"2.0.0.5";
  client.draw = draw;
  return client;
}

}  // namespace

// The address of an account request, byte for byte: https, and "sig" over the query's
// pieces sorted byte-wise with the account salt (MD5 worked out beside the test).
TEST(AccountInfo, SignedAccountUrlIsHttpsWithTheSigOfTheSortedPieces) {
  SetAccountSignSecret(L"vq7Lm2xK9");
  SetAccountServiceHost(L"i.example");
  const CString query =
      L"method=CommonAccount.getUserInfo&from=zoz_evova&v=v1.1&fields=nickname&format=xml&mid=abc&modulever=1.0.0.1";
  // The query keeps the caller's order in the URL, with the sig appended. Sorting matters only for
  // the hash.
  EXPECT_EQ(AccountInfoRequester::SignedAccountUrl(query),
            L"https://i.example/intf.php?" + query + L"&sig=ce0a42e1c9c722152a0d42e192a2e09f");
}

TEST(AccountInfo, TipsAreShownOnlyToMatchingDrawnClientsAndOnlyOnce) {
  SuiteRoots roots;
  struct Case {
    const char* name;
    std::string ini;
    uint64_t draw;
    bool shown;
    // The rate is held against the last two digits of the draw: with Rate=30, draw 129 gives 29
    // and is shown, while 130 gives 30 and is not. A ShowDelay of 45 is used as it stands, 600 is
    // replaced by the draw's remainder (1234 % 600 = 34), and a missing one becomes 60.
    int delay;
  } cases[] = {
      {"no id", "Rate=100\r\n", 0, false, 0},
      {"defaults", "id=3\r\n", 99, true, 60},
      {"rate 0", "id=3\r\nRate=0\r\n", 0, false, 0},
      {"rate 100", "id=3\r\nRate=100\r\n", 99, true, 60},
      {"rate 30 drawn", "id=3\r\nRate=30\r\n", 129, true, 60},
      {"rate 30 not drawn", "id=3\r\nRate=30\r\n", 130, false, 0},
      {"delay 45 kept", "id=3\r\nShowDelay=45\r\n", 1234, true, 45},
      {"delay 600 drawn below", "id=3\r\nShowDelay=600\r\n", 1234, true, 1234 % 600},
      {"versions with blanks", "id=3\r\nVer=1.0.0.1, 2.0.0.5\r\nPid=ch01\r\nDevType=pc,ui\r\n", 5, true, 60},
      {"short version", "id=3\r\nVer=2.0.0\r\n", 5, false, 0},
      {"other channel", "id=3\r\nPid=ch02\r\n", 5, false, 0},
      {"other device", "id=3\r\nDevType=phone\r\n", 5, false, 0},
  };
  for (const Case& c : cases) {
    TipTask tip;
    // The cases can share id 3 because parsing alone does not mark a tip as shown.
    const bool shown = CTipIni::ParseTask(win::Utf8ToWide(WriteTip(roots, c.ini).string()), Client(c.draw), tip);
    EXPECT_EQ(shown, c.shown) << c.name;
    // The delay means something only for an accepted tip; the zeros in the refused rows are never
    // compared.
    if (shown) {
      EXPECT_EQ(tip.showDelay, c.delay) << c.name;
    }
  }
  TipTask tip;
  // Height and Rate are left out, so the checks below see their defaults of 150 and 100 beside the
  // width that was given.
  const CString file = win::Utf8ToWide(WriteTip(roots, "id=7\r\nWidth=320\r\nImage=https://x/p.png\r\nURL=https://x/\r\n").string());
  ASSERT_TRUE(CTipIni::ParseTask(file, Client(1), tip));
  EXPECT_EQ(tip.width, 320);
  EXPECT_EQ(tip.height, 150);
  EXPECT_EQ(tip.rate, 100);
  EXPECT_EQ(tip.image, L"https://x/p.png");
  EXPECT_FALSE(CTipIni::IsTaskShown(7));
  EXPECT_EQ(CTipIni::MarkTaskShown(7), 1);
  EXPECT_TRUE(CTipIni::IsTaskShown(7));
  // The file and the client are the same as in the accepted parse above; only the shown mark has
  // changed, and it alone turns the answer to false.
  EXPECT_FALSE(CTipIni::ParseTask(file, Client(1), tip));
  // "tip.ini" as it lies in the client's data folder.
  std::ifstream in(win::WideToUtf8(CTipIni::ShownFile().view()), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // The id becomes part of the key: 7 is stored as "task7". The comparison includes the CRLF line
  // ends.
  EXPECT_EQ(bytes, "[task]\r\ntask7=1\r\n");
}

TEST(AccountInfo, WithoutTheLibraryEveryRequestIsRefused) {
  SuiteRoots roots;
  AccountInfoRequester requester;
  // Release has to cope with a requester that never had a library attached.
  requester.Release();
  EXPECT_FALSE(requester.RequestUserInfo());
  EXPECT_FALSE(requester.ModifyNickName(L"x"));
  EXPECT_FALSE(requester.DownloadTipImage(L"/tmp/none"));  // no image URL either
}

// Against the stand-in over TLS: the nickname is read, changed and read again, and the
// service's refusals and broken replies reach the window as codes.
TEST(AccountInfoStandIn, NicknameRoundTripOverHttps) {
  SuiteRoots roots;
  SetAccountSignSecret(L"vq7Lm2xK9");
  cloudservice::testing::CloudServer server({.tls = true});
  ASSERT_TRUE(server.running());
  auto account = server.CreateAccount("60001");
  // The address comes from the running server, so the host can be set only after it has started.
  SetAccountServiceHost(win::Utf8ToWide(server.hostPort()));
  commands_test::Library library(server);
  MessageWindow window;
  // Locals are destroyed in reverse order, so the requester goes before the window, library and
  // server it works with.
  AccountInfoRequester requester;
  requester.AttachHttpLibrary(library.get());
  ASSERT_TRUE(requester.Init(win::Utf8ToWide(account.LoginText()), window.hwnd));
  MSG msg{};

  ASSERT_TRUE(requester.RequestUserInfo());
  // Replies arrive asynchronously. The callback's result may be read only after its message has
  // come, otherwise it could still be that of an earlier request.
  ASSERT_TRUE(window.WaitFor(WM_ACCOUNT_NICKNAME, &msg));
  EXPECT_EQ(msg.wParam, 0u);
  // A new account's nickname is its own id until it is changed.
  EXPECT_EQ(requester.NickNameCallback().Result().value, L"60001");

  // The blank, plus, slash and Chinese characters would each be damaged by missing or doubled URL
  // escaping. Reading the name back from the service below proves that it was stored intact, not
  // just echoed.
  ASSERT_TRUE(requester.ModifyNickName(L"车行 A+B/C"));
  ASSERT_TRUE(window.WaitFor(WM_ACCOUNT_NICKNAME_SET, &msg));
  EXPECT_EQ(requester.ModifyCallback().Result().value, L"车行 A+B/C");
  ASSERT_TRUE(requester.RequestUserInfo());
  ASSERT_TRUE(window.WaitFor(WM_ACCOUNT_NICKNAME, &msg));
  EXPECT_EQ(requester.NickNameCallback().Result().value, L"车行 A+B/C");

  ASSERT_TRUE(requester.RequestBindAccount());
  ASSERT_TRUE(window.WaitFor(WM_ACCOUNT_BIND_ACCOUNT, &msg));
  EXPECT_EQ(requester.BindAccountCallback().Result().value, L"60001");

  ASSERT_TRUE(requester.ModifyNickName(CString(L'x', 40)));  // too long for the service
  ASSERT_TRUE(window.WaitFor(WM_ACCOUNT_NICKNAME_SET, &msg));
  // The service answered properly but said no, so the type is Logic and the code is the service's
  // own.
  EXPECT_EQ(requester.ModifyCallback().Result().type, kCmdLogic);
  EXPECT_EQ(requester.ModifyCallback().Result().code, 1000);

  struct Broken {
    cloudservice::testing::FaultSpec fault;
    int type;
  } broken[] = {
      {{.method = "CommonAccount.getUserInfo", .count = 10, .truncate = true}, kCmdServerProtocol},
      {{.method = "CommonAccount.getUserInfo", .count = 10, .httpStatus = 514}, kCmdServer},
      {{.method = "CommonAccount.getUserInfo", .count = 10, .httpStatus = 200}, kCmdServerProtocol},
  };
  for (const Broken& b : broken) {
    // One fault is in force per turn; it is cleared at the end so that it cannot colour the next
    // request.
    ASSERT_TRUE(server.SetFault(b.fault));
    ASSERT_TRUE(requester.RequestUserInfo());
    ASSERT_TRUE(window.WaitFor(WM_ACCOUNT_NICKNAME, &msg));
    EXPECT_EQ(requester.NickNameCallback().Result().type, b.type);
    server.ClearFaults();
  }

  // Cookies the service does not know: refused with its login error.
  ASSERT_TRUE(requester.Init(L"Q=x;T=y;", window.hwnd));
  ASSERT_TRUE(requester.RequestUserInfo());
  ASSERT_TRUE(window.WaitFor(WM_ACCOUNT_NICKNAME, &msg));
  // The second Init replaced the cookies of the first, so this request no longer speaks for the
  // account.
  EXPECT_EQ(requester.NickNameCallback().Result().code, 2000);

  // A tip file and its picture come down to the files named for them.
  const std::string tip = (roots.Root("SUITE_DATA_HOME") / "tip_download.ini").string();
  // Downloads get their window here, separately from the one given to Init.
  ASSERT_TRUE(requester.SetDownloadNotify(window.hwnd));
  ASSERT_TRUE(requester.DownloadTipIni(win::Utf8ToWide(server.baseUrl() + "/speedtest.css"), win::Utf8ToWide(tip)));
  ASSERT_TRUE(window.WaitFor(WM_ACCOUNT_TIP_INI, &msg));
  // The result of a download is the local path, not the content.
  EXPECT_EQ(requester.IniCallback().Result().value, win::Utf8ToWide(tip));
  // The served body is no real tip file. It is stored unparsed, and its full 262144 bytes must
  // arrive.
  EXPECT_EQ(std::filesystem::file_size(tip), 256u * 1024u);
  TipTask picture;
  picture.image = win::Utf8ToWide(server.baseUrl() + "/speedtest.dat");
  // The image URL is taken from the tip task, so the task must be set before DownloadTipImage,
  // which returns false without a URL.
  requester.SetTipTask(picture);
  const std::string image = (roots.Root("SUITE_DATA_HOME") / "tip.png").string();
  ASSERT_TRUE(requester.DownloadTipImage(win::Utf8ToWide(image)));
  ASSERT_TRUE(window.WaitFor(WM_ACCOUNT_TIP_IMAGE, &msg));
  EXPECT_EQ(requester.ImageCallback().Result().value, win::Utf8ToWide(image));

  // Released while a reply is on its way: the reply reaches no one, and nothing breaks.
  ASSERT_TRUE(server.SetFault({.method = "CommonAccount.getUserInfo", .delayMs = 300}));
  ASSERT_TRUE(requester.RequestUserInfo());
  // The 300 ms delay keeps the reply outstanding at this point, so Release really meets a running
  // request.
  EXPECT_EQ(requester.Release(), 1);
  EXPECT_FALSE(window.WaitFor(WM_ACCOUNT_NICKNAME, &msg, 1));
  // A released requester refuses work just like one that never had a library.
  EXPECT_FALSE(requester.RequestUserInfo());
}
