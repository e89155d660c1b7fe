#!/usr/bin/env bash
# The README's pictures, made by driving the real program as a user does:
# on a fresh demo database, branch 0001, the filter confirmed, the first
# budget's header page (docs/screenshot-formulario.png) and its Itens page with
# the lines, the sums per group and option and the four totals
# (docs/screenshot.png).
#
#   scripts/screenshots.sh [BUILD_DIR] [OUT_DIR]
#
# Runs on a virtual display (Xvfb) and types with xdotool; installs xvfb,
# xdotool and imagemagick when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
outdir=${2:-docs}

if [ -z "${EVENTOS_SHOTS_INNER:-}" ]; then
  missing=()
  command -v xvfb-run >/dev/null || missing+=(xvfb)
  command -v xdotool >/dev/null || missing+=(xdotool)
  command -v import >/dev/null || missing+=(imagemagick)
  if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
  fi
  EVENTOS_SHOTS_INNER=1 exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$build" "$outdir"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/eventos-shots.XXXXXX")
host_pid=""
cleanup() {
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A fresh demo database and a first-start window.
XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" \
  bash scripts/run.sh "$build" >"$work/run.log" 2>&1 &
host_pid=$!

wait_window() { # NAME -> window id, within 30 s
  local id=""
  for _ in $(seq 1 300); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "screenshots: a janela '$1' não abriu" >&2
  cat "$work/run.log" >&2
  return 1
}
settle() { sleep "${1:-0.8}"; }

main=$(wait_window "^Eventos")
settle 1.5
# Without a window manager nobody gives the window the keyboard: ask for it.
xdotool windowfocus --sync "$main"
xdotool type --delay 50 "1"
xdotool key Tab
filter=$(wait_window "Filtro do Orçamento Padrão")
xdotool windowfocus --sync "$filter"
xdotool key Return
settle
xdotool windowfocus --sync "$main"
settle
# The header page, then the Itens page, of the first budget: their tabs, at
# the places they take in the first-start window (1280x800).
click_tab() { xdotool mousemove --window "$main" "$1" 136 click 1; }
click_tab 127
settle
mkdir -p "$outdir"
import -window "$main" "$outdir/screenshot-formulario.png"
click_tab 198
settle 1.5
import -window "$main" "$outdir/screenshot.png"
echo "screenshots: $outdir/screenshot.png $outdir/screenshot-formulario.png"
