#!/usr/bin/env bash
# Installs a build with `cmake --install BUILD_DIR --prefix SCRATCH` and runs
# scripts/check-installed.sh on SCRATCH, then removes it. For builds whose
# configuration file stays under the prefix (any prefix but /usr, whose
# configuration file goes to /etc: install those with DESTDIR).
#
#   scripts/check-install-prefix.sh BUILD_DIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
build=$(cd "$1" && pwd)
if grep -qx 'CMAKE_INSTALL_PREFIX:PATH=/usr' "$build/CMakeCache.txt"; then
  echo "$0: $build installs into /usr and /etc; use DESTDIR" >&2
  exit 2
fi
prefix=$(mktemp -d "$build/install-check.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
"$(dirname "$0")/check-installed.sh" "$prefix" "$prefix/etc/ludraken/ludraken.conf"
