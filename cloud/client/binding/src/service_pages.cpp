// The posting pages that carry a service page's sign-in to the browser (service_pages.h).
#include "binding/service_pages.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <random>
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

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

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

std::string RandomName() {
  std::random_device random;
  static const char* hex = "0123456789abcdef";
  std::string name = "page-";
  for (int i = 0; i < 4; ++i) {
    const unsigned value = random();
    for (int k = 0; k < 8; ++k) name += hex[(value >> (k * 4)) & 15];
  }
  return name + ".html";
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

bool WritePrivateFile(const fs::path& path, const std::string& text) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
    if (wrote <= 0) break;
    done += static_cast<size_t>(wrote);
  }
  const bool ok = done == text.size() && close(fd) == 0;
  if (!ok) {
    if (done != text.size()) close(fd);
    unlink(path.c_str());
  }
  return ok;
}

}  // namespace

bool CarriesSignIn(const std::wstring& address) {
  std::string base;
  std::vector<QueryPair> pairs;
  if (!SplitAddress(win::WideToUtf8(address), base, pairs)) return false;
  for (const QueryPair& pair : pairs)
    if (SameName(pair.name, "token")) return true;
  return false;
}

std::wstring ServicePageFolder() {
  const std::wstring runtime = win::RuntimeDir();
  return runtime.empty() ? std::wstring() : runtime + L"/pages";
}

std::wstring BrowserTargetFor(const std::wstring& address) {
  std::string base;
  std::vector<QueryPair> pairs;
  if (!CarriesSignIn(address) || !SplitAddress(win::WideToUtf8(address), base, pairs)) return address;
  const std::wstring folderText = ServicePageFolder();
  if (folderText.empty() || !win::MakePrivateFolder(folderText)) return {};
  const fs::path folder(win::WideToUtf8(folderText));
  RemoveOldPages(folder);
  const std::string page = PostingPage(base, pairs);
  for (int attempt = 0; attempt < 4; ++attempt) {
    const fs::path path = folder / RandomName();
    if (WritePrivateFile(path, page)) return win::Utf8ToWide(path.string());
  }
  return {};
}

}  // namespace desk
