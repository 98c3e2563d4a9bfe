// The browser stand-in of the clients' service-page tests (browser_stand_in.h).
#include "browser_stand_in.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "wire.h"

namespace cloudservice::testing {

namespace {

// A file that cannot be opened reads as an empty string, so CommandLine and Document are empty
// before the program has run.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

BrowserStandIn::BrowserStandIn(const std::filesystem::path& folder) : arguments_(folder / "browser-arguments") {
  const std::filesystem::path program = folder / "browser.sh";
  const std::string part = arguments_.string() + ".part";
  // The arguments are written to the ".part" file and then renamed, so Started never sees a
  // half-written list. The paths stand in single quotes in the script, so the folder's name must
  // not contain one. The temporary stream closes with this statement, before the program can be
  // started.
  std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << part << "' && mv '" << part << "' '"
                         << arguments_.string() << "'\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  setenv("SUITE_OPEN_COMMAND", program.c_str(), 1);
}

BrowserStandIn::~BrowserStandIn() { unsetenv("SUITE_OPEN_COMMAND"); }

bool BrowserStandIn::Started() const { return std::filesystem::exists(arguments_); }

std::string BrowserStandIn::CommandLine() const { return ReadFile(arguments_); }

std::string BrowserStandIn::Document() const {
  std::string line = CommandLine();
  while (!line.empty() && line.back() == '\n') line.pop_back();
  // The arguments "-n" and "/tmp/p.html" are stored as "-n\n/tmp/p.html\n"; without the final
  // break, the last one left is at position 2 and the path follows it.
  const size_t last = line.rfind('\n');
  return last == std::string::npos ? line : line.substr(last + 1);
}

PageForm FormOfPage(const std::string& page, const std::string& leaveOut) {
  const size_t form = page.find("<form ");
  if (form == std::string::npos) return {};
  PageForm out{XmlAttr(page.substr(form), "form", "action"), {}};
  const size_t end = page.find("</form>", form);
  // Takes the inputs between the first form's start and its end tag; without an end tag, those up
  // to the end of the page.
  for (size_t at = page.find("<input ", form); at != std::string::npos && at < end; at = page.find("<input ", at + 1)) {
    const std::string tag = page.substr(at, page.find('>', at) - at);
    const std::string name = XmlAttr(tag, "input", "name");
    if (name.empty() || name == leaveOut) continue;
    if (!out.body.empty()) out.body += '&';
    out.body += UrlEncode(name) + "=" + UrlEncode(XmlAttr(tag, "input", "value"));
  }
  return out;
}

httplib::Result PostForm(CloudServer& server, const PageForm& form) {
  const std::string origin = server.baseUrl();
  // The slash ends the port, so that an origin on port 80 does not match an address on port 8080.
  if (form.action.rfind(origin + "/", 0) != 0) return httplib::Result(nullptr, httplib::Error::Unknown);
  httplib::Client client(origin);
  return client.Post(form.action.substr(origin.size()), form.body, "application/x-www-form-urlencoded");
}

}  // namespace cloudservice::testing
