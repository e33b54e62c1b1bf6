#!/usr/bin/env bash
# Builds the program and its data tool, sets up a demo installation under
# build/demo and runs the enquiry on it.
#
#   scripts/demo.sh [CAT|SPA|GLG|OCI]     language of the session (CAT)
#
# The demo data is generated on the first run only. Every run installs the
# program's own files again (form file, language file, help documents, as
# built from this checkout) and rewrites the terminal's settings with the
# language asked for. LUDRAKEN_JOBS limits the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
language=$(printf '%s' "${1:-CAT}" | tr '[:lower:]' '[:upper:]')
case "$language" in
  CAT|SPA|GLG|OCI) ;;
  *) echo "usage: $0 [CAT|SPA|GLG|OCI]" >&2; exit 2 ;;
esac
scripts/deps.sh
jobs=${LUDRAKEN_JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs" --target ludraken ludraken-data
root=$PWD/build/demo
# A run broken off while the data was being written leaves no receipts, and
# the demo is generated again.
if build/ludraken-data stat "$root" receipts 2>/dev/null | grep -q '^records [1-9]'; then
  build/ludraken-data init "$root"
  build/ludraken-data terminal "$root/TERM1" "$language"
else
  build/ludraken-data demo "$root" --language "$language"
fi
export NUVROOT="$root/" NUVTMP="$root/TERM1/"
exec build/ludraken
