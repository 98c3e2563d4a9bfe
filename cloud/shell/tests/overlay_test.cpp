// skyshellext in the file manager host: registration, the overlays drawn from skysync's
// answers, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "filemanager/host.h"
#include "scripted_pipe.h"
#include "shell/overlay.h"
#include "shell/sync_pipe_client.h"
#include "shell_fixture.h"
#include "sync/front/pipe_server.h"
#include "win/module.h"
#include "win/time.h"

namespace {

// Registers the overlay module through regsvr32 in a registry tree of the test's own, then checks
// it from three sides: the registry entries it writes and removes, the handlers the host loads,
// and the COM objects called directly. Queries are answered by a real server fed from a table of
// states, by a scripted pipe that records requests, or by nobody. State numbers tie the parts
// together, since the number sent over the pipe decides which class claims a path and so which
// icon is drawn. The fixture registers before a test body runs, so each body starts with the four
// classes in place.
const std::string kModule = "skyshellext.so";

// A null handler becomes "-", so a table of cases can hold "no overlay" as plain text beside the
// icon names. The folder is dropped because it depends on where the build put the module.
std::wstring IconOf(const filemanager::OverlayHandler* h) {
  if (!h) return L"-";
  return std::filesystem::path(win::WideToUtf8(h->iconFile)).filename().wstring();
}

class Overlays : public ShellTree {
 protected:
  void SetUp() override {
    ShellTree::SetUp();
    ASSERT_EQ(RegSvr32("/s " + BinDir() + kModule), 0);
  }
  void WaitForServer() { ASSERT_TRUE(WaitUntilListening(shell::kSyncPipeName)); }
};

TEST_F(Overlays, RegistrationWritesFourClassesAheadOfTheOtherIdentifiersOnce) {
  const std::wstring key = shell::kOverlayKeyPath;
  // RegSubkeys sorts the names it returns, so this compares the set of keys and not the order in
  // which the registry lists them.
  EXPECT_EQ(RegSubkeys(HKEY_LOCAL_MACHINE, key),
            (std::vector<std::wstring>{L" VexaCloud1", L" VexaCloud2", L" VexaCloud3", L" VexaCloud4"}));
  // The number at the end of the name also ends the first group of the class id: VexaCloud3
  // belongs to 39BCBD43.
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, key + L"\\ VexaCloud3", nullptr), L"{39BCBD43-7296-410c-8870-7F285C7713C3}");
  const std::wstring inproc = L"CLSID\\{39BCBD42-7296-410c-8870-7F285C7713C3}\\InProcServer32";
  EXPECT_EQ(RegString(HKEY_CLASSES_ROOT, inproc, L"ThreadingModel"), L"Apartment");
  EXPECT_EQ(std::filesystem::path(win::WideToUtf8(RegString(HKEY_CLASSES_ROOT, inproc, nullptr))).filename(), kModule);
  EXPECT_TRUE(RegKeyExists(HKEY_CLASSES_ROOT, L"TypeLib\\{F72D1046-AF63-47BB-8AF1-FA1F55CFAA47}"));

  // Another handler with two blanks arrives; a new registration run goes ahead of it and
  // replaces the module's own four names instead of adding four more.
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (key + L"\\  Other").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                            nullptr),
            0);
  RegCloseKey(h);
  ASSERT_EQ(RegSvr32("/s " + BinDir() + kModule), 0);
  // Two blanks are already taken, so the module moves to three: the third character is then a
  // blank (0x20) against the "O" of Other (0x4F), and the blank sorts first.
  EXPECT_EQ(RegSubkeys(HKEY_LOCAL_MACHINE, key), (std::vector<std::wstring>{L"   VexaCloud1", L"   VexaCloud2",
                                                                           L"   VexaCloud3", L"   VexaCloud4", L"  Other"}));
}

