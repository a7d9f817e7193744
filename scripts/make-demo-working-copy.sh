#!/bin/sh
# Creates a small Subversion repository and a working copy of it under DIR:
# a few commits, one modified, one added, one unversioned, one conflicted and
# one out-of-date file. Prints the working copy's path on its last line.
# Run it again on the same DIR and it reuses what is there.
set -eu

if [ $# -ne 1 ]; then
    echo "usage: $0 DIR" >&2
    exit 2
fi
mkdir -p "$1"
base=$(cd "$1" && pwd)
repo="$base/repository"
wc="$base/working-copy"
other="$base/other-working-copy"
url="file://$repo"

if [ -d "$wc/.svn" ] && [ -f "$base/.demo-complete" ]; then
    echo "$wc"
    exit 0
fi
rm -rf "$repo" "$wc" "$other" "$base/.demo-complete"

svn_q() { svn --non-interactive --quiet "$@"; }

svnadmin create "$repo"
svn_q checkout "$url" "$wc"

cd "$wc"
printf 'Quibel demo\n===========\n\nA small project under Subversion.\n' > README.txt
printf 'int main(void) {\n    return 0;\n}\n' > main.c
printf 'first line\nsecond line\n' > notes.txt
printf 'shared text\n' > conflict.txt
printf 'version 1\n' > outdated.txt
mkdir docs
printf 'How to build: make\n' > docs/build.txt
svn_q add README.txt main.c notes.txt conflict.txt outdated.txt docs
svn_q commit -m "Import the demo project"

printf 'int main(void) {\n    /* does nothing yet */\n    return 0;\n}\n' > main.c
svn_q commit -m "Explain main"
printf 'first line\nsecond line\nthird line\n' > notes.txt
svn_q commit -m "Add a third line to the notes"

# A second working copy changes conflict.txt; this one updates over a local change.
svn_q checkout "$url" "$other"
printf 'their change\n' > "$other/conflict.txt"
svn_q commit -m "Change the shared text elsewhere" "$other"
printf 'my change\n' > conflict.txt
svn --non-interactive --quiet update --accept postpone . > /dev/null || true

# The second working copy commits once more after this one's last update.
printf 'version 2\n' > "$other/outdated.txt"
svn_q commit -m "Update outdated.txt elsewhere" "$other"

printf 'A changed README.\n' >> README.txt
printf 'a new file, added\n' > added.txt
svn_q add added.txt
printf 'nobody versions this\n' > unversioned.txt

touch "$base/.demo-complete"
echo "$wc"
