#!/usr/bin/env bash
# Checks the C++ files changed since the tree was formatted against .clang-format.
# Usage: check-format.sh [BASE]   (default: the commit that formatted the whole tree)
set -euo pipefail
cd "$(dirname "$0")/.."
base=${1:-$(git log -1 --format=%H --grep='^Format the tree with clang-format$' 2>/dev/null || true)}
if [ -n "$base" ]; then
  mapfile -t files < <(git diff --name-only --diff-filter=d "$base" HEAD -- '*.cpp' '*.h')
else
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
fi
if [ ${#files[@]} -eq 0 ]; then
  echo "check-format: no C++ file changed"
  exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "check-format: run clang-format -i on the files above" >&2
  exit 1
fi
echo "check-format: ${#files[@]} changed C++ files follow .clang-format"
