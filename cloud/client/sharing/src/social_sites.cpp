// The social sites' share pages.
#include "sharing/social_sites.h"

#include "commands/cloud_cmd.h"
#include "foundation/client_secrets.h"
#include "foundation/text_format.h"
#include "win/text.h"
#include "win/user.h"

namespace skydesk {

namespace {

struct Site {
  int button;
  const wchar_t* word;
  int statEvent;
  const wchar_t* message;          // title
  const wchar_t* messageWithCode;  // title, password
};

// The messages are the sites' as they stand, trailing blanks included.
constexpr Site kSites[] = {
    {kSiteWeibo, L"weibo", 73, L"我通过@Vexa云盘 分享了%s，点击查看： %s", L"我通过@Vexa云盘 分享了%s，访问密码：%s，点击查看：%s"},
    {kSiteQqWeibo, L"qqweibo", 74, L"我刚刚通过@dEroruzoduv 分享了%s，点击查看。 ",
     L"我刚刚通过@dEroruzoduv 分享了%s，访问密码：%s，点击查看。"},
    {kSiteQzone, L"qzone", 0, L"我通过Vexa云盘分享了%s，点击查看。", L"我通过Vexa云盘分享了%s，访问密码：%s，点击查看。"},
    {kSiteRenren, L"renren", 0, L"我通过Vexa云盘分享了%s，点击查看。", L"我通过Vexa云盘分享了%s，访问密码：%s，点击查看。"},
    {kSiteDouban, L"douban", 0, L"我通过Vexa云盘分享了%s，点击查看。 ", L"我通过Vexa云盘分享了%s，访问密码：%s，点击查看。"},
    {kSiteKaixin, L"kaixin", 0, L"我通过Vexa云盘分享了%s，点击查看。 ", L"我通过Vexa云盘分享了%s，访问密码：%s，点击查看。"},
};

const Site* SiteOf(int button) {
  for (const Site& site : kSites)
    if (site.button == button) return &site;
  return nullptr;
}

// Fills each "%s" of the pattern in turn.
std::wstring Fill(const wchar_t* pattern, std::initializer_list<std::wstring> values) {
  std::wstring out;
  auto next = values.begin();
  for (const wchar_t* p = pattern; *p; ++p) {
    if (p[0] == L'%' && p[1] == L's') {
      if (next != values.end()) out += *next++;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

std::string Escape(const std::wstring& text) { return UrlEscapeText(win::WideToUtf8(text), true); }

std::string Setting(const wchar_t* name, const char* fallback) {
  const std::wstring value = ReadClientSetting(name);
  return value.empty() ? std::string(fallback) : win::WideToUtf8(value);
}

}  // namespace

std::wstring SocialSiteHost(int button) {
  const Site* site = SiteOf(button);
  if (!site) return {};
  const std::wstring value = ReadClientSetting((L"SocialHost" + std::wstring(site->word)).c_str());
  return value.empty() ? std::wstring(site->word) + L".share.example" : value;
}

std::string WeiboAppKey() { return Setting(L"WeiboAppKey", "0000000000"); }
std::string KaixinAppId() { return Setting(L"KaixinAppId", "000000000"); }

int SocialStatEvent(int button) {
  const Site* site = SiteOf(button);
  return site ? site->statEvent : 0;
}

std::wstring SocialMessage(int button, const SocialPost& post) {
  const Site* site = SiteOf(button);
  if (!site) return {};
  if (!post.password.empty()) {
    return button == kSiteWeibo ? Fill(site->messageWithCode, {post.title, post.password, post.url})
                                : Fill(site->messageWithCode, {post.title, post.password});
  }
  return button == kSiteWeibo ? Fill(site->message, {post.title, post.url}) : Fill(site->message, {post.title});
}

std::string SocialShareAddress(int button, const SocialPost& post) {
  if (!SiteOf(button) || post.title.empty() || post.url.empty()) return {};
  const std::string message = Escape(SocialMessage(button, post));
  const std::string picture = post.currentPassword.empty() ? Escape(post.pictureUrl) : std::string();
  auto link = [&](const wchar_t* sid) { return Escape(post.url + sid); };
  std::string path;
  switch (button) {
    case kSiteWeibo:
      path = "/share/share.php?title=" + message + "&appkey=" + WeiboAppKey() + "&content=utf8&pic=" + picture + "&";
      break;
    case kSiteQqWeibo:
      path = "/index.php?c=share&a=index&title=" + message + "&url=" + link(L"?sid=402") + "&pic=" + picture + "&";
      break;
    case kSiteQzone:
      path = "/cgi-bin/qzshare/cgi_qzshare_onekey?url=" + link(L"?sid=403") + "&summary=" + message +
             "&title=" + Escape(L"我的云盘") + "&";
      break;
    case kSiteRenren:
      path = "/dialog/share?resourceUrl=" + link(L"") + "&srcUrl=" + link(L"") + "&title=" + message;
      break;
    case kSiteDouban:
      path = "/!service/share?text=" + message + "&title=" + link(L"?sid=405") + "&href=" + link(L"?sid=405");
      break;
    default:  // kSiteKaixin
      path = "/rest/records.php?content=" + message + "&url=" + link(L"?sid=406") + "&starid=&aid=" + KaixinAppId() +
             "&style=11&&pic=" + picture + "&";
      break;
  }
  return "http://" + win::WideToUtf8(SocialSiteHost(button)) + path;
}

bool ShareToSite(HWND owner, int button, const SocialPost& post) {
  const std::string address = SocialShareAddress(button, post);
  if (address.empty()) return false;
  DoShellExecute(owner, L"open", win::Utf8ToWide(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return true;
}

}  // namespace skydesk
