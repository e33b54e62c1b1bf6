#!/usr/bin/env bash
# Runs one fuzz target under libFuzzer for a while:
#   scripts/fuzz.sh TARGET SECONDS [LIBFUZZER_OPTION...]
# TARGET is a name from fuzz/CMakeLists.txt (ini_reader, program ...; the
# "_fuzzer" suffix may be given too). Builds the project with clang and the
# fuzz option in build-fuzz/, then fuzzes a copy of the target's corpus in
# build-fuzz/fuzz-runs/TARGET/corpus (new inputs land there; copy the ones
# worth keeping into fuzz/corpus/TARGET). A crash, leak, timeout or memory
# excess leaves its input in build-fuzz/fuzz-runs/TARGET/, named after the
# kind of finding; rerun it with
#   build-fuzz/fuzz/TARGET_fuzzer FILE
# Extra arguments go to libFuzzer (-jobs=2, -dict=...).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 2 ]; then
  echo "usage: $0 TARGET SECONDS [LIBFUZZER_OPTION...]" >&2
  echo "targets: $(ls fuzz/corpus | tr '\n' ' ')" >&2
  exit 2
fi
target=${1%_fuzzer}
seconds=$2
shift 2
if [ ! -d "fuzz/corpus/$target" ]; then
  echo "fuzz.sh: no target $target (targets: $(ls fuzz/corpus | tr '\n' ' '))" >&2
  exit 2
fi

scripts/deps.sh fuzz
jobs=$(nproc 2>/dev/null || echo 2)
if [ ! -f build-fuzz/CMakeCache.txt ]; then
  CC=clang CXX=clang++ cmake -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLUDRAKEN_FUZZ=ON -DLUDRAKEN_BENCH=OFF >/dev/null
fi
# The help compiler runs during the build, instrumented like everything
# else; what it leaves allocated at its end is no finding.
ASAN_OPTIONS=detect_leaks=0 cmake --build build-fuzz -j "$jobs" --target "${target}_fuzzer"

run=$PWD/build-fuzz/fuzz-runs/$target
mkdir -p "$run/corpus"
cp -n fuzz/corpus/"$target"/* "$run/corpus/" 2>/dev/null || true
# The files the target writes (data files, the installation of the program
# target) go to memory where it can: the record engine's syncs would
# otherwise set the pace. They are removed afterwards; a finding's input
# makes them again.
scratch=$(mktemp -d /dev/shm/ludraken-fuzz.XXXXXX 2>/dev/null || mktemp -d "$run/tmp.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
echo "fuzz.sh: $target for ${seconds}s; corpus $run/corpus, findings in $run/" >&2
status=0
TMPDIR=$scratch build-fuzz/fuzz/"${target}_fuzzer" "$run/corpus" \
  -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=10 \
  -artifact_prefix="$run/" -print_final_stats=1 "$@" || status=$?
if [ $status -ne 0 ]; then
  echo "fuzz.sh: $target found something; its input is in $run/ (crash-*, leak-*, timeout-*, oom-*)" >&2
fi
exit $status
