// Which media players, as the user's default program of a file type, play that type
// ("mpsupport.ini" beside the program, section "tssupport": "program name|type list"),
// and the outside video player program shipped beside skydesk.
#pragma once
#include <functional>
#include <map>
#include <string>

#include "binding/zeroze_impl.h"

namespace desk {

class CMediaPlayerTSSuport {
 public:
  // The user's default program of an extension: its display name and command line; false
  // when there is none.
  using DefaultProgram = std::function<bool(const std::wstring& extension, std::wstring& name, std::wstring& command)>;

  // The process's list, loaded from the program's folder on first use.
  static CMediaPlayerTSSuport& Instance();
  // A list of its own over the folder's file and the program lookup (tests).
  CMediaPlayerTSSuport(std::wstring folder, DefaultProgram program);

  // Reads "mpsupport.ini" of the folder (made empty when missing).
  void Load();
  bool CanPlayWithDefault(const std::wstring& path, std::wstring& command);
  // The default program of the extension (with its dot) plays it: the program's display
  // name is listed and its type list holds the extension or "*.*"; command receives the
  // program's command line.
  bool CanPlayExtension(const std::wstring& extension, std::wstring& command);
  size_t Size() const { return players_.size(); }

 private:
  std::wstring folder_;
  DefaultProgram program_;
  std::map<std::wstring, std::wstring> players_;
};

// The outside video player program beside skydesk.
std::wstring GetPlayerExePath();
bool IsPlayerPresent();
// The player is there and the file is one of its video types.
bool CanPlayInPlayer(const ZErozeimpl& engine, const std::wstring& path);
// The player's control is never hosted in this process: the player runs as its own program.
inline bool IsPlayerControlAllowed() { return true; }
void SetPlayerControlLoaded(bool loaded);
bool IsPlayerControlLoaded();

}  // namespace desk
