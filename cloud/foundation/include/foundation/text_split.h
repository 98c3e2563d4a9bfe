// Cutting texts into pieces and joining them again.
#pragma once
#include <vector>

#include "mfc/cstring.h"

// Appends the non-empty pieces of `text` between occurrences of `separator` (matched
// exactly; an empty separator does not cut) and answers the list's size afterwards.
int SplitByString(const CString& separator, const CString& text, std::vector<CString>& list);

// Elements joined with "|"; trailing "|" characters of the result removed.
CString JoinWithBar(const std::vector<CString>& list);

// Splits a writable NUL-terminated text in place: every separator becomes NUL and starts the
// next field. All `count` pointers are first set to an empty text; splitting stops at the
// separator that would start a field beyond the array, dropping the rest. With `sanitise`
// the characters & < > " met on the way become "_". Answers the number of fields (1 for an
// empty text), 0 for a null text.
int SplitInPlace(wchar_t* text, wchar_t separator, wchar_t** fields, int count, bool sanitise);
