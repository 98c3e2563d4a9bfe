// What the safe-box window tests share: the stand-in signed in with the manager over a
// recording engine binding, the safe-box window made as the tab's view, a scripted host
// that answers message boxes, pickers and menus and runs the modal dialogs as windows the
// test drives, and pictures of the windows when SAFEBOX_PICTURES names a folder.
#pragma once
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dialogs_test_support.h"
#include "foundation/path_util.h"
#include "foundation/ui_config.h"
#include "lists/list_messages.h"
#include "netdisk/file_records.h"
#include "safebox/dlg_safebox.h"
#include "safebox_test_support.h"
#include "suite_roots.h"
#include "win/text.h"
#include "win/window.h"

namespace safebox_view_test {

using safebox_test::FakeBinding;
using safebox_test::kMe;
using safebox_test::RequestsCounted;
using skydesk::CDlgSafeBox;

using dlgtest::PumpOnce;
using dlgtest::PumpUntil;

// None of the safe box's own messages waits in this thread's queue (the manager's results and
// notices, the windows' posts to themselves, the tab's and the client's posts, the file list's
// reports and view commands): whatever they posted in turn has run too, as it would wait there.
inline bool SafeBoxMessagesHandled() {
  MSG m;
  const auto queued = [&](UINT first, UINT last) { return PeekMessageW(&m, nullptr, first, last, PM_NOREMOVE) != FALSE; };
  return !queued(WM_USER + 311, WM_USER + 333) &&
         !queued(skydesk::WM_VIEW_ACTIVATED, skydesk::WM_VIEW_DEACTIVATED) &&
         !queued(skydesk::WM_LOCK_SAFEBOX, skydesk::WM_LOCK_SAFEBOX) &&
         !queued(WM_LIST_SELCHANGED, WM_LIST_GROUPTITLECLICK);  // the list's reports, and WM_VIEW_COMMAND
}

// Saves a picture of a window when SAFEBOX_PICTURES names a folder (the list draws on its
// own thread: the pumping lets it finish).
inline void Picture(HWND hwnd, const std::string& name) { dlgtest::SaveWindowPicture(hwnd, "SAFEBOX_PICTURES", name, false); }

class ScriptedHost : public skydesk::ISafeBoxViewHost {
 public:
  struct Message {
    std::wstring text, caption;
    UINT style;
  };
  void OpenWebLink(const std::wstring& key) override { links.push_back(key); }
  int ShowMessage(HWND owner, const std::wstring& text, const std::wstring& caption, UINT style) override {
    messages.push_back({text, caption, style});
    if (realMessages) {
      // The box on the screen, for the person to answer (onMessageShown acts from inside its run).
      if (onMessageShown) Watch().Watch(ShownBox, [this](HWND box) {
        if (onMessageShown) onMessageShown(box);
      });
      const int answer = ISafeBoxViewHost::ShowMessage(owner, text, caption, style);
      realAnswers.push_back(answer);
      return answer;
    }
    if (whileShown) whileShown(text);
    if (answers.empty()) return IDOK;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  bool AskWebPrompt(HWND, const std::wstring& text, const std::wstring& firstButton) override {
    prompts.push_back({text, firstButton, 0});
    return promptAnswer;
  }
  std::vector<std::wstring> PickUploadFiles(HWND) override { return uploadChoice; }
  std::wstring PickDownloadFolder(HWND, const std::wstring&) override { return downloadChoice; }
  std::wstring PickDownloadFolderAt(HWND owner, const std::wstring& title, const std::wstring& start) override {
    downloadStarts.push_back(start);
    return PickDownloadFolder(owner, title);
  }
  void SetThumbSize(const std::wstring& size) override { thumbSizes.push_back(size); }
  std::vector<std::wstring> PickCloudItems(HWND, const std::wstring& title, const std::wstring&, bool pickFiles) override {
    pickerTitles.push_back(title);
    if (whileShown) whileShown(title);
    return pickFiles ? moveInChoice : moveOutChoice;
  }
  UINT TrackMenu(HWND owner, HMENU menu, POINT at) override {
    ++menusShown;
    menuItems.clear();
    menuGrayed.clear();
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      wchar_t text[128] = {};
      GetMenuStringW(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
      menuItems.push_back(text);
      if ((GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED) != 0) menuGrayed.push_back(text);
    }
    // The menu on the screen, for the user to pick from.
    if (realMenu) return ISafeBoxViewHost::TrackMenu(owner, menu, at);
    return menuChoice;
  }
  // The dialog runs as a window of its own while the script drives it; then it must close.
  int RunDialog(CComSkinDialog& dialog, HWND owner) override {
    if (dialog.Create(owner, L"", WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW, 0, 0, 100, 100) == nullptr) return -1;
    ShowWindow(dialog.GetHWND(), SW_SHOWNOACTIVATE);
    ++dialogsRun;
    if (onDialog) onDialog(dialog);
    const HWND hwnd = dialog.GetHWND();
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(hwnd); })) << "the dialog did not close";
    return dialog.GetResult();
  }
  int TransferStateOf(const std::wstring& localPath) override {
    return localPath.find(L"busy") != std::wstring::npos ? 8 : 0;
  }
  std::wstring DiskRoot() override { return L"/mirror"; }
  std::wstring ToCloudPath(const std::wstring& local) override { return local.substr(7); }
  void SetStatusTexts(const std::wstring& name, const std::wstring& detail) override { status = {name, detail}; }
  void SetStatusIcon(Gdiplus::Image* icon) override {
    statusIcon = icon;
    ++statusIconCalls;
  }
  void RecordStatEvent(int id) override { stats.push_back(id); }
  bool LastCloudCopy(std::wstring& source, bool& cut, std::vector<std::wstring>& paths) override {
    if (lastCopy.empty()) return false;
    source = L"/mirror/space";
    cut = false;
    paths = lastCopy;
    return true;
  }
  std::vector<std::wstring> lastCopy;  // the main window's record of the last cloud copy
  // The application's copy window, when the case gives the host one: its downloads recorded.
  struct CopyToLocal {
    std::vector<FileCopyItem> items;
    std::wstring sourceFolder, target;
  };
  bool CopyItemsToLocal(const std::vector<FileCopyItem>& items, const std::wstring& sourceFolder,
                        const std::wstring& target) override {
    if (!hasCopyWindow) return false;
    copiesToLocal.push_back({items, sourceFolder, target});
    return true;
  }
  bool hasCopyWindow = false;
  std::vector<CopyToLocal> copiesToLocal;
  // Videos (".mp4") play in the client; their rows carry the video mark.
  bool CanOpenLocally(const std::wstring& key) override { return key.ends_with(L".mp4"); }
  void OpenLocally(const std::wstring& key) override { playedLocally.push_back(key); }
  bool IsPreviewableFile(const std::wstring& key) override { return key.ends_with(L".mp4"); }
  bool ViewPictures(HWND, const std::vector<std::wstring>& keys, const std::wstring& start,
                    std::wstring& last) override {
    if (!hasViewer) return false;
    viewed = keys;
    viewedFrom = start;
    last = viewerLast;
    return true;
  }
  bool CheckTransfersRunning(HWND) override { return transfersRunning; }
  std::wstring LocalCopyOf(const std::wstring& key) override {
    localCopiesAsked.push_back(key);
    return {};
  }
  void OpenLocalFile(const std::wstring& path) override { opened.push_back(path); }
  void OpenCloudFolder(const std::wstring& path) override { shownFolders.push_back(path); }
  void AddViewHandler(desk::NetDiskViewHandler* handler) override { viewHandler = handler; }
  void RemoveViewHandler(desk::NetDiskViewHandler* handler) override {
    if (viewHandler == handler) viewHandler = nullptr;
  }

  // The message boxes open on the screen; what they answered. Once a box stands, its window is
  // handed to onMessageShown inside the box's modal run.
  bool realMessages = false;
  std::vector<int> realAnswers;
  std::function<void(HWND)> onMessageShown;
  std::vector<std::wstring> links, pickerTitles, menuItems, menuGrayed, opened, shownFolders;
  std::vector<Message> messages, prompts;
  std::deque<int> answers;
  // What happens while a message box or a picker stands (its text or title), as the window's
  // messages go on under it.
  std::function<void(const std::wstring&)> whileShown;
  bool promptAnswer = true;
  std::vector<std::wstring> uploadChoice, moveInChoice, moveOutChoice;
  std::wstring downloadChoice;
  UINT menuChoice = 0;
  bool realMenu = false;  // the menus open on the screen; menuChoice is unused then
  int menusShown = 0;
  std::function<void(CComSkinDialog&)> onDialog;
  int dialogsRun = 0;
  std::pair<std::wstring, std::wstring> status;
  Gdiplus::Image* statusIcon = nullptr;
  int statusIconCalls = 0;
  std::vector<int> stats;
  std::vector<std::wstring> playedLocally, viewed, localCopiesAsked;
  std::wstring viewedFrom, viewerLast;
  bool hasViewer = true;
  bool transfersRunning = true;
  std::vector<std::wstring> downloadStarts, thumbSizes;
  desk::NetDiskViewHandler* viewHandler = nullptr;  // the engine's view notices go here

 private:
  // The message box on the screen, or null.
  static HWND ShownBox() {
    const HWND box = FindWindowExW(nullptr, nullptr, L"MessageBoxWnd", nullptr);
    return box != nullptr && IsWindowVisible(box) ? box : nullptr;
  }
  // The person who finds the box once its modal run has shown it (made on first use).
  dlgtest::ModalWatch& Watch() {
    if (!watch_) watch_ = std::make_unique<dlgtest::ModalWatch>();
    return *watch_;
  }
  std::unique_ptr<dlgtest::ModalWatch> watch_;
};

class SafeBoxWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(standIn.signedIn);
    dlgtest::UseDefaultSkin();
    manager.SetBinding(&binding);
    window = std::make_unique<CDlgSafeBox>(nullptr, manager, &host, &config);
    ASSERT_NE(window->Create(nullptr, L"safebox", WS_POPUP, 0, 0, 0, 896, 460), nullptr);
    ShowWindow(window->GetHWND(), SW_SHOWNOACTIVATE);
  }
  void TearDown() override {
    // Every command is answered while the reply window lives.
    EXPECT_TRUE(PumpUntil([&] { return manager.PendingCount() == 0; }, std::chrono::seconds(10)));
    if (window && window->GetHWND() != nullptr) DestroyWindow(window->GetHWND());
    window.reset();
  }
  HWND Hwnd() { return window->GetHWND(); }
  skydesk::CSafeBoxChildOfFileDlg& Files() { return window->FilePage(); }
  skydesk::CSafeBoxChildOfCommonDlg& Common() { return window->CommonPage(); }
  // The tab is shown for the first time: the page follows the service's answer.
  void Activate() { PostMessageW(Hwnd(), skydesk::WM_VIEW_ACTIVATED, 0, 0); }
  bool PageIs(int page) {
    return PumpUntil([&] { return window->Page() == page; });
  }
  // Types the password and presses "进入".
  void Enter(const std::wstring& password) {
    Common().SetControlText(skydesk::CSafeBoxChildOfCommonDlg::kPassword, password.c_str());
    dlgtest::Click(Common(), skydesk::CSafeBoxChildOfCommonDlg::kEnter);
  }
  std::wstring ErrorLine() {
    return Common().GetControl(skydesk::CSafeBoxChildOfCommonDlg::kError)->GetText().GetData();
  }
  // Opens the safe box through the pages: enabled with a password, then entered.
  void OpenToFiles(int keyLife = 600) {
    ASSERT_TRUE(standIn.server.EnableSafeBox(kMe, "密码pw", keyLife));
    Activate();
    ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_PASSWORD));
    Enter(L"密码pw");
    ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_FILES));
    ASSERT_TRUE(ListedInto(L"/"));
  }
  // Waits until the file page shows a listing of the folder.
  bool ListedInto(const std::wstring& folder) {
    return PumpUntil([&] {
      const int state = Files().ListState();
      return Files().CurrentFolder() == folder &&
             (state == skydesk::SAFEBOX_LIST_ROWS || state == skydesk::SAFEBOX_LIST_EMPTY) && manager.PendingCount() == 0;
    });
  }
  // The names the file page shows, sorted.
  std::vector<std::wstring> Rows() {
    std::vector<std::wstring> names;
    CFileListCtrlEx& list = Files().List();
    CListItemsLock lock(list);
    for (int i = 0; i < list.GetItemCount(1); ++i) names.push_back(list.GetCellText(i, 0).GetString());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The row's index at this moment; -1 when no row has the name.
  int RowOf(const std::wstring& name) {
    CFileListCtrlEx& list = Files().List();
    CListItemsLock lock(list);
    for (int i = 0; i < list.GetItemCount(1); ++i)
      if (list.GetCellText(i, 0).GetString() == name) return i;
    return -1;
  }
  // Calls use with the row of the name (-1 when none) while the rows cannot move.
  template <class Use>
  auto AtRow(const std::wstring& name, Use&& use) {
    CListItemsLock lock(Files().List());
    return use(RowOf(name));
  }
  void Select(const std::vector<std::wstring>& names) {
    CFileListCtrlEx& list = Files().List();
    {
      CListItemsLock lock(list);
      list.SelectAllItems(false);
      for (const auto& name : names) {
        const int row = RowOf(name);
        ASSERT_GE(row, 0) << win::WideToUtf8(name);
        list.SelectItem(row, true, true);
      }
    }
    PumpOnce();
  }
  // Runs a view command as the page's buttons and menus post it.
  void Command(int command) {
    Files().PostCommand(command);
    PumpOnce();
  }
  // A file of the user's own space, moved into the safe box's root by the service.
  void PutInSafeBox(const std::string& name, const std::string& content = "content") {
    // The service learns the content through a group file; the user's own file is then an
    // instant upload of it.
    if (!contentKnown_) {
      ASSERT_TRUE(standIn.server.CreateGroup({.gid = "s1", .name = "s", .creator = kMe}));
      ASSERT_EQ(standIn.client->Call("File.createDir", {{"fname", "/mine/"}}).Attr("errno"), "0");
      contentKnown_ = true;
    }
    ASSERT_TRUE(standIn.server.PutGroupFile("s1", "/" + name, kMe, content));
    ASSERT_TRUE(standIn.client->StoreKnownContent("/mine/" + name, content));
    ASSERT_TRUE(manager.TransportToSafeBox(L"/", {L"/mirror/mine/" + win::Utf8ToWide(name)}));
    ASSERT_TRUE(PumpUntil([&] { return manager.PendingCount() == 0; }));
  }

  // The settings the page writes (column widths, the last download folder) go into a tree
  // of the case's own.
  SuiteRoots roots;
  struct SettingsFolder {
    SettingsFolder() { GetAppDataDir(true); }
  } settingsFolder;
  commands_test::SignedInStandIn standIn{kMe};
  FakeBinding binding;
  skydesk::CCloudSafeBoxMgr manager;
  ScriptedHost host;
  CUIConfig config;  // the per-folder view settings
  std::unique_ptr<CDlgSafeBox> window;

 private:
  bool contentKnown_ = false;
};

}  // namespace safebox_view_test
