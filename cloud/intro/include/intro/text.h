// Small text helpers shared by skyintro's readers.
#pragma once
#include <string>
#include <string_view>

namespace intro {

// White space (the C library's iswspace class) removed from both ends.
std::wstring TrimText(const std::wstring& text);
bool EqualNoCase(const std::wstring& a, const std::wstring& b);
// Every occurrence, left to right, over the whole text.
void ReplaceAll(std::wstring& text, std::wstring_view from, std::wstring_view to);

}  // namespace intro
