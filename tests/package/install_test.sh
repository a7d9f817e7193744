#!/usr/bin/env bash
# The Debian package as a user gets it: built from the build tree given,
# installed with dpkg into a fresh root, and the installed quibel-console run
# from there (its version and help, and its own plugin loaded in a terminal).
# usage: install_test.sh BUILD_DIR TMUX
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
tmux=$2

work=$(mktemp -d)
socket="quibel-package-$$"
trap '"$tmux" -L "$socket" kill-server >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
failures=0
check() {  # check WHAT COMMAND...: runs the command, says what failed
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

deb=$("$source_dir/scripts/package-deb.sh" --build-dir "$build" --out "$work/dist" | tail -n 1)
echo "package: $deb"
dpkg-deb --info "$deb"

# A root that holds nothing but dpkg's own database.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
# The root has none of the packages it depends on: those are checked below.
dpkg --root="$root" --force-not-root --force-depends --log=/dev/null -i "$deb"

status=$(dpkg --root="$root" -s quibel-console)
version=$(printf '%s\n' "$status" | sed -n 's/^Version: //p')
# One package name a line, without its version.
depends=$(printf '%s\n' "$status" | sed -n 's/^Depends: //p' | tr ',' '\n' | sed 's/^ *//; s/[ (].*//')
check "installed" grep -q '^Status: install ok installed' <<<"$status"
for package in subversion libc6 libstdc++6 libncursesw6 libexpat1; do
  check "depends on $package" grep -qxF "$package" <<<"$depends"
done

binary=$root/usr/bin/quibel-console
check "--version prints the package's version" test "$("$binary" --version)" = "quibel-console $version"
check "--help prints the usage" grep -q '^usage: quibel-console \[--plugins DIR\] \[FOLDER\]' <<<"$("$binary" --help)"
plugin=$root/usr/lib/quibel/plugins/quibel
check "the plugin and its language files" test -f "$plugin/quibel.so" -a -f "$plugin/quibel_en.lng" -a -f "$plugin/quibel_ru.lng"
check "the manual page" grep -q '^\.TH QUIBEL-CONSOLE 1' <<<"$(zcat "$root/usr/share/man/man1/quibel-console.1.gz")"
check "the README" test -f "$root/usr/share/doc/quibel-console/README.md"

# The installed program finds the installed plugin by itself.
"$tmux" -L "$socket" -f /dev/null new-session -d -s main -x 120 -y 30 \
  "env HOME=$work XDG_STATE_HOME=$work/state TERM=tmux-256color LANG=C.UTF-8 $binary $work"
shown=false
for _ in $(seq 1 100); do
  "$tmux" -L "$socket" send-keys -t main F11
  if "$tmux" -L "$socket" capture-pane -p -t main | grep -q 'Quibel: Subversion'; then shown=true; break; fi
  sleep 0.1
  "$tmux" -L "$socket" send-keys -t main Escape
done
check "the installed host lists the installed plugin (F11)" $shown

[ "$failures" -eq 0 ] || { echo "$failures checks failed"; exit 1; }
echo "all checks passed"