// The prefix normally has one blank more than the first name present: two blanks in "  Dropping"
// give three, none in "Letter" gives one. Six blanks are answered with the character 0x01, which
// sorts below a blank, instead of a seventh. The module's own name must not count as a rival, or
// each new registration would add another blank.
TEST_F(Overlays, ThePrefixSortsAheadOfTheFirstName) {
  struct Case {
    std::wstring first;
    bool has;
    std::wstring prefix;
  } cases[] = {
      {L"", false, L" VexaCloud"},
      {L"  Dropping", true, L"   VexaCloud"},
      {L"      Six", true, L"\x01VexaCloud"},
      {L"Letter", true, L" VexaCloud"},
      {L" VexaCloud1", true, L" VexaCloud"},  // the module's own (older run's) names
      {L"\tTab", true, L" VexaCloud"},        // a control character with no blank: one more blank
  };
  for (const Case& c : cases) EXPECT_EQ(shell::PrefixBefore(c.first, c.has), c.prefix) << win::WideToUtf8(c.first);
}

TEST_F(Overlays, UnregistrationRemovesTheProductsPlaceNotTheUsersPlacesBar) {
  // The registry takes the size in bytes with the closing NUL counted, hence size() + 1 times the
  // character width.
  auto setPlace = [](const wchar_t* name, const std::wstring& value) {
    SHSetValueW(HKEY_CURRENT_USER, shell::kPlacesBarKey, name, REG_SZ, value.c_str(),
                static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  };
  setPlace(L"place0", L"Desktop");
  setPlace(L"place4", shell::kPlacesBarProductPlace);
  // The sync folder's namespace entries the engine made, beside another program's.
  const std::wstring nameSpace = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MyComputer\\NameSpace\\";
  const std::wstring product = shell::kNamespaceClsid, other = L"{0A0A0A0A-1111-2222-3333-444444444444}";
  // The product's class gets a DefaultIcon subkey and not just a value, so its removal has to take
  // a whole tree. The other program's entries lie beside it under the same parents and show that
  // the parent keys are not swept away.
  for (const std::wstring& key : {L"CLSID\\" + product + L"\\DefaultIcon", L"CLSID\\" + other})
    SHSetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, REG_SZ, L"x", sizeof(L"x"));
  for (const std::wstring& id : {product, other})
    SHSetValueW(HKEY_CURRENT_USER, (nameSpace + id).c_str(), nullptr, REG_SZ, L"x", sizeof(L"x"));
  ASSERT_EQ(RegSvr32("/s /u " + BinDir() + kModule), 0);
  EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, L"CLSID\\" + product)) << "with its subkeys";
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, nameSpace + product));
  EXPECT_TRUE(RegKeyExists(HKEY_CLASSES_ROOT, L"CLSID\\" + other));
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, nameSpace + other));
  EXPECT_EQ(RegString(HKEY_CURRENT_USER, shell::kPlacesBarKey, L"place4"), L"<none>");
  EXPECT_EQ(RegString(HKEY_CURRENT_USER, shell::kPlacesBarKey, L"place0"), L"Desktop");
  EXPECT_TRUE(RegSubkeys(HKEY_LOCAL_MACHINE, shell::kOverlayKeyPath).empty());
  EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, L"CLSID\\{39BCBD41-7296-410c-8870-7F285C7713C3}"));

  // The same slot now holds a place that is not the product's. Unregistration must go by the value
  // and not by the name place4. This second run also finds the module's classes already gone and
  // still has to return 0.
  setPlace(L"place4", L"::{somewhere else}");
  ASSERT_EQ(RegSvr32("/s /u " + BinDir() + kModule), 0);
  EXPECT_EQ(RegString(HKEY_CURRENT_USER, shell::kPlacesBarKey, L"place4"), L"::{somewhere else}");
}

