// The service through raw HTTP, as the clients speak it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "api_client.h"
#include "block_store.h"
#include "service.h"
#include "store_checks.h"
#include "wire.h"

namespace fs = std::filesystem;

namespace cloudservice::testing {
namespace {

// Makes repeatable pseudo-random bytes with a linear congruential generator, so a test can rebuild
// a content from its size and seed instead of keeping it. Two calls with one seed agree over their
// common length, so contents meant to share no block need different seeds, not just different
// sizes.
std::string Bytes(size_t size, unsigned seed) {
  std::string out(size, '\0');
  // Unsigned arithmetic wraps modulo 2^32, and multiplying by an odd constant maps different seeds
  // to different start states. Seed 0 is usable too: it starts from 1.
  uint32_t x = seed * 2654435761u + 1;
  for (auto& c : out) {
    x = x * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of such a generator repeat quickly: the lowest
    // byte would cycle after at most 256 characters.
    c = static_cast<char>(x >> 24);
  }
  return out;
}

// Builds the block table posted with Upload.request: one entry for each 512 KiB piece with its
// length, offset and SHA-1. Indices count from 1, offsets from 0. For 528288 bytes it announces
// totalblock 2: block 1 of 524288 bytes at offset 0 and block 2 of 4000 at offset 524288. Empty
// data gives totalblock 0 and no entries.
std::string BlockList(const std::string& data) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\" ?><request totalblock=\"" +
                    std::to_string((data.size() + 524287) / 524288) + "\">";
  for (size_t off = 0, i = 1; off < data.size(); off += 524288, ++i) {
    // substr stops at the end of the data, so the last block may be short. Its bsize is therefore
    // read from the piece itself and not from the block size.
    std::string block = data.substr(off, 524288);
    xml += "<block_info bidx=\"" + std::to_string(i) + "\" bsize=\"" + std::to_string(block.size()) + "\" boffset=\"" +
           std::to_string(off) + "\" bhash=\"" + Sha1Hex(block) + "\"/>";
  }
  return xml + "</request>";
}

// Gives every test a service of its own with account 10001 signed in through `api`, so a test may
// stop, kill or fault the service without touching another. The helpers cut an upload into its
// separate requests, so that a test can stop, repeat or spoil any single step.
class ServiceTest : public ::testing::Test {
 protected:
  // These are ASSERTs because the test bodies rely on a signed-in `api`: a fatal failure in SetUp
  // makes gtest skip the body. The order is fixed, since the account needs a running service and
  // the login needs the account's Q and T values.
  void SetUp() override {
    ASSERT_TRUE(server.running());
    account = server.CreateAccount("10001", "pw-1");
    ASSERT_FALSE(account.q.empty());
    ASSERT_TRUE(api.Login(account));
  }

  // Asks for an upload address, the first step of an upload. Size and hash come from the data, and
  // fsum ties them to the client's qid and the file name under the signing secret, so `c` must
  // have its qid set before. The reply carries either a ticket ("tk") for the next step or
  // autoCommit "1" when the file is placed already.
  ApiResult GetAddr(ApiClient& c, const std::string& fname, const std::string& data, Pairs extra = {}) {
    std::string fhash = ContentHash(data), fsize = std::to_string(data.size());
    Pairs cookie{{"fname", fname},
                 {"fsize", fsize},
                 {"fhash", fhash},
                 {"fctime", "1400000000"},
                 {"fmtime", "1400000001"},
                 {"fattr", "32"},
                 {"fsum", FileSum(c.qid, fhash, fname, fsize, server.signSecret())},
                 {"feedback", "default"}};
    // The extra pairs are appended, not merged: a name that is already in the list above would
    // stand in it twice.
    cookie.insert(cookie.end(), extra.begin(), extra.end());
    return c.Call("Sync.getAddrV4", cookie);
  }

  // Second step: posts the block table under the address ticket. The reply names the transfer
  // ("tid") and tells for each block whether the service holds it already ("found"). It may be
  // called again with the same ticket, which is how a broken upload is resumed.
  ApiResult Compare(ApiClient& c, const std::string& fname, const std::string& data, const std::string& tk) {
    std::string list = BlockList(data);
    return c.Call("Upload.request", {{"fname", fname}, {"fsize", std::to_string(data.size())}, {"fhash", ContentHash(data)},
                                     {"fctime", "1"}, {"fmtime", "2"}, {"fattr", "0"}, {"tk", tk}},
                  &list);
  }

  // Sends one block of a transfer in plain form. `data` is the whole file and `index` counts from
  // 1: index 2 reads from offset 524288. An index whose offset lies past the end of the data makes
  // substr throw.
  ApiResult SendBlock(ApiClient& c, const std::string& tid, const std::string& data, int index) {
    std::string block = data.substr(static_cast<size_t>(index - 1) * 524288, 524288);
    return c.Call("Upload.block", {{"tid", tid}, {"bhash", Sha1Hex(block)}, {"bidx", std::to_string(index)},
                                   {"boffset", std::to_string((index - 1) * 524288)}, {"bsize", std::to_string(block.size())}},
                  &block);
  }

  // Address, compare, every missing block, commit and add; answers the add reply. `extra`
  // goes with the address and the add.
  ApiResult UploadBlocks(ApiClient& c, const std::string& fname, const std::string& data, Pairs extra = {}) {
    // The extra pairs go with the address already because content the service holds is placed by
    // this very request, with no add after it.
    auto addr = GetAddr(c, fname, data, extra);
    // A refusal and an instant upload both end here, and the caller gets the address reply.
    // Callers can therefore check Errno() without knowing which path was taken, but only the add
    // reply comes from the full path.
    if (addr.Errno() != "0" || addr.Attr("autoCommit") == "1") return addr;
    auto cmp = Compare(c, fname, data, addr.Attr("tk"));
    std::string tid = cmp.Attr("tid");
    // The division rounds up: 1 to 524288 bytes make one block, 524289 bytes make two, and empty
    // data makes none.
    for (int i = 1; i <= static_cast<int>((data.size() + 524287) / 524288); ++i) {
      std::string found;
      size_t at = 0;
      // Each search starts one past the previous hit, so i searches end at the i-th block_info.
      // This relies on the reply listing the blocks in index order.
      for (int k = 0; k < i; ++k) at = cmp.body.find("<block_info", at + 1);
      found = XmlAttr(cmp.body.substr(at), "block_info", "found");
      // Only blocks the service lacks are sent, so an upload that shares blocks with stored
      // content skips them here without the test asking for it.
      if (found != "1") {
        EXPECT_EQ(SendBlock(c, tid, data, i).Errno(), "0");
      }
    }
    auto commit = c.Call("Upload.commit", {{"tid", tid}});
    EXPECT_EQ(commit.Errno(), "0");
    // The add takes the tickets of the commit reply, "tk" and "etk", not the ticket of the
    // address. The extra pairs are repeated because on this path it is the add that places the
    // file, so a base version or is_createdir has to reach it as well.
    Pairs add{{"fname", fname}, {"tk", commit.Attr("tk")}, {"etk", commit.Attr("etk")}};
    add.insert(add.end(), extra.begin(), extra.end());
    return c.Call("Sync.addFile", add);
  }

  // Fetches a file as a client does: the download info gives the ticket and node, the meta info
  // lists the blocks, and each block is fetched by its hash and joined in listed order. `compress`
  // and `encrypt` choose only the form on the wire, so all four combinations must return the same
  // bytes. Failures are EXPECTs, since a function that returns a value cannot use ASSERT.
  std::string Download(ApiClient& c, const std::string& path, bool compress, bool encrypt) {
    auto info = c.Call("Sync.getDownloadInfoV4", {{"fpaths", path}, {"feedback", "default"}});
    EXPECT_EQ(info.Errno(), "0") << info.body;
    std::string dt = info.Attr("dt", "file_info");
    auto meta = c.Call("Download.getMetaInfo", {{"fhash", info.Attr("fhash", "file_info")}, {"nid", info.Attr("nid", "file_info")}, {"dt", dt}});
    std::string out;
    size_t at = 0;
    while ((at = meta.body.find("<block_info", at + 1)) != std::string::npos) {
      std::string bhash = XmlAttr(meta.body.substr(at), "block_info", "bhash");
      size_t bsize = std::stoul(XmlAttr(meta.body.substr(at), "block_info", "bsize"));
      Pairs cookie{{"bhash", bhash}, {"dt", dt}, {"open_app_id", "cloud"}};
      if (encrypt) cookie.emplace_back("encrypt", "2");
      if (compress) cookie.emplace_back("compress", "1");
      auto block = c.Call("Download.downloadBlock", cookie);
      EXPECT_EQ(block.status, 200);
      std::string data = block.body, plain;
      // The layers come off in the reverse order of packing: content is compressed first and
      // encrypted second, so it is decrypted before it is unpacked. The uncompress step needs
      // bsize, the length of the block before packing.
      if (encrypt) {
        EXPECT_TRUE(AesDecrypt(c.key, c.iv, data, &plain));
        data = plain;
      }
      if (compress) {
        EXPECT_TRUE(ZlibUncompress(data, bsize, &plain));
        data = plain;
      }
      // The hash is the one of the plain block, so it is compared only after both layers are off.
      EXPECT_EQ(Sha1Hex(data), bhash);
      out += data;
    }
    return out;
  }

