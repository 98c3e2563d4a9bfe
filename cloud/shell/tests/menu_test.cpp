// skyshell in the file manager host: what the menu offers, and how the chosen command
// reaches skydesk (its after-login window, or the path-list file and a start).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <thread>

#include "filemanager/host.h"
#include "shell/context_menu.h"
#include "shell/handover.h"
#include "shell/path_list.h"
#include "bitmap_pixels.h"
#include "shell_fixture.h"
#include "win/error.h"
#include "win/gdi.h"
#include "win/module.h"
#include "win/profile.h"
#include "win/user.h"

namespace {

namespace fs = std::filesystem;

struct Received {
  ULONG_PTR code;
  std::string bytes;
  bool hadData;
};
// A global because a window procedure gets no pointer to the fixture. The messages stand in order
// of arrival, which the share test relies on.
std::vector<Received> g_received;

LRESULT RecordCopyData(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    // The bytes are copied because the sender's memory is valid only while the message is handled.
    // hadData keeps "no block" apart from "a block of no bytes".
    g_received.push_back({data->dwData, std::string(static_cast<const char*>(data->lpData), data->cbData),
                          data->lpData != nullptr});
    return TRUE;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A hidden top-level window of a class, as the other programs' windows are found.
HWND MakeWindow(const wchar_t* className) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = RecordCopyData;
  wc.lpszClassName = className;
  // The result is not looked at: once a class name is registered in this process, a later call for
  // it fails and the window is made from the class already there, which has the same procedure.
  RegisterClassW(&wc);
  return CreateWindowExW(0, className, L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}


class Menu : public ShellTree {
 protected:
  void SetUp() override {
    ShellTree::SetUp();
    g_received.clear();
    // The module is used from a place under root_, so a test can put a program beside it without
    // touching the build folder.
    module_ = MenuModuleCopy(root_);
    ASSERT_EQ(RegSvr32("/s /n /i:user " + module_), 0);
    SetInstallLocation(StandInSkydeskDir());
    files_ = root_ / "files";
    fs::create_directories(files_ / "folder");
    for (const char* name : {"a", "bb", "link.desktop"}) std::ofstream(files_ / name) << "x";
    setenv("SHELL_FAKE_SKYDESK_LOG", (root_ / "started.txt").c_str(), 1);
  }
  void TearDown() override {
    // The hand-over finds windows by class name, so one left open here would be found by the next
    // test as well.
    for (HWND w : windows_) DestroyWindow(w);
    unsetenv("SHELL_FAKE_SKYDESK_LOG");
    ShellTree::TearDown();
  }
  std::wstring Path(const char* name) { return win::Utf8ToWide((files_ / name).string()); }
  // The entries the host shows for a selection, flattened as "text" lines.
  std::vector<std::wstring> Shown(const std::vector<std::wstring>& paths, bool withDrop = true,
                                  filemanager::SelectionKind* kind = nullptr) {
    filemanager::ContextMenu menu;
    // Without a given kind the first path decides it, so paths must not be empty. Passing a kind
    // lets a test show the same folder as a background.
    menu.Build(paths, kind ? *kind : filemanager::KindOf(paths.front()), filemanager::MakeSelectionData(paths, withDrop));
    std::vector<std::wstring> out;
    for (const auto& e : menu.Entries()) {
      // Separators have no text and come out as a dash. Only one level of submenu is followed.
      out.push_back(e.text.empty() ? L"-" : e.text);
      for (const auto& c : e.children) out.push_back(L"  " + c.text);
    }
    return out;
  }
  HRESULT Pick(const std::vector<std::wstring>& paths, const std::wstring& text) {
    filemanager::ContextMenu menu;
    menu.Build(paths, filemanager::KindOf(paths.front()));
    const UINT id = menu.FindCommand(text);
    // FindCommand gives 0 when no entry has the text. E_UNEXPECTED then keeps a missing entry
    // apart from the E_FAIL of a failed hand-over.
    return id ? menu.Invoke(id) : E_UNEXPECTED;
  }
  void Window(const wchar_t* className) { windows_.push_back(MakeWindow(className)); }
  std::string Started() { return WaitForStartRecord((root_ / "started.txt").string()); }
  std::string module_;
  fs::path files_;
  std::vector<HWND> windows_;
  const std::vector<std::wstring> kEntries{L"-", L"Vexa云盘", L"  保存到Vexa云盘", L"  分享给好友", L"-"};
};

TEST_F(Menu, FilesShortcutsAndFoldersGetTheCloudEntryButBackgroundsDoNot) {
  EXPECT_EQ(Shown({Path("a"), Path("bb")}), kEntries);
  EXPECT_EQ(Shown({Path("folder")}), kEntries);
  EXPECT_EQ(Shown({Path("link.desktop")}), kEntries) << "registered for * and lnkfile, offered once";
  // The folder is the one that got the entry above, so only the kind of selection makes the
  // difference.
  auto background = filemanager::SelectionKind::Background;
  EXPECT_TRUE(Shown({Path("folder")}, true, &background).empty());
}

TEST_F(Menu, EachEntryShowsItsOwnBitmapForBothCheckStatesUntilTheHandlerEnds) {
  // Declared outside the block so that the handles can still be tested after the menu, and the
  // handler with it, is gone.
  std::vector<HBITMAP> bitmaps;
  {
    filemanager::ContextMenu menu;
    menu.Build({Path("a")}, filemanager::SelectionKind::File, filemanager::MakeSelectionData({Path("a")}));
    auto bitmapsOf = [&](HMENU m, UINT position) {
      MENUITEMINFOW info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_CHECKMARKS | MIIM_SUBMENU;
      // TRUE makes the second argument a position rather than a command id, which is needed for an
      // entry that opens a submenu.
      EXPECT_TRUE(GetMenuItemInfoW(m, position, TRUE, &info));
      EXPECT_EQ(info.hbmpChecked, info.hbmpUnchecked) << "the same picture checked or not";
      return info;
    };
    // Position 0 is the leading separator, as in kEntries, so the cloud entry is at 1.
    const MENUITEMINFOW root = bitmapsOf(menu.Menu(), 1);
    ASSERT_NE(root.hSubMenu, nullptr);
    bitmaps = {root.hbmpChecked, bitmapsOf(root.hSubMenu, 0).hbmpChecked, bitmapsOf(root.hSubMenu, 1).hbmpChecked};
    const Picture cloud = Read(bitmaps[0]), save = Read(bitmaps[1]), share = Read(bitmaps[2]);
    for (const Picture* p : {&cloud, &save, &share}) {
      ASSERT_EQ(p->width, 16);
      ASSERT_EQ(p->height, 16);
      EXPECT_EQ(p->At(0, 0), 0xFFFFFFu) << "drawn on the menu's white, no key colour";
    }
    EXPECT_EQ(cloud.At(9, 8), 0x1568F8u) << "the cloud's blue";
    // The same point as in the cloud picture, blue there and white here, so two swapped pictures
    // would be noticed.
    EXPECT_EQ(save.At(9, 8) & 0xFFFFFF, 0xFFFFFFu) << "save: the cloud with its white arrow";
    EXPECT_NE(cloud.rgb, save.rgb);
    EXPECT_EQ(share.At(4, 8), 0x28A05Au) << "share: the green mark";
  }
  // GetObjectW gives 0 for a handle that no longer names an object. The test does not delete these
  // bitmaps itself, as they belong to the handler.
  for (HBITMAP b : bitmaps) EXPECT_EQ(GetObjectW(b, 0, nullptr), 0) << "deleted with the handler";
  // The earlier systems' smaller set ships too.
  for (int id : {shell::IDB_MENU_ROOT_SMALL, shell::IDB_MENU_SAVE_SMALL, shell::IDB_MENU_SHARE_SMALL}) {
    HBITMAP small = shell::LoadMenuBitmap(id);
    const Picture p = Read(small);
    EXPECT_EQ(p.width, 13) << id;
    EXPECT_EQ(p.height, 13) << id;
    // A bitmap loaded directly, outside a menu, is the caller's to delete.
    DeleteObject(small);
  }
  // An id without a picture gives null.
  EXPECT_EQ(shell::LoadMenuBitmap(203), nullptr);
}

TEST_F(Menu, NoEntryForRootsDataWithoutFilesARunningCloudBarOrNoSignedSkydesk) {
  EXPECT_TRUE(Shown({L"/"}).empty());
  // One root in the selection takes the entry away from the whole selection, even beside an
  // ordinary file.
  EXPECT_TRUE(Shown({Path("a"), L"/"}).empty());
  EXPECT_TRUE(Shown({Path("a")}, false).empty()) << "no CF_HDROP";

  Window(shell::kMessageCenterClass);
  EXPECT_EQ(Shown({Path("a")}), kEntries) << "one of the client's windows is not enough";
  Window(shell::kCloudBarClass);
  EXPECT_TRUE(Shown({Path("a")}).empty()) << "skybar's handler serves the menu";
  // With both windows gone, the checks below depend only on which program is found. Clearing the
  // list keeps TearDown from destroying them a second time.
  for (HWND w : windows_) DestroyWindow(w);
  windows_.clear();

  // An unsigned program named skydesk is not skydesk.
  const fs::path unsigned_ = root_ / "unsigned";
  fs::create_directories(unsigned_);
  // The copy exists and is a regular file, so FindClientExe gets past IsFile and turns it down at
  // the certificate check.
  fs::copy_file("/bin/true", unsigned_ / "skydesk");
  SetInstallLocation(unsigned_.string());
  EXPECT_TRUE(Shown({Path("a")}).empty());
  // Without the key the registry read fails, and FindClientExe gives up before it looks at any
  // installed file.
  SHDeleteKeyW(HKEY_LOCAL_MACHINE, shell::kUninstallKey);
  EXPECT_TRUE(Shown({Path("a")}).empty());
}

TEST_F(Menu, ASignedSkydeskBesideTheModuleComesBeforeTheInstalledOne) {
  // The installed copy is unsigned: the menu and the start can only come from the one beside.
  const fs::path unsigned_ = root_ / "unsigned";
  fs::create_directories(unsigned_);
  fs::copy_file("/bin/true", unsigned_ / "skydesk");
  SetInstallLocation(unsigned_.string());
  // Shows first that the installed copy does not bring the entry, so the result after the next
  // copy can come only from the program beside the module.
  EXPECT_TRUE(Shown({Path("a")}).empty());
  // No new registration is needed: the next menu already finds the program, which FindClientExe
  // looks for in the module's folder before it reads the registry.
  fs::copy_file(StandInSkydeskDir() + "/skydesk", fs::path(module_).parent_path() / "skydesk");
  EXPECT_EQ(Shown({Path("a")}), kEntries);
  ASSERT_EQ(Pick({Path("a")}, L"保存到Vexa云盘"), S_OK);
  EXPECT_EQ(Started(), "/fromshell\n/share=0\n--\n");
}

#ifdef SHELL_BUILT_SKYDESK
TEST_F(Menu, TheBuildsSkydeskPassesTheSignatureCheckBesideTheModules) {
  // With the install location removed, only the folder passed to FindClientExe can yield a
  // program.
  SHDeleteKeyW(HKEY_LOCAL_MACHINE, shell::kUninstallKey);
  std::wstring found;
  ASSERT_TRUE(shell::FindClientExe(win::Utf8ToWide(BinDir()), found));
  // Both sides are made canonical because one file can be spelled in several ways, for example
  // through a link or a relative folder.
  EXPECT_EQ(fs::canonical(win::WideToUtf8(found)), fs::canonical(BinDir() + "skydesk"));
  // A copy with one byte changed is refused.
  const fs::path copy = root_ / "changed" / "skydesk";
  fs::create_directories(copy.parent_path());
  fs::copy_file(BinDir() + "skydesk", copy);
  {
    // Opening for reading and writing keeps the rest of the file; opening for writing alone would
    // cut it to nothing.
    std::fstream f(copy, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(100);
    f.put('\x5A');
  }
  // found still holds the path from the first call, since FindClientExe writes it only on success;
  // the returned value is what counts.
  EXPECT_FALSE(shell::FindClientExe(win::Utf8ToWide(copy.parent_path().string()), found));
}
#endif

TEST_F(Menu, ShareReachesASignedInSkydeskAsBeginThenThePathListWithItsExactBytes) {
  Window(shell::kClientNotifyClass);
  ASSERT_EQ(Pick({Path("a"), Path("bb")}, L"分享给好友"), S_OK);
  ASSERT_EQ(g_received.size(), 2u);
  EXPECT_EQ(g_received[0].code, shell::SHELLMENU_CMD_SHARE_BEGIN);
  EXPECT_TRUE(g_received[0].bytes.empty());
  // Send leaves the size and the pointer zero when it gets no block, so the begin message carries
  // a code and nothing else.
  EXPECT_FALSE(g_received[0].hadData);
  EXPECT_EQ(g_received[1].code, shell::SHELLMENU_CMD_SHARE);
  const std::string& block = g_received[1].bytes;
  // Each path is UTF-16LE with a two-byte zero after it, and two more zero bytes end the list;
  // that makes four after the last path.
  const std::string text = win::WideToUtf16Le(Path("a")) + std::string(2, '\0') + win::WideToUtf16Le(Path("bb")) +
                           std::string(4, '\0');
  // Eight bytes of length come first, then the text, then an eight-byte trailer. A text of 40
  // bytes would make a block of 56.
  ASSERT_EQ(block.size(), 8 + text.size() + 8) << "cbData is N + 16";
  uint64_t n = 0;
  // The length is little-endian, so the loop runs from the last byte down to the first. Bytes 2C
  // 01 followed by six zeros give 0x012C, which is 300.
  for (int i = 7; i >= 0; --i) n = (n << 8) | static_cast<uint8_t>(block[i]);
  EXPECT_EQ(n, text.size());
  EXPECT_EQ(block.substr(8, text.size()), text);
  EXPECT_EQ(block.substr(8 + text.size()), std::string(8, '\0'));
  std::vector<std::wstring> paths;
  ASSERT_TRUE(shell::DecodePathListBlock(block.data(), block.size(), paths));
  EXPECT_EQ(paths, (std::vector<std::wstring>{Path("a"), Path("bb")}));

  g_received.clear();
  ASSERT_EQ(Pick({Path("folder")}, L"保存到Vexa云盘"), S_OK);
  ASSERT_EQ(g_received.size(), 1u) << "save sends only its list";
  EXPECT_EQ(g_received[0].code, shell::SHELLMENU_CMD_SAVE);
  // ForwardToClient returns as soon as the window has taken the list, before it writes a file or
  // creates a process.
  EXPECT_FALSE(fs::exists(root_ / "started.txt")) << "a running skydesk is not started again";
}

// A skydesk that does not take the list in time would never get it: the list waits in the
// file instead and skydesk is started, whose start hands it to the running skydesk.
TEST_F(Menu, AHungSkydeskWindowDoesNotHoldTheFileManagerNorLoseTheCommand) {
  // skydesk's window lives on a thread that stops taking messages.
  std::mutex mu;
  std::condition_variable cv;
  bool made = false, done = false;
  std::thread owner([&] {
    // Messages sent from another thread wait for the thread that made the window. This one goes on
    // to block on the condition variable, so they are not handled in time. The window is also
    // destroyed on this thread, as only its maker may do that.
    HWND w = MakeWindow(shell::kClientNotifyClass);
    std::unique_lock<std::mutex> lock(mu);
    made = w != nullptr;
    cv.notify_all();
    cv.wait(lock, [&] { return done; });
    DestroyWindow(w);
  });
  {
    std::unique_lock<std::mutex> lock(mu);
    cv.wait(lock, [&] { return made; });
  }
  // A share sends two messages, begin and the list, so this call sits through the time limit twice
  // before it falls back to the file.
  EXPECT_EQ(Pick({Path("a"), Path("bb")}, L"分享给好友"), S_OK);
  EXPECT_EQ(Started(), "/fromshell\n/share=1\n--\n");
  std::vector<std::wstring> paths;
  ASSERT_TRUE(shell::ReadPathListFile(win::Utf8ToWide((root_ / "tmp").string()), paths));
  EXPECT_EQ(paths, (std::vector<std::wstring>{Path("a"), Path("bb")}));
  {
    std::lock_guard<std::mutex> lock(mu);
    // Set under the lock, so the owner cannot miss the change between testing done and going to
    // sleep.
    done = true;
  }
  cv.notify_all();
  // The thread uses mu, cv and done by reference, so it has to end before they go out of scope.
  owner.join();
}

TEST_F(Menu, WithoutSkydeskRunningThePathsWaitInAPrivateFileAndSkydeskIsStarted) {
  // An older list is replaced, not added to.
  ASSERT_TRUE(shell::WritePathListFile({L"/old/1", L"/old/2", L"/old/3"}));
  ASSERT_EQ(Pick({Path("a"), Path("bb")}, L"分享给好友"), S_OK);
  EXPECT_EQ(Started(), "/fromshell\n/share=1\n--\n");
  const std::wstring file = win::Utf8ToWide((root_ / "tmp" / "$Vexacloudtest$.ini").string());
  // Count is read before ReadPathListFile, because a successful read removes the file.
  EXPECT_EQ(GetPrivateProfileIntW(L"Section", L"Count", -1, file.c_str()), 2u);
  std::vector<std::wstring> paths;
  ASSERT_TRUE(shell::ReadPathListFile(win::Utf8ToWide((root_ / "tmp").string()), paths));
  EXPECT_EQ(paths, (std::vector<std::wstring>{Path("a"), Path("bb")}));
  EXPECT_FALSE(fs::exists(win::WideToUtf8(file))) << "read once";
}

TEST_F(Menu, ASharedTemporaryFolderIsNeverUsedForThePathList) {
  // The mode becomes 1777, that of a usual system-wide temporary folder: anyone may write, and the
  // sticky bit is set.
  fs::permissions(root_ / "tmp", fs::perms::all | fs::perms::sticky_bit);
  ASSERT_EQ(Pick({Path("a")}, L"保存到Vexa云盘"), S_OK);
  EXPECT_EQ(Started(), "/fromshell\n/share=0\n--\n");
  EXPECT_FALSE(fs::exists(root_ / "tmp" / "$Vexacloudtest$.ini"));
  // The candidate folders come in order: the shared one at 0, which is refused, then the private
  // one at 1, where the list has to be.
  const std::vector<std::wstring> folders = shell::PathListFolders();
  ASSERT_EQ(folders.size(), 2u);
  struct stat st {};
  ASSERT_EQ(stat(win::WideToUtf8(folders[1]).c_str(), &st), 0);
  // The mask drops the file type bits. What is left, 0700, gives access to the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::vector<std::wstring> paths;
  EXPECT_FALSE(shell::ReadPathListFile(folders[0], paths)) << "nothing is read from the shared folder";
  ASSERT_TRUE(shell::ReadPathListFile(folders[1], paths));
  EXPECT_EQ(paths, (std::vector<std::wstring>{Path("a")}));
}

TEST_F(Menu, APlantedOrLinkedListIsRefused) {
  const fs::path tmp = root_ / "tmp";
  const fs::path target = root_ / "elsewhere.ini";
  // The content is a well-formed list of one path, so a refusal has to come from the kind of file
  // and not from a failed parse.
  std::ofstream(target) << "[Section]\nCount=1\n0=/etc/shadow\n";
  fs::create_symlink(target, tmp / "$Vexacloudtest$.ini");
  std::vector<std::wstring> paths;
  EXPECT_FALSE(shell::ReadPathListFile(win::Utf8ToWide(tmp.string()), paths));
  EXPECT_TRUE(paths.empty());
  EXPECT_TRUE(fs::exists(target));
  // Giving a file to another user needs root, so this part is skipped for an ordinary user.
  if (geteuid() == 0) {
    // The link makes way for a real file with the same content, which leaves the owner as the only
    // reason to refuse it.
    fs::remove(tmp / "$Vexacloudtest$.ini");
    fs::copy_file(target, tmp / "$Vexacloudtest$.ini");
    ASSERT_EQ(chown((tmp / "$Vexacloudtest$.ini").c_str(), 12345, 12345), 0);
    EXPECT_FALSE(shell::ReadPathListFile(win::Utf8ToWide(tmp.string()), paths)) << "another user's file";
  }
}

TEST_F(Menu, VerbsAndCommandStrings) {
  com::CComPtr<IContextMenu> menu;
  // The handler is created directly and never initialized, so it has no selection. It still fills
  // a menu and answers for its commands.
  ASSERT_EQ(com::CreateObject<shell::CShellContextMenu>(nullptr, IID_IContextMenu, reinterpret_cast<void**>(&menu)), S_OK);
  HMENU host = CreatePopupMenu();
  // The low word is one more than the highest command offset used. Here 2 means offsets 0 for save
  // and 1 for share, counted from the first id, 100.
  ASSERT_EQ(menu->QueryContextMenu(host, 0, 100, 200, CMF_NORMAL) & 0xFFFF, 2);
  wchar_t wide[32] = {};
  // The wide variants write wchar_t through the narrow pointer type of the interface, hence the
  // cast; the size counts characters, not bytes.
  EXPECT_EQ(menu->GetCommandString(1, GCS_HELPTEXTW, nullptr, reinterpret_cast<LPSTR>(wide), 32), S_OK);
  EXPECT_EQ(std::wstring(wide), L"分享给好友");
  char narrow[64] = {};
  EXPECT_EQ(menu->GetCommandString(1, GCS_HELPTEXTA, nullptr, narrow, 64), S_OK);
  EXPECT_EQ(std::string(narrow), win::WideToUtf8(L"分享给好友"));
  // Room for three characters holds two and the terminator: the text is cut and still ended, and
  // the error tells the caller so.
  EXPECT_EQ(menu->GetCommandString(0, GCS_VERBW, nullptr, reinterpret_cast<LPSTR>(wide), 3),
            HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::wstring(wide), L"保存");
  EXPECT_EQ(menu->GetCommandString(5, GCS_VERBW, nullptr, reinterpret_cast<LPSTR>(wide), 32), E_INVALIDARG);
  // Offset 2 is the first one past the two commands, so this checks the edge where 5 is well
  // outside.
  EXPECT_EQ(menu->GetCommandString(2, GCS_VERBW, nullptr, reinterpret_cast<LPSTR>(wide), 32), E_INVALIDARG);
  // Offset 0 is valid here, so it is the kind of request that is refused.
  EXPECT_EQ(menu->GetCommandString(0, GCS_VALIDATEW, nullptr, reinterpret_cast<LPSTR>(wide), 32), E_INVALIDARG);
  // lpVerb holds either a small number, the command offset, or a pointer to text. An offset out of
  // range and an unknown word are both E_INVALIDARG.
  CMINVOKECOMMANDINFO info{sizeof info, 0, nullptr, CommandOffsetVerb(5), nullptr, nullptr, 1, 0, nullptr};
  EXPECT_EQ(menu->InvokeCommand(&info), E_INVALIDARG);
  info.lpVerb = "open";
  EXPECT_EQ(menu->InvokeCommand(&info), E_INVALIDARG);
  info.lpVerb = CommandOffsetVerb(0);
  EXPECT_EQ(menu->InvokeCommand(&info), E_FAIL) << "no selection to hand over";
  // A menu that already carries the entry (skybar's handler, or a second pass) gets nothing.
  const int count = GetMenuItemCount(host);
  // S_OK has a low word of 0, which tells the host that no command ids were used.
  EXPECT_EQ(menu->QueryContextMenu(host, 0, 300, 400, CMF_NORMAL), S_OK);
  EXPECT_EQ(GetMenuItemCount(host), count);
  HMENU other = CreatePopupMenu();
  // Written with VEXA in capitals, so the search for an existing entry has to ignore letter case.
  AppendMenuW(other, MF_STRING, 7, L"保存到VEXA云盘");
  EXPECT_EQ(menu->QueryContextMenu(other, 0, 300, 400, CMF_NORMAL), S_OK);
  EXPECT_EQ(menu->QueryContextMenu(CreatePopupMenu(), 0, 300, 400, CMF_DEFAULTONLY), S_OK);
  DestroyMenu(other);
  DestroyMenu(host);
}

TEST_F(Menu, TheTextVerbShareHandsOverAsShare) {
  Window(shell::kClientNotifyClass);
  filemanager::ContextMenu hostMenu;
  com::CComPtr<IShellExtInit> init;
  // Created by class id through the registration made in SetUp, the way a host does it, rather
  // than directly as in the test above.
  ASSERT_EQ(CoCreateInstance(shell::CLSID_ShellContextMenu, nullptr, CLSCTX_INPROC_SERVER, IID_IShellExtInit,
                             reinterpret_cast<void**>(&init)),
            S_OK);
  ASSERT_EQ(init->Initialize(nullptr, filemanager::MakeSelectionData({Path("a")}), nullptr), S_OK);
  com::CComPtr<IContextMenu> menu;
  // Asked of the same object, so the menu interface works on the selection just given to
  // Initialize.
  ASSERT_EQ(init.QueryInterface(IID_IContextMenu, &menu.p), S_OK);
  // The narrow lpVerb carries the entry's text as UTF-8.
  const std::string verb = win::WideToUtf8(L"分享给好友");
  CMINVOKECOMMANDINFO info{sizeof info, 0, nullptr, verb.c_str(), nullptr, nullptr, 1, 0, nullptr};
  EXPECT_EQ(menu->InvokeCommand(&info), S_OK);
  // The begin message comes first, so the list is at index 1.
  ASSERT_EQ(g_received.size(), 2u);
  EXPECT_EQ(g_received[1].code, shell::SHELLMENU_CMD_SHARE);
}

// A controlling object for aggregation: it hands its own identity out and counts references.
class Outer : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Any other interface is refused, so a test can tell an answer of the outer object from one of
    // the inner.
    if (iid != IID_IUnknown) return E_NOINTERFACE;
    *out = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  // Nothing is deleted at zero: the object lives on the test's stack, and the count is there to be
  // read.
  ULONG Release() override { return --refs; }
  // Starts at 1 for the test's own hold, so a value of 2 means one reference taken by someone
  // else.
  ULONG refs = 1;
};

TEST_F(Menu, TheModuleServesItsOneClassPlainOrAggregatedAndUnloadsOnlyWhenNothingLives) {
  HMODULE module = LoadLibraryW(win::Utf8ToWide(module_).c_str());
  ASSERT_NE(module, nullptr);
  auto getClass = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject"));
  auto canUnload = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(module, "DllCanUnloadNow"));
  ASSERT_TRUE(getClass && canUnload);
  void* none = reinterpret_cast<void*>(1);
  // An interface id serves here as a class id the module does not know.
  EXPECT_EQ(getClass(IID_IDataObject, IID_IClassFactory, &none), CLASS_E_CLASSNOTAVAILABLE);
  IClassFactory* factory = nullptr;
  ASSERT_EQ(getClass(shell::CLSID_ShellContextMenu, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  EXPECT_EQ(canUnload(), S_OK) << "a class factory alone holds no lock";
  ASSERT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(canUnload(), S_FALSE);
  ASSERT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(canUnload(), S_OK);

  IContextMenu* plain = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IContextMenu, reinterpret_cast<void**>(&plain)), S_OK);
  EXPECT_EQ(canUnload(), S_FALSE) << "a live object holds the module";
  IShellExtInit* init = nullptr;
  EXPECT_EQ(plain->QueryInterface(IID_IShellExtInit, reinterpret_cast<void**>(&init)), S_OK);
  // The second interface counts on the same object, so both references must go before the module
  // may unload.
  init->Release();
  plain->Release();
  EXPECT_EQ(canUnload(), S_OK);

  // Aggregated: only IUnknown may be asked for at creation; the inner object's other
  // interfaces answer to the outer one.
  Outer outer;
  IUnknown* inner = nullptr;
  void* refused = reinterpret_cast<void*>(1);
  // Asking for IContextMenu while passing an outer object is refused; the next call differs only
  // in asking for IUnknown.
  EXPECT_EQ(factory->CreateInstance(&outer, IID_IContextMenu, &refused), CLASS_E_NOAGGREGATION);
  ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&inner)), S_OK);
  EXPECT_EQ(canUnload(), S_FALSE);
  IContextMenu* menu = nullptr;
  ASSERT_EQ(inner->QueryInterface(IID_IContextMenu, reinterpret_cast<void**>(&menu)), S_OK);
  EXPECT_EQ(outer.refs, 2u) << "the aggregated interface counts on the outer object";
  IUnknown* identity = nullptr;
  ASSERT_EQ(menu->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  // Asking the aggregated interface for IUnknown leads to the outer object, so the pair has one
  // identity to its clients.
  EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
  identity->Release();
  menu->Release();
  // inner is the reference that keeps the aggregated object alive, apart from the outer count, so
  // the module can unload only after this.
  inner->Release();
  EXPECT_EQ(outer.refs, 1u);
  EXPECT_EQ(canUnload(), S_OK);
  // The factory's code is in the module, so it is released before the library is freed.
  factory->Release();
  FreeLibrary(module);
}

