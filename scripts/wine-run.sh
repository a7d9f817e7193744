#!/bin/sh
# Runs a Windows program under wine64 with its exit code, for CTest and the
# benchmarks:   wine-run.sh [--prefix DEFAULT_PREFIX] PROGRAM [ARGUMENTS...]
# WINEPREFIX, when set, wins over the default prefix (CI sets a fresh one in a
# temporary folder for each run). The first use of a prefix creates it.
set -eu

default_prefix=
if [ "${1:-}" = "--prefix" ]; then
  default_prefix=$2
  shift 2
fi
if [ -z "${WINEPREFIX:-}" ]; then
  if [ -z "$default_prefix" ]; then
    echo "wine-run.sh: set WINEPREFIX or pass --prefix" >&2
    exit 2
  fi
  WINEPREFIX=$default_prefix
fi
export WINEPREFIX
export WINEDEBUG=-all
# No Mono or Gecko install prompt, no window.
export WINEDLLOVERRIDES="mscoree=;mshtml="
unset DISPLAY WAYLAND_DISPLAY

wine=$(command -v wine64 || true)
[ -n "$wine" ] || { [ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64; } || true
[ -n "$wine" ] || wine=$(command -v wine || true)
if [ -z "$wine" ]; then
  echo "wine-run.sh: wine64 not found (apt-get install wine64)" >&2
  exit 2
fi

if [ "${1:-}" = "--init" ]; then
  # Creates (or updates) the prefix, so that no test pays for it.
  mkdir -p "$WINEPREFIX"
  "$wine" wineboot --init >/dev/null 2>&1 || true
  exec "$wine" cmd /c exit 0
fi
exec "$wine" "$@"
