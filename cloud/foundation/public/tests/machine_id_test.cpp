#include "public/machine_id.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "pe_fixture.h"
#include "win/registry.h"
#include "win/text.h"

namespace {

struct FakeHardware : pub::MachineHardware {
  std::string cpu, disk, mac;
  bool CpuText(std::string& t) override { return !cpu.empty() && (t = cpu, true); }
  bool DiskSerial(std::string& s) override { return !disk.empty() && (s = disk, true); }
  bool NetworkAddress(std::string& a) override { return !mac.empty() && (a = mac, true); }
};

class MachineIdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SUITE_CONFIG_HOME", (fixture::TempDir() + "/config").c_str(), 1);
    SHDeleteValueW(HKEY_LOCAL_MACHINE, L"Software\\Gardel\\Kestrun", L"mid");
    previous_ = pub::SetMachineHardware(&hw_);
  }
  void TearDown() override { pub::SetMachineHardware(previous_); }
  std::wstring Cached() {
    wchar_t data[256] = {};
    DWORD size = sizeof data;
    if (SHGetValueW(HKEY_LOCAL_MACHINE, L"Software\\Gardel\\Kestrun", L"mid", nullptr, data, &size) != 0) return L"";
    return data;
  }
  void Cache(const std::wstring& value) {
    SHSetValueW(HKEY_LOCAL_MACHINE, L"Software\\Gardel\\Kestrun", L"mid", REG_SZ, value.c_str(),
                static_cast<DWORD>(value.size() * sizeof(wchar_t)));
  }
  FakeHardware hw_;
  pub::MachineHardware* previous_ = nullptr;
};

TEST(MachineIdDigest, KnownValueAndLength) {
  EXPECT_EQ(pub::MachineIdDigest("abc"), "ab32b7d610b8276088dc6cdcfe9adbf3");
  const std::string longText(300, 'k');
  EXPECT_EQ(pub::MachineIdDigest(longText), pub::MachineIdDigest(longText.substr(0, 259)));
  EXPECT_NE(pub::MachineIdDigest(longText.substr(0, 258)), pub::MachineIdDigest(longText.substr(0, 259)));
}

TEST_F(MachineIdTest, HardwareTextJoinsWhatCanBeRead) {
  hw_.cpu = "GenuineIntel:bfebfbff";
  hw_.disk = "S3Z1NB0K  ";
  hw_.mac = "0A1B2C3D4E5F";
  EXPECT_EQ(pub::BuildHardwareText(hw_), "GenuineIntel:bfebfbffS3Z1NB0K0A1B2C3D4E5F");
  hw_.disk.clear();
  EXPECT_EQ(pub::BuildHardwareText(hw_), "GenuineIntel:bfebfbff0A1B2C3D4E5F");
  FakeHardware none;
  EXPECT_EQ(pub::BuildHardwareText(none), "Mid2Failed");
}

TEST_F(MachineIdTest, ComputedOnceThenCached) {
  hw_.cpu = "AuthenticAMD:178bfbff";
  hw_.mac = "001122334455";
  wchar_t id[40];
  ASSERT_EQ(pub::GetMachineId(id, 40), 1);
  const std::string expected = pub::MachineIdDigest("AuthenticAMD:178bfbff001122334455");
  EXPECT_EQ(win::WideToUtf8(id), expected);
  EXPECT_EQ(win::WideToUtf8(Cached()), expected + pub::MachineIdDigest(expected));
  hw_.cpu = "Changed:00000000";  // the cache answers now
  char narrow[33];
  ASSERT_EQ(pub::GetMachineIdA(narrow, 33), 1);
  EXPECT_EQ(std::string(narrow), expected);
}

TEST_F(MachineIdTest, BadCachesAreIgnoredAndReplaced) {
  hw_.cpu = "X:00000001";
  const std::string fresh = pub::MachineIdDigest("X:00000001");
  const std::string other = pub::MachineIdDigest("other");
  for (const std::string& bad : {other + std::string(32, '0'), other + pub::MachineIdDigest(other) + "0",
                                 other.substr(0, 31)}) {
    Cache(win::Utf8ToWide(bad));
    char id[33];
    pub::GetMachineIdA(id, 33);
    EXPECT_EQ(std::string(id), fresh) << bad;
  }
  const std::string upper = "ABCDEF";  // the check half is compared ignoring case
  std::string check = pub::MachineIdDigest(other);
  for (char& c : check) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  Cache(win::Utf8ToWide(other + check));
  char id[33];
  pub::GetMachineIdA(id, 33);
  EXPECT_EQ(std::string(id), other);
}

TEST_F(MachineIdTest, FailedHardwareIsNotCachedAndBuffersAreHonoured) {
  wchar_t id[20];
  ASSERT_EQ(pub::GetMachineId(id, 20), 1);
  EXPECT_EQ(win::WideToUtf8(id), pub::MachineIdDigest("Mid2Failed").substr(0, 19));
  EXPECT_EQ(Cached(), L"");
  EXPECT_EQ(pub::GetMachineId(nullptr, 20), 0);
  EXPECT_EQ(pub::GetMachineId(id, 0), 0);
  char small[8] = "xxxxxxx";
  EXPECT_EQ(pub::GetMachineIdA(small, 8), 1);
  EXPECT_EQ(std::string(small), "");  // fewer than 32 bytes: nothing is built
}

TEST(MachineHardware, ThisMachineGivesAStableIdentifier) {
  pub::MachineHardware& hw = pub::SystemMachineHardware();
  const std::string first = pub::BuildHardwareText(hw);
  EXPECT_EQ(first, pub::BuildHardwareText(hw));
  std::string cpu;
  if (hw.CpuText(cpu)) { EXPECT_EQ(cpu[cpu.size() - 9], ':'); }
  std::string mac;
  if (hw.NetworkAddress(mac)) { EXPECT_EQ(mac.size(), 12u); }
}

}  // namespace
