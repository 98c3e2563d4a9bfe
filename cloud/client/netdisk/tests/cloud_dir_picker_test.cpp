// The cloud folder pickers over the binding bound to the scripted engine: the listing
// (folders only, natural order, exclusions whatever their case), the initial folder and
// typed paths the engine does not know, the root rules, the children indicator asked once,
// names with quotes, and the multi-folder picker's ticks and its result.
#include "netdisk/cloud_dir_picker.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <filesystem>

#include "binding_support.h"
#include "dialogs_test_support.h"
#include "win/window.h"
#include "win/testing/pictures.h"

namespace {

using desk::testing::BindingTest;

template <class Base>
class Scripted : public Base {
 public:
  std::vector<std::wstring> warnings;
  using Base::ChildrenOf;

 protected:
  void ShowWarning(const std::wstring& text) override { warnings.push_back(text); }
};
using Picker = Scripted<CDlgCloudDir>;
using MultiPicker = Scripted<CDlgCloudDirMu>;

class CloudDirPickerTest : public BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    dlgtest::UseDefaultSkin();
    // The mirror as the engine knows it; sub-folder counts as the records give them.
    Folder(L"", 5);
    Folder(L"a10", 0);
    Folder(L"a2", 1);
    Folder(L"a2/deep", 1);
    Folder(L"a2/deep/deeper", 0);
    Folder(L"ab", 0);
    Folder(L"B", 0);
    Folder(L"Skip Me", 0);
    Folder(L"say \"hi\" it's", 0);
    engine->Know(At(L"notes.txt"));
    engine->Know(At(L"ignored"), skyapi::kItemIgnore, true);
  }
  void TearDown() override {
    Pump();
    BindingTest::TearDown();
  }
  void Folder(const std::wstring& relative, int subFolders) {
    const std::wstring path = relative.empty() ? root : At(relative);
    engine->Know(path, skyapi::kItemSynced, true).subFolderCount = subFolders;
  }
  // Made and shown as the modal run shows it.
  template <class D>
  void Open(D& d) {
    d.SetParams(L"我的云盘", root, binding.get(), 1);
    ASSERT_NE(d.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 100, 100), nullptr);
    dlgtest::Show(d);
  }
  std::vector<std::wstring> Labels(HWND tree, HTREEITEM parent) {
    std::vector<std::wstring> out;
    for (HTREEITEM i = TreeView_GetChild(tree, parent); i != nullptr; i = TreeView_GetNextSibling(tree, i)) {
      wchar_t buf[128] = {};
      TVITEMW v{};
      v.mask = TVIF_TEXT | TVIF_HANDLE;
      v.hItem = i;
      v.pszText = buf;
      v.cchTextMax = 128;
      TreeView_GetItem(tree, &v);
      out.push_back(buf);
    }
    return out;
  }
  // A click as a mouse gives it: the pointer there, then the button down and up.
  void ClickBox(CDlgCloudDirBase& d, HTREEITEM item) {
    RECT label{};
    ASSERT_TRUE(TreeView_GetItemRect(d.GetTree(), item, &label, TRUE));
    POINT at{label.left - 17 - 8, (label.top + label.bottom) / 2};  // the box, before the folder image
    TVHITTESTINFO hit{};
    hit.pt = at;
    ASSERT_EQ(TreeView_HitTest(d.GetTree(), &hit), item);
    ASSERT_EQ(hit.flags, TVHT_ONITEMSTATEICON);
    POINT screen = at;
    ClientToScreen(d.GetTree(), &screen);
    SetCursorPos(screen.x, screen.y);
    SendMessageW(d.GetTree(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    SendMessageW(d.GetTree(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  }
  bool Ticked(CDlgCloudDirBase& d, const std::wstring& relative) {
    HTREEITEM item = relative.empty() ? d.GetRootItem() : d.FindItem(At(relative));
    EXPECT_NE(item, nullptr) << win::WideToUtf8(relative);
    return TreeView_GetCheckState(d.GetTree(), item) == 1;
  }
};

TEST_F(CloudDirPickerTest, ListsFoldersOnlyInNaturalOrderWithoutExcludedOnes) {
  Picker d;
  d.AddExcludedPaths({At(L"skip me")});  // lower-cased: matches whatever the case
  Open(d);
  HWND tree = d.GetTree();
  ASSERT_NE(tree, nullptr);
  // Its caption is the picker's, not the frame's "设置".
  EXPECT_EQ(std::wstring(d.GetControl(CComSkinDialog::kFrameTitle)->GetText().GetData()), L"选择云盘文件夹");
  wchar_t text[64] = {};
  GetWindowTextW(d.GetHWND(), text, 64);
  EXPECT_EQ(std::wstring(text), L"选择云盘文件夹");
  EXPECT_EQ(GetDlgCtrlID(tree), CDlgCloudDirBase::kTree);
  EXPECT_EQ(TreeView_GetItemHeight(tree), 23);
  ASSERT_NE(d.GetRootItem(), nullptr);
  EXPECT_EQ(d.PathOf(d.GetRootItem()), root);
  EXPECT_EQ(TreeView_GetItemState(tree, d.GetRootItem(), TVIS_EXPANDED), TVIS_EXPANDED);
  EXPECT_EQ(Labels(tree, d.GetRootItem()),
            (std::vector<std::wstring>{L"a2", L"a10", L"ab", L"B", L"say \"hi\" it's"}));
  // Shown, the tree asks of each folder it paints, once, whether it holds folders: it needs
  // the answer to draw the folder's button or none, and it is a look-up of the engine's record,
  // no listing. The root, listed at the opening, is not asked.
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return d.GetChildrenQueries() >= 5; })) << d.GetChildrenQueries();
  // Opening a folder lists it once, and its folder, painted now, is asked in turn; closing and
  // opening it again, painting and asking again use the answers already given. A folder never
  // shown (a2/deep/deeper) is never asked.
  HTREEITEM a2 = d.FindItem(At(L"a2"));
  ASSERT_TRUE(TreeView_Expand(tree, a2, TVE_EXPAND));
  EXPECT_EQ(Labels(tree, a2), (std::vector<std::wstring>{L"deep"}));
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return d.GetChildrenQueries() >= 6; })) << d.GetChildrenQueries();
  const size_t listings = engine->Count("FreePathInfoList");
  TreeView_Expand(tree, a2, TVE_COLLAPSE);
  TreeView_Expand(tree, a2, TVE_EXPAND);
  UpdateWindow(tree);
  for (HTREEITEM i = TreeView_GetChild(tree, d.GetRootItem()); i != nullptr; i = TreeView_GetNextSibling(tree, i))
    d.ChildrenOf(i);
  d.ChildrenOf(d.FindItem(At(L"a2/deep")));
  for (int i = 0; i < 5; ++i) dlgtest::PumpOnce();
  EXPECT_EQ(d.GetChildrenQueries(), 6);  // the five folders at the root and a2/deep, once each
  EXPECT_EQ(engine->Count("FreePathInfoList"), listings);
  EXPECT_EQ(d.FindItem(At(L"a2/deep/deeper")), nullptr);
  // A folder the engine counts no sub-folders in has no button and does not open.
  EXPECT_FALSE(TreeView_Expand(tree, d.FindItem(At(L"B")), TVE_EXPAND));
}

