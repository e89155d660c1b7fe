#!/usr/bin/env bash
# The README's picture of a printed budget: demo budget 0001/0000000001 written
# by the project's own `eventos --pdf` on a fresh demo database, the first page
# of its PDF in PNG (docs/orcamento-pdf.png).
#
#   scripts/budget-pdf.sh [BUILD_DIR] [OUT_DIR] [BRANCH/NUMBER]
#
# Needs no display; pdftoppm comes with poppler-utils (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
outdir=${2:-docs}
budget=${3:-0001/0000000001}

work=$(mktemp -d "${TMPDIR:-/tmp}/eventos-pdf.XXXXXX")
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$build/bin/eventos-server" --listen 127.0.0.1:0 --database "sqlite:$work/demo.db" --demo \
  >"$work/server.log" 2>&1 &
server_pid=$!
port=""
for _ in $(seq 1 300); do
  port=$(sed -n 's/.*pronto em http:\/\/127\.0\.0\.1:\([0-9]*\)\/.*/\1/p' "$work/server.log")
  [ -n "$port" ] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "budget-pdf: o servidor não subiu:" >&2
  cat "$work/server.log" >&2
  exit 1
fi

XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
  "$build/bin/eventos" --server "127.0.0.1:$port" --database "sqlite:$work/demo.db" \
  --pdf "$work/orcamento.pdf" --budget "$budget"
mkdir -p "$outdir"
pdftoppm -png -r 80 -f 1 -l 1 -singlefile "$work/orcamento.pdf" "$outdir/orcamento-pdf"
echo "budget-pdf: $outdir/orcamento-pdf.png"
