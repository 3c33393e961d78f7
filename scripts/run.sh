#!/usr/bin/env bash
# Installs what the planner needs, builds it and starts it on the bundled sample data.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
source scripts/compiler-cache.sh
# A build folder of its own: the test script's build must keep its tests switched on.
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHV_BUILD_TESTS=OFF \
      -DHV_BUILD_BENCH=OFF "${HV_CMAKE_LAUNCHER[@]}"
cmake --build build-run -j "$(nproc)" --target halvorsett
# The planner takes its masterdata from the nearest data/<account> folder at or above the
# working directory (data/wepz/masterdata.xlsx here), so it starts from the repository root.
# Its settings go to ${LOCALAPPDATA:-${XDG_DATA_HOME:-$HOME/.local/share}}/Velmar/Halvorsett/wepz.
exec build-run/app/halvorsett "$@"
