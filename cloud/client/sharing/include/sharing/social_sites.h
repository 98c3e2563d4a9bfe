// Posting a created share link to one of six social sites: the message about the shared
// item and the address of the site's share page, opened in the user's browser. Nothing is
// sent by the client itself.
#pragma once
#include <string>

#include "win/types.h"

namespace skydesk {

// The site buttons of the share-link dialog's social page.
enum SocialSiteButton : int {
  kSiteWeibo = 1019,
  kSiteQqWeibo = 1020,
  kSiteQzone = 1021,
  kSiteRenren = 1022,
  kSiteDouban = 1023,
  kSiteKaixin = 1024,
};

// What a post is made of.
struct SocialPost {
  std::wstring title;
  std::wstring url;
  std::wstring password;        // the link's password in force (empty: none)
  std::wstring pictureUrl;
  std::wstring currentPassword; // set: no picture is sent
};

// The hosts of the six share endpoints and the two application values the sites issued:
// client settings "SocialHost<word>" (word: weibo, qqweibo, qzone, renren, douban, kaixin),
// "WeiboAppKey" (ten digits) and "KaixinAppId" (nine digits). Defaults stand in until a
// deployment sets them.
std::wstring SocialSiteHost(int button);
std::string WeiboAppKey();
std::string KaixinAppId();

// The message of the post (with the password wording when the link has a password).
std::wstring SocialMessage(int button, const SocialPost& post);
// The address of the site's share page; empty for an unknown button or a post without
// title or url. Every value is UTF-8 and percent-encoded with the reserved characters.
std::string SocialShareAddress(int button, const SocialPost& post);
// The statistics event of the site's button; 0 when it has none.
int SocialStatEvent(int button);
// Opens the address in the default browser; false when there is nothing to open.
bool ShareToSite(HWND owner, int button, const SocialPost& post);

}  // namespace skydesk
