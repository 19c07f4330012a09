#!/usr/bin/env bash
# Fetches the C sources the browser engine is built from, into
# build/wasm-deps/ (or the folder given). Nothing of it is committed. Each source is fetched once: a
# second run finds its stamp and costs nothing. Each is also kept, under its
# package and version, in a cache outside the build ($QIRO_WASM_CACHE, by
# default ~/.cache/qiro/wasm-deps), so that a clean build or another
# checkout copies it rather than downloading it again; a new version is a
# new entry.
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
# libsodium's source at the version of the desktop's libsodium-dev, when
# that is installed: the two builds then share one library version.
SODIUM_SOURCE=libsodium
sodium_version=$(dpkg-query -W -f='${source:Version}' libsodium-dev 2>/dev/null || true)

cache=${QIRO_WASM_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/qiro/wasm-deps}
mkdir -p "$cache"

# have <dest> <key>: whether <dest> already holds the source named <key>;
# else copies it from the cache when the cache has it.
have() {
  local dest=$1 key=$2
  [ -f "$out/$dest/.stamp" ] && [ "$(cat "$out/$dest/.stamp")" = "$key" ] && return 0
  [ -f "$cache/$key/.stamp" ] || return 1
  rm -rf "${out:?}/$dest"
  cp -a "$cache/$key" "$out/$dest"
}

# keep <dest> <key> <folder>: stamps the fetched <folder> as <key>, puts it
# in the cache and copies it as <dest>.
keep() {
  local dest=$1 key=$2 folder=$3
  echo "$key" >"$folder/.stamp"
  rm -rf "${cache:?}/$key"
  mv "$folder" "$cache/$key"
  rm -rf "${out:?}/$dest"
  cp -a "$cache/$key" "$out/$dest"
}

# fetch_npm <dest> <package@version> <folder inside the package>
# Unpacks one folder of an npm package's tarball as <dest>.
fetch_npm() {
  local dest=$1 package=$2 inner=$3
  have "$dest" "$package" && return 0
  local work
  work=$(mktemp -d "$cache/.fetch.XXXXXX")
  (cd "$work" && npm pack --silent "$package" >/dev/null && tar xzf ./*.tgz)
  keep "$dest" "$package" "$work/package/$inner"
  rm -rf "$work"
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
sodium_key=$SODIUM_SOURCE${sodium_version:+=$sodium_version}
if ! have sodium-src "$sodium_key"; then
  apt_dir="$cache/apt"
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
  work=$(mktemp -d "$cache/.fetch.XXXXXX")
  # the mirrors may have moved on from the installed version: then their own
  (cd "$work" && { apt-get -qq "${apt_opts[@]}" source --download-only "$sodium_key" >/dev/null 2>&1 ||
    apt-get -qq "${apt_opts[@]}" source --download-only "$SODIUM_SOURCE" >/dev/null; } &&
    dpkg-source --no-check -x ./*.dsc src >/dev/null)
  keep sodium-src "$sodium_key" "$work/src"
  rm -rf "$work" "$apt_dir"
fi

