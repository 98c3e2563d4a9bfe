// The posting pages that carry a service page's sign-in to the browser (service_pages.h).
#include "binding/service_pages.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/text_format.h"
#include "win/folders.h"
#include "win/text.h"

namespace desk {

namespace {

namespace fs = std::filesystem;

// The browser reads the page when it starts; after this a page is only a copy of the token.
constexpr auto kPageLife = std::chrono::minutes(5);

struct QueryPair {
  std::string raw;  // as it stands in the address
  std::string name;
  std::string value;
};

std::string FormDecode(std::string_view text) {
  std::string plain(text);
  for (char& c : plain)
    if (c == '+') c = ' ';
  return UrlDecode(plain);
}

bool SameName(std::string_view name, std::string_view lower) { return ToLowerAsciiCopy(name) == lower; }

// The address before its query, and the query's pairs; false when it has no query.
bool SplitAddress(const std::string& address, std::string& base, std::vector<QueryPair>& pairs) {
  const size_t mark = address.find('?');
  if (mark == std::string::npos) return false;
  base = address.substr(0, mark);
  const size_t fragment = address.find('#', mark);
  std::string_view query = std::string_view(address).substr(
      mark + 1, fragment == std::string::npos ? std::string_view::npos : fragment - mark - 1);
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view item = query.substr(0, amp);
    if (!item.empty()) {
      const size_t eq = item.find('=');
      pairs.push_back({std::string(item), FormDecode(item.substr(0, eq)),
                       eq == std::string_view::npos ? std::string() : FormDecode(item.substr(eq + 1))});
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return true;
}

std::string HtmlEscape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// The page that posts the pairs: "method" stays in the form's address (the service picks the
// request's kind from there), every other pair goes in the body.
std::string PostingPage(const std::string& base, const std::vector<QueryPair>& pairs) {
  std::string action = base;
  std::string fields;
  for (const QueryPair& pair : pairs) {
    if (SameName(pair.name, "method") && action.find('?') == std::string::npos) {
      action += "?" + pair.raw;
      continue;
    }
    fields += "<input type=\"hidden\" name=\"" + HtmlEscape(pair.name) + "\" value=\"" + HtmlEscape(pair.value) + "\">\n";
  }
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
         "<meta name=\"referrer\" content=\"no-referrer\">\n<title>正在打开网页…</title></head>\n"
         "<body onload=\"document.forms[0].submit()\">\n"
         "<form method=\"post\" accept-charset=\"utf-8\" action=\"" + HtmlEscape(action) + "\">\n" + fields +
         "<noscript><button type=\"submit\">继续</button></noscript>\n</form>\n</body></html>\n";
}

void RemoveOldPages(const fs::path& folder) {
  std::error_code ec;
  const auto now = fs::file_time_type::clock::now();
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind("page-", 0) != 0 || !it->is_regular_file(ec)) continue;
    const auto written = it->last_write_time(ec);
    if (!ec && now - written > kPageLife) fs::remove(it->path(), ec);
  }
}

// A new file of a name no one can foresee in the folder, only the user's (0600), holding the
// text; its path, or empty when it could not be written whole.
std::string WritePrivatePage(const fs::path& folder, const std::string& text) {
  std::string path = (folder / "page-XXXXXX.html").string();
  const int fd = mkostemps(path.data(), 5, O_CLOEXEC);
  if (fd < 0) return {};
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
    if (wrote <= 0) break;
    done += static_cast<size_t>(wrote);
  }
  if (close(fd) == 0 && done == text.size()) return path;
  unlink(path.c_str());
  return {};
}

bool HasToken(const std::vector<QueryPair>& pairs) {
  for (const QueryPair& pair : pairs)
    if (SameName(pair.name, "token")) return true;
  return false;
}

}  // namespace

bool CarriesSignIn(const std::wstring& address) {
  std::string base;
  std::vector<QueryPair> pairs;
  return SplitAddress(win::WideToUtf8(address), base, pairs) && HasToken(pairs);
}

std::wstring ServicePageFolder() {
  const std::wstring runtime = win::RuntimeDir();
  return runtime.empty() ? std::wstring() : runtime + L"/pages";
}

std::wstring BrowserTargetFor(const std::wstring& address) {
  std::string base;
  std::vector<QueryPair> pairs;
  if (!SplitAddress(win::WideToUtf8(address), base, pairs) || !HasToken(pairs)) return address;
  const std::wstring folder = ServicePageFolder();
  if (folder.empty() || !win::MakePrivateFolder(folder)) return {};
  RemoveOldPages(win::WideToUtf8(folder));
  return win::Utf8ToWide(WritePrivatePage(win::WideToUtf8(folder), PostingPage(base, pairs)));
}

}  // namespace desk
