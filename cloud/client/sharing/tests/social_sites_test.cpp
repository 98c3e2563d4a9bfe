// The social sites' messages and share addresses.
#include <gtest/gtest.h>

#include "sharing/social_sites.h"
#include "win/text.h"

using namespace skydesk;

namespace {

// Builds a post whose title holds &, = and ?, so that text placed in an address unencoded would
// break it visibly. SocialMessage gives the plain wording for a site, and SocialShareAddress puts
// wording, link and picture into that site's query string. A password changes both: it is named in
// the message, and the picture is withheld.
SocialPost Post(const wchar_t* password) {
  SocialPost post;
  post.title = L"a&b=c?.txt";
  post.url = L"http://s.example/s/k9";
  post.password = password;
  post.pictureUrl = L"http://s.example/p.jpg";
  post.currentPassword = password;
  return post;
}

}  // namespace

TEST(SocialSites, MessagesNameThePasswordOnlyWhenTheLinkHasOne) {
  EXPECT_EQ(SocialMessage(kSiteWeibo, Post(L"")), L"我通过@Vexa云盘 分享了a&b=c?.txt，点击查看： http://s.example/s/k9");
  EXPECT_EQ(SocialMessage(kSiteWeibo, Post(L"ab12")),
            L"我通过@Vexa云盘 分享了a&b=c?.txt，访问密码：ab12，点击查看：http://s.example/s/k9");
  // Unlike the Weibo text, these two leave the link out of the wording.
  EXPECT_EQ(SocialMessage(kSiteDouban, Post(L"")), L"我通过Vexa云盘分享了a&b=c?.txt，点击查看。 ");
  EXPECT_EQ(SocialMessage(kSiteQzone, Post(L"ab12")), L"我通过Vexa云盘分享了a&b=c?.txt，访问密码：ab12，点击查看。");
  EXPECT_EQ(SocialStatEvent(kSiteWeibo), 73);
  EXPECT_EQ(SocialStatEvent(kSiteQqWeibo), 74);
  // No event belongs to this site, and 0 says so.
  EXPECT_EQ(SocialStatEvent(kSiteRenren), 0);
}

TEST(SocialSites, AddressesEncodeReservedCharactersAndSendNoPictureWithAPassword) {
  const std::string withCode = SocialShareAddress(kSiteKaixin, Post(L"ab12"));
  EXPECT_NE(withCode.find("&style=11&&pic=&"), std::string::npos) << withCode;
  // The sid is appended before encoding, so its ? and = arrive as %3F and %3D inside the url
  // value.
  EXPECT_NE(withCode.find("&url=http%3A%2F%2Fs.example%2Fs%2Fk9%3Fsid%3D406&"), std::string::npos) << withCode;
  const std::string open = SocialShareAddress(kSiteWeibo, Post(L""));
  EXPECT_EQ(open.rfind("http://weibo.share.example/share/share.php?title=", 0), 0u) << open;
  EXPECT_NE(open.find("a%26b%3Dc%3F.txt"), std::string::npos);  // the title reaches the site intact
  EXPECT_NE(open.find("&appkey=0000000000&content=utf8&pic=http%3A%2F%2Fs.example%2Fp.jpg&"), std::string::npos);
  EXPECT_EQ(open.find("sid="), std::string::npos);  // the link is inside the message only
  const std::string renren = SocialShareAddress(kSiteRenren, Post(L""));
  // This site gets the link twice, and without a sid.
  EXPECT_NE(renren.find("resourceUrl=http%3A%2F%2Fs.example%2Fs%2Fk9&srcUrl=http%3A%2F%2Fs.example%2Fs%2Fk9&title="),
            std::string::npos)
      << renren;
  EXPECT_NE(SocialShareAddress(kSiteQzone, Post(L"")).find("&title=%E6%88%91%E7%9A%84%E4%BA%91%E7%9B%98&"),
            std::string::npos);
  SocialPost empty = Post(L"");
  empty.title.clear();
  EXPECT_TRUE(SocialShareAddress(kSiteWeibo, empty).empty());
  // An id without a site gives an empty address, just as a missing title does.
  EXPECT_TRUE(SocialShareAddress(1025, Post(L"")).empty());
  EXPECT_FALSE(ShareToSite(nullptr, 1018, Post(L"")));
}
