#!/usr/bin/env bash
# Installs what the tests need, checks the formatting of changed C++ files, builds everything and
# runs every test: the normal build, then the sanitizer build of the whole tree, window included.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
jobs=$(nproc)
bash scripts/check-format.sh
source scripts/compiler-cache.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${HV_CMAKE_LAUNCHER[@]}"
cmake --build build -j "$jobs"
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs")
./build/bench/solver_bench --suite

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHV_SANITIZE=ON -DHV_BUILD_BENCH=OFF \
  "${HV_CMAKE_LAUNCHER[@]}"
cmake --build build-asan -j "$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
   LSAN_OPTIONS="suppressions=$PWD/../tests/lsan.supp" \
   HV_TEST_SKIP_SOFFICE=1 QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs")
