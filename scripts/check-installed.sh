#!/usr/bin/env bash
# Smoke test of an installed ludraken: PREFIX holds bin/, share/ ... as
# `cmake --install --prefix` or the Debian package (unpacked, PREFIX = its
# usr/) left them; CONFIG is the configuration file the launcher should name.
#
#   scripts/check-installed.sh PREFIX CONFIG
#
# Uses nothing of the checkout: the installed tool sets up a demo office from
# the installed files, prints a report, and the installed launcher runs the
# installed program on it in tmux (80 x 25), through a receipts list and out.
# Scratch files go to a directory under PREFIX/.., removed at the end.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 PREFIX CONFIG" >&2; exit 2; }
prefix=$(cd "$1" && pwd)
config=$2
bin=$prefix/bin
work=$(mktemp -d "$prefix/../check.XXXXXX")
# The tmux server's socket lives in the scratch directory, removed with it.
socket=$work/tmux
cleanup() {
  tmux -S "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "check-installed: $*" >&2
  exit 1
}

# The programs, the launcher and the files they need.
for program in ludraken ludraken-data ludraken-helpc ludraken-terminal; do
  [ -x "$bin/$program" ] || fail "$bin/$program is missing"
done
for page in ludraken ludraken-data ludraken-helpc ludraken-terminal; do
  [ -f "$prefix/share/man/man1/$page.1.gz" ] || fail "no manual page $page(1)"
done
for file in share/ludraken/FORMS/LUDRAKEN.JPN share/ludraken/LOCALE/LUDRAKEN.LNG \
  share/ludraken/AJUDA share/ludraken/ddf share/doc/ludraken/README.md \
  share/doc/ludraken/copyright share/bash-completion/completions/ludraken-data; do
  [ -e "$prefix/$file" ] || fail "$prefix/$file is missing"
done

version=$("$bin/ludraken" --version)
echo "installed: $version"
[[ $version == "ludraken "[0-9]* ]] || fail "ludraken --version said: $version"
"$bin/ludraken-terminal" --help | grep -qF "$config" ||
  fail "the launcher does not read $config"

# The manual pages render without a warning.
for page in "$prefix"/share/man/man1/*.1.gz; do
  warnings=$(zcat "$page" | groff -man -ww -z 2>&1 >/dev/null)
  warnings+=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done
bash -n "$prefix/share/bash-completion/completions/ludraken-data" ||
  fail "the bash completion does not parse"

# A demo office from the installed files alone.
office=$work/office
"$bin/ludraken-data" demo "$office" >/dev/null
for file in FORMS/LUDRAKEN.JPN LOCALE/LUDRAKEN.LNG; do
  cmp -s "$prefix/share/ludraken/$file" "$office/$file" || fail "$file does not come from share/"
done
"$bin/ludraken-data" report "$office" 1 | grep -q '^ TOTAL .* 38 ' ||
  fail "the report of estate 1 does not total 38 receipts"

# The program itself, through the launcher, on a screen of 80 x 25.
screen() { tmux -S "$socket" capture-pane -p -t check 2>/dev/null || true; }
wait_for() {
  for _ in $(seq 100); do
    screen | grep -q "$1" && return 0
    sleep 0.1
  done
  screen >&2
  fail "the screen never showed \"$1\""
}
mkdir -p "$work/home"
LC_ALL=C.UTF-8 tmux -u -S "$socket" -f /dev/null new-session -d -s check -x 80 -y 25 \
  "env -u XDG_STATE_HOME HOME='$work/home' TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 \
   '$bin/ludraken-terminal' --root '$office' --language CAT; echo ended \$?; sleep 30"
wait_for 'Codi de finca'
tmux -S "$socket" send-keys -t check 1 Enter
wait_for 'TOTAL'
tmux -S "$socket" send-keys -t check Escape
sleep 0.5
tmux -S "$socket" send-keys -t check Escape
wait_for 'ended 0'
[ -f "$work/home/.local/state/ludraken/TERM1/VeskTerm.ini" ] ||
  fail "the launcher made no terminal directory"
echo "installed programs work"
