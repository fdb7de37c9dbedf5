#!/usr/bin/env bash
# A throw-away PostgreSQL server for the tests and benchmarks, listening only
# on a unix socket inside the given folder.
#   pg_cluster.sh start DIR   prints the server's socket folder once it runs
#   pg_cluster.sh stop DIR
# Where PostgreSQL is not installed it leaves DIR/missing and ends with 3
# (with 0 under --note-missing, so that a test run can go on without it).
# PostgreSQL refuses to run as root; as root the server runs as "nobody".
set -euo pipefail
cmd="$1"
dir="$2"
bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
if [[ -z "$bin" || ! -x "$bin/initdb" ]]; then
  echo "PostgreSQL is not installed (apt-get install postgresql)" >&2
  mkdir -p "$dir"
  touch "$dir/missing"
  [[ "${3:-}" == --note-missing ]] && exit 0
  exit 3
fi
as=()
if [[ $(id -u) -eq 0 ]]; then as=(runuser -u nobody --); fi

case "$cmd" in
  start)
    bash "$0" stop "$dir"
    rm -rf "$dir"
    mkdir -p "$dir"
    chmod 700 "$dir"
    if ((${#as[@]})); then chown nobody "$dir"; fi
    "${as[@]}" "$bin/initdb" -D "$dir/data" -A trust -U board --no-sync >"$dir/initdb.log" 2>&1
    "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 start \
      -o "-k $dir -c listen_addresses='' -c max_connections=300 -c fsync=${PG_FSYNC:-on}" >/dev/null
    echo "$dir"
    ;;
  stop)
    "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
    ;;
esac
