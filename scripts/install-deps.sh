#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need
# (systemd: its systemd-analyze checks the service unit of the package;
# iproute2: the package's installation test brings up its own loopback)
# ("fuzz": also clang and its libFuzzer runtime, which only `make fuzz` uses).
# Does nothing when every package is already there; uses sudo when not root.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql qt6-qpa-plugins
  libcpp-httplib-dev libssl-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  postgresql
  xvfb xauth
  fonts-dejavu-core poppler-utils qt6-translations-l10n
  systemd iproute2
)
if [ "${1:-}" = fuzz ]; then
  packages+=(clang-14 libclang-rt-14-dev)
fi
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Instalando pacotes: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q "${missing[@]}"
