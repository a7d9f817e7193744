#!/usr/bin/env bash
# Checks the built quibel.dll the way the host and a clean Windows see it:
# it imports system DLLs only (the C++ runtime, libgcc and winpthread are
# linked in), and it exports exactly the ten entry points, undecorated.
#   scripts/check-windows-dll.sh [path/to/quibel.dll]
set -euo pipefail
cd "$(dirname "$0")/.."
dll=${1:-build/mingw/lib/quibel/plugins/quibel/quibel.dll}
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}

[ -f "$dll" ] || { echo "check-windows-dll: $dll not found" >&2; exit 1; }
dump=$("$objdump" -p "$dll")
failed=0

# Every Windows installation has these.
system_dll='^(kernel32|advapi32|user32|msvcrt|ntdll|shell32|ole32|ws2_32|bcrypt|api-ms-win-.*)\.dll$'
while read -r name; do
  [ -n "$name" ] || continue
  if ! [[ "${name,,}" =~ $system_dll ]]; then
    echo "check-windows-dll: imports non-system DLL $name" >&2
    failed=1
  fi
done < <(awk '/DLL Name:/ {print $3}' <<<"$dump")

expected=$(printf '%s\n' ClosePlugin FreeFindData GetFindData GetMinFarVersion GetOpenPluginInfo \
  GetPluginInfo OpenPlugin ProcessKey SetDirectory SetStartupInfo | sort)
exported=$(awk '/^\[Ordinal\/Name Pointer\] Table/ {table=1; next}
                table && /^[[:space:]]*$/ {table=0}
                table {print $NF}' <<<"$dump" | sort)
if [ "$exported" != "$expected" ]; then
  echo "check-windows-dll: exports differ from the ten entry points:" >&2
  diff <(echo "$expected") <(echo "$exported") >&2 || true
  failed=1
fi

[ $failed -eq 0 ] && echo "check-windows-dll: $dll imports only system DLLs and exports the ten entry points"
exit $failed
