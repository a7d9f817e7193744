#!/usr/bin/env bash
# Builds the Debian package of the console host and the plugin with CPack and
# prints its path on the last line: dist/quibel-console_VERSION_ARCH.deb.
#   --build-dir DIR  the build tree (default: build/package, built as the
#                    default preset builds, without the tests; an existing
#                    tree is built and used)
#   --out DIR        where the package goes (default: dist)
# Safe to run again: the package is built anew each time.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/package
out=dist
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build=${2:?--build-dir needs a folder}; shift 2 ;;
    --out) out=${2:?--out needs a folder}; shift 2 ;;
    *) echo "usage: $0 [--build-dir DIR] [--out DIR]" >&2; exit 2 ;;
  esac
done

scripts/install-deps.sh
if [ ! -f "$build/CMakeCache.txt" ]; then
  # The optimisation the suite is run with (CPack strips the debug information).
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIBEL_BUILD_TESTS=OFF -DQUIBEL_BUILD_BENCH=OFF \
    >/dev/null
fi
cmake --build "$build" --target quibel-console quibel quibel_console_man_page

mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log") || { cat "$work/cpack.log" >&2; exit 1; }
packages=("$work"/*.deb)
[ -f "${packages[0]}" ] || { echo "cpack made no package" >&2; cat "$work/cpack.log" >&2; exit 1; }
mv -f "${packages[0]}" "$out/"
echo "$out/$(basename "${packages[0]}")"