  // A poll limit of one second keeps the test that waits for a poll to time out short. The service
  // is declared before `api` because members are built in this order and destroyed in reverse: the
  // client is made from a service that exists and is gone before it.
  CloudServer server{ServerOptions{.pollTimeoutSeconds = 1}};
  AccountCookies account;
  ApiClient api{server};
};

// Each case breaks one part of a request and keeps the others good, so that the error number tells
// which check refused it. The token cases carry a valid signature, and the unknown method has both
// a valid signature and a valid token.
TEST_F(ServiceTest, RefusesUnsignedBadlySignedAndUnauthenticatedRequests) {
  struct Case {
    const char* name;
    std::string path;
    std::string cookie;
    const char* errnoValue;
  };
  std::string good = ApiQuery("File.getVersion", api.qid, server.signSecret());
  std::string tampered = good;
  // Changes one signed pair after signing and keeps the old signature. The replacement has the
  // same 11 characters' length, so only the value differs.
  tampered.replace(tampered.find("devid=dev-1"), 11, "devid=dev-2");
  const Case cases[] = {
      {"no signature", "/intf.php?method=File.getVersion&qid=" + api.qid + "&", "token=" + api.token, "1001"},
      {"tampered pair", "/intf.php?" + tampered, "token=" + api.token, "1001"},
      {"other secret", "/intf.php?" + ApiQuery("File.getVersion", api.qid, "0123456789abcdef0123456789abcdef"), "token=" + api.token, "1001"},
      {"no token", "/intf.php?" + good, "", "2006"},
      {"wrong token", "/intf.php?" + good, "token=00ff", "2006"},
      {"token of another qid", "/intf.php?" + ApiQuery("File.getVersion", "999", server.signSecret()), "token=" + api.token, "2006"},
      {"wrong T cookie", "/intf.php?" + ApiQuery("User.login", "", server.signSecret()), "q=" + account.q + "; t=abc; ", "2000"},
      {"unknown method", "/intf.php?" + ApiQuery("File.format", api.qid, server.signSecret()), "token=" + api.token, "1005"},
  };
  for (const auto& c : cases) {
    // The request goes through the bare HTTP client, because Call builds and signs its own query
    // and could not send a broken one.
    auto res = api.http().Get(c.path, {{"Cookie", c.cookie}});
    ASSERT_TRUE(res) << c.name;
    EXPECT_EQ(XmlAttr(res->body, "response", "errno"), c.errnoValue) << c.name << ": " << res->body;
  }
  // The same session still answers after all the refusals, so a bad request made in its name does
  // not end it.
  EXPECT_EQ(api.Call("File.getVersion").Errno(), "0");
}

TEST_F(ServiceTest, ConfigurationPointsBackAndLoginGivesTokenKeyAndIv) {
  // The false leaves the login token out: the configuration is asked for with the Q and T cookies
  // alone, as a client does before it has a token.
  auto config = api.Call("User.getConfigV4", {{"q", account.q}, {"t", account.t}}, nullptr, false);
  EXPECT_EQ(config.Errno(), "0");
  // All four address groups must name this very service, or a client that reads the configuration
  // would send its next requests elsewhere.
  for (const char* group : {"api", "wapi", "q", "p"}) EXPECT_EQ(config.Attr("http", group), server.hostPort()) << group;
  EXPECT_EQ(config.Attr("addr_1", "api"), server.hostPort() + ",0,n");
  EXPECT_EQ(api.key.size(), 32u);
  EXPECT_EQ(api.iv.size(), 16u);
  EXPECT_EQ(api.qid, "10001");

  auto detail = api.Call("User.getUserDetail");
  // The quota is 10 GiB, 10737418240 bytes. The cast comes before the shift because that value
  // does not fit a 32-bit int.
  EXPECT_EQ(detail.Attr("total_size"), std::to_string(int64_t(10) << 30));
  EXPECT_EQ(detail.Attr("used_size"), "0");
  EXPECT_EQ(detail.Attr("login_count"), "1");

  // A second login is a second session; both tokens work.
  ApiClient other(server);
  ASSERT_TRUE(other.Login(account));
  // The tokens must differ and the older one must go on working, so a sign-in on one client does
  // not sign out another that uses the same account.
  EXPECT_NE(other.token, api.token);
  EXPECT_EQ(api.Call("File.getVersion").Errno(), "0");
  auto devices = api.Call("User.getUserDevices");
  EXPECT_EQ(devices.Attr("devid", "devices"), "dev-1") << "both sessions come from one device";
  // The second search starts just past the first hit. Finding nothing there proves that there is
  // exactly one devices element, although two sessions are open.
  EXPECT_EQ(devices.body.find("<devices", devices.body.find("<devices") + 1), std::string::npos);
  EXPECT_EQ(devices.Attr("devname", "devices"), "test box");
}

// Takes the one-request form of an upload, with the body compressed and encrypted, and reads the
// file back in two wire forms. The second half spoils single parts of such a request under one
// ticket.
TEST_F(ServiceTest, WholeFileUploadCompressedAndEncryptedThenDownload) {
  // The 70000 equal bytes pack well and the 1000 random ones do not, so the compressed body is
  // clearly shorter than the content while its hash still depends on varied data. The 71000 bytes
  // fit in one block.
  std::string data = std::string(70000, 'a') + Bytes(1000, 3);
  auto addr = GetAddr(api, "/docs/a.txt", data);
  // Without is_createdir the address step itself refuses a missing parent folder, before any
  // content is sent. The same request passes once the folder is made.
  EXPECT_EQ(addr.Errno(), "3004") << "parent folder missing";
  ASSERT_EQ(api.Call("File.createDir", {{"fname", "/docs/"}, {"fctime", "1"}, {"fmtime", "2"}, {"fattr", "16"}}).Errno(), "0");
  addr = GetAddr(api, "/docs/a.txt", data);
  ASSERT_EQ(addr.Errno(), "0");
  EXPECT_EQ(addr.Attr("autoCommit"), "0");
  EXPECT_EQ(addr.Attr("http"), server.hostPort());

  std::string body;
  // Compress first, then encrypt, with the key and iv the login gave this session. The announced
  // fsize and fhash describe the plain content, not this body.
  ASSERT_TRUE(AesEncrypt(api.key, api.iv, ZlibCompress(data), &body));
  auto commit = api.Call("Upload.uploadFile", {{"fname", "/docs/a.txt"}, {"fsize", std::to_string(data.size())},
                                               {"fhash", ContentHash(data)}, {"fctime", "1"}, {"fmtime", "2"}, {"fattr", "0"},
                                               {"tk", addr.Attr("tk")}, {"compress", "1"}, {"compress_size", "0"}, {"encrypt", "2"}},
                         &body);
  ASSERT_EQ(commit.Errno(), "0") << commit.body;
  auto add = api.Call("Sync.addFile", {{"fname", "/docs/a.txt"}, {"tk", commit.Attr("tk")}, {"etk", commit.Attr("etk")}});
  ASSERT_EQ(add.Errno(), "0");
  EXPECT_NE(add.Attr("ver"), "0");

  EXPECT_EQ(Download(api, "/docs/a.txt", true, true), data);
  EXPECT_EQ(Download(api, "/DOCS/A.TXT", false, false), data) << "names compare without case";
  // The account is charged for the 71000 bytes of the file, not for the shorter body that
  // travelled.
  EXPECT_EQ(api.Call("User.getUserDetail").Attr("used_size"), std::to_string(data.size()));

  // A body that does not match the announced hash is refused.
  auto addr2 = GetAddr(api, "/docs/b.txt", data);
  // The wrong body has exactly the announced length, so the length check passes and the hash check
  // has to refuse it with 4004. The body one byte longer fails on length instead and gets 4002.
  std::string wrong = Bytes(data.size(), 9);
  EXPECT_EQ(api.Call("Upload.uploadFile", {{"tk", addr2.Attr("tk")}}, &wrong).Errno(), "4004");
  EXPECT_EQ(api.Call("Upload.uploadFile", {{"tk", "unknown"}}, &wrong).Errno(), "4001");
  std::string tooLong = data + "x";
  EXPECT_EQ(api.Call("Upload.uploadFile", {{"tk", addr2.Attr("tk")}}, &tooLong).Errno(), "4002");
  ApiClient stranger(server);
  stranger.qid = api.qid;
  // The upload ticket sent below is valid and the qid is right; only the session token is made up.
  // The answer 2006 shows that a ticket does not stand in for a session.
  stranger.token = "forged";
  EXPECT_EQ(stranger.Call("Upload.uploadFile", {{"tk", addr2.Attr("tk")}}, &data).Errno(), "2006");
  // The refused tries above did not use the ticket up, so a client whose body was damaged can send
  // it again.
  EXPECT_EQ(api.Call("Upload.uploadFile", {{"tk", addr2.Attr("tk")}}, &data).Errno(), "0") << "the token still works";
}

// Content is stored once for all accounts. The test follows this from the instant upload of a
// whole file, over the quota it is still charged against, down to a single shared block, and at
// the end counts what lies on disk.
TEST_F(ServiceTest, InstantUploadAndBlockDedupAcrossAccounts) {
  // This makes 528288 bytes in two blocks: a full one of 524288 and a short one of 4000.
  std::string data = Bytes(524288 + 4000, 1);
  ASSERT_EQ(UploadBlocks(api, "/a.bin", data).Errno(), "0");

  auto second = server.CreateAccount("20002", "pw-2");
  ApiClient other(server);
  ASSERT_TRUE(other.Login(second));
  auto addr = GetAddr(other, "/copy.bin", data);
  ASSERT_EQ(addr.Errno(), "0");
  EXPECT_EQ(addr.Attr("autoCommit"), "1") << "content already stored: instant upload";
  EXPECT_NE(addr.Attr("ver"), "0");
  EXPECT_EQ(Download(other, "/copy.bin", true, false), data);
  // Held content does not excuse a missing parent: the instant upload is refused with 3004 until
  // is_createdir allows the folders to be made.
  EXPECT_EQ(GetAddr(other, "/new/dir/copy.bin", data).Errno(), "3004");
  EXPECT_EQ(GetAddr(other, "/new/dir/copy.bin", data, {{"is_createdir", "1"}}).Attr("autoCommit"), "1");
  EXPECT_EQ(Download(other, "/new/dir/copy.bin", false, false), data);
  // The checksum is computed for /y.bin while the request names /x.bin. All other parts are
  // correct, so 1001 can come only from the name.
  std::string fsum = FileSum(other.qid, ContentHash(data), "/y.bin", std::to_string(data.size()), server.signSecret());
  EXPECT_EQ(other.Call("Sync.getAddrV4", {{"fname", "/x.bin"}, {"fsize", std::to_string(data.size())}, {"fhash", ContentHash(data)},
                                          {"fsum", fsum}}).Errno(), "1001") << "the checksum binds the name";

  // The instant upload still counts against the space of the account.
  auto small = server.CreateAccount("30003", "pw-3", 1000);
  ApiClient tight(server);
  ASSERT_TRUE(tight.Login(small));
  EXPECT_EQ(GetAddr(tight, "/copy.bin", data).Errno(), "2007");
  // Four bytes fit in the 1000-byte quota, so the refusal just above was about the size of the
  // file and not about the account.
  EXPECT_EQ(GetAddr(tight, "/tiny.txt", "tiny").Errno(), "0");

  // A file that shares its first block with the stored one: only the second block is missing.
  std::string mixed = data.substr(0, 524288) + Bytes(3000, 2);
  auto addr2 = GetAddr(other, "/mixed.bin", mixed);
  auto cmp = Compare(other, "/mixed.bin", mixed, addr2.Attr("tk"));
  ASSERT_EQ(cmp.Attr("btotal"), "2");
  EXPECT_EQ(XmlAttr(cmp.body, "block_info", "found"), "1");
  // rfind takes the last block_info, which is block 2 of the two announced. It has to be missing:
  // otherwise the service would claim content that nobody sent.
  EXPECT_EQ(XmlAttr(cmp.body.substr(cmp.body.rfind("<block_info")), "block_info", "found"), "0");
  // The service is stopped before the test opens its block directory, so that two stores do not
  // work on the same files.
  server.Stop();
  BlockStore stored(server.dataDir() + "/data/blocks");
  // Three files in two accounts refer to this content, yet there are two records and 528288 bytes.
  // The second block of mixed.bin was only announced and not sent, so it adds nothing.
  EXPECT_EQ(stored.Records(), 2u) << "each block stored once";
  EXPECT_EQ(stored.Bytes(), data.size());
}

// Clients that upload, rename, delete and make folders on the same few names at once leave a
// store that holds together: no two items of one name in a folder, no item in a folder that is
// gone, and the account's counted size and items as its items add up.
TEST_F(ServiceTest, ClientsChangingTheSameNamesAtOnceLeaveTheStoreWhole) {
  const std::string content = Bytes(3000, 21);
  // The content has to be in the store before the race, as the clients place it by
  // StoreKnownContent, which works with content the service already holds.
  ASSERT_EQ(UploadBlocks(api, "/seed.bin", content).Errno(), "0");
  const std::vector<std::string> names{"/a.bin", "/b.bin", "/d/a.bin"};
  const int failed = RequestsAtOnce(server, account, 4, 200, [&](ApiClient& me, int c, int i) -> std::optional<ApiResult> {
    const std::string& name = names[(i + c) % names.size()];
    // The next index modulo 3 is a different one, so a rename has two different names as its
    // source and target.
    const std::string& other = names[(i + c + 1) % names.size()];
    // 7 has no common factor with 5, so each client goes through all five actions, and the clients
    // are shifted against each other: in round 0 client 0 stores while client 1 renames. With the
    // three names this covers every pair of action and name within 15 rounds.
    switch ((i * 7 + c) % 5) {
      // The result of the store is not handed on for judging: whether it succeeds depends on what
      // the other clients have just done to the folder. Only the state left at the end is checked.
      case 0: me.StoreKnownContent(name, content); return std::nullopt;
      case 1: return me.Call("File.renameV2", {{"src_name", name}, {"new_name", other}});
      case 2: return me.Call("File.delete", {{"fname", name}});
      case 3: return me.Call("File.createDir", {{"fname", "/d/"}});
      default: return me.Call("File.delete", {{"fname", "/d/"}});
    }
  });
  EXPECT_EQ(failed, 0);

  ExpectStoreWhole(server.dataDir());
}

// What the service acknowledged is there after it was killed outright, through either upload
// form, and blocks stored after such a start are kept as well.
TEST_F(ServiceTest, AcknowledgedUploadsSurviveAKill) {
  // The three contents cover different paths: `blocks` has three blocks, the last of 77 bytes,
  // `whole` goes in one request, and `later` has two blocks and is sent only after the first kill.
  // Different seeds keep them from sharing a block.
  const std::string blocks = Bytes(2 * 524288 + 77, 9), whole = Bytes(70000, 10), later = Bytes(524288 + 5, 11);
  ASSERT_EQ(UploadBlocks(api, "/blocks.bin", blocks).Errno(), "0");
  auto addr = GetAddr(api, "/whole.bin", whole);
  std::string body = whole;
  auto commit = api.Call("Upload.uploadFile", {{"tk", addr.Attr("tk")}}, &body);
  ASSERT_EQ(commit.Errno(), "0") << commit.body;
  ASSERT_EQ(api.Call("Sync.addFile", {{"fname", "/whole.bin"}, {"tk", commit.Attr("tk")}, {"etk", commit.Attr("etk")}}).Errno(), "0");
  // Nothing is flushed or closed between the last reply and the kill, so whatever is readable
  // afterwards was on disk by the time it was acknowledged.
  ASSERT_TRUE(server.KillAndRestart());
  {
    // A new client signs in after the restart. The inner scope ends it before the service is
    // killed for the second time.
    ApiClient again(server);
    ASSERT_TRUE(again.Login(account));
    EXPECT_EQ(Download(again, "/blocks.bin", false, false), blocks);
    EXPECT_EQ(Download(again, "/whole.bin", true, false), whole);
    // This upload appends to a store that was opened after a kill. The second kill then shows that
    // the new blocks are kept and that they did not damage the earlier ones.
    ASSERT_EQ(UploadBlocks(again, "/later.bin", later).Errno(), "0");
  }
  ASSERT_TRUE(server.KillAndRestart());
  ApiClient third(server);
  ASSERT_TRUE(third.Login(account));
  EXPECT_EQ(Download(third, "/blocks.bin", false, false), blocks);
  EXPECT_EQ(Download(third, "/later.bin", false, true), later);
}

// Uploads from many connections at once each commit their content and place their file: all
// are there, with their bytes, and stay through a kill of the service.
TEST_F(ServiceTest, ManyUploadsAtOnceAreAllStoredAndSurviveAKill) {
  constexpr int kClients = 16, kEach = 5;
  // The seeds are distinct for every pair because i stays below kEach: client 0 uses 100 to 104,
  // client 1 uses 105 to 109. No content equals another, so no upload is instant and each really
  // sends and commits its block.
  auto content = [](int c, int i) { return Bytes(3000 + 97 * c + i, static_cast<unsigned>(100 + c * kEach + i)); };
  auto name = [](int c, int i) { return "/many/" + std::to_string(c) + "-" + std::to_string(i) + ".bin"; };
  // The folder /many/ does not exist at the start, so the first uploads also compete to make it.
  // is_createdir has to be given by all, as no client knows which one comes first.
  const int failed = RequestsAtOnce(server, account, kClients, kEach, [&](ApiClient& c, int client, int i) {
    return std::optional<ApiResult>(UploadBlocks(c, name(client, i), content(client, i), {{"is_createdir", "1"}}));
  });
  EXPECT_EQ(failed, 0);
  ASSERT_TRUE(server.KillAndRestart());
  ApiClient again(server);
  ASSERT_TRUE(again.Login(account));
  // Each file is compared with content made anew from its own numbers, so an upload stored under
  // another one's name would show as a difference here.
  for (int c = 0; c < kClients; ++c)
    for (int i = 0; i < kEach; ++i) EXPECT_EQ(Download(again, name(c, i), false, false), content(c, i)) << name(c, i);
  ExpectStoreWhole(server.dataDir());
}

// Content committed and not yet added is held: an upload of the same content elsewhere is
// instant, and its file keeps the content across a kill. An upload that a restart cut between
// its commit and its add finds its ticket gone and, begun again, finds its block held.
TEST_F(ServiceTest, CommittedContentIsHeldBeforeItsAddAndAnUploadCutByARestartBeginsAgain) {
  const std::string shared = Bytes(4000, 21), cut = Bytes(5000, 22);
  // An upload that stops after the commit. It hands back the commit reply, whose tickets an add
  // would need. Sending block 1 is enough because both contents are shorter than one block.
  auto commitOnly = [&](ApiClient& c, const std::string& fname, const std::string& data) {
    auto addr = GetAddr(c, fname, data);
    EXPECT_EQ(addr.Attr("autoCommit"), "0");
    auto cmp = Compare(c, fname, data, addr.Attr("tk"));
    EXPECT_EQ(SendBlock(c, cmp.Attr("tid"), data, 1).Errno(), "0");
    auto commit = c.Call("Upload.commit", {{"tid", cmp.Attr("tid")}});
    EXPECT_EQ(commit.Errno(), "0");
    return commit;
  };
  commitOnly(api, "/first.bin", shared);
  // No file refers to the shared content yet: /first.bin was committed but not added. The instant
  // answer shows that the commit alone makes the content count as held.
  auto instant = GetAddr(api, "/second.bin", shared);
  ASSERT_EQ(instant.Errno(), "0");
  EXPECT_EQ(instant.Attr("autoCommit"), "1");
  ASSERT_TRUE(server.KillAndRestart());
  ApiResult commit;
  {
    ApiClient before(server);
    ASSERT_TRUE(before.Login(account));
    // /second.bin is the only file placed with this content, so its bytes can be read after the
    // kill only if that file keeps them by itself.
    EXPECT_EQ(Download(before, "/second.bin", false, false), shared);
    commit = commitOnly(before, "/cut.bin", cut);
  }
  ASSERT_TRUE(server.KillAndRestart());
  ApiClient again(server);
  ASSERT_TRUE(again.Login(account));
  // The tickets live only as long as the service process, so the add is refused with 4001 and the
  // client has to start over from the address.
  EXPECT_EQ(again.Call("Sync.addFile", {{"fname", "/cut.bin"}, {"tk", commit.Attr("tk")}, {"etk", commit.Attr("etk")}}).Errno(),
            "4001");
  auto addr = GetAddr(again, "/cut.bin", cut);
  // After the restart the content as a whole no longer counts as held, so the upload is not
  // instant. Its block was stored before the kill, though, so the compare reply reports it as
  // found and nothing has to be sent again.
  EXPECT_EQ(addr.Attr("autoCommit"), "0");
  EXPECT_EQ(XmlAttr(Compare(again, "/cut.bin", cut, addr.Attr("tk")).body, "block_info", "found"), "1");
  ASSERT_EQ(UploadBlocks(again, "/cut.bin", cut).Errno(), "0");
  ASSERT_TRUE(server.KillAndRestart());
  ApiClient third(server);
  ASSERT_TRUE(third.Login(account));
  EXPECT_EQ(Download(third, "/cut.bin", false, false), cut);
  EXPECT_EQ(Download(third, "/second.bin", false, false), shared);
}

// Follows one upload that breaks off after its first block and is taken up again by a second
// compare. The steps share one address ticket, while each compare gives a transfer id of its own.
TEST_F(ServiceTest, ResumedBlockUploadSendsOnlyTheMissingBlocks) {
  // Three blocks: two full ones and a last one of 10 bytes.
  std::string data = Bytes(2 * 524288 + 10, 7);
  auto addr = GetAddr(api, "/big.bin", data);
  auto cmp = Compare(api, "/big.bin", data, addr.Attr("tk"));
  ASSERT_EQ(cmp.Attr("btotal"), "3");
  std::string tid = cmp.Attr("tid");
  ASSERT_EQ(SendBlock(api, tid, data, 1).Errno(), "0");
  EXPECT_EQ(api.Call("Upload.commit", {{"tid", tid}}).Errno(), "4021") << "commit before all blocks";

  // The block with the wrong data, the wrong index or a foreign transfer is refused.
  std::string junk = Bytes(524288, 99);
  EXPECT_EQ(api.Call("Upload.block", {{"tid", tid}, {"bhash", Sha1Hex(data.substr(524288, 524288))}, {"bidx", "2"},
                                      {"boffset", "524288"}, {"bsize", "524288"}}, &junk).Errno(), "4002");
  EXPECT_EQ(api.Call("Upload.block", {{"tid", "nope"}, {"bidx", "2"}}, &junk).Errno(), "4003");

  // After a restart of the upload the compare reply lists block 1 as held.
  auto again = Compare(api, "/big.bin", data, addr.Attr("tk"));
  EXPECT_EQ(XmlAttr(again.body, "block_info", "found"), "1");
  // From here on the blocks and the commit use the new transfer id. Block 1 was sent under the old
  // one and still counts, because it is held by its hash and not by the transfer.
  std::string tid2 = again.Attr("tid");
  // Block 2 travels compressed and encrypted, as the clients send it with transfer encryption on.
  std::string block2 = data.substr(524288, 524288), packed;
  ASSERT_TRUE(AesEncrypt(api.key, api.iv, ZlibCompress(block2), &packed));
  // bhash and bsize describe the plain block although the body is packed, so the service has to
  // unpack it before it can check them.
  ASSERT_EQ(api.Call("Upload.block", {{"tid", tid2}, {"bhash", Sha1Hex(block2)}, {"bidx", "2"}, {"boffset", "524288"},
                                      {"bsize", "524288"}, {"sess_key", again.Attr("sess_key")}, {"compress", "1"},
                                      {"compress_size", "0"}, {"encrypt", "2"}},
                     &packed).Errno(), "0");
  // The block itself is correct here and only the session key is not the one the compare reply
  // gave, which is enough for 4003. The next request sends no session key at all and is accepted.
  EXPECT_EQ(api.Call("Upload.block", {{"tid", tid2}, {"bhash", Sha1Hex(block2)}, {"bidx", "2"}, {"boffset", "524288"},
                                      {"bsize", "524288"}, {"sess_key", "other"}}, &block2).Errno(), "4003");
  ASSERT_EQ(SendBlock(api, tid2, data, 3).Errno(), "0");
  auto commit = api.Call("Upload.commit", {{"tid", tid2}});
  ASSERT_EQ(commit.Errno(), "0");
  ASSERT_EQ(api.Call("Sync.addFile", {{"fname", "/big.bin"}, {"tk", commit.Attr("tk")}, {"etk", commit.Attr("etk")}}).Errno(), "0");
  // The three blocks came in by different ways, two plain and one packed. Reading the file back
  // proves that they were stored in the same plain form and joined in order.
  EXPECT_EQ(Download(api, "/big.bin", false, true), data);
}

// Making a folder moves the account's version once; making one that is there already (or
// only its missing parents' leaf) answers 3005 and moves nothing: clients count the versions of
// their own changes, and a count the service did not make would hide another client's change.
TEST_F(ServiceTest, AFolderThatExistsAnswers3005AndLeavesTheVersion) {
  auto version = [&] { return std::stoll(api.Call("File.getVersion").Attr("ver")); };
  const long long start = version();
  ASSERT_EQ(api.Call("File.createDir", {{"fname", "/a/b/"}}).Errno(), "0");
  const long long made = version();
  EXPECT_GT(made, start);
  // The three spellings cover the folder itself, its parent, and the same folder with a doubled
  // slash and no slash at the end. All name something that exists, so each has to leave the
  // version alone.
  for (const char* again : {"/a/b/", "/a/", "/a//b"}) {
    EXPECT_EQ(api.Call("File.createDir", {{"fname", again}}).Errno(), "3005") << again;
    EXPECT_EQ(version(), made) << again;
  }
  ASSERT_EQ(api.Call("File.createDir", {{"fname", "/a/b/c/"}}).Errno(), "0");
  // The parents exist now, so exactly one change is counted. For the first call above, which also
  // made the parent, the test asks only that the version grew.
  EXPECT_EQ(version(), made + 1);
}

// An upload that names the version it was made from ("base_fhash", "" for a new file)
// replaces only that version, or a file that already holds the upload's content (an add
// asked for again after its reply was lost); a file that moved on to other content answers
// 3030 and stays. Without a base the upload replaces whatever is there. Every content a
// file had before an upload replaced it stays as one of its earlier versions.
TEST_F(ServiceTest, AnUploadReplacesOnlyItsBaseVersionAndReplacedVersionsStay) {
  const std::string v1 = Bytes(700, 1), fromA = Bytes(800, 2), fromB = Bytes(900, 3), other = Bytes(600, 4);
  // Builds the base pair: an empty argument means "there must be no such file yet", any other one
  // names the version by its content hash. Leaving the pair out altogether is the third case, an
  // upload without a base.
  auto base = [](const std::string& content) { return Pairs{{"base_fhash", content.empty() ? "" : ContentHash(content)}}; };
  ASSERT_EQ(UploadBlocks(api, "/f.txt", v1, base("")).Errno(), "0");
  // The order of the cases matters: each one starts from the content the one before it left, and
  // `after` says what that is. For example, /f.txt holds fromA after the first case and keeps it
  // through the next four, until the edit based on fromA succeeds.
  const struct {
    const char* what;
    std::string path, data;
    Pairs extra;
    const char* errnoText;
    std::string after;  // the file's content afterwards
  } cases[] = {
      {"the first edit of v1", "/f.txt", fromA, base(v1), "0", fromA},
      {"the second edit of v1", "/f.txt", fromB, base(v1), "3030", fromA},
      {"the first edit's add again", "/f.txt", fromA, base(v1), "0", fromA},
      {"held content (instant upload) on v1", "/f.txt", v1, base(v1), "3030", fromA},
      {"a new file where one is", "/f.txt", fromB, base(""), "3030", fromA},
      {"a new file", "/g.txt", other, base(""), "0", other},
      {"the second edit made again from the first", "/f.txt", fromB, base(fromA), "0", fromB},
      {"no base", "/f.txt", other, {}, "0", other},
  };
  for (const auto& c : cases) {
    // Refused uploads are followed by a download as well, since an error number alone would not
    // show that the file was left untouched.
    EXPECT_EQ(UploadBlocks(api, c.path, c.data, c.extra).Errno(), c.errnoText) << c.what;
    EXPECT_EQ(Download(api, c.path, false, false), c.after) << c.what;
  }
  sqlite3* db = nullptr;
  // The service is still running on this database, so the test opens it read-only and waits up to
  // 5000 ms for a lock instead of failing at once.
  ASSERT_EQ(sqlite3_open_v2((server.dataDir() + "/data/meta.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_busy_timeout(db, 5000);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "SELECT v.fhash FROM versions v JOIN nodes n ON n.nid=v.nid WHERE n.name='f.txt' "
                               "ORDER BY v.rowid",
                               -1, &s, nullptr),
            SQLITE_OK);
  std::vector<std::string> kept;
  while (sqlite3_step(s) == SQLITE_ROW) kept.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
  sqlite3_finalize(s);
  sqlite3_close(db);
  // /f.txt went from v1 to fromA, fromB and then `other`, so three contents were replaced. The
  // repeated add of fromA left no entry of its own, the refused uploads left none, and the content
  // the file has now is not listed.
  EXPECT_EQ(kept, (std::vector<std::string>{ContentHash(v1), ContentHash(fromA), ContentHash(fromB)}));
}

// "历史版本" opens the sign-in jump to "fhistory&nid=<nid>&": a page naming the file (escaped)
// with its content now and every replaced one, newest first, each downloadable with the
// page's ticket, for that file only; another account's file, a folder and an unknown node
// have no page.
TEST_F(ServiceTest, TheHistoryPageListsAFilesEarlierVersionsWithTheirDownloads) {
  // The name holds an ampersand, an apostrophe and Chinese characters, so it has to be escaped in
  // HTML and encoded in requests, and a missed place would show.
  const std::string name = "R&D's 计划.txt", v1 = Bytes(700, 11), v2 = Bytes(800, 12), v3 = Bytes(900, 13);
  ASSERT_EQ(api.Call("File.createDir", {{"fname", "/docs/"}}).Errno(), "0");
  for (const std::string* content : {&v1, &v2, &v3}) ASSERT_EQ(UploadBlocks(api, "/docs/" + name, *content).Errno(), "0");
  ASSERT_EQ(UploadBlocks(api, "/other.txt", Bytes(300, 14)).Errno(), "0");
  const std::string nid = api.Call("File.getNodeByName", {{"name", "/docs/" + name}}).Attr("nid");
  const std::string otherNid = api.Call("File.getNodeByName", {{"name", "/other.txt"}}).Attr("nid");
  const std::string folderNid = api.Call("File.getNodeByName", {{"name", "/docs/"}}).Attr("nid");
  ASSERT_FALSE(nid.empty());
  ApiClient stranger(server);
  ASSERT_TRUE(stranger.Login(server.CreateAccount("10002")));
  // Opens the jump page for client `c`. The token is put before "&sign=" after the query was
  // signed, and the target is encoded as one value: the "&nid=" inside it stays part of dest_addr
  // and does not become a pair of its own. `more` is for adding a real pair behind it.
  auto page = [&](ApiClient& c, const std::string& dest, const std::string& more = "") {
    std::string query = ApiQuery("User.loginJump", c.qid, server.signSecret());
    query.insert(query.find("&sign="), "&token=" + UrlEncodeValue(c.token));
    return c.http().Get("/intf.php?" + query + "&dest_addr=" + UrlEncodeValue(dest) + more);
  };
  auto res = page(api, "fhistory&nid=" + nid + "&");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200) << res->body;
  EXPECT_NE(res->get_header_value("Content-Type").find("text/html"), std::string::npos);
  const std::string& body = res->body;
  EXPECT_NE(body.find("<h1>R&amp;D&apos;s 计划.txt 的历史版本</h1>"), std::string::npos) << body;
  EXPECT_NE(body.find("/docs/R&amp;D&apos;s 计划.txt"), std::string::npos) << body;
  EXPECT_EQ(body.find("R&D"), std::string::npos) << "the name is escaped everywhere";

  // The download addresses in the order shown: now, then the earlier ones newest first.
  std::vector<std::string> links;
  for (size_t at = body.find("href=\""); at != std::string::npos; at = body.find("href=\"", at + 1)) {
    // Skips the six characters of the href mark, so the link runs from there up to the closing
    // quote.
    const size_t from = at + 6;
    std::string link = body.substr(from, body.find('"', from) - from);
    links.push_back(link);
  }
  ASSERT_EQ(links.size(), 3u) << body;
  const std::vector<const std::string*> expected = {&v3, &v2, &v1};
  for (size_t i = 0; i < links.size(); ++i) {
    ASSERT_EQ(links[i].rfind("/fhistory/" + nid + "/", 0), 0u) << links[i];
    // The links are fetched without a cookie or token: the ticket inside the address is what gives
    // access.
    auto got = api.http().Get(links[i]);
    ASSERT_TRUE(got);
    ASSERT_EQ(got->status, 200) << links[i];
    EXPECT_EQ(got->body, *expected[i]) << links[i];
    EXPECT_EQ(got->get_header_value("Content-Disposition").rfind("attachment", 0), 0u);
  }
  EXPECT_EQ(Download(api, "/docs/" + name, false, false), v3) << "the page changes nothing";

  // The ticket is the page's file's only, and only the page's.
  const std::string ticket = links[1].substr(links[1].find("ticket=") + 7);
  // The first three addresses fail on the ticket: it is used for another file of the same account,
  // altered, or left out. The last has a good ticket and asks for a version that does not exist,
  // so it gets 404 and not 403.
  const struct {
    std::string path;
    int status;
  } refused[] = {
      {"/fhistory/" + otherNid + "/0?ticket=" + ticket, 403},
      {"/fhistory/" + nid + "/0?ticket=" + ticket + "x", 403},
      {"/fhistory/" + nid + "/0", 403},
      {"/fhistory/" + nid + "/987654?ticket=" + ticket, 404},
  };
  for (const auto& r : refused) {
    auto got = api.http().Get(r.path);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, r.status) << r.path;
    EXPECT_NE(got->body, v1);
  }

