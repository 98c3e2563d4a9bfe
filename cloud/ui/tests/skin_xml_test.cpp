// The skin XML loader: which elements become controls and where they go, attributes,
// property elements and their value forms, the skin change that re-applies only the
// properties, and malformed documents.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "skin_package_fixture.h"
#include "ui/button.h"
#include "ui/control_registry.h"
#include "ui/dialog_layout.h"
#include "ui/label.h"
#include "ui/layout.h"
#include "ui/skin_xml.h"
#include "ui_test_support.h"

using skintest::SkinFolder;

namespace {

// Records what the loader hands it.
class XmlProbe : public CUIControl {
 public:
  LPCWSTR GetClass() const override { return L"XmlProbeUI"; }
  SIZE EstimateSize(SIZE) override { return SIZE{0, 0}; }
  void DoPaint(HDC, const RECT&) override {}
  void SetAttribute(LPCWSTR name, LPCWSTR value) override {
    attributes.push_back(std::wstring(name) + L"=" + value);
    CUIControl::SetAttribute(name, value);
  }
  bool SetFontAttribute(LPCWSTR p, const TUIFontInfo& f) override {
    fonts.push_back(p);
    font = f;
    return true;
  }
  bool SetImageAttribute(LPCWSTR p, const TUIImageInfo& i) override {
    images.push_back(p);
    image = i;
    return true;
  }
  bool SetColorAttribute(LPCWSTR p, const tagTUIColorInfo& c) override {
    colors.push_back(p);
    color = c;
    return true;
  }
  bool SetBkImageAttribute(LPCWSTR p, const TUIBkImageInfo& b) override {
    bkimages.push_back(p);
    bk = b;
    return true;
  }
  std::vector<std::wstring> attributes, fonts, images, colors, bkimages;
  TUIFontInfo font;
  TUIImageInfo image;
  tagTUIColorInfo color;
  TUIBkImageInfo bk;
};

class SkinXmlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiTestApp();
    ControlRegistry::Register("xmlprobe", [](const char*) -> CUIControl* { return new XmlProbe(); });
    strip = folder.Png(48, 10, 0xFF3366CC);
    folder.Package("skin_std.stg",
                   {{L"theme.xml",
                     "<theme><fonts><font key=\"default\" fontsize=\"12\" fontcolor=\"111111\"/>"
                     "<font key=\"big\" fontsize=\"20\" fontcolor=\"222222\"/></fonts>"
                     "<colors><color key=\"panel\" value=\"ABCDEF\" alphavalue=\"60\"/></colors></theme>"},
                    {L"public\\strip.png", strip}});
    folder.Load();
  }
  void TearDown() override { delete root; }

  // Builds a tree; the root belongs to the test.
  CUIControl* Build(const std::string& xml) {
    delete root;
    root = nullptr;
    TiXmlDocument doc;
    if (!skin::ParseSkinXml(xml.data(), xml.size(), doc, L"test")) return nullptr;
    CDialogXmlVisitor visitor(&factory);
    visitor.Walk(doc);
    root = factory.GetRoot();
    return root;
  }
  template <class T>
  T* Find(LPCWSTR name) {
    struct Wanted {
      LPCWSTR name;
    } w{name};
    return dynamic_cast<T*>(root->FindControl(
        [](CUIControl* c, LPVOID d) -> CUIControl* {
          return c->GetName() == static_cast<Wanted*>(d)->name ? c : nullptr;
        },
        &w, UIFIND_ALL));
  }

  SkinFolder folder;
  std::string strip;
  CUIControlFactory factory;
  CUIControl* root = nullptr;
};

