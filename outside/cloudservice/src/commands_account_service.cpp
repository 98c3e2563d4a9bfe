// The account service's "intf.php" methods: the user's details and the nickname change.
// Their queries are signed with "sig" (the query's pieces URL-decoded, sorted byte-wise,
// joined, the account salt appended, MD5 in hex) and they sign in with the q and t cookies.
#include <algorithm>
#include <map>
#include <mutex>

#include "account_api.h"
#include "spaces.h"

namespace cloudservice {

namespace {

struct Profiles {
  std::mutex lock;
  std::map<int64_t, std::string> nicknames;
};

Profiles& ProfilesOf(Service& service) { return PerService<Profiles>(service); }

constexpr size_t kMaxNicknameChars = 32;

size_t Utf8Chars(const std::string& text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

std::string AccountNickname(Service& service, const Account& account) {
  Profiles& profiles = ProfilesOf(service);
  std::lock_guard<std::mutex> hold(profiles.lock);
  auto it = profiles.nicknames.find(account.id);
  return it == profiles.nicknames.end() ? account.qid : it->second;
}

bool SetAccountNickname(Service& service, const Account& account, const std::string& nickname) {
  if (nickname.empty() || !ValidUtf8(nickname) || Utf8Chars(nickname) > kMaxNicknameChars) return false;
  if (std::any_of(nickname.begin(), nickname.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
    return false;
  Profiles& profiles = ProfilesOf(service);
  std::lock_guard<std::mutex> hold(profiles.lock);
  profiles.nicknames[account.id] = nickname;
  return true;
}

bool AccountSigValid(const std::string& rawQuery, const std::string& salt) {
  std::vector<std::string> pieces;
  std::string sig;
  for (std::string_view piece : QueryPieces(rawQuery)) {
    if (piece.rfind("sig=", 0) == 0) sig = std::string(piece.substr(4));
    else pieces.push_back(UrlDecode(piece, false));
  }
  if (sig.empty()) return false;
  std::sort(pieces.begin(), pieces.end());  // byte-wise
  std::string text;
  for (const std::string& piece : pieces) text += piece;
  return ConstantTimeEqual(Md5Hex(text + salt), sig);
}

void RegisterAccountServiceCommands(Service& service) {
  // "fields" names what is asked: "nickname", "bind_account" (the account name).
  service.Register({"CommonAccount.getUserInfo", Auth::kAccountSig, [&service](Request& r) {
    XmlReply reply;
    reply.Child("user").Attr("qid", r.account->qid);
    const std::string fields = Find(r.query, "fields");
    if (fields.find("nickname") != std::string::npos) reply.Attr("nickname", AccountNickname(service, *r.account));
    if (fields.find("bind_account") != std::string::npos) reply.Attr("bind_account", r.account->qid);
    return Reply::Xml(reply.Finish());
  }});
  service.Register({"UserIntf.modifyNickName", Auth::kAccountSig, [&service](Request& r) {
    const std::string nickname = Find(r.query, "nickname");
    if (!SetAccountNickname(service, *r.account, nickname)) return Reply::Error(kErrBadParam, "bad nickname");
    return Reply::Xml(XmlReply().Attr("nickname", nickname).Finish());
  }});
}

}  // namespace cloudservice
