// Typed characters in the menus of the dealership programs.
//
// The entries of our menus carry no marked key (their captions begin with their number,
// "5.配件名称"). As in the desktop's menus, a character typed in an open menu takes the entry
// whose caption begins with it: a single such entry runs (a submenu opens); of several, the
// highlight moves on to the next one in turn, and Enter runs the one reached. A grey entry
// counts among the entries of its character but takes no highlight.
#pragma once

class QWidget;

namespace vcl {

// Gives `root` (when it is a menu) and every menu beneath it that exists at the call (the
// menus of a menu bar and their submenus, or a pop-up menu and its submenus) the keys above.
// The key handling lives as long as `root`.
void PickMenuEntriesByTypedCharacter(QWidget* root);

}  // namespace vcl
