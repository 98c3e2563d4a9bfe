// The recipients of a share link as the recipient editor holds them: typed or pasted texts
// turned into items of a kind (mail address, mobile number, or neither), with ids that
// count up from 100 and are never reused. Valid items go into the suggestion history as
// they are added. The editor window draws these items; this is its model, apart from any
// window, on the user-interface thread.
#pragma once
#include <string>
#include <vector>

#include "sharing/suggestions.h"

namespace skydesk {

enum RecipientKind : int {
  kRecipientInvalid = -1,
  kRecipientMail = 0,
  kRecipientMobile = 1,
};

// The whole text must be a mail address, or an eleven-digit number beginning with 1.
int ClassifyRecipient(const std::wstring& text);

struct RecipientItem {
  int id = -1;
  std::wstring text;
  int kind = kRecipientInvalid;
};

// The pieces of an edit text that holds a pasted list: ";" and "," (also the full-width
// "；" and "，") and blanks separate them. Empty when the text is a single entry still
// being typed (no separator inside it once trimmed).
std::vector<std::wstring> SplitPastedRecipients(const std::wstring& editText);

// The prefix the suggestion list is asked about for an edit text: the text without its "@"
// when its first "@" is its last character.
std::wstring SuggestionPrefix(const std::wstring& editText);

class RecipientList {
 public:
  explicit RecipientList(SuggestionStore* store = nullptr) : store_(store) {}

  // Blanks trimmed, ",", ";", "，" and "；" removed; an empty rest adds nothing (0).
  // Otherwise the new item's id. A valid item is remembered in the history.
  int Add(const std::wstring& text);
  // Adds each text in order; the history is written once for all of them.
  void AddAll(const std::vector<std::wstring>& texts);
  // 1 when an item with that id was removed.
  int Remove(int id);
  // Removes the last item; false when there is none.
  bool RemoveLast();
  void Clear() { items_.clear(); }
  // The texts of the mail and mobile items, in order.
  std::vector<std::wstring> Recipients() const;
  const std::vector<RecipientItem>& Items() const { return items_; }

 private:
  int AddOne(const std::wstring& text, std::vector<std::wstring>* remember);

  SuggestionStore* store_;
  std::vector<RecipientItem> items_;
  int nextId_ = 100;
};

}  // namespace skydesk
