#!/usr/bin/env bash
# The plugin exports exactly the ten entry points of the host interface.
set -euo pipefail
library=${1:?usage: check-exports.sh quibel.so}
expected="ClosePlugin FreeFindData GetFindData GetMinFarVersion GetOpenPluginInfo GetPluginInfo OpenPlugin ProcessKey SetDirectory SetStartupInfo"
actual=$(nm -D --defined-only "$library" | awk '{print $3}' | sort | tr '\n' ' ' | sed 's/ $//')
if [ "$actual" != "$expected" ]; then
  echo "unexpected exports in $library:"
  echo "  expected: $expected"
  echo "  actual:   $actual"
  exit 1
fi
echo "exports ok: $actual"
