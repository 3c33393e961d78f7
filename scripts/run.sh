#!/usr/bin/env bash
# Installs what the planner needs, builds it and starts it on the bundled sample data.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHV_BUILD_TESTS=OFF
cmake --build build -j "$(nproc)" --target halvorsett
# The planner finds its masterdata in the nearest data folder above the working directory.
cd data
exec ../build/app/halvorsett "$@"
