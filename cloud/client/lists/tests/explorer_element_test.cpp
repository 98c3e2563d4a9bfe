// The folder-tree item: children follow the catalogue in path order, kept children stay
// the same objects, hidden folders never show, and selection can be turned off.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "extra_controls_host.h"
#include "lists/explorer_element.h"

namespace {

using uitest::ControlHost;

// A catalogue of folders under "/mirror", by full path of the folder listed.
struct FakeCatalogue : IExplorerCatalogue {
  std::map<std::wstring, std::vector<std::wstring>> folders;
  bool fail = false;
  std::vector<std::wstring> asked;
  std::wstring GetDiskRoot() override { return L"/mirror"; }
  bool ListFolders(const std::wstring& full, std::vector<std::wstring>* out) override {
    asked.push_back(full);
    if (fail) return false;
    auto it = folders.find(full);
    if (it != folders.end()) *out = it->second;
    return true;
  }
};

class ExplorerElementTest : public ControlHost {
 protected:
  void SetUp() override {
    ControlHost::SetUp();
    tree = Place(new CUITree(), RECT{0, 0, 300, 400});
    rootItem = new CUIExplorerElement(&catalogue);
    tree->AddItem(rootItem);
    rootItem->SetPath(L"");
  }
  std::vector<std::wstring> ChildPaths(CUITreeElement* item) {
    std::vector<std::wstring> paths;
    for (CUITreeElement* c = tree->GetFirstChild(item); c; c = tree->GetNextSibling(c, true))
      paths.push_back(static_cast<IUIExplorerElement*>(c->GetInterface(L"ExplorerItem"))->GetPath());
    return paths;
  }

  FakeCatalogue catalogue;
  CUITree* tree = nullptr;
  CUIExplorerElement* rootItem = nullptr;
};

TEST_F(ExplorerElementTest, ChildrenFollowTheCatalogueInPathOrderAndKeptOnesStay) {
  catalogue.folders[L"/mirror"] = {L"/mirror/photos", L"/mirror/.hidden", L"/mirror/docs"};
  const bool refreshed = rootItem->Refresh();
  ASSERT_EQ(catalogue.asked.size(), 1u);
  EXPECT_EQ(catalogue.asked.back(), L"/mirror");
  ASSERT_TRUE(refreshed);
  EXPECT_EQ(ChildPaths(rootItem), (std::vector<std::wstring>{L"docs", L"photos"}));
  EXPECT_TRUE(rootItem->IsExpanded());  // the tree's first item opens
  CUITreeElement* photos = tree->GetNextSibling(tree->GetFirstChild(rootItem), true);
  EXPECT_EQ(CStdString(photos->GetText()), CStdString(L"photos"));
  EXPECT_EQ(CStdString(photos->GetName()), CStdString(L">/photos"));

  tree->SelectItem(photos, false);
  ASSERT_TRUE(rootItem->Refresh());  // unchanged: the same objects, selection kept
  EXPECT_EQ(tree->GetNextSibling(tree->GetFirstChild(rootItem), true), photos);
  EXPECT_EQ(tree->GetSelectedItem(), photos);

  // docs goes, two folders come (one before and one after the kept one).
  catalogue.folders[L"/mirror"] = {L"/mirror/photos", L"/mirror/archive", L"/mirror/videos"};
  ASSERT_TRUE(rootItem->Refresh());
  EXPECT_EQ(ChildPaths(rootItem), (std::vector<std::wstring>{L"archive", L"photos", L"videos"}));
  EXPECT_EQ(tree->GetNextSibling(tree->GetFirstChild(rootItem), true), photos);

  // A child lists its own folders from its path below the root.
  auto* photoItem = static_cast<CUIExplorerElement*>(photos);
  catalogue.folders[L"/mirror/photos"] = {L"/mirror/photos/2014"};
  ASSERT_TRUE(photoItem->Refresh());
  EXPECT_EQ(ChildPaths(photos), (std::vector<std::wstring>{L"photos/2014"}));
  EXPECT_FALSE(photos->IsExpanded());  // only the tree's first item opens by itself

  // Everything gone: no children, collapsed.
  catalogue.folders[L"/mirror"] = {};
  EXPECT_FALSE(rootItem->Refresh());
  EXPECT_TRUE(ChildPaths(rootItem).empty());
  EXPECT_FALSE(rootItem->IsExpanded());
}

TEST_F(ExplorerElementTest, RefreshRefusesWhatItCannotList) {
  catalogue.fail = true;
  EXPECT_FALSE(rootItem->Refresh());
  catalogue.fail = false;
  auto* loose = new CUIExplorerElement(&catalogue);  // an empty path that is not the first item
  tree->AddItem(loose);
  EXPECT_FALSE(loose->Refresh());
  // Marked as the root's item (a tree whose root stands below other entries) it lists the root.
  catalogue.folders[L"/mirror"] = {L"/mirror/docs"};
  loose->SetRootItem(true);
  EXPECT_TRUE(loose->Refresh());
  EXPECT_EQ(ChildPaths(loose), std::vector<std::wstring>{L"docs"});
  EXPECT_TRUE(loose->IsExpanded());
  CUIExplorerElement orphan(&catalogue);  // not in a tree
  EXPECT_FALSE(orphan.Refresh());
  CUIExplorerElementEx fixed(&catalogue);
  EXPECT_FALSE(fixed.Refresh());
}

TEST_F(ExplorerElementTest, AnItemWithSelectionOffReportsButIsNeverSelected) {
  auto* history = new CUIExplorerElement(&catalogue);
  tree->AddItem(history);
  history->SetPath(L"\\?history\\");
  EXPECT_EQ(history->GetPath(), L"?history");
  history->DisableSelection();
  EXPECT_TRUE(history->Select(true, true));
  EXPECT_EQ(log.Count(NotifyItemArrow), 1);
  EXPECT_NE(tree->GetSelectedItem(), history);
  EXPECT_FALSE(history->IsSelected());

  auto* folder = new CUIExplorerElement(&catalogue);
  tree->AddItem(folder);
  folder->SetPath(L"docs");
  EXPECT_TRUE(folder->Select(true, true));
  EXPECT_EQ(tree->GetSelectedItem(), folder);
  EXPECT_EQ(log.Count(NotifyItemArrow), 2);

  // Enter on an item reports it too.
  TEventUI enter = uitest::Event(EventKeyDown);
  enter.chKey = VK_RETURN;
  folder->DoEvent(enter);
  EXPECT_EQ(log.Count(NotifyItemArrow), 3);
  EXPECT_EQ(log.Last(NotifyItemArrow)->sender, folder);
}

TEST_F(ExplorerElementTest, TheOwnersItemTakesItsTextsAndKeepsItsPath) {
  auto* item = new CUIExplorerElementEx(&catalogue);
  tree->AddItem(item);
  item->SetPath(L"\\backup\\phone\\");
  EXPECT_EQ(item->GetPath(), L"\\backup\\phone\\");  // unchanged
  item->SetTexts(L"我的手机", nullptr);
  EXPECT_EQ(CStdString(item->GetText()), CStdString(L"我的手机"));
  EXPECT_EQ(CStdString(item->GetToolTip()), CStdString(L"我的手机"));
  item->SetTexts(L"手机", L"备份的照片");
  EXPECT_EQ(CStdString(item->GetToolTip()), CStdString(L"备份的照片"));
  EXPECT_EQ(CUIExplorerElement::LastComponent(L"\\a\\b/c\\"), L"c");
}

}  // namespace