TEST_F(Overlays, TheHostDrawsTheOverlayOfTheStateSkysyncAnswers) {
  // A path longer than the module takes is not asked for by its beginning: that names
  // another item (here the folder the failed file lies in), whose state is not the file's.
  const std::wstring folder = L"/sync/" + std::wstring(1017, L'd');  // 1023 characters
  // 1023 + 6 = 1029 characters. Cut to 1023 it would be exactly the folder, whose state 2 would
  // draw synced.ico on a failed file; the table below expects "-" instead.
  const std::wstring failed = folder + L"/f.txt";
  const std::wstring fits = L"/sync/" + std::wstring(1015, L'g') + L"/x";  // 1023 characters, whole
  skysync::FileStatusSource source;
  source.root = [] { return std::wstring(L"/sync"); };
  // The lambda refers to the three path strings by reference, so they are declared ahead of the
  // server and outlive it.
  source.state = [&](const std::wstring& path) {
    if (path == folder) return 2;
    if (path == failed) return 4;
    if (path == fits) return 3;
    if (path == L"/sync/done") return 2;
    // States 3 and 5 are kept apart here although both must end in syncing.ico. States 0 and 6
    // belong to no class and draw nothing.
    if (path == L"/sync/going" || path == L"/sync/down") return path == L"/sync/down" ? 5 : 3;
    if (path == L"/sync/bad") return 4;
    if (path == L"/sync/skip") return 1;
    return path == L"/sync/paused" ? 6 : 0;
  };
  skysync::sync_stat_objects_manager server(source, shell::kSyncPipeName, 2000);
  ASSERT_TRUE(server.Start());
  // The server's threads make their pipe instances in their own time, so a query sent right after
  // Start could find no pipe.
  WaitForServer();
  // The pipe client's short waits (30 ms for a busy pipe, then a quiet period after a failure)
  // run on the layer's clock: held still, a server slow to take the next connection on a busy
  // machine is waited for instead of costing every later query its answer.
  win::ManualClock clock(1000);

  filemanager::OverlaySet overlays;
  ASSERT_EQ(overlays.Load(), 4u);
  EXPECT_EQ(IconOf(&overlays.Handlers()[0]), L"ignore.ico");
  // The module reports its icon under the resolved folder, so the expected path goes through
  // canonical() too; a link in the build path would otherwise make the two differ.
  EXPECT_EQ(overlays.Handlers()[0].iconFile, win::Utf8ToWide(std::filesystem::canonical(BinDir()).string()) + L"/icons/ignore.ico");
  EXPECT_TRUE(std::filesystem::exists(win::WideToUtf8(overlays.Handlers()[1].iconFile))) << "icons ship beside the module";
  struct Case {
    std::wstring path;
    const wchar_t* icon;
  } cases[] = {{L"/sync/done", L"synced.ico"}, {L"/sync/going", L"syncing.ico"}, {L"/sync/down", L"syncing.ico"},
               {L"/sync/bad", L"errors.ico"},  {L"/sync/skip", L"ignore.ico"},   {L"/sync/paused", L"-"},
               {L"/sync/none", L"-"},          {folder, L"synced.ico"},          {fits, L"syncing.ico"},
               {failed, L"-"}};
  // Some paths here run past 1000 characters, so a failure prints the first 40 and the length.
  for (const Case& c : cases)
    EXPECT_EQ(IconOf(overlays.OverlayFor(c.path)), c.icon) << win::WideToUtf8(c.path.substr(0, 40)) << " ("
                                                            << c.path.size() << " characters)";
  server.Stop();
}

TEST_F(Overlays, RootsAndOverlongPathsAreNotAskedFor) {
  // The reply starts with a NUL, so its length of 5 is given explicitly; a plain literal would end
  // up empty, and the scripted pipe sends nothing for an empty reply. After the first byte comes
  // the state 2 as four little-endian bytes, which is the class created below.
  ScriptedPipe pipe(shell::kSyncPipeName, {std::string("\0\2\0\0\0", 5)});
  com::CComPtr<IShellIconOverlayIdentifier> synced;
  const CLSID clsid = shell::OverlayClsid(2);
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IShellIconOverlayIdentifier,
                             reinterpret_cast<void**>(&synced)),
            S_OK);
  EXPECT_EQ(synced->IsMemberOf(L"/", 0), S_FALSE);
  EXPECT_EQ(synced->IsMemberOf(nullptr, 0), S_FALSE);
  EXPECT_TRUE(pipe.Requests().empty());
  const std::wstring path = L"/sync/" + std::wstring(1994, L'x');  // 2000 characters
  EXPECT_EQ(synced->IsMemberOf(path.c_str(), 0), S_FALSE);
  EXPECT_TRUE(pipe.Requests().empty()) << "not asked for by its first 1023 characters";
  // 1023 characters is the longest path still asked for, so this is the first call that reaches
  // the pipe.
  EXPECT_EQ(synced->IsMemberOf(path.substr(0, 1023).c_str(), 0), S_OK);
  // The pipe stores a request before it writes the reply, so once the call has its answer the
  // request is there and no wait is needed.
  ASSERT_EQ(pipe.Requests().size(), 1u);
  // 2046 is 0x07FE, sent low byte first as FE 07 00 00. The length stands at offset 1 and counts
  // bytes, not characters; the UTF-16 text follows at offset 5.
  EXPECT_EQ(pipe.Requests()[0].substr(1, 4), std::string("\xFE\x07\0\0", 4)) << "1023 characters, 2046 bytes";
  EXPECT_EQ(pipe.Requests()[0].substr(5, 2046), win::WideToUtf16Le(path.substr(0, 1023)));
}

