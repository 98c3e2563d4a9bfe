// The import target: picture names, the filter, pictures imported before, and the target
// folder with the mobile-device check of the service stand-in kept in "device.ini".
#include <openssl/evp.h>

#include "cloud_server_fixture.h"
#include "import_test_support.h"
#include "win/profile.h"
#include "win/error.h"
#include "win/registry.h"

using namespace import_test;

namespace {

// Drives CImportPicTarget against a fake engine and a local check server. Prepare comes first: it
// settles the target folder and whether the device counts as a phone, and for a device with both
// ids it may ask the server and keep the answer in "device.ini". ShouldImport and BuildPictureName
// then work from that state, with the engine's cloud set standing for what was uploaded before.
// The tests further down cover the encrypted check parameter and the client settings, using
// targets and servers of their own.
class ImportTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data = roots.Root("SUITE_DATA_HOME");
    engine = std::make_unique<FakeEngine>(data / "mirror");
    DeviceCheckSettings check;
    check.endpoint = CString(win::Utf8ToWide(server.baseUrl()).c_str());
    // Shorter than the 3500 ms delay used in the time-out test, so that the answer there comes too
    // late.
    check.timeoutMs = 1500;
    target.Configure(engine.get(), W(data), check);
  }
  // Has side effects: it prepares the shared target anew, which may send a check and write
  // "device.ini". The result is relative to the mirror root, so the expected strings hold wherever
  // the scratch folder lies.
  std::string Folder(const ImportDeviceRecord& device) {
    target.Prepare(device);
    return N(target.TargetFolder()).lexically_relative(engine->root_).string();
  }
  // Reads 1 for a phone and 2 for no phone. A missing key and text that is no number both read as
  // 0, so 0 means that no usable answer is stored.
  int Stored(const wchar_t* key) {
    return static_cast<int>(GetPrivateProfileIntW(L"Dev", key, 0, W(data / "device.ini").GetString()));
  }
  static ImportDeviceRecord Device(const wchar_t* name, const wchar_t* vid, const wchar_t* pid, bool apple = false) {
    ImportDeviceRecord d;
    d.shortName = name;
    d.vendorId = vid;
    d.productId = pid;
    d.apple = apple;
    return d;
  }

  // Members are destroyed in reverse order, so the target goes before the engine whose pointer it
  // was given.
  SuiteRoots roots;
  cloudservice::testing::CloudServer server;
  std::filesystem::path data;
  std::unique_ptr<FakeEngine> engine;
  CImportPicTarget target;
};

// Builds an item from its fields alone; no file exists at the path, so names and filter results in
// these tests come from path, size and time.
ImportPicItem Named(const wchar_t* namePath, uint64_t size, const FILETIME& written) {
  ImportPicItem item;
  item.namePath = namePath;
  item.source = namePath;
  item.size = size;
  item.written = written;
  return item;
}

}  // namespace

TEST(ImportPicName, NamesCarryTimeAndSizeAndThePhoneFolder) {
  CImportPicTarget target;
  // The last number follows the size: 1234567 is 0x12D687, and its low three hex digits are 687.
  // The second argument of BuildPictureName picks the ending: none for 0, "_M" for 1, "_H" for 2.
  // The extension comes out in capitals.
  const ImportPicItem item = Named(L"/media/phone/DCIM/Camera/IMG_1.jpg", 1234567, LocalTime(2014, 5, 17, 9, 30, 12));
  EXPECT_EQ(win::WideToUtf8(target.BuildPictureName(&item, 0).view()), "PIC_20140517_093012_687.JPG");
  EXPECT_EQ(win::WideToUtf8(target.BuildPictureName(&item, 1).view()), "PIC_20140517_093012_687_M.JPG");
  EXPECT_EQ(win::WideToUtf8(target.BuildPictureName(&item, 2).view()), "PIC_20140517_093012_687_H.JPG");
  EXPECT_TRUE(target.BuildPictureName(nullptr, 0).IsEmpty());
}

