#!/usr/bin/env bash
# Builds the program and its data tool, sets up a demo installation under
# build/demo and runs the enquiry on it.
#
#   scripts/demo.sh [--server] [CAT|SPA|GLG|OCI]     language of the session (CAT)
#
# The demo data is generated on the first run only. Every run installs the
# program's own files again (form file, language file, help documents, as
# built from this checkout) and rewrites the terminal's settings with the
# language asked for. LUDRAKEN_JOBS limits the build's parallel jobs.
#
# With --server the data lives on a PostgreSQL server instead of the files
# under DADES: a throwaway cluster is started for the run
# (scripts/pg-cluster.sh), the demo data is written to it, the enquiry runs
# on build/demo-server with LUDRAKEN_DATABASE naming it, and the cluster is
# removed when the program ends.
set -euo pipefail
cd "$(dirname "$0")/.."
server=0
language=CAT
for argument in "$@"; do
  case "$argument" in
    --server) server=1 ;;
    *) language=$(printf '%s' "$argument" | tr '[:lower:]' '[:upper:]') ;;
  esac
done
case "$language" in
  CAT|SPA|GLG|OCI) ;;
  *) echo "usage: $0 [--server] [CAT|SPA|GLG|OCI]" >&2; exit 2 ;;
esac
scripts/deps.sh
jobs=${LUDRAKEN_JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs" --target ludraken ludraken-data

if [ "$server" -eq 1 ]; then
  root=$PWD/build/demo-server
  echo "Writing the demo data to a throwaway PostgreSQL server..." >&2
  exec scripts/pg-cluster.sh bash -c '
    set -e
    export LUDRAKEN_DATABASE=$LUDRAKEN_TEST_DATABASE
    build/ludraken-data demo "$1" --language "$2" >/dev/null
    NUVROOT="$1/" NUVTMP="$1/TERM1/" build/ludraken' demo "$root" "$language"
fi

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