TEST_F(Overlays, HostileIdentifiersAndHandlersAreLeftOut) {
  const std::wstring key = shell::kOverlayKeyPath;
  auto identifier = [&](const std::wstring& name, const std::wstring& value) {
    SHSetValueW(HKEY_LOCAL_MACHINE, (key + L"\\" + name).c_str(), nullptr, REG_SZ, value.c_str(),
                static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  };
  // The three entries fail at different steps: the first value is no class id, the second names a
  // class with no registry entry, and the third leads to a file that cannot be loaded.
  identifier(L"!garbled", L"not a class id");
  identifier(L"!unregistered", L"{00000000-1111-2222-3333-444444444444}");
  identifier(L"!not a module", L"{5A5A5A5A-1111-2222-3333-444444444444}");
  const std::wstring fake = win::Utf8ToWide((root_ / "fake.so").string());
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // host tries to load the file.
  std::ofstream(root_ / "fake.so") << "not an ELF file";
  SHSetValueW(HKEY_CLASSES_ROOT, L"CLSID\\{5A5A5A5A-1111-2222-3333-444444444444}\\InprocServer32", nullptr, REG_SZ,
              fake.c_str(), static_cast<DWORD>((fake.size() + 1) * sizeof(wchar_t)));
  SHSetValueW(HKEY_CLASSES_ROOT, L"*\\shellex\\ContextMenuHandlers\\broken", nullptr, REG_SZ,
              L"{5A5A5A5A-1111-2222-3333-444444444444}", sizeof(L"{5A5A5A5A-1111-2222-3333-444444444444}"));
  filemanager::OverlaySet overlays;
  ASSERT_EQ(overlays.Load(), 4u);
  // A blank sorts before "!", so the module's first name stays at index 0 ahead of the broken
  // entries.
  EXPECT_EQ(overlays.Handlers()[0].name, L" VexaCloud1");
  filemanager::ContextMenu menu;
  EXPECT_EQ(menu.Build({L"/sync/a"}, filemanager::SelectionKind::File), 0u);
  EXPECT_TRUE(menu.Entries().empty());
}

TEST_F(Overlays, WithNoEngineNothingIsDrawnAndTheQuietPeriodSparesThePipe) {
  filemanager::OverlaySet overlays;
  ASSERT_EQ(overlays.Load(), 4u);
  // With no server the pipe cannot be opened. Queries that fall in the quiet period after a
  // failure must give null just as the first one does.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(overlays.OverlayFor(L"/sync/file" + std::to_wstring(i)), nullptr);
}

TEST_F(Overlays, AnUnknownClassGivesTheIgnoreOverlayAndFactoriesHoldTheModule) {
  HMODULE module = LoadLibraryW(win::Utf8ToWide(BinDir() + kModule).c_str());
  ASSERT_NE(module, nullptr);
  auto getClass = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject"));
  auto canUnload = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(module, "DllCanUnloadNow"));
  ASSERT_TRUE(getClass && canUnload);
  EXPECT_EQ(getClass(IID_IUnknown, IID_IClassFactory, nullptr), E_POINTER);
  IClassFactory* factory = nullptr;
  // An interface id serves as a class id the module does not know. It still gets a factory, and
  // the object made from it is the ignore overlay.
  ASSERT_EQ(getClass(IID_IDataObject, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  EXPECT_EQ(canUnload(), S_FALSE);
  IUnknown* outer = factory;
  // A non-null start value proves that the refusal itself clears the out pointer.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->CreateInstance(outer, IID_IUnknown, &out), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(out, nullptr);
  IShellIconOverlayIdentifier* overlay = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IShellIconOverlayIdentifier, reinterpret_cast<void**>(&overlay)), S_OK);
  // From here the overlay object alone keeps the module in use, so the next check covers objects
  // apart from factories.
  factory->Release();
  EXPECT_EQ(canUnload(), S_FALSE) << "the overlay object still lives";
  wchar_t icon[16] = {};
  int index = -1;
  DWORD flags = 0;
  EXPECT_EQ(overlay->GetOverlayInfo(icon, 16, &index, &flags), S_OK);
  // Sixteen characters of room leave 15 for the path and one for the closing NUL.
  EXPECT_EQ(std::wstring(icon).size(), 15u) << "cut to the buffer";
  EXPECT_EQ(index, 0);
  EXPECT_EQ(flags, ISIOI_ICONFILE | ISIOI_ICONINDEX);
  wchar_t full[1024] = {};
  overlay->GetOverlayInfo(full, 1024, &index, &flags);
  EXPECT_TRUE(std::wstring(full).ends_with(L"/icons/ignore.ico"));
  int priority = -1;
  EXPECT_EQ(overlay->GetPriority(&priority), S_OK);
  EXPECT_EQ(priority, 0);
  overlay->Release();
  EXPECT_EQ(canUnload(), S_OK);
  // Not the file manager: no mark.
  HANDLE mark = OpenMutexW(SYNCHRONIZE, FALSE, shell::kExplorerMarkMutex);
  // OpenMutexW opens an existing mutex and never makes one, so null means that loading the module
  // here created no mark.
  EXPECT_EQ(mark, nullptr);
  FreeLibrary(module);
}

