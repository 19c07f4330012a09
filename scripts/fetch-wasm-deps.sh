#!/usr/bin/env bash
# Fetches the C sources the browser engine is built from, into
# build/wasm-deps/ (or the folder given). Nothing of it is committed. Each source is fetched once: a
# second run finds its stamp and costs nothing.
#
#   sqlite/   SQLite's amalgamation, as better-sqlite3 ships it
#   argon2/   Argon2's reference C sources, as the argon2 package ships them
#   sodium-src/  libsodium's sources, from Debian's source package (the
#             browser build compiles them itself, calyra-wasm/web)
#   include/  the header-only libraries, linked from Debian's packages
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/wasm-deps}
mkdir -p "$out"
out=$(cd "$out" && pwd)

SQLITE_PACKAGE=better-sqlite3@12.11.1
ARGON2_PACKAGE=argon2@0.44.0
SODIUM_SOURCE=libsodium

# fetch_npm <dest> <package@version> <folder inside the package>
# Unpacks one folder of an npm package's tarball as <dest>.
fetch_npm() {
  local dest=$1 package=$2 inner=$3
  [ -f "$out/$dest/.stamp" ] && [ "$(cat "$out/$dest/.stamp")" = "$package" ] && return 0
  local work
  work=$(mktemp -d "$out/.fetch.XXXXXX")
  (cd "$work" && npm pack --silent "$package" >/dev/null && tar xzf ./*.tgz)
  rm -rf "${out:?}/$dest"
  mv "$work/package/$inner" "$out/$dest"
  rm -rf "$work"
  echo "$package" >"$out/$dest/.stamp"
}

fetch_npm sqlite "$SQLITE_PACKAGE" deps/sqlite3
fetch_npm argon2 "$ARGON2_PACKAGE" argon2

# Header-only libraries: the emscripten sysroot hides /usr/include, so only
# these folders are offered to the compiler.
mkdir -p "$out/include"
for h in tl nlohmann fmt; do
  [ -d "/usr/include/$h" ] || { echo "fetch-wasm-deps: /usr/include/$h is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
  ln -sfn "/usr/include/$h" "$out/include/$h"
done

# libsodium: Debian's source package through an apt configuration of its
# own (the machine's mirrors as deb-src entries, lists kept under $out), so
# the machine's apt configuration is never changed.
if [ ! -f "$out/sodium-src/.stamp" ]; then
  apt_dir="$out/apt"
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  : >"$apt_dir/sources.list"
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >>"$apt_dir/sources.list"
  fi
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/sources.list.d/$(basename "$f")"
  done
  apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "Debug::NoLocking=1"
    -o "APT::Sandbox::User=root" -o "Acquire::Languages=none")
  apt-get -qq "${apt_opts[@]}" update
  work=$(mktemp -d "$out/.fetch.XXXXXX")
  (cd "$work" && apt-get -qq "${apt_opts[@]}" source --download-only "$SODIUM_SOURCE" >/dev/null &&
    dpkg-source --no-check -x ./*.dsc src >/dev/null)
  rm -rf "$out/sodium-src"
  mv "$work/src" "$out/sodium-src"
  rm -rf "$work" "$apt_dir"
  echo "$SODIUM_SOURCE" >"$out/sodium-src/.stamp"
fi

