#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config_fixture.h"
#include "win/crypt.h"
#include "win/error.h"

namespace fs = std::filesystem;

namespace {

DATA_BLOB Blob(const std::string& s) {
  return DATA_BLOB{static_cast<DWORD>(s.size()), reinterpret_cast<BYTE*>(const_cast<char*>(s.data()))};
}

std::string Text(const DATA_BLOB& b) { return std::string(reinterpret_cast<const char*>(b.pbData), b.cbData); }

class Protect : public ConfigTree {
 protected:
  // Protects data and returns the blob bytes.
  std::vector<BYTE> Sealed(const std::string& data, const wchar_t* desc, DATA_BLOB* entropy) {
    DATA_BLOB in = Blob(data), out{};
    EXPECT_TRUE(CryptProtectData(&in, desc, entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out));
    std::vector<BYTE> bytes(out.pbData, out.pbData + out.cbData);
    LocalFree(out.pbData);
    return bytes;
  }
  // Unprotects; fills data and description on success.
  bool Opened(std::vector<BYTE> blob, DATA_BLOB* entropy, std::string* data, std::wstring* desc) {
    DATA_BLOB in{static_cast<DWORD>(blob.size()), blob.data()}, out{};
    LPWSTR d = nullptr;
    if (!CryptUnprotectData(&in, &d, entropy, nullptr, nullptr, 0, &out)) return false;
    *data = Text(out);
    *desc = d;
    LocalFree(out.pbData);
    LocalFree(d);
    return true;
  }
};

}  // namespace

TEST_F(Protect, RoundTripWithAndWithoutEntropy) {
  std::string pepper = "pepper";
  DATA_BLOB entropy = Blob(pepper);
  const std::string password("p\0a\xC3\xA4ss", 7);  // UTF-16 bytes may hold nulls
  for (DATA_BLOB* e : {static_cast<DATA_BLOB*>(nullptr), &entropy}) {
    for (const std::string& data : {password, std::string()}) {
      std::vector<BYTE> blob = Sealed(data, L"\u767b\u5f55", e);
      std::string back;
      std::wstring desc;
      ASSERT_TRUE(Opened(blob, e, &back, &desc));
      EXPECT_EQ(back, data);
      EXPECT_EQ(desc, L"\u767b\u5f55");
      // The secret does not appear in the blob.
      if (!data.empty()) {
        EXPECT_EQ(std::search(blob.begin(), blob.end(), data.begin(), data.end()), blob.end());
      }
    }
  }
  // Two protections of the same data differ (fresh nonce).
  EXPECT_NE(Sealed(password, nullptr, nullptr), Sealed(password, nullptr, nullptr));
  struct stat st {};
  ASSERT_EQ(::stat((root_ / "SUITE_CONFIG_HOME/protect.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
}

TEST_F(Protect, WrongEntropyTamperingOrAnotherKeyFail) {
  std::string a = "right", b = "wrong";
  DATA_BLOB right = Blob(a), wrong = Blob(b);
  std::vector<BYTE> blob = Sealed("secret", L"desc", &right);
  std::string data;
  std::wstring desc;
  struct Case { const char* what; DATA_BLOB* entropy; };
  for (auto c : {Case{"wrong entropy", &wrong}, Case{"missing entropy", nullptr}}) {
    EXPECT_FALSE(Opened(blob, c.entropy, &data, &desc)) << c.what;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA) << c.what;
  }
  // Every single changed byte (header, description, data or tag) is caught.
  for (std::size_t i = 0; i < blob.size(); ++i) {
    std::vector<BYTE> bad = blob;
    bad[i] ^= 0x01;
    EXPECT_FALSE(Opened(bad, &right, &data, &desc)) << "byte " << i;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA) << "byte " << i;
  }
  std::vector<BYTE> shortBlob(blob.begin(), blob.begin() + 20);
  EXPECT_FALSE(Opened(shortBlob, &right, &data, &desc));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  // Another user's key (here: a replaced key file) cannot open it.
  fs::remove(root_ / "SUITE_CONFIG_HOME/protect.key");
  Sealed("other", nullptr, nullptr);
  EXPECT_FALSE(Opened(blob, &right, &data, &desc));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  DATA_BLOB out{};
  EXPECT_FALSE(CryptUnprotectData(nullptr, nullptr, nullptr, nullptr, nullptr, 0, &out));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// CRYPTPROTECT_LOCAL_MACHINE seals under the machine's key: another user of the machine (here:
// a second user configuration with its own key) opens it, while a blob sealed for the first
// user stays closed to the second.
TEST_F(Protect, MachineScopeOpensForEveryUserUserScopeDoesNot) {
  std::string secret = "gateway-pw";
  DATA_BLOB in = Blob(secret), machine{}, user{};
  ASSERT_TRUE(CryptProtectData(&in, L"sms", nullptr, nullptr, nullptr, CRYPTPROTECT_LOCAL_MACHINE, &machine));
  ASSERT_TRUE(CryptProtectData(&in, L"sms", nullptr, nullptr, nullptr, 0, &user));
  std::vector<BYTE> machineBlob(machine.pbData, machine.pbData + machine.cbData);
  std::vector<BYTE> userBlob(user.pbData, user.pbData + user.cbData);
  LocalFree(machine.pbData);
  LocalFree(user.pbData);

  struct stat st {};
  ASSERT_EQ(::stat((root_ / "SUITE_MACHINE_CONFIG_DIR/protect-machine.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(st.st_size, 32);
  ASSERT_EQ(::stat((root_ / "SUITE_MACHINE_CONFIG_DIR").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);

  // The second user: a configuration of its own, whose user key is made afresh.
  ::setenv("SUITE_CONFIG_HOME", (root_ / "second-user").c_str(), 1);
  Sealed("make the second user's key", nullptr, nullptr);
  std::string data;
  std::wstring desc;
  ASSERT_TRUE(Opened(machineBlob, nullptr, &data, &desc));
  EXPECT_EQ(data, secret);
  EXPECT_FALSE(Opened(userBlob, nullptr, &data, &desc));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  // Turning a machine blob into a user blob (the version byte names the key) is caught.
  machineBlob[4] = 1;
  EXPECT_FALSE(Opened(machineBlob, nullptr, &data, &desc));
  machineBlob[4] = 2;

  // A machine key that others may write could have been planted: it is refused.
  ASSERT_EQ(::chmod((root_ / "SUITE_MACHINE_CONFIG_DIR/protect-machine.key").c_str(), 0666), 0);
  EXPECT_FALSE(Opened(machineBlob, nullptr, &data, &desc));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  DATA_BLOB out{};
  EXPECT_FALSE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_LOCAL_MACHINE, &out));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}