TEST_F(ImportTargetTest, TheFilterTakesJpegsStrictlyBetweenTheLimits) {
  target.Prepare(Device(L"", L"", L""));
  const FILETIME t = LocalTime(2020, 1, 2, 3, 4, 5);
  // Both limits are themselves refused: 102400 is 100 * 1024 and 31457280 is 30 * 1024 * 1024, so
  // 102401 and 31457279 are the smallest and largest sizes that pass.
  struct Case {
    const wchar_t* name;
    uint64_t size;
    bool accepted;
  } cases[] = {
      {L"/d/a.jpg", 102400, false},   {L"/d/a.jpg", 31457280, false}, {L"/d/a.jpg", 102401, true},
      {L"/d/a.jpeg", 200000, true},   {L"/d/a.JPG", 200000, true},    {L"/d/a.Jpg", 200000, true},
      {L"/d/a.png", 200000, false},   {L"/d/noext", 200000, false},   {L"/d/a.jpg", 31457279, true},
  };
  for (const Case& c : cases) EXPECT_EQ(target.ShouldImport(Named(c.name, c.size, t)), c.accepted) << win::WideToUtf8(c.name) << " " << c.size;
  EXPECT_FALSE(target.ShouldImport(Named(L"/d/a.jpg", 200000, FILETIME{})));  // no write time
}

TEST_F(ImportTargetTest, PicturesImportedBeforeAreRecognised) {
  target.Prepare(Device(L"", L"", L""));
  const FILETIME t = LocalTime(2020, 1, 2, 3, 4, 5);
  const ImportPicItem item = Named(L"/media/cam/DCIM/100/IMG_9.JPG", 200000, t);
  // Accepted while the cloud is empty, so the refusals below can only come from what is put into
  // the cloud.
  ASSERT_TRUE(target.ShouldImport(item));
  const std::filesystem::path folder = N(target.TargetFolder());
  // Re-encoded before ("_M").
  engine->cloud = {(folder / N(target.BuildPictureName(&item, 1))).string()};
  EXPECT_FALSE(target.ShouldImport(item));
  // Named one second later, or earlier.
  for (int shift : {1, -1}) {
    ImportPicItem other = item;
    // FILETIME counts 100 ns steps, so 10000000 is one second. For -1 the cast wraps to a huge
    // unsigned value, and the addition wraps back to one second earlier.
    other.written = win::U64ToFileTime(win::FileTimeToU64(t) + static_cast<ULONGLONG>(shift * 10000000LL));
    // Assigning replaces the whole set, so the "_M" name and the other shift cannot cause this
    // refusal.
    engine->cloud = {(folder / N(target.BuildPictureName(&other, 0))).string()};
    EXPECT_FALSE(target.ShouldImport(item)) << shift;
  }
  // Under its own name in the pictures folder, below its device folder.
  engine->cloud = {(engine->root_ / "图片" / "100" / "IMG_9.JPG").string()};
  EXPECT_FALSE(target.ShouldImport(item));
  engine->cloud.clear();
  // Accepted again once the cloud is empty: an earlier refusal is not remembered.
  EXPECT_TRUE(target.ShouldImport(item));
}

