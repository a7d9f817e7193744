#!/usr/bin/env bash
# The Windows DLL: cross-builds the mingw preset, checks the DLL's imports
# and exports, runs the Windows suite under wine64 in a fresh prefix, and
# builds the zip package.
#   scripts/test-windows.sh [--bench]
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(( $(nproc) < 4 ? $(nproc) : 4 ))
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j "$jobs"
scripts/check-windows-dll.sh build/mingw/lib/quibel/plugins/quibel/quibel.dll

# A prefix of its own for this run, in a temporary folder, gone afterwards.
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/quibel-wine.XXXXXX")
export WINEPREFIX
cleanup() {
  WINEPREFIX=$WINEPREFIX timeout 30 /usr/lib/wine/wineserver64 -k 2>/dev/null ||
    WINEPREFIX=$WINEPREFIX timeout 30 wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

# The whole wine part is bounded: a hung wine must not eat CI's time.
timeout 300 ctest --test-dir build/mingw -j "$jobs" --output-on-failure --timeout 120

if [ "${1:-}" = "--bench" ] && [ -x build/mingw/bin/win32_runner_bench.exe ]; then
  timeout 300 scripts/wine-run.sh build/mingw/bin/win32_runner_bench.exe
fi

scripts/package-windows.sh >/dev/null
echo "test-windows: all Windows checks passed; package in dist/quibel-windows-x64.zip"
