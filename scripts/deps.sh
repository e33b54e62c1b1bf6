#!/usr/bin/env bash
# Makes sure the Debian packages the build and the tests need are present.
# As root, installs what is missing with apt-get; otherwise prints the exact
# command to run and fails. "deps.sh fuzz" checks what scripts/fuzz.sh needs
# besides: clang and its fuzzer and sanitizer runtimes, which the ordinary
# build and tests do without.
set -euo pipefail

# clang-format is pinned to Debian 12's version 14: scripts/check-format.sh
# fails on any other, whose layout may differ.
# dpkg-dev (dpkg-shlibdeps, dpkg-buildflags), lintian and groff-base check the
# Debian package and its manual pages (scripts/package.sh).
# postgresql-15 is the server the record engine's server storage is tested
# against (scripts/pg-cluster.sh); libpq-dev its client library.
# liblmdb-dev is an anchor of the record engine's benchmark only (the
# benchmark builds without it, leaving those anchors out).
packages=(g++ cmake pkg-config libncurses-dev libsqlite3-dev libpq-dev libgtest-dev libbenchmark-dev
  liblmdb-dev tmux postgresql-15 clang-format-14 clang-format dpkg-dev lintian groff-base)
if [ "${1:-}" = fuzz ]; then
  packages+=(clang-14 clang libclang-rt-14-dev)
fi
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
else
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run:  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
