// skysync's system helpers: path and text shapes, line files in UTF-16, and the proxy facts
// of the default connection. Stateless; safe on any thread.
#pragma once
#include <cstdint>
#include <list>
#include <set>
#include <string>
#include <vector>

#include "request/connectivity_test.h"
#include "win/types.h"

namespace skysync {

std::wstring ExtractFileName(const std::wstring& path);
std::wstring ToServerPathForm(std::wstring path);  // "\" separators and a leading "\"
std::wstring NormalizePath(std::wstring path);     // "\" separators, no trailing "\", trimmed
bool IsDirectChild(std::wstring folder, std::wstring path);
std::wstring GetExtension(const std::wstring& path, bool withDot);
bool IsIgnoredExtension(const std::wstring& path, const std::wstring& list);
std::wstring TextBeforeFirstDot(const std::wstring& text);
std::wstring GetUrlHost(const std::wstring& url);
std::wstring NormalizeUrl(std::wstring text);
bool IsDigitText(const std::wstring& text);
std::wstring FormatWithThousands(int64_t value);
// Non-empty pieces between occurrences of sep, none when sep does not occur; the size.
size_t SplitBySeparator(const std::wstring& sep, const std::wstring& text, std::vector<std::wstring>& out);
// Pieces at every sep (an ending sep gives an empty last piece), at most `most` of them;
// with makeSafe '"', '&', '<' and '>' become '_'. The count of separators + 1.
size_t SplitToVector(const std::wstring& text, wchar_t sep, std::vector<std::wstring>& out, bool makeSafe,
                     size_t most = 65536);

// Line files of the engine (engine/line_file.h) read into and written from the engine's
// containers: trimmed, non-empty lines; UTF-16LE with the mark and CR LF.
bool ReadLinesToSet(const std::wstring& path, std::set<std::wstring>& out);
bool ReadLinesToList(const std::wstring& path, std::list<std::wstring>& out);
bool WriteLinesUtf16(const std::wstring& path, const std::list<std::wstring>& lines);
bool WriteLinesUtf16(const std::wstring& path, const std::set<std::wstring>& lines);

// The proxy facts are the request engine's, shared with skyapi.
using cloudreq::ProxySettings;
using cloudreq::ReadProxySettings;
// Logs how the machine reaches the net; true when a proxy (manual or PAC) is configured.
inline bool DetectProxy() { return cloudreq::LogProxySettings(); }

}  // namespace skysync
