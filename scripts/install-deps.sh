#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing,
# so that a second run costs one dpkg query.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  clang-16 libclang-rt-16-dev
  libsqlite3-dev nlohmann-json3-dev libfmt-dev
  libsodium-dev libargon2-dev
  libcurl4-openssl-dev libssl-dev ca-certificates
  libgmime-3.0-dev libpcre2-dev libbrotli-dev
  libasio-dev libcpp-httplib-dev
  libsecret-1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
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
