#!/usr/bin/env bash
# `make run`: the application on the embedded database. The Makefile has
# installed and built everything before this runs.
#
#   scripts/run.sh [BUILD_DIR] [extra eventos options...]
#
# Creates the SQLite database with the demo data on first use, in
# ${XDG_DATA_HOME:-~/.local/share}/eventos/eventos.db, starts eventos-server on
# a loopback port the system picks, opens the host with the screen ORE03300 and
# stops the server when the host closes. Extra host options may also come from
# EVENTOS_ARGS (e.g. EVENTOS_ARGS="--screenshot docs/screenshot.png").
set -euo pipefail

build=${1:-build}
shift || true
extra=("$@")
if [ -n "${EVENTOS_ARGS:-}" ]; then
  read -r -a more <<<"$EVENTOS_ARGS"
  extra+=("${more[@]}")
fi

# Without a display the Qt window cannot open; say how to run headless instead
# of letting Qt fail with "could not connect to display".
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] &&
  [ "${QT_QPA_PLATFORM:-}" != "offscreen" ] && [ "${QT_QPA_PLATFORM:-}" != "minimal" ]; then
  cat >&2 <<'EOF'
run: não há tela gráfica (DISPLAY e WAYLAND_DISPLAY vazios).
Para rodar sem tela, use uma tela virtual:
    xvfb-run -a make run
ou gere só a imagem da janela e termine:
    QT_QPA_PLATFORM=offscreen EVENTOS_ARGS="--screenshot tela.png" make run
EOF
  exit 1
fi

server_bin="$build/bin/eventos-server"
host_bin="$build/bin/eventos"
for b in "$server_bin" "$host_bin"; do
  if [ ! -x "$b" ]; then
    echo "run: $b não existe; rode 'make run' (ou 'make build') na raiz do projeto." >&2
    exit 1
  fi
done

data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/eventos"
db="$data_dir/eventos.db"
mkdir -p "$data_dir"

work=$(mktemp -d "${TMPDIR:-/tmp}/eventos-run.XXXXXX")
server_pid=""

stop_server() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill -TERM "$server_pid" 2>/dev/null || true
    for _ in $(seq 1 50); do
      kill -0 "$server_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  server_pid=""
}
cleanup() {
  stop_server
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# start_server DATABASE [server options...]: starts eventos-server on a port
# the system picks (--listen 127.0.0.1:0) and reads that port from its ready
# line ("eventos-server: pronto em http://127.0.0.1:PORTA/rpc/..."), which
# comes after any notes about the demo data; sets server_pid and port.
start_server() {
  local database=$1
  shift
  local out="$work/server.out" err="$work/server.err" line
  : >"$out"
  "$server_bin" --listen "127.0.0.1:0" --database "sqlite:$database" "$@" >"$out" 2>"$err" &
  server_pid=$!
  for _ in $(seq 1 300); do
    line=$(grep -m 1 'pronto em http://' "$out" 2>/dev/null || true)
    if [ -n "$line" ]; then
      port=$(sed -n 's|.*pronto em http://127\.0\.0\.1:\([0-9][0-9]*\)/.*|\1|p' <<<"$line")
      if [ -z "$port" ]; then
        echo "run: linha de pronto do servidor não reconhecida: $line" >&2
        stop_server
        return 1
      fi
      return 0
    fi
    if ! kill -0 "$server_pid" 2>/dev/null; then
      wait "$server_pid" 2>/dev/null || true
      server_pid=""
      echo "run: o servidor não iniciou:" >&2
      cat "$err" >&2 || true
      return 1
    fi
    sleep 0.1
  done
  echo "run: o servidor não ficou pronto em 30 segundos." >&2
  cat "$err" >&2 || true
  stop_server
  return 1
}

if [ ! -f "$db" ]; then
  echo "Criando o banco de demonstração em $db"
  # Built beside its final name and moved there only when complete, so an
  # interrupted first run is not taken for a finished database next time.
  partial="$db.criando.$$"
  rm -f "$partial" "$partial-wal" "$partial-shm"
  start_server "$partial" --demo
  stop_server
  if [ ! -f "$partial" ]; then
    echo "run: o servidor não criou o banco de demonstração." >&2
    exit 1
  fi
  for suffix in -wal -shm; do
    [ -f "$partial$suffix" ] && mv -f "$partial$suffix" "$db$suffix"
  done
  mv -f "$partial" "$db"
fi

start_server "$db"
echo "Servidor em 127.0.0.1:$port ($db)"

# The demo's product codes read "1.01.0001": unless the user set a mask of
# their own (settings file or --code-mask), the demo's lets "1010001" be typed.
mask=()
settings="${XDG_CONFIG_HOME:-$HOME/.config}/eventos/eventos.ini"
if ! grep -qs '^[[:space:]]*code_mask[[:space:]]*=' "$settings" &&
  ! printf '%s\n' "${extra[@]}" | grep -q -- '^--code-mask'; then
  mask=(--code-mask "9.99.9999")
fi

rc=0
"$host_bin" --server "127.0.0.1:$port" --database "sqlite:$db" --open ORE03300 \
  "${mask[@]}" "${extra[@]}" || rc=$?
exit "$rc"
