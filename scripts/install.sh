#!/usr/bin/env bash
# Installs or removes the application for the desktop: the executable, its
# desktop entry (with one action per module) and its icons in the hicolor
# theme, under $PREFIX (/usr/local by default) inside $DESTDIR when set.
#
#   scripts/install.sh install EXECUTABLE ICON_FOLDER
#   scripts/install.sh uninstall
#   scripts/install.sh list            the installed paths, one a line
#
# ICON_FOLDER is the built web interface, whose icons come in sizes of the
# hicolor theme. Nothing else is written: no icon cache or desktop database
# is rebuilt here (the package manager's triggers or the desktop do that).
set -euo pipefail

PREFIX=${PREFIX:-/usr/local}
DESTDIR=${DESTDIR:-}
app_id=dev.qiro.desktop
here=$(cd "$(dirname "$0")/.." && pwd)
entry_template=$here/desktop/data/$app_id.desktop.in

# Icon files of the built interface and the hicolor size each one fills.
icons=("favicon.png:64x64" "icon-192.png:192x192" "icon-512.png:512x512")

# The desktop entry names the program by its path, unquoted: PREFIX must be
# an absolute path that needs no quoting there.
case $PREFIX in
  /*) ;;
  *) echo "install: PREFIX must be an absolute path (got \"$PREFIX\")" >&2; exit 2 ;;
esac
if [[ $PREFIX =~ [^A-Za-z0-9/._+@-] ]]; then
  echo "install: PREFIX may hold only letters, digits and / . _ + @ - (got \"$PREFIX\")" >&2
  exit 2
fi

paths() {
  echo "$PREFIX/bin/qiro"
  echo "$PREFIX/share/applications/$app_id.desktop"
  for icon in "${icons[@]}"; do echo "$PREFIX/share/icons/hicolor/${icon#*:}/apps/$app_id.png"; done
}

case ${1:-} in
  list)
    paths
    ;;
  install)
    executable=${2:?the executable to install}
    icon_folder=${3:?the folder of the built interface}
    [ -x "$executable" ] || { echo "install: no executable at $executable" >&2; exit 1; }
    for icon in "${icons[@]}"; do
      [ -f "$icon_folder/${icon%%:*}" ] || { echo "install: $icon_folder/${icon%%:*} is missing (build the interface first)" >&2; exit 1; }
    done
    install -D -m 0755 "$executable" "$DESTDIR$PREFIX/bin/qiro"
    entry=$(mktemp)
    trap 'rm -f "$entry"' EXIT
    # The actions start the installed program wherever PREFIX put it, on the
    # desktop's PATH or not.
    while IFS= read -r line; do printf '%s\n' "${line//@BINDIR@/$PREFIX/bin}"; done < "$entry_template" > "$entry"
    install -D -m 0644 "$entry" "$DESTDIR$PREFIX/share/applications/$app_id.desktop"
    for icon in "${icons[@]}"; do
      install -D -m 0644 "$icon_folder/${icon%%:*}" "$DESTDIR$PREFIX/share/icons/hicolor/${icon#*:}/apps/$app_id.png"
    done
    ;;
  uninstall)
    # Only our own files; folders are left, since others share them.
    paths | while read -r path; do rm -f "$DESTDIR$path"; done
    ;;
  *)
    echo "usage: $0 install EXECUTABLE ICON_FOLDER | uninstall | list" >&2
    exit 2
    ;;
esac
