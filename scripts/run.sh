#!/usr/bin/env bash
# Builds the console host and the plugin (not the test suite) and starts the
# host with the plugin: on the folder given, else on a demo working copy made
# from a small built-in repository.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
# Only what runs here: the host and the plugin (with its language file), not the suite.
cmake --build --preset default --target quibel-console quibel

if [ $# -gt 0 ]; then
  folder=$(cd "$1" && pwd)
else
  demo="${XDG_CACHE_HOME:-$HOME/.cache}/quibel-demo"
  folder=$(scripts/make-demo-working-copy.sh "$demo" | tail -n 1)
fi
exec build/default/bin/quibel-console "$folder"
