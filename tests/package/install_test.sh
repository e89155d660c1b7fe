#!/usr/bin/env bash
# The Debian package installed for real, with dpkg, on a throw-away copy of
# this machine: a private mount namespace lays an overlay over / whose writes
# go to memory, and a private network namespace gives it its own loopback.
# The maintainer scripts create the service's user, the unit's command line
# runs as that user on the shipped settings, then the package is removed and
# purged. Nothing of it reaches the real system; it needs root (exit 77, a
# skipped test, without). systemd itself cannot start the unit here: no
# systemd runs as PID 1.
#   install_test.sh BUILD_DIR VERSION
set -euo pipefail
if [ "${1:-}" = --inside ]; then
  shift
  deb=$1 work=$2
  failures=0
  fail() { echo "FALHA: $*" >&2; failures=$((failures + 1)); }
  mkdir -p "$work/fs"
  mount -t tmpfs tmpfs "$work/fs"
  mkdir -p "$work/fs/upper" "$work/fs/work" "$work/fs/root"
  mount -t overlay overlay -o "lowerdir=/,upperdir=$work/fs/upper,workdir=$work/fs/work" "$work/fs/root"
  r=$work/fs/root
  mount --rbind /dev "$r/dev"
  mount --rbind /proc "$r/proc"
  mount -t tmpfs tmpfs "$r/tmp"
  mount -t tmpfs tmpfs "$r/run"
  ip link set lo up
  cp "$deb" "$r/tmp/eventos.deb"
  in_root() { chroot "$r" "$@"; }

  in_root getent passwd eventos >/dev/null && fail "o usuário eventos já existe antes da instalação"
  for round in 1 2; do # the second: an installation over the first (upgrade path)
    in_root env DEBIAN_FRONTEND=noninteractive dpkg -i /tmp/eventos.deb >"$work/dpkg.log" 2>&1 || {
      cat "$work/dpkg.log" >&2; fail "dpkg -i (vez $round)"; }
  done
  entry=$(in_root getent passwd eventos) || fail "o postinst não criou o usuário eventos"
  IFS=: read -r _ _ uid gid _ home shell <<<"$entry"
  [ "$uid" -lt 1000 ] || fail "eventos não é um usuário de sistema (uid $uid)"
  [ "$home" = /var/lib/eventos ] || fail "home do usuário: $home"
  [ "$shell" = /usr/sbin/nologin ] || fail "shell do usuário: $shell"
  [ "$(in_root stat -c '%U:%G %a' /var/lib/eventos)" = "eventos:eventos 750" ] ||
    fail "/var/lib/eventos: $(in_root stat -c '%U:%G %a' /var/lib/eventos)"
  [ "$(in_root stat -c '%U:%G %a' /etc/eventos/server.ini)" = "root:eventos 640" ] ||
    fail "server.ini: $(in_root stat -c '%U:%G %a' /etc/eventos/server.ini)"
  in_root dpkg-query -W -f='${Status}\n' eventos | grep -q 'install ok installed' || fail "dpkg-query"

  # The unit's command line as the unit runs it: as eventos, the shipped settings.
  exec_start=$(sed -n 's/^ExecStart=//p' "$r/usr/lib/systemd/system/eventos-server.service")
  # shellcheck disable=SC2086
  chroot --userspec=eventos:eventos "$r" $exec_start >"$work/server.log" 2>&1 &
  pid=$!
  ready=no
  for _ in $(seq 1 100); do
    grep -q 'pronto em http://127.0.0.1:8300/' "$work/server.log" && { ready=yes; break; }
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  if [ $ready = yes ]; then
    exec 3<>/dev/tcp/127.0.0.1/8300
    printf 'GET /health HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' >&3
    reply=$(cat <&3)
    exec 3<&-
    grep -q '^HTTP/1.[01] 200' <<<"$reply" || fail "GET /health: $reply"
    grep -qF '{"status":"ok","database":"ok"}' <<<"$reply" || fail "corpo de /health: $reply"
    [ "$(in_root stat -c %U /var/lib/eventos/eventos.db)" = eventos ] || fail "dono do banco"
    kill -TERM $pid
    rc=0
    wait $pid || rc=$?
    [ $rc -eq 0 ] || fail "o servidor terminou com $rc"
  else
    kill $pid 2>/dev/null || true
    cat "$work/server.log" >&2
    fail "o servidor não ficou pronto como usuário eventos"
  fi

  in_root dpkg -r eventos >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -r"; }
  [ ! -e "$r/usr/bin/eventos-server" ] || fail "o programa ficou após dpkg -r"
  [ -f "$r/etc/eventos/server.ini" ] || fail "dpkg -r levou a configuração"
  in_root dpkg --purge eventos >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg --purge"; }
  [ ! -e "$r/etc/eventos/server.ini" ] || fail "a configuração ficou após o purge"
  [ -f "$r/var/lib/eventos/eventos.db" ] || fail "o purge levou o banco de dados"
  in_root getent passwd eventos >/dev/null || fail "o purge levou o usuário"
  if [ $failures -ne 0 ]; then echo "$failures falha(s)"; exit 1; fi
  echo "instalação ok: usuário eventos, permissões, servidor como eventos, remoção e purge"
  exit 0
fi

build=${1:?build dir}
version=${2:?version}
if [ "$(id -u)" -ne 0 ]; then echo "precisa de root para instalar num sistema descartável"; exit 77; fi
if ! unshare -m -n true 2>/dev/null; then echo "sem namespaces de montagem e rede aqui"; exit 77; fi
work=$(mktemp -d /tmp/eventos-install.XXXXXX)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2; exit 1; }
deb=$(ls "$work"/out/eventos_"$version"_*.deb)
unshare -m -n --propagation private bash "$0" --inside "$deb" "$work"