TEST_F(CloudDirPickerTest, AnInitialFolderDeepInTheTreeIsOpenedSelectedAndChosen) {
  Picker d;
  d.SetInitialPath(At(L"a2/deep/deeper"));
  Open(d);
  HWND tree = d.GetTree();
  HTREEITEM deeper = d.FindItem(At(L"a2/deep/deeper"));
  ASSERT_NE(deeper, nullptr);
  EXPECT_EQ(TreeView_GetSelection(tree), deeper);
  EXPECT_EQ(TreeView_GetItemState(tree, d.FindItem(At(L"a2/deep")), TVIS_EXPANDED), TVIS_EXPANDED);
  // "ab" shares a start with nothing on the way: left closed.
  EXPECT_EQ(TreeView_GetItemState(tree, d.FindItem(At(L"ab")), TVIS_EXPANDED), 0u);
  dlgtest::Click(d, CDlgCloudDirBase::kOk);
  EXPECT_EQ(d.GetSelectedPath(), At(L"a2/deep/deeper"));
  EXPECT_TRUE(dlgtest::PumpUntilGone(d.GetHWND()));
  EXPECT_EQ(d.GetResult(), IDOK);
}

// Typed paths the engine does not know, a prefix that is not a parent, another case: the
// walk opens nothing that is not on the way and selects nothing; OK then does nothing.
TEST_F(CloudDirPickerTest, AnInitialPathTheEngineDoesNotKnowSelectsNothing) {
  for (const std::wstring& typed : {At(L"nowhere/at/all"), At(L"a"), At(L"A2/deep"), std::wstring(L"relative/path")}) {
    Picker d;
    d.SetInitialPath(typed);
    Open(d);
    EXPECT_EQ(TreeView_GetSelection(d.GetTree()), nullptr) << win::WideToUtf8(typed);
    EXPECT_EQ(TreeView_GetItemState(d.GetTree(), d.FindItem(At(L"a2")), TVIS_EXPANDED), 0u);
    dlgtest::Click(d, CDlgCloudDirBase::kOk);
    Pump();
    EXPECT_TRUE(IsWindow(d.GetHWND()));
    EXPECT_TRUE(d.warnings.empty());
    DestroyWindow(d.GetHWND());
  }
}

