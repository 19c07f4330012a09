#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing,
# so that a second run costs one dpkg query.
set -euo pipefail

# The web interface builds with Vite 8, which needs Node.js 20.19 or later;
# Debian 12's own nodejs (18) cannot run it, so Node.js comes with the machine.
node_ok() {
  command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1 &&
    node -e 'const [a, b] = process.versions.node.split(".").map(Number); process.exit(a > 20 || (a === 20 && b >= 19) ? 0 : 1)'
}
if ! node_ok; then
  echo "Node.js >= 20.19 and npm are needed to build the web interface (found: $(node --version 2>/dev/null || echo none));" \
    "Debian 12's nodejs 18 is too old: install a newer Node.js first" >&2
  exit 1
fi

packages=(
  build-essential cmake ninja-build pkg-config git
  clang-16 libclang-rt-16-dev
  libsqlite3-dev nlohmann-json3-dev libfmt-dev
  # the interface benchmarks fill their large databases with the sqlite3 shell
  sqlite3
  libsodium-dev libargon2-dev
  libcurl4-openssl-dev libssl-dev ca-certificates
  libgmime-3.0-dev libpcre2-dev libbrotli-dev
  libasio-dev libcpp-httplib-dev
  libsecret-1-dev
  libwebkit2gtk-4.1-dev libgtk-3-dev xvfb xauth
  fonts-noto-color-emoji  # the emoji the interface offers are drawn in colour with it
  desktop-file-utils
  libgtest-dev libgmock-dev libbenchmark-dev
  # the locale sources the locale tests build their Turkish locales from
  locales
  chromium
  # the browser engine (make web-engine, part of make test unless
  # QIRO_WEB_ENGINE=0): Debian's emscripten with its prebuilt system
  # libraries, and the expected type its older libc++ lacks
  emscripten libexpected-dev
  # keeps compiled objects under ~/.cache/ccache for the next build on this machine
  ccache
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages and not root: install them with apt-get" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
