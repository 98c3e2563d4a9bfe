// The media player support list and the outside player's helpers.
#include "skydesk/media_player_support.h"

#include <atomic>

#include "foundation/record_file.h"
#include "shell/shell_menus.h"
#include "viewer/ff_player.h"
#include "win/file.h"
#include "win/folders.h"
#include "win/shell.h"

namespace desk {
namespace {

// Looked up in folder_, which for the shared instance is the program's own directory.
constexpr const wchar_t* kSupportFile = L"mpsupport.ini";
std::atomic<bool> g_playerControlLoaded{false};

std::wstring Trim(const std::wstring& text) {
  const size_t a = text.find_first_not_of(L" \t\r\n");
  if (a == std::wstring::npos) return {};
  const size_t b = text.find_last_not_of(L" \t\r\n");
  return text.substr(a, b - a + 1);
}

// The result keeps its dot, and only the last one counts: "film.tar.gz" gives ".gz". A dot before
// the last slash belongs to a folder name, so "/a.b/film" (dot at 2, slash at 4) gives an empty
// text, which CanPlayExtension refuses.
std::wstring ExtensionOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L'/');
  const size_t dot = path.find_last_of(L'.');
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return {};
  return path.substr(dot);
}

// Both results are written only on success; a program without a display name counts as none,
// because the name is the key into the support list.
bool SystemDefaultProgram(const std::wstring& extension, std::wstring& name, std::wstring& command) {
  COpenWithList list;
  OpenWithApp app;
  if (!list.Load(extension, app) || app.displayName.empty()) return false;
  name = app.displayName;
  command = app.commandLine;
  return true;
}

}  // namespace

CMediaPlayerTSSuport& CMediaPlayerTSSuport::Instance() {
  static CMediaPlayerTSSuport instance(win::ProgramDir(), &SystemDefaultProgram);
  return instance;
}

CMediaPlayerTSSuport::CMediaPlayerTSSuport(std::wstring folder, DefaultProgram program)
    : folder_(std::move(folder)), program_(std::move(program)) {
  Load();
}

// Rebuilds the table from scratch, one "program name|extensions" line at a time. Lines without a
// bar are skipped, and of two lines with the same name the later one wins.
void CMediaPlayerTSSuport::Load() {
  CIniFile ini;
  SetIniFile(ini, (folder_ + L"/" + kSupportFile).c_str());
  players_.clear();
  for (const CString& line : ReadIniSection(ini, L"tssupport")) {
    const std::wstring entry = line.GetString();
    const size_t bar = entry.find(L'|');
    if (bar == std::wstring::npos) continue;
    players_[Trim(entry.substr(0, bar))] = Trim(entry.substr(bar + 1));
  }
}

bool CMediaPlayerTSSuport::CanPlayWithDefault(const std::wstring& path, std::wstring& command) {
  return CanPlayExtension(ExtensionOf(path), command);
}

// Two things must hold: the system has a default program for the extension, and the list names
// that program with this extension. The command is set only when both do.
bool CMediaPlayerTSSuport::CanPlayExtension(const std::wstring& extension, std::wstring& command) {
  if (extension.empty() || !program_) return false;
  std::wstring name, line;
  if (!program_(extension, name, line)) return false;
  const auto it = players_.find(name);
  if (it == players_.end()) return false;
  // An entry holding "*.*" accepts whatever extension was asked for.
  if (it->second.find(extension) == std::wstring::npos && it->second.find(L"*.*") == std::wstring::npos) return false;
  command = line;
  return true;
}

// The program the player window starts (CFFPlayer), beside skydesk.
std::wstring GetPlayerExePath() { return win::ProgramDir() + L"/" + CFFPlayer::kProgramName; }

bool IsPlayerPresent() { return PathFileExistsW(GetPlayerExePath().c_str()) != FALSE; }

// Presence is tested first, so without the player program the engine is not asked.
bool CanPlayInPlayer(const ZErozeimpl& engine, const std::wstring& path) {
  return IsPlayerPresent() && engine.IsPlayableVideo(path);
}

void SetPlayerControlLoaded(bool loaded) { g_playerControlLoaded.store(loaded); }

bool IsPlayerControlLoaded() { return g_playerControlLoaded.load(); }

}  // namespace desk
