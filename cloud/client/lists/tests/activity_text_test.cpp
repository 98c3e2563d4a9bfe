// The history rows' texts: each form of each kind, the file order, expansion, link
// targets, and names from the service that try to add markup.
#include <gtest/gtest.h>

#include "lists/activity_text.h"

namespace {

ActivityEntry Entry(const std::wstring& fname, std::uint64_t mtime, const std::wstring& dest = L"",
                    const std::wstring& shorturl = L"") {
  return MakeActivityEntry(fname, mtime, dest, shorturl);
}

ActivityRecord Record(int kind, int count, std::vector<ActivityEntry> entries) {
  ActivityRecord r;
  r.kind = kind;
  r.fileCount = count;
  r.entries = std::move(entries);
  SortActivityEntries(&r.entries);
  return r;
}

TEST(ActivityText, EachKindTakesItsForm) {
  const auto add3 = Record(1, 3, {Entry(L"\\photos\\2014\\b.jpg", 1), Entry(L"\\photos\\2014\\a.jpg", 9),
                                  Entry(L"\\photos\\2014\\c.jpg", 5)});
  ActivityRecord share = Record(6, 1, {});
  share.sharedPath = L"/docs/plan.doc";
  share.shareLink = L"https://s.example/x1";
  ActivityRecord shareMany = Record(6, 4, {});
  shareMany.shareLink = L"https://s.example/x2";
  struct Case {
    ActivityRecord record;
    const wchar_t* expected;
  } cases[] = {
      {add3,
       L"<c #303030>您添加 </c><c #ED9529><a key = \"\\photos\\2014\\a.jpg\">a.jpg</a></c><c #303030>  等 3 个文件到 "
       L"</c><c #808080>2014</c>"},
      {Record(1, 1, {Entry(L"\\photos\\2014\\a.jpg", 9)}),
       L"<c #303030>您添加 </c><c #ED9529><a key = \"\\photos\\2014\\a.jpg\">a.jpg</a></c><c #303030> 到 </c><c "
       L"#808080>2014</c>"},
      {Record(1, 1, {Entry(L"a.jpg", 9)}), L"<c #303030>您添加了 </c><c #ED9529><a key = \"a.jpg\">a.jpg</a></c>"},
      {Record(2, 5, {Entry(L"\\n.txt", 1)}), L"<c #303030>您修改了 </c><c #ED9529><a key = \"\\n.txt\">n.txt</a></c>"},
      {Record(3, 1, {Entry(L"n.txt", 1)}), L"<c #303030>您删除了 <c #808080>n.txt</c>"},
      {Record(3, 2, {Entry(L"\\d\\n.txt", 1), Entry(L"\\d\\m.txt", 0)}),
       L"<c #303030>您批量删除了 <c #ED9529><a key = \"\\d\\\">d</a></c> 中的 <c #808080>n.txt</c> <c #303030>  等 2 "
       L"个文件</c>"},
      {Record(4, 1, {Entry(L"\\d\\old.txt", 1, L"\\d\\new.txt")}),
       L"<c #303030>您将 <c #808080>old.txt</c> 重命名为 </c><c #ED9529><a key = \"\\d\\new.txt\">new.txt</a></c>"},
      {Record(5, 1, {Entry(L"\\a\\f.txt", 1, L"/")}),  // into the root: the "了" form
       L"<c #303030>您移动了 </c><c #ED9529><a key = \"\">f.txt</a></c>"},
      {Record(5, 1, {Entry(L"\\a\\f.txt", 1, L"/b/")}),
       L"<c #303030>您将 <c #ED9529><a key = \"\">f.txt</a></c> 移动到 </c><c #808080>b</c>"},
      {share,
       L"<c #303030>您分享了 </c><c #ED9529><a key = \"/docs/plan.doc\">plan.doc</a></c><c #303030> ，</c> 分享链接是 <c "
       L"#ED9529><a key = \"https://s.example/x1\">https://s.example/x1</a></c>"},
      {shareMany,
       L"<c #303030>您分享了 </c> <c #000000>4</c> <c #303030>个文件，</c> 分享链接是 <c #ED9529><a key = "
       L"\"https://s.example/x2\">https://s.example/x2</a></c>"},
      {Record(7, 1, {Entry(L"", 1, L"", L"https://s.example/y")}),
       L"<c #303030>您取消分享了链接 </c><c #ED9529><a key = \"https://s.example/y\">https://s.example/y</a></c>"},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildActivityText(c.record, L"ED9529"), c.expected) << c.record.kind;
  // Nothing to say: the text stays as it was.
  EXPECT_EQ(BuildActivityText(Record(7, 1, {Entry(L"", 1)}), L"ED9529", L"before"), L"before");
  EXPECT_EQ(BuildActivityText(Record(9, 1, {}), L"ED9529", L"before"), L"before");
}

TEST(ActivityText, NamesFromTheServiceCannotOpenATag) {
  const auto r = Record(2, 1, {Entry(L"\\x<a key = \"evil\">y.txt", 1)});
  const std::wstring text = BuildActivityText(r, L"ED9529");
  EXPECT_EQ(text.find(L"<a key = \"evil\""), std::wstring::npos);
  EXPECT_NE(text.find(L"\uFF1Ca key"), std::wstring::npos);  // shown, not obeyed
  EXPECT_EQ(GetActivityLinkTarget(r, 0), L"\\x<a key = \"evil\">y.txt");  // the target is the record's own
  const auto coloured = Record(3, 1, {Entry(L"<c #FF0000>red", 1)});
  EXPECT_EQ(BuildActivityText(coloured, L"ED9529").find(L"<c #FF0000>"), std::wstring::npos);
}

TEST(ActivityText, ExpansionOrderAndTargets) {
  struct Case {
    int kind, count, entries;
    bool expandable;
  } cases[] = {{1, 3, 3, true}, {1, 1, 1, false}, {2, 5, 5, false}, {3, 2, 2, true},
               {5, 2, 1, false}, {5, 2, 2, true}, {6, 3, 3, false}};
  for (const Case& c : cases) {
    std::vector<ActivityEntry> entries;
    for (int i = 0; i < c.entries; ++i) entries.push_back(Entry(L"\\f" + std::to_wstring(i), static_cast<unsigned>(i)));
    EXPECT_EQ(IsActivityExpandable(Record(c.kind, c.count, entries)), c.expandable) << c.kind << " " << c.count;
  }
  const auto add = Record(1, 3, {Entry(L"\\a", 1), Entry(L"\\b", 3), Entry(L"\\c", 3)});
  EXPECT_EQ(add.entries[0].fname, L"\\b");  // newest first, ties in their order
  EXPECT_EQ(add.entries[1].fname, L"\\c");

  const auto move = Record(5, 1, {Entry(L"\\a\\f.txt", 1, L"/b/")});
  EXPECT_EQ(GetActivityLinkTarget(move, 0), L"/b/f.txt");
  EXPECT_EQ(GetActivityIconPath(move), L"\\b\\f.txt");
  EXPECT_EQ(GetActivityEntryText(5, move.entries[0]), L"/b/f.txt");
  const auto del = Record(3, 1, {Entry(L"\\d\\e\\n.txt", 1)});
  EXPECT_EQ(GetActivityLinkTarget(del, 0), L"\\d\\e");
  EXPECT_EQ(GetActivityEntryText(2, del.entries[0]), L"");
  ActivityRecord share = Record(6, 1, {});
  share.sharedPath = L"/docs/plan.doc";
  share.shareLink = L"https://s.example/x1";
  EXPECT_EQ(GetActivityLinkTarget(share, 0), L"/docs/plan.doc");
  EXPECT_EQ(GetActivityLinkTarget(share, 1), L"https://s.example/x1");
  // A record without entries gives empty names and paths.
  const auto empty = Record(1, 0, {});
  EXPECT_EQ(GetActivityIconPath(empty), L"");
  EXPECT_EQ(GetActivityLinkTarget(empty, 0), L"");
  EXPECT_NE(BuildActivityText(empty, L"ED9529"), L"");
}

}  // namespace
