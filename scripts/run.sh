#!/usr/bin/env bash
# Installs what the planner needs, builds it and starts it on the bundled sample data.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHV_BUILD_TESTS=OFF
cmake --build build -j "$(nproc)" --target halvorsett
# The planner takes its masterdata from the nearest data/<account> folder at or above the
# working directory (data/wepz/masterdata.xlsx here), so it starts from the repository root.
# Its settings go to ${LOCALAPPDATA:-${XDG_DATA_HOME:-$HOME/.local/share}}/Velmar/Halvorsett/wepz.
exec build/app/halvorsett "$@"
