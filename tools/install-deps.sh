#!/usr/bin/env bash
# Installs what the build, the program and the tests need and is missing:
# Debian packages, then the interface's npm packages. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  g++ cmake make pkg-config ninja-build
  libsqlite3-dev libicu-dev zlib1g-dev libbrotli-dev nlohmann-json3-dev libcpp-httplib-dev
  libwebkit2gtk-4.1-dev libgtk-3-dev libsodium-dev libssl-dev libcurl4-openssl-dev libespeak-ng-dev espeak-ng-data
  libgtest-dev libgmock-dev libbenchmark-dev
  librsvg2-bin xvfb xauth x11-utils imagemagick chromium fonts-noto-core fonts-thai-tlwg sqlite3 bc psmisc
)
# Node.js may come from elsewhere than Debian (with its own npm); take Debian's only when there is none.
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing Debian packages: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm packages: reinstall only when the lock file changed.
if [ ! -f ui/node_modules/.package-lock.json ] || [ ui/package-lock.json -nt ui/node_modules/.package-lock.json ]; then
  echo "Installing the interface's npm packages"
  (cd ui && npm ci --no-audit --no-fund --loglevel=error)
fi
