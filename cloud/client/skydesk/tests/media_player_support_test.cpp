// The media player support list: which default programs play which file types.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "binding_support.h"
#include "skydesk/media_player_support.h"
#include "win/text.h"

namespace desk {
namespace {

// The default program of every extension is the one the test names.
CMediaPlayerTSSuport::DefaultProgram ProgramNamed(const std::wstring& name) {
  return [name](const std::wstring&, std::wstring& program, std::wstring& command) {
    if (name.empty()) return false;
    program = name;
    command = L"/usr/bin/player \"%1\"";
    return true;
  };
}

TEST(MediaPlayerSupport, ListedPlayersPlayTheirTypesByExactNameAndSubstring) {
  testing::TempFolder temp;
  {
    std::ofstream ini(win::WideToUtf8(temp.Path("mpsupport.ini")));
    ini << "[tssupport]\n  Some Player | .mp4;.mkv;  \nno bar line\nAll Player|*.*\nSome Player|.mp4;.mkv;.avi\n";
  }
  struct Case {
    const wchar_t* program;
    const wchar_t* path;
    bool plays;
  } cases[] = {
      {L"Some Player", L"/v/a.mp4", true},  {L"Some Player", L"/v/a.avi", true},  // the later entry replaces
      {L"some player", L"/v/a.mp4", false},                                     // names are case-sensitive
      {L"Some Player", L"/v/a.mp", true},                                       // a substring of ".mp4"
      {L"Some Player", L"/v/a.MP4", false}, {L"Some Player", L"/v/a.wmv", false},
      {L"All Player", L"/v/a.wmv", true},   {L"All Player", L"/v.d/noext", false},  // no extension
      {L"Unlisted", L"/v/a.mp4", false},    {L"", L"/v/a.mp4", false},               // no default program
  };
  for (const Case& c : cases) {
    CMediaPlayerTSSuport list(temp.Path(), ProgramNamed(c.program));
    EXPECT_EQ(list.Size(), 2u);
    std::wstring command;
    EXPECT_EQ(list.CanPlayWithDefault(c.path, command), c.plays) << c.program << L" " << c.path;
    EXPECT_EQ(command.empty(), !c.plays);
  }
}

TEST(MediaPlayerSupport, AMissingFileIsMadeEmptyAndPlaysNothing) {
  testing::TempFolder temp;
  CMediaPlayerTSSuport list(temp.Path(), ProgramNamed(L"Some Player"));
  EXPECT_TRUE(std::filesystem::exists(win::WideToUtf8(temp.Path("mpsupport.ini"))));
  EXPECT_EQ(list.Size(), 0u);
  std::wstring command;
  EXPECT_FALSE(list.CanPlayExtension(L".mp4", command));
}

}  // namespace
}  // namespace desk
