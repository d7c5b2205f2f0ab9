#!/usr/bin/env bash
# Installs the Debian packages that velk2zot needs to build, test and run.
# Idempotent: only missing packages are installed; runs apt-get update at most once.
# Works as root, or through sudo when not root.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsqlite3-dev sqlite3 unixodbc-dev unixodbc libfmt-dev libcli11-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev python3-jsonschema
  qt6-base-dev qt6-base-dev-tools libgl-dev xvfb xauth
  libsqliteodbc odbc-postgresql tdsodbc
  postgresql libpq-dev
  lintian systemd
  openbox xdotool x11-apps x11-utils netpbm fonts-dejavu-core
  # The Windows build (scripts/windows-build.sh): the MinGW-w64 cross compiler and Wine
  # (SQLite's amalgamation comes through npm, scripts/sqlite-amalgamation.sh).
  g++-mingw-w64-x86-64-posix wine64
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#PACKAGES[@]} packages already installed"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
    echo "setup: need root or sudo to install: ${missing[*]}" >&2; exit 1
  fi
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "setup: done"