  // A file without earlier versions lists only itself; no page for a folder, an unknown node
  // or another account's file; the node can come as its own query pair too.
  res = page(api, "fhistory&nid=" + otherNid + "&");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_NE(res->body.find("这个文件还没有历史版本"), std::string::npos);
  for (const std::string& dest : {"fhistory&nid=" + folderNid + "&", std::string("fhistory&nid=999999&"),
                                  std::string("fhistory&nid=x&"), std::string("fhistory")}) {
    res = page(api, dest);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404) << dest;
  }
  res = page(api, "fhistory", "&nid=" + nid);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200) << "the node as a pair of its own";
  EXPECT_NE(res->body.find("R&amp;D&apos;s 计划.txt 的历史版本"), std::string::npos);
  // The stranger's own jump is signed and carries a valid token, so the refusal comes from who
  // owns the file. The answer is the same 404 as for an unknown node, and the page must not give
  // the name away either.
  res = page(stranger, "fhistory&nid=" + nid + "&");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 404) << "another account's file";
  EXPECT_EQ(res->body.find("计划"), std::string::npos);
}

// Adds that race: clients of one account, each with its upload stored and committed, add at
// the same moment. Of the edits of one base version only one replaces it (the others get
// 3030), and files placed at once into one folder that does not exist yet make it once.
TEST_F(ServiceTest, AddsAtTheSameMomentStayAtomic) {
  constexpr int kClients = 8;
  const std::string v1 = Bytes(500, 40);
  ASSERT_EQ(UploadBlocks(api, "/f.txt", v1, {{"base_fhash", ""}}).Errno(), "0");
  // The clients are held by pointer, so a reference to one stays valid while the vector grows and
  // the racing threads can use them by index.
  std::vector<std::unique_ptr<ApiClient>> clients;
  std::vector<Pairs> edits, intoNewFolder;
  for (int c = 0; c < kClients; ++c) {
    clients.push_back(std::make_unique<ApiClient>(server));
    ApiClient& client = *clients.back();
    ASSERT_TRUE(client.Login(account));
    // Everything up to the add, which is left for the race.
    auto committed = [&](const std::string& fname, const std::string& data, Pairs extra) {
      auto addr = GetAddr(client, fname, data, extra);
      EXPECT_EQ(addr.Attr("autoCommit"), "0");
      auto cmp = Compare(client, fname, data, addr.Attr("tk"));
      EXPECT_EQ(SendBlock(client, cmp.Attr("tid"), data, 1).Errno(), "0");
      auto commit = client.Call("Upload.commit", {{"tid", cmp.Attr("tid")}});
      EXPECT_EQ(commit.Errno(), "0");
      return Pairs{{"fname", fname}, {"tk", commit.Attr("tk")}, {"etk", commit.Attr("etk")}};
    };
    // The edit's address goes without a base, and the base is attached to the add alone. This way
    // the clients all pass the early steps, and the decision between them falls in the add. Sizes
    // 600 to 607 and separate seeds make the contents differ.
    Pairs edit = committed("/f.txt", Bytes(600 + c, 50 + c), {});
    edit.emplace_back("base_fhash", ContentHash(v1));
    edits.push_back(edit);
    // Here is_createdir is needed twice: without it the address refuses the missing parent, and
    // the folders are made only when an add places its file.
    Pairs placed = committed("/new/dir/g" + std::to_string(c), Bytes(300 + c, 70 + c), {{"is_createdir", "1"}});
    placed.emplace_back("is_createdir", "1");
    intoNewFolder.push_back(placed);
  }
  // Sends one prepared add from every client at nearly the same moment and returns the error
  // numbers. They are a multiset because it is not known which client wins, only how many get each
  // answer.
  auto race = [&](const std::vector<Pairs>& adds) {
    std::atomic<int> ready{0};
    std::vector<std::future<std::string>> answers;
    for (int c = 0; c < kClients; ++c) {
      // std::launch::async is required. A deferred task would start only at its get(), and the
      // first one would then wait forever for the others to count themselves ready.
      answers.push_back(std::async(std::launch::async, [&, c] {
        // Every thread reports itself and then spins until all eight are there, so that the time
        // to start a thread does not spread the requests out.
        ++ready;
        while (ready.load() < kClients) std::this_thread::yield();
        return clients[c]->Call("Sync.addFile", adds[c]).Errno();
      }));
    }
    std::multiset<std::string> errnos;
    for (auto& a : answers) errnos.insert(a.get());
    return errnos;
  };
  const auto editErrnos = race(edits);
  // Exactly one add finds v1 still in place. For the other seven the file has moved on by the time
  // their add is decided, so they must get 3030 and not overwrite the winner.
  EXPECT_EQ(editErrnos.count("0"), 1u);
  EXPECT_EQ(editErrnos.count("3030"), static_cast<size_t>(kClients - 1));
  const std::string after = Download(api, "/f.txt", false, false);
  EXPECT_NE(after, v1);
  // The winner may be any of the eight, so only the range of its size can be told: 600 to 607
  // bytes.
  EXPECT_GE(after.size(), 600u);
  EXPECT_LT(after.size(), 600u + kClients);

  const auto placeErrnos = race(intoNewFolder);
  EXPECT_EQ(placeErrnos.count("0"), static_cast<size_t>(kClients));
  auto folder = api.Call("File.getNodeList", {{"path", "/new/"}});
  ASSERT_EQ(folder.Errno(), "0");
  EXPECT_EQ(folder.Attr("total"), "1") << folder.body;  // "dir" once
  EXPECT_EQ(api.Call("File.getNodeList", {{"path", "/new/dir/"}}).Attr("total"), std::to_string(kClients));
  // The items add up to 11: /f.txt, the two folders /new/ and /new/dir/, and the eight files. A
  // folder made twice in the race would show up in this count.
  EXPECT_EQ(api.Call("User.getUserDetail").Attr("count_node"), std::to_string(1 + 2 + kClients));
}

