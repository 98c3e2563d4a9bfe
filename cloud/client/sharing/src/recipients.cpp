// The recipient items of the recipient editor.
#include "sharing/recipients.h"

#include <algorithm>
#include <regex>

namespace skydesk {

namespace {

bool IsSeparator(wchar_t c) { return c == L',' || c == L';' || c == L'\uFF0C' || c == L'\uFF1B'; }

}  // namespace

int ClassifyRecipient(const std::wstring& text) {
  if (text.empty()) return kRecipientInvalid;
  static const std::wregex mail(LR"(\w+([-+.]\w+)*@\w+([-.]\w+)*\.\w+([-.]\w+)*)");
  static const std::wregex mobile(LR"(1[0-9]{10})");
  // The editor's texts are short (an item is one typed entry); the mail pattern's nested
  // groups are only ever run on such texts.
  if (text.size() <= 256 && std::regex_match(text, mail)) return kRecipientMail;
  if (std::regex_match(text, mobile)) return kRecipientMobile;
  return kRecipientInvalid;
}

std::vector<std::wstring> SplitPastedRecipients(const std::wstring& editText) {
  std::wstring text = editText;
  for (wchar_t& c : text)
    if (IsSeparator(c) || c == L'\t' || c == L'\r' || c == L'\n') c = L' ';
  text = TrimBlanks(text);
  if (text.find(L' ') == std::wstring::npos) return {};
  std::vector<std::wstring> pieces;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L' ', start);
    if (end == std::wstring::npos) end = text.size();
    if (end > start) pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

std::wstring SuggestionPrefix(const std::wstring& editText) {
  const size_t at = editText.find(L'@');
  if (at != std::wstring::npos && at + 1 == editText.size()) return editText.substr(0, at);
  return editText;
}

int RecipientList::AddOne(const std::wstring& raw, std::vector<std::wstring>* remember) {
  std::wstring text;
  for (wchar_t c : TrimBlanks(raw))
    if (!IsSeparator(c)) text += c;
  if (text.empty()) return 0;
  RecipientItem item{nextId_++, text, ClassifyRecipient(text)};
  items_.push_back(item);
  if (item.kind != kRecipientInvalid) remember->push_back(text);
  return item.id;
}

int RecipientList::Add(const std::wstring& text) {
  std::vector<std::wstring> remember;
  const int id = AddOne(text, &remember);
  if (store_ && !remember.empty()) store_->RememberAll(remember);
  return id;
}

void RecipientList::AddAll(const std::vector<std::wstring>& texts) {
  std::vector<std::wstring> remember;
  for (const std::wstring& text : texts) AddOne(text, &remember);
  if (store_ && !remember.empty()) store_->RememberAll(remember);
}

int RecipientList::Remove(int id) {
  auto found = std::find_if(items_.begin(), items_.end(), [id](const RecipientItem& i) { return i.id == id; });
  if (found == items_.end()) return 0;
  items_.erase(found);
  return 1;
}

bool RecipientList::RemoveLast() {
  if (items_.empty()) return false;
  items_.pop_back();
  return true;
}

std::vector<std::wstring> RecipientList::Recipients() const {
  std::vector<std::wstring> out;
  for (const RecipientItem& item : items_)
    if (item.kind == kRecipientMail || item.kind == kRecipientMobile) out.push_back(item.text);
  return out;
}

}  // namespace skydesk
