#include "request/reply_xml.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using cloudreq::MaxElementDepth;
using cloudreq::XmlReplyDocument;

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The nesting as the parser would descend into it: markup that holds a "<" or ">" of its
// own (comments, CDATA, declarations, quoted attribute values) opens no element.
TEST(ReplyXml, ElementDepthSkipsMarkupThatOpensNoElement) {
  struct Case {
    const char* name;
    std::string text;
    int depth;
  };
  const Case cases[] = {
      {"empty", "", 0},
      {"text only", "no markup at all", 0},
      {"flat", "<a/><b/><c></c>", 1},
      {"nested", "<r><a><b/></a><c>x</c></r>", 3},
      {"declaration", "<?xml version=\"1.0\" <x> ?><r/>", 1},
      {"comment with tags", "<r><!-- <a><b><c> --></r>", 1},
      {"cdata with tags", "<r><![CDATA[<a><b>]]><s/></r>", 2},
      {"doctype", "<!DOCTYPE r><r/>", 1},
      {"quoted closers", "<r a=\"x>y\" b='>'><s/></r>", 2},
      {"unclosed comment", "<r><!-- <a><b>", 1},
      {"unclosed start tag", "<r><a href=\"x", 2},
      {"lone opener at the end", "<r><", 1},
      {"closer without opener", "</a></b><r/>", 1},
      {"two-byte levels", Repeat("<>", 5), 5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MaxElementDepth(c.text.data(), c.text.size(), 1000), c.depth) << c.name;

  // Stops counting once past the limit.
  const std::string deep = Repeat("<a>", 50);
  EXPECT_EQ(MaxElementDepth(deep.data(), deep.size(), 10), 11);
  // Only the given length is read.
  const std::string cut = "<a><b><c>";
  EXPECT_EQ(MaxElementDepth(cut.data(), 6, 1000), 2);
}

// Refused: one level too deep, however few bytes each level takes; the deepest allowed
// document still parses.
TEST(ReplyXml, DocumentsNestedTooDeeplyAreRefusedAtEverySize) {
  const int limit = cloudreq::kMaxXmlDepth;
  XmlReplyDocument doc;
  const std::string allowed = Repeat("<a>", limit) + Repeat("</a>", limit);
  EXPECT_TRUE(doc.Parse(allowed.data(), allowed.size()));
  for (const std::string& level : {std::string("<>"), std::string("<a>"), std::string("<response x='1'>")}) {
    const std::string tooDeep = Repeat(level, limit + 1);
    EXPECT_EQ(MaxElementDepth(tooDeep.data(), tooDeep.size(), limit), limit + 1) << level;
    EXPECT_FALSE(doc.Parse(tooDeep.data(), tooDeep.size())) << level;
    EXPECT_EQ(doc.Response(), nullptr) << level;
  }
  const std::string small = "<response errno=\"0\"><a><b/></a></response>";
  ASSERT_TRUE(doc.Parse(small.data(), small.size()));
  ASSERT_NE(doc.Response(), nullptr);
}

}  // namespace
