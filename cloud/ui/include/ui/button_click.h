// What a click does to the check of a toggle, check or radio button, for both kinds of button.
#pragma once

// Whether a click changes the check (to the other state): a lone button flips, one of a group
// only turns on.
inline bool ClickChangesCheck(bool checked, bool grouped) { return !grouped || !checked; }
