// Registrar scripts: what registration writes, what unregistration leaves, and malformed
// scripts that must fail before anything is written.
#include <gtest/gtest.h>

#include <string>

#include "../../win/tests/config_fixture.h"
#include "registry_probe.h"
#include "com/registrar.h"
#include "com/oleauto.h"
#include "win/error.h"
#include "win/registry.h"

namespace {

// Feeds script texts to com::CRegistrar and reads the result back from the registry with KeyExists
// and StringValue. MakeKey plants keys that no script wrote, to show what registration clears away
// and what unregistration spares. The machine-wide and the per-user test share kScript, so a
// change to it affects both. The malformed cases bring their own short scripts and look for a
// fragment of LastError.
void MakeKey(HKEY root, const std::wstring& path) {
  HKEY k = nullptr;
  // ASSERT_EQ returns from this helper alone, not from the calling test, and needs it to return
  // void.
  ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
  RegCloseKey(k);
}

// A doubled quote stands for one apostrophe. Entries with val become named values of the enclosing
// key; those without it, such as CurVer, become subkeys holding a default value.
const char kScript[] = R"(HKCR
{
  NoRemove CLSID
  {
    ForceRemove {AAAAAAAA-0000-0000-0000-000000000001} = s 'It''s a class'
    {
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Apartment'
        val Flags = d 0x10
        val Blob = b 00FF
      }
    }
  }
  Sample.Thing = s 'thing'
  {
    CurVer = s 'Sample.Thing.1'
  }
  Gone = s 'x'
  Delete Stale
})";

class Registrar : public ConfigTree {};

TEST_F(Registrar, WritesTheScriptAndRemovesOnlyWhatItOwns) {
  com::CRegistrar r;
  r.AddReplacement(L"module", L"/opt/m.so");  // names match in any letter case
  // The child shows that Delete takes a whole subtree, not just an empty key.
  MakeKey(HKEY_CLASSES_ROOT, L"Stale\\Child");
  MakeKey(HKEY_CLASSES_ROOT, L"CLSID\\{AAAAAAAA-0000-0000-0000-000000000001}\\Leftover");
  ASSERT_EQ(r.Register(kScript), S_OK) << r.LastError();

  const std::wstring cls = L"CLSID\\{AAAAAAAA-0000-0000-0000-000000000001}";
  EXPECT_EQ(StringValue(HKEY_CLASSES_ROOT, cls, nullptr), L"It's a class");
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, cls + L"\\Leftover")) << "ForceRemove starts the key anew";
  EXPECT_EQ(StringValue(HKEY_CLASSES_ROOT, cls + L"\\InprocServer32", nullptr), L"/opt/m.so");
  EXPECT_EQ(StringValue(HKEY_CLASSES_ROOT, cls + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
  DWORD flags = 0, size = sizeof(flags), type = 0;
  EXPECT_EQ(SHGetValueW(HKEY_CLASSES_ROOT, (cls + L"\\InprocServer32").c_str(), L"Flags", &type, &flags, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(flags, 0x10u);
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L"Stale")) << "Delete removes the key on registration";

  // A key the script did not write keeps its parent through unregistration.
  MakeKey(HKEY_CLASSES_ROOT, L"Sample.Thing\\Foreign");
  ASSERT_EQ(r.Unregister(kScript), S_OK) << r.LastError();
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, L"CLSID")) << "NoRemove";
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, cls));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L"Gone"));
  // CurVer goes although its parent has to stay for Foreign: removal is decided key by key.
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L"Sample.Thing\\CurVer"));
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, L"Sample.Thing\\Foreign"));
}

TEST_F(Registrar, PerUserModeWritesClassesOfTheUser) {
  com::CRegistrar r;
  r.AddReplacement(L"MODULE", L"/m.so");
  r.SetPerUser(true);
  ASSERT_EQ(r.Register(kScript), S_OK) << r.LastError();
  // The user's classes do not show through HKEY_CLASSES_ROOT in this registry, unlike in the
  // merged view of Windows, so the two places can be told apart.
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L"Gone"));
  EXPECT_EQ(StringValue(HKEY_CURRENT_USER, L"Software\\Classes\\Gone", nullptr), L"x");
  ASSERT_EQ(r.Unregister(kScript), S_OK);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software\\Classes\\Gone"));
}

TEST_F(Registrar, MalformedScriptsFailClearlyAndWriteNothing) {
  // Some cases sit right on a limit: 4294967296 is one more than a DWORD holds, "b 0" is half a
  // byte, and the byte 0xFF never occurs in UTF-8. In the case with the extra '}' the root block
  // is already complete, so the parser looks for another root key there.
  struct Case {
    const char* script;
    const wchar_t* reason;
  } cases[] = {
      {"HKCR { Good = s 'x' ", L"'}' is missing"},
      {"HKCR { Good = s 'x }", L"not closed"},
      {"HKXX { Good = s 'x' }", L"unknown root key"},
      {"HKCR Good = s 'x'", L"'{' was expected"},
      {"HKCR { Good = q 'x' }", L"unknown value type"},
      {"HKCR { Good = d 'twelve' }", L"not a number"},
      {"HKCR { Good = d 4294967296 }", L"does not fit"},
      {"HKCR { Good = b 0 }", L"two hexadecimal digits"},
      {"HKCR { Good = s '%NOPE%' }", L"nothing replaces %NOPE%"},
      {"HKCR { Good = s '50%' }", L"no closing"},
      {"HKCR { val Orphan = s 'x' }", L"only inside a key"},
      {"HKCR { ForceRemove }", L"a key name was expected after the flag"},
      {"HKCR { Good = }", L"a value type"},
      {"HKCR { Good = s }", L"a value was expected"},
      {"HKCR { '' = s 'x' }", L"empty"},
      {"HKCR { Good = s 'x' } }", L"root key such as HKCR"},
      {"HKCR { Good = s '\xff' }", L"not UTF-8"},
  };
  for (const Case& c : cases) {
    // A new registrar for each script keeps the error text of one case out of the next.
    com::CRegistrar r;
    EXPECT_EQ(r.Register(c.script), DISP_E_EXCEPTION) << c.script;
    EXPECT_NE(r.LastError().find(c.reason), std::wstring::npos) << c.script << " -> " << std::string(r.LastError().begin(), r.LastError().end());
    // In the first case Good is complete before the error is reached, so a registrar that wrote
    // while parsing would leave it behind.
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L"Good")) << c.script;
  }
}

TEST_F(Registrar, DeepNestingIsRefusedWithoutExhaustingTheStack) {
  std::string script = "HKCR\n{\n";
  // The braces are never closed, so the depth limit has to stop the parser before it reaches the
  // end and reports a missing '}'.
  for (int i = 0; i < 100000; ++i) script += "k {\n";
  com::CRegistrar r;
  EXPECT_EQ(r.Register(script), DISP_E_EXCEPTION);
  EXPECT_NE(r.LastError().find(L"nested too deeply"), std::wstring::npos);
  EXPECT_NE(r.LastError().find(L"line 66"), std::wstring::npos) << "the line of the first key too deep";
}

}  // namespace