TEST_F(ImportTargetTest, TargetFoldersFollowTheDeviceAndItsCheckIsAskedOncePerModel) {
  ASSERT_TRUE(server.running());
  EXPECT_EQ(Folder(Device(L"", L"", L"")), "来自-电脑导入的照片");
  EXPECT_EQ(Folder(Device(L"iPhone", L"05ac", L"12a8", true)), "来自-iPhone/图片");
  // One missing id is enough to skip the check; here the product id is given and the vendor id is
  // not.
  EXPECT_EQ(Folder(Device(L"Cam", L"", L"0001")), "来自-Cam/照片");
  EXPECT_TRUE(server.MobileChecks().empty());  // neither an Apple device nor one without ids asks

  // A phone: the device folder goes into every name.
  EXPECT_EQ(Folder(Device(L"Mi", L"2717", L"ff48")), "来自-手机Mi/图片");
  EXPECT_TRUE(target.PhoneLayout());
  // The ids are put in capitals for the key: "ff48" is stored and asked as "FF48", so both
  // spellings share one answer.
  EXPECT_EQ(Stored(L"2717_FF48"), 1);
  EXPECT_EQ(server.MobileChecks(), (std::vector<std::string>{"2717_FF48"}));
  const FILETIME t = LocalTime(2020, 1, 2, 3, 4, 5);
  // Same time and size, different parent folder: the names can differ only through "Camera" and
  // "Screens".
  const ImportPicItem a = Named(L"/m/DCIM/Camera/x.jpg", 200000, t), b = Named(L"/m/DCIM/Screens/y.jpg", 200000, t);
  EXPECT_NE(target.BuildPictureName(&a, 0), target.BuildPictureName(&b, 0));
  // The same model again: the stored answer, no request.
  EXPECT_EQ(Folder(Device(L"Mi2", L"2717", L"FF48")), "来自-手机Mi2/图片");
  EXPECT_EQ(server.MobileChecks().size(), 1u);

  // No phone: "-1" is stored as 2; a "-1" for a model whose phone folder the cloud has is a phone.
  ASSERT_TRUE(server.SetMobileDevice("04A9_3218", "-1"));
  EXPECT_EQ(Folder(Device(L"Canon", L"04a9", L"3218")), "来自-Canon/照片");
  EXPECT_FALSE(target.PhoneLayout());
  EXPECT_EQ(Stored(L"04A9_3218"), 2);
  EXPECT_EQ(target.BuildPictureName(&a, 0), target.BuildPictureName(&b, 0));  // no device folder in names
  ASSERT_TRUE(server.SetMobileDevice("04A9_3219", "-1"));
  // The phone folder in the cloud outweighs the "-1" just set, and the stored value is 1 rather
  // than 2.
  engine->cloud = {(engine->root_ / "来自-手机Canon2").string()};
  EXPECT_EQ(Folder(Device(L"Canon2", L"04a9", L"3219")), "来自-手机Canon2/图片");
  EXPECT_EQ(Stored(L"04A9_3219"), 1);

  // Garbage in "device.ini" reads as unknown: asked again.
  WritePrivateProfileStringW(L"Dev", L"04A9_3218", L"zz", W(data / "device.ini").GetString());
  // The server still answers "-1" for this model, and the cloud holds a phone folder for Canon2
  // but not for Canon, so the result is no phone again.
  EXPECT_EQ(Folder(Device(L"Canon", L"04a9", L"3218")), "来自-Canon/照片");
  EXPECT_EQ(Stored(L"04A9_3218"), 2);
}

TEST_F(ImportTargetTest, ACheckThatFailsOrHangsIsNotStored) {
  ASSERT_TRUE(server.running());
  // Each fault covers one request. The same model is used throughout, so a failure that got stored
  // would answer the next call and the following fault would go unused.
  ASSERT_TRUE(server.SetFault({.method = "intf/checkMobile", .count = 1, .drop = true}));
  EXPECT_EQ(Folder(Device(L"Mi", L"2717", L"0001")), "来自-手机Mi/图片");  // taken as a phone for now
  EXPECT_EQ(Stored(L"2717_0001"), 0);
  ASSERT_TRUE(server.SetFault({.method = "intf/checkMobile", .count = 1, .httpStatus = 503}));
  EXPECT_EQ(Folder(Device(L"Mi", L"2717", L"0001")), "来自-手机Mi/图片");
  EXPECT_EQ(Stored(L"2717_0001"), 0);
  // An answer later than the time-out is not waited for.
  ASSERT_TRUE(server.SetFault({.method = "intf/checkMobile", .count = 1, .delayMs = 3500}));
  // The time-out is 1500 ms and the answer takes 3500 ms. The bound of 3000 ms leaves room for a
  // slow machine but is missed if the answer is waited for.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Folder(Device(L"Mi", L"2717", L"0001")), "来自-手机Mi/图片");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
  EXPECT_EQ(Stored(L"2717_0001"), 0);
  // Answered at last: stored.
  ASSERT_TRUE(server.SetMobileDevice("2717_0001", "-1"));
  // The folder changes from the phone form to the plain one, which shows that the failures before
  // did not settle the model.
  EXPECT_EQ(Folder(Device(L"Mi", L"2717", L"0001")), "来自-Mi/照片");
  EXPECT_EQ(Stored(L"2717_0001"), 2);
}

