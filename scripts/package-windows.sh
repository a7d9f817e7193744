#!/usr/bin/env bash
# Builds quibel.dll with mingw-w64 and packs dist/quibel-windows-x64.zip:
# a folder quibel/ holding quibel.dll, the language files quibel_en.lng and
# quibel_ru.lng (CR LF, Russian in code page 1251) and INSTALL.txt.
#   scripts/package-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(( $(nproc) < 4 ? $(nproc) : 4 ))
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j "$jobs" --target quibel
scripts/check-windows-dll.sh build/mingw/lib/quibel/plugins/quibel/quibel.dll

staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
mkdir -p "$staging/quibel" dist
# The static C++ runtime brings debug sections that users do not need.
"${STRIP:-x86_64-w64-mingw32-strip}" --strip-unneeded -o "$staging/quibel/quibel.dll" \
  build/mingw/lib/quibel/plugins/quibel/quibel.dll
scripts/check-windows-dll.sh "$staging/quibel/quibel.dll"
# The build writes the language files with CR LF and in their code pages.
for language in en ru; do
  cp "build/mingw/lib/quibel/plugins/quibel/quibel_$language.lng" "$staging/quibel/"
done
cat >"$staging/INSTALL.lf" <<'TEXT'
Quibel - Subversion from the file manager's panels

Install
  1. Close the file manager.
  2. Copy the folder "quibel" (with quibel.dll and the language files
     quibel_en.lng and quibel_ru.lng inside)
     into the file manager's Plugins folder.
  3. Start the file manager again: "Quibel: Subversion" is in the plugins
     menu (F11), and "svn:" on the command line opens the working copy panel.

Needs
  The Subversion command-line client svn.exe, found through the SVN
  environment variable (the full name of svn.exe) or on PATH.
TEXT
cmake -DSOURCE="$staging/INSTALL.lf" -DDEST="$staging/quibel/INSTALL.txt" -P cmake/crlf.cmake

archive=$PWD/dist/quibel-windows-x64.zip
rm -f "$archive"
(cd "$staging" && zip -q -X -r "$archive" quibel)
echo "package-windows: $archive"
unzip -l "$archive"
