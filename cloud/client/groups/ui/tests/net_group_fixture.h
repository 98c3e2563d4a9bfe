// The groups view against the cloud service stand-in, as the view tests share it: a user who
// created group 101 ("设计组") and belongs to 102 (another member's), the view made and
// shown, pages that record what the view tells them.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <typeinfo>

#include "foundation/ui_config.h"
#include "group_test_support.h"
#include "group_ui_test_support.h"
#include "groups_ui/dlg_net_group.h"
#include "groups_ui/group_card.h"
#include "groups_ui/group_file_list.h"
#include "safebox/safebox_view_common.h"
#include "ui/path_ctrl.h"
#include "ui/tree_ctrl.h"

namespace net_group_test {


using groups_ui_test::PumpUntil;
using skydesk::CDlgNetGroup;

// The number a record is handed under, as its sender posts it.
template <class T>
LPARAM Handed(T record) {
  return static_cast<LPARAM>(PostedRecords<T>::Hand(std::make_unique<T>(std::move(record))));
}
// The same with a text of one of the view's own messages, or of one of the manager's.
template <UINT Message>
LPARAM ViewText(const std::wstring& text) {
  return static_cast<LPARAM>(skydesk::GroupViewText<Message>::Hand(text));
}
template <UINT Message>
LPARAM ResultText(const std::wstring& text) {
  return static_cast<LPARAM>(skydesk::GroupResultText<Message>::Hand(text));
}

constexpr const char* kMe = "20001";
constexpr const char* kOther = "20002";

struct Listing {
  std::wstring gid;
  std::vector<std::wstring> names;  // after the folder itself
  std::wstring reselect;
};

class RecordingPages : public skydesk::IGroupViewPages {
 public:
  void ShowPage(int page) override { pages.push_back(page); }
  void ShowMyGroups(bool force) override { myGroups.push_back(force); }
  void OpenFolder(const std::wstring& gid, const std::wstring& creator, const std::wstring& remote) override {
    opened.push_back(gid + L"|" + creator + L"|" + remote);
  }
  void ShowListing(const std::wstring& gid, const std::vector<skydesk::CloudFileInfo>& listing,
                   const std::wstring& reselect) override {
    Listing l{gid, {}, reselect};
    for (size_t i = 1; i < listing.size(); ++i) l.names.push_back(listing[i].name);
    listings.push_back(l);
  }
  void ShowListingFailed() override { ++failed; }
  void OnFileResult(const skydesk::GroupFileResult& result) override { fileResults.push_back(result.message); }
  std::vector<UINT> fileResults;
  std::vector<int> pages;
  std::vector<bool> myGroups;
  std::vector<std::wstring> opened;
  std::vector<Listing> listings;
  int failed = 0;
};

// Hands every call to the recording stand-in and to the file page.
class TeePages : public skydesk::IGroupViewPages {
 public:
  TeePages(skydesk::IGroupViewPages& a, skydesk::IGroupViewPages& b) : a_(a), b_(b) {}
  void ShowPage(int page) override { a_.ShowPage(page), b_.ShowPage(page); }
  void ShowMyGroups(bool force) override { a_.ShowMyGroups(force), b_.ShowMyGroups(force); }
  void OpenFolder(const std::wstring& gid, const std::wstring& creator, const std::wstring& remote) override {
    a_.OpenFolder(gid, creator, remote), b_.OpenFolder(gid, creator, remote);
  }
  void ShowListing(const std::wstring& gid, const std::vector<skydesk::CloudFileInfo>& listing,
                   const std::wstring& reselect) override {
    a_.ShowListing(gid, listing, reselect), b_.ShowListing(gid, listing, reselect);
  }
  void ShowListingFailed() override { a_.ShowListingFailed(), b_.ShowListingFailed(); }