TEST_F(Menu, PerUserRegistrationComesFirstAndUnregistrationKeepsTheSharedKeys) {
  const std::wstring user = L"Software\\Classes\\";
  const std::wstring clsid = L"CLSID\\{1D39A523-4DF5-4562-8FFF-08C740632F4F}";
  EXPECT_EQ(RegString(HKEY_CURRENT_USER, user + clsid + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
  EXPECT_EQ(RegString(HKEY_CURRENT_USER, user + L"lnkfile\\shellex\\ContextMenuHandlers\\skyshell", nullptr),
            L"{1D39A523-4DF5-4562-8FFF-08C740632F4F}");
  EXPECT_EQ(RegString(HKEY_CURRENT_USER, user + L"AppID\\skyshell.DLL", L"AppID"), shell::kSkyshellAppId);
  // The user's registration does not show through HKEY_CLASSES_ROOT here, so this key stands for
  // the machine-wide one alone.
  EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, clsid));

  // The option has to be the whole word "user"; a word that merely begins with it does not count.
  ASSERT_EQ(RegSvr32("/s /n /i:userx " + module_), 0);
  EXPECT_TRUE(RegKeyExists(HKEY_CLASSES_ROOT, clsid)) << "a longer word registers machine-wide";
  // A machine registration whose module path is hostile loses to the user's.
  SHSetValueW(HKEY_CLASSES_ROOT, (clsid + L"\\InprocServer32").c_str(), nullptr, REG_SZ, L"/nonexistent.so",
              sizeof(L"/nonexistent.so"));
  // The menu still appears, so the handler was loaded from the user's path and not from the one
  // that does not exist.
  EXPECT_EQ(Shown({Path("a")}), kEntries);

  ASSERT_EQ(RegSvr32("/s /u /n /i:user " + module_), 0);
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, user + clsid));
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, user + L"*\\shellex\\ContextMenuHandlers\\skyshell"));
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, user + L"skyshell.ShellContextMenu"));
  // The module's own keys are gone, but the parent keys stay, since other programs may keep
  // entries under them.
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, user + L"Directory\\ShellEx\\ContextMenuHandlers"));
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, user + L"AppID"));

  // The word is taken in any letter case.
  ASSERT_EQ(RegSvr32("/s /n /i:USER " + module_), 0);
  EXPECT_EQ(RegString(HKEY_CURRENT_USER, user + clsid, nullptr), L"Vexa云盘右键菜单");
}

}  // namespace
