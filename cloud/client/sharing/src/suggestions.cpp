// The recipient history and its suggestions.
#include "sharing/suggestions.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <fstream>

#include "commands/cloud_cmd.h"
#include "foundation/client_secrets.h"
#include "win/profile.h"
#include "win/text.h"

namespace skydesk {

namespace {

constexpr const wchar_t* kSection = L"suggest";
constexpr const wchar_t* kKey = L"history";

const std::vector<std::wstring>& BuiltInDomains() {
  static const std::vector<std::wstring> domains = {
      L"@qq.com",     L"@163.com",   L"@126.com",    L"@sina.com",   L"@sohu.com",    L"@gmail.com",  L"@hotmail.com",
      L"@yahoo.com",  L"@yeah.net",  L"@139.com",    L"@outlook.com", L"@aliyun.com", L"@foxmail.com", L"@sina.cn",
  };
  return domains;
}

// Makes the file a UTF-16LE one holding only the byte-order mark when it is missing or is not
// UTF-16LE (no FF FE, or cut inside a character), so that the profile functions write it as
// Unicode; what could be read of a foreign or damaged file is in the history being saved.
void CreateEmptyUnicodeFile(const std::wstring& path) {
  const std::filesystem::path file = win::WideToUtf8(path);
  std::error_code error;
  if (std::filesystem::exists(file, error)) {
    const auto size = std::filesystem::file_size(file, error);
    char head[2] = {};
    std::ifstream in(file, std::ios::binary);
    in.read(head, 2);
    if (!error && size % 2 == 0 && in.gcount() == 2 && head[0] == '\xFF' && head[1] == '\xFE') return;
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write("\xFF\xFE", 2);
}

std::wstring Normalise(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : TrimBlanks(text))
    if (c != L'\r' && c != L'\n' && c != L'\t') out += c;
  return out;
}

bool AllDigits(const std::wstring& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

}  // namespace

std::wstring ToLowerChars(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return text;
}

std::wstring TrimBlanks(const std::wstring& text) {
  const wchar_t* blanks = L" \t\r\n";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::wstring::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::vector<std::wstring> MailDomains() {
  const std::wstring setting = ReadClientSetting(L"MailDomains");
  std::vector<std::wstring> domains;
  size_t start = 0;
  while (start <= setting.size()) {
    size_t end = setting.find(L'|', start);
    if (end == std::wstring::npos) end = setting.size();
    const std::wstring piece = TrimBlanks(setting.substr(start, end - start));
    if (piece.size() > 1 && piece.front() == L'@') domains.push_back(piece);
    start = end + 1;
  }
  return domains.empty() ? BuiltInDomains() : domains;
}

SuggestionStore::SuggestionStore() : domains_(MailDomains()) {}

int SuggestionStore::Load(const std::wstring& path) {
  history_.clear();
  path_ = path;
  if (path.empty()) return 0;
  std::vector<wchar_t> buffer(kSuggestReadChars, 0);
  const DWORD length = GetPrivateProfileStringW(kSection, kKey, L"", buffer.data(), kSuggestReadChars, path.c_str());
  // A value the buffer cut ends inside an entry (every whole entry is followed by a TAB):
  // that piece is dropped rather than remembered half.
  const bool cut = length >= kSuggestReadChars - 1 && length > 0 && buffer[length - 1] != L'\t';
  std::vector<wchar_t*> pieces;
  const int count = SplitToVector(buffer.data(), L'\t', pieces, false);
  for (int i = 0; i < count; ++i) {
    if (cut && i == count - 1) break;
    std::wstring entry = TrimBlanks(pieces[static_cast<size_t>(i)]);
    if (!entry.empty() && history_.size() < kMaxSuggestHistory) history_.push_back(std::move(entry));
  }
  return 1;
}

int SuggestionStore::Save() {
  if (path_.empty()) return 1;
  std::wstring value;
  for (const std::wstring& entry : history_) value += entry + L"\t";
  CreateEmptyUnicodeFile(path_);
  WritePrivateProfileStringW(kSection, kKey, value.c_str(), path_.c_str());
  return 1;
}

bool SuggestionStore::PutFirst(const std::wstring& text) {
  const std::wstring entry = Normalise(text);
  if (entry.empty()) return false;  // would match every prefix and never load again
  if (auto found = std::find(history_.begin(), history_.end(), entry); found != history_.end()) history_.erase(found);
  history_.insert(history_.begin(), entry);
  if (history_.size() > kMaxSuggestHistory) history_.resize(kMaxSuggestHistory);
  return true;
}

void SuggestionStore::Remember(const std::wstring& text) {
  if (PutFirst(text)) Save();
}

void SuggestionStore::RememberAll(const std::vector<std::wstring>& texts) {
  bool changed = false;
  for (const std::wstring& text : texts) changed = PutFirst(text) || changed;
  if (changed) Save();
}

void SuggestionStore::Forget(const std::wstring& text) {
  const std::wstring entry = Normalise(text);
  auto found = std::find(history_.begin(), history_.end(), entry);
  if (found == history_.end()) return;
  history_.erase(found);
  Save();
}

std::vector<Suggestion> SuggestionStore::Suggest(const std::wstring& rawPrefix, size_t max) const {
  std::vector<Suggestion> result;
  if (max == 0) return result;
  // True when the result is full.
  auto add = [&](const std::wstring& text, int fromHistory) {
    const bool present = std::any_of(result.begin(), result.end(), [&](const Suggestion& s) { return s.text == text; });
    if (!present) result.push_back({text, fromHistory});
    return result.size() >= max;
  };
  const std::wstring prefix = TrimBlanks(rawPrefix);
  const std::wstring lower = ToLowerChars(prefix);
  for (const std::wstring& entry : history_) {
    const std::wstring e = ToLowerChars(entry);
    const size_t at = e.find(L'@');
    // Short prefixes find mail entries only by their name, not by their domain.
    const std::wstring searched = (at == std::wstring::npos || lower.size() > 2) ? e : e.substr(0, at);
    if (searched.find(lower) == std::wstring::npos) continue;
    if (add(entry, 1)) return result;
  }
  if (prefix.empty()) return result;
  if (AllDigits(prefix) && add(prefix, 0)) return result;
  const size_t at = prefix.find(L'@');
  for (const std::wstring& domain : domains_) {
    if (at == std::wstring::npos) {
      if (add(prefix + domain, 0)) return result;
      continue;
    }
    const std::wstring typed = ToLowerChars(prefix.substr(at));
    if (typed.size() <= domain.size() && ToLowerChars(domain.substr(0, typed.size())) == typed &&
        add(prefix.substr(0, at) + domain, 0)) {
      return result;
    }
  }
  return result;
}

}  // namespace skydesk
