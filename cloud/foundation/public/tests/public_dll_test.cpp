/*
 * Checks which module files the signed loader accepts and what can be reached through the library
 * once it is loaded. Bad inputs are made from the real module: its bytes are read, changed in
 * memory and written to a temporary file, so the built module itself stays untouched. The wrappers
 * are reached through Instance(), so what one call does to them is seen by later calls. That
 * matters most for the load-once rule, where the first attempt decides the outcome.
 */
#include "public/public_dll.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "pe_fixture.h"
#include "public/zr_cert.h"
#include "public/zr_error.h"
#include "win/module.h"
#include "win/text.h"

namespace {

const std::wstring kBase = win::Utf8ToWide(VEXABASE_MODULE_PATH);

// Our modules verify with the build's own keys.
class PublicLibraryLoader : public ::testing::Test {
 protected:
  // A key override left in the environment would replace the keys the module was signed with, so
  // it is removed before each test.
  void SetUp() override { unsetenv("VEXA_SIGNATURE_KEYS"); }
};

// The change runs on a copy in memory, and the returned wide path names the temporary file. Tests
// use different file names so that their copies do not overwrite each other.
std::wstring CopyOfBase(const char* name, const std::function<void(fixture::Bytes&)>& change) {
  fixture::Bytes bytes = fixture::ReadFileBytes(VEXABASE_MODULE_PATH);
  change(bytes);
  return win::Utf8ToWide(fixture::WriteTempFile(name, bytes));
}

TEST_F(PublicLibraryLoader, OurSignedModuleLoadsAndModifiedCopiesDoNot) {
  std::int32_t kind = -1;
  ASSERT_TRUE(zr::GetFileSignatureKind(kBase.c_str(), &kind));
  EXPECT_EQ(kind, zr::kKindTrailer);
  const std::wstring damaged = CopyOfBase("damaged.so", [](fixture::Bytes& b) { b[b.size() / 2] ^= 0x01; });
  // Cutting the last 664 bytes takes the whole signature away, so the verdict below is None. The
  // flipped bit in the middle leaves the signature in place but no longer matching, which gives
  // Invalid.
  const std::wstring unsigned_ = CopyOfBase("unsigned.so", [](fixture::Bytes& b) { b.resize(b.size() - 664); });
  const std::wstring badTrailer = CopyOfBase("badtrailer.so", [](fixture::Bytes& b) { b[b.size() - 300] ^= 0x80; });
  for (const std::wstring& path : {damaged, unsigned_, badTrailer}) {
    EXPECT_FALSE(zr::HasLoadableSignature(path.c_str())) << win::WideToUtf8(path);
    EXPECT_EQ(pub::LoadSignedLibrary(path.c_str()), nullptr) << win::WideToUtf8(path);
  }
  std::int32_t verdict = -1;
  ASSERT_TRUE(zr::CheckFileSignature(damaged.c_str(), nullptr, &verdict));
  EXPECT_EQ(verdict, zr::kVerdictInvalid);
  ASSERT_TRUE(zr::CheckFileSignature(unsigned_.c_str(), nullptr, &verdict));
  EXPECT_EQ(verdict, zr::kVerdictNone);

  HMODULE module = pub::LoadSignedLibrary(kBase.c_str());
  ASSERT_NE(module, nullptr);
  EXPECT_NE(GetProcAddress(module, "InitLibs"), nullptr);
  // Once loaded, the name alone is accepted without a check (a reference is added).
  HMODULE again = pub::LoadSignedLibrary(L"Vexabase.so");
  EXPECT_EQ(again, module);
  FreeLibrary(again);
  // Two successful loads took two references, so two releases are needed.
  FreeLibrary(module);
}

TEST_F(PublicLibraryLoader, BaseLibraryExportsAndTrustVerdicts) {
  ASSERT_TRUE(pub::LoadVexaBase(kBase.c_str()));
  pub::CVexaBaseExportFuncs& base = pub::CVexaBaseExportFuncs::Instance();
  void* entry = nullptr;
  EXPECT_TRUE(base.GetExport(10, &entry));
  EXPECT_NE(entry, nullptr);
  EXPECT_FALSE(base.GetExport(256, &entry));
  // Index 10 is valid here, so this call is refused for its null output pointer alone.
  EXPECT_FALSE(base.GetExport(10, nullptr));
  // The library carries its own copy of the public module, attached to the same store.
  EXPECT_EQ(zr::ErrorStoreRefCount(), 2);

  std::int32_t kind = 0;
  EXPECT_TRUE(pub::IsTrustedModule(kBase.c_str(), &kind));
  EXPECT_EQ(kind, 4);
  const std::wstring damaged = CopyOfBase("damaged2.so", [](fixture::Bytes& b) { b[100] ^= 0x01; });
  EXPECT_FALSE(pub::IsTrustedModule(damaged.c_str(), &kind));

  pub::IVexaSignature* signature = nullptr;
  ASSERT_EQ(pub::CreateVexaSignatureObject(&signature), S_OK);
  ASSERT_NE(signature, nullptr);
  DWORD value = 0;
  ASSERT_TRUE(signature->Open(kBase.c_str(), 0));
  ASSERT_TRUE(signature->QueryProperty(5, &value));
  // Bits 16 to 19 of the property carry the kind: 0x00030000 shifted right by 16 and masked with
  // 0xF gives 3.
  EXPECT_EQ((value >> 16) & 0xF, 3u);
  ASSERT_TRUE(signature->QueryProperty(4, &value));
  EXPECT_EQ(value, 0u);
  EXPECT_FALSE(signature->Open(L"/nonexistent/lib.so", 0));
  signature->Release();

  void* other = nullptr;
  const GUID unknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_TRUE(FAILED(base.CreateObject(unknown, &other)));
}

TEST_F(PublicLibraryLoader, FailedFirstLoadIsNeverRetried) {
  pub::CVexaUtilExportFuncs& util = pub::CVexaUtilExportFuncs::Instance();
  const std::wstring unsigned_ = CopyOfBase("unsigned2.so", [](fixture::Bytes& b) { b.resize(b.size() - 664); });
  EXPECT_FALSE(util.LoadOnce(unsigned_.c_str()));
  // The file is good and would load on a first attempt. It is refused because the attempt before
  // it failed, and the calls below then fail without a library behind them.
  EXPECT_FALSE(util.LoadOnce(kBase.c_str()));
  void* entry = nullptr;
  EXPECT_FALSE(util.GetExport(0, &entry));
  EXPECT_EQ(util.CreateObject(pub::CLSID_VexaSignature, &entry), E_NOTIMPL);
}

TEST_F(PublicLibraryLoader, DamagedFileText) {
  EXPECT_EQ(pub::DamagedFileText(L"Gardel", L"/opt/x.so"),
            L"发现Gardel的文件已被破坏，不是原版文件。\n请重新安装Gardel并进行木马扫描。\n\n被破坏的文件：/opt/x.so"
            L"\n\n是否立即下载最新版？  ");
}

}  // namespace
