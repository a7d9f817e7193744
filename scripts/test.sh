#!/usr/bin/env bash
# Builds and runs every test: the plain build, AddressSanitizer+UBSan,
# ThreadSanitizer, the exported-symbol check, and the Windows DLL under wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))

echo "=== layers ==="
scripts/check-layers.sh

for preset in default asan tsan; do
  echo "=== $preset ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

echo "=== format and tidy ==="
scripts/check-style.sh build/default

echo "=== exported symbols ==="
scripts/check-exports.sh build/default/lib/quibel/plugins/quibel/quibel.so

if [ -x scripts/test-windows.sh ]; then
  echo "=== Windows DLL ==="
  scripts/test-windows.sh
fi
echo "All tests passed."
