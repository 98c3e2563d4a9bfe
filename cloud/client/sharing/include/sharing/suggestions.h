// The recipients the user has sent share links to, proposed again while the recipient
// editor is typed in, together with the prefix completed by common public mail domains.
// The history lives in "suggest.ini" in the user's settings folder, so each account has its
// own: UTF-16LE (FF FE), section "suggest", key "history", the entries most recent first,
// each followed by a TAB, at most 1000. User-interface thread only.
#pragma once
#include <string>
#include <vector>

namespace skydesk {

constexpr const wchar_t* kSuggestFileName = L"suggest.ini";
constexpr size_t kMaxSuggestHistory = 1000;
// What the editor asks for at a time.
constexpr size_t kSuggestionsShown = 10;
// The profile read's buffer; a longer history loses its cut last entry on loading.
constexpr unsigned kSuggestReadChars = 65535;

struct Suggestion {
  std::wstring text;
  int fromHistory = 0;  // 1 from the history, 0 a completion
  bool operator==(const Suggestion&) const = default;
};

// The fourteen mail-domain suffixes ("@" first), in order: the client setting "MailDomains"
// ("|"-separated) when it holds any, else the built-in list.
std::vector<std::wstring> MailDomains();

class SuggestionStore {
 public:
  SuggestionStore();

  // Empties the history and keeps the path; 0 for an empty path, else reads the file and
  // answers 1. A missing or unreadable file gives an empty history (and is not rewritten
  // until something is remembered).
  int Load(const std::wstring& path);
  // Writes the history (nothing when there is no path). Always 1.
  int Save();
  // Puts the text (blanks trimmed, CR, LF and TAB removed) at the front, once, and saves.
  void Remember(const std::wstring& text);
  // Remembers each text in order (the last ends up first) and saves once: a pasted list of
  // thousands of addresses writes the file once, not once per address.
  void RememberAll(const std::vector<std::wstring>& texts);
  // Removes the text and saves when it was there.
  void Forget(const std::wstring& text);
  // History entries that match the prefix, then the prefix itself when it is all digits,
  // then its mail completions; at most `max`.
  std::vector<Suggestion> Suggest(const std::wstring& prefix, size_t max) const;

  const std::vector<std::wstring>& History() const { return history_; }
  const std::vector<std::wstring>& Domains() const { return domains_; }
  void SetDomains(std::vector<std::wstring> domains) { domains_ = std::move(domains); }

 private:
  // Normalises the text and puts it first, once; false for an empty text.
  bool PutFirst(const std::wstring& text);

  std::vector<std::wstring> history_;
  std::vector<std::wstring> domains_;
  std::wstring path_;
};

// Lower-cases a text character by character.
std::wstring ToLowerChars(std::wstring text);
// Blanks (space, TAB, CR, LF) trimmed at both ends.
std::wstring TrimBlanks(const std::wstring& text);

}  // namespace skydesk
