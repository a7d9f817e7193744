#!/usr/bin/env bash
# Installs what building and testing Quibel needs on Debian, when it is missing.
# Safe to run any number of times.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev googletest libncurses-dev libexpat1-dev libsqlite3-dev
  subversion tmux sqlite3 python3
  apache2 libapache2-mod-svn openssl
  clang-format clang-tidy
  g++-mingw-w64-x86-64-posix wine64 zip
  dpkg-dev  # dpkg-shlibdeps: the Debian package's dependencies on shared libraries
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
