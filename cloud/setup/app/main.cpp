// Install: unpacks the cloud family into a folder, writes its records and starts skydesk.
#include <string>
#include <vector>

#include "setup/install_app.h"
#include "setup/resources.h"
#include "win/folders.h"
#include "win/text.h"
#include "win/version.h"

#define SETUP_STAMP(...) WIN_FILE_VERSION(__VA_ARGS__)
SETUP_STAMP(SETUP_VERSION_ARGS);

int main(int argc, char** argv) {
  setup::RegisterBuiltInResources();
  std::vector<std::wstring> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(win::Utf8ToWide(argv[i]));
  return setup::InstallMain(arguments, win::ProgramPath());
}
