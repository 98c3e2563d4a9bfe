// Shared by the shell stand-ins (shellinfo.cpp, shellassoc.cpp, openwith.cpp): the freedesktop
// data and configuration folders and the icon theme lookup.
#pragma once
#include <QString>
#include <QStringList>

namespace win::shell_internal {
// $XDG_DATA_HOME (else ~/.local/share), then each of $XDG_DATA_DIRS (else /usr/local/share
// and /usr/share).
QStringList DataDirs();
// $XDG_CONFIG_HOME, else ~/.config (where the user's mimeapps.list is).
QString ConfigHome();
// The smallest PNG of the icon name that is at least size pixels, else its scalable SVG, else
// the largest PNG; empty when the themes have none.
QString FindIcon(const QString& name, int size);
}  // namespace win::shell_internal
