#!/usr/bin/env bash
# The Debian package as far as this machine allows without installing it:
# builds it once with CPack, checks its control data and file list, unpacks it
# into a scratch root (dpkg -x), checks the unit with systemd-analyze and runs
# the unit's command line by hand on the unpacked programs. install_test.sh
# installs it with dpkg on a throw-away copy of the machine.
#   package_test.sh BUILD_DIR VERSION
set -euo pipefail
build=${1:?build dir}
version=${2:?version}
work=$(mktemp -d /tmp/eventos-package.XXXXXX)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FALHA: $*" >&2; failures=$((failures + 1)); }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2; exit 1; }
deb=$(ls "$work"/out/eventos_"$version"_*.deb)
echo "pacote: $(basename "$deb") ($(stat -c %s "$deb") bytes)"

# Control data.
[ "$(dpkg-deb -f "$deb" Package)" = eventos ] || fail "nome do pacote"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "versão do pacote"
depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6sql6-sqlite libqt6sql6-psql qt6-qpa-plugins passwd libqt6core6 libcpp-httplib; do
  grep -q "$d" <<<"$depends" || fail "Depends sem $d: $depends"
done
dpkg-deb -e "$deb" "$work/control"
[ "$(cat "$work/control/conffiles")" = /etc/eventos/server.ini ] || fail "conffiles"
for s in postinst prerm postrm; do
  [ -x "$work/control/$s" ] || fail "$s ausente ou sem permissão de execução"
  sh -n "$work/control/$s" || fail "$s com erro de sintaxe"
done
grep -q 'useradd --system' "$work/control/postinst" || fail "postinst não cria o usuário do serviço"

# The file list, exactly (directories aside).
dpkg-deb -c "$deb" >"$work/listing"
awk '$1 !~ /^d/ { p = $6; sub(/^\./, "", p); print p ($7 == "->" ? " -> " $8 : "") }' \
  "$work/listing" | sort >"$work/files"
sort >"$work/expected" <<'LIST'
/etc/eventos/server.ini
/usr/bin/eventos -> ../lib/eventos/bin/eventos
/usr/bin/eventos-server -> ../lib/eventos/bin/eventos-server
/usr/lib/eventos/bin/eventos
/usr/lib/eventos/bin/eventos-server
/usr/lib/eventos/lib/libORE00610.so
/usr/lib/eventos/lib/libORE03302.so
/usr/lib/eventos/lib/libPkg_ORE03300.so
/usr/lib/eventos/lib/libeventos_client.so
/usr/lib/eventos/lib/libeventos_dataset.so
/usr/lib/eventos/lib/libeventos_widgets.so
/usr/lib/systemd/system/eventos-server.service
/usr/share/doc/eventos/README.md
LIST
diff -u "$work/expected" "$work/files" || fail "lista de arquivos do pacote"
grep -q ' \./var/lib/eventos/$' "$work/listing" || fail "falta /var/lib/eventos"
grep -q '^-rw-r----- .* \./etc/eventos/server.ini$' "$work/listing" || fail "server.ini legível por todos"

# Unpacked into a scratch root.
root=$work/root
dpkg -x "$deb" "$root"
unit=$root/usr/lib/systemd/system/eventos-server.service
for line in 'User=eventos' 'Group=eventos' 'StateDirectory=eventos' \
            'ExecStart=/usr/bin/eventos-server --config /etc/eventos/server.ini' \
            'WantedBy=multi-user.target'; do
  grep -qxF "$line" "$unit" || fail "a unidade não tem $line"
done
grep -qx 'database=sqlite:/var/lib/eventos/eventos.db' "$root/etc/eventos/server.ini" || fail "banco padrão"
grep -qx 'demo=false' "$root/etc/eventos/server.ini" || fail "opção de demonstração"
if command -v systemd-analyze >/dev/null; then
  # The unit as systemd reads it, its program taken from the scratch root.
  sed "s|^ExecStart=/usr/bin/|ExecStart=$root/usr/bin/|" "$unit" >"$work/eventos-server.service"
  out=$(systemd-analyze verify --man=no "$work/eventos-server.service" 2>&1) || fail "systemd-analyze: $out"
  [ -z "$out" ] || fail "systemd-analyze: $out"