// Reads the tree as a syncing client does: first a full listing at a fixed base position, page by
// page, and then the changes made since that position.
TEST_F(ServiceTest, IncrementalTreePagesAndChanges) {
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(api.Call("File.createDir", {{"fname", "/d" + std::to_string(i) + "/"}}).Errno(), "0");
  }
  auto bgspReply = api.Call("Incr.getBgsp");
  std::string bgsp = bgspReply.Attr("bgsp");
  EXPECT_EQ(bgspReply.Attr("total"), "5");

  // Global pages of two until a short page.
  std::set<std::string> names;
  // Two values carry the paging from one reply to the next: gsp and spnid. The base bgsp stays the
  // same in all the requests, and spnid is left out until a reply has given one.
  std::string gsp = bgsp, spnid;
  for (int page = 0; page < 10; ++page) {
    Pairs cookie{{"bgsp", bgsp}, {"gsp", gsp}, {"count", "2"}};
    if (!spnid.empty()) cookie.emplace_back("spnid", spnid);
    auto r = api.Call("Incr.getGlobalNodes", cookie);
    ASSERT_EQ(r.Errno(), "0");
    for (size_t at = r.body.find("<node_list"); at != std::string::npos; at = r.body.find("<node_list", at + 1)) {
      names.insert(XmlAttr(r.body.substr(at), "node_list", "name"));
    }
    gsp = r.Attr("gsp");
    spnid = r.Attr("spnid");
    // A page with fewer than the two entries asked for is the last one. Five folders come as 2, 2
    // and 1. The bound of 10 rounds ends the loop if the paging should not move forward.
    if (std::stoi(r.Attr("retnum")) < 2) break;
  }
  EXPECT_EQ(names.size(), 5u);

  // Changes after the base position: a rename, a delete and a new folder, paged by two.
  ASSERT_EQ(api.Call("File.renameV2", {{"src_name", "/d0/"}, {"new_name", "/e0/"}}).Errno(), "0");
  ASSERT_EQ(api.Call("File.delete", {{"fname", "/d1/"}}).Errno(), "0");
  ASSERT_EQ(api.Call("File.createDir", {{"fname", "/f/"}}).Errno(), "0");
  std::map<std::string, std::string> status;  // name -> status
  // The change list starts again from the base position of before, so the five folders themselves
  // are not reported, only what happened to them afterwards.
  gsp = bgsp;
  spnid.clear();
  int pages = 0;
  for (; pages < 10; ++pages) {
    Pairs cookie{{"gsp", gsp}};
    if (!spnid.empty()) cookie.emplace_back("spnid", spnid);
    cookie.emplace_back("count", "2");
    auto r = api.Call("Incr.getIncrGlobal", cookie);
    ASSERT_EQ(r.Errno(), "0");
    for (size_t at = r.body.find("<node_list"); at != std::string::npos; at = r.body.find("<node_list", at + 1)) {
      status[XmlAttr(r.body.substr(at), "node_list", "name")] = XmlAttr(r.body.substr(at), "node_list", "status");
    }
    gsp = r.Attr("gsp");
    spnid = r.Attr("spnid");
    if (std::stoi(r.Attr("retnum")) < 2) break;
  }
  // The loop breaks before it counts the last page, so `pages` is 1 after two requests: the first
  // reply has two changes and the second has one.
  EXPECT_EQ(pages, 1) << "three changes: a full page and a short one";
  // The renamed folder is reported once, under its new name e0. The deleted one is still reported,
  // with status 1, since a client could not learn of the deletion otherwise.
  EXPECT_EQ(status, (std::map<std::string, std::string>{{"e0", "0"}, {"d1", "1"}, {"f", "0"}}));
  EXPECT_EQ(gsp, api.Call("File.getVersion").Attr("ver")) << "the last page brings the position up to date";

  auto none = api.Call("Incr.getIncrGlobal", {{"gsp", gsp}, {"count", "2"}});
  EXPECT_EQ(none.Attr("retnum"), "0");
  // A position that is no number, one far ahead of the account's version, and an empty one are all
  // refused with 3203, which a client can tell apart from an empty list of changes.
  for (const char* bad : {"abc", "99999999", ""}) {
    EXPECT_EQ(api.Call("Incr.getIncrGlobal", {{"gsp", bad}, {"count", "2"}}).Errno(), "3203") << bad;
  }
}

