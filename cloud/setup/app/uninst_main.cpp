// uninst: removes the install of the cloud family it lies in (see setup/uninstall.h).
#include <string>
#include <vector>

#include "setup/uninstall.h"
#include "win/folders.h"
#include "win/text.h"

int main(int argc, char** argv) {
  std::vector<std::wstring> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(win::Utf8ToWide(argv[i]));
  return setup::UninstallMain(arguments, win::ProgramPath());
}
