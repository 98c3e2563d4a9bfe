// The sign-in jump's pages.
#include "web_pages.h"

#include "file_versions.h"
#include "page_tickets.h"
#include "safebox_authority.h"
#include "share_page.h"
#include "spaces.h"
#include "wire.h"

namespace cloudservice {

namespace {

// The enabling form's one-time tickets, each naming its account.
struct FormTickets : PageTickets<int64_t> {};

std::string NewTicket(Service& service, int64_t account) { return PerService<FormTickets>(service).Give(account); }

// The account of a live ticket, 0 for none; `use` ends the ticket.
int64_t TicketAccount(Service& service, const std::string& ticket, bool use) {
  // Account id 0 stands for "no ticket" here, and the callers test for it.
  return PerService<FormTickets>(service).Live(ticket, use).value_or(0);
}

// The client signs its identity pairs, then adds the token before the signature.
bool SignedByClient(Service& service, const ParamList& query) {
  ParamList pairs;
  for (const auto& pair : query) {
    // The digest covers the pairs gathered so far, so the position of "sign" matters: pairs after
    // it, such as the page's key, are not part of the signed text. The token comes before it but
    // is left out, since the client signed without it.
    if (pair.first == "sign") return ConstantTimeEqual(SignPairs(pairs, service.settings().signSecret), pair.second);
    if (pair.first != "token") pairs.push_back(pair);
  }
  return false;
}

// The file of the versions page: "nid" of the key ("fhistory&nid=7&"), else of the query.
int64_t HistoryNodeId(const std::string& dest, const ParamList& query) {
  std::string nid = Find(query, "nid");
  if (const size_t at = dest.find("&nid="); at != std::string::npos) {
    // In "fhistory&nid=7&" the mark is found at 8, the value starts at 13 and the next '&' is at
    // 14, which gives "7". Without a closing '&' the length is huge and substr stops at the end of
    // the text.
    const size_t from = at + 5;
    nid = dest.substr(from, dest.find('&', from) - from);
  }
  // Eighteen digits always fit in an int64_t, so stoll cannot throw once this check has passed.
  // Anything else becomes 0.
  if (nid.empty() || nid.size() > 18 || nid.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stoll(nid);
}

// Shows the form with the ticket in a hidden field, so that the post can be tied to the account
// without a session. A non-empty `error` is put above the form and turns the status from 200 to
// 400.
Reply EnableForm(const std::string& ticket, const std::string& error) {
  std::string body;
  if (!error.empty()) body += "<p class=\"error\">" + XmlEscape(error) + "</p>\n";
  body +=
      "<p>保险箱里的文件要输入保险箱密码才能打开。请设置保险箱密码：</p>\n"
      "<form method=\"post\" action=\"/safebox/enable\">\n"
      "<input type=\"hidden\" name=\"ticket\" value=\"" + XmlEscape(ticket) + "\">\n"
      "<label>密码：<input type=\"password\" name=\"pass\" autofocus></label><br>\n"
      "<label>确认密码：<input type=\"password\" name=\"pass2\"></label><br>\n"
      "<button type=\"submit\">开启保险箱</button>\n</form>\n";
  return HtmlPage(error.empty() ? 200 : 400, "开启保险箱", body);
}

Reply Enabled() {
  return HtmlPage(200, "保险箱已开启", "<p>保险箱已开启。请回到客户端点击“刷新”，输入保险箱密码进入保险箱。</p>\n");
}

}  // namespace

Reply LoginJumpReply(Service& service, const ParamList& query) {
  const std::optional<Session> session = service.SessionByToken(Find(query, "token"));
  // The token is outside the signature, so its session must belong to the signed qid; otherwise
  // one user's signed pairs would pass with another user's token.
  if (!SignedByClient(service, query) || !session || session->qid != Find(query, "qid"))
    return HtmlPage(403, "无法打开此网页", "<p>登录已失效，请在客户端重新打开此网页。</p>\n");
  const std::string dest = Find(query, "dest_addr");
  // The page's key ends at the first '&', so "fhistory&nid=7&" selects "fhistory"; a key without
  // '&' is taken whole.
  const std::string page = dest.substr(0, dest.find('&'));
  if (page != "sfile" && page != "fhistory")
    return HtmlPage(404, "网页不存在", "<p>本地云盘服务没有这个网页（" + XmlEscape(dest) + "）。</p>\n");
  const std::optional<Account> account = service.store().AccountById(session->account);
  if (!account) return HtmlPage(403, "无法打开此网页", "<p>帐号不存在。</p>\n");
  if (page == "fhistory") return FileHistoryPageReply(service, *account, HistoryNodeId(dest, query));
  if (SafeBoxEnabled(service, *account)) return Enabled();
  return EnableForm(NewTicket(service, account->id), "");
}

Reply EnableSafeBoxFormReply(Service& service, const std::string& ticket, const std::string& pass,
                             const std::string& pass2) {
  // Only looks at the ticket and does not end it, so that the form shown again after an empty or
  // mismatched password can be posted with the same ticket.
  const int64_t id = ticket.empty() ? 0 : TicketAccount(service, ticket, false);
  const std::optional<Account> account = id ? service.store().AccountById(id) : std::nullopt;
  if (!account) return HtmlPage(403, "无法开启保险箱", "<p>此网页已过期，请在客户端重新点击“启用保险箱”。</p>\n");
  if (pass.empty()) return EnableForm(ticket, "请输入密码。");
  if (pass != pass2) return EnableForm(ticket, "两次输入的密码不一致，请重新输入。");
  // The ticket is ended only now, when the input is good. If another post ended it after the first
  // look, this yields 0 instead of the id and the box is not enabled a second time.
  if (TicketAccount(service, ticket, true) != id) return HtmlPage(403, "无法开启保险箱", "<p>此网页已过期。</p>\n");
  EnableSafeBox(service, *account, Md5Hex(pass), 0);
  SafeBoxOf(service, *account);
  return Enabled();
}

}  // namespace cloudservice