// Checks the account's counted size and number of items after each kind of change. The sums are
// small enough to follow by hand: 1000 + 2000 = 3000 bytes in three items, one of them the folder.
TEST_F(ServiceTest, UsedSizeAndNodeCountFollowEveryChange) {
  auto figures = [&] {
    auto detail = api.Call("User.getUserDetail");
    return std::make_pair(detail.Attr("used_size"), detail.Attr("count_node"));
  };
  EXPECT_EQ(figures(), std::make_pair(std::string("0"), std::string("0")));
  ASSERT_EQ(UploadBlocks(api, "/a.txt", std::string(1000, 'a')).Errno(), "0");
  ASSERT_EQ(api.Call("File.createDir", {{"fname", "/d/"}}).Errno(), "0");
  ASSERT_EQ(UploadBlocks(api, "/d/b.txt", std::string(2000, 'b')).Errno(), "0");
  EXPECT_EQ(figures(), std::make_pair(std::string("3000"), std::string("3")));
  // A new version of a file counts with its new size only.
  ASSERT_EQ(UploadBlocks(api, "/a.txt", std::string(500, 'c')).Errno(), "0");
  EXPECT_EQ(figures(), std::make_pair(std::string("2500"), std::string("3")));
  ASSERT_EQ(api.Call("File.renameV2", {{"src_name", "/d/"}, {"new_name", "/e/"}}).Errno(), "0");
  EXPECT_EQ(figures(), std::make_pair(std::string("2500"), std::string("3")));
  ASSERT_EQ(api.Call("File.delete", {{"fname", "/e/"}}).Errno(), "0");
  // Deleting the folder also takes off the file inside it: 2500 - 2000 = 500 bytes, and of the
  // three items only /a.txt is left.
  EXPECT_EQ(figures(), std::make_pair(std::string("500"), std::string("1")));
  EXPECT_EQ(api.Call("Incr.getBgsp").Attr("total"), "1");
}