 private:
  skydesk::IGroupViewPages& a_;
  skydesk::IGroupViewPages& b_;
};

// The menus, message boxes, pickers and dialogs of the actions: recorded, answered from scripts.
class ScriptedViewHost : public skydesk::ISafeBoxViewHost {
 public:
  struct Box {
    std::wstring text, caption;
    UINT style;
  };
  struct MenuItem {
    UINT id;
    std::wstring text;
    bool grayed;
    bool checked = false;
    bool isDefault = false;
  };
  int ShowMessage(HWND, const std::wstring& text, const std::wstring& caption, UINT style) override {
    boxes.push_back({text, caption, style});
    if (whileShown) whileShown(text);
    if (answers.empty()) return IDOK;
    const int answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  UINT TrackMenu(HWND owner, HMENU menu, POINT at) override {
    menus.emplace_back();
    Collect(menu, menus.back());
    // The menu on the screen, for the user to pick from.
    if (realMenu) return ISafeBoxViewHost::TrackMenu(owner, menu, at);
    const UINT picked = picks.empty() ? 0 : picks.front();
    if (!picks.empty()) picks.erase(picks.begin());
    return picked;
  }
  std::vector<std::wstring> PickUploadFiles(HWND) override { return uploadFiles; }
  void RecordStatEvent(int id) override { events.push_back(id); }
  std::vector<int> events;
  void OpenLocalFile(const std::wstring& localPath) override { OpenLocalFileWith(localPath, L""); }
  void OpenLocalFileWith(const std::wstring& localPath, const std::wstring& program) override {
    openedFiles.push_back(localPath);
    openedWith.push_back(program);
  }
  void AddViewHandler(desk::NetDiskViewHandler* handler) override { viewHandler = handler; }
  void RemoveViewHandler(desk::NetDiskViewHandler* handler) override {
    if (viewHandler == handler) viewHandler = nullptr;
  }
  std::atomic<desk::NetDiskViewHandler*> viewHandler{nullptr};
  std::vector<std::wstring> PickCloudItems(HWND, const std::wstring& title, const std::wstring& root,
                                           bool pickFiles) override {
    cloudPicks.push_back({title, root, pickFiles});
    if (whileShown) whileShown(title);
    return pickFiles ? cloudItems : cloudFolder;
  }
  std::wstring PickDownloadFolderAt(HWND, const std::wstring& title, const std::wstring& start) override {
    folderTitles.push_back(title);
    folderStarts.push_back(start);
    if (whileShown) whileShown(title);
    return downloadFolder;
  }
  int RunDialog(CComSkinDialog& dialog, HWND owner) override {
    dialogs.push_back(&typeid(dialog));  // the dialog itself is gone after the call
    if (onDialog) onDialog(dialog);
    // The dialog on the screen: `onDialog` has made it and queued the user's answer.
    if (realDialogs) return ISafeBoxViewHost::RunDialog(dialog, owner);
    return dialogResult;
  }
  // The item of a menu shown by its id (null when the last menu had none).
  const MenuItem* Item(UINT id) const {
    if (menus.empty()) return nullptr;
    for (const auto& item : menus.back())
      if (item.id == id) return &item;
    return nullptr;
  }

  std::vector<Box> boxes;
  std::vector<int> answers;
  // What happens while a box or a picker stands (its text or title), as the window's messages
  // go on under it.
  std::function<void(const std::wstring&)> whileShown;
  std::vector<std::vector<MenuItem>> menus;
  std::vector<UINT> picks;
  bool realMenu = false;  // the menus open on the screen; picks are unused then
  bool realDialogs = false;  // the dialogs run modally; dialogResult is unused then
  std::vector<std::wstring> uploadFiles, folderTitles, folderStarts, openedFiles, openedWith;
  struct CloudPick {
    std::wstring title, root;
    bool pickFiles;
  };
  std::vector<CloudPick> cloudPicks;
  std::vector<std::wstring> cloudItems, cloudFolder;  // the answers to items and to a folder
  std::wstring downloadFolder;
  std::vector<const std::type_info*> dialogs;
  std::function<void(CComSkinDialog&)> onDialog;
  int dialogResult = IDCANCEL;

 private:
  static void Collect(HMENU menu, std::vector<MenuItem>& out) {
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
      wchar_t text[256] = {0};
      MENUITEMINFOW info{};
      info.cbSize = sizeof(info);
      info.fMask = MIIM_ID | MIIM_STATE | MIIM_STRING | MIIM_SUBMENU;
      info.dwTypeData = text;
      info.cch = 255;
      if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info)) continue;
      out.push_back({info.wID, text, (info.fState & MFS_GRAYED) != 0, (info.fState & MFS_CHECKED) != 0,
                     (info.fState & MFS_DEFAULT) != 0});
      if (info.hSubMenu != nullptr) Collect(info.hSubMenu, out);
    }
  }
};

class NetGroupViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(standIn.ready());
    dlgtest::UseDefaultSkin();
    // The settings of this test alone (tests run side by side).
    setenv("XDG_DATA_HOME", win::WideToUtf8(dataHome.Root()).c_str(), 1);
    config = std::make_unique<CUIConfig>();
    config->SetUser(L"20001");
    config->SetString(L"LastSelectGroupID", L"");
    groups.SetDefaultGroupHost(standIn.defaultHost);
    groups.SetAccountIdSource([] { return std::wstring(L"20001"); });
    ASSERT_NO_FATAL_FAILURE(Seed());
  }
  // The service's groups and files before the view opens.
  virtual void Seed() {
    ASSERT_TRUE(server().CreateGroup({.gid = "101", .name = "设计组", .creator = kMe, .ctime = "2026-01-01 10:00:00"}));
    ASSERT_TRUE(server().CreateGroup({.gid = "102", .name = "读书/会<b>", .creator = kOther, .ctime = "2026-01-02 10:00:00"}));
    ASSERT_TRUE(server().AddGroupMember("102", kMe, 3));
    ASSERT_TRUE(server().PutGroupFile("101", "/docs/", kMe));
    ASSERT_TRUE(server().PutGroupFile("101", "/docs/inner.txt", kMe, "abc"));
    ASSERT_TRUE(server().PutGroupFile("101", "/a.txt", kMe, "abc"));
    ASSERT_TRUE(server().PutGroupFile("102", "/book.txt", kOther, "abc"));
    ASSERT_TRUE(server().PutGroupFile("102", "/notes.txt", kOther, "abc"));
  }
  void TearDown() override {
    PumpUntil([this] { return groups.PendingCount() == 0; });
    if (view && view->GetHWND() != nullptr) DestroyWindow(view->GetHWND());
    view.reset();
  }
  cloudservice::testing::CloudServer& server() { return standIn.server(); }
  HWND Hwnd() { return view->GetHWND(); }
  // Between the view's window and its first showing (pages made over it).
  virtual void BeforeActivation() {}

  // The view made and shown for the first time; the tree holds the user's groups.
  void Open(size_t groupCount = 2) {
    view = std::make_unique<CDlgNetGroup>(nullptr, groups, host, config.get());
    view->SetEngineBinding(&binding);
    view->SetViewHost(&boxes);
    view->SetPages(&pages);
    view->SetNoticeSink([this](const std::wstring& text) { notices.push_back(text); });
    view->SetStatusSink([this](const skydesk::GroupSelectionStatus& status) { statuses.push_back(status); });
    view->SetConfirmSink([this](const std::wstring& text) {
      questions.push_back(text);
      return true;
    });
    ASSERT_NE(view->Create(nullptr, L"groups", WS_POPUP, 0, 0, 0, 896, 460), nullptr);
    ASSERT_NO_FATAL_FAILURE(BeforeActivation());
    ShowWindow(Hwnd(), SW_SHOWNOACTIVATE);
    PostMessageW(Hwnd(), skydesk::WM_VIEW_ACTIVATED, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return GroupEntries().size() == groupCount && groups.PendingCount() == 0; }));
  }
  std::vector<CUITreeElement*> GroupEntries() {
    std::vector<CUITreeElement*> out;
    auto* tree = dynamic_cast<CUITree*>(view->GetControl(CDlgNetGroup::kTree));
    CUITreeElement* mine = view->FindTreeEntry(::kGroupNodeMyGroups);
    if (tree == nullptr || mine == nullptr) return out;
    for (CUITreeElement* e = tree->GetFirstChild(mine); e != nullptr; e = tree->GetNextSibling(e, true)) out.push_back(e);
    return out;
  }
  CUIFilePathCtrl& Path() { return *dynamic_cast<CUIFilePathCtrl*>(view->GetControl(CDlgNetGroup::kPath)); }
  std::wstring Address() { return Path().GetPath(); }
  // What a user typing into the address bar and pressing Enter does.
  void Type(const std::wstring& text) { Path().Navigate(text, true, false, false, true); }
  // Pumps until a listing of the group arrives and the manager is idle; the listing.
  Listing NextListing(const std::wstring& gid) { return ListingAfter(pages.listings.size(), gid); }
  // The same for a listing that may have come already: one after the first `before` listings.
  Listing ListingAfter(size_t before, const std::wstring& gid) {
    EXPECT_TRUE(PumpUntil([&] {
      return groups.PendingCount() == 0 && pages.listings.size() > before && pages.listings.back().gid == gid;
    })) << win::WideToUtf8(gid);
    return pages.listings.empty() ? Listing{} : pages.listings.back();
  }
  void Click(int id) { dlgtest::Click(*view, id); }
  // Tab pressed on the view's window (its keys going through the view first, as skydesk's loop
  // hands them) until the control has the focus; whether it got there.
  bool TabTo(int id) {
    SetFocus(Hwnd());
    CUIPaintManager& pm = view->GetPaintManager();
    auto focused = [&] { return pm.GetFocus() != nullptr && pm.GetFocus()->GetID() == id; };
    for (int i = 0; i < 40 && !focused(); ++i) PressKey(Qt::Key_Tab);
    return focused();
  }
  void PressKey(Qt::Key key, const QString& text = QString()) {
    dlgtest::PressKeyThroughLoop(Hwnd(), key, text, [this](MSG& m) { return view->PreTranslateMessage(&m); });
  }
  // A click that lists the group again (its listing may come while the click is handled); the
  // listing.
  Listing ClickForListing(int id, const std::wstring& gid) {
    const size_t before = pages.listings.size();
    Click(id);
    return ListingAfter(before, gid);
  }

  groups_test::GroupStandIn standIn{kMe};
  groups_ui_test::Scratch mirror;
  groups_ui_test::GroupBinding binding{mirror.Root()};
  groups_ui_test::RecordingHost host;
  skydesk::CCloudCmdGroup groups;
  groups_ui_test::Scratch dataHome;
  std::unique_ptr<CUIConfig> config;
  RecordingPages pages;
  ScriptedViewHost boxes;
  std::vector<std::wstring> notices, questions;
  std::vector<skydesk::GroupSelectionStatus> statuses;  // what reached the status bar
  std::unique_ptr<CDlgNetGroup> view;
};

}  // namespace net_group_test