else
  fail "systemd-analyze não encontrado (scripts/install-deps.sh instala o systemd)"
fi
for f in "$root"/usr/lib/eventos/bin/* "$root"/usr/lib/eventos/lib/*.so; do
  if ldd "$f" | grep -q 'not found'; then fail "$(basename "$f"): $(ldd "$f" | grep 'not found')"; fi
done
[ "$("$root/usr/bin/eventos-server" --version)" = "eventos-server $version" ] || fail "eventos-server --version"
[ "$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/eventos" --version)" = "eventos $version" ] || fail "eventos --version"

# The unit's command line by hand, on the unpacked files: the shipped
# settings with their paths moved into the scratch root and any free port.
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
run_unit() { # INI DEMO -> starts the server, sets server_pid and port
  local ini=$work/server.ini
  sed -e "s|/var/lib/eventos|$root/var/lib/eventos|" -e 's|^listen=.*|listen=127.0.0.1:0|' \
      -e "s|^demo=.*|demo=$1|" "$root/etc/eventos/server.ini" >"$ini"
  local cmd=${exec_start//\/usr\/bin\//$root/usr/bin/}
  cmd=${cmd//\/etc\/eventos\/server.ini/$ini}
  : >"$work/server.log"
  $cmd >"$work/server.log" 2>&1 &
  server_pid=$!
  port=
  for _ in $(seq 1 100); do
    port=$(sed -n 's|.*pronto em http://127\.0\.0\.1:\([0-9]*\)/.*|\1|p' "$work/server.log")
    [ -n "$port" ] && return 0
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  cat "$work/server.log" >&2
  return 1
}
health() {
  exec 3<>"/dev/tcp/127.0.0.1/$port"
  printf 'GET /health HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' >&3
  cat <&3
  exec 3<&-
}
stop_server() {
  kill -TERM "$server_pid"
  local rc=0
  wait "$server_pid" || rc=$?
  server_pid=
  [ $rc -eq 0 ] || fail "o servidor terminou com $rc"
}
for demo in false true; do
  rm -f "$root"/var/lib/eventos/eventos.db*
  if run_unit "$demo"; then
    reply=$(health)
    grep -q '^HTTP/1.[01] 200' <<<"$reply" || fail "GET /health: $reply"
    grep -qF '{"status":"ok","database":"ok"}' <<<"$reply" || fail "corpo de /health: $reply"
    [ -f "$root/var/lib/eventos/eventos.db" ] || fail "o banco SQLite não foi criado em /var/lib/eventos"
    loaded=no
    grep -q 'dados de demonstração carregados' "$work/server.log" && loaded=yes
    { [ $demo = true ] && [ $loaded = yes ]; } || { [ $demo = false ] && [ $loaded = no ]; } \
      || fail "demo=$demo: dados de demonstração carregados=$loaded"
    stop_server
  else
    fail "a linha de comando da unidade não iniciou o servidor (demo=$demo)"
  fi
done

# The host finds its screen modules in the package's layout (../lib from the
# program the link points to), on the database the demo run left behind.
shot=$(XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data QT_QPA_PLATFORM=offscreen \
  timeout 60 "$root/usr/bin/eventos" --database "sqlite:$root/var/lib/eventos/eventos.db" \
  --open ORE03302 --screenshot "$work/shot.png" 2>&1) || fail "eventos --open ORE03302: $shot"
grep -q 'janelas: Parâmetros do Orçamento Padrão' <<<"$shot" || fail "o módulo ORE03302 não abriu: $shot"

echo "Não testado aqui: o systemd iniciar a unidade (StateDirectory, endurecimento): não há systemd"
echo "como PID 1 nesta máquina; a unidade passa por systemd-analyze verify."
if [ $failures -ne 0 ]; then echo "$failures falha(s)"; exit 1; fi
echo "pacote ok"
