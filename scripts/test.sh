#!/usr/bin/env bash
# Builds everything and runs every test. LUDRAKEN_PRESET picks the CMake
# preset (default, or asan for the sanitizer build that CI uses). The tests
# run beside a throwaway PostgreSQL cluster (scripts/pg-cluster.sh), so that
# the record engine's server storage is tested as well as its files.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${LUDRAKEN_PRESET:-default}
scripts/deps.sh
scripts/check-format.sh
scripts/check-layers.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
scripts/pg-cluster.sh ctest --preset "$preset" -j "$jobs"
# The Debian package, from its own release build (whatever the preset):
# built, checked by lintian and smoke-tested as installed from it.
scripts/package.sh
