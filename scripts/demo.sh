#!/usr/bin/env bash
# Builds the program, creates a demo installation under build/demo and runs
# the enquiry on it. Optional argument: the language (CAT, SPA, GLG, OCI).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs" --target ludraken
root=$PWD/build/demo
cmake --build --preset default -j "$jobs" --target ludraken-data
[ -d "$root/DADES" ] || build/ludraken-data demo "$root"
mkdir -p "$root/TERM1"
export NUVROOT="$root/" NUVTMP="$root/TERM1/"
exec build/ludraken