TEST(ImportCheckParam, TheParameterDecryptsToThePlainText) {
  const std::string key = "7b19e3c05f28d6ab";
  // One string serves as both key and IV; its 16 characters are the 16 bytes that AES-128 in CBC
  // mode needs for each.
  const CString param = CImportPicTarget::EncryptCheckParam("os=3&bit=1&id=2717_FF48&is_lite=1", key, key);
  ASSERT_FALSE(param.IsEmpty());
  std::string text = win::WideToUtf8(param.view());
  // Unescape, Base64-decode, decrypt.
  std::string base64;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') {
      base64 += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      // Skips the two hex digits; the loop's own step skips the percent sign.
      i += 2;
    } else {
      base64 += text[i];
    }
  }
  EXPECT_EQ(text.find_first_of("+/="), std::string::npos);  // escaped
  std::string cipher(base64.size(), '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(cipher.data()), reinterpret_cast<const unsigned char*>(base64.data()),
                          static_cast<int>(base64.size()));
  // Also catches a failed decode: -1 % 16 is -1, not 0.
  ASSERT_EQ(n % 16, 0);
  // The 48 bytes fill 64 Base64 characters exactly, so the decoder adds no zero bytes for padding
  // characters.
  n = 48;  // 33 bytes of text pad to three blocks
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // DecryptUpdate may write up to one block more than its input: 48 + 16 = 64.
  std::string plain(64, '\0');
  int a = 0, b = 0;
  ASSERT_EQ(EVP_DecryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                               reinterpret_cast<const unsigned char*>(key.data())), 1);
  ASSERT_EQ(EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &a,
                              reinterpret_cast<const unsigned char*>(cipher.data()), n), 1);
  // With padding on, the last block is held back until this call. Update gives 32 bytes and this
  // adds the 33rd, written after the first a bytes; the 15 padding bytes are dropped.
  ASSERT_EQ(EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + a, &b), 1);
  EVP_CIPHER_CTX_free(ctx);
  plain.resize(static_cast<size_t>(a + b));
  EXPECT_EQ(plain, "os=3&bit=1&id=2717_FF48&is_lite=1");
  // Empty text and text of 1025 characters both give an empty parameter; the long one is not cut
  // to fit.
  EXPECT_TRUE(CImportPicTarget::EncryptCheckParam("", key, key).IsEmpty());
  EXPECT_TRUE(CImportPicTarget::EncryptCheckParam(std::string(1025, 'x'), key, key).IsEmpty());
}

