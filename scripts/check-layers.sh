#!/usr/bin/env bash
# Fails when a folder under src includes a header of a folder above it. The
# layers, bottom to top; a folder may include its own headers and those of
# the folders before it. A lower layer that must reach a higher one at run
# time does it through a function the higher one registers with it.
# (tools/, tests/ and bench/ are users of the whole program: not checked.)
set -euo pipefail
cd "$(dirname "$0")/.."
layers=(app format recman console data forms popups enquiry main)

rank_of() {
  local i
  for i in "${!layers[@]}"; do
    if [ "${layers[$i]}" = "$1" ]; then
      echo "$i"
      return
    fi
  done
  echo -1
}

failed=0
for dir in src/*/; do
  folder=$(basename "$dir")
  rank=$(rank_of "$folder")
  if [ "$rank" -lt 0 ]; then
    echo "check-layers: src/$folder is in no layer (add it to the list in $0)" >&2
    failed=1
    continue
  fi
  # Every quoted include that names a folder: file:line:folder.
  while IFS=: read -r file line target; do
    target_rank=$(rank_of "$target")
    if [ "$target_rank" -lt 0 ]; then
      echo "check-layers: $file:$line: $target/ is in no layer" >&2
      failed=1
    elif [ "$target_rank" -gt "$rank" ]; then
      echo "check-layers: $file:$line: $folder includes $target/, a layer above it" >&2
      failed=1
    fi
  done < <(grep -rnoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' "$dir" \
             --include='*.cpp' --include='*.h' |
           sed -E 's/^([^:]*):([0-9]*):.*"([^"/]*)\/$/\1:\2:\3/')
done
exit "$failed"
