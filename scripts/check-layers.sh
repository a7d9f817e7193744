#!/usr/bin/env bash
# Fails when a folder includes a header of a folder above it. The layers, from
# the bottom: api, platform, services, svn, then marking and panel side by
# side, operations, plugin. The console host sees only api and platform.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed=(
  [api]="api"
  [platform]="api platform"
  [services]="api platform services"
  [svn]="api platform services svn"
  [marking]="api platform services svn marking"
  [panel]="api platform services svn panel"
  [operations]="api platform services svn marking panel operations"
  [plugin]="api platform services svn marking panel operations plugin"
  [host]="api platform host"
)

# The folder an include names: "x/...", <x/...> or "../x/..." with any spaces
# after the hash; an include without a folder names a file beside the includer.
included_folder() {
  sed -En 's@^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]((\.\./)*)([A-Za-z_]+)/.*@\1\3@p' <<<"$1"
}

status=0
for folder in "${!allowed[@]}"; do
  [ -d "$folder" ] || continue
  while IFS= read -r line; do
    file=${line%%:*}
    included=$(included_folder "${line#*:}")
    [ -n "$included" ] || continue
    if [[ $included == ../* ]]; then
      # Relative to the includer's folder: resolve against the source root.
      relative=$(dirname "$file")/$included
      included=$(realpath -m --relative-to=. "$relative")
      included=${included%%/*}
    fi
    # <sys/...> and the like are system headers, not one of ours.
    [ -n "${allowed[$included]+set}" ] || [ "$included" = tests ] || continue
    if [[ " ${allowed[$folder]} " != *" $included "* ]]; then
      echo "layer violation: $file includes $included/ (allowed: ${allowed[$folder]})"
      status=1
    fi
  done < <(grep -rnE --include='*.hpp' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include' "$folder" | sed 's/:[0-9]*:/:/')
done
[ $status -eq 0 ] && echo "layers: no folder includes one above it"
exit $status
