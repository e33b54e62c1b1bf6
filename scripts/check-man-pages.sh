#!/usr/bin/env bash
# Fails when a manual page source makes groff or man warn: groff -ww -z, and
# man -l as it renders the page for a reader (80 columns, UTF-8).
#
#   scripts/check-man-pages.sh PAGE.1 ...
set -euo pipefail
status=0
for page in "$@"; do
  warnings=$(groff -man -ww -z "$page" 2>&1 >/dev/null)
  warnings+=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "$page: $warnings" >&2
    status=1
  fi
done
exit $status
