#!/usr/bin/env bash
# Fails on a line that is not formatted to .clang-format, or on a clang-tidy
# finding in product code. Needs a configured build tree for compile_commands.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}

git ls-files '*.cpp' '*.hpp' | xargs clang-format --dry-run -Werror
echo "format: every file follows .clang-format"

product_sources=$(git ls-files 'platform/*.cpp' 'services/*.cpp' 'svn/*.cpp' 'marking/*.cpp' 'panel/*.cpp' \
                    'operations/*.cpp' 'plugin/*.cpp' 'host/*.cpp' | grep -v '^platform/win32/')
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
# shellcheck disable=SC2086
run-clang-tidy -quiet -p "$build" -j "$jobs" $product_sources >/tmp/quibel-tidy.$$ 2>&1 || {
  grep -E 'warning:|error:' -A3 /tmp/quibel-tidy.$$ | head -100
  rm -f /tmp/quibel-tidy.$$
  echo "clang-tidy found problems"
  exit 1
}
rm -f /tmp/quibel-tidy.$$
echo "tidy: no finding in product code"
