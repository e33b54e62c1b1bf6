#!/usr/bin/env bash
# Builds the Debian package and checks it.
#
# The package has a build directory of its own, build-package/ (the package
# preset), whatever preset the tests ran with: its programs are built with
# Debian's flags (dpkg-buildflags: optimised, hardened) and never with the
# sanitizers, and only what the package holds is built, not the tests.
# Then lintian must find no error, and the programs unpacked from the
# package (dpkg -x) into a scratch root must pass scripts/check-installed.sh.
# Prints the package's file name, its size and lintian's findings.
# LUDRAKEN_JOBS limits the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=${LUDRAKEN_JOBS:-$(nproc 2>/dev/null || echo 2)}

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake --preset package -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build --preset package -j "$jobs"
rm -f build-package/ludraken_*.deb
cpack --preset deb >/dev/null
deb=$(ls build-package/ludraken_*.deb)

echo "package: $deb, $(stat -c %s "$deb") bytes," \
  "installed size $(dpkg-deb -f "$deb" Installed-Size) KiB"
dpkg-deb -f "$deb" Package Version Architecture Depends Recommends Section
# Errors fail the build; warnings and notes are shown. lintian leaves a
# cache file in its temporary directory: it gets one of its own, removed.
root=$(mktemp -d build-package/root.XXXXXX)
lintian_tmp=$(mktemp -d build-package/lintian.XXXXXX)
trap 'rm -rf "$root" "$lintian_tmp"' EXIT
TMPDIR=$(realpath "$lintian_tmp") lintian --allow-root --fail-on error --display-info "$deb" || {
  echo "lintian found errors in $deb" >&2
  exit 1
}
echo "lintian: no errors"

# The version in the package is the one the program reports.
dpkg -x "$deb" "$root"
[ "$("$root/usr/bin/ludraken" --version)" = "ludraken $(dpkg-deb -f "$deb" Version)" ] || {
  echo "ludraken --version does not match the package's version" >&2
  exit 1
}
[ "$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles)" = /etc/ludraken/ludraken.conf ] || {
  echo "/etc/ludraken/ludraken.conf is not the package's conffile" >&2
  exit 1
}
scripts/check-installed.sh "$root/usr" /etc/ludraken/ludraken.conf