TEST_F(CloudDirPickerTest, TheRootIsRefusedWithItsMessageUnlessAllowed) {
  Picker refused;
  refused.SetRootMessage(L"不能选择根目录");
  refused.SetInitialPath(L"");
  Open(refused);
  TreeView_SelectItem(refused.GetTree(), refused.GetRootItem());
  dlgtest::Click(refused, CDlgCloudDirBase::kOk);
  Pump();
  EXPECT_EQ(refused.warnings, (std::vector<std::wstring>{L"不能选择根目录"}));
  EXPECT_TRUE(IsWindow(refused.GetHWND()));
  EXPECT_TRUE(refused.GetSelectedPath().empty());

  Picker allowed;
  allowed.SetFlags(1);
  Open(allowed);
  TreeView_SelectItem(allowed.GetTree(), allowed.GetRootItem());
  dlgtest::Click(allowed, CDlgCloudDirBase::kOk);
  EXPECT_EQ(allowed.GetSelectedPath(), root);
}

TEST_F(CloudDirPickerTest, WithoutAValidSelectionOkAsksForAFolderUntilAClickInTheTree) {
  Picker d;
  d.SetSelectionValid(0);
  Open(d);
  HTREEITEM quoted = d.FindItem(At(L"say \"hi\" it's"));
  ASSERT_NE(quoted, nullptr);
  TreeView_SelectItem(d.GetTree(), quoted);
  dlgtest::Click(d, CDlgCloudDirBase::kOk);
  EXPECT_EQ(d.warnings, (std::vector<std::wstring>{L"请选择一个文件夹！"}));
  RECT label{};
  ASSERT_TRUE(TreeView_GetItemRect(d.GetTree(), quoted, &label, TRUE));
  SendMessageW(d.GetTree(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(label.left + 2, label.top + 2));
  SendMessageW(d.GetTree(), WM_LBUTTONUP, 0, MAKELPARAM(label.left + 2, label.top + 2));
  dlgtest::Click(d, CDlgCloudDirBase::kOk);
  EXPECT_EQ(d.GetSelectedPath(), At(L"say \"hi\" it's"));  // the name as it stands, quotes and all
}

TEST_F(CloudDirPickerTest, WithoutCheckingAllChildrenOnlyTheRootOpens) {
  Picker d;
  d.SetCheckAllChildren(0);
  Open(d);
  HTREEITEM a2 = d.FindItem(At(L"a2"));
  ASSERT_NE(a2, nullptr);
  EXPECT_EQ(d.ChildrenOf(a2), 0);
  EXPECT_FALSE(TreeView_Expand(d.GetTree(), a2, TVE_EXPAND));
  EXPECT_EQ(d.ChildrenOf(d.GetRootItem()), 1);
}

TEST_F(CloudDirPickerTest, CancelAndTheCloseButtonEndWithoutAChoice) {
  for (int id : {static_cast<int>(CDlgCloudDirBase::kCancel), static_cast<int>(CComSkinDialog::kFrameClose)}) {
    Picker d;
    Open(d);
    TreeView_SelectItem(d.GetTree(), d.FindItem(At(L"B")));
    dlgtest::Click(d, id);
    EXPECT_TRUE(dlgtest::PumpUntilGone(d.GetHWND()));
    EXPECT_EQ(d.GetResult(), IDCANCEL);
    EXPECT_TRUE(d.GetSelectedPath().empty());
  }
}

// ---- the multi-folder picker ----

TEST_F(CloudDirPickerTest, MultiTicksFollowTheTreeAndOkKeepsTheTopmostFolders) {
  MultiPicker d;
  Open(d);
  HWND tree = d.GetTree();
  ASSERT_NE(GetWindowLongPtrW(tree, GWL_STYLE) & TVS_CHECKBOXES, 0);
  wchar_t caption[32] = {};
  GetWindowTextW(d.GetHWND(), caption, 32);
  EXPECT_EQ(std::wstring(caption), L"自定义排重目录");
  // The root starts ticked and its folders come up as it is.
  EXPECT_TRUE(Ticked(d, L""));
  EXPECT_TRUE(Ticked(d, L"a2"));
  EXPECT_EQ(TreeView_GetSelection(tree), d.GetRootItem());

  // Unticking a2, then listing it: its folders come up unticked.
  ClickBox(d, d.FindItem(At(L"a2")));
  EXPECT_FALSE(Ticked(d, L"a2"));
  TreeView_Expand(tree, d.FindItem(At(L"a2")), TVE_EXPAND);
  EXPECT_FALSE(Ticked(d, L"a2/deep"));
  // Ticking a deep folder ticks its ancestors (and the root).
  TreeView_Expand(tree, d.FindItem(At(L"a2/deep")), TVE_EXPAND);
  ClickBox(d, d.FindItem(At(L"a2/deep/deeper")));
  EXPECT_TRUE(Ticked(d, L"a2/deep/deeper"));
  EXPECT_TRUE(Ticked(d, L"a2/deep"));
  EXPECT_TRUE(Ticked(d, L"a2"));
  // Unticking a folder unticks what lies under it and leaves its ancestors ticked.
  ClickBox(d, d.FindItem(At(L"a2/deep")));
  EXPECT_FALSE(Ticked(d, L"a2/deep"));
  EXPECT_FALSE(Ticked(d, L"a2/deep/deeper"));
  EXPECT_TRUE(Ticked(d, L"a2"));
  // The other folders unticked.
  for (const wchar_t* name : {L"a10", L"ab", L"B", L"Skip Me"}) ClickBox(d, d.FindItem(At(name)));
  EXPECT_FALSE(Ticked(d, L"B"));

  // Ticked now: a2 (its folder deep unticked) and the quoted name; a2's parent is the root.
  dlgtest::Click(d, CDlgCloudDirBase::kOk);
  EXPECT_TRUE(d.warnings.empty());
  EXPECT_EQ(d.GetSelectedPath(), L"/a2|/say \"hi\" it's");
  EXPECT_EQ(d.GetChosenFolders(), (std::vector<std::wstring>{At(L"a2"), At(L"say \"hi\" it's")}));
}

TEST_F(CloudDirPickerTest, MultiAFolderUnderATickedOneLeavesOnlyTheParent) {
  MultiPicker d;
  Open(d);
  for (const wchar_t* name : {L"a10", L"ab", L"B", L"say \"hi\" it's", L"Skip Me"}) ClickBox(d, d.FindItem(At(name)));
  TreeView_Expand(d.GetTree(), d.FindItem(At(L"a2")), TVE_EXPAND);  // deep comes up ticked
  EXPECT_TRUE(Ticked(d, L"a2/deep"));
  dlgtest::Click(d, CDlgCloudDirBase::kOk);
  EXPECT_EQ(d.GetSelectedPath(), L"/a2");
}

TEST_F(CloudDirPickerTest, MultiWithEveryBoxUntickedAsksForAFolder) {
  MultiPicker d;
  Open(d);
  ClickBox(d, d.GetRootItem());  // unticks everything below it
  EXPECT_FALSE(Ticked(d, L""));
  EXPECT_FALSE(Ticked(d, L"B"));
  dlgtest::Click(d, CDlgCloudDirBase::kOk);
  Pump();
  EXPECT_EQ(d.warnings, (std::vector<std::wstring>{L"请选择一个文件夹！"}));
  EXPECT_TRUE(IsWindow(d.GetHWND()));
  // Only the root ticked again: the root itself is never collected.
  TreeView_SetCheckState(d.GetTree(), d.GetRootItem(), TRUE);
  dlgtest::Click(d, CDlgCloudDirBase::kOk);
  EXPECT_EQ(d.warnings.size(), 2u);
}

// The answer separates folders with "|": a ticked folder whose name holds one is refused by
// name and the dialog stays; a ticked folder above such a name is answered as usual.
TEST_F(CloudDirPickerTest, MultiAFolderWithTheSeparatorInItsNameIsRefused) {
  Folder(L"pipe|name", 0);
  Folder(L"a2/x|y", 0);
  MultiPicker d;
  Open(d);
  for (const wchar_t* name : {L"a10", L"a2", L"ab", L"B", L"say \"hi\" it's", L"Skip Me"})
    ClickBox(d, d.FindItem(At(name)));
  ASSERT_TRUE(Ticked(d, L"pipe|name"));
  dlgtest::Click(d, CDlgCloudDirBase::kOk);
  Pump();
  EXPECT_EQ(d.warnings, (std::vector<std::wstring>{std::wstring(CDlgCloudDirMu::kSeparatorInName) + L"pipe|name"}));
  EXPECT_TRUE(IsWindow(d.GetHWND()));
  EXPECT_TRUE(d.GetSelectedPath().empty());

  ClickBox(d, d.FindItem(At(L"pipe|name")));
  ClickBox(d, d.FindItem(At(L"a2")));
  TreeView_Expand(d.GetTree(), d.FindItem(At(L"a2")), TVE_EXPAND);
  EXPECT_TRUE(Ticked(d, L"a2/x|y"));
  dlgtest::Click(d, CDlgCloudDirBase::kOk);
  EXPECT_EQ(d.warnings.size(), 1u);
  EXPECT_EQ(d.GetSelectedPath(), L"/a2");
  EXPECT_EQ(d.GetChosenFolders(), std::vector<std::wstring>{At(L"a2")});  // the refused OK left nothing behind
}

// Pictures of both pickers, when asked: with CLOUD_DIR_PICTURES naming a folder they are
// saved there; under a display (Xvfb) each stays up for CLOUD_DIR_HOLD_MS.
PICTURE_F(CloudDirPickerTest, PictureWhenAsked) {
  const char* where = std::getenv("CLOUD_DIR_PICTURES");
  if (where == nullptr) GTEST_SKIP() << "set CLOUD_DIR_PICTURES to a folder to get the pictures";
  std::filesystem::create_directories(where);
  auto keep = [&](CDlgCloudDirBase& d, const char* name) {
    // Qt's events paint the shown window on a display; then the window messages.
    auto pumpAll = [] {
      QCoreApplication::processEvents();
      Pump();
    };
    ShowWindow(d.GetHWND(), SW_SHOW);
    for (int i = 0; i < 20; ++i) pumpAll();
    EXPECT_TRUE(IsWindowVisible(d.GetHWND()));
    QWidget* widget = win::WidgetOf(d.GetHWND());
    ASSERT_NE(widget, nullptr);
    // What the widget shows on the display, beside the window's own surface.
    EXPECT_TRUE(widget->grab().toImage().save(QString::fromStdString(std::string(where) + "/widget_" + name), "PNG"));
    const QImage shot = win::SurfaceOf(d.GetHWND());
    EXPECT_TRUE(shot.save(QString::fromStdString(std::string(where) + "/" + name), "PNG"));
    if (const char* hold = std::getenv("CLOUD_DIR_HOLD_MS")) {
      const DWORD until = GetTickCount() + static_cast<DWORD>(std::atoi(hold));
      while (GetTickCount() < until) pumpAll();
    }
  };
  Picker single;
  single.SetTitle(L"请选择目标文件夹：");
  single.SetInitialPath(At(L"a2/deep"));
  Open(single);
  keep(single, "cloud_dir.png");
  MultiPicker multi;
  multi.SetTitle(L"请选择要查找重复文件的目录：");
  Open(multi);
  ClickBox(multi, multi.FindItem(At(L"B")));
  TreeView_Expand(multi.GetTree(), multi.FindItem(At(L"a2")), TVE_EXPAND);
  keep(multi, "cloud_dir_mu.png");
}

}  // namespace

