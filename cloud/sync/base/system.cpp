#include "sync/base/system.h"

#include <cwctype>

#include "engine/file_system.h"
#include "engine/line_file.h"
#include "engine/sync_log.h"
#include "sync/base/util.h"
#include "win/file.h"
#include "win/text.h"

namespace skysync {
namespace {

std::wstring ToBackslashes(std::wstring path) {
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

}  // namespace

std::wstring ExtractFileName(const std::wstring& path) {
  std::wstring rest = path.substr(path.find_last_of(L'/') == std::wstring::npos ? 0 : path.find_last_of(L'/') + 1);
  const size_t back = rest.find_last_of(L'\\');
  return back == std::wstring::npos ? rest : rest.substr(back + 1);
}

std::wstring ToServerPathForm(std::wstring path) {
  path = ToBackslashes(std::move(path));
  if (path.empty() || path[0] != L'\\') path.insert(path.begin(), L'\\');
  return path;
}

std::wstring NormalizePath(std::wstring path) {
  path = ToBackslashes(std::move(path));
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  return TrimSpace(path);
}

bool IsDirectChild(std::wstring folder, std::wstring path) {
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  if (path.size() <= folder.size() + 1) return false;
  if (LowerAscii(path.substr(0, folder.size())) != LowerAscii(folder) || path[folder.size()] != L'\\') return false;
  return path.find(L'\\', folder.size() + 1) == std::wstring::npos;
}

std::wstring GetExtension(const std::wstring& path, bool withDot) {
  for (size_t i = path.size(); i-- > 0;) {
    if (path[i] == L'\\' || path[i] == L'/') return {};
    if (path[i] == L'.') return LowerAscii(path.substr(withDot ? i : i + 1));
  }
  return {};
}

bool IsIgnoredExtension(const std::wstring& path, const std::wstring& list) {
  const std::wstring ext = GetExtension(path, true);
  return !ext.empty() && list.find(ext + L";") != std::wstring::npos;
}

std::wstring TextBeforeFirstDot(const std::wstring& text) { return text.substr(0, text.find(L'.')); }

std::wstring GetUrlHost(const std::wstring& url) {
  for (const wchar_t* scheme : {L"http://", L"https://"}) {
    const size_t at = url.find(scheme);
    if (at == std::wstring::npos) continue;
    const size_t start = at + std::wstring_view(scheme).size();
    const size_t slash = url.find(L'/', start);
    return slash == std::wstring::npos ? std::wstring() : url.substr(start, slash - start);
  }
  return {};
}

std::wstring NormalizeUrl(std::wstring text) {
  text = LowerAscii(std::move(text));
  if (text.rfind(L"http", 0) != 0) text = L"http://" + text;
  return TrimSpace(text);
}

bool IsDigitText(const std::wstring& text) {
  for (wchar_t c : text)
    if (!((c >= L'0' && c <= L'9') || c == L' ' || c == L'-')) return false;
  return true;
}

std::wstring FormatWithThousands(int64_t value) {
  const std::wstring digits = std::to_wstring(value);
  const size_t sign = digits[0] == L'-' ? 1 : 0;
  std::wstring out = digits.substr(0, sign);
  for (size_t i = sign; i < digits.size(); ++i) {
    if (i > sign && (digits.size() - i) % 3 == 0) out += L',';
    out += digits[i];
  }
  return out;
}

size_t SplitBySeparator(const std::wstring& sep, const std::wstring& text, std::vector<std::wstring>& out) {
  if (sep.empty() || text.find(sep) == std::wstring::npos) return out.size();
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(sep, start);
    const std::wstring piece = text.substr(start, at == std::wstring::npos ? std::wstring::npos : at - start);
    if (!piece.empty()) out.push_back(piece);
    if (at == std::wstring::npos) break;
    start = at + sep.size();
  }
  return out.size();
}

size_t SplitToVector(const std::wstring& text, wchar_t sep, std::vector<std::wstring>& out, bool makeSafe, size_t most) {
  size_t count = 1, start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != sep) continue;
    if (out.size() < most) {
      std::wstring piece = text.substr(start, i - start);
      if (makeSafe)
        for (wchar_t& c : piece)
          if (c == L'"' || c == L'&' || c == L'<' || c == L'>') c = L'_';
      out.push_back(std::move(piece));
    }
    if (i < text.size()) ++count;
    start = i + 1;
  }
  return count;
}

bool ReadLinesToSet(const std::wstring& path, std::set<std::wstring>& out) {
  for (std::wstring& line : engine::ReadLineFile(path)) out.insert(std::move(line));
  return true;
}

bool ReadLinesToList(const std::wstring& path, std::list<std::wstring>& out) {
  for (std::wstring& line : engine::ReadLineFile(path)) out.push_back(std::move(line));
  return true;
}

bool WriteLinesUtf16(const std::wstring& path, const std::list<std::wstring>& lines) {
  return engine::WriteLineFile(path, {lines.begin(), lines.end()});
}
bool WriteLinesUtf16(const std::wstring& path, const std::set<std::wstring>& lines) {
  return engine::WriteLineFile(path, {lines.begin(), lines.end()});
}

}  // namespace skysync
