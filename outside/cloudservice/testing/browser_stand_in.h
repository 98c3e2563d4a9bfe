// A stand-in for the browser the desktop's opener starts, for tests of the clients' service
// pages: while it lives, SUITE_OPEN_COMMAND names a program of the test's folder that writes
// down the arguments it was started with (what any local user can read of its command line).
// A posting page it was handed is "shown" by PostForm: the form's fields go to the service
// as the browser would post them.
//
//   cloudservice::testing::BrowserStandIn browser(folder);
//   ... the client opens a page ...
//   ASSERT_TRUE(WaitFor([&] { return browser.Started(); }));
//   browser.CommandLine();                          // the arguments, one a line
//   auto form = FormOfPage(<the text of the file browser.Document() names>);
//   auto reply = PostForm(server, form);
#pragma once

#include <httplib.h>

#include <filesystem>
#include <string>

#include "cloud_server_fixture.h"

namespace cloudservice::testing {

class BrowserStandIn {
 public:
  explicit BrowserStandIn(const std::filesystem::path& folder);
  ~BrowserStandIn();
  BrowserStandIn(const BrowserStandIn&) = delete;
  BrowserStandIn& operator=(const BrowserStandIn&) = delete;

  // Whether the program was started (and has written its arguments).
  bool Started() const;
  // The arguments, each followed by a line break.
  std::string CommandLine() const;
  // The last argument: the document or address it was handed.
  std::string Document() const;

 private:
  std::filesystem::path arguments_;
};

// The form of a page: the address it posts to and its fields, form-encoded in the page's
// order; `leaveOut` names a field that is not sent. Empty when the page has no form.
struct PageForm {
  std::string action;
  std::string body;
};
PageForm FormOfPage(const std::string& page, const std::string& leaveOut = {});

// Posts the form to the server it names (which must be `server`); no result when it names
// another or the post failed.
httplib::Result PostForm(CloudServer& server, const PageForm& form);

}  // namespace cloudservice::testing
