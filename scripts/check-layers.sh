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

status=0
for folder in "${!allowed[@]}"; do
  [ -d "$folder" ] || continue
  while IFS= read -r line; do
    file=${line%%:*}
    included=$(sed -n 's/.*#include "\([A-Za-z_]*\)\/.*/\1/p' <<<"${line#*:}")
    [ -n "$included" ] || continue
    if [[ " ${allowed[$folder]} " != *" $included "* ]]; then
      echo "layer violation: $file includes $included/ (allowed: ${allowed[$folder]})"
      status=1
    fi
  done < <(grep -rn --include='*.hpp' --include='*.cpp' '^#include "' "$folder" | sed 's/:[0-9]*:/:/')
done
[ $status -eq 0 ] && echo "layers: no folder includes one above it"
exit $status