TEST_F(SkinXmlTest, ControlsGoIntoContainersOrChildrenElementsAndOthersAreDiscarded) {
  ASSERT_NE(Build(R"(<dialoglayout name="root" pos="0,0,300,200">
  <verticallayout name="v" pos="0,0,100,100">
    <button name="b"><label name="inButton"/></button>
    <label name="direct"/>
    <children><label name="hidden"/><button name="seen"/></children>
  </verticallayout>
  <container name="c" pos="0,0,50,50">
    <children><label name="viaChildren"/></children>
  </container>
  <group name="g" pos="100,100,200,200">
    <label name="inside" pos="110,110,150,150"/>
    <label name="outside" pos="190,190,250,250"/>
  </group>
  <group name="off" pos="0,0,90,90" visible="false"><label name="lost" pos="1,1,2,2"/></group>
  <unknownthing name="x"/>
</dialoglayout>
<dialoglayout name="second"><label name="alsoLost"/></dialoglayout>)"),
            nullptr);
  EXPECT_EQ(root->GetName(), L"root");
  auto* v = Find<CUIVerticalLayout>(L"v");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->GetCount(), 2);  // b and direct; the label inside the button is discarded
  EXPECT_EQ(Find<CUILabel>(L"inButton"), nullptr);
  // A direct child with the tag hides the "children" element's children of that tag.
  EXPECT_EQ(Find<CUILabel>(L"hidden"), nullptr);
  EXPECT_EQ(Find<CUIButton>(L"seen"), nullptr);  // a direct button child hides it too
  auto* viaChildren = Find<CUILabel>(L"viaChildren");
  ASSERT_NE(viaChildren, nullptr);
  EXPECT_EQ(viaChildren->GetParent(), Find<CUIContainer>(L"c"));
  EXPECT_EQ(Find<CUILabel>(L"inside")->GetParent(), Find<CUIGroup>(L"g"));
  EXPECT_EQ(Find<CUILabel>(L"outside")->GetParent(), root);  // sticks out of its group
  EXPECT_EQ(Find<CUILabel>(L"lost"), nullptr);               // its group is invisible
  EXPECT_EQ(Find<CUILabel>(L"alsoLost"), nullptr);
  EXPECT_EQ(Find<CUIControl>(L"second"), nullptr);
  EXPECT_TRUE(folder.Reported(L"unknownthing"));
  EXPECT_TRUE(folder.Reported(L"second") || folder.Reported(L"no container"));
}

TEST_F(SkinXmlTest, AttributesArriveLowerCasedInDocumentOrderAndAsUtf8) {
  ASSERT_NE(Build("<dialoglayout><xmlprobe NAME=\"p\" Text=\"\xE4\xBD\xA0\" pos=\"1,2,3,4\" bad=\"\xFF\"/></dialoglayout>"),
            nullptr);
  auto* p = Find<XmlProbe>(L"p");
  ASSERT_NE(p, nullptr);
  const std::vector<std::wstring> expected = {L"name=p", L"text=\x4F60", L"pos=1,2,3,4", L"bad="};
  EXPECT_EQ(p->attributes, expected);
  EXPECT_GT(p->GetXmlLine(), 0);
}

TEST_F(SkinXmlTest, PropertyElementsReadTheirValueForms) {
  ASSERT_NE(Build(R"(<dialoglayout>
  <xmlprobe name="fonts">
    <font prop="Font" name="nosuch" fontsize="14"/>
    <fontinfo prop="second" color="255,0,0" fontcolor="00FF00" bold="TRUE" fontname="default"/>
  </xmlprobe>
  <xmlprobe name="images">
    <imageinfo prop="strip" path="public\strip.png" count="12" linecount="12" stylebox="1, 2, 3, 4"/>
  </xmlprobe>
  <xmlprobe name="bare"><imageinfo prop="image"/></xmlprobe>
  <xmlprobe name="bk"><bkimageinfo prop="bkimage" path="public\strip.png" drawmode="stretch,stylebox" referposmode="rb"/></xmlprobe>
  <xmlprobe name="wrapped"><property><brush prop="bkcolor" name="panel"/><image prop="x"/></property></xmlprobe>
</dialoglayout>)"),
            nullptr);
  auto* fonts = Find<XmlProbe>(L"fonts");
  ASSERT_EQ(fonts->fonts.size(), 2u);
  EXPECT_EQ(fonts->fonts[0], L"font");  // the target is lower-cased
  auto* images = Find<XmlProbe>(L"images");
  ASSERT_EQ(images->images.size(), 1u);
  EXPECT_NE(images->image.pImage, nullptr);
  EXPECT_EQ(images->image.nFrameCount, 12);
  EXPECT_EQ(images->image.nFramesPerRow, 12);
  EXPECT_EQ(images->image.rcStyleBox.bottom, 4);
  EXPECT_EQ(images->image.rcSource.right, 48);
  auto* bare = Find<XmlProbe>(L"bare");
  EXPECT_EQ(bare->image.pImage, nullptr);
  EXPECT_EQ(bare->image.nFrameCount, 1);
  EXPECT_EQ(bare->image.nFramesPerRow, 0);
  auto* bk = Find<XmlProbe>(L"bk");
  EXPECT_EQ(bk->bk.uDrawMode, 6u);
  EXPECT_EQ(bk->bk.uReferPosMode, UIANCHOR_RIGHT | UIANCHOR_BOTTOM);
  EXPECT_EQ(bk->bk.rcSource.right, 48);
  auto* wrapped = Find<XmlProbe>(L"wrapped");
  ASSERT_EQ(wrapped->colors.size(), 1u);  // applied once, through the wrapper
  EXPECT_EQ(wrapped->color.crColor, RGB(0xAB, 0xCD, 0xEF));
  EXPECT_TRUE(wrapped->images.empty());  // "image" without "path" applies nothing
  EXPECT_TRUE(fonts->font.bBold);
  EXPECT_EQ(fonts->font.strFaceName, L"default");  // used literally here
}

