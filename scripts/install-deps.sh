#!/usr/bin/env bash
# Installs every Debian package the build, the run and the tests need (the test-only tools
# with --tests). Idempotent: when everything is present it returns at once without
# touching apt.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang ccache
  lld  # links the ~150 test programs in a fraction of the default linker's time
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-httpserver-dev qcoro-qt6-dev libsodium-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-templates qml6-module-qtqml-workerscript
  qml6-module-qtquick-shapes qml6-module-qtqml qml6-module-qt5compat-graphicaleffects qml6-module-qtquick-dialogs
  qt6-qpa-plugins libgl-dev libgl1-mesa-dri
  xvfb xauth iproute2 iputils-ping procps psmisc
  nftables  # console sharing on Linux: the masquerading table of the plain method
  wireguard-go wireguard-tools  # the Linux engine carries the tunnel with wireguard-go
  dnsmasq-base  # the DNS relay benchmark compares against it; program only, no service on port 53
  dnsperf       # the DNS relay benchmark's load tool
  xdotool imagemagick  # the idle benchmark drives the client's X window and takes screenshots
)
if [ "${1:-}" = "--tests" ]; then
  # The Windows code in every test run: compiled with mingw-w64, the Win32 layer run under Wine.
  packages+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
