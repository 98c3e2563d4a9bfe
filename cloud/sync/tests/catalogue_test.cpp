// Every builder of the method catalogue as the sender puts it on the wire: the URL with the
// signed query, the headers with the method's parameters in the cookie, the library options
// and the body, each compared whole. The signatures were worked out apart from this code
// (MD5 over the sorted common parameters and the test salt), as was the AES-256-CBC
// ciphertext of the upload bodies under the test's transfer key.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "sync/request/catalogue.h"
#include "sync/request/request_compose.h"
#include "service_settings.h"

using namespace skysync;

namespace {

// Turns two hex digits into one byte, so "f56c" gives 0xF5 0x6C. A lone last digit is ignored. The
// expected ciphertexts are written this way because they hold unprintable bytes.
std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// Signatures of the common parameters with rtick 77 (user u1, device "dev9" named "pc 1",
// type 2, version 3.1).
const std::map<std::string, std::string> kSigns = {
    {"User.getConfigV4", "90eb81c5f1f9c50795641d7826eb4b8b"},  {"User.queryConfigV4", "67c6c51ef0c860a773bfc6ac3a7b212a"},
    {"User.login", "2c4e461cae2d1f48c4bc696d4beb2fa6"},        {"User.getUserDetail", "d380bbbba6b7fc98b55d0bd8ad835c7f"},
    {"File.getVersion", "d2d747215672072704e3443f437e2319"},   {"File.getNodeList", "9d647e0502b4d98cd0e33412e0cbc2fa"},
    {"File.createDir", "f089888bb9521a4b6048beef130906a4"},    {"File.delete", "d88f25d08a2c967443cb5019744b7ae8"},
    {"File.renameV2", "48a566c2e7f9a5a1bc3cd30a26d3a772"},     {"File.move", "6fbe2d70d8147977a1ff8098c2159453"},
    {"Sync.getDownloadInfoV4", "56bf0a674d26b773385ec2809f1cf6d8"},
    {"Download.getMetaInfo", "2b12a991e0b89623f8afedbcc52a1d2b"},
    {"Download.downloadBlock", "7b7ed17791837f888d412c0cc90f18bf"}, {"Sync.getAddrV4", "3138a50e4ebc93142f42545cd0f17d31"},
    {"Upload.request", "20a53a5065f1dc35c0c9ab05dc458b30"},    {"Upload.block", "480d5d6a6f9147a7c7185c6135d5c28d"},
    {"Upload.commit", "f63081c1eea42a0f8e7fdbea5d9171bd"},     {"Sync.addFile", "17ca9752b74d180fe8020acd553637f4"},
    {"Upload.uploadFile", "f7d1a4d64162b58c2b7dc47b13e961e9"}, {"Webapi.active", "82a4eae1a89aa99cda68a14a29dbb531"},
    {"User.getUserDevices", "539f5db133a12c917d95345b36e0d0f0"},
    {"Task.rewardLarkonPrivilege", "c641e59c37115c512b7416c9087b4441"}, {"Sms.issue", "4287009596f76da2ca86fe386172d895"},
    {"Task.clientTask", "6b37991f83986955b9ad343548fb6aaf"},   {"Task.getInfo", "e013bee5c5d5917034a1661c589eb82f"},
    {"Webapi.signin", "314cd9bc9a7e7ba654baf10844c37ccd"},     {"User.getUserLevelInfo", "d6805bd30b9980a614ad667d674415d4"},
    {"Link.createFile", "6197a0843b1d6fd2a2e85391b6c7c86e"},   {"Link.sendSmsOremail", "24fb882825051e9942ca88068422189d"},
    {"Link.cancelShareLink", "acc26c9b785585d38ea6d4e54a2deb65"}, {"Link.setShareLinkPwd", "929d5ab959a3efe6b9e26fcf1a33819d"},
    {"Incr.getBgsp", "c416245d03c3abf5e5da7a91687fd4de"},      {"Incr.getGlobalNodes", "d7b5a412a304581b499bdba77e5b3704"},
    {"Incr.getIncrGlobal", "baf57cacab475d70be159bec3db412ae"},
};

// Builds the query expected for a method with rtick 77. The method is the sole part that varies,
// and the signature follows from it, so the two User.login rows share one query although their
// cookies differ. A method without an entry in kSigns makes at() throw, so a row for a new method
// needs its signature there first.
std::string Query(const std::string& method) {
  return "method=" + method + "&qid=u1&devtype=2&v=3.1&devid=dev9&devname=pc%201&rtick=77&sign=" + kSigns.at(method) +
         "&ofmt=xml&pid=p7&";
}

class CatalogueTest : public skysync::testing::ServiceSettingsTest {
 protected:
  // The base class sets up the service settings before the session gets its values. The key is 32
  // bytes and the IV 16, the sizes AES-256-CBC requires; the expected ciphertexts depend on both.
  // The second test calls this again, so it has to stay repeatable.
  void SetUp() override {
    ServiceSettingsTest::SetUp();
    session_.token = "tok";
    session_.key = std::string(32, 'k');
    session_.iv = std::string(16, 'i');
  }
  SenderSession session_;
};

TEST_F(CatalogueTest, EveryBuilderOnTheWire) {
  // Given in upper case and without spaces on purpose: the cookies below expect "q=a; t=b; ", with
  // the names in lower case and a space after each semicolon.
  const std::string qt = "Q=a;T=b;";
  // The old path, the new path, the creation and change times, the attributes and the folder flag.
  // A file path goes out as "/d/f.txt".
  const EventPaths file{L"\\d\\f.txt", L"\\d\\g.txt", 1, 2, 32, false};
  // The folder flag adds a closing slash and the space is escaped, so "\d\n e" is expected as
  // "/d/n%20e/".
  const EventPaths folder{L"\\d\\n e", L"\\e", 1, 2, 16, true};
  BlockInfo block;
  block.index = 1;
  block.size = 4;
  // Above 4294967296, so an offset cut to 32 bits anywhere on the way to the request XML would
  // show.
  block.offset = 5000000000LL;
  block.hash = L"bh";
  const UploadFile upload{L"\\f", L"H", L"TK", 10, 1, 2, 32};
  // The block's size is 20 but the data given is 9 bytes and marked compressed, so the row can
  // tell bsize=20 from compress_size=9. Encryption then pads the 9 bytes to one 16-byte cipher
  // block, which compress_size does not count.
  UploadBlockData part{L"TID", L"BH", 20, 0, 5000000000ULL, "blockdata", true};

  // One row per builder call with everything expected of it. The call is wrapped in a function so
  // that it runs inside the loop, under that row's trace. Columns are positional, so a new field
  // has to be added to all rows in the same place.
  const struct {
    std::function<SendRequest()> build;
    // The cookie is compared as one string, so the order counts: in these rows the token, where
    // one is sent, comes last. The configuration requests carry none.
    std::string method, site, cookie;  // site: scheme and host
    // The timeout and retry values are expected as option text; a retry of -1 is passed on as "-1"
    // rather than left out.
    int timeout, retry;
    int32_t bodyMode;
    // The form field name is set just for the two kBodyForm rows. Their lists are joined with "|":
    // the share paths arrive escaped, as "/d/a%20b%7C/c/", while the recipients b@x and a@x arrive
    // sorted and unescaped, as "a@x|b@x".
    std::string field, body;
  } rows[] = {
      {[&] { return catalogue::GetConfig(qt); }, "User.getConfigV4", "http://login.test", "q=a; t=b; ", 20, -1, kBodyNone, "", ""},
      {[&] { return catalogue::QueryConfig(qt); }, "User.queryConfigV4", "http://dns.test", "q=a; t=b; ", 20, 2, kBodyNone, "", ""},
      {[&] { return catalogue::Login(qt); }, "User.login", "http://api.test", "q=a; t=b; sv=1; token=tok; ", 240, -1, kBodyNone, "", ""},
      {[&] { return catalogue::LevelLogin(qt); }, "User.login", "http://api.test", "q=a; t=b; token=tok; ", 240, -1, kBodyNone, "", ""},
      {[] { return catalogue::GetUserDetail(false); }, "User.getUserDetail", "http://api.test", "token=tok; ", 20, -1, kBodyNone, "", ""},
      {[] { return catalogue::GetUserDetail(true); }, "User.getUserDetail", "http://api.test", "token=tok; ", 240, -1, kBodyNone, "", ""},
      {[] { return catalogue::GetVersion(); }, "File.getVersion", "http://api.test", "token=tok; ", 240, 0, kBodyNone, "", ""},
      {[] { return catalogue::GetDirList(L"a\\b"); }, "File.getNodeList", "http://api.test",
       "path=a/b/; start=0; count=1000000; thumb=0; token=tok; ", 240, 0, kBodyNone, "", ""},
      {[&] { return catalogue::CreateDir(folder); }, "File.createDir", "http://api.test",
       "fname=/d/n%20e/; fctime=1; fmtime=2; fattr=16; token=tok; ", 240, -1, kBodyNone, "", ""},
      {[&] { return catalogue::Delete(file); }, "File.delete", "http://api.test", "fname=/d/f.txt; token=tok; ", 240, -1, kBodyNone, "", ""},
      {[&] { return catalogue::Rename(file); }, "File.renameV2", "http://api.test",
       "src_name=/d/f.txt; new_name=/d/g.txt; token=tok; ", 240, -1, kBodyNone, "", ""},
      {[&] { return catalogue::Move(folder); }, "File.move", "http://api.test", "src_name=/d/n%20e/; new_name=/e/; token=tok; ",
       240, -1, kBodyNone, "", ""},
      {[] { return catalogue::GetDownloadInfo(L"\\d\\f.txt"); }, "Sync.getDownloadInfoV4", "http://api.test",
       "fpaths=/d/f.txt; feedback=default; token=tok; ", 20, -1, kBodyNone, "", ""},
      {[] { return catalogue::GetMetaInfo(L"H", L"N", L"DT", L"dl.test", L""); }, "Download.getMetaInfo", "http://dl.test",
       "fhash=H; nid=N; dt=DT; token=tok; ", 20, -1, kBodyNone, "", ""},
      {[] { return catalogue::DownloadBlock(L"BH", L"DT", 2048, true, L"dl.test", L""); }, "Download.downloadBlock",
       "http://dl.test", "bhash=BH; dt=DT; encrypt=2; compress=1; token=tok; ", 20, -1, kBodyNone, "", ""},
      {[] { return catalogue::GetUploadAddr(UploadFile{L"\\d\\f.txt", L"H", L"", 5, 1, 2, 32}); }, "Sync.getAddrV4",
       "http://api.test",
       "fname=/d/f.txt; fsize=5; fhash=H; fctime=1; fmtime=2; fattr=32; fsum=833348c5a933cc03ac83cc0f7cf2fb8a; "
       "feedback=default; token=tok; ",
       240, -1, kBodyNone, "", ""},
      {[&] { return catalogue::UploadRequest(upload, {block}, L"up.test", L""); }, "Upload.request", "http://up.test",
       "fname=/f; fsize=10; fhash=H; fctime=1; fmtime=2; fattr=32; tk=TK; token=tok; ", 240, -1, kBodyFile, "",
       "<?xml version=\"1.0\" encoding=\"utf-8\" ?><request totalblock=\"1\"><block_info bidx=\"1\" bsize=\"4\" "
       "boffset=\"5000000000\" bhash=\"bh\"/></request>"},
      {[&] { return catalogue::UploadBlock(part, L"up.test", L""); }, "Upload.block", "http://up.test",
       "tid=TID; bhash=BH; bidx=0; boffset=5000000000; bsize=20; compress=1; compress_size=9; encrypt=2; token=tok; ", 240,
       -1, kBodyFile, "", FromHex("f56c5363dd77f5c4b21912f365600810")},
      {[] { return catalogue::UploadCommit(L"TID", L"up.test", L""); }, "Upload.commit", "http://up.test",
       "tid=TID; token=tok; ", 240, -1, kBodyNone, "", ""},
      {[] { return catalogue::AddFile(L"\\d\\f.txt", L"TK"); }, "Sync.addFile", "http://api.test",
       "fname=/d/f.txt; tk=TK; token=tok; ", 240, -1, kBodyNone, "", ""},
      {[&] { return catalogue::UploadWholeFile(upload, "whole file", false, L"up.test", L""); }, "Upload.uploadFile",
       "http://up.test", "fname=/f; fsize=10; fhash=H; fctime=1; fmtime=2; fattr=32; tk=TK; encrypt=2; token=tok; ", 240,
       -1, kBodyFile, "", FromHex("81ddb22e149ca5bc70e94507df15adae")},
      {[&] { return catalogue::Activate(qt); }, "Webapi.active", "http://web.test", "q=a; t=b; token=tok; ", 240, -1, kBodyNone, "", ""},
      {[] { return catalogue::GetDevices(); }, "User.getUserDevices", "http://api.test", "token=tok; ", 240, 2, kBodyNone, "", ""},
      {[&] { return catalogue::TaskReward(L"T1", L"text", qt); }, "Task.rewardLarkonPrivilege", "http://web.test",
       "task_id=T1; q=a; t=b; token=tok; ", 240, 4, kBodyNone, "", ""},
      {[] { return catalogue::SendSms(L"138", L"1"); }, "Sms.issue", "http://web.test", "mobile=138; contype=1; token=tok; ",
       240, 0, kBodyNone, "", ""},
      {[] { return catalogue::DoClientTask(L"T2"); }, "Task.clientTask", "http://web.test", "task_id=T2; token=tok; ", 240, 4, kBodyNone, "", ""},
      {[] { return catalogue::GetUserTask(); }, "Task.getInfo", "http://web.test", "token=tok; ", 240, 4, kBodyNone, "", ""},
      {[] { return catalogue::SignIn(); }, "Webapi.signin", "http://web.test", "token=tok; ", 240, 4, kBodyNone, "", ""},
      {[] { return catalogue::GetLevelInfo(); }, "User.getUserLevelInfo", "http://web.test", "token=tok; ", 240, 4, kBodyNone, "", ""},
      {[&] { return catalogue::CreateShare({L"/d/a b", L"/c/"}, qt); }, "Link.createFile", "http://web.test",
       "q=a; t=b; token=tok; ", 240, 4, kBodyForm, "name", "/d/a%20b%7C/c/"},
      {[&] { return catalogue::SendShareLink(ShareLinkRequest{L"http://s/1", L" hi ", {L"b@x", L"a@x"}}, qt); },
       "Link.sendSmsOremail", "http://web.test", "shorturl=http%3A//s/1; q=a; t=b; notes=hi; token=tok; ", 240, 4,
       kBodyForm, "sendlist", "a@x|b@x"},
      {[&] { return catalogue::CancelShare(L"S1", qt); }, "Link.cancelShareLink", "http://web.test",
       "shorturl=S1; q=a; t=b; token=tok; ", 240, 4, kBodyNone, "", ""},
      {[&] { return catalogue::SetSharePassword(L"S1", true, qt); }, "Link.setShareLinkPwd", "http://web.test",
       "shorturl=S1; ispassword=1; q=a; t=b; token=tok; ", 240, 4, kBodyNone, "", ""},
      {[&] { return catalogue::HttpsTest(qt); }, "User.getConfigV4", "https://login.test", "q=a; t=b; ", 240, 0, kBodyNone, "", ""},
      {[] { return catalogue::GetBgsp(); }, "Incr.getBgsp", "http://api.test", "token=tok; ", 240, -1, kBodyNone, "", ""},
      {[] { return catalogue::GetGlobalNodes(L"B", L"G", L"S", 9); }, "Incr.getGlobalNodes", "http://api.test",
       "bgsp=B; gsp=G; count=9; spnid=S; token=tok; ", 240, -1, kBodyNone, "", ""},
      {[] { return catalogue::GetIncrGlobal(L"G", L"", 9); }, "Incr.getIncrGlobal", "http://api.test",
       "gsp=G; count=9; token=tok; ", 240, -1, kBodyNone, "", ""},
  };
  for (const auto& row : rows) {
    // The method alone does not identify a row, since User.login and User.getConfigV4 each appear
    // twice; the cookie tells those apart.
    SCOPED_TRACE(row.method + " " + row.cookie);
    const SendRequest request = row.build();
    // 77 is the rtick the signatures were worked out for; with another value no row would match.
    const RequestPlan plan = ComposeSend(request, session_, 77);
    const std::string host = row.site.substr(row.site.find("//") + 2);
    EXPECT_EQ(plan.url, row.site + "/intf.php?" + Query(row.method));
    // Both host headers are expected to carry the bare name, without the scheme. The comparison
    // covers the order as well as the values.
    const NameValues headers = {{"User-Agent", "2/3.1"}, {"Host", host}, {"X-DRAVIK-HOST", host}, {"Cookie", row.cookie}};
    EXPECT_EQ(plan.headers, headers);
    // A list of pairs rather than a map, because retry_url can occur several times and the order
    // of the options is compared too.
    NameValues options = {{"timeout", std::to_string(row.timeout)}, {"retry", std::to_string(row.retry)},
                          {"retry_delay", "15000"}, {"retry_delay_next", "20"}, {"redirect_mode", "1"}};
    if (request.hostClass == kHostLogin) {
      // The fallback address; over plain http also the login host and the fallback by https.
      const std::string query = "/intf.php?" + Query(row.method);
      const bool https = row.site.rfind("https", 0) == 0;
      // The retry repeats the same signed query at another address, so the signature stays valid.
      // A request that began on https gets no plain http retry.
      options.emplace_back("retry_url", (https ? "https://10.0.0.1" : "http://10.0.0.1") + query);
      if (!https) {
        // The position matters: the plain fallback address comes first, then the login host by
        // https, then the fallback by https.
        options.emplace_back("retry_url", "https://login.test" + query);
        options.emplace_back("retry_url", "https://10.0.0.1" + query);
      }
    }
    // Compared whole, so an extra or missing retry_url fails for requests to other hosts as well.
    EXPECT_EQ(plan.options, options);
    EXPECT_EQ(plan.bodyMode, row.bodyMode);
    EXPECT_EQ(plan.formField, row.field);
    // Rows without a body expect an empty string here, so a builder that starts sending one is
    // noticed.
    EXPECT_EQ(plan.body, row.body);
  }
}

// The counterpart of the upload rows above, with encryption switched off in the settings. One
// upload is uncompressed and the other compressed, to show that the compression values do not
// depend on encryption.
TEST_F(CatalogueTest, UncompressedPartsSendNoCompressionValuesAndPlainBodiesWithoutEncryption) {
  extraIni_ = "[sync]\ntrans_encrypt=0\n";
  // The framework has already run SetUp once, before extraIni_ was filled; the second run is what
  // brings the new ini text into the settings. Without it the bodies would still be encrypted.
  SetUp();
  // Here the size is the data's true length, 9, as nothing is compressed. Index 3 and offset
  // 1572864 agree for blocks of 524288 bytes.
  const UploadBlockData part{L"TID", L"BH", 9, 3, 1572864, "blockdata", false};
  const RequestPlan block = ComposeSend(catalogue::UploadBlock(part, L"up.test", L"u2,u3"), session_, 77);
  // Neither compress, compress_size nor encrypt may appear, not even with a zero value.
  EXPECT_EQ(block.params.ToCookieString(), L"tid=TID; bhash=BH; bidx=3; boffset=1572864; bsize=9; token=tok; ");
  EXPECT_EQ(block.body, "blockdata");
  // The caller's further addresses: the first one carries the request, the rest retry.
  EXPECT_EQ(block.url.rfind("http://u2/intf.php?method=Upload.block&", 0), 0u);
  const RequestPlan whole =
      ComposeSend(catalogue::UploadWholeFile(UploadFile{L"\\f", L"H", L"TK", 4, 1, 2, 32}, "zip!", true, L"up.test", L""),
                  session_, 77);
  EXPECT_EQ(whole.params.ToCookieString(),
            L"fname=/f; fsize=4; fhash=H; fctime=1; fmtime=2; fattr=32; tk=TK; compress=1; compress_size=4; token=tok; ");
  // The caller's bytes are sent as they are; the flag announces data that is already compressed
  // and does not ask for compression.
  EXPECT_EQ(whole.body, "zip!");
}

}  // namespace