namespace {

// The size is in bytes and includes the terminating zero, as REG_SZ expects. A failed ASSERT
// leaves this helper but not the calling test.
void SetClientSetting(const wchar_t* name, const std::wstring& value) {
  ASSERT_EQ(SHSetValueW(HKEY_CURRENT_USER, L"Software\\VexaCloudUI\\Settings", name, REG_SZ, value.c_str(),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
}

}  // namespace

TEST(DeviceCheckSettingsTest, TheClientSettingsGiveEndpointKeyAndIvWithTheBuiltInOnesAsDefaults) {
  SuiteRoots roots;
  const DeviceCheckSettings builtIn;
  DeviceCheckSettings read = ReadDeviceCheckSettings();
  EXPECT_TRUE(read.endpoint.IsEmpty());
  EXPECT_EQ(read.key, builtIn.key);
  EXPECT_EQ(read.iv, builtIn.iv);
  // In the first row the endpoint is not HTTP, the key has 15 characters, and the IV has 16 but
  // one is not ASCII. Each is turned down, and the second row's address is kept with its port and
  // slash.
  struct Case {
    const wchar_t *endpoint, *key, *iv;           // the settings
    const wchar_t* wantEndpoint;                  // what is read
    std::string wantKey, wantIv;
  } cases[] = {
      // Values not of their form leave the built-in ones.
      {L"ftp://check.example/", L"0123456789abcde", L"0123456789abcd\u00e9f", L"", builtIn.key, builtIn.iv},
      {L"https://check.example:8443/", L"0123456789abcdef", L"fedcba9876543210", L"https://check.example:8443/",
       "0123456789abcdef", "fedcba9876543210"},
  };
  for (const Case& c : cases) {
    SetClientSetting(L"DeviceCheckEndpoint", c.endpoint);
    SetClientSetting(L"DeviceCheckKey", c.key);
    SetClientSetting(L"DeviceCheckIv", c.iv);
    read = ReadDeviceCheckSettings();
    EXPECT_EQ(read.endpoint, c.wantEndpoint) << win::WideToUtf8(c.endpoint);
    EXPECT_EQ(read.key, c.wantKey) << win::WideToUtf8(c.key);
    EXPECT_EQ(read.iv, c.wantIv) << win::WideToUtf8(c.iv);
    EXPECT_EQ(read.timeoutMs, builtIn.timeoutMs);
  }
}

// A service whose check has a key and IV of its own answers only a client whose settings
// carry them.
TEST(DeviceCheckSettingsTest, TheTargetAsksTheSettingsEndpointWithTheSettingsKey) {
  SuiteRoots roots;
  // Set before the server is constructed and removed right after, so that servers started later in
  // this process do not get this key and IV.
  setenv("CLOUDSERVICE_MOBILE_CHECK_KEY", "0123456789abcdef", 1);
  setenv("CLOUDSERVICE_MOBILE_CHECK_IV", "fedcba9876543210", 1);
  cloudservice::testing::CloudServer server;
  unsetenv("CLOUDSERVICE_MOBILE_CHECK_KEY");
  unsetenv("CLOUDSERVICE_MOBILE_CHECK_IV");
  ASSERT_TRUE(server.running());
  // The answer has to be "-1": a check without an answer counts as a phone, so only "no phone"
  // proves that the reply was read.
  ASSERT_TRUE(server.SetMobileDevice("04A9_3218", "-1"));
  const auto data = roots.Root("SUITE_DATA_HOME");
  FakeEngine engine(data / "mirror");
  const CString ini = W(data / "device.ini");
  ImportDeviceRecord camera;
  camera.shortName = L"Canon";
  camera.vendorId = L"04a9";
  camera.productId = L"3218";

  // No endpoint in the settings: nothing is asked.
  CImportPicTarget unset;
  // Configured without check settings of its own, so they come from the client settings. Each
  // stage below uses a new target after changing those.
  unset.Configure(&engine, W(data));
  unset.Prepare(camera);
  EXPECT_TRUE(server.MobileChecks().empty());
  EXPECT_EQ(GetPrivateProfileIntW(L"Dev", L"04A9_3218", 0, ini.GetString()), 0u);

  // The endpoint, but the built-in key: the service cannot read the question.
  SetClientSetting(L"DeviceCheckEndpoint", win::Utf8ToWide(server.baseUrl()));
  CImportPicTarget builtInKey;
  builtInKey.Configure(&engine, W(data));
  builtInKey.Prepare(camera);
  EXPECT_TRUE(builtInKey.PhoneLayout());  // no answer: a phone for this import
  EXPECT_TRUE(server.MobileChecks().empty());
  // Nothing may be stored yet: the three targets share one "device.ini", and a stored answer would
  // keep the last one from asking.
  EXPECT_EQ(GetPrivateProfileIntW(L"Dev", L"04A9_3218", 0, ini.GetString()), 0u);

  // The service's key and IV: asked, answered and stored.
  SetClientSetting(L"DeviceCheckKey", L"0123456789abcdef");
  SetClientSetting(L"DeviceCheckIv", L"fedcba9876543210");
  CImportPicTarget configured;
  configured.Configure(&engine, W(data));
  configured.Prepare(camera);
  EXPECT_FALSE(configured.PhoneLayout());
  EXPECT_EQ(N(configured.TargetFolder()).lexically_relative(engine.root_).string(), "来自-Canon/照片");
  EXPECT_EQ(server.MobileChecks(), (std::vector<std::string>{"04A9_3218"}));
  EXPECT_EQ(GetPrivateProfileIntW(L"Dev", L"04A9_3218", 0, ini.GetString()), 2u);
}
