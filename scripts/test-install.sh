#!/usr/bin/env bash
# Installs into a scratch DESTDIR and checks what lands there: exactly the
# executable, the desktop entry and the icons; an entry that
# desktop-file-validate accepts, whose actions open each of the eight
# modules; and nothing left after the uninstall.
#
#   scripts/test-install.sh EXECUTABLE ICON_FOLDER
set -euo pipefail

executable=${1:?the executable to install}
icon_folder=${2:?the folder of the built interface}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for prefix in /usr/local /opt/qiro-test; do
  root=$scratch/root
  rm -rf "$root"
  DESTDIR=$root PREFIX=$prefix "$here/install.sh" install "$executable" "$icon_folder"

  expected=$(PREFIX=$prefix "$here/install.sh" list | sort)
  found=$(cd "$root" && find . -type f | sed 's|^\.||' | sort)
  [ "$found" = "$expected" ] || fail "installed files under $prefix differ:"$'\n'"$(diff <(echo "$expected") <(echo "$found"))"

  cmp -s "$executable" "$root$prefix/bin/qiro" || fail "the installed executable is not the built one"
  [ -x "$root$prefix/bin/qiro" ] || fail "the installed program is not executable"

  entry=$root$prefix/share/applications/dev.qiro.desktop.desktop
  desktop-file-validate "$entry" || fail "desktop-file-validate refused $entry"
  grep -qx 'Name=Qirō' "$entry" || fail "the entry does not carry the application's name"
  grep -qx 'Icon=dev.qiro.desktop' "$entry" || fail "the entry does not name the icon"
  grep -qx "Exec=$prefix/bin/qiro" "$entry" || fail "the entry does not start $prefix/bin/qiro"
  for module in agenda todo reading calendar projects notes email history; do
    grep -qx "Exec=$prefix/bin/qiro --module $module" "$entry" || fail "no action opens $module"
  done
  grep -qx 'Actions=agenda;todo;reading;calendar;projects;notes;email;history;' "$entry" ||
    fail "the entry does not list the eight actions in the menu's order"

  for size in 64 192 512; do
    icon=$root$prefix/share/icons/hicolor/${size}x${size}/apps/dev.qiro.desktop.png
    # The PNG header's width and height, big-endian, after its 16 bytes of signature and chunk head.
    read -r -a b < <(od -An -tu1 -j16 -N8 "$icon")
    [ ${#b[@]} -eq 8 ] || fail "$icon is no PNG"
    width=$(( (b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3] ))
    height=$(( (b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7] ))
    [ "$width" = "$size" ] && [ "$height" = "$size" ] || fail "$icon is ${width}x$height, not $size px"
  done

  DESTDIR=$root PREFIX=$prefix "$here/install.sh" uninstall
  left=$(cd "$root" && find . -type f)
  [ -z "$left" ] || fail "uninstall left: $left"
done

# A prefix the entry could not name unquoted is refused before anything is written.
if DESTDIR=$scratch/bad PREFIX="/opt/my apps" "$here/install.sh" install "$executable" "$icon_folder" 2>/dev/null; then
  fail "a prefix with a space was taken"
fi
[ ! -e "$scratch/bad" ] || fail "a refused prefix still wrote files"
echo "install layout: ok"
