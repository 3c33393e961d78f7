#!/usr/bin/env bash
# Makes the pictures of docs/images again from the program's own shots: the steps of
# scripts/doc-pictures.jsonl are replayed on the sample masterdata in a 1366 x 768 X display, and the
# pictures the session bundle keeps of them (a logged step's page, the replay's rendered 3D view)
# are copied into docs/images.
#
#   bash scripts/make-doc-pictures.sh [program]     (default: build/app/halvorsett, built if missing)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
program=${1:-build/app/halvorsett}

if ! command -v Xvfb >/dev/null 2>&1; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get install -y -qq --no-install-recommends xvfb
fi
if [ ! -x "$program" ]; then
  source scripts/compiler-cache.sh
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${HV_CMAKE_LAUNCHER[@]}"
  cmake --build build -j "$(nproc)" --target halvorsett
fi
program=$(readlink -f "$program")

scratch=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
  # The replay leaves its result beside the step file too; it belongs to no picture.
  rm -f "$root/scripts/doc-pictures_replay_result.json"
}
trap cleanup EXIT

# A display number no other X server holds.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1366x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
sleep 1

# The program keeps its bundles in tmp/ beside itself and its settings under LOCALAPPDATA: both go to
# the scratch folder, so the pictures come from the default settings and leave nothing behind.
cp "$program" "$scratch/halvorsett"
mkdir -p "$scratch/appdata"
(cd "$root" && DISPLAY=":$display" LOCALAPPDATA="$scratch/appdata" \
   "$scratch/halvorsett" --replay "$root/scripts/doc-pictures.jsonl" --replay-exit)

bundle=$(ls -d "$scratch"/tmp/*_日志 | tail -n 1)
shots="$bundle/shots"
pick() {  # the last shot whose name matches, copied as docs/images/$2
  local found
  found=$(ls "$shots" | grep -E "$1" | tail -n 1 || true)
  if [ -z "$found" ]; then
    echo "make-doc-pictures: no shot matches $1 in $shots:" >&2; ls "$shots" >&2
    exit 1
  fi
  cp "$shots/$found" "docs/images/$2"
  echo "docs/images/$2 <- $found"
}
mkdir -p docs/images
# A logged step's number counts the bundle's own records too; the replay's renders keep the file's.
pick '_UiOp_SetQty\.png$' window-layout.png
pick '_UiOp_Set3dView\.png$' window-saved-layout.png
pick '_Render3d_Set3dView\.png$' view-3d.png