// The 40 folders exist only to make a listing long enough to be compressed. The short version
// reply is asked for with the same header, so that only the size can make the difference.
TEST_F(ServiceTest, OnlyLargeRepliesAreCompressed) {
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(api.Call("File.createDir", {{"fname", "/folder number " + std::to_string(i) + "/"}}).Errno(), "0");
  }
  api.extraHeaders = {{"Accept-Encoding", "gzip, deflate, br"}};  // as libcurl asks
  auto small = api.Call("File.getVersion");
  ASSERT_EQ(small.Errno(), "0");
  EXPECT_EQ(small.headers.count("Content-Encoding"), 0u) << small.body.size() << " bytes";
  auto bgsp = api.Call("Incr.getBgsp").Attr("bgsp");
  auto large = api.Call("Incr.getGlobalNodes", {{"bgsp", bgsp}, {"gsp", bgsp}, {"count", "40"}});
  ASSERT_EQ(large.Errno(), "0");
  // The size is asserted first: if the listing ever shrank, the test would say so here and not
  // blame the compression.
  ASSERT_GT(large.body.size(), 4096u);
  EXPECT_EQ(large.headers.count("Content-Encoding"), 1u);
}

TEST_F(ServiceTest, FileOperationsAndTheirErrors) {
  std::string data = "hello";
  ASSERT_EQ(api.Call("File.createDir", {{"fname", "/a/b/"}}).Errno(), "0");
  ASSERT_EQ(UploadBlocks(api, "/a/b/x.txt", data).Errno(), "0");
  struct Case {
    const char* method;
    Pairs cookie;
    const char* errnoValue;
  };
  // The cases run in order and build on each other. y.txt exists only after the first rename, so
  // the second rename finds no x.txt. /a/ is copied to /a2/ before /a/b/ is deleted, which lets
  // the copy be read afterwards. Moving /a/ below itself is refused, as the folder would end up
  // inside its own subfolder.
  const Case cases[] = {
      {"File.createDir", {{"fname", "/a/"}}, "3005"},
      {"File.createDir", {{"fname", "/a/b/x.txt/"}}, "3005"},
      {"File.createDir", {{"fname", "/bad:name/"}}, "3022"},
      {"File.createDir", {{"fname", "/" + std::string(300, 'n') + "/"}}, "3021"},
      {"File.renameV2", {{"src_name", "/a/b/x.txt"}, {"new_name", "/a/b/y.txt"}}, "0"},
      {"File.renameV2", {{"src_name", "/a/b/x.txt"}, {"new_name", "/a/b/z.txt"}}, "3008"},
      {"File.move", {{"src_name", "/a/b/y.txt"}, {"new_name", "/nowhere/y.txt"}}, "3009"},
      {"File.move", {{"src_name", "/a/"}, {"new_name", "/a/b/a/"}}, "3022"},
      {"File.copyFile", {{"src_name", "/a/b/y.txt"}, {"new_name", "y2.txt"}, {"dest", "/"}}, "0"},
      {"File.copyFile", {{"src_name", "/a/b/y.txt"}, {"new_name", "y2.txt"}, {"dest", "/"}}, "3005"},
      {"File.copyFile", {{"src_name", "/a/"}, {"new_name", "a2/"}, {"dest", "/"}}, "0"},
      {"File.move", {{"src_name", "/y2.txt"}, {"new_name", "/a/y2.txt"}}, "0"},
      {"File.delete", {{"fname", "/a/b/"}}, "0"},
      {"File.delete", {{"fname", "/a/b/"}}, "3001"},
      {"File.delete", {{"fname", "/../../etc/passwd"}}, "3001"},
  };
  for (const auto& c : cases) {
    auto r = api.Call(c.method, c.cookie);
    EXPECT_EQ(r.Errno(), c.errnoValue) << c.method << " " << c.cookie[0].second << ": " << r.body;
  }
  EXPECT_EQ(Download(api, "/a2/b/y.txt", false, false), data) << "the folder copy keeps its content";
  EXPECT_EQ(Download(api, "/a/y2.txt", false, false), data);
  auto list = api.Call("File.getNodeList", {{"path", "/a/"}, {"start", "0"}, {"count", "100"}, {"thumb", "0"}});
  // After the table /a/ holds only the copy that was moved into it, so the first entry of the
  // listing has to be that file.
  EXPECT_EQ(list.Attr("fname", "file_info"), "/a/y2.txt");
  EXPECT_EQ(list.body.find("/a/b/"), std::string::npos);
}

// Checks the long poll: it waits while the client's version is the current one and answers at once
// when the version is behind.
TEST_F(ServiceTest, ChangePollAnswersVersionOrTimeout) {
  std::string ver = api.Call("File.getVersion").Attr("ver");
  auto poll = [&](const std::string& v) {
    auto res = api.http().Get("/ClientPush/poll?qid=" + api.qid + "&devid=D&ver=" + v + "&rtick=1&",
                              {{"Cookie", "token=" + api.token + "; "}, {"Connection", "Close"}});
    return res ? XmlAttr(res->body, "response", "type") : std::string("no reply");
  };
  // The client's version is up to date and nothing changes, so the poll runs into its limit, which
  // the fixture sets to one second.
  EXPECT_EQ(poll(ver), "timeout");
  EXPECT_EQ(poll("0"), "version");
  auto waiting = std::async(std::launch::async, [&] {
    // The waiting poll needs a connection of its own, because `api` makes the change in the
    // meantime. It borrows the qid and token, so no second login is needed.
    ApiClient second(server);
    second.qid = api.qid;
    second.token = api.token;
    auto res = second.http().Get("/ClientPush/poll?qid=" + api.qid + "&devid=D&ver=" + ver + "&rtick=1&",
                                 {{"Cookie", "token=" + api.token + "; "}});
    return res ? XmlAttr(res->body, "response", "type") : std::string();
  });
  // It does not matter whether this change comes before or after the poll has reached the service.
  // A waiting poll is woken by it, and a late one brings a version that is already behind, so both
  // get "version".
  ASSERT_EQ(api.Call("File.createDir", {{"fname", "/new/"}}).Errno(), "0");
  std::string answer = waiting.get();
  EXPECT_TRUE(answer == "version") << answer;
  auto res = api.http().Get("/ClientPush/poll?qid=" + api.qid + "&ver=1&", {{"Cookie", "token=bad; "}});
  EXPECT_EQ(XmlAttr(res->body, "response", "errno"), "2006");
  // The token is valid but belongs to another qid than the one asked for. The poll answers this
  // with the type "refuse" instead of an error number.
  res = api.http().Get("/ClientPush/poll?qid=other&ver=1&", {{"Cookie", "token=" + api.token + "; "}});
  EXPECT_EQ(XmlAttr(res->body, "response", "type"), "refuse");
}

// Checks the faults that other tests can switch on, each by what a client sees of it: an error
// number, an HTTP status, a reply cut short, or no reply at all.
TEST_F(ServiceTest, FaultSwitchFailsDelaysTruncatesAndDrops) {
  // With a count of 2 the first two calls fail and the third is answered normally, so a client's
  // retries can be tested with a known number of failures.
  ASSERT_TRUE(server.SetFault({.method = "File.getVersion", .count = 2, .errnoValue = 31001, .errmsg = "busy"}));
  EXPECT_EQ(api.Call("File.getVersion").Errno(), "31001");
  EXPECT_EQ(api.Call("File.getVersion").Attr("errmsg"), "busy");
  EXPECT_EQ(api.Call("File.getVersion").Errno(), "0");

  ASSERT_TRUE(server.SetFault({.method = "User.getUserDetail", .errnoValue = 2007, .httpStatus = 514, .errmsg = "full"}));
  auto r514 = api.Call("User.getUserDetail");
  EXPECT_EQ(r514.status, 514);
  // With an HTTP status of its own the fault sends the error number in a header and leaves the
  // body empty, so it cannot be read the way the other replies are.
  EXPECT_EQ(httplib::detail::get_header_value(r514.headers, "errno", 0, ""), std::string("2007"));
  EXPECT_TRUE(r514.body.empty());

  ASSERT_TRUE(server.SetFault({.method = "File.getVersion", .truncate = true}));
  auto cut = api.Call("File.getVersion");
  EXPECT_EQ(cut.status, 200);
  // The status is still 200, so only the missing end of the XML tells the client that the reply is
  // incomplete.
  EXPECT_EQ(cut.body.find("</response>"), std::string::npos);
  EXPECT_EQ(cut.body.find("/>"), std::string::npos);

  ASSERT_TRUE(server.SetFault({.method = "File.getVersion", .drop = true}));
  EXPECT_EQ(api.Call("File.getVersion").status, 0) << "no reply at all";
  ASSERT_TRUE(server.SetFault({.method = "File.getVersion", .cut = true}));
  EXPECT_EQ(api.Call("File.getVersion").status, 0) << "reply broken off";

  // This fault names no method and would last for several requests. It is cleared before any
  // request meets it, so the normal answer below shows that clearing works.
  ASSERT_TRUE(server.SetFault({.count = 5, .httpStatus = 503}));
  ASSERT_TRUE(server.ClearFaults());
  EXPECT_EQ(api.Call("File.getVersion").Errno(), "0");
}

// Three requests have to meet at the answer before any of them gets its reply. This lets other
// tests put several clients at the same point at once.
TEST_F(ServiceTest, AHoldAtTheAnswerKeepsRequestsBackUntilTheyAreAllThere) {
  constexpr int kAtOnce = 3;
  ASSERT_TRUE(server.HoldAt("File.getVersion", {.count = kAtOnce, .atAnswer = true, .letGoWhenFull = true}));
  std::atomic<bool> lastSent{false};
  std::atomic<int> answeredEarly{0};
  std::vector<std::thread> clients;
  for (int i = 0; i < kAtOnce; ++i) {
    if (i == kAtOnce - 1) {
      // A wait of 0 only looks and does not block. Two requests at most are under way at this
      // point, so the hold must not be full yet.
      EXPECT_FALSE(server.WaitHeld("File.getVersion", 0)) << "full before the last request came";
      // Set before the last thread is started, so a client that sees it still false after its
      // reply was really answered too early.
      lastSent = true;
    }
    clients.emplace_back([&] {
      ApiClient c(server);
      c.qid = api.qid;
      c.token = api.token;
      EXPECT_EQ(c.Call("File.getVersion").Errno(), "0");
      if (!lastSent) ++answeredEarly;
    });
  }
  EXPECT_TRUE(server.WaitHeld("File.getVersion"));
  for (std::thread& t : clients) t.join();
  EXPECT_EQ(answeredEarly.load(), 0);
  // The hold is spent: the next request is answered at once.
  EXPECT_EQ(api.Call("File.getVersion").Errno(), "0");

  // Without letting go by itself it waits for the release.
  ASSERT_TRUE(server.HoldAt("File.getVersion", {.atAnswer = true}));
  std::atomic<bool> released{false};
  std::thread held([&] {
    ApiClient c(server);
    c.qid = api.qid;
    c.token = api.token;
    EXPECT_EQ(c.Call("File.getVersion").Errno(), "0");
    EXPECT_TRUE(released.load()) << "answered before the release";
  });
  EXPECT_TRUE(server.WaitHeld("File.getVersion"));
  // The flag is set before the hold is released. In the other order the thread could get its
  // answer and look at the flag while it is still false.
  released = true;
  EXPECT_TRUE(server.ReleaseHold("File.getVersion"));
  held.join();
}

