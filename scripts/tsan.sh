#!/usr/bin/env bash
# ThreadSanitizer run of the code that works on threads: builds every test program that starts
# threads (docs/architecture.md, "Threads", lists them) and the libraries they need, in build-tsan, and
# runs them, each split into shards that run side by side. Any report fails the run.
# Usage: bash scripts/tsan.sh [jobs]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc)}
source scripts/compiler-cache.sh

# Every test program that starts threads, or a program and the tests of it that do (program:gtest
# filter): the solver's pool, the row probes, the panes painted on Qt's pool, the window's
# deliveries, the session bundle's writer and the replays, which solve pages through the window on
# its threads, and the workbook parts deflated ahead and in pieces. Tests that start an outside
# program (python3, soffice, git, sha256sum, the program itself) are left out: QProcess starts one
# by clone(CLONE_VM | CLONE_VFORK), which ThreadSanitizer handles as a fork, so the child, sharing
# the parent's memory, leaves the parent's ThreadSanitizer state as a forked child's. After that it
# no longer sees the main thread's synchronisation and reports every later hand-off of that process,
# or ends it at its next new thread ("starting new threads after multi-threaded fork": the program
# itself asks git at start-up when it lies in a work tree).
programs=(solver/blocks/test_solver_blocks solver/passes/test_solver_passes
          solver/search/test_solver_search ui/core/test_ui_core drawing/test_drawing
          "ui/widgets/test_ui_widgets:*:-LayoutFilesRoundTrip.*:MasterdataTabsWidget.*:MasterdataUnsavedWork.*:MasterdataOwnWrites.TheColourCells*:MasterdataOwnWrites.ASaveThatAddsAColumn*:TypedText.AMoldDataBox*:TypedText.ASpiderArmBox*"
          "session/test_session:*:-GitQuery.*:Program*:Sha256.*"
          "model/test_model:SolveOptions*" "platform/test_platform:ThreadPriority.*"
          "xlsx/read/test_xlsx_read:ZipWriter.*:-ZipWriter.Python*")

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHV_SANITIZE_THREAD=ON \
  -DHV_BUILD_BENCH=OFF "${HV_CMAKE_LAUNCHER[@]}"
cmake --build build-tsan -j "$jobs" --target $(for p in "${programs[@]}"; do basename "${p%%:*}"; done)

logs=build-tsan/tsan-logs
rm -rf "$logs"
mkdir -p "$logs"
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp halt_on_error=0 second_deadlock_stack=1 history_size=4"
export QT_QPA_PLATFORM=offscreen

# Every program in `jobs` shards, `jobs` processes at a time.
for p in "${programs[@]}"; do
  for ((shard = 0; shard < jobs; ++shard)); do
    echo "$p $shard"
  done
done | xargs -P "$jobs" -L 1 bash -c '
  program=${0%%:*}
  filter=${0#"$program"}
  name=$(basename "$program")
  GTEST_TOTAL_SHARDS='"$jobs"' GTEST_SHARD_INDEX=$1 "build-tsan/tests/$program" --gtest_brief=1 \
    ${filter:+--gtest_filter=${filter#:}} \
    >"'"$logs"'/$name.$1.log" 2>&1 || echo "$name shard $1 failed" >>"'"$logs"'/failed"'

reports=$(grep -l "WARNING: ThreadSanitizer" "$logs"/*.log || true)
if [[ -n "$reports" || -f "$logs/failed" ]]; then
  [[ -f "$logs/failed" ]] && cat "$logs/failed"
  for log in $reports; do
    echo "ThreadSanitizer report in $log:"
    sed -n '/WARNING: ThreadSanitizer/,/^SUMMARY/p' "$log"
  done
  exit 1
fi
echo "ThreadSanitizer: no reports in ${#programs[@]} test programs"
