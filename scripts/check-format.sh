#!/usr/bin/env bash
# Fails when a C++ source or header of the tree differs from what the
# repository's .clang-format makes of it. The version is pinned (see
# scripts/deps.sh): another clang-format may lay out the same code otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
want=14
have=$(clang-format --version | sed -n 's/.*version \([0-9]*\)\..*/\1/p')
if [ "$have" != "$want" ]; then
  echo "check-format: clang-format $want is needed, found '${have:-none}'" >&2
  exit 1
fi
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
