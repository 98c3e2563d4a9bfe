// The built-in control table in the registry: every class made by tag and by class
// name in any letter case, the container names, and names that are not registered.
#include <gtest/gtest.h>
#include <strings.h>

#include <memory>
#include <string>
#include <typeinfo>

#include "ui/control_registry.h"
#include "ui/control_table.h"
#include "ui/label.h"
#include "ui/list_control.h"
#include "ui_test_support.h"

namespace {
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

TEST(ControlTable, EveryClassIsMadeByTagAndByClassName) {
  EnsureUiTestApp();
  ASSERT_FALSE(GetControlClassTable().empty());
  for (const UIControlClassRow& row : GetControlClassTable()) {
    std::unique_ptr<CUIControl> byTag(CreateUIControl(row.tag));
    std::unique_ptr<CUIControl> byClass(CreateUIControl(row.className));
    std::unique_ptr<CUIControl> byUpper(CreateUIControl(Upper(row.tag).c_str()));
    ASSERT_NE(byTag, nullptr) << row.tag;
    ASSERT_NE(byClass, nullptr) << row.className;
    ASSERT_NE(byUpper, nullptr) << row.tag;
    EXPECT_EQ(typeid(*byTag), typeid(*byClass)) << row.tag;
    EXPECT_EQ(typeid(*byTag), typeid(*byUpper)) << row.tag;
    EXPECT_TRUE(IsUIControlTag(row.tag));
    EXPECT_TRUE(IsUIControlTag(row.className));
    EXPECT_EQ(IsUIContainerTag(row.tag), row.container) << row.tag;
    EXPECT_EQ(IsUIContainerTag(row.className), row.container) << row.className;
    if (row.container) { EXPECT_NE(byTag->GetInterface(L"Container"), nullptr) << row.tag; }
  }
}

TEST(ControlTable, FortyClassesOfWhichTheLastSixteenAreContainers) {
  const auto& table = GetControlClassTable();
  ASSERT_EQ(table.size(), 40u);
  for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(table[i].container, i >= 24) << table[i].className;
  EXPECT_STREQ(table[8].className, "CUISliderctrl");
  EXPECT_STREQ(table[13].tag, "imagectrl");
}

TEST(ControlTable, NamesAreUniqueIgnoringCase) {
  std::vector<std::string> names;
  for (const UIControlClassRow& row : GetControlClassTable()) {
    names.push_back(row.className);
    names.push_back(row.tag);
  }
  for (size_t i = 0; i < names.size(); ++i)
    for (size_t j = i + 1; j < names.size(); ++j)
      EXPECT_NE(strcasecmp(names[i].c_str(), names[j].c_str()), 0) << names[i] << " / " << names[j];
}

TEST(ControlTable, LookupsIgnoreLetterCase) {
  EnsureUiTestApp();
  for (const char* name : {"Label", "LABEL", "label", "cuilabel", "CUILabel"}) {
    std::unique_ptr<CUIControl> c(CreateUIControl(name));
    EXPECT_NE(dynamic_cast<CUILabel*>(c.get()), nullptr) << name;
  }
  std::unique_ptr<CUIControl> list(CreateUIControl("LIST"));
  EXPECT_NE(dynamic_cast<CUIList*>(list.get()), nullptr);
  EXPECT_TRUE(IsUIContainerTag("verticalLayout"));
  EXPECT_TRUE(IsUIContainerTag("listheader"));
  EXPECT_FALSE(IsUIContainerTag("listheaderitem"));
  EXPECT_TRUE(IsUIControlTag("listheaderitem"));
  EXPECT_FALSE(IsUIContainerTag("label"));
}

TEST(ControlTable, NamesOutsideTheTableMakeNothing) {
  for (const char* name : {"image", "imagetextlabel", "scrollbar", "listitem", ""}) {
    EXPECT_EQ(CreateUIControl(name), nullptr) << name;
    EXPECT_FALSE(IsUIControlTag(name)) << name;
  }
  EXPECT_EQ(CreateUIControl(nullptr), nullptr);
}

TEST(ControlRegistry, RegisteringANameAgainReplacesItsFactory) {
  EnsureUiTestApp();
  ControlRegistry::Register("zzTableProbe", [](const char*) -> CUIControl* { return new CUILabel(); });
  ControlRegistry::Register("zzTableProbe", [](const char*) -> CUIControl* { return new CUIList(); });
  std::unique_ptr<CUIControl> c(CreateUIControl("ZZTABLEPROBE"));
  EXPECT_NE(dynamic_cast<CUIList*>(c.get()), nullptr);
  EXPECT_FALSE(IsUIContainerTag("zzTableProbe"));
}
