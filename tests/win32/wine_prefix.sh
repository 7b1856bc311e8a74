#!/bin/sh
# Makes the Wine prefix of the Win32 tests once (WINEPREFIX and the rest come from the
# caller's environment); a later run finds it ready.
set -e
wine64="$1"
prefix="$2"
if [ -f "$prefix/system.reg" ] && [ -f "$prefix/.velmora-ready" ]; then
  exit 0
fi
[ -n "$prefix" ] && rm -rf "$prefix"
"$wine64" wineboot --init
# The client runs on Windows 10 and 11; the registry then carries their version values.
"$wine64" winecfg -v win10
"$(dirname "$wine64")/wineserver" --wait || true
touch "$prefix/.velmora-ready"
echo "wine prefix ready: $prefix"
