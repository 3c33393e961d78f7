#!/bin/sh
# run_fuzz.sh <fuzzer> <replay|libfuzzer> <work dir> <seconds or mutations>
# Seeds the corpus from generated fixtures, then runs the fuzz target for a bounded time.
set -eu
fuzzer=$1 mode=$2 work=$3 amount=$4
here=$(dirname "$0")
rm -rf "$work"
mkdir -p "$work/seeds" "$work/corpus"
/usr/bin/python3 "$here/../make_fixtures.py" seeds "$work/seeds"
if [ "$mode" = libfuzzer ]; then
    exec "$fuzzer" -max_total_time="$amount" -rss_limit_mb=2560 -timeout=60 \
        -print_final_stats=1 "$work/corpus" "$work/seeds"
else
    exec "$fuzzer" -mutate "$amount" "$work/seeds"
fi
