#!/bin/sh
# Link launcher of the extension modules: link_without_layers.sh SHARED-LAYERS COMMAND...
# Runs the link command with the static base and window layers replaced by the one shared
# copy (libfilemanager_layers.so) that the host also uses, so that the module's calls to
# them bind to it. The static archives come in through the libraries' usage requirements,
# and the linker would copy their members into the module even where the shared copy,
# named earlier, defines the symbol.
layers=$1
shift
for arg do
  shift
  case "$arg" in
    */libplatform_win.a|*/libplatform_win_window.a) ;;
    *) set -- "$@" "$arg" ;;
  esac
done
exec "$@" "$layers"