// A keyboard user in the tree picker's modal run: the tree has the focus, Down moves the
// selection to the next folder, and Enter answers it.
TEST_F(CloudDirPickerTest, AKeyboardUserPicksAFolderWithTheArrowsAndEnterInTheModalRun) {
  Picker d;
  d.SetInitialPath(At(L"a2"));
  d.SetParams(L"我的云盘", root, binding.get(), 1);
  const auto on = [&](const std::wstring& relative) {
    HTREEITEM item = d.FindItem(At(relative));
    return item != nullptr && TreeView_GetSelection(d.GetTree()) == item;
  };
  HWND shown = nullptr;
  dlgtest::ModalKeys person;
  person.Press([&] { return d.GetHWND(); },
               [&] {
                 shown = d.GetHWND();
                 return IsWindowVisible(shown) && GetFocus() == d.GetTree() && on(L"a2");
               },
               {{"Down selects the next folder", Qt::Key_Down, [&] { return !on(L"a2"); }},
                {"Enter presses OK", Qt::Key_Return, [&] { return !IsWindow(shown); }}});
  EXPECT_EQ(d.DoModal(nullptr), IDOK);
  EXPECT_NE(d.GetSelectedPath(), At(L"a2"));
  EXPECT_FALSE(d.GetSelectedPath().empty());
}
