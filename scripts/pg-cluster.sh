#!/usr/bin/env bash
# Runs a command beside a throwaway PostgreSQL cluster.
#
#   scripts/pg-cluster.sh COMMAND [ARGUMENTS...]
#
# The cluster is made with initdb in a new temporary directory, listens on a
# Unix socket in that directory only (no TCP), and is stopped and removed
# when the command ends, whatever its outcome (also on Ctrl+C). The command
# finds it in LUDRAKEN_TEST_DATABASE, a libpq connection string naming the
# cluster's database "ludraken" and its superuser "ludraken"; the script
# ends with the command's exit status.
#
# PostgreSQL refuses to run as root: run as root, the cluster runs as the
# unprivileged user "nobody" (LUDRAKEN_PG_USER names another one). The
# server programs are taken from the newest /usr/lib/postgresql/*/bin, or
# from LUDRAKEN_PG_BIN.
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGUMENTS...]" >&2
  exit 2
fi

bin=${LUDRAKEN_PG_BIN:-}
if [ -z "$bin" ]; then
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
fi
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
  echo "$0: no PostgreSQL server programs (install postgresql-15 or set LUDRAKEN_PG_BIN)" >&2
  exit 1
fi

as_server=()
if [ "$(id -u)" -eq 0 ]; then
  server_user=${LUDRAKEN_PG_USER:-nobody}
  as_server=(runuser -u "$server_user" --)
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/ludraken-pg.XXXXXX")
started=0
cleanup() {
  if [ "$started" -eq 1 ]; then
    "${as_server[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [ ${#as_server[@]} -gt 0 ]; then
  chown "$server_user" "$dir"
fi
chmod 700 "$dir"

"${as_server[@]}" "$bin/initdb" -D "$dir/data" -U ludraken --auth=trust -E UTF8 --locale=C \
  --no-sync >"$dir/initdb.log" 2>&1 || {
  cat "$dir/initdb.log" >&2
  exit 1
}
# Speed over durability: the cluster lives for one run. Enough connections for
# every test process of a parallel ctest run, each with a few opens.
options="-c listen_addresses='' -c unix_socket_directories='$dir' -c fsync=off"
options+=" -c synchronous_commit=off -c full_page_writes=off -c max_connections=300"
started=1
"${as_server[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
  -o "$options" start >/dev/null || {
  cat "$dir/server.log" >&2
  exit 1
}
"${as_server[@]}" "$bin/createdb" -h "$dir" -U ludraken ludraken

export LUDRAKEN_TEST_DATABASE="host=$dir dbname=ludraken user=ludraken"
status=0
"$@" || status=$?
exit "$status"
