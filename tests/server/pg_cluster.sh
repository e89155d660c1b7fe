#!/usr/bin/env bash
# Starts or stops the throw-away PostgreSQL cluster of the server tests.
#   pg_cluster.sh start STATEFILE   initdb + pg_ctl start on a free port; writes "DIR PORT"
#   pg_cluster.sh stop STATEFILE    stops the cluster and removes its directory
# initdb refuses to run as root, so as root the cluster runs as "postgres".
set -euo pipefail
cmd=${1:?start or stop}
state=${2:?state file}

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
  echo "PostgreSQL não está instalado (initdb não encontrado); rode scripts/install-deps.sh" >&2
  exit 1
fi

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case "$cmd" in
start)
  if [ -f "$state" ]; then
    read -r olddir oldport < "$state" || true
    as_owner "$bindir/pg_ctl" -D "$olddir/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$olddir" "$state"
  fi
  dir=$(mktemp -d /tmp/eventos-pg.XXXXXX)
  chmod 700 "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"
  as_owner "$bindir/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --no-locale >"$dir/initdb.log" 2>&1 || {
    cat "$dir/initdb.log" >&2; rm -rf "$dir"; exit 1; }
  # PostgreSQL cannot listen on port 0: a port taken by another program makes
  # the postmaster exit with "Address already in use", and another port is
  # tried; any other failure ends the attempts.
  started=0
  for _ in $(seq 1 20); do
    port=$(( 20000 + RANDOM % 30000 ))
    rm -f "$dir/server.log"
    if as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
        -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c lc_messages=C -c max_connections=400 -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
        start >/dev/null 2>&1; then
      started=1
      break
    fi
    grep -q 'Address already in use' "$dir/server.log" 2>/dev/null || break
  done
  if [ $started -ne 1 ]; then
    cat "$dir/server.log" >&2 || true
    rm -rf "$dir"
    echo "não foi possível iniciar o PostgreSQL de teste" >&2
    exit 1
  fi
  echo "$dir $port" > "$state"
  echo "PostgreSQL de teste em 127.0.0.1:$port ($dir)"
  ;;
stop)
  [ -f "$state" ] || exit 0
  read -r dir port < "$state"
  as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$dir" "$state"
  ;;
*)
  echo "uso: $0 start|stop STATEFILE" >&2
  exit 2
  ;;
esac
