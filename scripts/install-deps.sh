#!/usr/bin/env bash
# Installs the Debian packages Halvorsett needs. Usage: install-deps.sh [run|test]
set -euo pipefail
what=${1:-test}
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

pkgs=(cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev libpugixml-dev libzip-dev zlib1g-dev
      fonts-noto-cjk ccache)
if [ "$what" = test ]; then
  pkgs+=(libgtest-dev libgmock-dev python3-openpyxl python3-pil libuemf-dev emf2svg
         libreoffice-calc-nogui libreoffice-draw-nogui poppler-utils clang clang-format libclang-rt-14-dev
         locales)
fi

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ -n "$SUDO" ] && ! command -v sudo >/dev/null 2>&1; then
    echo "install-deps: these packages are missing and sudo is not installed; run as root:" >&2
    echo "  apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
