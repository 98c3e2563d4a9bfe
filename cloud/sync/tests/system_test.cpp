// skysync's system helpers: shapes of paths and texts, line files and the proxy facts.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/line_file.h"
#include "sync/base/system.h"
#include "sync_temp.h"

using namespace skysync;

TEST(SyncSystem, PathAndTextShapes) {
  EXPECT_TRUE(IsDirectChild(L"C:\\A", L"C:\\a\\b"));
  EXPECT_FALSE(IsDirectChild(L"C:\\A", L"C:\\A\\b\\c"));
  EXPECT_FALSE(IsDirectChild(L"C:\\A", L"C:\\A"));
  EXPECT_EQ(GetExtension(L"C:\\dir.x\\file", true), L"");
  EXPECT_EQ(GetExtension(L"a.TXT", true), L".txt");
  EXPECT_EQ(GetExtension(L"a.TXT", false), L"txt");
  EXPECT_TRUE(IsIgnoredExtension(L"x.tmp", L".tmp;"));
  EXPECT_FALSE(IsIgnoredExtension(L"x.tmp", L".tm;"));
  EXPECT_EQ(ToServerPathForm(L"a/b"), L"\\a\\b");
  EXPECT_EQ(NormalizePath(L" a/b "), L"a\\b");
  EXPECT_EQ(NormalizePath(L"a/b//"), L"a\\b");
  EXPECT_EQ(ExtractFileName(L"a\\b/c\\d.txt"), L"d.txt");
  EXPECT_EQ(GetUrlHost(L"http://h.x:8/p"), L"h.x:8");
  EXPECT_EQ(GetUrlHost(L"https://h.x"), L"");
  EXPECT_EQ(NormalizeUrl(L"WWW.X.cn "), L"http://www.x.cn");
  EXPECT_EQ(FormatWithThousands(1000), L"1,000");
  EXPECT_EQ(FormatWithThousands(999), L"999");
  EXPECT_EQ(FormatWithThousands(1234567), L"1,234,567");
  EXPECT_TRUE(IsDigitText(L"138-0000 1"));
  EXPECT_FALSE(IsDigitText(L"12a"));
}

TEST(SyncSystem, Splitters) {
  std::vector<std::wstring> pieces;
  EXPECT_EQ(SplitToVector(L"a|b|", L'|', pieces, false), 3u);
  EXPECT_EQ(pieces, (std::vector<std::wstring>{L"a", L"b", L""}));
  pieces.clear();
  EXPECT_EQ(SplitToVector(L"", L'|', pieces, false), 1u);
  pieces.clear();
  EXPECT_EQ(SplitToVector(L"<a>|\"&", L'|', pieces, true, 1), 2u);
  EXPECT_EQ(pieces, (std::vector<std::wstring>{L"_a_"}));  // at most one piece recorded
  pieces.clear();
  EXPECT_EQ(SplitBySeparator(L"|", L"abc", pieces), 0u);
  EXPECT_EQ(SplitBySeparator(L"|", L"a||b", pieces), 2u);
}

TEST(SyncSystem, LineFilesRoundTripInUtf16) {
  skysync::testing::TempTree tree;
  const std::wstring path = tree.Path("lines.dat");
  ASSERT_TRUE(WriteLinesUtf16(path, std::list<std::wstring>{L"\\b", L"\\中", L"\\b"}));
  EXPECT_EQ(tree.Read("lines.dat").substr(0, 6), std::string("\xFF\xFE\\\0b\0", 6));
  std::set<std::wstring> set;
  ReadLinesToSet(path, set);
  EXPECT_EQ(set, (std::set<std::wstring>{L"\\b", L"\\中"}));
  std::wstring text;
  tree.Write("bom.txt", "\xFF\xFE");
  EXPECT_TRUE(engine::ReadTextFile(tree.Path("bom.txt"), text));
  EXPECT_EQ(text, L"");
  tree.Write("ansi.txt", " x \r\n\r\ny");
  std::list<std::wstring> list;
  ReadLinesToList(tree.Path("ansi.txt"), list);
  EXPECT_EQ(list, (std::list<std::wstring>{L"x", L"y"}));
}

TEST(SyncSystem, ManualProxyIsCutToHostAndPort) {
  unsetenv("HTTPS_PROXY");
  unsetenv("https_proxy");
  setenv("http_proxy", "proxy:8080", 1);
  setenv("https_proxy", "other:81", 1);
  ProxySettings proxy;
  ASSERT_TRUE(ReadProxySettings(proxy));
  EXPECT_EQ(proxy.host, L"proxy");
  EXPECT_EQ(proxy.port, L"8080");
  EXPECT_EQ(proxy.server, L"proxy:8080");
  EXPECT_TRUE(DetectProxy());
  unsetenv("http_proxy");
  unsetenv("https_proxy");
  EXPECT_FALSE(DetectProxy());
}