TEST_F(SkinXmlTest, FontElementsStartFromTheNamedStyleAndFontColorWins) {
  ASSERT_NE(Build(R"(<dialoglayout>
  <xmlprobe name="a"><font prop="font" name="nosuch" fontsize="14"/></xmlprobe>
  <xmlprobe name="b"><fontinfo prop="font" color="255,0,0" fontcolor="00FF00"/></xmlprobe>
  <xmlprobe name="c"><font prop="font"/></xmlprobe>
</dialoglayout>)"),
            nullptr);
  auto* a = Find<XmlProbe>(L"a");
  EXPECT_EQ(a->font.nSize, 14);
  EXPECT_EQ(a->font.crText, RGB(0x11, 0x11, 0x11));  // the "default" style
  EXPECT_EQ(Find<XmlProbe>(L"b")->font.crText, RGB(0, 0xFF, 0));
  EXPECT_TRUE(Find<XmlProbe>(L"c")->fonts.empty());  // no "name": nothing applied
}

TEST_F(SkinXmlTest, StretchElementsRegisterModesWithTheRootDialogLayout) {
  const struct {
    const char* mode;
    int expected;
  } cases[] = {{"lrb", 13}, {"cv", 192}, {"LRB", 0}, {"", 0}, {"xyzt", 16 + 32 + 2}};
  for (const auto& c : cases) {
    const std::string xml = std::string("<dialoglayout><label name=\"l\" pos=\"1,1,5,5\"><stretch MODE=\"") + c.mode +
                            "\"/></label></dialoglayout>";
    ASSERT_NE(Build(xml), nullptr);
    auto* layout = dynamic_cast<CUIDialogLayout*>(root);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->GetStretchMode(Find<CUILabel>(L"l")), c.expected) << c.mode;
  }
  // Without a dialog layout at the root, nothing is registered.
  ASSERT_NE(Build("<container><label name=\"l\"><stretch mode=\"l\"/></label></container>"), nullptr);
  EXPECT_NE(Find<CUILabel>(L"l"), nullptr);
}

TEST_F(SkinXmlTest, ASkinChangeReappliesOnlyPropertyElements) {
  const std::string xml = R"(<dialoglayout>
  <label name="l" pos="0,0,50,20" text="from skin"><font prop="font" name="big"/></label>
</dialoglayout>)";
  ASSERT_NE(Build(xml), nullptr);
  auto* label = Find<CUILabel>(L"l");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetFont().nSize, 20);
  label->SetText(L"set by code");
  label->SetPos(RECT{5, 5, 60, 30});
  folder.Package("skin_std.stg", {{L"theme.xml", "<theme><fonts><font key=\"big\" fontsize=\"26\"/></fonts></theme>"}});
  folder.Load();
  TiXmlDocument doc;
  ASSERT_TRUE(skin::ParseSkinXml(xml.data(), xml.size(), doc, L"test"));
  CChangeSkinVisitor change(&factory);
  EXPECT_TRUE(change.Walk(doc));
  EXPECT_EQ(label->GetFont().nSize, 26);
  EXPECT_EQ(label->GetText(), L"set by code");
  EXPECT_EQ(label->GetPos().left, 5);
  EXPECT_EQ(factory.GetRoot(), root);
}

TEST_F(SkinXmlTest, MalformedDocumentsAreReportedAndNeverCrash) {
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += "<container>";
  const std::string cases[] = {
      "",
      "<",
      "<dialoglayout",
      "<dialoglayout><label></dialoglayout>",
      "<?xml version=\"1.0\"?>",
      "plain text",
      deep,
      "<dialoglayout><label pos=\"a,b,c,d\" width=\"x\"><imageinfo prop=\"i\" count=\"many\" rect=\"q\"/>"
      "<font prop=\"font\" name=\"default\" fontsize=\"huge\"/></label></dialoglayout>",
      "<dialoglayout><button groupminmax=\"0,2000000000\" check=\"true\" id=\"5\"/></dialoglayout>",
      "<dialoglayout><stretch mode=\"lrtb\"/><property><font prop=\"x\" name=\"y\"/></property></dialoglayout>",
  };
  for (const auto& xml : cases) {
    folder.reports.clear();
    Build(xml);
  }
  Build(cases[6]);
  EXPECT_EQ(root, nullptr);
  EXPECT_TRUE(folder.Reported(L"nested too deeply"));
  folder.reports.clear();
  EXPECT_EQ(Build(cases[3]), nullptr);
  EXPECT_TRUE(folder.Reported(L"does not parse"));
  folder.reports.clear();
  ASSERT_NE(Build(cases[7]), nullptr);
  EXPECT_TRUE(folder.Reported(L"count"));
  EXPECT_TRUE(folder.Reported(L"fontsize"));
}

}  // namespace