// A request a hold has let go goes on although the method is armed again before it has
// woken, and a hold armed anew lets go the requests an earlier one still keeps; neither is
// counted by the new hold.
TEST(HoldPointsTest, ArmingAgainNeverKeepsTheRequestsOfAnEarlierHold) {
  const struct {
    const char* name;
    bool releasedFirst;
  } cases[] = {{"released, then armed again at once", true}, {"armed again while it is held", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HoldPoints holds;
    // Armed with the defaults, the hold is full after a single request, as the wait below shows.
    holds.Arm("m", {});
    // The request runs on a thread of its own because At blocks for as long as the hold keeps it.
    auto first = std::async(std::launch::async, [&] { holds.At("m"); });
    ASSERT_TRUE(holds.WaitHeld("m", 10000));
    // In the first case the request has been let go but may not have woken yet when the method is
    // armed again. In the second it is still held, and arming alone has to free it.
    if (c.releasedFirst) holds.Release("m");
    holds.Arm("m", {.count = 2});
    // Bounded well below the hold's own limit, so that a kept request fails here.
    EXPECT_EQ(first.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the earlier request is still held";
    EXPECT_FALSE(holds.WaitHeld("m", 0)) << "the new hold is full before its requests came";
    // The new hold is set for two requests, so it takes both of these to fill it. If it had
    // counted the earlier request, one of them would have been enough.
    auto second = std::async(std::launch::async, [&] { holds.At("m"); });
    auto third = std::async(std::launch::async, [&] { holds.At("m"); });
    EXPECT_TRUE(holds.WaitHeld("m", 10000));
    // Both requests have to be released before the futures are read or destroyed: get() waits for
    // the result, and so does the destructor of a future made by std::async.
    holds.Release("m");
    second.get();
    third.get();
    first.get();
  }
}

TEST(ServiceAdminTest, AdminEndpointsNeedTheToken) {
  CloudServer server;
  ASSERT_TRUE(server.running());
  httplib::Client client(server.baseUrl());
  for (const char* path : {"/admin/account", "/admin/fault", "/admin/faults/clear"}) {
    auto res = client.Post(path, httplib::Headers{{"X-Admin-Token", "guess"}}, httplib::Params{{"qid", "1"}});
    ASSERT_TRUE(res);
    // A wrong admin token gets 404 and not 403, the same answer as for an address that does not
    // exist.
    EXPECT_EQ(res->status, 404) << path;
  }
  // A password sign-in gives fresh Q and T values; the older T stops working.
  auto account = server.CreateAccount("300", "right");
  auto wrong = client.Post("/passport/login", httplib::Params{{"qid", "300"}, {"password", "wrong"}});
  EXPECT_EQ(XmlAttr(wrong->body, "response", "errno"), "2000");
  auto right = client.Post("/passport/login", httplib::Params{{"qid", "300"}, {"password", "right"}});
  // The Q value comes back the same as at the creation of the account, and it is T that changes.
  // So the old pair is refused below, while the same Q with the T of this reply signs in.
  EXPECT_EQ(XmlAttr(right->body, "response", "q"), account.q);
  ApiClient api(server);
  EXPECT_FALSE(api.Login(account));
  EXPECT_TRUE(api.Login({"300", account.q, XmlAttr(right->body, "response", "t")}));

  // An account without a name is refused before anything is stored: nobody can sign in as "".
  EXPECT_TRUE(server.CreateAccount("", "blank").qid.empty());
  auto blank = client.Post("/passport/login", httplib::Params{{"qid", ""}, {"password", "blank"}});
  ASSERT_TRUE(blank);
  EXPECT_EQ(XmlAttr(blank->body, "response", "errno"), "2000");
}

// Sends oversized, malformed and deeply nested input, and file names that point outside the
// account's tree. Each has to get an error reply, and the last request shows that the service
// still answers.
TEST_F(ServiceTest, BadInputIsAnsweredAndTheServerStaysUp) {
  std::string path = "/intf.php?" + ApiQuery("File.createDir", api.qid, server.signSecret());
  httplib::Headers cookie{{"Cookie", "token=" + api.token + "; fname=/x/; "}};
  // The query is properly signed and the token is valid, so the 5 MiB body is the only reason for
  // the refusal. The same size is then tried as the body of a block table.
  auto big = api.http().Post(path, cookie, std::string(5 << 20, 'a'), "application/x-www-form-urlencoded");
  ASSERT_TRUE(big);
  EXPECT_EQ(XmlAttr(big->body, "response", "errno"), "1006");
  std::string hugeBlock(5 << 20, 'b');
  EXPECT_EQ(api.Call("Upload.request", {{"tk", "x"}}, &hugeBlock).Errno(), "1006");
  auto garbage = api.http().Get("/intf.php?%%%&&==&sign&method", cookie);
  ASSERT_TRUE(garbage);
  EXPECT_EQ(XmlAttr(garbage->body, "response", "errno"), "1005");
  // The table announces two blocks, lists one without its size and hash, and is not closed. The
  // ticket used with it is valid, so 1000 is the answer to the table itself.
  std::string badList = "<request totalblock=\"2\"><block_info bidx=\"1\"/>";
  auto addr = GetAddr(api, "/f.bin", std::string(100000, 'q'));
  EXPECT_EQ(api.Call("Upload.request", {{"tk", addr.Attr("tk")}}, &badList).Errno(), "1000");
  std::string deep;
  // 400000 elements nested in each other would exhaust the stack of a parser that recurses for
  // each level. At 1.2 million bytes the body is answered with 1000 and not with the 1006 of a
  // body that is too large, so it does get as far as the parser.
  for (int i = 0; i < 400000; ++i) deep += "<a>";
  EXPECT_EQ(api.Call("Upload.request", {{"tk", addr.Attr("tk")}}, &deep).Errno(), "1000");
  for (const char* name : {"/../../escape.txt", "/a/../b", "/..", "/x\\y"}) {
    EXPECT_NE(GetAddr(api, name, "abc").Errno(), "0") << name;
  }
  // Looks beside the data directory, where a name with ".." taken literally could have put a file.
  // The error numbers alone would not show that nothing was written.
  EXPECT_FALSE(fs::exists(fs::path(server.dataDir()).parent_path() / "escape.txt"));
  EXPECT_EQ(api.Call("File.getVersion").Errno(), "0");
}

// Starts the service with TLS and talks to it with a client that checks certificates, as a real
// client would.
TEST(ServiceTlsTest, ServesHttpsWithItsOwnCertificate) {
  CloudServer server(ServerOptions{.tls = true});
  ASSERT_TRUE(server.running());
  EXPECT_EQ(server.baseUrl().rfind("https://", 0), 0u);
  ASSERT_TRUE(fs::exists(server.certificatePath()));
  httplib::Client client(server.baseUrl());
  // The service's own certificate serves as the trusted root. With verification switched on, the
  // request below succeeds only if the service presents a certificate that this root vouches for.
  client.set_ca_cert_path(server.certificatePath().c_str());
  client.enable_server_certificate_verification(true);
  auto account = server.CreateAccount("77", "pw");
  auto res = client.Get("/intf.php?" + ApiQuery("User.getConfigV4", "", server.signSecret()),
                        {{"Cookie", "q=" + account.q + "; t=" + account.t + "; "}});
  ASSERT_TRUE(res);
  EXPECT_EQ(XmlAttr(res->body, "api", "http"), server.hostPort());
}

// The addresses of the page's download links, in page order.
std::vector<std::string> Hrefs(const std::string& page) {
  // A page without links gives an empty vector, which the tests use to show that nothing is
  // offered for download.
  std::vector<std::string> out;
  for (size_t at = page.find("href=\""); at != std::string::npos; at = page.find("href=\"", at + 1)) {
    const size_t from = at + 6, to = page.find('"', from);
    out.push_back(page.substr(from, to - from));
  }
  return out;
}

// A share command as the client sends it: the sign-in cookies, the paths in the form.
ApiResult ShareCall(CloudServer& server, ApiClient& api, const AccountCookies& account, const std::string& method,
                    Pairs cookie, const std::string& form = {}) {
  // Share commands are authorised by the Q and T cookies, which are added here to whatever the
  // caller passes. The request is a POST even when the form is empty.
  cookie.emplace_back("q", account.q);
  cookie.emplace_back("t", account.t);
  auto res = api.http().Post("/intf.php?" + ApiQuery(method, api.qid, server.signSecret()),
                             httplib::Headers{{"Cookie", CookieText(cookie)}}, form, "application/x-www-form-urlencoded");
  ApiResult out;
  // Without a reply the result keeps its default status and an empty body, so Errno() cannot read
  // as success. The headers are not copied, so tests that need them have to use the HTTP client
  // directly.
  if (res) out.status = res->status, out.body = res->body;
  return out;
}

// The address of a share is passed on outside the client, so it has to be complete: scheme, host
// and port. Only its path is used to fetch the page, because the client is bound to the host
// already.
TEST(ShareLinkOverTls, TheLinkNamesTheSchemeTheServiceSpeaks) {
  CloudServer server(ServerOptions{.tls = true});
  ASSERT_TRUE(server.running());
  const AccountCookies account = server.CreateAccount("78", "pw");
  ApiClient api(server);
  ASSERT_TRUE(api.Login(account));
  ASSERT_EQ(api.Call("File.createDir", {{"fname", "/d/"}}).Errno(), "0");
  auto made = ShareCall(server, api, account, "Link.createFile", {}, "name=" + UrlEncodeValue("/d/"));
  const std::string url = made.Attr("shorturl");
  ASSERT_EQ(url.rfind("https://" + server.hostPort() + "/s/", 0), 0u) << made.body;
  auto page = api.http().Get(url.substr(url.find("/s/")));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("<h1>d</h1>"), std::string::npos) << page->body;
}

// The passport's address of the account's picture speaks the service's scheme: a client
// that signed in over TLS fetches the picture over TLS too.
TEST(AccountPicture, ThePassportsAddressNamesTheSchemeTheServiceSpeaks) {
  // Both schemes run through the same checks. A service that always wrote http into the address
  // would pass the first round and fail the second.
  for (const bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "https" : "http");
    CloudServer server(ServerOptions{.tls = tls});
    ASSERT_TRUE(server.running());
    server.CreateAccount("79", "pw");
    ASSERT_TRUE(server.SetAccountPicture("79", BitmapPicture(300, 150)));
    httplib::Client client(server.baseUrl());
    if (tls) {
      client.set_ca_cert_path(server.certificatePath().c_str());
      client.enable_server_certificate_verification(true);
    }
    auto login = client.Post("/passport/login", httplib::Params{{"qid", "79"}, {"password", "pw"}});
    ASSERT_TRUE(login);
    const std::string address = XmlAttr(login->body, "response", "avatar");
    const std::string start = server.baseUrl() + "/picture?";
    ASSERT_EQ(address.rfind(start, 0), 0u) << login->body;
    // The base address is cut off because the client wants only the path and query. The comparison
    // before has made sure that the address starts with it.
    auto picture = client.Get(address.substr(server.baseUrl().size()));
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->status, 200);
    EXPECT_EQ(picture->get_header_value("Content-Type"), "image/jpeg");
    // The 300 by 150 picture comes back reduced to a width of 128, and the height follows in the
    // same proportion: 150 * 128 / 300 = 64.
    EXPECT_EQ(JpegSize(picture->body), (std::pair<int, int>{128, 64}));
  }
}

