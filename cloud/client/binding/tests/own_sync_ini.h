// skyapi reads its "sync.ini" (the service hosts among them) from the file that
// SKYAPI_SYNC_INI names, else from beside the program. A test names a file in its own
// temporary tree, so that runs at once never share one or write into the program's folder.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace desk::testing {

// Writes `text` as the sync.ini of this process and names it to skyapi; the file's path.
// The file goes beside the configuration home of the test's tree (enginetest::TempTree),
// or into a temporary folder of its own when there is none.
inline std::string WriteOwnSyncIni(const std::string& text) {
  namespace fs = std::filesystem;
  const char* config = std::getenv("SUITE_CONFIG_HOME");
  fs::path folder;
  if (config && *config) {
    folder = fs::path(config).parent_path() / "prog";
  } else {
    std::string pattern = (fs::temp_directory_path() / "sync-ini-XXXXXX").string();
    folder = mkdtemp(pattern.data());
  }
  fs::create_directories(folder);
  const std::string path = (folder / "sync.ini").string();
  std::ofstream(path, std::ios::binary) << text;
  setenv("SKYAPI_SYNC_INI", path.c_str(), 1);
  return path;
}

}  // namespace desk::testing
