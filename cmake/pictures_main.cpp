// The main of a test program's picture tool (<program>_pictures, cmake/Suite.cmake): runs the
// program's picture makers (PICTURE_F, win/testing/pictures.h) and nothing else.
//
//   <program>_pictures DIR [--gtest_filter=...]
//
// writes the pictures into DIR (made when missing). The makers take the folder from the
// variables they have always read; this sets each of them to DIR.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);  // takes the --gtest_ options, leaves the folder
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n  writes the pictures of this program's windows into DIR\n", argv[0]);
    return 2;
  }
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::absolute(argv[1], ec);
  if (ec || (std::filesystem::create_directories(dir, ec), ec)) {
    std::fprintf(stderr, "%s: cannot make the folder %s\n", argv[0], argv[1]);
    return 2;
  }
  for (const char* name : {"SKYDESK_TEST_SHOTS", "PICBACKUP_TEST_SHOTS", "ALBUM_TEST_SHOTS", "EXTRAS_TEST_SHOTS",
                           "VIEWER_PICTURES", "ALBUM_PICTURES", "CLOUD_DIR_PICTURES", "SHARING_PICTURES",
                           "PLAYER_SHOW_FOLDER"})
    setenv(name, dir.c_str(), 1);
  if (GTEST_FLAG_GET(filter) == "*") GTEST_FLAG_SET(filter, "*.PictureWhenAsked");
  return RUN_ALL_TESTS();
}