TEST_F(Overlays, ALogFileBesideTheModuleSwitchesTheDiagnosticLogOn) {
  // A copy of the module in a folder of this test's own, so that no other test's process
  // finds the log file beside it.
  const std::filesystem::path copy = root_ / "module" / kModule;
  std::filesystem::create_directories(copy.parent_path());
  std::filesystem::copy_file(BinDir() + kModule, copy);
  // Registering the copy replaces the class paths written in SetUp, so CoCreateInstance below
  // loads the copy and looks for the log beside it.
  ASSERT_EQ(RegSvr32("/s " + copy.string()), 0);
  const std::string log = copy.string() + ".log";
  { std::ofstream(log) << "old text"; }
  com::CComPtr<IShellIconOverlayIdentifier> errors;
  ASSERT_EQ(CoCreateInstance(shell::OverlayClsid(4), nullptr, CLSCTX_INPROC_SERVER, IID_IShellIconOverlayIdentifier,
                             reinterpret_cast<void**>(&errors)),
            S_OK);
  wchar_t icon[1024];
  int index = 0;
  DWORD flags = 0;
  errors->GetOverlayInfo(icon, 1024, &index, &flags);
  errors->IsMemberOf(L"/sync/nothing-answers", 0);
  // The reference must go first: a living object makes DllCanUnloadNow answer S_FALSE, and
  // CoFreeUnusedLibraries would then keep the module loaded.
  errors.Release();
  CoFreeUnusedLibraries();
  const std::string bytes = ReadAll(log);
  // Removed before the checks, because a failed ASSERT returns from the test at once.
  std::filesystem::remove(log);
  // substr(2) below throws on a string shorter than two bytes, so a missing or empty log has to
  // stop the test here.
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE") << "emptied and begun as UTF-16";
  const std::wstring text = win::Utf16LeToWide(bytes.substr(2));
  EXPECT_EQ(text.find(L"old text"), std::wstring::npos);
  EXPECT_NE(text.find(L"Exist file:"), std::wstring::npos);
  EXPECT_NE(text.find(L"GetOverlayInfo[state=4]"), std::wstring::npos);
  // The module may still be in its quiet period from an earlier case of this process.
  EXPECT_TRUE(text.find(L"Open Pipe Failed,err=") != std::wstring::npos || text.find(L"Pipe Busy 1") != std::wstring::npos)
      << win::WideToUtf8(text);
  EXPECT_NE(text.find(L"GetStatusFromRemoteCache Failed[4]:[/sync/nothing-answers]"), std::wstring::npos);
}

}  // namespace
