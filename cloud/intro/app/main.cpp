// skyintro: the first-run tour of the cloud client.
#include <string>
#include <vector>

#include "intro/tour_app.h"
#include "win/text.h"

int main(int argc, char** argv) {
  std::vector<std::wstring> args;
  for (int i = 1; i < argc; ++i) args.push_back(win::Utf8ToWide(argv[i]));
  return intro::RunSkyintro(args);
}