// Follows share links from their creation to the download: one file, a folder with a subfolder, a
// file behind an access code, and a cancelled link. It uses plain requests without a session, as
// somebody who was only given the link would.
TEST_F(ServiceTest, ShareLinkPageNamesTheSharedFilesAndServesTheirBytesBehindTheAccessCode) {
  ASSERT_EQ(api.Call("File.createDir", {{"fname", "/docs/sub/"}}).Errno(), "0");
  // The report takes three blocks, so its download has to join them: 1300000 bytes are two full
  // blocks and 251424 more.
  const std::string report = Bytes(1300000, 21), note = "a small note\n", solo = Bytes(70000, 22);
  ASSERT_EQ(UploadBlocks(api, "/docs/report.bin", report).Errno(), "0");
  ASSERT_EQ(UploadBlocks(api, "/docs/sub/note.txt", note).Errno(), "0");
  ASSERT_EQ(UploadBlocks(api, "/solo.dat", solo).Errno(), "0");

  auto share = [&](const std::string& method, Pairs cookie, const std::string& form = {}) {
    return ShareCall(server, api, account, method, std::move(cookie), form);
  };
  auto pathOf = [](const std::string& url) { return url.substr(url.find("/s/")); };
  auto get = [&](const std::string& path) { return api.http().Get(path); };

  // One file: the page names it and its link gives the bytes, as an attachment of that name.
  auto made = share("Link.createFile", {}, "name=" + UrlEncodeValue("/docs/report.bin"));
  ASSERT_EQ(made.Errno(), "0") << made.body;
  const std::string filePage = pathOf(made.Attr("shorturl"));
  auto page = get(filePage);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->get_header_value("Content-Type").find("text/html"), std::string::npos);
  EXPECT_NE(page->body.find("report.bin"), std::string::npos);
  std::vector<std::string> links = Hrefs(page->body);
  ASSERT_EQ(links.size(), 1u) << page->body;
  auto file = get(links[0]);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->status, 200);
  // The comparison is wrapped in EXPECT_TRUE so that a failure prints the length and not more than
  // a megabyte of binary data.
  EXPECT_TRUE(file->body == report) << "the download is not the stored file (" << file->body.size() << " bytes)";
  EXPECT_EQ(file->get_header_value("Content-Disposition"), "attachment; filename*=UTF-8''report.bin");
  auto preview = get(pathOf(made.Attr("preview")));
  ASSERT_TRUE(preview);
  EXPECT_EQ(Hrefs(preview->body), links) << "the preview address shows the same page";

  // A folder: every file in it, its subfolders' too; nothing outside it.
  auto folder = share("Link.createFile", {}, "name=" + UrlEncodeValue("/docs/"));
  ASSERT_EQ(folder.Errno(), "0") << folder.body;
  page = get(pathOf(folder.Attr("shorturl")));
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find("docs/report.bin"), std::string::npos) << page->body;
  EXPECT_NE(page->body.find("docs/sub/note.txt"), std::string::npos) << page->body;
  EXPECT_EQ(page->body.find("solo.dat"), std::string::npos);
  links = Hrefs(page->body);
  ASSERT_EQ(links.size(), 2u) << page->body;
  // A multiset is used because the order of the links in a folder's page is not part of what is
  // promised; only the set of contents is compared.
  std::multiset<std::string> served;
  for (const std::string& link : links)
    if (auto res = get(link)) served.insert(res->body);
  EXPECT_TRUE(served == std::multiset<std::string>({report, note})) << "the folder's links give its files' bytes";
  // Drops the three characters of "/s/" and keeps the code of the share, which is needed below to
  // build an address by hand.
  const std::string folderCode = pathOf(folder.Attr("shorturl")).substr(3);

  // An access code: the page asks for it, a wrong one and a download without it are refused.
  made = share("Link.createFile", {}, "name=" + UrlEncodeValue("/solo.dat"));
  ASSERT_EQ(made.Errno(), "0") << made.body;
  const std::string shortUrl = made.Attr("shorturl"), soloPage = pathOf(shortUrl);
  page = get(soloPage);
  ASSERT_TRUE(page);
  // The links are read while the share is still open. Once the code is set the page no longer
  // shows them, and the test needs the file's address to try it without the code.
  const std::vector<std::string> openLinks = Hrefs(page->body);
  ASSERT_EQ(openLinks.size(), 1u);
  const std::string soloFile = openLinks[0];
  auto coded = share("Link.setShareLinkPwd", {{"shorturl", shortUrl}, {"ispassword", "1"}});
  const std::string code = coded.Attr("password");
  ASSERT_EQ(code.size(), 4u) << coded.body;

  page = get(soloPage);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("name=\"pwd\""), std::string::npos) << "the page asks for the code";
  EXPECT_EQ(page->body.find("solo.dat"), std::string::npos) << "nothing is named before the code";
  EXPECT_TRUE(Hrefs(page->body).empty());
  // The code is not known in advance, so the wrong one is "zzzz" unless that happens to be the
  // right one.
  page = get(soloPage + "?pwd=" + (code == "zzzz" ? "yyyy" : "zzzz"));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 403);
  EXPECT_TRUE(Hrefs(page->body).empty());
  for (const std::string& refused : {soloFile, soloFile + "?pwd=" + (code == "zzzz" ? "yyyy" : "zzzz")}) {
    file = get(refused);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->status, 403) << refused;
    // The start of the content must not appear in the refusal, since a 403 status with the file in
    // its body would still hand it out.
    EXPECT_EQ(file->body.find(solo.substr(0, 64)), std::string::npos) << refused;
  }
  page = get(soloPage + "?pwd=" + code);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  links = Hrefs(page->body);
  ASSERT_EQ(links.size(), 1u) << page->body;
  // The page puts the code into the download link itself, so a visitor who has entered it once can
  // follow the link without being asked again.
  EXPECT_EQ(links[0], soloFile + "?pwd=" + code);
  file = get(links[0]);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->status, 200);
  EXPECT_TRUE(file->body == solo);

  // A link gives only its own items: the coded file through the folder's link is not there.
  const std::string soloNid = soloFile.substr(soloFile.rfind('/') + 1);
  // The folder's share has no access code, so the 404 means that the file is not among the shared
  // items. Otherwise any open share could be used to get round the code of another.
  file = get("/s/" + folderCode + "/file/" + soloNid);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->status, 404);

  // A cancelled link and an unknown one name nothing.
  ASSERT_EQ(share("Link.cancelShareLink", {{"shorturl", made.Attr("shorturl")}}).Errno(), "0");
  // Even the right code does not help after the link was cancelled, and the direct download
  // address taken earlier has stopped working too.
  for (const std::string& gone : {soloPage, soloPage + "?pwd=" + code, links[0], std::string("/s/nosuchcode")}) {
    auto res = get(gone);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404) << gone;
  }
}

// A player fetches parts of a film and jumps around in it, so the play address has to serve byte
// ranges without cookies. The 600000 bytes take two blocks, with the border at 524288.
TEST_F(ServiceTest, PlayAddressesServeTheContentInByteRanges) {
  const std::string data = Bytes(600000, 5);
  ASSERT_EQ(api.Call("File.createDir", {{"fname", "/v/"}, {"fctime", "1"}, {"fmtime", "2"}, {"fattr", "16"}}).Errno(), "0");
  ASSERT_EQ(UploadBlocks(api, "/v/film.mp4", data).Errno(), "0");
  auto play = api.Call("Video.getPlayUrlByPath", {{"fname", "/v/film.mp4"}});
  ASSERT_EQ(play.Errno(), "0") << play.body;
  // Both qualities lead to the same stored bytes, so the same checks apply to each address.
  for (const char* quality : {"origin", "normal"}) {
    const std::string address = play.Attr(quality);
    const std::string path = address.substr(address.find("/video/"));
    auto whole = api.http().Get(path);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->body, data) << quality;
    // Both ends of a range are included, so this asks for 20 bytes: the last 8 of the first block
    // and the first 12 of the second.
    auto part = api.http().Get(path, {{"Range", "bytes=524280-524299"}});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->body, data.substr(524280, 20)) << "a range across two blocks";
    // A range without a start counts from the end: these are the last 10 bytes.
    auto tail = api.http().Get(path, {{"Range", "bytes=-10"}});
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->body, data.substr(data.size() - 10));
    // The range starts behind the last byte, so there is nothing to send and the answer is 416
    // instead of an empty part.
    auto beyond = api.http().Get(path, {{"Range", "bytes=700000-"}});
    ASSERT_TRUE(beyond);
    EXPECT_EQ(beyond->status, 416);
  }
  auto unknown = api.http().Get("/video/" + std::string(40, '0') + "/file");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);
}

// Checks the two ends of a speed measurement: a download of any size asked for, and an upload that
// is only counted.
TEST(ServiceSpeedTestTargetsTest, TheDownloadStreamsTheAskedSizeAndTheSinkCountsWhatCame) {
  CloudServer server;
  ASSERT_TRUE(server.running());
  httplib::Client http(server.baseUrl());
  struct Case {
    const char* size;
    int status;
    size_t length;
  };
  // The bad sizes are an empty one, a negative one, digits followed by letters, and 4294967297.
  // The last is 2^32 + 1 and would turn into a valid 1 if it were cut to 32 bits, so it has to be
  // refused before any conversion of that kind.
  for (const Case& c : {Case{"0", 200, 0}, Case{"1", 200, 1}, Case{"200000", 200, 200000}, Case{"", 400, 0},
                        Case{"-1", 400, 0}, Case{"12ab", 400, 0}, Case{"4294967297", 400, 0}}) {
    auto res = http.Get((std::string("/speedtest/download?size=") + c.size).c_str());
    ASSERT_TRUE(res) << c.size;
    EXPECT_EQ(res->status, c.status) << c.size;
    EXPECT_EQ(res->body.size(), c.length) << c.size;
  }
  // The stream is not cut at its chunks: a length that is no multiple of them.
  auto odd = http.Get("/speedtest/download?size=65537");
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->body.size(), 65537u);
  EXPECT_EQ(odd->body.find_first_not_of('x'), std::string::npos);

  httplib::MultipartFormDataItems items{{"file", std::string(300000, '\0'), "test.dat", ""}, {"note", "hi", "", ""}};
  auto multipart = http.Post("/speedtest/upload", items);
  ASSERT_TRUE(multipart);
  EXPECT_EQ(multipart->status, 200);
  EXPECT_EQ(XmlAttr(multipart->body, "response", "parts"), "2");
  // Only the contents of the parts are counted, 300000 + 2 bytes, and not the boundaries and
  // headers of the form around them.
  EXPECT_EQ(XmlAttr(multipart->body, "response", "bytes"), "300002");
  auto plain = http.Post("/speedtest/upload", std::string(1000, 'y'), "application/octet-stream");
  ASSERT_TRUE(plain);
  EXPECT_EQ(XmlAttr(plain->body, "response", "bytes"), "1000");

  // The speed test addresses have no method name of their own in the query, so a fault reaches
  // them under the name "speedtest".
  ASSERT_TRUE(server.SetFault({.method = "speedtest", .httpStatus = 503}));
  auto failed = http.Get("/speedtest/download?size=10");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->status, 503);
}

}  // namespace
}  // namespace cloudservice::testing
